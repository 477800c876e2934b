// The swept stages of the cylinder's pair tests, each driven on its own: every case is laid out so
// that the stage under test is the only one that reports, and its expected contacts are worked out
// from the geometry by hand.

#include "engine/CollisionObjectCachedPolyData.h"
#include "engine/CollisionObjectCachedPolyDataContacts.h"
#include "engine/CollisionObjectConvex.h"
#include "engine/CollisionObjectLineList.h"
#include "engine/CylinderVsCachedPolyData.h"
#include "engine/CylinderVsConvex.h"
#include "engine/CylinderVsSphere.h"

#include "CylinderPairTestSupport.h"
#include "support/EngineTestFixture.h"

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace
{

using VL::Collision;
using VL::MFrame;
using VL::Vec3;

struct ExpectedContact
{
	Vec3 v3Point, v3Normal;
	float fFraction;
	float fDepth = 0.0f;
};

bool Matches(Collision const& c, ExpectedContact const& e)
{
	return (c.v3Position - e.v3Point).Length() < 2e-4f && (c.v3Normal - e.v3Normal).Length() < 2e-4f &&
		std::fabs(c.fFraction - e.fFraction) < 2e-4f && std::fabs(c.fDistance - e.fDepth) < 2e-4f;
}

// Every expected contact is reported as often as it is expected, and nothing else is reported.
void ExpectContacts(std::vector<Collision> const& got, std::vector<ExpectedContact> const& expected)
{
	EXPECT_EQ(got.size(), expected.size());
	for (ExpectedContact const& e : expected)
	{
		int nWanted = 0;
		for (ExpectedContact const& other : expected)
			nWanted += (other.v3Point - e.v3Point).Length() == 0.0f && (other.v3Normal - e.v3Normal).Length() == 0.0f &&
					other.fFraction == e.fFraction && other.fDepth == e.fDepth
				? 1
				: 0;
		int n = 0;
		for (Collision const& c : got)
			n += Matches(c, e) ? 1 : 0;
		EXPECT_EQ(n, nWanted) << "expected at " << e.v3Point.x << ", " << e.v3Point.y << ", " << e.v3Point.z
						<< " fraction " << e.fFraction;
	}
	for (Collision const& c : got)
	{
		bool bExpected = false;
		for (ExpectedContact const& e : expected)
			bExpected = bExpected || Matches(c, e);
		EXPECT_TRUE(bExpected) << "unexpected at " << c.v3Position.x << ", " << c.v3Position.y << ", "
							   << c.v3Position.z << " normal " << c.v3Normal.x << ", " << c.v3Normal.y << ", "
							   << c.v3Normal.z << " fraction " << c.fFraction << " depth " << c.fDistance;
	}
}

template <typename Case>
std::string CaseName(::testing::TestParamInfo<Case> const& info)
{
	return info.param.szName;
}

// A cylinder of half length fHalf along its own y axis, turned about z and then moved.
MFrame TurnedAboutZ(float fDegrees, Vec3 const& v3Translation)
{
	return RotationAbout(Vec3(0, 0, 1), fDegrees, v3Translation);
}

// Cases print as their names.
template <typename Case>
void PrintCase(Case const& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

// --- Line list against the cylinder: a segment enters through end B's disc, else end A's, else the side.

struct LineCase
{
	char const* szName;
	Vec3 v3Start, v3End;     // the segment, in the line list's space
	MFrame place;            // the cylinder from (0, 0, 0) to (0, 0, 2), radius 0.5, placed by this
	bool bHit;
	Vec3 v3Point = {}, v3Normal = {};
	float fLineFraction = 0.0f;
};

void PrintTo(LineCase const& c, std::ostream* pStream)
{
	PrintCase(c, pStream);
}

class CylinderAgainstLineSegment : public EngineTestFixtureT<::testing::TestWithParam<LineCase>>
{
};

TEST_P(CylinderAgainstLineSegment, ReportsWhereTheSegmentEnters)
{
	LineCase const& c = GetParam();
	auto* pCylinder = NewCylinder(Vec3(0, 0, 0), Vec3(0, 0, 2), 0.5f);
	auto* pLines = new VL::CollisionObjectLineList();
	pLines->AddLine(Vec3(10, 10, 10), Vec3(11, 10, 10));  // far away: never hits
	pLines->AddLine(c.v3Start, c.v3End);
	PairRecorder recorder(pCylinder, pLines, true);
	// Only the start frame places the cylinder.
	VL::TestCylinderAgainstLineList(c.place, Translation(Vec3(-7, 3, 1)), &recorder.data);
	ASSERT_EQ(recorder.contacts.size(), c.bHit ? 1u : 0u);
	if (c.bHit)
	{
		Collision const& got = recorder.contacts[0];
		EXPECT_EQ(got.nFlags, VL::k_nCollisionKindLineListHit);
		EXPECT_EQ(got.nAttributeB, 1);
		EXPECT_EQ(got.fFraction, 0.0f);
		EXPECT_NEAR(got.fDistance, c.fLineFraction, 1e-4f);
		ExpectNear(got.v3Position, c.v3Point, 1e-4f);
		ExpectNear(got.v3Normal, c.v3Normal, 1e-4f);
	}
	pCylinder->Release();
	pLines->Release();
}

// The cylinder turned to lie along x from (-1, 0, 3) to (1, 0, 3).
MFrame const k_lyingAlongX = RotationAbout(Vec3(0, 1, 0), 90.0f, Vec3(-1, 0, 3));

INSTANTIATE_TEST_SUITE_P(Cases, CylinderAgainstLineSegment,
	::testing::Values(
		// Down through end B's plane half way, 0.1 from its centre.
		LineCase{"DownThroughEndB", Vec3(0.1f, 0, 3), Vec3(0.1f, 0, 1), MFrame(), true, Vec3(0.1f, 0, 2),
			Vec3(0, 0, 1), 0.5f},
		// Slanting through end B: at z = 2 half way, x = 0.2.
		LineCase{"SlantingThroughEndB", Vec3(0, 0, 3), Vec3(0.4f, 0, 1), MFrame(), true, Vec3(0.2f, 0, 2),
			Vec3(0, 0, 1), 0.5f},
		// Up through end A's plane at 4/5 of the way (from z = -2 to 0.5).
		LineCase{"UpThroughEndA", Vec3(0, -0.3f, -2), Vec3(0, -0.3f, 0.5f), MFrame(), true, Vec3(0, -0.3f, 0),
			Vec3(0, 0, -1), 0.8f},
		// Past end B's plane outside its disc (x = 5/6 there), then in through the side at x = 0.5.
		LineCase{"PastEndBIntoTheSide", Vec3(1, 0, 2.5f), Vec3(0, 0, -0.5f), MFrame(), true, Vec3(0.5f, 0, 1),
			Vec3(1, 0, 0), 0.5f},
		// Slanting into the side between the end planes: x = 0.5 half way, where z = 1.
		LineCase{"SlantingIntoTheSide", Vec3(1.5f, 0, 1.5f), Vec3(-0.5f, 0, 0.5f), MFrame(), true,
			Vec3(0.5f, 0, 1), Vec3(1, 0, 0), 0.5f},
		// Parallel to the axis outside the radius: it crosses both end planes beside the discs.
		LineCase{"BesideBothDiscs", Vec3(1, 0, 3), Vec3(1, 0, -1), MFrame(), false},
		// From inside out through end A: leaving never counts.
		LineCase{"LeavingThroughEndA", Vec3(0.1f, 0, 1), Vec3(0.1f, 0, -1), MFrame(), false},
		// The placed cylinder: in through end B's disc, now facing +x, a quarter of the way along.
		LineCase{"PlacedThroughEndB", Vec3(2, 0.1f, 3), Vec3(-2, 0.1f, 3), k_lyingAlongX, true, Vec3(1, 0.1f, 3),
			Vec3(1, 0, 0), 0.25f},
		// The placed cylinder: down into its side, 0.5 above its axis, at 0.45 of the way.
		LineCase{"PlacedIntoTheSide", Vec3(0.3f, 0, 4.4f), Vec3(0.3f, 0, 2.4f), k_lyingAlongX, true,
			Vec3(0.3f, 0, 3.5f), Vec3(0, 0, 1), 0.45f}),
	CaseName<LineCase>);

// --- Cylinder against a convex hull: the axis swept against the reference face's edges, and the face's
// corners swept against the side.

struct HullCase
{
	char const* szName;
	Vec3 v3BoxCentre, v3BoxHalf;  // the hull
	float fHalfLength, fRadius;   // the cylinder from (0, -h, 0) to (0, h, 0)
	MFrame start, end;
	std::vector<ExpectedContact> expected;
};

void PrintTo(HullCase const& c, std::ostream* pStream)
{
	PrintCase(c, pStream);
}

class CylinderSweptAgainstHull : public EngineTestFixtureT<::testing::TestWithParam<HullCase>>
{
};

TEST_P(CylinderSweptAgainstHull, GivesTheSweptContacts)
{
	HullCase const& c = GetParam();
	auto* pHull = new VL::CollisionObjectConvex();
	pHull->InitialiseBox(VL::AABB(c.v3BoxCentre, c.v3BoxHalf));
	auto* pCylinder = NewCylinder(Vec3(0, -c.fHalfLength, 0), Vec3(0, c.fHalfLength, 0), c.fRadius);
	for (bool bMoving : {false, true})
	{
		SCOPED_TRACE(bMoving);
		PairRecorder recorder(pCylinder, pHull, bMoving);
		VL::TestCylinderAgainstConvexObject(c.start, c.end, &recorder.data);
		for (Collision const& got : recorder.contacts)
			ExpectVolumeContact(got);
		// Every case starts clear of the hull: without the moving flag there is nothing.
		ExpectContacts(recorder.contacts, bMoving ? c.expected : std::vector<ExpectedContact>{});
	}
	pCylinder->Release();
	pHull->Release();
}

// sqrt(0.5), and the cosine and sine of 10 degrees.
constexpr float k_fHalfRoot2 = 0.70710678f;

INSTANTIATE_TEST_SUITE_P(Cases, CylinderSweptAgainstHull,
	::testing::Values(
		// Lying along x (radius 0.1) and falling from 0.5 above the top face (0.4 wide) to touching
		// depth 0.1: the axis comes within 0.1 of the two edges it crosses at 0.8 of the step. The
		// routine's point is on the axis pushed down by the radius, at the start; its normal is the
		// face's, as it lies within 0.95 of it.
		HullCase{"LyingFallsAcrossTwoEdges", Vec3(0, -1, 0), Vec3(0.2f, 1, 0.2f), 1.0f, 0.1f,
			TurnedAboutZ(90.0f, Vec3(0, 0.5f, 0)), TurnedAboutZ(90.0f, Vec3(0, 0, 0)),
			{{Vec3(-0.2f, 0.4f, 0), Vec3(0, 1, 0), 0.8f}, {Vec3(0.2f, 0.4f, 0), Vec3(0, 1, 0), 0.8f}}},
		// Leaning at 45 degrees over the edge x = 0.2 (axis along (-1, 1, 0), centre (0.3, 0.3, 0)) and
		// falling by 0.3: the axis is 0.4 / sqrt 2 from the edge and closes on it by 1 / sqrt 2 per
		// unit of fall, so it is within 0.1 after a fall of 0.4 - 0.1 sqrt 2, at (0.4 - 0.1 sqrt 2) / 0.3
		// of the step. The normal (1, 1, 0) / sqrt 2 leans out across the edge and is kept.
		HullCase{"LeaningFallsOntoAnEdge", Vec3(0, -1, 0), Vec3(0.2f, 1, 0.2f), 0.3f, 0.1f,
			TurnedAboutZ(45.0f, Vec3(0.3f, 0.3f, 0)), TurnedAboutZ(45.0f, Vec3(0.3f, 0, 0)),
			{{Vec3(0.2f, 0.25857864f, 0), Vec3(k_fHalfRoot2, k_fHalfRoot2, 0), 0.86192881f}}},
		// Upright (radius 0.1) beside the +z face of a cube 0.4 wide, its axis 0.05 beyond the face's
		// x = 0.2 side, moving from 0.3 to -0.1 off the face: the face corners at x = 0.2 reach the side
		// when 0.0866 (sqrt(0.01 - 0.05^2)) short of the axis in z, at (0.3 - 0.0866) / 0.4 of the
		// step, at their own start-picture position then, with the normal from the axis to them
		// reversed. The axis passes beside the face's edges: no edge contact.
		HullCase{"UprightPassesTwoCorners", Vec3(0, 0, 0), Vec3(0.2f, 0.2f, 0.2f), 1.0f, 0.1f,
			Translation(Vec3(0.25f, 0, 0.5f)), Translation(Vec3(0.25f, 0, 0.1f)),
			{{Vec3(0.2f, 0.2f, 0.41339746f), Vec3(0.5f, 0, 0.8660254f), 0.53349365f},
				{Vec3(0.2f, -0.2f, 0.41339746f), Vec3(0.5f, 0, 0.8660254f), 0.53349365f}}},
		// Lying tilted 30 degrees up towards +x (radius 0.1, half length 1) across the top face (0.4
		// wide), its lower end beside the hull, and falling by 0.4. The axis comes within 0.1 of the
		// edge x = -0.2 first, when 0.1 / cos 30 above it, at 0.29765 of the step; the normal
		// (-sin 30, cos 30, 0) leans out across that edge and is kept, at the routine's point on the
		// axis pushed down by the radius, at the start. It reaches the edge x = 0.2 at 0.875 of the
		// step with the same normal, which there leans into the face and lies 30 degrees from the
		// face's normal, too far to stand for it: nothing. The corners stay 0.2 from the axis and
		// between the end planes, and the ends never cross the face.
		HullCase{"TiltedFallsAcrossTheFace", Vec3(0, -1, 0), Vec3(0.2f, 1, 0.2f), 1.0f, 0.1f,
			TurnedAboutZ(120.0f, Vec3(0, 0.35f, 0)), TurnedAboutZ(120.0f, Vec3(0, -0.05f, 0)),
			{{Vec3(-0.2f, 0.11905989f, 0), Vec3(-0.5f, 0.8660254f, 0), 0.29764973f}}}),
	CaseName<HullCase>);

// --- Cylinder against the polygon cache: the side swept against the polygons' edges, and their corners
// swept against the side.

constexpr uint32_t k_nAttribute = 5;

struct PolygonSpec
{
	Vec3 v3Normal;
	std::vector<Vec3> corners;
};

struct CacheCase
{
	char const* szName;
	std::vector<PolygonSpec> polygons;
	float fHalfLength, fRadius;  // the cylinder from (0, -h, 0) to (0, h, 0)
	MFrame start, end;
	std::vector<ExpectedContact> expected;
};

void PrintTo(CacheCase const& c, std::ostream* pStream)
{
	PrintCase(c, pStream);
}

class CylinderSweptAgainstPolygons : public EngineTestFixtureT<::testing::TestWithParam<CacheCase>>
{
};

TEST_P(CylinderSweptAgainstPolygons, GivesTheSweptContacts)
{
	CacheCase const& c = GetParam();
	VL::CollisionObjectCachedPolyData cache;
	ASSERT_TRUE(cache.Initialise(8192));
	for (size_t i = 0; i < c.polygons.size(); ++i)
	{
		std::vector<int32_t> indices;
		for (size_t k = 0; k < c.polygons[i].corners.size(); ++k)
			indices.push_back((int32_t)k);
		ASSERT_TRUE(cache.AddPolygon(k_nAttribute, (int32_t)i, c.polygons[i].v3Normal.GetNormalised(),
			(int32_t)indices.size(), indices.data(), c.polygons[i].corners.data()));
	}
	auto* pCylinder = NewCylinder(Vec3(0, -c.fHalfLength, 0), Vec3(0, c.fHalfLength, 0), c.fRadius);
	for (bool bMoving : {false, true})
	{
		SCOPED_TRACE(bMoving);
		PairRecorder recorder(pCylinder, &cache, bMoving);
		VL::TestCylinderAgainstCachedPolyData(c.start, c.end, &recorder.data);
		for (Collision const& got : recorder.contacts)
		{
			ExpectVolumeContact(got);
			EXPECT_EQ(got.nAttributeB, (int32_t)k_nAttribute);
		}
		ExpectContacts(recorder.contacts, bMoving ? c.expected : std::vector<ExpectedContact>{});
	}
	pCylinder->Release();
}

// A roof: two slopes of 45 degrees meeting in a ridge along z at the origin.
std::vector<PolygonSpec> Roof()
{
	return {{Vec3(-1, 1, 0), {Vec3(-1, -1, -1), Vec3(0, 0, -1), Vec3(0, 0, 1), Vec3(-1, -1, 1)}},
		{Vec3(1, 1, 0), {Vec3(0, 0, -1), Vec3(1, -1, -1), Vec3(1, -1, 1), Vec3(0, 0, 1)}}};
}

// A flat square 0.4 wide in the plane z = 0.2, facing +z.
std::vector<PolygonSpec> SquareFacingZ()
{
	return {{Vec3(0, 0, 1), {Vec3(-0.2f, 0.2f, 0.2f), Vec3(0.2f, 0.2f, 0.2f), Vec3(0.2f, -0.2f, 0.2f),
							   Vec3(-0.2f, -0.2f, 0.2f)}}};
}

// A flat square 0.4 wide in the plane y = 0.
std::vector<PolygonSpec> SmallSquare()
{
	return {{Vec3(0, 1, 0), {Vec3(-0.2f, 0, -0.2f), Vec3(0.2f, 0, -0.2f), Vec3(0.2f, 0, 0.2f), Vec3(-0.2f, 0, 0.2f)}}};
}

INSTANTIATE_TEST_SUITE_P(Cases, CylinderSweptAgainstPolygons,
	::testing::Values(
		// Lying across the ridge (along x, radius 0.1) and falling from 0.5 above it to 0: the axis
		// comes within 0.1 of the ridge at 0.8 of the step. The normal (0, 1, 0) points out across the
		// ridge for both slopes, so each queues the same edge contact and both are handed over.
		CacheCase{"LyingFallsOntoARidge", Roof(), 0.3f, 0.1f, TurnedAboutZ(90.0f, Vec3(0, 0.5f, 0)),
			TurnedAboutZ(90.0f, Vec3(0, 0, 0)),
			{{Vec3(0, 0.4f, 0), Vec3(0, 1, 0), 0.8f}, {Vec3(0, 0.4f, 0), Vec3(0, 1, 0), 0.8f}}},
		// Tilted 10 degrees up towards +x and falling from 0.5 to 0 onto a lone square. The routine's
		// normal (-sin 10, cos 10, 0) leans into the square across its edge x = 0.2, lies within 0.95 of
		// the square's normal, and is reported at once with the square's normal: the axis, 0.53527 above
		// that edge, must come down to 0.1 / cos 10 above it, at 0.86745 of the step. Across the edge
		// x = -0.2 it leans out: a queued edge contact of a lone polygon, which nothing confirms.
		CacheCase{"TiltedFallsAcrossALoneSquare", SmallSquare(), 0.5f, 0.1f, TurnedAboutZ(100.0f, Vec3(0, 0.5f, 0)),
			TurnedAboutZ(100.0f, Vec3(0, 0, 0)), {{Vec3(0.2f, 0.43372274f, 0), Vec3(0, 1, 0), 0.86744548f}}},
		// Upright (radius 0.1) beside a lone square facing +z, its axis 0.05 beyond the square's edge
		// x = 0.2, moving from 0.3 to -0.1 off the square's plane. Held still, the cylinder sees the
		// corners at x = 0.2 rise by 0.4 and reach its side when 0.0866 (sqrt(0.01 - 0.05^2)) short of
		// the axis in z, at (0.3 - 0.0866) / 0.4 of the step: the contact is on the side facing the
		// corner, the normal from the corner towards the axis. That normal lies along both of the
		// corner's edges or away from them, so each stays a plain corner contact. The axis sweeps the
		// same corners too, but only as edge contacts of a lone polygon, which nothing confirms.
		CacheCase{"UprightPassesTwoCorners", SquareFacingZ(), 1.0f, 0.1f, Translation(Vec3(0.25f, 0, 0.5f)),
			Translation(Vec3(0.25f, 0, 0.1f)),
			{{Vec3(0.2f, 0.2f, 0.41339746f), Vec3(0.5f, 0, 0.8660254f), 0.53349365f},
				{Vec3(0.2f, -0.2f, 0.41339746f), Vec3(0.5f, 0, 0.8660254f), 0.53349365f}}}),
	CaseName<CacheCase>);

} // namespace
