#include "game/control/TouchSteps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{

struct Applied
{
	TimedTouch::Kind eKind;
	int32_t nTouch;
	double fTimeMs;
	int nStep;
};

std::vector<Applied> s_applied;
int s_nStep = 0;

void Record(const TimedTouch& touch)
{
	s_applied.push_back({touch.eKind, touch.nTouch, touch.fTimeMs, s_nStep});
}

TimedTouch Touch(TimedTouch::Kind eKind, int32_t nTouch, double fTimeMs)
{
	TimedTouch touch;
	touch.eKind = eKind;
	touch.nTouch = nTouch;
	touch.fTimeMs = fTimeMs;
	return touch;
}

class TouchStepsFixture : public ::testing::Test
{
protected:
	void SetUp() override
	{
		s_applied.clear();
		s_nStep = 0;
	}

	// The frame's loop as the game runs it, on nSteps steps' game time and fLeftMs more: step 0's
	// share when the time is known, each later step's share after a step ran, each told the game
	// time its step leaves, and the rest at the end (recorded as step nSteps).
	void RunFrame(int nSteps, double fLeftMs = 0.0)
	{
		constexpr double k_fStepMs = 16.0;
		double fHeldMs = nSteps * k_fStepMs + fLeftMs;
		s_nStep = 0;
		steps.ReleaseForStep((fHeldMs - k_fStepMs) / 1000.0, Record);
		int nStep = 0;
		for (; fHeldMs >= k_fStepMs; fHeldMs -= k_fStepMs, ++nStep)
		{
			if (nStep == 0)
				continue;
			s_nStep = nStep;
			steps.StepRan();
			steps.ReleaseForStep((fHeldMs - k_fStepMs) / 1000.0, Record);
		}
		s_nStep = nStep;
		if (nStep > 0)
			steps.StepRan();
		steps.ReleaseAll(Record);
	}

	std::vector<int> StepsApplied() const
	{
		std::vector<int> taken;
		for (const Applied& applied : s_applied)
			taken.push_back(applied.nStep);
		return taken;
	}

	TouchSteps steps;
};

struct ShareCase
{
	const char* szName;
	bool bTimed;                 // the frame driver gave the frame's time
	int nFrameMs;                // the frame ends at 1000 + nFrameMs
	int nSteps;
	double fLeftMs;              // the game time the steps leave for the next frame
	std::vector<double> times;   // moves of slot 0
	std::vector<int> expected;   // the step each one reaches; nSteps: after the steps
};

void PrintTo(const ShareCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class TouchStepShares : public TouchStepsFixture, public ::testing::WithParamInterface<ShareCase>
{
};

TEST_P(TouchStepShares, EachMoveReachesTheStepItsTimeFallsIn)
{
	const ShareCase& c = GetParam();
	if (c.bTimed)
		steps.SetFrameTime(1000.0 + c.nFrameMs);
	steps.BeginFrame();
	for (double fTime : c.times)
		ASSERT_TRUE(steps.Hold(Touch(TimedTouch::eMove, 0, fTime), Record));
	EXPECT_TRUE(s_applied.empty()) << "nothing reaches the game before its step";
	RunFrame(c.nSteps, c.fLeftMs);
	EXPECT_EQ(StepsApplied(), c.expected);
	EXPECT_EQ(steps.HeldCount(), 0u);
}

// The steps end every 16 ms of the touch clock, the last one as long before the frame's time as the
// game time it leaves: a 12 Hz frame of 83 ms that leaves 3 ms runs steps ending at 16, 32, 48, 64
// and 80 ms into it. Touches from before the frame go to its first step; those after the last
// step's end wait for the next frame's first step, as does what a 120 Hz frame of 9 ms brings after
// the step it runs.
INSTANTIATE_TEST_SUITE_P(Frames, TouchStepShares, ::testing::Values(
	ShareCase{"TwelveFramesASecond", true, 83, 5, 3.0, {1001, 1016, 1016.5, 1040, 1060, 1066.5, 1080, 1081, 1090},
		{0, 0, 1, 2, 3, 4, 4, 5, 5}},
	ShareCase{"ThirtyFramesASecond", true, 33, 2, 1.0, {1005, 1016, 1016.6, 1032, 1033}, {0, 0, 1, 1, 2}},
	ShareCase{"ALateFrameOfThreeSteps", true, 48, 3, 0.0, {990, 1010, 1020, 1047, 2000}, {0, 0, 1, 2, 3}},
	ShareCase{"OneStepTakesTheWholeFrame", true, 16, 1, 0.0, {1001, 1008, 1016}, {0, 0, 0}},
	ShareCase{"AShortFramesStepEndsBeforeTheFrame", true, 9, 1, 1.0, {1002, 1008, 1008.5}, {0, 0, 1}},
	ShareCase{"NoStepTakesEverythingAtTheStart", true, 8, 0, 8.0, {1001, 1008}, {0, 0}},
	ShareCase{"AFrameWithoutTimesTakesEverythingAtTheStart", false, 83, 5, 3.0, {1001, 1040, 1083}, {0, 0, 0}}),
	[](const ::testing::TestParamInfo<ShareCase>& info) { return std::string(info.param.szName); });

TEST_F(TouchStepsFixture, StepEndsFollowTheGameTime)
{
	// A step ends as long before the frame's time as the game time it leaves; a little slack beyond
	// each end: the game's time is single precision.
	steps.SetFrameTime(583.0);
	steps.BeginFrame();
	EXPECT_NEAR(steps.StepEndMs(0.067), 516.0, 0.1);
	EXPECT_NEAR(steps.StepEndMs(0.019), 564.0, 0.1);
	EXPECT_NEAR(steps.StepEndMs(0.003), 580.0, 0.1);
	EXPECT_GE(steps.StepEndMs(0.003), 580.0) << "a touch at the very end of a step is that step's";
	EXPECT_GE(steps.StepEndMs(0.0), 583.0) << "a step that leaves nothing takes the whole frame";
	EXPECT_TRUE(std::isinf(steps.StepEndMs(-0.001))) << "a step the frame does not pay for takes everything";
	// Slow motion: a game second stands for four of the touch clock.
	steps.SetTouchMsPerGameSecond(4000.0);
	EXPECT_NEAR(steps.StepEndMs(0.026), 479.0, 0.1);
	EXPECT_NEAR(steps.StepEndMs(0.010), 543.0, 0.1);
	steps.BeginFrame();
	EXPECT_TRUE(std::isinf(steps.StepEndMs(0.010))) << "a frame the driver gave no time takes everything";
}

TEST_F(TouchStepsFixture, TheFrameTimeServesOneFrame)
{
	steps.SetFrameTime(583.0);
	steps.SetTouchMsPerGameSecond(4000.0);
	steps.BeginFrame();
	EXPECT_LT(steps.GetFrameTime(), 0.0);
	EXPECT_NEAR(steps.StepEndMs(0.010), 573.0, 0.1) << "a frame starts at full speed";
	steps.BeginFrame();
	EXPECT_TRUE(std::isinf(steps.StepEndMs(0.010))) << "the next frame has no time of its own";
}

TEST_F(TouchStepsFixture, AReleaseWaitsForAStepThatSawItsPress)
{
	steps.SetFrameTime(1083.0);
	steps.BeginFrame();
	// A tap inside the first step's share, and a move of another finger after it.
	steps.Hold(Touch(TimedTouch::ePress, 2, 1002.0), Record);
	steps.Hold(Touch(TimedTouch::eRelease, 2, 1010.0), Record);
	steps.Hold(Touch(TimedTouch::eMove, 3, 1012.0), Record);
	RunFrame(5);
	ASSERT_EQ(s_applied.size(), 3u);
	EXPECT_EQ(s_applied[0].eKind, TimedTouch::ePress);
	EXPECT_EQ(s_applied[0].nStep, 0);
	EXPECT_EQ(s_applied[1].eKind, TimedTouch::eRelease);
	EXPECT_EQ(s_applied[1].nStep, 1) << "the first step sees the finger down";
	EXPECT_EQ(s_applied[2].nStep, 1) << "what came after the release keeps its place behind it";
}

TEST_F(TouchStepsFixture, AReleaseNoStepSawPressedWaitsForTheNextFrame)
{
	steps.SetFrameTime(1016.0);
	steps.BeginFrame();
	steps.Hold(Touch(TimedTouch::ePress, 1, 1002.0), Record);
	steps.Hold(Touch(TimedTouch::eRelease, 1, 1004.0), Record);
	// Slow motion: a frame without a step.
	RunFrame(0);
	ASSERT_EQ(s_applied.size(), 1u);
	EXPECT_EQ(steps.HeldCount(), 1u);

	steps.SetFrameTime(1032.0);
	steps.BeginFrame();
	RunFrame(1);
	ASSERT_EQ(s_applied.size(), 2u);
	EXPECT_EQ(s_applied[1].eKind, TimedTouch::eRelease);
	EXPECT_EQ(s_applied[1].nStep, 1) << "after the step that saw the press";
}

TEST_F(TouchStepsFixture, AnOperationWithoutATimeComesAfterWhatIsHeld)
{
	steps.SetFrameTime(1083.0);
	steps.BeginFrame();
	steps.Hold(Touch(TimedTouch::ePress, 0, 1001.0), Record);
	steps.Hold(Touch(TimedTouch::eMove, 0, 1070.0), Record);
	EXPECT_FALSE(steps.Hold(Touch(TimedTouch::eMove, 0, TouchSteps::k_fNow), Record));
	ASSERT_EQ(s_applied.size(), 2u) << "what was held goes first";
	EXPECT_EQ(s_applied[1].fTimeMs, 1070.0);
	EXPECT_EQ(steps.HeldCount(), 0u);
	EXPECT_FALSE(steps.Hold(Touch(TimedTouch::eMove, 0, std::nan("")), Record)) << "no time at all";
}

TEST_F(TouchStepsFixture, HeldTimesNeverGoBack)
{
	steps.SetFrameTime(1083.0);
	steps.BeginFrame();
	steps.Hold(Touch(TimedTouch::eMove, 0, 1070.0), Record);
	steps.Hold(Touch(TimedTouch::eMove, 1, 1003.0), Record);
	RunFrame(5);
	EXPECT_EQ(StepsApplied(), (std::vector<int>{4, 4})) << "the later one does not overtake";
	EXPECT_EQ(s_applied[1].fTimeMs, 1070.0);
}

TEST_F(TouchStepsFixture, AFloodIsLetThroughOldestFirst)
{
	for (size_t i = 0; i < TouchSteps::k_nMostHeld + 3; ++i)
		steps.Hold(Touch(TimedTouch::eMove, 0, 1000.0 + double(i)), Record);
	EXPECT_EQ(steps.HeldCount(), TouchSteps::k_nMostHeld);
	ASSERT_EQ(s_applied.size(), 3u);
	EXPECT_EQ(s_applied[0].fTimeMs, 1000.0);
	EXPECT_EQ(s_applied[2].fTimeMs, 1002.0);
}

TEST_F(TouchStepsFixture, AFlushLetsEverythingThroughInOrder)
{
	steps.Hold(Touch(TimedTouch::ePress, 4, 1001.0), Record);
	steps.Hold(Touch(TimedTouch::eRelease, 4, 1002.0), Record);
	steps.Flush(Record);
	ASSERT_EQ(s_applied.size(), 2u);
	EXPECT_EQ(s_applied[1].eKind, TimedTouch::eRelease);
}

TEST(TouchEventTime, SetsTheTimeWhileItLivesAndRestoresIt)
{
	ASSERT_FALSE(g_touchSteps.HasEventTime());
	{
		const TouchEventTime time(1234.0);
		EXPECT_EQ(g_touchSteps.GetEventTime(), 1234.0);
		{
			const TouchEventTime inner(1300.0);
			EXPECT_EQ(g_touchSteps.GetEventTime(), 1300.0);
		}
		EXPECT_EQ(g_touchSteps.GetEventTime(), 1234.0);
	}
	EXPECT_FALSE(g_touchSteps.HasEventTime());
}

}   // namespace
