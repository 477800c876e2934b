/*
 * Drives TrickFlow_Step with hand-made board input and checks the run's two clocks, its state
 * timer and the ways it ends. One step adds 0.016 to fFlowTime, and the run is over when that
 * reaches 30. fStallTime grows or shrinks with the way the board rolls and, once high enough,
 * makes the flow clock run faster. The step compares the current velocity with the previous one
 * and then overwrites the previous one, so each test must seed it with a value that suits its
 * case.
 */
#include "board/TrickFlowStep.h"

#include <gtest/gtest.h>

namespace
{
TrickFlow ActiveFlow()
{
	TrickFlow flow;
	flow.fMultiplier = 1.0f;
	flow.bActive = 1;
	return flow;
}

// Level board moving along z. The wheel count and the wheel mask are set separately, because some
// checks depend on one and some on the other.
TrickFlowStepInput Rolling(float fSpeed, int32_t nWheels, uint32_t nMask)
{
	TrickFlowStepInput in;
	in.nWheelsOnGround = nWheels;
	in.nWhichWheelsOnGround = nMask;
	in.v3BoardUp = VL::Vec3(0.0f, 1.0f, 0.0f);
	in.v3Velocity = VL::Vec3(0.0f, 0.0f, fSpeed);
	return in;
}

// Steps until the run ends; -1 when it has not within nLimit.
int32_t StepsToEnd(TrickFlow& flow, const TrickFlowStepInput& in, int32_t nLimit)
{
	// Starting from the same velocity keeps the first step from looking like a sharp turn or a
	// stop.
	VL::Vec3 v3Previous = in.v3Velocity;
	for (int32_t i = 1; i <= nLimit; ++i)
	{
		if (TrickFlow_Step(flow, v3Previous, in))
			return i;
	}
	return -1;
}
}   // namespace

TEST(TrickFlowStep, RunOnTwoWheelsLasts1875Steps)
{
	TrickFlow flow = ActiveFlow();
	// 1875 steps of 0.016 make exactly 30. Two wheels keep the stall time at 0, so the clock stays
	// at its ordinary rate throughout.
	EXPECT_EQ(StepsToEnd(flow, Rolling(5.0f, 2, 0x3), 3000), 1875);
	EXPECT_FLOAT_EQ(flow.fFlowTime, 30.0f);
	EXPECT_FLOAT_EQ(flow.fStallTime, 0.0f);
}

TEST(TrickFlowStep, StallingRunsTheClockTenTimesFaster)
{
	TrickFlow flow = ActiveFlow();
	flow.fStallTime = 5.5f;
	VL::Vec3 v3Previous(0.0f, 0.0f, 5.0f);
	TrickFlow_Step(flow, v3Previous, Rolling(5.0f, 2, 0x3));
	EXPECT_FLOAT_EQ(flow.fFlowTime, 0.16f);
	// Going in at exactly 5.0 is not stalling yet: the clock gains the ordinary 0.016 on top of
	// the 0.16 from the step before.
	flow.fStallTime = 5.0f;
	TrickFlow_Step(flow, v3Previous, Rolling(5.0f, 2, 0x3));
	EXPECT_FLOAT_EQ(flow.fFlowTime, 0.176f);
}

TEST(TrickFlowStep, StallTimeByHowTheBoardRolls)
{
	struct Case { const char* szName; TrickFlowStepInput in; float fBefore; float fAfter; };
	TrickFlowStepInput air = Rolling(5.0f, 0, 0);
	TrickFlowStepInput buffered = Rolling(5.0f, 4, 0xf);
	buffered.nTrickBufferSize = 1;
	// The net change per step is +0.096 on four wheels at speed 5, +0.016 at 12 and -0.008 on two
	// wheels. The cap of 7 is applied before the subtraction, so 8.0 becomes 7 - 0.008 = 6.992.
	// Air or a trick in the buffer clears the stall time at once.
	const Case cases[] = {
		{"four wheels at 5", Rolling(5.0f, 4, 0xf), 1.0f, 1.096f},
		{"two wheels at 5", Rolling(5.0f, 2, 0x3), 1.0f, 0.992f},
		{"two wheels capped first", Rolling(5.0f, 2, 0x3), 8.0f, 6.992f},
		{"standing still", Rolling(0.5f, 4, 0xf), 1.0f, 1.0f + 0.016f + 0.16f - 0.008f},
		{"fast on four wheels", Rolling(12.0f, 4, 0xf), 1.0f, 1.016f},
		{"in the air", air, 3.0f, 0.0f},
		{"a trick in the combo", buffered, 3.0f, 0.0f},
	};
	for (const Case& c : cases)
	{
		TrickFlow flow = ActiveFlow();
		flow.fStallTime = c.fBefore;
		VL::Vec3 v3Previous = c.in.v3Velocity;
		EXPECT_FALSE(TrickFlow_Step(flow, v3Previous, c.in)) << c.szName;
		EXPECT_NEAR(flow.fStallTime, c.fAfter, 1e-5f) << c.szName;
	}
}

TEST(TrickFlowStep, SharpTurnOrStopOnLevelGroundEndsTheRun)
{
	struct Case { const char* szName; VL::Vec3 v3Now; VL::Vec3 v3Up; bool bGrinding; bool bEnds; };
	const VL::Vec3 v3Level(0.0f, 1.0f, 0.0f);
	// From (0, 0, 5), the turn of about 31 degrees passes and the one of 45 degrees ends the run.
	// The sloped up vector still has unit length, but its y of 0.9 no longer counts as level, so
	// even a right-angle turn is allowed.
	const Case cases[] = {
		{"straight on", VL::Vec3(0.0f, 0.0f, 5.0f), v3Level, false, false},
		{"gentle turn", VL::Vec3(3.0f, 0.0f, 5.0f), v3Level, false, false},
		{"sharp turn", VL::Vec3(5.0f, 0.0f, 5.0f), v3Level, false, true},
		{"stop", VL::Vec3(0.0f, 0.0f, 0.0f), v3Level, false, true},
		{"stop while grinding", VL::Vec3(0.0f, 0.0f, 0.0f), v3Level, true, false},
		{"turn on a slope", VL::Vec3(5.0f, 0.0f, 0.0f), VL::Vec3(0.0f, 0.9f, 0.43589f), false, false},
	};
	for (const Case& c : cases)
	{
		TrickFlow flow = ActiveFlow();
		TrickFlowStepInput in = Rolling(0.0f, 4, 0xf);
		in.v3Velocity = c.v3Now;
		in.v3BoardUp = c.v3Up;
		in.bGrinding = c.bGrinding;
		VL::Vec3 v3Previous(0.0f, 0.0f, 5.0f);
		EXPECT_EQ(TrickFlow_Step(flow, v3Previous, in), c.bEnds) << c.szName;
		// The rest of the step still runs.
		EXPECT_FLOAT_EQ(flow.fFlowTime, 0.016f) << c.szName;
		EXPECT_EQ(v3Previous.x, c.v3Now.x) << c.szName;
	}
}

TEST(TrickFlowStep, NearTheEndTheClockCreepsInTheAir)
{
	TrickFlow flow = ActiveFlow();
	// This close to 30 an airborne step adds only 0.00016, a hundredth of the usual amount, and
	// leaves the stall time alone instead of clearing it.
	flow.fFlowTime = 29.895f;
	flow.fStallTime = 2.0f;
	VL::Vec3 v3Previous(0.0f, 0.0f, 5.0f);
	TrickFlowStepInput in = Rolling(5.0f, 0, 0);
	EXPECT_FALSE(TrickFlow_Step(flow, v3Previous, in));
	EXPECT_FLOAT_EQ(flow.fFlowTime, 29.895f + 0.00016f);
	EXPECT_FLOAT_EQ(flow.fStallTime, 2.0f);
	in.bTrickUnderWay = true;
	in.nWheelsOnGround = 4;
	EXPECT_FALSE(TrickFlow_Step(flow, v3Previous, in));
	EXPECT_FLOAT_EQ(flow.fStallTime, 2.0f);
	// 29.9999 + 0.00016 passes 30, so the run ends even at the slow rate, and the clock is clamped
	// to 30.
	flow.fFlowTime = 29.9999f;
	EXPECT_TRUE(TrickFlow_Step(flow, v3Previous, in));
	EXPECT_FLOAT_EQ(flow.fFlowTime, 30.0f);
}

TEST(TrickFlowStep, StateTimerRunsWhileATruckIsDown)
{
	struct Case { uint32_t nMask; bool bGrinding; float fTimer; };
	// The wheel count stays at 2, so the mask decides: 0x3 and 0xc are full pairs, while 0x5 takes
	// one wheel from each and does not count. Grinding stops the timer even with all four bits
	// set.
	for (const Case& c : {Case{0x3, false, 0.016f}, Case{0xc, false, 0.016f}, Case{0x5, false, 0.0f},
			 Case{0xf, true, 0.0f}})
	{
		TrickFlow flow = ActiveFlow();
		TrickFlowStepInput in = Rolling(5.0f, 2, c.nMask);
		in.bGrinding = c.bGrinding;
		VL::Vec3 v3Previous = in.v3Velocity;
		TrickFlow_Step(flow, v3Previous, in);
		EXPECT_FLOAT_EQ(flow.fStateTimer, c.fTimer) << c.nMask;
	}
}

TEST(TrickFlowStep, InactiveRunOnlyKeepsTheVelocity)
{
	TrickFlow flow;
	VL::Vec3 v3Previous;
	EXPECT_FALSE(TrickFlow_Step(flow, v3Previous, Rolling(0.0f, 4, 0xf)));
	EXPECT_FLOAT_EQ(flow.fFlowTime, 0.0f);
	// The velocity has to be kept while inactive too, or the first step of a new run would be
	// compared with an old one.
	EXPECT_FALSE(TrickFlow_Step(flow, v3Previous, Rolling(7.0f, 4, 0xf)));
	EXPECT_FLOAT_EQ(v3Previous.z, 7.0f);
}
