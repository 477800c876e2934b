/*
 * Checks what ending a scored run does: the points are multiplied out, star credits are paid, and
 * an entry for the score and its replay goes into a ring that is later flushed to a judging
 * callback. The tests work on the game's globals, so the fixture sets them to known values first.
 * StartRun has to come after the ticks in g_game are set, because TrickFlow_Reset copies them into
 * g_trickFlow. The fixture installs a recording function as the judge, which lets the flush test
 * read back the order of the entries.
 */
#include "game/tricks/TrickFlow.h"

#include "board/RecentTricks.h"
#include "board/TrickPath.h"
#include "board/TrickState.h"
#include "game/frame/Game.h"
#include "game/frame/OptionsFile.h"
#include "game/frame/Realism.h"
#include "game/progress/Stats.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
std::vector<Game::QueuedHighScoreAndReplay> s_judged;

// Keeps a copy of the entry, so a test can still look at it after the ring slot has been given up.
void Judge(Game::QueuedHighScoreAndReplay& entry)
{
	s_judged.push_back(entry);
}

// A game with an empty score ring, the crash option on and glitches off, in a fresh documents
// folder (finishing a run pays StarCredits, which saves the statistics).
class TrickFlowTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		g_stats.Initialise();
		Reset();
	}

	// Also called at the top of each round in the table-driven tests, so that a case does not
	// inherit the queue or the flags of the one before.
	void Reset()
	{
		g_game.nQueuedHighScores = 0;
		g_game.nQueuedHighScoreFirst = 0;
		g_game.nQueuedHighScoreCapacity = Game::k_nQueuedHighScoreCapacity;
		g_game.bCrashCam = 1;
		g_game.nPlayTick = 2000;
		g_game.nRunStartTick = 1000;
		g_game.nReplayFloorTick = 500;
		g_bCheatGlitches = false;
		g_realism.bRealistic = 0;
		Game::s_pfnProcessQueuedHighScore = Judge;
		s_judged.clear();
	}
	void TearDown() override
	{
		// The callback is a static pointer that outlives the fixture; left in place, it would go
		// on filling s_judged from other tests.
		Game::s_pfnProcessQueuedHighScore = nullptr;
		g_game.nQueuedHighScores = 0;
		g_realism.bRealistic = 0;
		g_trickFlow = TrickFlow();
		Tricks_ClearRecentBuffer();
	}

	// A run of nScore with fMultiplier, begun at the game's run start and floor ticks.
	static void StartRun(int32_t nScore, float fMultiplier)
	{
		TrickFlow_Reset();
		g_trickFlow.bActive = 1;
		g_trickFlow.nFlowScore = nScore;
		g_trickFlow.fMultiplier = fMultiplier;
	}

	// Sums both counters. The tests compare this before and after a finish, so credits that were
	// already there do not matter.
	static int32_t StarCredits() { return g_stats.nStarCredits + g_stats.nStarCreditsOtherDevices; }

	TempFolders folders;
};
}   // namespace

TEST_F(TrickFlowTest, FinishPaysAndQueuesTheFlowScore)
{
	// The multiplier is cut to a whole 3: 1000 x 3 = 3000, not 3700. The payments expected in
	// these tests, 8 for 1000, 17 for 2000 and 25 for 3000, fit one credit per 120 points, rounded
	// to the nearest.
	StartRun(1000, 3.7f);
	const int32_t nCredits = StarCredits();
	g_realism.bRealistic = 1;
	TrickFlow_Finish(false);
	EXPECT_EQ(g_trickFlow.bActive, 0);
	EXPECT_EQ(g_trickFlow.nFlowScore, 3000);
	EXPECT_EQ(StarCredits() - nCredits, 25);
	ASSERT_EQ(g_game.nQueuedHighScores, 1);
	const Game::QueuedHighScoreAndReplay& entry = g_game.pQueuedHighScores[0];
	EXPECT_EQ(entry.nScore, 3000);
	EXPECT_EQ(entry.eLeaderboard, 1);
	EXPECT_EQ(entry.eMode, 1);
	EXPECT_EQ(entry.nMultiplier, 3);
	EXPECT_EQ(entry.nStartTick, 880);
	EXPECT_EQ(entry.nDueTick, 2060);
}

TEST_F(TrickFlowTest, ReplayStartsAfterTheFloorAndTheDueTickIsCappedOnRequest)
{
	struct Case { int32_t nRunStart; int32_t nFloor; bool bCap; int32_t nStart; int32_t nDue; };
	// The start is the later of run start - 120 and floor + 1: with a floor of 950, 880 lies too
	// early and 951 is used. With the cap, the due tick is the earlier of play tick + 60 and run
	// start, so a run start of 1000 gives 1000, but 2100 leaves 2060.
	for (const Case& c : {Case{1000, 500, false, 880, 2060}, Case{1000, 950, false, 951, 2060},
			 Case{1000, 950, true, 951, 1000}, Case{2100, 0, true, 1980, 2060}})
	{
		Reset();
		g_game.nRunStartTick = c.nRunStart;
		g_game.nReplayFloorTick = c.nFloor;
		StartRun(100, 1.0f);
		TrickFlow_Finish(c.bCap);
		ASSERT_EQ(g_game.nQueuedHighScores, 1);
		EXPECT_EQ(g_game.pQueuedHighScores[0].nStartTick, c.nStart) << c.nRunStart << " " << c.nFloor;
		EXPECT_EQ(g_game.pQueuedHighScores[0].nDueTick, c.nDue) << c.nRunStart << " " << c.bCap;
		g_game.nQueuedHighScores = 0;
	}
}

TEST_F(TrickFlowTest, PaysWithoutQueueingWhenScoresAreNotKept)
{
	struct Case { const char* szName; uint8_t bCrashCam; bool bGlitches; int32_t nFull; };
	for (const Case& c : {Case{"crash option off", 0, false, 0}, Case{"glitches on", 1, true, 0},
			 Case{"ring full", 1, false, Game::k_nQueuedHighScoreCapacity}})
	{
		Reset();
		g_game.bCrashCam = c.bCrashCam;
		g_bCheatGlitches = c.bGlitches;
		// Only the count is raised and no slot is filled; a full count is enough to keep the new
		// entry out.
		g_game.nQueuedHighScores = c.nFull;
		StartRun(1000, 1.0f);
		const int32_t nCredits = StarCredits();
		TrickFlow_Finish(false);
		EXPECT_EQ(StarCredits() - nCredits, 8) << c.szName;
		EXPECT_EQ(g_game.nQueuedHighScores, c.nFull) << c.szName;
		// TearDown does not touch this flag, so the loop puts it back itself.
		g_bCheatGlitches = false;
	}
}

TEST_F(TrickFlowTest, FinishTwicePaysAndQueuesOnce)
{
	StartRun(1000, 2.0f);
	const int32_t nCredits = StarCredits();
	TrickFlow_Finish(false);
	// The first finish leaves the run inactive, so this one must not multiply again; 2000 would
	// otherwise become 4000.
	TrickFlow_Finish(true);
	EXPECT_EQ(StarCredits() - nCredits, 17);
	EXPECT_EQ(g_game.nQueuedHighScores, 1);
	EXPECT_EQ(g_trickFlow.nFlowScore, 2000);
}

TEST_F(TrickFlowTest, ResetAndFinishEmptyTheRecentTricks)
{
	TrickBufferElement element;
	element.nCode = 0;
	Tricks_AddTrickToRecentBuffer(element);
	g_trickPath.nState = 1;
	g_trickPath.nCount = 3;
	g_trickPath.nKeyCount = 2;
	g_game.nRunStartTick = 1234;
	g_game.nReplayFloorTick = 1200;
	TrickFlow_Reset();
	EXPECT_FLOAT_EQ(g_trickFlow.fMultiplier, 1.0f);
	EXPECT_EQ(g_trickFlow.bActive, 0);
	EXPECT_EQ(g_trickFlow.nStartTick, 1234);
	EXPECT_EQ(g_trickFlow.nFloorTick, 1200);
	EXPECT_EQ(g_trickPath.nState, 0);
	EXPECT_EQ(g_trickPath.nCount, 0);
	EXPECT_EQ(g_trickPath.nKeyCount, 0);
	for (const RecentTrickEntry& entry : g_pRecentTrickBuffer)
	{
		EXPECT_EQ(entry.nCode, k_nRecentTrickEmpty);
		EXPECT_FLOAT_EQ(entry.fTimer, 0.0f);
		EXPECT_FLOAT_EQ(entry.fMultiplier, 1.0f);
		EXPECT_EQ(entry.nFamily, 0);
	}

	// The reset above left the run inactive, so it is switched on by hand to give Finish a run to
	// end.
	g_trickFlow.bActive = 1;
	Tricks_AddTrickToRecentBuffer(element);
	TrickFlow_Finish(false);
	EXPECT_EQ(g_pRecentTrickBuffer[0].nCode, k_nRecentTrickEmpty);
}

TEST_F(TrickFlowTest, FlushJudgesEveryEntryOldestFirstAcrossTheWrap)
{
	// Starting at slot 14 puts the four entries in slots 14, 15, 0 and 1 of a 16-slot ring, and
	// the first index ends at (14 + 4) mod 16 = 2.
	g_game.nQueuedHighScoreFirst = 14;
	for (int32_t i = 0; i < 4; ++i)
	{
		Game::QueuedHighScoreAndReplay entry;
		entry.nScore = 100 + i;
		ASSERT_TRUE(g_game.QueueHighScore(entry));
	}
	g_game.FlushQueuedHighScores();
	ASSERT_EQ(s_judged.size(), 4u);
	for (int32_t i = 0; i < 4; ++i)
		EXPECT_EQ(s_judged[size_t(i)].nScore, 100 + i);
	EXPECT_EQ(g_game.nQueuedHighScores, 0);
	EXPECT_EQ(g_game.nQueuedHighScoreFirst, 2);

	// A full ring takes nothing more.
	for (int32_t i = 0; i < Game::k_nQueuedHighScoreCapacity; ++i)
		EXPECT_TRUE(g_game.QueueHighScore(Game::QueuedHighScoreAndReplay()));
	EXPECT_FALSE(g_game.QueueHighScore(Game::QueuedHighScoreAndReplay()));

	// Without a judge the entries still leave the ring.
	Game::s_pfnProcessQueuedHighScore = nullptr;
	g_game.FlushQueuedHighScores();
	EXPECT_EQ(g_game.nQueuedHighScores, 0);
}
