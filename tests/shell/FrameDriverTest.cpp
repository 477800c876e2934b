/*
 * Drives a FrameDriver by hand with made-up clock readings and checks what it makes the game do.
 * Tick takes the media time in seconds, from which the frame's milliseconds are measured, and a
 * second time in milliseconds, which decides when held-back touch releases are due and is passed
 * on to the update. The recording game logs its calls as strings and Take hands them over and
 * empties the log, so a run is compared as one ordered list. A tick does its work only while the
 * driver has focus; passing false to SetFocus or KillFocus leaves the sound output alone.
 */
#include "media/SoundEngine.h"
#include "online/VlCloud.h"
#include "platform/MainQueue.h"
#include "shell/FrameDriver.h"
#include "shell/FramePause.h"
#include "shell/TouchInput.h"

#include "RecordingGame.h"

#include <gtest/gtest.h>

using Calls = std::vector<std::string>;

// The pause flags and the tick counter are globals that outlive a test, so they are cleared on
// both sides: a test stopped halfway by an ASSERT cannot leave the next one paused.
class FrameDriverTest : public ::testing::Test
{
protected:
	FrameDriverTest() : input(&game)
	{
		driver.Initialise(&game, &input);
		g_bPauseForGameCenterAuthentication = 0;
		g_nNumTicksPaused = 0;
		VlCloud_bPauseWhileWaitingForApproval = 0;
	}
	~FrameDriverTest() override
	{
		g_bPauseForGameCenterAuthentication = 0;
		g_nNumTicksPaused = 0;
		VlCloud_bPauseWhileWaitingForApproval = 0;
	}

	// Declared in this order because input is built on game and driver is given both; destruction
	// runs in reverse, so the driver goes first.
	RecordingGame game;
	TouchInput input;
	FrameDriver driver;
};

struct FrameTimeCase
{
	double fGapMs;   // media time between two ticks
	int nExpectedMs;
};

void PrintTo(const FrameTimeCase& c, std::ostream* pOut)
{
	*pOut << c.fGapMs << " ms";
}

// Takes WithParamInterface rather than TestWithParam, which would bring in a second
// ::testing::Test base beside the fixture's.
class FrameTime : public FrameDriverTest, public ::testing::WithParamInterface<FrameTimeCase>
{
};

TEST_P(FrameTime, FollowsTheDisplayRule)
{
	driver.SetFocus(false);
	ASSERT_TRUE(driver.Tick(1.0, 0.0));
	// A microsecond of slack: the fake clock's sums of seconds are no more exact than a real one's.
	ASSERT_TRUE(driver.Tick(1.0 + (GetParam().fGapMs + 0.001) / 1000.0, 0.0));
	// The first tick has no earlier one to measure from and counts 16; the gap under test shows in
	// the second update.
	EXPECT_EQ(game.Take(), (Calls{"Update 16", "Render", "Update " + std::to_string(GetParam().nExpectedMs), "Render"}));
}

INSTANTIATE_TEST_SUITE_P(Rules, FrameTime,
	::testing::Values(FrameTimeCase{0.0, 0}, FrameTimeCase{4.2, 4}, FrameTimeCase{8.3, 8}, FrameTimeCase{14.9, 14},
		FrameTimeCase{15.0, 16}, FrameTimeCase{16.7, 16}, FrameTimeCase{18.0, 16}, FrameTimeCase{18.9, 16},
		FrameTimeCase{19.0, 19}, FrameTimeCase{19.6, 19}, FrameTimeCase{33.4, 33}, FrameTimeCase{50.0, 50},
		FrameTimeCase{2500.0, 2500}));

TEST_F(FrameDriverTest, MeasuresFromThePreviousTick)
{
	driver.SetFocus(false);
	driver.Tick(1.0, 0.0);
	// The extra 0.0001 ms in each gap keeps rounding in the subtraction from turning 25 into 24 or
	// 50 into 49.
	driver.Tick(1.0250001, 0.0);
	driver.Tick(1.0750002, 0.0);
	EXPECT_EQ(game.Take(), (Calls{"Update 16", "Render", "Update 25", "Render", "Update 50", "Render"}));
	EXPECT_EQ(driver.GetFrameTime(), 50);
}

TEST_F(FrameDriverTest, FirstTickAfterFocusCounts16)
{
	driver.SetFocus(false);
	driver.Tick(1.0, 0.0);
	driver.KillFocus(false);
	driver.SetFocus(false);
	driver.Tick(9.0, 0.0);   // eight seconds away
	driver.Tick(9.0300001, 0.0);
	EXPECT_EQ(game.Take(), (Calls{"Update 16", "Render", "Update 16", "Render", "Update 30", "Render"}));
}

// A 120 Hz display: the game gets 8.33 ms a frame in whole milliseconds, the fraction carried, so
// its 16 ms steps run every second frame; focus regained starts the measuring afresh.
TEST_F(FrameDriverTest, AFastDisplaysFramesHandOverTheRealTime)
{
	driver.SetFocus(false);
	for (int k = 0; k <= 3; ++k)
		driver.Tick(1.0 + k / 120.0, 0.0);
	driver.KillFocus(false);
	driver.SetFocus(false);
	for (int k = 0; k <= 1; ++k)
		driver.Tick(5.0 + k / 120.0, 0.0);
	EXPECT_EQ(game.Take(), (Calls{"Update 16", "Render", "Update 8", "Render", "Update 8", "Render", "Update 9",
							   "Render", "Update 16", "Render", "Update 8", "Render"}));
}

TEST_F(FrameDriverTest, WithoutFocusATickDoesNothingAtAll)
{
	const TouchPoint touch;
	input.Began(&touch, 1, 0.0);
	input.Ended(&touch, 1, 1.0);
	// Empties the log of what the touch itself caused, so the last check sees only what the ticks
	// add.
	game.Take();

	EXPECT_FALSE(driver.Tick(1.0, 100.0)) << "nothing to present";
	driver.SetFocus(false);
	driver.KillFocus(false);
	EXPECT_FALSE(driver.Tick(1.1, 200.0));
	EXPECT_TRUE(game.Take().empty()) << "no update, no render, no held-back release";
}

TEST_F(FrameDriverTest, DeliversDueReleasesBeforeTheUpdate)
{
	driver.SetFocus(false);
	TouchPoint touch;
	touch.fX = 3.0f;
	input.Began(&touch, 1, 1000.0);
	input.Ended(&touch, 1, 1005.0);
	// At 1010 the release of 1005 is still held back; it comes out in the tick at 1026, ahead of
	// that tick's update.
	driver.Tick(1.0, 1010.0);
	driver.Tick(1.016, 1026.0);
	EXPECT_EQ(game.Take(),
		(Calls{"Pressed 3 0 0 -1", "Update 16", "Render", "Released 3 0 0 -1", "Update 16", "Render"}));
}

TEST_F(FrameDriverTest, HandsTheUpdateTheTimeItsFrameIsDrawnAt)
{
	driver.SetFocus(false);
	driver.Tick(1.0, 5000.0);
	driver.Tick(1.0833334, 5083.3);
	EXPECT_EQ(game.frameTimes, (std::vector<double>{5000.0, 5083.3}));
	EXPECT_EQ(driver.GetFrameTime(), 83);
}

TEST_F(FrameDriverTest, LoginPauseSkipsUpdateAndRenderCountsTicksAndStillPresents)
{
	driver.SetFocus(false);
	driver.Tick(1.0, 0.0);
	g_bPauseForGameCenterAuthentication = 1;
	EXPECT_TRUE(driver.Tick(1.016, 0.0));
	EXPECT_TRUE(driver.Tick(1.032, 0.0));
	EXPECT_EQ(g_nNumTicksPaused, 2u);
	g_bPauseForGameCenterAuthentication = 0;
	// Measured from the paused tick at 1.032, hence 28 ms; measured from the last tick that
	// updated, at 1.0, it would be 60.
	driver.Tick(1.0600001, 0.0);
	EXPECT_EQ(game.Take(), (Calls{"Update 16", "Render", "Update 28", "Render"}))
		<< "time keeps being measured through the pause";
}

TEST_F(FrameDriverTest, CloudPauseSkipsUpdateAndRenderWithoutCounting)
{
	driver.SetFocus(false);
	VlCloud_bPauseWhileWaitingForApproval = 1;
	EXPECT_TRUE(driver.Tick(1.0, 0.0));
	EXPECT_TRUE(game.Take().empty());
	EXPECT_EQ(g_nNumTicksPaused, 0u);
	VlCloud_bPauseWhileWaitingForApproval = 0;
	// The paused tick at 1.0 was already the first one, so this tick measures a real 20 ms instead
	// of counting 16.
	driver.Tick(1.0200001, 0.0);
	EXPECT_EQ(game.Take(), (Calls{"Update 20", "Render"}));
}

void CountPump(void* pUser)
{
	++*static_cast<int*>(pUser);
}

TEST_F(FrameDriverTest, PumpsRunEveryTickAlsoThroughBothPauses)
{
	int nPumped = 0;
	ASSERT_TRUE(MainQueue_AddPump(CountPump, &nPumped));
	driver.SetFocus(false);
	driver.Tick(1.0, 0.0);
	VlCloud_bPauseWhileWaitingForApproval = 1;
	driver.Tick(1.016, 0.0);
	VlCloud_bPauseWhileWaitingForApproval = 0;
	g_bPauseForGameCenterAuthentication = 1;
	driver.Tick(1.032, 0.0);
	g_bPauseForGameCenterAuthentication = 0;
	driver.KillFocus(false);
	driver.Tick(1.048, 0.0);
	// The pump holds a pointer to the local nPumped, so it must be removed before the test
	// returns.
	MainQueue_RemovePump(CountPump, &nPumped);
	EXPECT_EQ(nPumped, 3) << "once per tick that runs, paused or not; none without focus";
	EXPECT_EQ(game.Take(), (Calls{"Update 16", "Render"}));
}

TEST_F(FrameDriverTest, FocusWithAudioStartsAndStopsTheOutput)
{
	SoundEngine engine;
	engine.InitAudio();
	if (!engine.IsOutputOpen())
		GTEST_SKIP() << "no audio device, not even the dummy one";
	// Set only after the skip above, so a skipped test never leaves the global pointing at a local
	// engine.
	player = &engine;

	driver.KillFocus(true);
	EXPECT_FALSE(engine.IsOutputRunning());
	EXPECT_FALSE(g_bHasFocus.load());
	driver.SetFocus(false);
	EXPECT_FALSE(engine.IsOutputRunning()) << "focus without audio leaves the output alone";
	EXPECT_TRUE(g_bHasFocus.load());
	driver.SetFocus(true);
	EXPECT_TRUE(engine.IsOutputRunning());

	// Cleared before engine goes out of scope; the checks since it was set are EXPECTs, which do
	// not return early.
	player = nullptr;
	driver.KillFocus(true);   // no sound engine yet: nothing to stop
	EXPECT_FALSE(driver.HasFocus());
	// KillFocus left this global false, and it outlives the test.
	g_bHasFocus.store(true);
}
