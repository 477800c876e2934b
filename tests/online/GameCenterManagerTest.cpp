#include "online/GameCenterManager.h"

#include "platform/GameService.h"
#include "platform/MainQueue.h"
#include "support/ScriptedGameService.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

namespace
{

class GameCenterManagerTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		GameService_Reset();
		GameCenterManager_Release();
		s_nLogins = 0;
		s_nReloads = 0;
		// The lambdas capture nothing, so the counters are static. They outlive a test, which is
		// why they are zeroed just above.
		g_pfnGameCenterLoginCallback = [] { ++s_nLogins; };
		g_pfnGameCenterLeaderboardReloadCallback = [] { ++s_nReloads; };
	}

	void TearDown() override
	{
		GameCenterManager_Release();
		GameService_Reset();
		// Runs a tick for messages still queued while the callbacks are set; the manager they were
		// meant for is already gone.
		MainQueue_RunTick();
		g_pfnGameCenterLoginCallback = nullptr;
		g_pfnGameCenterLeaderboardReloadCallback = nullptr;
	}

	// Signed in with the switch on and an empty score cache made by a first reload.
	static GameCenterManager* Enabled()
	{
		GameCenterManager_Login();
		GameCenterManager* pManager = GameCenterManager_GetManager();
		// Needed because a new manager starts switched off and then neither reports nor answers.
		pManager->setIsUserEnabled(true);
		return pManager;
	}

	static size_t ReportCount(GameServiceReportKind eKind)
	{
		size_t nCount = 0;
		for (const GameServiceReport& report : GameService_GetReports())
			nCount += report.eKind == eKind;
		return nCount;
	}

	static inline int s_nLogins = 0;
	static inline int s_nReloads = 0;
};

TEST_F(GameCenterManagerTest, TheManagerExistsOnlyAfterTheLoginAndStartsSwitchedOff)
{
	EXPECT_EQ(GameCenterManager_GetManager(), nullptr);
	GameCenterManager_Login();
	GameCenterManager* pManager = GameCenterManager_GetManager();
	ASSERT_NE(pManager, nullptr);
	EXPECT_FALSE(pManager->isUserEnabled());
	EXPECT_TRUE(GameService_IsAuthenticated());
	EXPECT_EQ(s_nLogins, 0) << "the sign-in reaches the game from the main queue";
	ScriptedGameService::Deliver();
	EXPECT_EQ(s_nLogins, 1);
	GameCenterManager_Login();
	ScriptedGameService::Deliver();
	EXPECT_EQ(GameCenterManager_GetManager(), pManager) << "one manager";
	EXPECT_EQ(s_nLogins, 1) << "a signed-in player is not signed in again";
}

TEST_F(GameCenterManagerTest, WithoutTheServiceThereIsNoManager)
{
	GameService_SetAvailable(false);
	GameCenterManager_Login();
	EXPECT_EQ(GameCenterManager_GetManager(), nullptr);
	EXPECT_EQ(s_nLogins, 0);
	float fProgress = 0.4f;
	VlServer_SyncronizeAchievement("KICKFLIP", &fProgress);
	// Without a manager there is nothing to compare with, so the caller's progress is left as it
	// was.
	EXPECT_EQ(fProgress, 0.4f);
	EXPECT_TRUE(GameService_GetReports().empty());
}

TEST_F(GameCenterManagerTest, WhileSwitchedOffNothingIsReportedOrAnswered)
{
	GameCenterManager_Login();
	GameCenterManager* pManager = GameCenterManager_GetManager();
	// Gives the service a score, so that the empty answer below comes from the switch and not from
	// a lack of data.
	GameService_ReportScore("BEST_FLOW", 300);
	pManager->reloadHighScoresForCategory("BEST_FLOW");
	// Forgets the report made directly above; whatever appears from here on was sent by the
	// manager.
	GameService_ClearReports();
	int64_t nScore = -1;
	EXPECT_FALSE(pManager->getLocalHighScore("BEST_FLOW", &nScore));
	// A false answer leaves the output untouched, so callers must look at the result before the
	// score.
	EXPECT_EQ(nScore, -1);
	pManager->reportScoreQuietly(500, "BEST_FLOW");
	pManager->submitAchievement("KICKFLIP", 60.0);
	EXPECT_TRUE(GameService_GetReports().empty());
	pManager->initAchievementCache();
	EXPECT_EQ(pManager->getAchievementFromCache("KICKFLIP"), nullptr);
}

TEST_F(GameCenterManagerTest, AReportOnlyRaisesTheCacheAndAReloadSetsIt)
{
	GameCenterManager* pManager = Enabled();
	int64_t nScore = 0;
	EXPECT_FALSE(pManager->getLocalHighScore("BEST_TRICK", &nScore)) << "the first ask starts a reload";
	EXPECT_EQ(s_nReloads, 1);
	// The reload started by the first ask has already finished. A category without a score at the
	// service is cached as 0, which counts as an answer.
	ASSERT_TRUE(pManager->getLocalHighScore("BEST_TRICK", &nScore));
	EXPECT_EQ(nScore, 0);

	pManager->reportScoreQuietly(700, "BEST_TRICK");
	ASSERT_TRUE(pManager->getLocalHighScore("BEST_TRICK", &nScore));
	EXPECT_EQ(nScore, 700);
	pManager->reportScoreQuietly(500, "BEST_TRICK");
	ASSERT_TRUE(pManager->getLocalHighScore("BEST_TRICK", &nScore));
	EXPECT_EQ(nScore, 700) << "a lower report leaves the cache";
	// The lower 500 was sent as well: only the cache compares, the service gets both.
	EXPECT_EQ(ReportCount(eGameServiceReportScore), 2u);

	// The service's own value replaces the cached one, even when lower.
	GameService_Reset();
	// The reset signed the player out and forgot the scores, so sign in again before reporting
	// 200. The manager and its cached 700 are untouched, which makes the drop to 200 the work of
	// the reload.
	GameService_Authenticate();
	GameService_ReportScore("BEST_TRICK", 200);
	pManager->reloadHighScoresForCategory("BEST_TRICK");
	ASSERT_TRUE(pManager->getLocalHighScore("BEST_TRICK", &nScore));
	EXPECT_EQ(nScore, 200);
	EXPECT_EQ(s_nReloads, 2);
	EXPECT_FALSE(pManager->getLocalHighScore("BEST_FLOW", &nScore)) << "a category never loaded is nil";
}

TEST_F(GameCenterManagerTest, AFailedReportLeavesTheCache)
{
	GameCenterManager* pManager = Enabled();
	pManager->reportScoreQuietly(100, "BEST_TRICK");
	// Makes the next report fail. The cache is raised only for a report that went through, so the
	// 900 must not show up.
	GameService_SignOut();
	pManager->reportScoreQuietly(900, "BEST_TRICK");
	int64_t nScore = 0;
	ASSERT_TRUE(pManager->getLocalHighScore("BEST_TRICK", &nScore));
	EXPECT_EQ(nScore, 100);
}

TEST_F(GameCenterManagerTest, OnlyProgressAboveTheCachedIsSubmitted)
{
	GameCenterManager* pManager = Enabled();
	GameService_ReportAchievement("GRINDER", 50.0);
	GameService_ReportAchievement("LONG_JUMP", 100.0);
	// Empties the log of the two reports that set the service up, so the indices below count the
	// manager's alone.
	GameService_ClearReports();

	pManager->submitAchievement("GRINDER", 40.0);   // loads the cache first
	EXPECT_TRUE(GameService_GetReports().empty());
	pManager->submitAchievement("GRINDER", 60.0);
	pManager->submitAchievement("LONG_JUMP", 100.0);
	// No entry is cached for this one, so any progress counts as new.
	pManager->submitAchievement("BIG_SCORE", 10.0);
	// Of the four, 40 is below the cached 50 and 100 only equals the cached 100, so neither is
	// sent; 60 and the first 10 are.
	ASSERT_EQ(GameService_GetReports().size(), 2u);
	EXPECT_EQ(GameService_GetReports()[0].sIdentifier, "GRINDER");
	EXPECT_EQ(GameService_GetReports()[0].fValue, 60.0);
	EXPECT_EQ(GameService_GetReports()[1].sIdentifier, "BIG_SCORE");
	const GameCenterManager::Achievement* pCached = pManager->getAchievementFromCache("GRINDER");
	ASSERT_NE(pCached, nullptr);
	// The submission updates the cache too, so sending 60 again would no longer be above it.
	EXPECT_EQ(pCached->fPercentComplete, 60.0);
	EXPECT_TRUE(pCached->bShowsCompletionBanner);
}

TEST_F(GameCenterManagerTest, SynchronisingAnAchievementKeepsTheLargerSide)
{
	GameCenterManager* pManager = Enabled();
	GameService_ReportAchievement("KICKFLIP", 50.0);
	pManager->initAchievementCache();
	GameService_ClearReports();

	// The game keeps progress as a fraction and the service as a percentage: 0.5 is 50, equal to
	// the cached value, so neither side changes.
	float fProgress = 0.5f;
	VlServer_SyncronizeAchievement("KICKFLIP", &fProgress);
	EXPECT_EQ(fProgress, 0.5f) << "equal: the service's stands";
	EXPECT_TRUE(GameService_GetReports().empty());

	fProgress = 0.25f;
	VlServer_SyncronizeAchievement("KICKFLIP", &fProgress);
	// 25 is below the cached 50, so the larger side comes back to the game as 50 / 100.
	EXPECT_FLOAT_EQ(fProgress, 0.5f);

	fProgress = 0.75f;
	VlServer_SyncronizeAchievement("KICKFLIP", &fProgress);
	EXPECT_EQ(fProgress, 0.75f);
	ASSERT_EQ(GameService_GetReports().size(), 1u);
	// 75 is above 50, so the game's value stands and is sent as a percentage.
	EXPECT_EQ(GameService_GetReports()[0].fValue, 75.0);
}

TEST_F(GameCenterManagerTest, TheStandInKeepsItsBestsAcrossRunsThroughThePlayersFile)
{
	// Keeps the player's file in a temporary folder, away from real data.
	TempFolders folders;
	GameServiceConfig config;
	config.sFolder = folders.sDocuments + "/gameservice";
	GameService_Configure(config);
	GameCenterManager* pManager = Enabled();
	pManager->reportScoreQuietly(700, "BEST_TRICK");
	// Must not lower the best of 700 that the next run reads back.
	pManager->reportScoreQuietly(500, "BEST_TRICK");
	float fProgress = 0.75f;
	VlServer_SyncronizeAchievement("KICKFLIP", &fProgress);

	// A new run: a new service reading the same player's file, and a new manager.
	GameCenterManager_Release();
	// Drops what the service holds in memory and its settings. It must be configured with the same
	// folder again before the login, or it would not find the player's file.
	GameService_Reset();
	GameService_Configure(config);
	pManager = Enabled();
	pManager->reloadHighScoresForCategory("BEST_TRICK");
	int64_t nScore = 0;
	ASSERT_TRUE(pManager->getLocalHighScore("BEST_TRICK", &nScore));
	EXPECT_EQ(nScore, 700);
	pManager->initAchievementCache();
	// Empties the log first, so the check at the end shows that 50, being below the stored 75, was
	// not sent.
	GameService_ClearReports();
	fProgress = 0.5f;
	VlServer_SyncronizeAchievement("KICKFLIP", &fProgress);
	EXPECT_FLOAT_EQ(fProgress, 0.75f) << "the service's 75 % came back";
	EXPECT_TRUE(GameService_GetReports().empty());
}

TEST_F(GameCenterManagerTest, OffMeansNoManagerAndNoSignIn)
{
	GameServiceConfig config;
	config.eSignIn = GameServiceSignIn::Off;
	// Must come before the login, which looks at whether the service is available.
	GameService_Configure(config);
	EXPECT_FALSE(GameCenterManager::isGameCenterAvailable());
	GameCenterManager_Login();
	EXPECT_EQ(GameCenterManager_GetManager(), nullptr);
	EXPECT_FALSE(GameService_IsAuthenticated());
}

// What the manager told its delegate, in order.
struct RecordingDelegate : GameCenterManagerDelegate
{
	void showGameCenterViewController(const GameServiceLoginView& view, int) override { calls.push_back("view " + view.sPlayer); }
	void processGameCenterAuth(int nError) override { calls.push_back("auth " + std::to_string(nError)); }
	std::vector<std::string> calls;
};

// The sign-in with the service as a script, the application's delegate recorded and the
// force-login question counted.
class GameCenterSignIn : public ::testing::Test
{
protected:
	void SetUp() override
	{
		GameCenterManager_Release();
		s_nLogins = 0;
		s_nQuestions = 0;
		g_pfnGameCenterLoginCallback = [] { ++s_nLogins; };
		g_pfnGameCenterUiFailedCallback = [] { ++s_nQuestions; };
		GameCenterManager_SetApplicationDelegate(&delegate);
	}
	void TearDown() override
	{
		GameCenterManager_Release();
		// The delegate is a member of the test and dies with it, so the manager's code must not
		// keep its address.
		GameCenterManager_ForgetDelegate(&delegate);
		g_pfnGameCenterLoginCallback = nullptr;
		g_pfnGameCenterUiFailedCallback = nullptr;
		// A global that one test leaves set; the next sign-in would not start with it on.
		bPreventLoginUi = false;
	}

	static inline int s_nLogins = 0;
	static inline int s_nQuestions = 0;
	ScriptedGameService service;
	RecordingDelegate delegate;
};

TEST_F(GameCenterSignIn, AViewThenACancelAsksNothing)
{
	GameCenterManager_Login();
	// Stays up from the start of the sign-in until the service's first answer is delivered, and a
	// view counts as an answer.
	EXPECT_TRUE(g_bIsAuthenticating);
	EXPECT_EQ(service.nStarts, 1);
	service.ShowsView("rider");
	ScriptedGameService::Deliver();
	EXPECT_FALSE(g_bIsAuthenticating);
	// Showing the view sets this flag, and the next cancellation uses it up.
	EXPECT_TRUE(GameCenterManager_GetIgnoreNextAuthentication());
	service.Cancels();
	ScriptedGameService::Deliver();
	// The delegate still hears of the cancellation as "auth 2"; only the question to the player is
	// held back.
	EXPECT_EQ(delegate.calls, (std::vector<std::string>{"view rider", "auth 2"}));
	EXPECT_EQ(s_nQuestions, 0) << "the view's flag absorbed the cancellation";
	EXPECT_FALSE(GameCenterManager_GetIgnoreNextAuthentication());
	EXPECT_EQ(s_nLogins, 0);
}

TEST_F(GameCenterSignIn, ACancelWithoutAViewAsksTheQuestionUnlessPrevented)
{
	GameCenterManager_Login();
	service.Cancels();
	EXPECT_EQ(s_nQuestions, 0) << "from the main queue only";
	ScriptedGameService::Deliver();
	EXPECT_EQ(s_nQuestions, 1);

	GameCenterManager_Release();
	// The manager and the service are both reset, so that the next login would start a sign-in if
	// it were not prevented.
	GameService_Reset();
	bPreventLoginUi = true;
	GameCenterManager_Login();
	EXPECT_EQ(service.nStarts, 1) << "no sign-in starts while prevented";
	bPreventLoginUi = false;
	GameCenterManager_Login();
	service.Cancels();
	// Set after the cancellation but before its delivery: the flag is looked at when the message
	// arrives, so the question is still held back and the count stays at 1.
	bPreventLoginUi = true;
	ScriptedGameService::Deliver();
	EXPECT_EQ(s_nQuestions, 1);
}

TEST_F(GameCenterSignIn, ASecondRequestWithTheHandlerInstalledAsksUnlessAViewWasShown)
{
	GameCenterManager_Login();
	service.IsInProgress();
	ScriptedGameService::Deliver();
	EXPECT_EQ(s_nQuestions, 0) << "in progress is not a cancellation";
	// The handler is already installed, so this starts nothing new at the service and asks the
	// question instead.
	GameCenterManager_GetManager()->authenticateLocalUser();
	ScriptedGameService::Deliver();
	EXPECT_EQ(s_nQuestions, 1);
	EXPECT_EQ(service.nStarts, 1) << "the handler is installed once";

	service.ShowsView();
	ScriptedGameService::Deliver();
	// The view shown just before set the ignore flag. This request uses it up instead of asking,
	// so the one after it would ask again.
	GameCenterManager_GetManager()->authenticateLocalUser();
	ScriptedGameService::Deliver();
	EXPECT_EQ(s_nQuestions, 1) << "a shown view absorbs the next request";
	EXPECT_FALSE(GameCenterManager_GetIgnoreNextAuthentication());

	// The flag is already used up, so only the missing callback keeps this request from asking.
	g_pfnGameCenterUiFailedCallback = nullptr;
	GameCenterManager_GetManager()->authenticateLocalUser();
	ScriptedGameService::Deliver();
	EXPECT_EQ(s_nQuestions, 1) << "no screen registered the question";
}

TEST_F(GameCenterSignIn, ForcingTheUiIgnoresTheNextReportOnceAndOpensTheServiceApp)
{
	GameCenterManager_Login();
	// Sets the ignore flag as a shown view does, for one report: the first cancellation below is
	// swallowed and the second asks.
	GameCenterManager::forceGameCenterUi();
	EXPECT_EQ(service.nServiceAppOpened, 1);
	service.Cancels();
	ScriptedGameService::Deliver();
	EXPECT_EQ(s_nQuestions, 0);
	service.Cancels();
	ScriptedGameService::Deliver();
	EXPECT_EQ(s_nQuestions, 1);
}

TEST_F(GameCenterSignIn, ASuccessRunsTheLoginCallbackOnce)
{
	GameCenterManager_Login();
	service.SignsIn();
	EXPECT_EQ(s_nLogins, 0);
	ScriptedGameService::Deliver();
	EXPECT_EQ(s_nLogins, 1);
	EXPECT_EQ(delegate.calls, (std::vector<std::string>{"auth 0"}));
	EXPECT_TRUE(GameService_IsAuthenticated());
	// Already signed in, so a second login must not run the callback again.
	GameCenterManager_Login();
	ScriptedGameService::Deliver();
	EXPECT_EQ(s_nLogins, 1);
}

TEST_F(GameCenterSignIn, MessagesForAReleasedManagerAreDropped)
{
	GameCenterManager_Login();
	service.SignsIn();
	// One tick starts the delivery but does not yet reach the login callback, or the count at the
	// end would be 1. The release therefore falls while the message is still on its way.
	MainQueue_RunTick();
	GameCenterManager_Release();
	ScriptedGameService::Deliver();
	// The rest of the delivery finds its manager gone and drops the message, even though the login
	// callback is still set.
	EXPECT_EQ(s_nLogins, 0);
}

}   // namespace
