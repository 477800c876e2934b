#include "engine/Geometry.h"

#include <gtest/gtest.h>

#include <array>
#include <ostream>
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
