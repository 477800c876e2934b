#include "engine/Geometry.h"

#include "engine/ConvexAgainstCachedPolyData.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>

namespace
{

using VL::Vec3;

enum class eTest
{
	PointAgainstSphere,
	SphereAgainstLine,
	EdgeAgainstEdge,
	LineAgainstCapsule,
	ClosestPoints,
	ClosestPointsUnClamped,
	DistanceToLineSqrd,
};

// One case of one function: the leading points in the function's order, the radius where it takes
// one, and what must come out. For the closest-point functions v3Point and v3Normal hold the two
// output points; for the distance fT holds the squared distance.
struct GeometryCase
{
	char const* szName;
	eTest eFunction;
	std::array<Vec3, 6> pv3In;
	float fRadius = 0.0f;
	bool bHit = false;
	float fT = 0.0f;
	Vec3 v3Point = VL::k_v3Zero;
	Vec3 v3Normal = VL::k_v3Zero;
};

class Geometry : public ::testing::TestWithParam<GeometryCase>
{
};

constexpr float k_fTolerance = 1e-5f;

TEST_P(Geometry, FollowsTheRules)
{
	GeometryCase const& c = GetParam();
	std::array<Vec3, 6> const& p = c.pv3In;
	// Outputs start at a marker so that a miss can be shown to leave them alone.
	Vec3 const v3Marker(-99.0f, -99.0f, -99.0f);
	float t = -99.0f;
	Vec3 v3Point = v3Marker;
	Vec3 v3Normal = v3Marker;
	bool bHit = true;
	switch (c.eFunction)
	{
	case eTest::PointAgainstSphere:
		bHit = VL::Geometry::TestPointMovementAgainstSphere(p[0], p[1], p[2], c.fRadius, t, v3Point, v3Normal);
		break;
	case eTest::SphereAgainstLine:
		bHit = VL::Geometry::TestSphereMovementAgainstLine(p[0], p[1], p[2], p[3], c.fRadius, t, v3Point, v3Normal);
		break;
	case eTest::EdgeAgainstEdge:
		bHit = VL::Geometry::TestEdgeMovementAgainstEdge(p[0], p[1], p[2], p[3], p[4], p[5], t, v3Point, v3Normal);
		break;
	case eTest::LineAgainstCapsule:
		bHit = VL::Geometry::TestLineMovementAgainstCapsule(
			p[0], p[1], p[2], p[3], p[4], p[5], c.fRadius, t, v3Point, v3Normal);
		break;
	case eTest::ClosestPoints:
		VL::Geometry::FindClosestPointOnLineToLine(p[0], p[1], p[2], p[3], v3Point, v3Normal);
		t = c.fT;
		break;
	case eTest::ClosestPointsUnClamped:
		bHit = VL::Geometry::FindClosestPointOnLineToLineUnClamped(p[0], p[1], p[2], p[3], v3Point, v3Normal);
		t = c.fT;
		break;
	case eTest::DistanceToLineSqrd:
		t = VL::Geometry::FindShortestDistanceToLineSqrd(p[0], p[1], p[2]);
		v3Point = c.v3Point;
		v3Normal = c.v3Normal;
		break;
	}

	ASSERT_EQ(bHit, c.bHit);
	if (!bHit)
	{
		if (c.eFunction != eTest::ClosestPointsUnClamped)
		{
			EXPECT_EQ(t, -99.0f);
			EXPECT_EQ(v3Point, v3Marker);
			EXPECT_EQ(v3Normal, v3Marker);
		}
		return;
	}
	EXPECT_NEAR(t, c.fT, k_fTolerance);
	for (int n = 0; n < 3; ++n)
	{
		EXPECT_NEAR(v3Point[n], c.v3Point[n], k_fTolerance) << "point axis " << n;
		EXPECT_NEAR(v3Normal[n], c.v3Normal[n], k_fTolerance) << "normal axis " << n;
	}
}

INSTANTIATE_TEST_SUITE_P(Cases, Geometry,
	::testing::Values(
		// A point moving through a sphere's centre meets the surface first, normal back towards the start.
		GeometryCase{"PointThroughCentre", eTest::PointAgainstSphere, {Vec3(-5, 0, 0), Vec3(5, 0, 0), Vec3(0, 0, 0)},
			1.0f, true, 0.4f, Vec3(-1, 0, 0), Vec3(-1, 0, 0)},
		// Closest distance equal to the radius: touching counts.
		GeometryCase{"PointGrazesSphere", eTest::PointAgainstSphere, {Vec3(-5, 1, 0), Vec3(5, 1, 0), Vec3(0, 0, 0)},
			1.0f, true, 0.5f, Vec3(0, 1, 0), Vec3(0, 1, 0)},
		GeometryCase{"PointPassesSphere", eTest::PointAgainstSphere, {Vec3(-5, 1.001f, 0), Vec3(5, 1.001f, 0)},
			1.0f, false},
		GeometryCase{"PointStartsInsideSphere", eTest::PointAgainstSphere, {Vec3(0.5f, 0, 0), Vec3(5, 0, 0)}, 1.0f,
			false},
		GeometryCase{"PointStopsShortOfSphere", eTest::PointAgainstSphere, {Vec3(-5, 0, 0), Vec3(-2, 0, 0)}, 1.0f,
			false},
		// |D|^2 below 0.0001 counts as not moving even though the path would reach the surface...
		GeometryCase{"PointBarelyMoving", eTest::PointAgainstSphere, {Vec3(-1.00390625f, 0, 0), Vec3(-0.99609375f, 0, 0)},
			1.0f, false},
		// ...and just above it the same start hits.
		GeometryCase{"PointSlowlyMoving", eTest::PointAgainstSphere, {Vec3(-1.0078125f, 0, 0), Vec3(-0.9921875f, 0, 0)},
			1.0f, true, 0.5f, Vec3(-1, 0, 0), Vec3(-1, 0, 0)},

		GeometryCase{"SphereFallsOntoSegment", eTest::SphereAgainstLine,
			{Vec3(0.5f, 3, 0), Vec3(0.5f, -1, 0), Vec3(0, 0, 0), Vec3(1, 0, 0)}, 1.0f, true, 0.5f, Vec3(0.5f, 0, 0),
			Vec3(0, 1, 0)},
		GeometryCase{"SphereMovesAlongSegment", eTest::SphereAgainstLine,
			{Vec3(0, 0.5f, 0), Vec3(3, 0.5f, 0), Vec3(0, 0, 0), Vec3(1, 0, 0)}, 1.0f, false},
		// The contact would lie beyond the segment's end: left to the end-point tests.
		GeometryCase{"SphereFallsBesideSegment", eTest::SphereAgainstLine,
			{Vec3(1.5f, 3, 0), Vec3(1.5f, -1, 0), Vec3(0, 0, 0), Vec3(1, 0, 0)}, 1.0f, false},

		GeometryCase{"EdgeSweepsAcrossEdge", eTest::EdgeAgainstEdge,
			{Vec3(-1, 1, 0), Vec3(1, 1, 0), Vec3(-1, -1, 0), Vec3(1, -1, 0), Vec3(0, 0, -1), Vec3(0, 0, 1)}, 0.0f, true,
			0.5f, Vec3(0, 1, 0), Vec3(0, 1, 0)},
		GeometryCase{"EdgeSweepsPastFixedEdgeEnd", eTest::EdgeAgainstEdge,
			{Vec3(-1, 1, 0), Vec3(1, 1, 0), Vec3(-1, -1, 0), Vec3(1, -1, 0), Vec3(0, 0, 1), Vec3(0, 0, 3)}, 0.0f, false},
		GeometryCase{"EdgeMissesMovingEdgeEnd", eTest::EdgeAgainstEdge,
			{Vec3(1, 1, 0), Vec3(3, 1, 0), Vec3(1, -1, 0), Vec3(3, -1, 0), Vec3(0, 0, -1), Vec3(0, 0, 1)}, 0.0f, false},
		GeometryCase{"EdgeStopsBeforeEdge", eTest::EdgeAgainstEdge,
			{Vec3(-1, 3, 0), Vec3(1, 3, 0), Vec3(-1, 1, 0), Vec3(1, 1, 0), Vec3(0, 0, -1), Vec3(0, 0, 1)}, 0.0f, false},
		// A turning edge: the swept surface is curved and the quadratic picks the root in range.
		GeometryCase{"TurningEdgeAcrossEdge", eTest::EdgeAgainstEdge,
			{Vec3(-1, 1, 0), Vec3(1, 1, 0), Vec3(-1, -1, 0), Vec3(1, 0, 0), Vec3(0, 0, -1), Vec3(0, 0, 1)}, 0.0f, true,
			0.6666667f, Vec3(0, 1, 0), Vec3(0, 1, 0)},

		// The segment falls onto the capsule: its copy pushed out by the radius reaches the axis when
		// the segment is one radius above it. The point is on that copy at its start position.
		GeometryCase{"SegmentFallsOntoCapsule", eTest::LineAgainstCapsule,
			{Vec3(-1, 2, 0), Vec3(1, 2, 0), Vec3(-1, 0, 0), Vec3(1, 0, 0), Vec3(0, 0, -1), Vec3(0, 0, 1)}, 0.5f, true,
			0.75f, Vec3(0, 1.5f, 0), Vec3(0, 1, 0)},
		GeometryCase{"SegmentStopsAboveCapsule", eTest::LineAgainstCapsule,
			{Vec3(-1, 2, 0), Vec3(1, 2, 0), Vec3(-1, 0.6f, 0), Vec3(1, 0.6f, 0), Vec3(0, 0, -1), Vec3(0, 0, 1)}, 0.5f,
			false},
		GeometryCase{"SegmentAlongCapsuleAxis", eTest::LineAgainstCapsule,
			{Vec3(0, 0, -1), Vec3(0, 0, 1), Vec3(0, 0, -2), Vec3(0, 0, 2), Vec3(0, 0, -1), Vec3(0, 0, 1)}, 0.5f, false},

		GeometryCase{"ClosestSkewSegments", eTest::ClosestPoints,
			{Vec3(-1, 0, 0), Vec3(1, 0, 0), Vec3(0, -1, 1), Vec3(0, 1, 1)}, 0.0f, true, 0.0f, Vec3(0, 0, 0),
			Vec3(0, 0, 1)},
		GeometryCase{"ClosestClampedToEnds", eTest::ClosestPoints,
			{Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(3, -1, 1), Vec3(3, 1, 1)}, 0.0f, true, 0.0f, Vec3(1, 0, 0),
			Vec3(3, 0, 1)},
		GeometryCase{"ClosestClampedOnB", eTest::ClosestPoints,
			{Vec3(-1, 0, 0), Vec3(1, 0, 0), Vec3(0.5f, 2, 1), Vec3(0.5f, 4, 1)}, 0.0f, true, 0.0f, Vec3(0.5f, 0, 0),
			Vec3(0.5f, 2, 1)},
		// Collinear and overlapping: the middle of the overlap on b, and its projection on a.
		GeometryCase{"ClosestCollinearOverlap", eTest::ClosestPoints,
			{Vec3(0, 0, 0), Vec3(2, 0, 0), Vec3(1, 0, 0), Vec3(3, 0, 0)}, 0.0f, true, 0.0f, Vec3(1.5f, 0, 0),
			Vec3(1.5f, 0, 0)},
		GeometryCase{"ClosestCollinearOverlapReversed", eTest::ClosestPoints,
			{Vec3(0, 0, 0), Vec3(2, 0, 0), Vec3(3, 1, 0), Vec3(1, 1, 0)}, 0.0f, true, 0.0f, Vec3(1.5f, 0, 0),
			Vec3(1.5f, 1, 0)},
		GeometryCase{"ClosestParallelDisjoint", eTest::ClosestPoints,
			{Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(2, 1, 0), Vec3(3, 1, 0)}, 0.0f, true, 0.0f, Vec3(1, 0, 0),
			Vec3(2, 1, 0)},
		GeometryCase{"ClosestToAPoint", eTest::ClosestPoints,
			{Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0.8f, 1, 0), Vec3(0.8f, 1, 0)}, 0.0f, true, 0.0f, Vec3(1, 0, 0),
			Vec3(0.8f, 1, 0)},

		// The unclamped form gives the point on f first.
		GeometryCase{"UnClampedCrossing", eTest::ClosestPointsUnClamped,
			{Vec3(-1, 0, 0), Vec3(1, 0, 0), Vec3(0.5f, -1, 1), Vec3(0.5f, 1, 1)}, 0.0f, true, 0.0f, Vec3(0.5f, 0, 1),
			Vec3(0.5f, 0, 0)},
		GeometryCase{"UnClampedBeyondEnd", eTest::ClosestPointsUnClamped,
			{Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(3, -1, 1), Vec3(3, 1, 1)}, 0.0f, false},
		GeometryCase{"UnClampedParallel", eTest::ClosestPointsUnClamped,
			{Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(1, 1, 0)}, 0.0f, false},

		GeometryCase{"DistanceBeyondEnd", eTest::DistanceToLineSqrd, {Vec3(5, 1, 0), Vec3(0, 0, 0), Vec3(2, 0, 0)}, 0.0f,
			true, 10.0f},
		GeometryCase{"DistanceBeforeStart", eTest::DistanceToLineSqrd, {Vec3(-1, 0, 0), Vec3(0, 0, 0), Vec3(2, 0, 0)},
			0.0f, true, 1.0f},
		GeometryCase{"DistanceAcross", eTest::DistanceToLineSqrd, {Vec3(1, 2, 0), Vec3(0, 0, 0), Vec3(2, 0, 0)}, 0.0f,
			true, 4.0f},
		GeometryCase{"DistanceToDegenerateSegment", eTest::DistanceToLineSqrd,
			{Vec3(1, 1, 3), Vec3(1, 1, 1), Vec3(1, 1, 1)}, 0.0f, true, 4.0f}),
	[](::testing::TestParamInfo<GeometryCase> const& info) { return std::string(info.param.szName); });

} // namespace

namespace
{

struct AlongLineCase
{
	char const* szName;
	std::array<Vec3, 4> pv3In;   // motion start and end, segment ends
	float fRadius;
	bool bAlong;   // what IsMovementAlongLine says
	bool bHit;     // what the line test says
};

void PrintTo(AlongLineCase const& c, std::ostream* pOut)
{
	*pOut << c.szName;
}

class MovementAlongLine : public ::testing::TestWithParam<AlongLineCase>
{
};

// The sphere-against-polygon sweeps skip the line test when its first check would end it: that check
// must hold for still and sliding motions and let every motion across the segment through, however
// short, when the segment is long enough for the test to work out a time.
TEST_P(MovementAlongLine, IsTheLineTestsFirstCheck)
{
	AlongLineCase const& c = GetParam();
	std::array<Vec3, 4> const& p = c.pv3In;
	EXPECT_EQ(VL::Geometry::IsMovementAlongLine(p[0], p[1], p[2], p[3]), c.bAlong);
	float t = -99.0f;
	Vec3 v3Point;
	Vec3 v3Normal;
	EXPECT_EQ(VL::Geometry::TestSphereMovementAgainstLine(p[0], p[1], p[2], p[3], c.fRadius, t, v3Point, v3Normal), c.bHit);
	if (c.bAlong)
	{
		EXPECT_FALSE(c.bHit) << "the skipped test would have hit";
	}
}

INSTANTIATE_TEST_SUITE_P(Cases, MovementAlongLine,
	::testing::Values(
		AlongLineCase{"Still", {Vec3(0.5f, 0.1f, 0), Vec3(0.5f, 0.1f, 0), Vec3(0, 0, 0), Vec3(1, 0, 0)}, 0.2f, true, false},
		AlongLineCase{"SlidingAlongTheSegment", {Vec3(-1, 0.1f, 0), Vec3(2, 0.1f, 0), Vec3(0, 0, 0), Vec3(1, 0, 0)}, 0.2f, true,
			false},
		AlongLineCase{"ShortStepOntoAShortSegment", {Vec3(0.5f, 0.032f, 0), Vec3(0.5f, 0.027f, 0), Vec3(0, 0, 0), Vec3(1, 0, 0)},
			0.03f, true, false},
		AlongLineCase{"ShortStepOntoALongSegment", {Vec3(0, 0.032f, 0), Vec3(0, 0.027f, 0), Vec3(-50, 0, 0), Vec3(50, 0, 0)},
			0.03f, false, true},
		AlongLineCase{"StepAcrossAShortSegment", {Vec3(0.5f, 1, 0.1f), Vec3(0.5f, -1, 0.1f), Vec3(0, 0, 0), Vec3(1, 0, 0)}, 0.5f,
			false, true},
		AlongLineCase{"StepPastAShortSegment", {Vec3(0.5f, 1, 2), Vec3(0.5f, -1, 2), Vec3(0, 0, 0), Vec3(1, 0, 0)}, 0.5f, false,
			false}),
	[](::testing::TestParamInfo<AlongLineCase> const& info) { return std::string(info.param.szName); });

} // namespace

namespace
{

// Families of moving edges against fixed edges, drawn at random: the hull's path checks four pairs at
// once and skips the swept-edge test for those its checks turn down.
struct EdgeSweepFamily
{
	char const* szName;
	int nKind;
	int nMinHits;   // of 4000 pairs, at least this many hit
};

void PrintTo(EdgeSweepFamily const& family, std::ostream* pOut)
{
	*pOut << family.szName;
}

class EdgeSweepChecks : public ::testing::TestWithParam<EdgeSweepFamily>
{
};

// One pair of a family: the moving edge's ends at the start (p0, p1) and the end (q0, q1), the fixed
// edge (e0, e1).
std::array<Vec3, 6> EdgeSweepPair(int nKind, std::mt19937& random)
{
	std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
	auto point = [&](float fSize) { return Vec3(unit(random), unit(random), unit(random)) * fSize; };
	// Fixed edges along x, along z and along the diagonals of square cells (ties of two axes).
	static Vec3 const pv3Ground[4] = {Vec3(1, 0, 0), Vec3(0, 0, 1), Vec3(1, 0, 1), Vec3(1, 0, -1)};
	Vec3 p0 = point(0.5f);
	Vec3 p1 = p0 + point(0.3f);
	Vec3 v3Move = point(0.05f);
	Vec3 v3Turn = point(0.02f);
	Vec3 e0 = point(0.5f);
	Vec3 e1 = point(0.5f);
	switch (nKind)
	{
	case 1:
		// A hull tipping on the ground: one end at the ground, the other above it, over ground edges.
		p0.y = 0.005f * unit(random);
		p1 = p0 + Vec3(0.4f * unit(random), 0.15f, 0.4f * unit(random));
		v3Move.y = -0.01f * std::fabs(unit(random));
		e0 = Vec3(std::round(4.0f * unit(random)) * 0.25f, 0.0f, std::round(4.0f * unit(random)) * 0.25f);
		e1 = e0 + pv3Ground[std::uniform_int_distribution<int>(0, 3)(random)] * 0.25f;
		break;
	case 2:
		// Nearly parallel to the fixed edge, moving across it.
		e1 = e0 + (p1 - p0) * (1.0f + 0.001f * unit(random)) + point(0.0005f);
		e0 = e0 + (p0 - e0) * 0.5f;
		e1 = e0 + (p1 - p0) + point(0.0005f);
		v3Turn = point(0.00005f);
		break;
	case 3:
		// Moved without turning (the sweep is a parallelogram).
		v3Turn = VL::k_v3Zero;
		break;
	case 4:
		// The fixed edge through the moving edge's end at the end of the step.
		v3Turn = VL::k_v3Zero;
		e0 = p1 + v3Move;
		e1 = e0 + point(0.5f);
		break;
	case 5:
		// Far from the origin.
		p0 += Vec3(1000.0f, 20.0f, -700.0f);
		p1 += Vec3(1000.0f, 20.0f, -700.0f);
		e0 += Vec3(1000.0f, 20.0f, -700.0f);
		e1 += Vec3(1000.0f, 20.0f, -700.0f);
		break;
	default:
		break;
	}
	Vec3 q0 = p0 + v3Move;
	Vec3 q1 = p1 + v3Move + v3Turn;
	if (nKind != 2 && nKind != 4)
	{
		// Through a point of the sweep, or just beyond its sides, and sometimes ending short of it.
		std::uniform_real_distribution<float> around(-0.1f, 1.1f);
		float u = nKind == 1 ? 0.1f * std::fabs(unit(random)) : around(random);
		float t = around(random);
		Vec3 x = p0 + (p1 - p0) * u + (q0 - p0) * t + ((q1 - q0) - (p1 - p0)) * (u * t);
		Vec3 v3Along = nKind == 1 ? pv3Ground[std::uniform_int_distribution<int>(0, 3)(random)] : point(1.0f);
		if (nKind == 1)
			x.y = 0.0f;
		e0 = x - v3Along * (0.5f * around(random));
		e1 = x + v3Along * (0.5f * around(random));
	}
	return {p0, p1, q0, q1, e0, e1};
}

// The four-at-once checks let through every pair the swept-edge test finds, and turn down every pair
// it turns down, but those whose normal it finds too short after all its checks.
TEST_P(EdgeSweepChecks, FourAtOnceAgreeWithTheTest)
{
	EdgeSweepFamily const& family = GetParam();
	std::mt19937 random(1234u + unsigned(family.nKind));
	int nHits = 0;
	for (int nGroup = 0; nGroup < 1000; ++nGroup)
	{
		// The four lanes share the fixed edge, as the hull's path sends them.
		std::array<Vec3, 6> first = EdgeSweepPair(family.nKind, random);
		Vec3 pv3P0[4], pv3P1[4], pv3Q0[4], pv3Q1[4];
		for (int n = 0; n < 4; ++n)
		{
			std::array<Vec3, 6> pair = n == 0 ? first : EdgeSweepPair(family.nKind, random);
			if (family.nKind == 4)
			{
				// Each lane's own end lies on the shared edge's line.
				Vec3 v3Along = first[5] - first[4];
				Vec3 v3Shift = first[4] + v3Along * (0.25f * float(n)) - pair[3];
				for (Vec3* p : {&pair[0], &pair[1], &pair[2], &pair[3]})
					*p += v3Shift;
			}
			pv3P0[n] = pair[0];
			pv3P1[n] = pair[1];
			pv3Q0[n] = pair[2];
			pv3Q1[n] = pair[3];
		}
		uint32_t nBits = VL::CollisionObjectConvex_SweptEdgeChecks4(pv3P0, pv3P1, pv3Q0, pv3Q1, first[4], first[5]);
		for (int n = 0; n < 4; ++n)
		{
			float t = 0.0f;
			Vec3 v3Point;
			Vec3 v3Normal;
			bool bHit = VL::Geometry::TestEdgeMovementAgainstEdge(pv3P0[n], pv3P1[n], pv3Q0[n], pv3Q1[n], first[4], first[5], t,
				v3Point, v3Normal);
			bool bPasses = ((nBits >> n) & 1u) != 0;
			nHits += bHit ? 1 : 0;
			if (bHit)
			{
				EXPECT_TRUE(bPasses) << "group " << nGroup << " lane " << n << ": the test hits";
			}
			else if (bPasses)
			{
				float fNormal = (first[4] - first[5]).Cross(pv3P1[n] - pv3P0[n]).Length();
				EXPECT_LT(fNormal, 0.00001f) << "group " << nGroup << " lane " << n << ": the test misses";
			}
		}
	}
	EXPECT_GE(nHits, family.nMinHits);
}

INSTANTIATE_TEST_SUITE_P(Families, EdgeSweepChecks,
	::testing::Values(EdgeSweepFamily{"Anywhere", 0, 400}, EdgeSweepFamily{"TippingOnGroundEdges", 1, 200},
		EdgeSweepFamily{"NearlyParallel", 2, 1}, EdgeSweepFamily{"MovedWithoutTurning", 3, 150},
		EdgeSweepFamily{"EndingOnTheFixedEdge", 4, 40}, EdgeSweepFamily{"FarFromTheOrigin", 5, 400}),
	[](::testing::TestParamInfo<EdgeSweepFamily> const& info) { return std::string(info.param.szName); });

} // namespace
