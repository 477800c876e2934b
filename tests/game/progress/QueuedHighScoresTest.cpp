/*
 * Queues high scores in g_game, runs fixed steps and checks when each score reaches the judge,
 * which is replaced by a recorder. Only the oldest score is considered in a step, and it is handed
 * over once nPlayTick has reached its due tick. The queue and the hook belong to the global game,
 * so the fixture resets them before and after each test.
 */
#include "game/FirstPlayFrame.h"
#include "game/frame/Game.h"
#include "game/frame/GameFrame.h"
#include "game/hud/LoadScreen.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

struct Judged
{
	int32_t nScore;
	int32_t nPlayTick;       // the play tick the step saw when it judged the score
};
// At file scope because the hook is a plain function pointer and cannot carry the fixture along.
std::vector<Judged> s_judged;

void RecordJudged(Game::QueuedHighScoreAndReplay& entry)
{
	s_judged.push_back({entry.nScore, int32_t(g_game.nPlayTick)});
}

// Frames of play after start-up, with a judge that records what it is given and when.
class QueuedHighScores : public ::testing::Test
{
protected:
	void SetUp() override { Reset(); }
	void TearDown() override { Reset(); }

	static void Reset()
	{
		FirstPlayFrame_Reset();
		// Drops scores a test leaves queued, as TheMenusJudgeNothing does, before they can reach
		// the next one.
		g_game.ReleaseHighScoreRings();
		Game::s_pfnProcessQueuedHighScore = RecordJudged;
		s_judged.clear();
	}

	// Returns false when the ring is full; the score is then not stored.
	static bool Queue(int32_t nScore, int32_t nDueTick, int32_t eLeaderboard = 1)
	{
		Game::QueuedHighScoreAndReplay entry;
		entry.nScore = nScore;
		entry.nStartTick = int32_t(g_game.nPlayTick);
		entry.nDueTick = nDueTick;
		entry.eLeaderboard = eLeaderboard;
		return g_game.QueueHighScore(entry);
	}

	// One 16 ms frame: one fixed step.
	static void Step() { g_game.Update(16); }
};

}

TEST_F(QueuedHighScores, AScoreIsJudgedAtTheStepThatReachesItsDueTick)
{
	g_game.nPlayTick = 40;
	ASSERT_TRUE(Queue(500, 100));
	for (int i = 0; i < 60; ++i)
		Step();
	EXPECT_TRUE(s_judged.empty()) << "the first 60 steps see play ticks 40 to 99";
	Step();
	ASSERT_EQ(s_judged.size(), 1u);
	EXPECT_EQ(s_judged[0].nScore, 500);
	EXPECT_EQ(s_judged[0].nPlayTick, 100) << "judged before the step counts its own tick";
	EXPECT_EQ(g_game.nQueuedHighScores, 0);
}

TEST_F(QueuedHighScores, OneScoreAStepAndALaterOneDueEarlierWaitsBehindTheOldest)
{
	// Steps 1 to 5 see ticks 0 to 4, too early for score 1, which blocks the other two. Step 6
	// sees tick 5 and judges it; scores 2 and 3 follow one a step, at ticks 6 and 7.
	ASSERT_TRUE(Queue(1, 5));
	ASSERT_TRUE(Queue(2, 0));
	ASSERT_TRUE(Queue(3, 0));
	for (int i = 0; i < 5; ++i)
		Step();
	EXPECT_TRUE(s_judged.empty()) << "the two due at once wait for the oldest";
	Step();
	Step();
	Step();
	ASSERT_EQ(s_judged.size(), 3u);
	EXPECT_EQ(s_judged[0].nScore, 1);
	EXPECT_EQ(s_judged[0].nPlayTick, 5);
	EXPECT_EQ(s_judged[1].nScore, 2);
	EXPECT_EQ(s_judged[1].nPlayTick, 6);
	EXPECT_EQ(s_judged[2].nScore, 3);
	EXPECT_EQ(s_judged[2].nPlayTick, 7);
}

TEST_F(QueuedHighScores, TheSeventeenthWaitingScoreIsLost)
{
	// The oldest sits at the ring's last place, so the queue wraps.
	g_game.nQueuedHighScoreFirst = Game::k_nQueuedHighScoreCapacity - 1;
	for (int n = 0; n < Game::k_nQueuedHighScoreCapacity; ++n)
		ASSERT_TRUE(Queue(100 + n, 0)) << n;
	EXPECT_FALSE(Queue(999, 0));
	EXPECT_EQ(g_game.nQueuedHighScores, Game::k_nQueuedHighScoreCapacity);
	// Two steps more than there are scores, so a refused 999 that had slipped in would show up.
	for (int n = 0; n < Game::k_nQueuedHighScoreCapacity + 2; ++n)
		Step();
	ASSERT_EQ(s_judged.size(), size_t(Game::k_nQueuedHighScoreCapacity));
	for (int n = 0; n < Game::k_nQueuedHighScoreCapacity; ++n)
		EXPECT_EQ(s_judged[size_t(n)].nScore, 100 + n) << n;
}

TEST_F(QueuedHighScores, TheMenusJudgeNothing)
{
	ASSERT_TRUE(Queue(7, 0));
	g_eGameMode = eGameModeMenus;
	for (int i = 0; i < 5; ++i)
		Step();
	EXPECT_TRUE(s_judged.empty());
	// The score is kept, not dropped, while the menus are open.
	EXPECT_EQ(g_game.nQueuedHighScores, 1);
}
