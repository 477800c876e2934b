#include "game/SavedScoresFixture.h"

#include "online/VlServerReplies.h"

namespace
{

// A park-0 score of leaderboard 0 in mode 1 that beat no best: the delayed list holds it.
class DelayedScores : public SavedScores
{
protected:
	void SetUp() override
	{
		SavedScores::SetUp();
		g_highScoreCheck = HighScoreCheck();
	}
	void TearDown() override
	{
		g_highScoreCheck = HighScoreCheck();
		SavedScores::TearDown();
	}

	static void Delay(int32_t nScore)
	{
		const Bytes block = Block(nScore);
		g_game.PostHighScore(0, 0, 1, nScore, block.data(), int(block.size()), 0x100, true);
		ASSERT_EQ(g_game.nDelayedHighScores, 1);
	}

	static int32_t Today() { return g_stats.aWorld[0].aLeaderboard[0].anToday[1]; }
	bool ScoreFileExists() const { return Exists(FileName(0, 0, 1, VlServer_nUserId)); }

	// The question's slot as the reply reader leaves it.
	static void Answer(bool bAllowed, int32_t nServerScore, int32_t nKey)
	{
		g_highScoreCheck.bCanUpdate = bAllowed;
		g_highScoreCheck.nTodayScore = nServerScore;
		g_highScoreCheck.nLevelId = nKey;
		g_postStateDataArray[eVlServerPost_CanPostHighScore].eState = eVlServerPostState_Done;
	}

	static void ExpectListEmpty()
	{
		EXPECT_EQ(g_game.nDelayedHighScores, 0);
		EXPECT_EQ(g_game.pDelayedHighScorePost, nullptr);
		for (const Game::DelayedHighScorePost& entry : g_game.pDelayedHighScores)
			EXPECT_EQ(entry.pReplay, nullptr);
	}
};

}

TEST_F(DelayedScores, LoggedOutTheEntryIsChosenInOneStepAndSavedInTheNext)
{
	FakeTransport transport;
	VlServer_SetTransport(&transport);
	Delay(250);

	g_game.UpdateDelayedHighScorePosts();
	EXPECT_EQ(g_game.pDelayedHighScorePost, &g_game.pDelayedHighScores[0]);
	EXPECT_EQ(g_game.nDelayedHighScores, 1);
	EXPECT_FALSE(ScoreFileExists());
	EXPECT_EQ(Today(), 0);

	g_game.UpdateDelayedHighScorePosts();
	EXPECT_TRUE(transport.started.empty()) << "no question without a login";
	EXPECT_TRUE(ScoreFileExists());
	EXPECT_EQ(Read(FileName(0, 0, 1)).nScore, 250);
	EXPECT_EQ(Today(), 250);
	ExpectListEmpty();
}

// The answer may come after the player changed parks: the score stays with the park it was skated in.
TEST_F(DelayedScores, TheScoreIsSavedForItsOwnParkAfterAParkChange)
{
	Delay(250);
	g_eCurrentWorld = 2;
	g_game.UpdateDelayedHighScorePosts();
	g_game.UpdateDelayedHighScorePosts();
	ExpectListEmpty();
	EXPECT_TRUE(ScoreFileExists());
	EXPECT_FALSE(Exists(FileName(2, 0, 1)));
	EXPECT_EQ(Read(FileName(0, 0, 1)).nWorld, 0);
	EXPECT_EQ(g_game.aSavedScores[0].nWorld, 0);
	EXPECT_EQ(g_game.aSavedScores[0].nScore, 250);
}

TEST_F(DelayedScores, LoggedInTheServerIsAskedOnItsSlot)
{
	FakeTransport transport;
	VlServer_SetTransport(&transport);
	LogIn();
	VlServer_nGameId = 0;
	g_eCurrentWorld = 3;
	const Bytes block = Block(4321);
	g_game.PostHighScore(3, 1, 0, 4321, block.data(), int(block.size()), 0x100, true);

	g_game.UpdateDelayedHighScorePosts();
	ASSERT_EQ(transport.started.size(), 1u);
	EXPECT_EQ(transport.started[0].request.sUrl, "https://game.invalid/canPostHighScore.php");
	EXPECT_EQ(transport.BodyText(transport.started[0]),
		"gameId=0&levelId=3073&mode=0&userId=5&userSuh=0123456789abcdef0123456789abcdef"
		"&leaderboard=LEADERBOARD_5&score=4321");
	EXPECT_EQ(g_postStateDataArray[eVlServerPost_CanPostHighScore].eState, eVlServerPostState_InProgress);

	g_game.UpdateDelayedHighScorePosts();
	EXPECT_EQ(g_game.nDelayedHighScores, 1) << "nothing happens while the question is under way";
	EXPECT_EQ(transport.started.size(), 1u);
}

// What the answer to the entry's question does.
struct AnswerCase
{
	const char* szName;
	int32_t eStateAfter;        // the slot's state when the step looks again
	bool bAllowed;
	int32_t nServerScore;
	int32_t nKey;
	bool bFileSaved;
	int32_t nTodayAfter;
};

void PrintTo(const AnswerCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class DelayedAnswer : public DelayedScores, public ::testing::WithParamInterface<AnswerCase>
{
};

TEST_P(DelayedAnswer, DecidesTheScoresRoad)
{
	const AnswerCase& c = GetParam();
	FakeTransport transport;
	VlServer_SetTransport(&transport);
	LogIn();
	g_stats.aWorld[0].aLeaderboard[0].anBest[1] = 5000;
	Delay(250);
	g_game.UpdateDelayedHighScorePosts();
	ASSERT_EQ(transport.started.size(), 1u);

	if (c.eStateAfter == eVlServerPostState_Done)
		Answer(c.bAllowed, c.nServerScore, c.nKey);
	else
		g_postStateDataArray[eVlServerPost_CanPostHighScore].eState = c.eStateAfter;
	g_game.UpdateDelayedHighScorePosts();

	EXPECT_EQ(ScoreFileExists(), c.bFileSaved);
	EXPECT_EQ(Today(), c.nTodayAfter);
	EXPECT_EQ(transport.started.size(), 1u);
	ExpectListEmpty();
}

INSTANTIATE_TEST_SUITE_P(Table, DelayedAnswer, ::testing::Values(
	AnswerCase{"allowed", eVlServerPostState_Done, true, 900, 0, true, 250},
	AnswerCase{"refused: the server's score for today", eVlServerPostState_Done, false, 900, 0, false, 900},
	AnswerCase{"refused with a lower server score", eVlServerPostState_Done, false, 100, 0, false, 100},
	AnswerCase{"an answer for another park", eVlServerPostState_Done, true, 900, 1 << 10, false, 0},
	AnswerCase{"an answer for another level", eVlServerPostState_Done, false, 900, 1, false, 0},
	AnswerCase{"failed: kept for a later post", eVlServerPostState_Failed, false, 0, 0, true, 250}));

TEST_F(DelayedScores, ADoneLeftInTheSlotByAnEarlierQuestionIsNotThisEntrysAnswer)
{
	// An earlier question's refusal for the very same key is still in the slot.
	Answer(false, 900, 0);
	Delay(250);
	g_game.UpdateDelayedHighScorePosts();
	g_game.UpdateDelayedHighScorePosts();
	EXPECT_TRUE(ScoreFileExists()) << "never asked: saved for a later post";
	EXPECT_EQ(Today(), 250);
	ExpectListEmpty();
}

TEST_F(DelayedScores, AQuestionThatCouldNotStartSavesTheScoreLocally)
{
	// No transport: the start fails at once, as a failed connection.
	LogIn();
	Delay(250);
	g_game.UpdateDelayedHighScorePosts();
	g_postStateDataArray[eVlServerPost_CanPostHighScore].eState = eVlServerPostState_Done;
	g_highScoreCheck.nLevelId = 0;
	g_game.UpdateDelayedHighScorePosts();
	EXPECT_TRUE(ScoreFileExists());
	EXPECT_EQ(Today(), 250);
	ExpectListEmpty();
}

TEST_F(DelayedScores, EntriesLeaveOneAtATimeOldestFirstAcrossTheRingsEnd)
{
	g_game.nDelayedHighScoreFirst = Game::k_nDelayedHighScoreCapacity - 1;
	const Bytes first = Block(300);
	const Bytes second = Block(200);
	g_game.PostHighScore(0, 0, 1, 300, first.data(), int(first.size()), 0x100, true);
	g_game.PostHighScore(0, 0, 1, 200, second.data(), int(second.size()), 0x100, true);
	ASSERT_EQ(g_game.nDelayedHighScores, 2);

	g_game.UpdateDelayedHighScorePosts();
	g_game.UpdateDelayedHighScorePosts();
	EXPECT_EQ(g_game.nDelayedHighScores, 1);
	EXPECT_EQ(g_game.nDelayedHighScoreFirst, 0);
	EXPECT_EQ(Today(), 300);
	g_game.UpdateDelayedHighScorePosts();
	g_game.UpdateDelayedHighScorePosts();
	EXPECT_EQ(Today(), 300) << "the lower one does not lower today's score";
	EXPECT_EQ(Read(FileName(0, 0, 1)).nScore, 300) << "nor replace the kept file";
	ExpectListEmpty();
}
