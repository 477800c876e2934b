#include "shell/DeviceSettings.h"
#include "shell/FramePause.h"
#include "shell/Shell.h"
#include "shell/TouchInput.h"

#include "RecordingGame.h"
#include "platform/AppEvents.h"

#include <gtest/gtest.h>

#include <limits>

using Calls = std::vector<std::string>;

namespace
{

TouchPoint Touch(uint64_t nId, float fX, float fY)
{
	TouchPoint touch;
	touch.nId = nId;
	touch.fX = fX;
	touch.fY = fY;
	return touch;
}

}

class TouchInputTest : public ::testing::Test
{
protected:
	TouchInputTest() : input(&game)
	{
		g_bPauseForGameCenterAuthentication = 0;
		g_nNumTicksPaused = 0;
		g_bPreventGameTouches = 0;
		g_bIsiOS9OrLater = 1;
		g_forceTouchCapability = 1;
	}
	~TouchInputTest() override
	{
		g_bPauseForGameCenterAuthentication = 0;
		g_nNumTicksPaused = 0;
		g_bPreventGameTouches = 0;
		g_forceTouchCapability = 0;
	}

	void Press(uint64_t nId, float fX, float fY, double fMs)
	{
		const TouchPoint touch = Touch(nId, fX, fY);
		input.Began(&touch, 1, fMs);
	}
	void Move(uint64_t nId, float fX, float fY)
	{
		const TouchPoint touch = Touch(nId, fX, fY);
		input.Moved(&touch, 1);
	}
	void Release(uint64_t nId, float fX, float fY, double fMs)
	{
		const TouchPoint touch = Touch(nId, fX, fY);
		input.Ended(&touch, 1, fMs);
	}

	RecordingGame game;
	TouchInput input;
};

TEST_F(TouchInputTest, ShortTapReleaseWaitsForTheFirstFrameMoreThan17msAfterThePress)
{
	Press(7, 10, 20, 1000.0);
	Release(7, 12, 22, 1010.0);
	EXPECT_EQ(game.Take(), (Calls{"Pressed 10 20 0 -1"}));

	input.DeliverDueReleases(1016.0);
	input.DeliverDueReleases(1017.0);   // exactly 17 ms: still held
	EXPECT_TRUE(game.Take().empty());

	input.DeliverDueReleases(1017.5);
	EXPECT_EQ(game.Take(), (Calls{"Released 12 22 0 -1"}));
	input.DeliverDueReleases(1050.0);
	EXPECT_TRUE(game.Take().empty()) << "a release is delivered once";
	EXPECT_FALSE(input.IsSlotHeld(0)) << "the slot is free as soon as the touch ends";
}

TEST_F(TouchInputTest, ReleaseExactly17msAfterThePressIsHeldBack)
{
	Press(1, 5, 5, 100.0);
	Release(1, 5, 5, 117.0);
	EXPECT_EQ(game.Take(), (Calls{"Pressed 5 5 0 -1"}));
	Press(2, 6, 6, 200.0);
	Release(2, 6, 6, 217.25);
	EXPECT_EQ(game.Take(), (Calls{"Pressed 6 6 0 -1", "Released 6 6 0 -1"}));
}

TEST_F(TouchInputTest, RePressDropsThePendingRelease)
{
	Press(1, 10, 10, 0.0);
	Release(1, 10, 10, 5.0);
	Press(2, 30, 30, 8.0);   // a new touch takes the freed slot 0
	input.DeliverDueReleases(40.0);
	Release(2, 31, 31, 60.0);
	EXPECT_EQ(game.Take(), (Calls{"Pressed 10 10 0 -1", "Pressed 30 30 0 -1", "Released 31 31 0 -1"}));
}

TEST_F(TouchInputTest, NewTouchTakesTheLowestFreeSlotAndASixthHoldsNone)
{
	for (uint64_t n = 0; n < 3; ++n)
		Press(100 + n, float(n), 0, 0.0);
	Release(101, 1, 0, 50.0);   // frees slot 1
	Press(200, 9, 9, 60.0);
	Move(300, 4, 4);            // a move of a touch never seen pressed takes a slot too
	Press(400, 5, 5, 60.0);
	Press(500, 6, 6, 60.0);     // all five held: reported in slot 0, holds none
	Release(500, 6, 6, 100.0);
	EXPECT_EQ(game.Take(), (Calls{"Pressed 0 0 0 -1", "Pressed 1 0 1 -1", "Pressed 2 0 2 -1", "Released 1 0 1 -1",
							   "Pressed 9 9 1 -1", "Moved 4 4 3 -1", "Pressed 5 5 4 -1", "Pressed 6 6 0 -1",
							   "Released 6 6 0 -1"}));
	for (int i = 0; i < TouchInput::k_nMaxTouches; ++i)
		EXPECT_TRUE(input.IsSlotHeld(i)) << "slot " << i << ": the sixth touch's release freed someone's slot";
}

TEST_F(TouchInputTest, CancelFreesEverySlotAndKeepsPendingReleases)
{
	Press(1, 1, 1, 0.0);
	Press(2, 2, 2, 0.0);
	Release(2, 2, 2, 5.0);
	input.Cancelled();
	for (int i = 0; i < TouchInput::k_nMaxTouches; ++i)
		EXPECT_FALSE(input.IsSlotHeld(i));
	input.DeliverDueReleases(20.0);
	Press(3, 3, 3, 30.0);
	EXPECT_EQ(game.Take(), (Calls{"Pressed 1 1 0 -1", "Pressed 2 2 1 -1", "Clear", "Released 2 2 1 -1",
							   "Pressed 3 3 0 -1"}));
}

TEST_F(TouchInputTest, PositionsAreScaledAndTruncatedTowardsZero)
{
	input.SetScale(2.0);
	Press(1, 10.75f, 3.3f, 0.0);
	Move(1, -0.75f, 100000.0f);
	Release(1, 7.2f, 8.9f, 5.0);
	input.DeliverDueReleases(30.0);
	EXPECT_EQ(game.Take(), (Calls{"Pressed 21 6 0 -1", "Moved -1 200000 0 -1", "Released 14 17 0 -1"}));
}

TEST_F(TouchInputTest, ReleaseInASlotNeverPressedIsDeliveredAtOnce)
{
	Release(9, 4, 4, 1.7e12);   // touch times are milliseconds since 1970
	EXPECT_EQ(game.Take(), (Calls{"Released 4 4 0 -1"}));
}

TEST_F(TouchInputTest, StationaryTouchInAnEndEventKeepsItsSlot)
{
	Press(1, 1, 1, 0.0);
	TouchPoint touch = Touch(1, 1, 1);
	touch.bEnded = false;
	input.Ended(&touch, 1, 50.0);
	EXPECT_TRUE(input.IsSlotHeld(0));
	EXPECT_EQ(game.Take(), (Calls{"Pressed 1 1 0 -1"}));
}

TEST_F(TouchInputTest, PreventedTouchesDropPressesOnly)
{
	Press(1, 1, 1, 0.0);
	g_bPreventGameTouches = 1;
	Press(2, 2, 2, 10.0);
	Move(1, 3, 3);
	Release(1, 4, 4, 50.0);
	EXPECT_EQ(game.Take(), (Calls{"Pressed 1 1 0 -1", "Moved 3 3 0 -1", "Released 4 4 0 -1"}));
}

TEST_F(TouchInputTest, ForceOnlyWithForceTouch)
{
	TouchPoint touch = Touch(1, 0, 0);
	touch.fForce = 3.0f;
	touch.fMaximumForce = 6.0f;
	input.Began(&touch, 1, 0.0);
	g_forceTouchCapability = k_nForceTouchAvailable;
	input.Moved(&touch, 1);
	g_bIsiOS9OrLater = 0;
	input.Moved(&touch, 1);
	EXPECT_EQ(game.Take(), (Calls{"Pressed 0 0 0 -1", "Moved 0 0 0 0.5", "Moved 0 0 0 -1"}));
}

TEST_F(TouchInputTest, PressEndsTheLoginPauseOnlyAfter601PausedTicks)
{
	g_bPauseForGameCenterAuthentication = 1;
	g_nNumTicksPaused = 600;
	Press(1, 0, 0, 0.0);
	EXPECT_EQ(g_bPauseForGameCenterAuthentication, 1);

	g_nNumTicksPaused = 601;
	g_bPreventGameTouches = 1;   // ends the pause even when the press itself is not delivered
	Press(2, 0, 0, 0.0);
	EXPECT_EQ(g_bPauseForGameCenterAuthentication, 0);
	EXPECT_EQ(g_nNumTicksPaused, 601u) << "the count is never reset";
}

TEST_F(TouchInputTest, OddEventsNeverCrashAndStayInRange)
{
	// No touches, or a count that says none: nothing reaches the game.
	input.Began(nullptr, 3, 0.0);
	input.Moved(nullptr, 2);
	input.Ended(nullptr, 1, 0.0);
	const TouchPoint one = Touch(1, 1, 1);
	input.Began(&one, -1, 0.0);
	input.Moved(&one, 0);
	input.Ended(&one, -5, 0.0);
	EXPECT_TRUE(game.Take().empty());

	// Positions no screen has: clamped far outside it, a position that is not a number at 0.
	const float fNaN = std::numeric_limits<float>::quiet_NaN();
	const float fInf = std::numeric_limits<float>::infinity();
	input.SetScale(2.0);
	Press(1, fNaN, fInf, 0.0);
	Move(1, -fInf, 3.0e38f);
	Release(1, fNaN, -3.0e38f, 5.0);   // held back, stored as it came
	input.DeliverDueReleases(30.0);
	EXPECT_EQ(game.Take(), (Calls{"Pressed 0 100000000 0 -1", "Moved -100000000 100000000 0 -1",
							   "Released 0 -100000000 0 -1"}));

	// The same touch twice in one event keeps one slot, and one release frees it.
	input.SetScale(1.0);
	const TouchPoint twice[2] = {Touch(7, 1, 1), Touch(7, 2, 2)};
	input.Began(twice, 2, 100.0);
	input.Ended(twice, 1, 200.0);
	EXPECT_EQ(game.Take(), (Calls{"Pressed 1 1 0 -1", "Pressed 2 2 0 -1", "Released 1 1 0 -1"}));
	for (int i = 0; i < TouchInput::k_nMaxTouches; ++i)
		EXPECT_FALSE(input.IsSlotHeld(i)) << "slot " << i;

	// Releases and moves of touches never pressed, with every slot taken: slot 0, nothing freed.
	for (uint64_t n = 0; n < TouchInput::k_nMaxTouches; ++n)
		Press(10 + n, 0, 0, 300.0);
	game.Take();
	Move(99, 5, 5);
	Release(98, 6, 6, 400.0);
	input.Cancelled();
	input.Cancelled();
	EXPECT_EQ(game.Take(), (Calls{"Moved 5 5 0 -1", "Released 6 6 0 -1", "Clear", "Clear"}));
	EXPECT_FALSE(input.IsSlotHeld(-1));
	EXPECT_FALSE(input.IsSlotHeld(TouchInput::k_nMaxTouches));
}

// Taps of 5 to 16 ms at every phase against 60 Hz frames, each event stamped through the shell's
// event path with its own arrival: the game's update sees the finger down once, as the hold-back
// rule gives for a tap shorter than a frame. Stamped with the frame that hears of them, both
// events of such a tap would keep it down for two updates.
TEST_F(TouchInputTest, QuickTapsThroughTheEventPathAreDownForOneUpdate)
{
	constexpr double k_fFrameMs = 1000.0 / 60.0;
	constexpr double k_fStartMs = 1000000.0;   // wall time of tick 0
	int nCases = 0;
	int nOneUpdate = 0;
	for (int nDuration = 5; nDuration <= 16; ++nDuration)
		for (int nPhase = 1; nPhase < 17; ++nPhase)
		{
			TouchInput tapInput(&game);
			const uint32_t nPressTicks = 100 + uint32_t(nPhase);
			AppEvent events[2];
			events[0].eType = eAppEvent_TouchBegan;
			events[0].nTicks = nPressTicks;
			events[1].eType = eAppEvent_TouchEnded;
			events[1].nTicks = nPressTicks + uint32_t(nDuration);
			int nNext = 0;
			int nDownUpdates = 0;
			bool bDown = false;
			for (int nFrame = 7; nFrame < 12; ++nFrame)
			{
				const double fFrameTicks = nFrame * k_fFrameMs;
				const uint32_t nFrameTicks = uint32_t(fFrameTicks);
				const double fWallMs = k_fStartMs + fFrameTicks;
				for (; nNext < 2 && events[nNext].nTicks <= nFrameTicks; ++nNext)
				{
					const TouchPoint touch = Touch(1, 10, 10);
					const double fMs = Shell_EventTimeMs(events[nNext], fWallMs, nFrameTicks);
					if (nNext == 0)
						tapInput.Began(&touch, 1, fMs);
					else
						tapInput.Ended(&touch, 1, fMs);
				}
				tapInput.DeliverDueReleases(fWallMs);
				for (const std::string& sCall : game.Take())
					bDown = sCall.rfind("Pressed", 0) == 0;
				nDownUpdates += bDown;
			}
			EXPECT_FALSE(bDown);
			EXPECT_GE(nDownUpdates, 1);
			EXPECT_LE(nDownUpdates, 2);
			++nCases;
			nOneUpdate += nDownUpdates == 1;
		}
	EXPECT_GT(nOneUpdate, nCases * 9 / 10) << nOneUpdate << " of " << nCases;
}

// The game hands each touch to the fixed step its time falls in: every operation comes with its
// own time, a held-back release with the moment it became due, and none leaks to what follows.
TEST_F(TouchInputTest, EveryTouchReachesTheGameWithItsTime)
{
	Press(1, 10, 10, 1000.0);
	const TouchPoint touch = Touch(1, 12, 10);
	input.Moved(&touch, 1, 1010.0);
	Release(1, 12, 10, 1040.0);
	Press(2, 20, 20, 2000.0);
	Release(2, 20, 20, 2012.0);
	input.DeliverDueReleases(2010.0);
	input.DeliverDueReleases(2050.0);
	EXPECT_EQ(game.calls.size(), 5u);
	EXPECT_EQ(game.touchTimes, (std::vector<double>{1000.0, 1010.0, 1040.0, 2000.0, 2017.0}));
	EXPECT_FALSE(g_touchSteps.HasEventTime());

	Move(2, 30, 30);
	EXPECT_EQ(game.touchTimes.back(), TouchSteps::k_fNow) << "a move without a time acts at once";
}

TEST(ShellEventTime, IsTheFramesTimeLessTheEventsAge)
{
	AppEvent event;
	EXPECT_EQ(Shell_EventTimeMs(event, 5000.0, 300), 5000.0) << "no time of its own";
	event.nTicks = 290;
	EXPECT_EQ(Shell_EventTimeMs(event, 5000.0, 300), 4990.0);
	event.nTicks = 302;
	EXPECT_EQ(Shell_EventTimeMs(event, 5000.0, 300), 5002.0);
	event.nTicks = 0xFFFFFFF0u;   // before the event clock wrapped
	EXPECT_EQ(Shell_EventTimeMs(event, 5000.0, 0x10), 4968.0);
}
