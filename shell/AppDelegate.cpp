#include "shell/AppDelegate.h"

#include "game/GameBase.h"
#include "media/FilePaths.h"
#include "platform/DeviceInfo.h"
#include "platform/IdleTimer.h"
#include "shell/DeviceSettings.h"
#include "shell/FrameDriver.h"
#include "shell/FramePause.h"
#include "ui/Keyboard.h"
#include "ui/TextField.h"

AppDelegate* ref = nullptr;
uint8_t g_bFirstDidBecomeActive = 0;

AppDelegate::AppDelegate() = default;

void AppDelegate::Launch(GameBase* pGameIn, FrameDriver* pFrameDriverIn)
{
	pGame = pGameIn;
	pFrameDriver = pFrameDriverIn;

	IdleTimer_SetDisabled(true);
	ref = this;

	const char* szVersion = DeviceInfo_GetSystemVersion();
	g_bIsiOS6OrLater = DeviceSettings_IsVersionAtLeast(szVersion, "6.0");
	g_bIsiOS7OrLater = DeviceSettings_IsVersionAtLeast(szVersion, "7.0");
	g_bIsiOS9OrLater = DeviceSettings_IsVersionAtLeast(szVersion, "9.0");
	g_bIsiOS5_1OrLater = DeviceSettings_IsVersionAtLeast(szVersion, "5.1");
	g_bIsiOS5_0_1OrLater = DeviceSettings_IsVersionAtLeast(szVersion, "5.0.1");

	bMultitaskingSupported = DeviceInfo_IsMultitaskingSupported();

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
}
