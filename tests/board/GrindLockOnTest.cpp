/*
 * Checks which kind of grind a truck gets, how far the board leans on an edge, the nearest-edge
 * query and the limiter for speed towards an edge. The truck tests place the board in a
 * GrindScene, set the global g_grindState and call FindFrontOrBackTruckGrind, which returns the
 * kind, writes the truck's point to its second argument and leaves the lean in g_grindState. The
 * query and the limiter get their input as arguments.
 */
#include "board/GrindLockOn.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/GrindScene.h"

namespace
{

using VL::Vec3;

constexpr float k_fDegree = 3.14159265f / 180.0f;

// Travel in the board's plan at fDegrees off its long axis, forwards or backwards.
Vec3 Travel(float fDegrees, bool bForward, float fSpeed = 10.0f)
{
	// Backwards turns the whole vector round, so the angle belongs to the line of travel: 12
	// degrees backwards is (-2.08, 0, -9.78).
	const float a = fDegrees * k_fDegree;
	const float s = bForward ? fSpeed : -fSpeed;
	return Vec3(std::sin(a) * s, 0.0f, std::cos(a) * s);
}

// The board pitched nose down by fDegrees about its x axis.
VL::Mat33 NoseDown(float fDegrees)
{
	// The third axis gets y = -sin(fDegrees), and this sine is the tilt meant in the cases below:
	// 8.685 degrees give 0.151.
	const float p = -fDegrees * k_fDegree;
	return VL::Mat33(Vec3(1.0f, 0.0f, 0.0f), Vec3(0.0f, std::cos(p), -std::sin(p)), Vec3(0.0f, std::sin(p), std::cos(p)));
}

struct TruckCase
{
	const char* szName;
	Vec3 v3Velocity;
	float fNoseDown;
	int32_t eGrind;
	int32_t nSteps;
	bool bBack;
	int nKind;
};

class TruckGrind : public ::testing::TestWithParam<TruckCase>
{
protected:
	GrindScene scene;
};

// No edge in the park: the kind comes from the travel against the truck's facing.
TEST_P(TruckGrind, FollowsTheTravelAgainstTheTrucksFacing)
{
	const TruckCase& c = GetParam();
	scene.Place(Vec3(0.0f, 2.0f, 0.0f), c.v3Velocity, NoseDown(c.fNoseDown));
	// g_grindState is global and affects the choice, so both values are set in each case, even to
	// 0.
	g_grindState.eGrind = c.eGrind;
	g_grindState.nSteps = c.nSteps;
	Vec3 v3Truck;
	EXPECT_EQ(FindFrontOrBackTruckGrind(c.bBack, v3Truck), c.nKind) << c.szName;
}

// A small angle gives 13 along the truck's facing and 2 against it. Past the limit, which depends
// on eGrind, the sign of the angle picks a pair and the tilt one of its two kinds: 14 or 15 and 16
// or 17 forwards, 12 or 11 and 9 or 10 backwards, the first of each for a tilt above 0.1. From 16
// steps on the present kind holds longer: 15 up to 0.2, 14 down to 0.
INSTANTIATE_TEST_SUITE_P(Cases, TruckGrind, ::testing::Values(
	TruckCase{"too slow", Vec3(0.005f, 0.0f, 0.0f), 0.0f, 0, 0, false, 2},
	TruckCase{"7 degrees forward", Travel(7.0f, true), 0.0f, 0, 0, false, 13},
	TruckCase{"7 degrees, 5 degree limit, level", Travel(7.0f, true), 0.0f, 10, 0, false, 15},
	TruckCase{"7 degrees, 5 degree limit, tilted", Travel(7.0f, true), 15.0f, 10, 0, false, 14},
	TruckCase{"-7 degrees, 5 degree limit, level", Travel(-7.0f, true), 0.0f, 10, 0, false, 17},
	TruckCase{"-7 degrees, 5 degree limit, tilted", Travel(-7.0f, true), 15.0f, 10, 0, false, 16},
	TruckCase{"12 degrees backward, 15 degree limit", Travel(12.0f, false), 0.0f, 2, 0, false, 2},
	TruckCase{"12 degrees backward, level", Travel(12.0f, false), 0.0f, 0, 0, false, 11},
	TruckCase{"12 degrees backward, tilted", Travel(12.0f, false), 15.0f, 0, 0, false, 12},
	TruckCase{"-12 degrees backward, level", Travel(-12.0f, false), 0.0f, 0, 0, false, 10},
	TruckCase{"-12 degrees backward, tilted", Travel(-12.0f, false), 15.0f, 0, 0, false, 9},
	TruckCase{"back truck, travelling backward", Travel(7.0f, false), 0.0f, 0, 0, true, 13},
	// Tilt 0.15: past the threshold of 0.1, short of 0.2.
	TruckCase{"before 16 steps no hysteresis", Travel(7.0f, true), 8.685f, 15, 15, false, 14},
	TruckCase{"from 16 steps the second kind holds", Travel(7.0f, true), 8.685f, 15, 16, false, 15},
	// Tilt 0.05: short of 0.1, past 0.
	TruckCase{"from 16 steps the first kind holds", Travel(7.0f, true), 2.89f, 14, 16, false, 14},
	TruckCase{"the first kind without the hysteresis", Travel(7.0f, true), 2.89f, 14, 15, false, 15}));

TEST(TruckGrindPoint, IsTheTrucksMiddleOrTheBoardWhenTooSlow)
{
	GrindScene scene;
	scene.Place(Vec3(1.0f, 2.0f, 3.0f), Travel(0.0f, true));
	Vec3 v3Truck;
	FindFrontOrBackTruckGrind(true, v3Truck);
	// The truck's middle lies 0.73 below and 1.85 behind the board: 2 - 0.73 = 1.27 and 3 - 1.85 =
	// 1.15.
	EXPECT_NEAR((v3Truck - Vec3(1.0f, 1.27f, 1.15f)).Length(), 0.0f, 1e-5f);
	scene.Place(Vec3(1.0f, 2.0f, 3.0f), Vec3());
	FindFrontOrBackTruckGrind(true, v3Truck);
	EXPECT_EQ(v3Truck, Vec3(1.0f, 2.0f, 3.0f));
}

struct LeanCase
{
	const char* szName;
	float fEdgeDegrees;   // the edge's direction off the board's axis
	bool bReversed;       // the edge stored from its far end
	bool bBack;
	uint32_t nType;
	int nKind;
	float fLean;
};

class TruckLean : public ::testing::TestWithParam<LeanCase> {};

// The board at the origin moving along an edge that runs under the truck at nSteps 10.
TEST_P(TruckLean, LeansOnLedgesAndCopings)
{
	const LeanCase& c = GetParam();
	GrindScene scene;
	const float a = c.fEdgeDegrees * k_fDegree;
	const Vec3 e(std::sin(a), 0.0f, std::cos(a));
	const Vec3 v3Truck(0.0f, -0.73f, c.bBack ? -1.85f : 1.85f);
	Vec3 p0 = v3Truck + Vec3(0.2f, 0.0f, 0.0f) - e * 5.0f;
	Vec3 p1 = v3Truck + Vec3(0.2f, 0.0f, 0.0f) + e * 5.0f;
	if (c.bReversed)
		std::swap(p0, p1);
	scene.Edges({{c.nType, p0, p1}});
	scene.Place(Vec3(), e * 10.0f);
	g_grindState.nSteps = 10;
	// A value that no case expects, so a lean of 0 has to be written by the call.
	g_grindState.fLean = 9.0f;
	Vec3 v3Point;
	EXPECT_EQ(FindFrontOrBackTruckGrind(c.bBack, v3Point), c.nKind) << c.szName;
	EXPECT_NEAR(g_grindState.fLean, c.fLean, 1e-6f) << c.szName;
}

// In the angled cases the edge passes x = 0.2 at the truck. Level with the board's middle it lies
// at 0.2 + 1.85 x tan(12 degrees) = 0.593 for -12 degrees and at -0.193 for 12, so the board is on
// opposite sides of it.
INSTANTIATE_TEST_SUITE_P(Cases, TruckLean, ::testing::Values(
	LeanCase{"ledge", 0.0f, false, false, 0x1000000, 13, 0.02f},
	LeanCase{"coping", 0.0f, false, false, 0x4000000, 13, 0.02f},
	LeanCase{"rail without the bits", 0.0f, false, false, 0x20000, 13, 0.0f},
	LeanCase{"edge stored the other way", 0.0f, true, false, 0x1000000, 13, -0.02f},
	LeanCase{"back truck", 0.0f, false, true, 0x1000000, 2, 0.02f},
	LeanCase{"back truck, edge the other way", 0.0f, true, true, 0x1000000, 2, -0.02f},
	LeanCase{"angled kind, board on the far side", -12.0f, false, false, 0x1000000, 17, 0.1f},
	LeanCase{"angled kind, board on the near side", 12.0f, false, false, 0x1000000, 15, 0.02f}));

TEST(GrindEdgeQuery, FindsTheNearestEdgeWithinTheLimitOnly)
{
	GrindScene scene;
	EXPECT_EQ(GrindEdge_FindClosest(&scene.park, Vec3(), 5.0f, 25.0f), nullptr) << "a park without edges";
	EXPECT_EQ(GrindEdge_FindClosest(nullptr, Vec3(), 5.0f, 25.0f), nullptr);
	scene.Edges({{1, Vec3(2.0f, 0.0f, -5.0f), Vec3(2.0f, 0.0f, 5.0f)}, {2, Vec3(-1.5f, 0.0f, -5.0f), Vec3(-1.5f, 0.0f, 5.0f)}});
	const World::GrindEdge* pEdge = GrindEdge_FindClosest(&scene.park, Vec3(), 5.0f, 25.0f);
	ASSERT_NE(pEdge, nullptr);
	EXPECT_EQ(pEdge->nType, 2u);
	// The limit is compared with the squared distance: 1.5 x 1.5 = 2.25 is more than 2.
	EXPECT_EQ(GrindEdge_FindClosest(&scene.park, Vec3(), 5.0f, 2.0f), nullptr) << "1.5 is beyond a limit of 2 squared";
}

struct ApproachCase
{
	float fBeforeLine;   // the point's distance before the edge line (negative: beyond it)
	float fSpeedLeft;
};

class ApproachLimiter : public ::testing::TestWithParam<ApproachCase> {};

// An edge along z through the origin, approached along +x at 30 with an allowance of 3.
TEST_P(ApproachLimiter, KeepsThePointWithinTheAllowanceOfTheLine)
{
	Vec3 v(30.0f, 0.0f, 0.0f);
	// The point sits on the -x side, so a distance of -2.9 puts it at x = 2.9, past the line with
	// 3 - 2.9 = 0.1 of the allowance left.
	GrindLockOn_LimitApproach(v, Vec3(-GetParam().fBeforeLine, 0.0f, 0.0f), Vec3(), Vec3(0.0f, 0.0f, 1.0f), 3.0f, -70.35487f);
	EXPECT_NEAR(v.x, GetParam().fSpeedLeft, 1e-4f);
	EXPECT_FLOAT_EQ(v.y, 0.0f);
	EXPECT_FLOAT_EQ(v.z, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Cases, ApproachLimiter, ::testing::Values(
	ApproachCase{20.0f, 30.0f},      // far off: untouched
	ApproachCase{2.0f, 24.0f},       // a fifth of the approach removed
	ApproachCase{-2.9f, 6.0f}));     // 0.1 of the allowance left: 60 x 0.1

TEST(ApproachLimiter, LeavesTravelAlongTheEdgeAlone)
{
	// The point is close enough for an approach to be slowed, but this velocity has no part
	// towards the line.
	Vec3 v(0.0f, 0.0f, 30.0f);
	GrindLockOn_LimitApproach(v, Vec3(-1.0f, 0.0f, 0.0f), Vec3(), Vec3(0.0f, 0.0f, 1.0f), 3.0f, -70.35487f);
	EXPECT_EQ(v, Vec3(0.0f, 0.0f, 30.0f));
}

}   // namespace
