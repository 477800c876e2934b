#include "game/frame/Game.h"

#include "board/Skateboard.h"
#include "game/frame/GameFrame.h"
#include "game/park/Signage.h"
#include "game/progress/SavedScoreFile.h"
#include "game/progress/SessionFile.h"
#include "game/progress/Stats.h"
#include "online/DeckCatalogue.h"
#include "online/ICloudManager.h"
#include "online/StorageDownloads.h"
#include "online/VlServer.h"
#include "online/VlServerReplies.h"
#include "online/VlServerRequests.h"
#include "platform/MainQueue.h"

#include <cassert>

namespace
{

// Start-up's first state gives the server client its game id; before that nothing may be asked.
bool ServerSetUp()
{
	return VlServer_nGameId == 0;
}

void ClearTodayScores()
{
	for (int w = 0; w < k_nNumWorlds; ++w)
	{
		Stats::WorldRecord& world = g_stats.aWorld[w];
		for (int m = 0; world.pMissions && m < g_pWorldInfo[w].nNumMissions; ++m)
			world.pMissions[m].nTodayScore = 0;
		for (Stats::LeaderboardRecord& leaderboard : world.aLeaderboard)
			leaderboard.anToday[0] = leaderboard.anToday[1] = 0;
	}
}

}   // namespace

void Game::OnPutToSleep()
{
	g_stats.SyncronizeWithCloud(3);
	SaveBoardWear();
	// Sessions count only for a player with an account.
	if (VlServer_nUserId != -1)
		SessionFile_AppendSession(g_nSessionStartTime, uint32_t(SavedScoreFile_Now()));
}

void Game::SaveBoardWear()
{
	if (g_pSkateboard != nullptr)
	{
		const int nSlot = g_stats.nCurrentBoardSlot > 9 ? 0 : g_stats.nCurrentBoardSlot;
		g_pSkateboard->SaveWear(static_cast<int>(static_cast<uint32_t>(VlServer_nUserId)), nSlot);
	}
}

void Game::OnWakeUp()
{
	// Nothing is there to refresh before the staged start-up has finished.
	if (g_nFirstUpdate != 0)
		return;
	g_nSessionStartTime = uint32_t(SavedScoreFile_Now());

	if (ServerSetUp())
	{
		g_bCheckNews = true;
		if (g_postStateDataArray[eVlServerPost_GetNews].eState != eVlServerPostState_InProgress)
			VlServer_PostGetNews(0);
		for (SavedScoreAndReplay& slot : aSavedScores)
			PostSavedScoreAndReplay(slot, true);
		SendSessionTimes();
		// A gift request still under way asked before the sleep: it gives way to a fresh one.
		VlServer_PostGetAllGifts();
		s_bCheckingForGifts = true;
		Signage_AskServerVersion();
	}

	s_bOldCloudKeysRemoved = Stats_RemoveOldCloudKeys();
	g_stats.SyncronizeWithCloud(1);
	// "Today" is the time since the last wake-up.
	if (Stats::s_bSetToDefaultsRan)
		ClearTodayScores();
	UpdateDauData();
	LoadSavedScoreAndReplays();
	DeckCatalogue_BackupBeforeDownload();
	VlServer_GetRawFile(k_szDeckCatalogueRemote, OnCatalogDownloaded, nullptr, k_szDeckCatalogueDownload);
}

void Game::OnCloudSync()
{
	// The merges below touch the record the game loop reads and writes; the cloud layer hands
	// every notice to the main queue, so they never race with it.
	assert(MainQueue_IsMainThread());
	if (!s_bOldCloudKeysRemoved)
		s_bOldCloudKeysRemoved = Stats_RemoveOldCloudKeys();
	Stats_UpgradeICloudToStatFiles();
	g_stats.SyncronizeWithCloud(1);
}

void Game_OnCloudSync()
{
	g_game.OnCloudSync();
}
