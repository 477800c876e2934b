#include "engine/Collision.h"
#include "engine/CollisionObjectCachedPolyData.h"
#include "engine/CollisionObjectCachedPolyDataContacts.h"
#include "engine/CollisionShared.h"

#include "support/EngineTestFixture.h"

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace
{

using VL::Collision;
using VL::Vec3;
using Polygon = VL::CollisionObjectCachedPolyData::Polygon;

bool Record(Collision& contact, void* pUser)
{
	static_cast<std::vector<Collision>*>(pUser)->push_back(contact);
	return true;
}

// Which candidates survive the processing at the end of a test: the unit square (0..1 in x and z,
// normal +y) and its neighbour across the edge z = 0 make the candidates by hand.
class CachedPolyDataContacts : public EngineTestFixture
{
protected:
	CachedPolyDataContacts()
	{
		cache.Initialise(1024);
		Vec3 const pv3Square[4] = {Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(1, 0, 1), Vec3(0, 0, 1)};
		int32_t const pnCorners[4] = {0, 1, 2, 3};
		cache.AddPolygon(7, 0, Vec3(0, 1, 0), 4, pnCorners, pv3Square);
		callData.pfnNewCollision = Record;
		callData.pUserData = &contacts;
		callData.pCollisionObjectB = &cache;
		VL::g_narrowPhaseDrops = VL::NarrowPhaseDrops();
		VL::CollisionObjectCachedPolyData_ResetCollisionLists();
	}

	Polygon const* Square() const { return cache.GetPolygon(0); }

	std::vector<Collision> const& Process()
	{
		VL::CollisionObjectCachedPolyData_ProcessPointAndEdgeCollisions(&callData);
		EXPECT_EQ(VL::CollisionObjectCachedPolyData_GetNumListEntries(), 0) << "the processing empties every list";
		for (Collision const& contact : contacts)
		{
			EXPECT_EQ(contact.nFlags, VL::k_nCollisionKindContact);
			EXPECT_EQ(contact.fFriction, 1.0f);
			EXPECT_EQ(contact.nAttributeA, 0);
		}
		return contacts;
	}

	VL::CollisionObjectCachedPolyData cache;
	VL::CollisionCallData callData;
	std::vector<Collision> contacts;
};

// An edge candidate of the edge (0,0,0)-(1,0,0), as a polygon on either side would make it.
void AddEdge(bool bReversed, int32_t nList, Vec3 const& v3Point = Vec3(0.5f, 0, 0))
{
	Vec3 const a(0, 0, 0);
	Vec3 const b(1, 0, 0);
	VL::CollisionObjectCachedPolyData_AddEdgeCollision(0.25f, 0.1f, 5, bReversed ? b : a, bReversed ? a : b, v3Point,
		Vec3(0, 0.6f, -0.8f), nList);
}

struct EdgeCase
{
	char const* szName;
	int32_t nSecondList;   // -1: no second candidate
	int32_t nDisallowList;   // -1: no disallowed edge
	bool bDisallowReversed;
	size_t nExpected;
};

void PrintTo(EdgeCase const& c, std::ostream* pOut)
{
	*pOut << c.szName;
}

class CachedPolyDataEdges : public EngineTestFixtureT<::testing::TestWithParam<EdgeCase>>
{
};

TEST_P(CachedPolyDataEdges, SurviveOnlyAsAnUncoveredRidge)
{
	std::vector<Collision> contacts;
	VL::CollisionObjectCachedPolyData cache;
	cache.Initialise(256);
	VL::CollisionCallData callData;
	callData.pfnNewCollision = Record;
	callData.pUserData = &contacts;
	callData.pCollisionObjectB = &cache;
	VL::CollisionObjectCachedPolyData_ResetCollisionLists();

	EdgeCase const& c = GetParam();
	AddEdge(false, 1);
	if (c.nSecondList >= 0)
		AddEdge(true, c.nSecondList);
	if (c.nDisallowList >= 0)
		VL::CollisionObjectCachedPolyData_DisallowEdgeCollision(Vec3(c.bDisallowReversed ? 1.0f : 0.0f, 0, 0),
			Vec3(c.bDisallowReversed ? 0.0f : 1.0f, 0, 0), c.nDisallowList);
	VL::CollisionObjectCachedPolyData_ProcessPointAndEdgeCollisions(&callData);
	EXPECT_EQ(VL::CollisionObjectCachedPolyData_GetNumListEntries(), 0);
	ASSERT_EQ(contacts.size(), c.nExpected);
	for (Collision const& contact : contacts)
	{
		EXPECT_EQ(contact.v3Position, Vec3(0.5f, 0, 0));
		EXPECT_EQ(contact.v3Normal, Vec3(0, 0.6f, -0.8f));
		EXPECT_EQ(contact.fFraction, 0.25f);
		EXPECT_EQ(contact.fDistance, 0.1f);
		EXPECT_EQ(contact.nAttributeB, 5);
	}
}

INSTANTIATE_TEST_SUITE_P(Candidates, CachedPolyDataEdges,
	::testing::Values(EdgeCase{"AloneItIsABorder", -1, -1, false, 0u},
		// Both neighbours walk the shared edge in opposite directions; it is stored the same way.
		EdgeCase{"TwoPolygonsMakeARidge", 1, -1, false, 2u},
		EdgeCase{"ACoveringPolygonCancelsTheRidge", 1, 1, false, 0u},
		EdgeCase{"TheCoverMayWalkTheEdgeEitherWay", 1, 1, true, 0u},
		EdgeCase{"ACoverInAnotherListCountsNot", 1, 0, false, 2u},
		EdgeCase{"CandidatesOfTwoListsAreNoPair", 2, -1, false, 0u}),
	[](::testing::TestParamInfo<EdgeCase> const& info) { return std::string(info.param.szName); });

TEST_F(CachedPolyDataContacts, EdgeCandidatesPairWithinTheirTolerance)
{
	// A point 0.0009 away (squared 8.1e-7) still pairs; 0.0011 away (squared 1.21e-6) does not.
	AddEdge(false, 0);
	AddEdge(true, 0, Vec3(0.5009f, 0, 0));
	EXPECT_EQ(Process().size(), 2u);
	contacts.clear();
	AddEdge(false, 0);
	AddEdge(true, 0, Vec3(0.5011f, 0, 0));
	EXPECT_EQ(Process().size(), 0u);
}

TEST_F(CachedPolyDataContacts, AFanSharingAVertexReportsEveryFaceLikeVertexContact)
{
	// The normal points inside both edges at the corner: the contact behaves as a face contact, takes
	// the polygon's normal, and is kept although its vertex is now listed as covered.
	for (int n = 0; n < 3; ++n)
		VL::CollisionObjectCachedPolyData_AddPointCollision(0.0f, 0.05f, Square(), 0, true, Vec3(0, 0, 0),
			Vec3(0, 0, 0), Vec3(0.1f, 0.99f, 0.1f).GetNormalised());
	std::vector<Collision> const& result = Process();
	ASSERT_EQ(result.size(), 3u);
	for (Collision const& contact : result)
	{
		EXPECT_EQ(contact.v3Normal, Vec3(0, 1, 0));
		EXPECT_EQ(contact.fDistance, 0.05f);
		EXPECT_EQ(contact.nAttributeB, 7);
	}
}

TEST_F(CachedPolyDataContacts, AVertexOverAnEdgeTurnsIntoAnEdgeContact)
{
	// Outside the edge z = 0 and leaning along it towards (1, 0, 0): the normal loses its component
	// along the edge. The plain candidate of the same vertex is dropped for it.
	Vec3 const v3Leaning = Vec3(1, 1, -1).GetNormalised();
	VL::CollisionObjectCachedPolyData_AddPointCollision(0.0f, 0.05f, Square(), 0, false, Vec3(0, 0, 0), Vec3(0, 0, 0),
		v3Leaning);
	VL::CollisionObjectCachedPolyData_AddPointCollision(0.0f, 0.05f, Square(), 0, true, Vec3(0, 0, 0), Vec3(0, 0, 0),
		v3Leaning);
	std::vector<Collision> const& result = Process();
	ASSERT_EQ(result.size(), 1u);
	EXPECT_NEAR(VL::Distance(result[0].v3Normal, Vec3(0, 1, -1).GetNormalised()), 0.0f, 1e-6f);
}

TEST_F(CachedPolyDataContacts, CoveredVerticesAreDroppedByPosition)
{
	Vec3 const v3Leaning = Vec3(1, 1, -1).GetNormalised();
	// A face covers the vertex: its plain and edge-turned candidates go.
	VL::CollisionObjectCachedPolyData_DisallowPointCollision(Vec3(0, 0, 0));
	VL::CollisionObjectCachedPolyData_AddPointCollision(0.0f, 0.05f, Square(), 0, false, Vec3(0, 0, 0), Vec3(0, 0, 0),
		Vec3(0, 1, 0));
	VL::CollisionObjectCachedPolyData_AddPointCollision(0.0f, 0.05f, Square(), 0, true, Vec3(0, 0, 0), Vec3(0, 0, 0),
		v3Leaning);
	// 1e-4 away (squared 1e-8) is another vertex.
	VL::CollisionObjectCachedPolyData_AddPointCollision(0.0f, 0.05f, Square(), 1, false, Vec3(0.0001f, 0, 0),
		Vec3(0.0001f, 0, 0), Vec3(0, 1, 0));
	std::vector<Collision> const& result = Process();
	ASSERT_EQ(result.size(), 1u);
	EXPECT_EQ(result[0].v3Position, Vec3(0.0001f, 0, 0));
}

TEST_F(CachedPolyDataContacts, ANeighbourLyingAlongTheEdgeCancelsTheEdgeTurn)
{
	// A triangle across z = 0 with a sharp corner at the origin. The normal leans out over the
	// square's edge z = 0 but into the triangle along that same edge, so the triangle declares the
	// pair (origin, edge towards (1, 0, 0)) covered and the square's edge turn goes; the triangle's
	// own turn along its other edge stays.
	Vec3 const pv3Triangle[3] = {Vec3(0, 0, 0), Vec3(1, 0, -1), Vec3(1, 0, 0)};
	int32_t const pnCorners[3] = {0, 1, 2};
	cache.AddPolygon(8, 1, Vec3(0, 1, 0), 3, pnCorners, pv3Triangle);
	Polygon const* pTriangle = cache.GetPolygon(1);
	Vec3 const v3Leaning = Vec3(1, 1, -2).GetNormalised();
	VL::CollisionObjectCachedPolyData_AddPointCollision(0.0f, 0.05f, Square(), 0, true, Vec3(0, 0, 0), Vec3(0, 0, 0),
		v3Leaning);
	VL::CollisionObjectCachedPolyData_AddPointCollision(0.0f, 0.05f, pTriangle, 0, true, Vec3(0, 0, 0), Vec3(0, 0, 0),
		v3Leaning);
	std::vector<Collision> const& result = Process();
	ASSERT_EQ(result.size(), 1u);
	EXPECT_NEAR(VL::Distance(result[0].v3Normal, Vec3(-1, 2, -1).GetNormalised()), 0.0f, 1e-6f);
	EXPECT_EQ(result[0].nAttributeB, 8);
}

TEST_F(CachedPolyDataContacts, FullListsDropTheRestAndCountIt)
{
	for (int n = 0; n < 40; ++n)
		VL::CollisionObjectCachedPolyData_AddPointCollision(0.0f, 0.05f, Square(), 2, false,
			Vec3(2.0f + (float)n, 0, 0), Vec3(2.0f + (float)n, 0, 0), Vec3(0, 1, 0));
	for (int n = 0; n < 35; ++n)
		VL::CollisionObjectCachedPolyData_DisallowEdgeCollision(Vec3((float)n, 5, 0), Vec3((float)n, 6, 0), 2);
	EXPECT_EQ(Process().size(), 32u);
	EXPECT_EQ(VL::g_narrowPhaseDrops.nPointCollisions, 8);
	EXPECT_EQ(VL::g_narrowPhaseDrops.nDisallowedEdges, 3);
}

} // namespace
