/*
 * Runs the chores that follow a play frame's steps, each guarded by its own early return so that
 * an idle one costs little. Game::UpdateAfterFrame calls them in a fixed order, and they talk to
 * the rest of the game through globals: the board, the trick path, the server's post states and
 * the waiting error. The language change comes last because it replaces the font and respawns the
 * player.
 */
#include "game/frame/GameAfterFrame.h"

#include <cstdlib>

#include "board/DynamicObjectSkateboard.h"
#include "board/Skateboard.h"
#include "board/TrickPath.h"
#include "game/frame/ErrorMessage.h"
#include "game/frame/Game.h"
#include "game/frame/GameFrame.h"
#include "game/frame/GameStep.h"
#include "game/hud/Hud.h"
#include "game/hud/MakeGameUiFont.h"
#include "game/missions/CheckPoint.h"
#include "game/park/Signage.h"
#include "game/park/WorldOverlay.h"
#include "game/progress/SessionFile.h"
#include "media/Font.h"
#include "media/LocalisationManager.h"
#include "online/StorageDownloads.h"
#include "online/VlServer.h"
#include "screens/UiManager.h"
#include "ui/UiFont.h"

int (*g_pfnAfterFrameRand)() = std::rand;

namespace
{

constexpr int k_nWheelsForWear = 2;
constexpr float k_fWheelWearSpeedSquared = 15.0f;
constexpr uint8_t k_nWheelWearMax = 255;
// A path point every 20 units of travel.
constexpr float k_fPathPointDistanceSquared = 400.0f;

// Makes one random draw, and only while at least two wheels are down and the board moves faster
// than about 3.9 units (squared speed above 15). Wear stops at 255.
void WearWheels()
{
	Skateboard* pBoard = g_pSkateboard;
	const VL::DynamicObjectSkateboard* pBody = g_pDynamicObjectSkateboard;
	if (pBoard == nullptr || pBody == nullptr || g_nNumWheelsOnGround < k_nWheelsForWear ||
		pBody->v3Velocity.Dot(pBody->v3Velocity) <= k_fWheelWearSpeedSquared || pBoard->nWheelWear >= k_nWheelWearMax)
		return;
	if (g_pfnAfterFrameRand() <= k_nWheelWearDraw)
		++pBoard->nWheelWear;
}

void SampleTrickPath()
{
	const VL::DynamicObjectSkateboard* pBody = g_pDynamicObjectSkateboard;
	if (pBody == nullptr)
		return;
	const VL::Vec3& v3Position = pBody->frame.v3Translation;
	const VL::Vec3 d = v3Position - g_trickPath.points[g_trickPath.nLast].v3Position;
	// Squared lengths are compared, so no root is needed. A move of 12 and 16 along two axes gives
	// 144 + 256 = 400, which is not yet enough for a new point.
	if (d.Dot(d) > k_fPathPointDistanceSquared)
		Tricks_AddPathPoint(v3Position, TrickPath::eNodeOrdinary);
}

// After an upload of one day's sessions: that day leaves the file, and the next day goes up.
void KeepPlaySessions()
{
	if (VlServer_nUserId == -1 || !g_bFinishedSendingSessionData)
		return;
	const int32_t eState = g_postStateDataArray[eVlServerPost_PostSessionTimes].eState;
	if (eState == eVlServerPostState_InProgress)
		return;
	// Cleared in either case: only a new upload's start sets it again, so a finished upload never
	// takes a second day off the file.
	g_bFinishedSendingSessionData = false;
	// After a failed upload the file stays as it is, and no further upload is started from here.
	if (eState != eVlServerPostState_Done)
		return;

	uint32_t* pValues = nullptr;
	int nBytes = 0;
	const int64_t nFirst = GetExistingSessionData(&pValues, &nBytes);
	if (nFirst != -1)
	{
		const int nCount = nBytes / 4;
		int nUploaded = 0;
		// Values go in pairs, judged by the first of each. With six values and two pairs on the
		// first day, nUploaded ends at 4 and the last two values are written back.
		while (nUploaded < nCount && SessionFile_SameLocalDay(time_t(nFirst), time_t(pValues[nUploaded])))
			nUploaded += 2;
		if (nUploaded >= nCount)
			SessionFile_Delete();
		else
			SessionFile_Write(pValues + nUploaded, nCount - nUploaded);
	}
	// The buffer is freed only now, as the rewrite above reads the remaining values from inside
	// it.
	delete[] pValues;
	g_game.SendSessionTimes();
}

// Requests at most one asset a frame, and none while another raw file is in progress. The index
// moves on as soon as a request is made, whatever its outcome.
void RefreshSignage(const Game& game)
{
	if (game.nSignageVersion >= s_nSignageServerVersion || s_nSignageAssetUpdateCount < 0 ||
		s_nSignageAssetUpdateCount >= k_nSignageAssets)
		return;
	if (g_eGameMode != eGameModePlay && g_eGameMode != eGameModeMenus)
		return;
	if (g_postStateDataArray[eVlServerPost_RawFile].eState == eVlServerPostState_InProgress)
		return;
	VlServer_GetRawFile(pAssets[s_nSignageAssetUpdateCount].szRemotePath, UpdateSignageAssetCallback, nullptr, nullptr);
	++s_nSignageAssetUpdateCount;
}

void ShowWaitingError()
{
	if (g_eGameMode != eGameModePlay && g_eGameMode != eGameModeMenus)
		return;
	if (g_pErrorMessageToShow != nullptr)
	{
		// Taken and cleared before the call, so a message raised while this one is being shown is
		// not lost. A waiting text id stays for a later frame.
		const char* szText = g_pErrorMessageToShow;
		g_pErrorMessageToShow = nullptr;
		Game_ShowErrorMessage(szText);
	}
	else if (g_nErrorTextToShow != 0)
	{
		const int nTextId = g_nErrorTextToShow;
		g_nErrorTextToShow = 0;
		Game_ShowErrorText(nTextId);
	}
}

}

void Game::ChangeLanguage()
{
	bLanguageChangePending = 0;
	const int32_t nNewLanguage = nPendingLanguage;
	g_localisationManager.SetLanguage(LocalisationManager::Language(nNewLanguage));
	nLanguage = nNewLanguage;
	SaveOptions();

	// The old font goes before FreeType is shut down, and every pointer to it is then cleared or
	// moved to the new font.
	delete g_pUiFont;
	g_pUiFont = nullptr;
	g_pFont = nullptr;
	Font::DeinitialiseFreeType();
	Font::InitialiseFreeType();
	UiFont* pFont = MakeGameUiFont(nNewLanguage);
	pFont->nOptions |= Font::k_nOptionBackground;
	g_pUiFont = pFont;
	g_pFont = pFont;
	if (g_pUiManager)
		g_pUiManager->pDefaultFont = pFont;
	g_hud.pMessageFont = pFont;
	// The markers' labels borrow the old language's texts.
	if (pWorldOverlay)
		pWorldOverlay->Clear();
	WorldOverlayInitialise();

	g_checkPointTransfrom = g_firstCheckPointTransfrom;
	ReSpawn();
	ClearVariables();
	Resume();
	g_fReadySetGoTime = 0.0f;
	g_eGameMode = eGameModePlay;
	g_bSoundLoopsOff = true;
}

void Game::UpdateAfterFrame()
{
	// The wheels wear as fast whatever the display's rate: one draw per 60 Hz refresh of real time.
	for (int32_t i = 0; i < g_gameFrameTimes.nRefreshes; ++i)
		WearWheels();
	SampleTrickPath();
	KeepPlaySessions();
	RefreshSignage(*this);
	ShowWaitingError();
	if (bLanguageChangePending)
		ChangeLanguage();
}
