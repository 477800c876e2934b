/*
 * Passes the application's lifecycle events on to the game, the frame driver and the cloud store,
 * and handles the game service's sign-in messages. Launch comes first, because it stores the
 * pointers and registers the callbacks that the other handlers use. A sign-in raises the login
 * pause in showGameCenterViewController, and processGameCenterAuth or DidEnterBackground lowers it
 * again. WillTerminate and the destructor take back what Launch registered.
 */
#include "shell/AppDelegate.h"

#include "game/frame/GameBase.h"
#include "game/sound/GameSounds.h"
#include "media/FilePaths.h"
#include "media/Sound.h"
#include "media/SoundMgr.h"
#include "online/ICloudManager.h"
#include "online/OnlineConfig.h"
#include "platform/DeviceInfo.h"
#include "platform/Folders.h"
#include "platform/GameService.h"
#include "platform/IdleTimer.h"
#include "platform/MessageBox.h"
#include "shell/DeviceSettings.h"
#include "shell/FrameDriver.h"
#include "shell/FramePause.h"
#include "ui/Keyboard.h"
#include "ui/TextField.h"

AppDelegate* ref = nullptr;
uint8_t g_bFirstDidBecomeActive = 0;

namespace
{

// The categories whose best the player's sign-in reloads, in this order.
const char* const k_aszSignInCategories[] = {"BEST_TRICK", "BEST_TRICK_2", "BEST_FLOW", "BEST_SCORE_IN_15_SECONDS",
	"BEST_SCORE_IN_30_SECONDS", "BEST_SCORE_IN_60_SECONDS"};

// The sign-in notice plays quietly: a quarter of full volume.
constexpr int k_nSignInNoticeVolume = 65536 / 4;

void AskLoginView(const GameServiceLoginView& view)
{
	const std::string sText = "Sign in to the game service as \"" + view.sPlayer + "\"?";
	GameService_AnswerLoginView(MessageBox_AskYesNo("Game service", sText.c_str()));
}

// The unnamed parameter only fits the callback type of SetCloudSynchronise. The manager is looked
// up at each call, so no pointer to it is kept here.
void SynchroniseCloud(void*)
{
	if (g_pCloudManager)
		g_pCloudManager->SyncronizeCloud();
}

}

AppDelegate::AppDelegate() = default;

AppDelegate::~AppDelegate()
{
	// The manager and ref both hold a bare pointer to this object, so both must drop it here. If
	// another delegate has launched since, ref is left to it.
	GameCenterManager_ForgetDelegate(this);
	if (ref == this)
		ref = nullptr;
}

void AppDelegate::Launch(GameBase* pGameIn, FrameDriver* pFrameDriverIn, const OnlineConfig* pConfig)
{
	pGame = pGameIn;
	pFrameDriver = pFrameDriverIn;

	IdleTimer_SetDisabled(true);
	ref = this;

	const char* szVersion = DeviceInfo_GetSystemVersion();
	// Digit runs compare by value, so "10.0" passes the test for "9.0" although it sorts lower as
	// text.
	g_bIsiOS6OrLater = DeviceSettings_IsVersionAtLeast(szVersion, "6.0");
	g_bIsiOS7OrLater = DeviceSettings_IsVersionAtLeast(szVersion, "7.0");
	g_bIsiOS9OrLater = DeviceSettings_IsVersionAtLeast(szVersion, "9.0");
	g_bIsiOS5_1OrLater = DeviceSettings_IsVersionAtLeast(szVersion, "5.1");
	g_bIsiOS5_0_1OrLater = DeviceSettings_IsVersionAtLeast(szVersion, "5.0.1");

	bMultitaskingSupported = DeviceInfo_IsMultitaskingSupported();

	// A signed-out store opens no file: by default nothing the game keeps in the cloud leaves
	// this machine's private files.
	const OnlineConfig defaults;
	const OnlineConfig& config = pConfig ? *pConfig : defaults;
	std::string sCloudFile = config.sCloudFile;
	// A configured file name wins. The path under the documents folder is built only when an
	// account is set and that folder is known.
	if (sCloudFile.empty() && !config.sCloudAccount.empty() && *Folders_GetDocuments())
		sCloudFile = std::string(Folders_GetDocuments()) + "/cloud/keyvalue.db";
	ICloudManager_Create(sCloudFile.c_str(), config.sCloudAccount.c_str());
	SetCloudSynchronise(SynchroniseCloud, nullptr);
	GameCenterManager_SetApplicationDelegate(this);
	// A presenter installed before the launch is kept.
	if (!pfnPresentLoginView)
		pfnPresentLoginView = AskLoginView;

	// The one text field, in no view until a screen asks for it.
	Keyboard_RemoveTextbox();
	g_textBox = TextField();
	g_textBox.fX = 24.5f;
	g_textBox.fY = 450.0f;
	g_textBox.fWidth = 270.0f;
	g_textBox.fHeight = 30.0f;
	g_textBox.nAlignment = TextField::eAlign_Centre;
	g_textBox.bBorder = true;
	g_textBox.background = {1.0f, 1.0f, 1.0f, 1.0f};
	g_textBox.hint = U"Search Friends\n";
}

void AppDelegate::showGameCenterViewController(const GameServiceLoginView& view, int nError)
{
	if (nError != k_nGameServiceErrorNone)
		return;
	// Raised before the view is presented: a presenter such as AskLoginView answers within the
	// call, and a pause raised after that answer could outlast the sign-in.
	if (GameCenterManager::useNewAuthenticateMethod())
		g_bPauseForGameCenterAuthentication = 1;
	if (pfnPresentLoginView)
		pfnPresentLoginView(view);
}

void AppDelegate::processGameCenterAuth(int nError)
{
	// Lowered before nError is looked at, so a failed sign-in also lets the frames run again.
	if (GameCenterManager::useNewAuthenticateMethod())
		g_bPauseForGameCenterAuthentication = 0;
	GameCenterManager* pManager = GameCenterManager_GetManager();
	if (pManager && nError == k_nGameServiceErrorNone && GameService_IsAuthenticated())
	{
		for (const char* szCategory : k_aszSignInCategories)
			pManager->reloadHighScoresForCategory(szCategory);
		pManager->initAchievementCache();
	}
	if (g_bGameCenterShowAuthenticationNotificationOnMultiTask && g_pSoundMgr && Sound_IsLoaded(g_pSoundNotification))
		g_pSoundMgr->PlaySound(g_pSoundNotification, k_nSignInNoticeVolume, 0);
}

void AppDelegate::SetCloudSynchronise(void (*pfnSynchronise)(void*), void* pUser)
{
	pfnSynchroniseCloud = pfnSynchronise;
	pSynchroniseCloudUser = pUser;
}

void AppDelegate::WillResignActive()
{
	IdleTimer_SetDisabled(false);
	if (pFrameDriver)
		pFrameDriver->KillFocus(true);
}

void AppDelegate::DidBecomeActive()
{
	IdleTimer_SetDisabled(true);
	// SetFocus makes the next tick restart its clock, so the time spent inactive is not handed to
	// the game.
	if (pFrameDriver)
		pFrameDriver->SetFocus(true);
	if (g_bFirstDidBecomeActive && pfnSynchroniseCloud)
		pfnSynchroniseCloud(pSynchroniseCloudUser);
	if (pGame)
		pGame->OnWakeUp();
	g_bFirstDidBecomeActive = 1;
}

void AppDelegate::DidEnterBackground()
{
	g_bPauseForGameCenterAuthentication = 0;
	if (bMultitaskingSupported && pGame)
		pGame->OnPutToSleep();
}

void AppDelegate::WillTerminate()
{
	IdleTimer_SetDisabled(false);
	if (pGame)
	{
		pGame->OnTermination();
		pGame->Finalise();
	}
	// Only the delegate still in ref takes down the shared services. The callback is cleared
	// before the manager it uses is released.
	if (ref == this)
	{
		GameCenterManager_ForgetDelegate(this);
		SetCloudSynchronise(nullptr, nullptr);
		ICloudManager_Release();
	}
}
