#include "game/frame/Game.h"

#include "board/Skateboard.h"
#include "game/board/WheelColours.h"
#include "game/frame/ErrorMessage.h"
#include "game/frame/GameFrame.h"
#include "game/frame/GameStep.h"
#include "game/frame/OptionsFile.h"
#include "game/frame/StartUp.h"
#include "game/missions/GameIntro.h"
#include "game/progress/GameCenterStats.h"
#include "game/progress/GameSavedScores.h"
#include "game/progress/SavedScoreFile.h"
#include "game/progress/Stats.h"
#include "game/replay/GameRewind.h"
#include "game/tricks/TrickFlow.h"
#include "media/FilePaths.h"
#include "online/GameCenterManager.h"
#include "online/UserAccounts.h"
#include "online/VlServer.h"
#include "online/VlServerReplies.h"
#include "online/VlServerRequests.h"
#include "screens/MenuActions.h"
#include "world/WorldInfo.h"

#include <cstdio>
#include <cstring>
#include <ctime>

namespace
{
// A server that refuses a stored login (it no longer knows the credential: another server, or its
// store restored from an older copy) logs the player out; without a word the player would only
// find nothing posted.
constexpr const char* k_szLoginRefused =
	"The game's server refused this account's login. Log in again from the accounts screen.";
}

void Game::UpdateDauData()
{
	// The last ping of the run; day 0 never matches a real day, so the first one always goes.
	static int nLastDay = 0;
	static int nLastMonth = 0;
	static uint32_t nUserId = 0;

	if (g_eVlServerLoginStatus != eVlServerLogin_LoggedIn)
		return;
	const time_t nNow = time_t(SavedScoreFile_Now());
	tm local = {};
	if (localtime_r(&nNow, &local) == nullptr)
		return;
	const uint32_t nUser = uint32_t(uint64_t(VlServer_nUserId));
	if (local.tm_mday == nLastDay && local.tm_mon == nLastMonth && nUser == nUserId)
		return;
	nLastDay = local.tm_mday;
	nLastMonth = local.tm_mon;
	nUserId = nUser;
	// The game's clock decides when a day has passed; the client's own once-a-day gate follows
	// the system clock, so it is opened for this ping.
	VlServer_ResetDailyPing();
	VlServer_PostDau();
}

namespace
{
constexpr char k_szNoAccountStats[] = "stats.bin";

// The options' login choice for a login type: 1 social network, 2 own account, 3 skipped.
uint8_t LoginChoiceFor(int32_t eLoginType)
{
	if (eLoginType == eVlServerLoginType_Social)
		return 1;
	if (eLoginType == eVlServerLoginType_ServerAccount)
		return 2;
	return 3;
}

void RemoveDocument(const char* szName)
{
	if (const char* szPath = GetDocumentsPath(szName))
		std::remove(szPath);
}

// Progress made without an account becomes the first account's: saved to the new name's next
// revision, or the other one when that write fails. The files without an account go only once a
// save has succeeded, so a failed move loses nothing.
void MoveProgressWithoutAccount(const char* szAccountName)
{
	std::snprintf(g_stats.szFileName, sizeof(g_stats.szFileName), "%s", szAccountName);
	const bool bSaved = g_stats.SaveToNextRevision() || g_stats.SaveToNextRevision();
	if (!bSaved)
		return;
	for (const char* szSuffix : {"_rev0", "_rev1", "", "_bck"})
	{
		char szName[Stats::k_nFileNameSize + 8];
		std::snprintf(szName, sizeof(szName), "%s%s", k_szNoAccountStats, szSuffix);
		RemoveDocument(szName);
	}
}

// What the server said about the previous account must not look current for the next one.
void ForgetServerRecords()
{
	VlServer_ClearReplyRecords();
	g_leaderboardCache = LeaderboardCache();
	g_newsBox = NewsBox();
	g_vlServerGiftList = GiftList();
	g_requestedUserInfo = RequestedUserInfo();
}

// The first park's tutorial picked up where this account's progress stands: tutorials skipped
// past count as done, the first one left is started once the camera settles (or resumed when
// others came before it); none left completes the tutorial for this run.
void SettleTutorial()
{
	if (GameIntro_IsRunning() || g_eCurrentWorld != 0 || g_bTutorialCompleteThisRun)
	{
		g_bGoIntoTutorialWhenCameraSettles = false;
		g_bResumeTutorial = false;
		return;
	}
	g_bGoIntoTutorialWhenCameraSettles = false;
	g_bResumeTutorial = false;
	const int32_t nNext = MenuActions_WalkTutorials();
	if (nNext == k_nNoTutorialLock)
	{
		g_bTutorialCompleteThisRun = true;
		return;
	}
	const Stats::MissionRecord* pMissions = g_stats.aWorld[0].pMissions;
	if (pMissions != nullptr && pMissions[0].nRank < k_nTutorialPassedRank)
		g_bGoIntoTutorialWhenCameraSettles = true;
	else
		g_bResumeTutorial = true;
}

void RefreshBoard()
{
	g_bUpdateDeckImages = true;
	if (g_pSkateboard == nullptr)
		return;
	const int nSlot = g_stats.nCurrentBoardSlot > 9 || g_stats.nCurrentBoardSlot < 0 ? 0 : g_stats.nCurrentBoardSlot;
	g_pSkateboard->LoadWear(static_cast<int>(static_cast<uint32_t>(VlServer_nUserId)), nSlot);
	WheelColours_ShowStoredColour(g_stats.aBoardSlot[nSlot].nWheelColour);
}

void TellGameService()
{
	const bool bUseService = (g_stats.nGameCenterFlags & 1) != 0;
	GameCenterManager* pManager = GameCenterManager_GetManager();
	if (pManager == nullptr && bUseService)
		GameCenterManager_Login();
	else if (pManager != nullptr)
		pManager->setIsUserEnabled(bUseService);
}
}   // namespace

void Game::OnServerAccountChange()
{
	Game& game = g_game;
	TrickFlow_Finish(true);
	if (g_eGameType == eGameTypeMission)
	{
		g_eGameType = eGameTypeFreeSkate;
		GameRewind_ResetTrickState();
		game.SetButtonVisibility();
	}
	else if (g_eGameType == eGameTypeChallenge)
	{
		// A challenge belongs to the login that started it.
		game.ExitChallenge(false);
	}

	char szAccountName[Stats::k_nFileNameSize];
	StartUp_StatsFileName(VlServer_nUserId, szAccountName, sizeof(szAccountName));

	if (g_eVlServerLoginStatus == eVlServerLogin_LoggedIn)
	{
		// The login is kept before anything is written under the account's file name: a start that
		// finds no login reads the progress without an account, so progress moved first would sit
		// where no start looks if the game stopped in between or the options could not be written.
		game.nServerLoginState = LoginChoiceFor(g_eVlServerLoginType);
		UserAccount_WriteCurrentLogin();
		// The first-login screen's account is this login now, no longer one to offer again.
		UserAccount_ForgetNewUser(VlServer_nUserId);
		const bool bLoginKept = OptionsFile_Write();
		if (bLoginKept && !Stats::SaveFileExistsCheckAllRevisionsAndBackups(szAccountName) &&
			std::strcmp(g_stats.szFileName, k_szNoAccountStats) == 0 && std::strcmp(szAccountName, k_szNoAccountStats) != 0)
		{
			MoveProgressWithoutAccount(szAccountName);
			// Runs still waiting for the server's answer are part of that progress.
			GameSavedScores_GiveDelayedScores(game, -1, VlServer_nUserId);
		}
		UserAccount_AddCurrentUser();
	}
	else
	{
		if (game.nServerLoginState != 0)
			game.nServerLoginState = 3;
		UserAccount_WriteCurrentLogin();
		game.SaveOptions();
	}

	ForgetServerRecords();

	if (std::strcmp(g_stats.szFileName, szAccountName) != 0)
	{
		std::snprintf(g_stats.szFileName, sizeof(g_stats.szFileName), "%s", szAccountName);
		g_stats.SetToDefaults();
		g_stats.bFetchCloudStarCredits = 1;
		g_stats.bFetchCloudSlowMotionTime = 1;
		g_gameCenterStats.SyncronizeWithServer();
	}
	const bool bLoaded = g_stats.Load() || g_stats.Load();
	g_stats.SyncronizeWithCloud(bLoaded ? 3 : 1);

	SettleTutorial();

	VlServer_PostGetAllGifts();
	s_bCheckingForGifts = true;

	if (g_eVlServerLoginStatus == eVlServerLogin_LoggedIn)
		UpdateDauData();

	game.LoadSavedScoreAndReplays();
	RefreshBoard();
	TellGameService();
}

void Game::OnServerLoginFail()
{
	Game& game = g_game;
	// A first-login account the server no longer knows is not offered again.
	if (g_nVlServerLoginRefusedStatus == 401 || g_nVlServerLoginRefusedStatus == 403)
		UserAccount_ForgetNewUser(VlServer_nUserId);
	if (VlServer_nUserId != -1)
	{
		const int i = UserAccount_Find(VlServer_nUserId);
		if (i >= 0)
		{
			g_eVlServerLoginType = g_pAccountDetails[i].eLoginType;
			OnServerAccountChange();
		}
	}
	else
	{
		UserAccount_ReadCurrentLogin();
		if (VlServer_nUserId != -1)
		{
			const int i = UserAccount_Find(VlServer_nUserId);
			if (i >= 0)
				g_eVlServerLoginType = g_pAccountDetails[i].eLoginType;
			OnServerAccountChange();
		}
	}
	game.nServerLoginState = g_eVlServerLoginType == eVlServerLoginType_Social ? 1 : 2;
	game.SaveOptions();
	if (g_nVlServerLoginRefusedStatus == 401 || g_nVlServerLoginRefusedStatus == 403)
		Game_ShowErrorMessage(k_szLoginRefused);
}

void CloudLoginCallback(int nAnswer)
{
	if (nAnswer != 1)
		return;
	const bool bChanged = g_game.bCloudEnabled != 1;
	g_game.bCloudEnabled = 1;
	if (!Stats::SaveFileExistsCheckAllRevisionsAndBackups(g_stats.szFileName))
	{
		g_stats.bFetchCloudStarCredits = 1;
		g_stats.bFetchCloudSlowMotionTime = 1;
	}
	g_stats.SyncronizeWithCloud(1);
	if (bChanged)
		g_game.SaveOptions();
}
