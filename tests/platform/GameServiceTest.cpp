/*
 * Exercises the local game service: signing in, scores and achievements, the log of reports and
 * the file that keeps a player's results. The service is one state shared by the process, so its
 * fixtures reset it before and after each test. Authenticate without a handler answers through its
 * return value; with one, the handler is called only when MainQueue_RunTick runs, and the calls
 * are recorded in s_heard. Configure comes before Authenticate, so that the chosen player, sign-in
 * mode and folder are in force.
 */
#include "platform/GameService.h"

#include "platform/Folders.h"
#include "platform/MainQueue.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

class GameServiceTest : public ::testing::Test
{
protected:
	void SetUp() override { GameService_Reset(); }
	void TearDown() override { GameService_Reset(); }
};

TEST_F(GameServiceTest, TheLocalPlayerSignsInAtOnce)
{
	EXPECT_TRUE(GameService_IsAvailable());
	EXPECT_FALSE(GameService_IsAuthenticated());
	EXPECT_STREQ(GameService_GetLocalPlayerId(), "");
	ASSERT_TRUE(GameService_Authenticate());
	EXPECT_STREQ(GameService_GetLocalPlayerId(), k_szGameServiceLocalPlayerId);
	GameService_SignOut();
	EXPECT_STREQ(GameService_GetLocalPlayerId(), "");
}

TEST_F(GameServiceTest, KeepsTheBestScoreAndTheHighestPercentage)
{
	ASSERT_TRUE(GameService_Authenticate());
	// Starts at -1 so that the 0 must have been written: loading a score that was never reported
	// succeeds and gives 0.
	int64_t nScore = -1;
	ASSERT_TRUE(GameService_LoadScore("BEST_FLOW", &nScore));
	EXPECT_EQ(nScore, 0);
	EXPECT_TRUE(GameService_ReportScore("BEST_FLOW", 800));
	// A lower score is accepted, with true as the answer, but does not replace the 800.
	EXPECT_TRUE(GameService_ReportScore("BEST_FLOW", 300));
	ASSERT_TRUE(GameService_LoadScore("BEST_FLOW", &nScore));
	EXPECT_EQ(nScore, 800);

	EXPECT_TRUE(GameService_ReportAchievement("KICKFLIP", 70.0));
	EXPECT_TRUE(GameService_ReportAchievement("KICKFLIP", 20.0));
	EXPECT_TRUE(GameService_ReportAchievement("GRINDER", 5.0));
	std::vector<GameServiceAchievement> achievements;
	ASSERT_TRUE(GameService_LoadAchievements(&achievements));
	ASSERT_EQ(achievements.size(), 2u);
	// The list is in order of identifier, not of reporting. KICKFLIP has one entry for its two
	// reports, and the later 20 did not lower its 70.
	EXPECT_EQ(achievements[0].sIdentifier, "GRINDER");
	EXPECT_EQ(achievements[1].sIdentifier, "KICKFLIP");
	EXPECT_EQ(achievements[1].fPercentComplete, 70.0);
}

TEST_F(GameServiceTest, LogsEveryReportEvenWhenItIsRefused)
{
	GameService_ReportScore("BEST_TRICK", 10);   // not signed in
	ASSERT_TRUE(GameService_Authenticate());
	GameService_ReportAchievement("SHOVE_IT", 12.5);
	// The log holds attempts, while the store holds what was accepted: the score sent before
	// signing in is listed here but loads as 0 below.
	const std::vector<GameServiceReport>& reports = GameService_GetReports();
	ASSERT_EQ(reports.size(), 2u);
	EXPECT_EQ(reports[0].eKind, eGameServiceReportScore);
	EXPECT_EQ(reports[0].sIdentifier, "BEST_TRICK");
	EXPECT_EQ(reports[0].fValue, 10.0);
	EXPECT_EQ(reports[1].eKind, eGameServiceReportAchievement);
	EXPECT_EQ(reports[1].fValue, 12.5);
	int64_t nScore = 0;
	ASSERT_TRUE(GameService_LoadScore("BEST_TRICK", &nScore));
	EXPECT_EQ(nScore, 0) << "the refused score was not kept";
	GameService_ClearReports();
	EXPECT_TRUE(GameService_GetReports().empty());
}

TEST_F(GameServiceTest, AnUnavailableServiceAnswersNothing)
{
	GameService_SetAvailable(false);
	EXPECT_FALSE(GameService_Authenticate());
	int64_t nScore = 0;
	EXPECT_FALSE(GameService_LoadScore("BEST_TRICK", &nScore));
	std::vector<GameServiceAchievement> achievements;
	EXPECT_FALSE(GameService_LoadAchievements(&achievements));
	GameService_SetAvailable(true);
	EXPECT_TRUE(GameService_Authenticate());
	// The player is signed in at this point, so the refusal that follows comes from the service
	// being unavailable.
	GameService_SetAvailable(false);
	EXPECT_FALSE(GameService_ReportScore("BEST_TRICK", 5));
}

struct HeardReport
{
	// False when the handler was given a null view, as it is when the sign-in has come to its
	// result and asks nothing.
	bool bView;
	std::string sPlayer;
	int nError;
};

// Outside the fixture because the handler is a plain function that ignores its context argument.
// SetUp clears it, so the counts start from zero in each test.
std::vector<HeardReport> s_heard;

void HearReport(const GameServiceLoginView* pView, int nError, void*)
{
	// The name is copied, so the checks do not depend on how long the view lives.
	s_heard.push_back({pView != nullptr, pView ? pView->sPlayer : std::string(), nError});
}

// The stand-in configured with a private folder for its player files.
class GameServiceSignInTest : public GameServiceTest
{
protected:
	void SetUp() override
	{
		GameServiceTest::SetUp();
		s_heard.clear();
	}
	void TearDown() override
	{
		// Empties the queue, so that a report this test left waiting does not run during a later
		// one.
		MainQueue_RunTick();
		GameServiceTest::TearDown();
	}
	void Configure(GameServiceSignIn eSignIn, const char* szPlayer = "local")
	{
		GameServiceConfig config;
		config.sPlayer = szPlayer;
		config.eSignIn = eSignIn;
		config.sFolder = folders.sDocuments + "/gameservice";
		GameService_Configure(config);
	}
	TempFolders folders;
};

TEST_F(GameServiceSignInTest, AutoSignsInAtOnceAndReportsFromTheQueue)
{
	Configure(GameServiceSignIn::Auto);
	GameService_Authenticate(HearReport, nullptr);
	// The state changes inside the call, but the report is only queued: a caller's handler does
	// not run before Authenticate has returned.
	EXPECT_TRUE(GameService_IsAuthenticated());
	EXPECT_TRUE(GameService_HasAuthenticateHandler());
	EXPECT_TRUE(s_heard.empty());
	MainQueue_RunTick();
	ASSERT_EQ(s_heard.size(), 1u);
	EXPECT_FALSE(s_heard[0].bView);
	EXPECT_EQ(s_heard[0].nError, k_nGameServiceErrorNone);
}

TEST_F(GameServiceSignInTest, AskReportsAViewNamingThePlayerAndItsAnswerDecides)
{
	Configure(GameServiceSignIn::Ask, "rider_7");
	GameService_Authenticate(HearReport, nullptr);
	MainQueue_RunTick();
	ASSERT_EQ(s_heard.size(), 1u);
	EXPECT_TRUE(s_heard[0].bView);
	EXPECT_EQ(s_heard[0].sPlayer, "rider_7");
	EXPECT_FALSE(GameService_IsAuthenticated());

	// A refusal is reported as an error of its own, and the handler stays registered for the next
	// question.
	GameService_AnswerLoginView(false);
	MainQueue_RunTick();
	ASSERT_EQ(s_heard.size(), 2u);
	EXPECT_EQ(s_heard[1].nError, k_nGameServiceErrorCancelled);
	EXPECT_FALSE(GameService_IsAuthenticated());

	// The service's own application asks again; a yes signs in.
	GameService_OpenServiceApp();
	// Two reports wait for the single tick below: the view from opening the application, then the
	// result of the yes. They become entries 2 and 3, four in all, without another call to
	// Authenticate.
	GameService_AnswerLoginView(true);
	MainQueue_RunTick();
	ASSERT_EQ(s_heard.size(), 4u);
	EXPECT_TRUE(s_heard[2].bView);
	EXPECT_FALSE(s_heard[3].bView);
	EXPECT_EQ(s_heard[3].nError, k_nGameServiceErrorNone);
	EXPECT_TRUE(GameService_IsAuthenticated());
}

TEST_F(GameServiceSignInTest, OffMeansNoService)
{
	Configure(GameServiceSignIn::Off);
	EXPECT_FALSE(GameService_IsAvailable());
	EXPECT_FALSE(GameService_Authenticate());
	// Starts at Auto so that Off must come from the parse. The unknown word below then has to
	// leave the value alone.
	GameServiceSignIn eSignIn = GameServiceSignIn::Auto;
	EXPECT_TRUE(GameService_ParseSignIn("off", &eSignIn));
	EXPECT_EQ(eSignIn, GameServiceSignIn::Off);
	EXPECT_FALSE(GameService_ParseSignIn("sometimes", &eSignIn));
	EXPECT_EQ(eSignIn, GameServiceSignIn::Off);
}

TEST_F(GameServiceSignInTest, ANewStandInReadsThePlayersFileBack)
{
	Configure(GameServiceSignIn::Auto, "rider");
	ASSERT_TRUE(GameService_Authenticate());
	GameService_ReportScore("BEST_FLOW", 800);
	// The lower score comes last, so a file that kept the latest value instead of the best would
	// read back 300.
	GameService_ReportScore("BEST_FLOW", 300);
	GameService_ReportAchievement("KICKFLIP", 62.5);
	// The file exists while the service is still running, with no separate call to save it.
	EXPECT_TRUE(Folders_IsFile((folders.sDocuments + "/gameservice/rider.txt").c_str()));

	// Drops what is held in memory, so the 800 and 62.5 below can only come from the file.
	GameService_Reset();
	Configure(GameServiceSignIn::Auto, "rider");
	ASSERT_TRUE(GameService_Authenticate());
	int64_t nScore = 0;
	ASSERT_TRUE(GameService_LoadScore("BEST_FLOW", &nScore));
	EXPECT_EQ(nScore, 800);
	std::vector<GameServiceAchievement> achievements;
	ASSERT_TRUE(GameService_LoadAchievements(&achievements));
	ASSERT_EQ(achievements.size(), 1u);
	EXPECT_EQ(achievements[0].fPercentComplete, 62.5);

	// Another player starts empty.
	GameService_Reset();
	Configure(GameServiceSignIn::Auto, "other");
	ASSERT_TRUE(GameService_Authenticate());
	// nScore still holds 800 from the first player, so the 0 must be written by this load.
	ASSERT_TRUE(GameService_LoadScore("BEST_FLOW", &nScore));
	EXPECT_EQ(nScore, 0);
}

TEST_F(GameServiceSignInTest, ADamagedPlayersFileLeavesWhatReads)
{
	// Two of the five lines are usable. "lots" is not a number, so BEST_FLOW loads as 0; 250 is
	// above 100 percent, so KICKFLIP is left out, not lowered to 100; "nonsense" is no known
	// entry. GRINDER comes last, which shows that reading goes on past the bad lines.
	ASSERT_TRUE(TempFolders::WriteFile(folders.sDocuments + "/gameservice/local.txt",
		"score BEST_TRICK 120\nscore BEST_FLOW lots\nachievement KICKFLIP 250\nnonsense\nachievement GRINDER 40\n"));
	Configure(GameServiceSignIn::Auto);
	ASSERT_TRUE(GameService_Authenticate());
	int64_t nScore = 0;
	ASSERT_TRUE(GameService_LoadScore("BEST_TRICK", &nScore));
	EXPECT_EQ(nScore, 120);
	ASSERT_TRUE(GameService_LoadScore("BEST_FLOW", &nScore));
	EXPECT_EQ(nScore, 0);
	std::vector<GameServiceAchievement> achievements;
	ASSERT_TRUE(GameService_LoadAchievements(&achievements));
	ASSERT_EQ(achievements.size(), 1u);
	EXPECT_EQ(achievements[0].sIdentifier, "GRINDER");
}

TEST_F(GameServiceSignInTest, APlayerNameThatIsNoFileNameBecomesLocal)
{
	// The name becomes part of a path, as in rider.txt, so a separator could lead out of the
	// folder. An empty name, a leading dot and a space are turned down as well.
	for (const char* szName : {"../escape", "a/b", "", ".hidden", "two words"})
	{
		Configure(GameServiceSignIn::Auto, szName);
		EXPECT_EQ(GameService_GetConfig().sPlayer, "local") << szName;
	}
}

TEST_F(GameServiceSignInTest, AReportQueuedBeforeAResetIsDropped)
{
	Configure(GameServiceSignIn::Auto);
	GameService_Authenticate(HearReport, nullptr);
	// No tick has run yet, so the first report is still queued when the service is reset. The
	// second call queues its own, and the one tick must deliver a single report.
	GameService_Reset();
	GameService_Authenticate(HearReport, nullptr);
	MainQueue_RunTick();
	EXPECT_EQ(s_heard.size(), 1u);
}

}   // namespace
