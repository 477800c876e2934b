/*
 * Checks what a mission's score does to the player's records: the rank it earns, the star credits
 * it pays and the score file it leaves. Each test looks up a park mission by its properties, makes
 * it the running one through Enter, and passes a score to UpdateMissionStatsForScore. The results
 * are then read from the mission state, the stats record and, for a leaderboard mission, the file
 * written to disk. Expected values are mostly derived from the mission's own thresholds and
 * reward.
 */
#include "game/frame/Game.h"

#include "game/frame/OptionsFile.h"
#include "game/frame/Realism.h"
#include "game/missions/MissionState.h"
#include "game/progress/SavedScoreFile.h"
#include "game/progress/Stats.h"
#include "game/replay/Replay.h"
#include "online/VlServer.h"
#include "support/ParkMissions.h"
#include "support/ReplayScenes.h"
#include "support/TempFolders.h"
#include "world/WorldInfo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace
{

// A recorded run in a mission of a park, with the crash option on and no account.
class Missions : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// A failed ASSERT in SetUp keeps the test body from running, so no test goes on without
		// replay buffers.
		ASSERT_TRUE(Replay_InitialiseBuffers());
		ReplayScene scene;
		scene.ePath = ReplayScenePath::Straight;
		scene.nFrames = 200;
		ReplayScenes_Record(scene);
		g_stats.Initialise();
		// Credits start at zero, which lets the reward test compare the final balance directly
		// with the mission's full reward.
		g_stats.nStarCredits = 0;
		g_bCheatGlitches = false;
		g_realism = Realism();
		g_game.bCrashCam = 1;
		for (Game::SavedScoreAndReplay& slot : g_game.aSavedScores)
			slot = Game::SavedScoreAndReplay();
		g_game.ReleaseHighScoreRings();
		g_game.nDelayedHighScoreCapacity = Game::k_nDelayedHighScoreCapacity;
		VlServer_ResetState();
		VlServer_nUserId = -1;
		g_missionState = MissionState();
	}

	void TearDown() override
	{
		g_game.ReleaseHighScoreRings();
		for (Game::SavedScoreAndReplay& slot : g_game.aSavedScores)
			slot = Game::SavedScoreAndReplay();
		g_eCurrentWorld = -1;
		g_missionState = MissionState();
	}

	// Sets the two indexes that Running and Record look up, so it must come before either of them.
	void Enter(int nWorld, int nMission)
	{
		g_eCurrentWorld = nWorld;
		g_missionState.nMission = nMission;
	}

	const MissionInfo& Running() const { return *MissionState_RunningMission(); }
	// Returns a reference into the stats, so a test can also plant older scores through it.
	Stats::MissionRecord& Record() const { return g_stats.aWorld[g_eCurrentWorld].pMissions[g_missionState.nMission]; }

	TempFolders folders;
};

struct RankCase
{
	const char* szName;
	// The score is a function of the mission because the thresholds live in the park data; the
	// cases stay right if those numbers change.
	int (*pfnScore)(const MissionInfo& mission);
	int32_t nState;
	int32_t nRank;
};

void PrintTo(const RankCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class MissionsRank : public Missions, public ::testing::WithParamInterface<RankCase>
{
};

TEST_P(MissionsRank, FollowsTheThresholds)
{
	const RankCase& c = GetParam();
	int nWorld = 0;
	int nMission = 0;
	ASSERT_TRUE(ParkMissions_FindIf([](const MissionInfo& m) { return m.nId == 22; }, nWorld, nMission));
	Enter(nWorld, nMission);
	g_game.UpdateMissionStatsForScore(c.pfnScore(Running()));
	EXPECT_EQ(g_missionState.nState, c.nState);
	EXPECT_EQ(Record().nRank, c.nRank);
}

// The cases sit on the edges: a score equal to a threshold earns its medal, and one point less
// falls to the next. As the rank drops from 6 to 3, the state rises from 3 to 6.
INSTANTIATE_TEST_SUITE_P(Thresholds, MissionsRank, ::testing::Values(
	RankCase{"gold", [](const MissionInfo& m) { return m.nGold; }, 3, 6},
	RankCase{"silver", [](const MissionInfo& m) { return m.nGold - 1; }, 4, 5},
	RankCase{"bronze", [](const MissionInfo& m) { return m.nBronze; }, 5, 4},
	RankCase{"below bronze", [](const MissionInfo& m) { return m.nBronze - 1; }, 6, 3}));

TEST_F(Missions, RanksPayTheirRewardInStepsAndNeverTwice)
{
	int nWorld = 0;
	int nMission = 0;
	// A reward that does not divide by 3 is needed to make the rounding visible.
	ASSERT_TRUE(ParkMissions_FindIf([](const MissionInfo& m) { return m.nReward % 3 != 0 && m.nGold > 0; }, nWorld, nMission));
	Enter(nWorld, nMission);
	const int r = Running().nReward;
	// Each step pays the difference to what the best rank so far was worth. With a reward of 100,
	// bronze pays 33, silver 66 - 33 = 33 and gold 100 - 66 = 34, so the remainder falls to gold.
	// Repeating a rank or dropping back to bronze pays 0.
	const struct
	{
		int nScore;
		int nPaid;
	} steps[] = {
		{Running().nBronze, r / 3},
		{Running().nBronze, 0},
		{Running().nSilver, 2 * (r / 3) - r / 3},
		{Running().nGold, r - 2 * (r / 3)},
		{Running().nGold, 0},
		{Running().nBronze, 0},
	};
	for (const auto& step : steps)
	{
		const int nBefore = g_stats.nStarCredits;
		g_game.UpdateMissionStatsForScore(step.nScore);
		EXPECT_EQ(g_stats.nStarCredits - nBefore, step.nPaid) << "score " << step.nScore;
	}
	EXPECT_EQ(g_stats.nStarCredits, r);
}

TEST_F(Missions, TheRewardIsWorthItsRankOfTheMissionsValue)
{
	int nWorld = 0;
	int nMission = 0;
	ASSERT_TRUE(ParkMissions_FindIf([](const MissionInfo& m) { return m.nReward % 3 != 0; }, nWorld, nMission));
	const int r = g_pWorldInfo[nWorld].pMissionList[nMission].nReward;
	Enter(nWorld, nMission);
	EXPECT_EQ(g_game.GetMissionRewardValue(nMission, 3, nWorld), 0);
	EXPECT_EQ(g_game.GetMissionRewardValue(nMission, 4, nWorld), r / 3);
	// A world of -1 stands for the current one, which is why Enter has to come first.
	EXPECT_EQ(g_game.GetMissionRewardValue(nMission, 5, -1), 2 * (r / 3));
	EXPECT_EQ(g_game.GetMissionRewardValue(nMission, 6, -1), r);
	// One past the last mission and -1 are both out of range and are worth 0 even at the gold
	// rank.
	EXPECT_EQ(g_game.GetMissionRewardValue(g_pWorldInfo[nWorld].nNumMissions, 6, nWorld), 0);
	EXPECT_EQ(g_game.GetMissionRewardValue(-1, 6, nWorld), 0);
}

TEST_F(Missions, AScoreMissionKeepsItsScoreUnderItsLeaderboard)
{
	int nWorld = 0;
	int nMission = 0;
	ASSERT_TRUE(ParkMissions_FindIf([](const MissionInfo& m) { return m.nId == 22; }, nWorld, nMission));
	Enter(nWorld, nMission);
	// Both older scores lie below 400, so the new score must replace the overall best and today's
	// best alike.
	Record().nScore = 100;
	Record().nTodayScore = 50;
	g_game.UpdateMissionStatsForScore(400);
	EXPECT_EQ(Record().nScore, 400);
	EXPECT_EQ(Record().nTodayScore, 400);
	char szName[k_nSavedScoreNameSize];
	ASSERT_TRUE(SavedScoreFile_RelativeName(-1, nWorld, 3, 0, szName, sizeof(szName)));
	SavedScoreFileContent content;
	ASSERT_EQ(SavedScoreFile_Read(szName, false, content), eSavedScoreRead_Ok);
	EXPECT_EQ(content.nLevel, 3);
	EXPECT_EQ(content.nMode, nMission);
	// The score is checked in the file read back from disk, and the mission index also in the
	// first slot held in memory.
	EXPECT_EQ(content.nScore, 400);
	EXPECT_EQ(g_game.aSavedScores[0].nMode, nMission);
}

TEST_F(Missions, AMissionWithoutALeaderboardKeepsNoScoreFile)
{
	int nWorld = 0;
	int nMission = 0;
	ASSERT_TRUE(ParkMissions_FindIf([](const MissionInfo& m) { return m.eType == eMissionFollowLeader; }, nWorld, nMission));
	Enter(nWorld, nMission);
	g_game.UpdateMissionStatsForScore(100);
	// The slot keeps the zero time it was reset to in SetUp, and the record gets no score. The
	// rank is still stored, so a mission without a leaderboard can be won.
	EXPECT_EQ(g_game.aSavedScores[0].nTime, 0);
	EXPECT_EQ(Record().nScore, 0);
	EXPECT_EQ(Record().nRank, k_nMedalGold);
}

}   // namespace
