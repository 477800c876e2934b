#include "game/SavedScoresFixture.h"

#include "online/UserAccounts.h"
#include "online/VlServerLogin.h"
#include "online/VlServerReplies.h"

#include <cstdio>
#include <string>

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

namespace
{

// Two stored own accounts, 5 (the fixture's login) and 6; the player switches from 5 to 6 in the
// menus while a run skated under 5 waits for the server's answer.
class DelayedScoresAccounts : public DelayedScores
{
protected:
	void SetUp() override
	{
		DelayedScores::SetUp();
		VlServer_SetTransport(&transport);
		ClearTable();
		Store(0, 5, "0123456789abcdef0123456789abcdef");
		Store(1, 6, "fedcba9876543210fedcba9876543210");
		g_nAccountCount = 2;
		LogIn();
		std::strcpy(g_stats.szFileName, "stats_5.bin");
	}
	void TearDown() override
	{
		ClearTable();
		DelayedScores::TearDown();
	}

	static void ClearTable()
	{
		for (UserAccountDetails& account : g_pAccountDetails)
			account = UserAccountDetails();
		g_nAccountCount = 0;
	}

	static void Store(int i, int64_t nId, const char* szCredential)
	{
		g_pAccountDetails[i].nUserId = nId;
		g_pAccountDetails[i].eLoginType = eVlServerLoginType_ServerAccount;
		std::snprintf(g_pAccountDetails[i].szUserShu, sizeof(g_pAccountDetails[i].szUserShu), "%s", szCredential);
	}

	// What the menus' account switch leaves: the other login current, its progress and slots.
	static void SwitchTo(int64_t nId)
	{
		const int i = UserAccount_Find(nId);
		ASSERT_GE(i, 0);
		VlServer_nUserId = nId;
		std::strcpy(VlServer_szUserShu, g_pAccountDetails[i].szUserShu);
		g_stats.SetToDefaults();
		std::snprintf(g_stats.szFileName, sizeof(g_stats.szFileName), "stats_%lld.bin", static_cast<long long>(nId));
		g_game.LoadSavedScoreAndReplays();
	}

	// Every question the server was asked, address and body.
	std::string Questions() const
	{
		std::string sAll;
		for (const FakeTransport::Started& started : transport.started)
			sAll += started.request.sUrl + " " + transport.BodyText(started) + "\n";
		return sAll;
	}

	FakeTransport transport;
};

// When the switch comes, and what the server then says about the run skated under 5.
struct SwitchCase
{
	const char* szName;
	bool bAskedBeforeTheSwitch;
	int32_t eStateAfter;            // the question's slot when the step looks again
	bool bAllowed;
	bool bForgotten;                // account 5 was forgotten in the menus too
	bool bSavedFor5;
};

void PrintTo(const SwitchCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class DelayedScoresSwitch : public DelayedScoresAccounts, public ::testing::WithParamInterface<SwitchCase>
{
};

TEST_P(DelayedScoresSwitch, TheRunStaysWithTheAccountItWasSkatedUnder)
{
	const SwitchCase& c = GetParam();
	Delay(250);
	if (c.bAskedBeforeTheSwitch)
	{
		g_game.UpdateDelayedHighScorePosts();
		ASSERT_EQ(transport.started.size(), 1u);
		ASSERT_NE(Questions().find("userId=5&"), std::string::npos) << Questions();
	}
	SwitchTo(6);
	if (c.bForgotten)
		UserAccount_ForgetAccount(UserAccount_Find(5), false);
	if (c.bAskedBeforeTheSwitch)
	{
		if (c.eStateAfter == eVlServerPostState_Done)
			Answer(c.bAllowed, 900, 0);
		else
			g_postStateDataArray[eVlServerPost_CanPostHighScore].eState = c.eStateAfter;
		g_game.UpdateDelayedHighScorePosts();
	}
	else
	{
		g_game.UpdateDelayedHighScorePosts();
		g_game.UpdateDelayedHighScorePosts();
	}
	ExpectListEmpty();

	EXPECT_EQ(Questions().find("userId=6"), std::string::npos) << "never asked with the other login: " << Questions();
	EXPECT_FALSE(Exists(FileName(0, 0, 1, 6))) << "nothing for the account that did not skate it";
	EXPECT_EQ(UsedSlots(), 0) << "the slots are the current account's";
	EXPECT_EQ(Today(), 0) << "the current account's progress is left alone";
	EXPECT_EQ(Exists(FileName(0, 0, 1, 5)), c.bSavedFor5);
	if (c.bSavedFor5)
	{
		const SavedScoreFileContent content = Read(FileName(0, 0, 1, 5));
		EXPECT_EQ(content.nUserId, 5);
		EXPECT_EQ(content.nScore, 250);
		EXPECT_EQ(content.nWorld, 0);
		EXPECT_EQ(content.nVariant, 1);
		// Back on account 5 the slot loop finds it and posts it with 5's login.
		SwitchTo(5);
		ASSERT_EQ(UsedSlots(), 1);
		EXPECT_EQ(g_game.aSavedScores[0].nScore, 250);
		EXPECT_EQ(g_game.aSavedScores[0].nUserId, 5);
	}
}

INSTANTIATE_TEST_SUITE_P(Table, DelayedScoresSwitch, ::testing::Values(
	SwitchCase{"AllowedAfterTheSwitch", true, eVlServerPostState_Done, true, false, true},
	SwitchCase{"RefusedAfterTheSwitch", true, eVlServerPostState_Done, false, false, false},
	SwitchCase{"FailedAfterTheSwitch", true, eVlServerPostState_Failed, false, false, true},
	SwitchCase{"NotYetAskedAtTheSwitch", false, eVlServerPostState_Idle, false, false, true},
	SwitchCase{"ItsAccountForgotten", true, eVlServerPostState_Done, true, true, false},
	SwitchCase{"NotYetAskedAndItsAccountForgotten", false, eVlServerPostState_Idle, false, true, false}),
	[](const ::testing::TestParamInfo<SwitchCase>& info) { return std::string(info.param.szName); });

// Account 5 already keeps a higher score of that park, level and variant: it stays.
TEST_F(DelayedScoresAccounts, AnotherAccountsHigherKeptScoreStays)
{
	g_eCurrentWorld = 0;
	const Bytes block = Block(700);
	ASSERT_TRUE(g_game.SaveScoreAndReplay(0, 1, -1, 700, block.data()));
	Delay(250);
	SwitchTo(6);
	g_game.UpdateDelayedHighScorePosts();
	g_game.UpdateDelayedHighScorePosts();
	ExpectListEmpty();
	EXPECT_EQ(Read(FileName(0, 0, 1, 5)).nScore, 700);
	EXPECT_FALSE(Exists(FileName(0, 0, 1, 6)));
}

// Switching back before the answer: the run is the current account's again and goes the usual way.
TEST_F(DelayedScoresAccounts, BackOnItsAccountTheRunGoesTheUsualWay)
{
	Delay(250);
	g_game.UpdateDelayedHighScorePosts();
	SwitchTo(6);
	SwitchTo(5);
	Answer(true, 900, 0);
	g_game.UpdateDelayedHighScorePosts();
	ExpectListEmpty();
	EXPECT_EQ(Today(), 250);
	EXPECT_EQ(UsedSlots(), 1);
	EXPECT_EQ(Read(FileName(0, 0, 1, 5)).nScore, 250);
}

// A run skated without an account waits for its answer while the player logs in for the first
// time: like the rest of the progress made without an account, it becomes that account's when the
// progress moves there, and stays without an account when the account has progress of its own.
class DelayedScoresFirstLogin : public DelayedScoresAccounts, public ::testing::WithParamInterface<bool>
{
};

TEST_P(DelayedScoresFirstLogin, TheRunFollowsTheProgressWithoutAnAccount)
{
	const bool bAccountHasProgress = GetParam();
	g_eVlServerLoginStatus = eVlServerLogin_LoggedOut;
	VlServer_nUserId = -1;
	VlServer_szUserShu[0] = '\0';
	std::strcpy(g_stats.szFileName, "stats.bin");
	if (bAccountHasProgress)
	{
		ASSERT_TRUE(g_stats.Save("stats_6.bin_rev0"));
	}
	Delay(250);

	g_eVlServerLoginStatus = eVlServerLogin_LoggedIn;
	g_eVlServerLoginType = eVlServerLoginType_ServerAccount;
	VlServer_nUserId = 6;
	std::strcpy(VlServer_szUserShu, g_pAccountDetails[1].szUserShu);
	Game::OnServerAccountChange();
	ASSERT_STREQ(g_stats.szFileName, "stats_6.bin");
	transport.started.clear();
	g_game.UpdateDelayedHighScorePosts();
	if (!bAccountHasProgress)
	{
		EXPECT_NE(Questions().find("userId=6&"), std::string::npos) << Questions();
		Answer(true, 900, 0);
	}
	g_game.UpdateDelayedHighScorePosts();
	ExpectListEmpty();
	EXPECT_EQ(Exists(FileName(0, 0, 1, 6)), !bAccountHasProgress);
	EXPECT_EQ(Exists(FileName(0, 0, 1, -1)), bAccountHasProgress);
	EXPECT_EQ(Today(), bAccountHasProgress ? 0 : 250);
	if (bAccountHasProgress)
	{
		EXPECT_EQ(Questions().find("canPostHighScore"), std::string::npos) << Questions();
	}
}

INSTANTIATE_TEST_SUITE_P(Accounts, DelayedScoresFirstLogin, ::testing::Bool(),
	[](const ::testing::TestParamInfo<bool>& info) {
		return std::string(info.param ? "AccountWithProgress" : "NewAccount");
	});

}   // namespace
