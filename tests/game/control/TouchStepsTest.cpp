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

	// The frame's loop as the game runs it: step 0's share when the time is known, each later
	// step's share after a step ran, the rest at the end (recorded as step nSteps).
	void RunFrame(int nSteps)
	{
		steps.PlanSteps(nSteps);
		s_nStep = 0;
		steps.ReleaseForStep(0, Record);
		for (int i = 1; i < nSteps; ++i)
		{
			s_nStep = i;
			steps.StepRan();
			steps.ReleaseForStep(i, Record);
		}
		s_nStep = nSteps;
		if (nSteps > 0)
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
	std::vector<double> times;   // moves of slot 0
	std::vector<int> expected;   // the step each one reaches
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
	steps.BeginFrame(c.nFrameMs);
	for (double fTime : c.times)
		ASSERT_TRUE(steps.Hold(Touch(TimedTouch::eMove, 0, fTime), Record));
	EXPECT_TRUE(s_applied.empty()) << "nothing reaches the game before its step";
	RunFrame(c.nSteps);
	EXPECT_EQ(StepsApplied(), c.expected);
	EXPECT_EQ(steps.HeldCount(), 0u);
}

// A 12 Hz frame of 83 ms runs five steps of 16.6 ms of the touch clock each; a 30 Hz frame two of
// 16.5 ms. Touches from before the frame go to its first step, from after its time to its last.
INSTANTIATE_TEST_SUITE_P(Frames, TouchStepShares, ::testing::Values(
	ShareCase{"TwelveFramesASecond", true, 83, 5, {1001, 1016.5, 1016.7, 1040, 1060, 1066.5, 1083, 1090},
		{0, 0, 1, 2, 3, 4, 4, 4}},
	ShareCase{"ThirtyFramesASecond", true, 33, 2, {1005, 1016.5, 1016.6, 1033}, {0, 0, 1, 1}},
	ShareCase{"ALateFrameOfThreeSteps", true, 48, 3, {990, 1010, 1020, 1047, 2000}, {0, 0, 1, 2, 2}},
	ShareCase{"OneStepTakesEverything", true, 16, 1, {1001, 1008, 1016}, {0, 0, 0}},
	ShareCase{"NoStepTakesEverythingAtTheStart", true, 16, 0, {1001, 1016}, {0, 0}},
	ShareCase{"AFrameWithoutTimesTakesEverythingAtTheStart", false, 83, 5, {1001, 1040, 1083}, {0, 0, 0}}),
	[](const ::testing::TestParamInfo<ShareCase>& info) { return std::string(info.param.szName); });

TEST_F(TouchStepsFixture, StepEndsDivideTheFrameEvenly)
{
	steps.SetFrameTime(583.0);
	steps.BeginFrame(83);
	steps.PlanSteps(5);
	EXPECT_DOUBLE_EQ(steps.StepEndMs(0), 500.0 + 83.0 / 5.0);
	EXPECT_DOUBLE_EQ(steps.StepEndMs(3), 500.0 + 4.0 * 83.0 / 5.0);
	EXPECT_TRUE(std::isinf(steps.StepEndMs(4))) << "the last step takes the rest";
	EXPECT_TRUE(std::isinf(steps.StepEndMs(9)));
}

TEST_F(TouchStepsFixture, TheFrameTimeServesOneFrame)
{
	steps.SetFrameTime(583.0);
	steps.BeginFrame(83);
	EXPECT_LT(steps.GetFrameTime(), 0.0);
	steps.BeginFrame(83);
	steps.PlanSteps(5);
	EXPECT_TRUE(std::isinf(steps.StepEndMs(0))) << "a frame the driver gave no time takes everything";
}

TEST_F(TouchStepsFixture, AReleaseWaitsForAStepThatSawItsPress)
{
	steps.SetFrameTime(1083.0);
	steps.BeginFrame(83);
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
	steps.BeginFrame(16);
	steps.Hold(Touch(TimedTouch::ePress, 1, 1002.0), Record);
	steps.Hold(Touch(TimedTouch::eRelease, 1, 1004.0), Record);
	// Slow motion: a frame without a step.
	RunFrame(0);
	ASSERT_EQ(s_applied.size(), 1u);
	EXPECT_EQ(steps.HeldCount(), 1u);

	steps.SetFrameTime(1032.0);
	steps.BeginFrame(16);
	RunFrame(1);
	ASSERT_EQ(s_applied.size(), 2u);
	EXPECT_EQ(s_applied[1].eKind, TimedTouch::eRelease);
	EXPECT_EQ(s_applied[1].nStep, 1) << "after the step that saw the press";
}

TEST_F(TouchStepsFixture, AnOperationWithoutATimeComesAfterWhatIsHeld)
{
	steps.SetFrameTime(1083.0);
	steps.BeginFrame(83);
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
	steps.BeginFrame(83);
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
