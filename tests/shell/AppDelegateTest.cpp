#include "shell/AppDelegate.h"
#include "shell/FrameDriver.h"
#include "shell/FramePause.h"
#include "shell/ViewController.h"
#include "platform/AppEvents.h"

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
