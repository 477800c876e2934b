#pragma once

// The leaderboard screens on the game's UI manager over a scripted transport: logged out, the board
// "best score in 30 s" of park 3 (level id 3075) chosen, empty reply records and cache, and real
// replay rings for the replays the screens play. The screens' statics and what replay viewing
// changes in the game go back afterwards.

#include "board/BoardContactRecords.h"
#include "game/control/TouchPanel.h"
#include "game/hud/Notifications.h"
#include "game/missions/MissionState.h"
#include "game/replay/Replay.h"
#include "online/ChallengeScreensFixture.h"
#include "online/FacebookManager.h"
#include "platform/MainQueue.h"
#include "screens/online/UiFormLeaderboard.h"
#include "screens/online/UiFormLeaderboardList.h"
#include "screens/online/UiFormReplayScore.h"
#include "support/ReplayScenes.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

class LeaderboardScreens : public ChallengeScreens
{
protected:
	static constexpr int32_t k_nLevelId = (3 << 10) | 3;

	void SetUp() override
	{
		ChallengeScreens::SetUp();
		g_compressed.pBlock = pBlockBefore;
		pBlockBefore = nullptr;
		Replay_FinaliseBuffers();
		ASSERT_TRUE(Replay_InitialiseBuffers());
		VlServer_szDisplayName[0] = '\0';
		g_leaderboard = LeaderboardData();
		g_leaderboardCache = LeaderboardCache();
		std::vector<uint8_t>().swap(g_leaderboardUserData);
		ChooseBoard(k_nLevelId, 0);
		g_eCurrentWorld = 3;
		g_realism.bRealistic = 0;
	}

	void TearDown() override
	{
		pManager.reset();
		std::snprintf(UiFormLeaderboard::s_szLeaderboardId, sizeof(UiFormLeaderboard::s_szLeaderboardId), "%s",
			szBoardBefore.c_str());
		UiFormLeaderboard::s_nLevelId = nLevelBefore;
		UiFormLeaderboard::s_strLeaderboardName = nameBefore;
		UiFormLeaderboard::s_nLeaderboardVersion = nVersionBefore;
		UiFormLeaderboard::s_eScoreType = nScoreTypeBefore;
		UiFormLeaderboard::s_bResetVersionPosition = bResetBefore;
		UiFormReplayScore::s_nScore = 0;
		UiFormReplayScore::s_nScoreType = 0;
		UiFormReplayScore::s_strName = WString();
		UiFormReplayScore::s_strLeaderboard = WString();
		UiFormLeaderboardList::s_nPreviousGameType = -1;
		FacebookManager_Release();
		g_leaderboard = LeaderboardData();
		g_leaderboardCache = LeaderboardCache();
		std::vector<uint8_t>().swap(g_leaderboardUserData);
		VlServer_szDisplayName[0] = '\0';
		g_slsScoring = slsBefore;
		g_v3ReplayStartPos = v3StartBefore;
		g_v3ReplayStartCamPos = v3CameraBefore;
		g_eaReplayStartAngles = eaStartBefore;
		std::copy(std::begin(anCollidedBefore), std::end(anCollidedBefore), std::begin(g_pnCollidedCount));
		g_fLevelTime = fLevelTimeBefore;
		g_nNumRespawns = nRespawnsBefore;
		g_fLastRespawnTime = fLastRespawnBefore;
		g_missionState = missionBefore;
		g_touchPanel = touchBefore;
		g_notificationSC = notificationBefore;
		g_game.pReplay = pReplayBefore;
		Replay_FinaliseBuffers();
		ChallengeScreens::TearDown();
	}

	static void ChooseBoard(int32_t nLevelId, int32_t nScoreType, const wchar_t* szName = L"Thirty Second Run")
	{
		std::snprintf(UiFormLeaderboard::s_szLeaderboardId, sizeof(UiFormLeaderboard::s_szLeaderboardId), "%s",
			"LEADERBOARD_5");
		UiFormLeaderboard::s_nLevelId = nLevelId;
		UiFormLeaderboard::s_strLeaderboardName = szName;
		UiFormLeaderboard::s_nLeaderboardVersion = 5;
		UiFormLeaderboard::s_eScoreType = nScoreType;
		UiFormLeaderboard::s_bResetVersionPosition = false;
	}

	// One frame of the shell: the transport's events, then the screens.
	void Pump()
	{
		MainQueue_RunTick();
		Steps(1);
	}

	UiFormLeaderboard* OpenBoard() { return static_cast<UiFormLeaderboard*>(Open(&FormFactory_Leaderboard)); }

	static LeaderboardEntry Entry(int32_t nRank, int32_t nScore, int32_t nScoreId, int64_t nUserId, const char* szName)
	{
		LeaderboardEntry entry;
		entry.nRank = nRank;
		entry.nScore = nScore;
		entry.nScoreId = nScoreId;
		entry.nUserId = nUserId;
		std::snprintf(entry.szDisplayName, sizeof(entry.szDisplayName), "%s", szName);
		return entry;
	}

	// The table the server sent, shown by the next frame as its reply would be.
	void Deliver(const LeaderboardData& table)
	{
		g_leaderboard = table;
		Slot(eVlServerPost_GetLeaderboardData).eState = eVlServerPostState_Done;
		Steps(1);
	}

	// The caption the screen gives an entry: number, name, the grey colour code and the user id.
	static std::wstring Caption(int nNumber, const std::wstring& name, int64_t nUserId)
	{
		return std::to_wstring(nNumber) + L". " + name + std::wstring{wchar_t(1), 160, 160, 160, 160} + L"#" +
			std::to_wstring(nUserId);
	}

	static std::wstring CaptionOf(const UiFormLeaderboard::Row& row)
	{
		return row.row.button.pCaption ? Text(row.row.button.pCaption->text) : std::wstring();
	}

	// A real compressed run: a straight ride recorded through the recorder, with its start frame in
	// the header; the block's stored bytes.
	static std::vector<uint8_t> RecordedBlock(int32_t nFrames = 90)
	{
		ReplayScene scene;
		scene.ePath = ReplayScenePath::Straight;
		scene.nFrames = nFrames;
		ReplayScenes_Record(scene);
		ReplayCompressedHeader* pHeader = Replay::Compress(0, 0);
		if (!pHeader)
			return {};
		const float afStart[3] = {4.0f, 0.5f, -2.0f};
		const float afAngles[3] = {0.0f, 1.25f, 0.0f};
		const float afCamera[3] = {4.0f, 3.0f, -9.0f};
		std::memcpy(pHeader->afStartPosition, afStart, sizeof(afStart));
		std::memcpy(pHeader->afStartAngles, afAngles, sizeof(afAngles));
		std::memcpy(pHeader->afStartCameraPosition, afCamera, sizeof(afCamera));
		// A run of no time cannot be watched.
		pHeader->fLevelTime = 9.5f;
		pHeader->nRespawnCount = 0;
		const size_t nLength = size_t(Replay_GetStoredLength(pHeader));
		const uint8_t* pBytes = reinterpret_cast<const uint8_t*>(pHeader);
		return std::vector<uint8_t>(pBytes, pBytes + nLength);
	}

	const std::string szBoardBefore = UiFormLeaderboard::s_szLeaderboardId;
	const int32_t nLevelBefore = UiFormLeaderboard::s_nLevelId;
	const WString nameBefore = UiFormLeaderboard::s_strLeaderboardName;
	const int32_t nVersionBefore = UiFormLeaderboard::s_nLeaderboardVersion;
	const int32_t nScoreTypeBefore = UiFormLeaderboard::s_eScoreType;
	const bool bResetBefore = UiFormLeaderboard::s_bResetVersionPosition;
	const StreetLeagueScoring slsBefore = g_slsScoring;
	const VL::Vec3 v3StartBefore = g_v3ReplayStartPos;
	const VL::Vec3 v3CameraBefore = g_v3ReplayStartCamPos;
	const VL::EulerAngles eaStartBefore = g_eaReplayStartAngles;
	int32_t anCollidedBefore[k_nBoardParts] = {};
	const float fLevelTimeBefore = g_fLevelTime;
	const int32_t nRespawnsBefore = g_nNumRespawns;
	const float fLastRespawnBefore = g_fLastRespawnTime;
	const MissionState missionBefore = g_missionState;
	const TouchPanel touchBefore = g_touchPanel;
	const StarCreditsNotification notificationBefore = g_notificationSC;
	Replay* const pReplayBefore = g_game.pReplay;

public:
	LeaderboardScreens() { std::copy(std::begin(g_pnCollidedCount), std::end(g_pnCollidedCount), anCollidedBefore); }
};
