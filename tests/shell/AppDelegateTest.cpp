#include "shell/AppDelegate.h"
#include "shell/FrameDriver.h"
#include "shell/FramePause.h"
#include "shell/ViewController.h"
#include "platform/AppEvents.h"
#include "online/GameCenterManager.h"
#include "online/ICloudManager.h"
#include "online/OnlineConfig.h"
#include "platform/GameService.h"
#include "platform/Folders.h"
#include "platform/MainQueue.h"
#include "support/ScriptedGameService.h"
#include "support/TempFolders.h"

#include "RecordingGame.h"

#include <gtest/gtest.h>

using Calls = std::vector<std::string>;

class AppDelegateTest : public ::testing::Test
{
protected:
	AppDelegateTest()
	{
		g_bFirstDidBecomeActive = 0;
		g_bPauseForGameCenterAuthentication = 0;
		driver.Initialise(&game, nullptr);
		delegate.Launch(&game, &driver);
		delegate.SetCloudSynchronise(&AppDelegateTest::SynchroniseCloud, &game);
	}
	~AppDelegateTest() override
	{
		g_bFirstDidBecomeActive = 0;
		g_bPauseForGameCenterAuthentication = 0;
		ref = nullptr;
	}

	static void SynchroniseCloud(void* pUser) { static_cast<RecordingGame*>(pUser)->Record("CloudSync"); }

	RecordingGame game;
	FrameDriver driver;
	AppDelegate delegate;
};

TEST_F(AppDelegateTest, LaunchCreatesNoGameStateAndBecomesRef)
{
	EXPECT_EQ(ref, &delegate);
	EXPECT_TRUE(game.calls.empty());
	EXPECT_FALSE(driver.HasFocus()) << "frames wait for the first activation";
}

TEST_F(AppDelegateTest, FirstActivationWakesWithoutCloudSyncLaterOnesSyncFirst)
{
	delegate.DidBecomeActive();
	EXPECT_TRUE(driver.HasFocus());
	EXPECT_EQ(g_bFirstDidBecomeActive, 1);
	delegate.WillResignActive();
	EXPECT_FALSE(driver.HasFocus());
	delegate.DidBecomeActive();
	EXPECT_EQ(game.Take(), (Calls{"Wake", "CloudSync", "Wake"}));
}

TEST_F(AppDelegateTest, BackgroundWithMultitaskingPutsTheGameToSleep)
{
	delegate.DidBecomeActive();
	g_bPauseForGameCenterAuthentication = 1;
	delegate.WillResignActive();
	delegate.DidEnterBackground();
	EXPECT_EQ(g_bPauseForGameCenterAuthentication, 0);
	delegate.DidBecomeActive();
	EXPECT_EQ(game.Take(), (Calls{"Wake", "Sleep", "CloudSync", "Wake"}));
}

TEST_F(AppDelegateTest, BackgroundWithoutMultitaskingOnlyEndsTheLoginPause)
{
	delegate.bMultitaskingSupported = false;
	g_bPauseForGameCenterAuthentication = 1;
	delegate.DidEnterBackground();
	EXPECT_EQ(g_bPauseForGameCenterAuthentication, 0);
	EXPECT_TRUE(game.Take().empty());
}

TEST_F(AppDelegateTest, TerminationCallsOnTerminationBeforeFinalise)
{
	delegate.DidBecomeActive();
	delegate.WillTerminate();
	EXPECT_EQ(game.Take(), (Calls{"Wake", "Terminate", "Finalise"}));
}

// The delegate as the game-service manager's receiver, with the reloads it caused written down.
class ServiceDelegate : public AppDelegate
{
public:
	void reloadScoresComplete(const char* szCategory, int) override { reloads.push_back(szCategory); }
	std::vector<std::string> reloads;
};

std::vector<std::string> s_presented;

void RecordPresented(const GameServiceLoginView& view)
{
	s_presented.push_back(view.sPlayer);
}

class AppDelegateGameService : public ::testing::Test
{
protected:
	AppDelegateGameService()
	{
		g_bPauseForGameCenterAuthentication = 0;
		s_presented.clear();
		GameCenterManager_Release();
		// The game's own listeners would act on a player this test makes up.
		pfnSavedLogin = g_pfnGameCenterLoginCallback;
		pfnSavedReload = g_pfnGameCenterLeaderboardReloadCallback;
		g_pfnGameCenterLoginCallback = nullptr;
		g_pfnGameCenterLeaderboardReloadCallback = nullptr;
		driver.Initialise(&game, nullptr);
		delegate.pfnPresentLoginView = RecordPresented;
		delegate.Launch(&game, &driver);
	}
	~AppDelegateGameService() override
	{
		GameCenterManager_Release();
		g_pfnGameCenterLoginCallback = pfnSavedLogin;
		g_pfnGameCenterLeaderboardReloadCallback = pfnSavedReload;
		g_bPauseForGameCenterAuthentication = 0;
		g_bFirstDidBecomeActive = 0;
	}

	void (*pfnSavedLogin)() = nullptr;
	void (*pfnSavedReload)() = nullptr;
	ScriptedGameService service;
	RecordingGame game;
	FrameDriver driver;
	ServiceDelegate delegate;
};

TEST_F(AppDelegateGameService, AShownLoginViewPausesTheFramesUntilTheSignInEnds)
{
	delegate.DidBecomeActive();
	GameCenterManager_Login();
	service.ShowsView("rider");
	ScriptedGameService::Deliver();
	EXPECT_EQ(s_presented, std::vector<std::string>{"rider"});
	EXPECT_EQ(g_bPauseForGameCenterAuthentication, 1);
	game.Take();
	driver.Tick(1.0, 1000.0);
	driver.Tick(1.1, 1100.0);
	EXPECT_TRUE(game.Take().empty()) << "no update and no render while the view is up";

	service.Cancels();
	ScriptedGameService::Deliver();
	EXPECT_EQ(g_bPauseForGameCenterAuthentication, 0);
	EXPECT_TRUE(delegate.reloads.empty()) << "nobody signed in";
}

TEST_F(AppDelegateGameService, EnteringTheBackgroundEndsTheLoginPause)
{
	GameCenterManager_Login();
	service.ShowsView();
	ScriptedGameService::Deliver();
	ASSERT_EQ(g_bPauseForGameCenterAuthentication, 1);
	delegate.DidEnterBackground();
	EXPECT_EQ(g_bPauseForGameCenterAuthentication, 0);
}

TEST_F(AppDelegateGameService, ASignInReloadsTheSixCategoriesInOrderThenTheAchievements)
{
	GameCenterManager_Login();
	GameService_SignIn();
	GameService_ReportAchievement("GRINDER", 30.0);
	GameCenterManager_GetManager()->setIsUserEnabled(true);
	service.SignsIn();
	ScriptedGameService::Deliver();
	EXPECT_EQ(delegate.reloads, (std::vector<std::string>{"BEST_TRICK", "BEST_TRICK_2", "BEST_FLOW",
									"BEST_SCORE_IN_15_SECONDS", "BEST_SCORE_IN_30_SECONDS", "BEST_SCORE_IN_60_SECONDS"}));
	const GameCenterManager::Achievement* pCached = GameCenterManager_GetManager()->getAchievementFromCache("GRINDER");
	ASSERT_NE(pCached, nullptr);
	EXPECT_EQ(pCached->fPercentComplete, 30.0);
}

TEST_F(AppDelegateGameService, TheAskBoxOfAHeadlessRunAnswersNo)
{
	delegate.pfnPresentLoginView = nullptr;
	ServiceDelegate fresh;
	fresh.Launch(&game, &driver);
	GameService_SetAuthenticator(nullptr);
	GameServiceConfig config;
	config.eSignIn = GameServiceSignIn::Ask;
	GameService_Configure(config);
	GameCenterManager_Login();
	ScriptedGameService::Deliver();
	EXPECT_FALSE(GameService_IsAuthenticated());
	EXPECT_EQ(g_bPauseForGameCenterAuthentication, 0) << "the no ended the pause";
	GameService_SetAuthenticator(&service);
}

TEST(AppDelegateCloud, TheLaunchMakesTheCloudManagerSignedOutUnlessConfigured)
{
	TempFolders folders;
	g_bFirstDidBecomeActive = 0;
	RecordingGame game;
	FrameDriver driver;
	driver.Initialise(&game, nullptr);
	{
		AppDelegate delegate;
		delegate.Launch(&game, &driver);
		ASSERT_NE(g_pCloudManager, nullptr);
		EXPECT_FALSE(g_pCloudManager->IsICloudAvailable());
	}
	OnlineConfig config;
	config.sCloudAccount = "player";
	AppDelegate delegate;
	delegate.Launch(&game, &driver, &config);
	ASSERT_NE(g_pCloudManager, nullptr);
	EXPECT_TRUE(g_pCloudManager->IsICloudAvailable());
	EXPECT_TRUE(Folders_IsFile((folders.sDocuments + "/cloud/keyvalue.db").c_str()));
	// Every activation but the first synchronises the store.
	g_pCloudManager->EnableICloud(true);
	delegate.DidBecomeActive();
	delegate.DidBecomeActive();
	EXPECT_EQ(g_pCloudManager->nSyncCount, 1);
	delegate.WillTerminate();
	EXPECT_EQ(g_pCloudManager, nullptr);
	g_bFirstDidBecomeActive = 0;
	MainQueue_RunTick();
}

TEST(ViewControllerTest, KeepsToPortraitAndTracksWhichWayUp)
{
	ViewRotation = 0;
	EXPECT_TRUE(ViewController_ShouldAutorotateToInterfaceOrientation(eDeviceOrientation_PortraitUpsideDown));
	EXPECT_EQ(ViewRotation, 1);
	EXPECT_FALSE(ViewController_ShouldAutorotateToInterfaceOrientation(eDeviceOrientation_LandscapeLeft));
	EXPECT_EQ(ViewRotation, 1) << "a refused orientation keeps the rotation";
	EXPECT_TRUE(ViewController_ShouldAutorotateToInterfaceOrientation(eDeviceOrientation_Portrait));
	EXPECT_EQ(ViewRotation, 0);

	EXPECT_TRUE(ViewController_ShouldAutorotate(eDeviceOrientation_PortraitUpsideDown));
	EXPECT_EQ(ViewRotation, 1);
	EXPECT_TRUE(ViewController_ShouldAutorotate(eDeviceOrientation_LandscapeRight));
	EXPECT_EQ(ViewRotation, 1);
	EXPECT_TRUE(ViewController_ShouldAutorotate(eDeviceOrientation_Unknown));
	EXPECT_EQ(ViewRotation, 0);
}
