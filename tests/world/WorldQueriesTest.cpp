/*
 * Checks the spatial lookups of a park record on small hand-made data: light from the radiance
 * octree, grind edges near a point, and gaps jumped between named volumes. The octree cases call
 * the world directly, while the edge and gap fixtures build a box tree first and then parse it
 * with the callback under test, which leaves its answer in a query object. The trees refer to
 * elements of the fixtures' vectors, so those vectors are filled before the tree and stay
 * unchanged while it is used. The gap cases also set the global gap count, which their fixture
 * saves and restores.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/AABBTree.h"
#include "support/EngineTestFixture.h"
#include "world/World.h"
#include "world/WorldInfo.h"
#include "world/WorldQueries.h"

namespace
{

// A record that holds only a radiance octree: the root of a 2-cell box [0, 8]^3, whose child k
// exists for the k given, each with light byte 10 + k; the root's light is 1.
World* OctreeWorld(std::initializer_list<int> children)
{
	World* pWorld = new World(3);
	pWorld->pOctreeRoot = new World::OctreeNode();
	pWorld->pOctreeRoot->nLight = 1;
	for (int k : children)
	{
		pWorld->pOctreeRoot->pChildren[k] = new World::OctreeNode();
		pWorld->pOctreeRoot->pChildren[k]->nLight = uint8_t(10 + k);
	}
	// One level of children lies below the root, so the centre planes at 4 are the only ones a
	// descent crosses. The caller deletes the record.
	pWorld->nOctreeDepth = 1;
	pWorld->v3OctreeMin = VL::Vec3(0.0f, 0.0f, 0.0f);
	pWorld->v3OctreeMax = VL::Vec3(8.0f, 8.0f, 8.0f);
	return pWorld;
}

// Packs red into the lowest byte and sets alpha to full: Colour(64, 96, 64) is 0xFF406040.
uint32_t Colour(uint32_t r, uint32_t g, uint32_t b)
{
	return r | (g << 8) | (b << 16) | 0xFF000000u;
}

TEST(OctreeRadiance, IsGreyWithoutAnOctree)
{
	World world(3);
	EXPECT_EQ(world.GetOctreeRadianceAt(VL::Vec3(1.0f, 2.0f, 3.0f)), 0xFFCCCCCCu);
}

TEST(OctreeRadiance, WidensThreeThreeTwoBitsWithoutFillingTheLowBits)
{
	struct Case { uint8_t nByte; uint32_t nColour; };
	// Red is the low three bits, green the next three and blue the top two. 0x5A is binary 01 011
	// 010, so red is 2 * 32 = 64, green 3 * 32 = 96 and blue 1 * 64 = 64. Full bits therefore
	// reach only 224 and 192, not 255.
	for (const Case& c : {Case{0x00, Colour(0, 0, 0)}, Case{0xFF, Colour(224, 224, 192)}, Case{0x5A, Colour(64, 96, 64)},
		Case{0x07, Colour(224, 0, 0)}, Case{0xC0, Colour(0, 0, 192)}})
	{
		World* pWorld = OctreeWorld({});
		pWorld->pOctreeRoot->nLight = c.nByte;
		EXPECT_EQ(pWorld->GetOctreeRadianceAt(VL::Vec3(3.0f, 3.0f, 3.0f)), c.nColour) << int(c.nByte);
		delete pWorld;
	}
}

TEST(OctreeRadiance, DescendsByTheCentrePlanesWithTheLowerChildOnThem)
{
	World* pWorld = OctreeWorld({0, 1, 2, 3, 4, 5, 6, 7});
	struct Case { VL::Vec3 v3Point; int nChild; };
	// The child index adds 1 for the upper x half, 2 for upper y and 4 for upper z. Points outside
	// the box still descend by the same comparisons: (100, -100, 100) is upper in x and z, hence
	// child 5.
	for (const Case& c : {Case{VL::Vec3(1, 1, 1), 0}, Case{VL::Vec3(5, 1, 1), 1}, Case{VL::Vec3(1, 5, 1), 2},
		Case{VL::Vec3(1, 1, 5), 4}, Case{VL::Vec3(4, 4, 4), 0}, Case{VL::Vec3(4.001f, 4, 4), 1},
		Case{VL::Vec3(100, -100, 100), 5}, Case{VL::Vec3(-5, 50, -5), 2}})
	{
		// Undoes the packing of the child's light byte: child 5 has 15, which gives red 7 * 32 =
		// 224, green 1 * 32 = 32 and blue 0.
		const uint32_t nLight = uint32_t(10 + c.nChild);
		EXPECT_EQ(pWorld->GetOctreeRadianceAt(c.v3Point), Colour((nLight & 7) * 32, ((nLight >> 3) & 7) * 32, (nLight >> 6) * 64))
			<< c.v3Point.x << " " << c.v3Point.y << " " << c.v3Point.z;
	}
	delete pWorld;

	// A missing child stops the descent at its parent.
	pWorld = OctreeWorld({7});
	// The point belongs to child 0 but only child 7 exists, so the root's light 1 answers with red
	// 32.
	EXPECT_EQ(pWorld->GetOctreeRadianceAt(VL::Vec3(1, 1, 1)), Colour(32, 0, 0));
	delete pWorld;
}

// Edges in a box tree, as the park builds them.
class EdgeQueries : public EngineTestFixture
{
protected:
	void Build(const std::vector<World::GrindEdge>& list)
	{
		// The copy comes first because the tree is given the addresses of its elements, and the
		// tests compare results with those same addresses.
		edges = list;
		tree.Initialise(int32_t(edges.size()));
		for (World::GrindEdge& edge : edges)
			tree.AddItem(&edge, VL::AABB((edge.v3Start + edge.v3End) * 0.5f, VL::Abs(edge.v3End - edge.v3Start) * 0.5f));
		tree.BuildTree();
	}

	World::GrindEdge* Closest(const VL::Vec3& v3Point, float fLimit, uint32_t nMask = 0xFFFFFFFF)
	{
		ClosestEdgeQuery query;
		query.nEdgeMask = nMask;
		// The starting best is a squared distance, so it doubles as the search limit. It stays
		// separate from the box below, which reaches 3 units each way and must also touch an
		// edge's box for that edge to be visited.
		query.fBestDistance = fLimit;
		query.v3Point = v3Point;
		tree.ParseAABBTree(VL::AABB(v3Point, VL::Vec3(3, 3, 3)), FindClosestEdgeAABBTreeCallBack, &query);
		return query.pBestEdge;
	}

	std::vector<World::GrindEdge> edges;
	VL::AABBTree tree;
};

TEST_F(EdgeQueries, ClosestEdgeIsStrictlyWithinTheLimitAndTheFirstOfEqualOnes)
{
	Build({{0x4000, VL::Vec3(-2, 1, 0), VL::Vec3(2, 1, 0)},     // distance 1 from the origin
		{0x4000, VL::Vec3(-2, 0, 1), VL::Vec3(2, 0, 1)},         // distance 1 too
		{0x20000, VL::Vec3(-2, 0, -2), VL::Vec3(2, 0, -2)},      // distance 2
		{0, VL::Vec3(-2, 0.5f, 0), VL::Vec3(2, 0.5f, 0)}});       // the nearest, but type 0
	// The type 0 edge has squared distance 0.25, well inside the limit, yet is passed over: no
	// mask shares a bit with 0.
	EXPECT_EQ(Closest(VL::Vec3(0, 0, 0), 1.0f), nullptr) << "a squared distance equal to the limit is not taken";
	EXPECT_EQ(Closest(VL::Vec3(0, 0, 0), 1.0001f), &edges[0]) << "ties keep the first found";
	// The mask leaves only the edge at distance 2, whose squared distance 4 is below 5.
	EXPECT_EQ(Closest(VL::Vec3(0, 0, 0), 5.0f, 0x20000), &edges[2]);
	// The nearest point of the first edge is its end (2, 1, 0), at squared distance 1; measured to
	// the endless line it would be 0.
	EXPECT_EQ(Closest(VL::Vec3(3, 1, 0), 1.5f), &edges[0]) << "beyond the end the distance is to the end point";
}

void CollectEdge(World::GrindEdge* pEdge, void* pUser)
{
	// The cast must name exactly the vector type whose address the test puts in pUser.
	static_cast<std::vector<World::GrindEdge*>*>(pUser)->push_back(pEdge);
}

TEST_F(EdgeQueries, NearbyQueryShowsEveryEdgeTypeZeroIncluded)
{
	Build({{0, VL::Vec3(-2, 0.5f, 0), VL::Vec3(2, 0.5f, 0)}, {0x4000, VL::Vec3(20, 0, 0), VL::Vec3(22, 0, 0)},
		{0x20000, VL::Vec3(0, 0, -1), VL::Vec3(0, 0, 1)}});
	std::vector<World::GrindEdge*> seen;
	NearByGrindEdgesQuery query;
	query.pfnCallback = CollectEdge;
	query.pUser = &seen;
	// The box spans -1 to 1 on each axis, so the edge starting at x 20 stays out.
	tree.ParseAABBTree(VL::AABB(VL::Vec3(0, 0, 0), VL::Vec3(1, 1, 1)), GrindEdgesParseAABBTreeCallBack, &query);
	ASSERT_EQ(seen.size(), 2u);
	EXPECT_NE(std::find(seen.begin(), seen.end(), &edges[0]), seen.end());
	EXPECT_NE(std::find(seen.begin(), seen.end(), &edges[2]), seen.end());
}

// Named axis-aligned volumes in a box tree and a gap list over them.
class GapQueries : public EngineTestFixture
{
protected:
	void SetUp() override
	{
		// A: x [-12, -8]; B: x [8, 12]; G_A and G_B the same places; all y [0, 2], z [-2, 2]. C beside B.
		Add("A", VL::Vec3(-10, 1, 0));
		Add("B", VL::Vec3(10, 1, 0));
		Add("G_A", VL::Vec3(-10, 1, 0));
		Add("G_B", VL::Vec3(10, 1, 0));
		tree.Initialise(int32_t(volumes.size()));
		// Addresses are taken only after the last Add, since a growing vector could move its
		// elements. The half extents must match the frame given in Add.
		for (size_t i = 0; i < volumes.size(); ++i)
			tree.AddItem(&volumes[i], VL::AABB(centres[i], VL::Vec3(2, 1, 2)));
		tree.BuildTree();
		nSavedGaps = g_nNumGaps;
	}

	void TearDown() override
	{
		g_nNumGaps = nSavedGaps;
		for (World::Volume& volume : volumes)
			delete[] volume.szName;
	}

	void Add(const char* szName, const VL::Vec3& v3Centre)
	{
		World::Volume volume;
		// Allocated with new[] because TearDown releases each name with delete[].
		volume.szName = new char[strlen(szName) + 1];
		memcpy(volume.szName, szName, strlen(szName) + 1);
		// The axes are scaled by the half extents, so local coordinates run from -1 to 1 inside
		// the volume: x 12 in B is (12 - 10) / 2 = 1, its face.
		World_SetVolumeFrame(volume, v3Centre, VL::Mat33(VL::Vec3(2, 0, 0), VL::Vec3(0, 1, 0), VL::Vec3(0, 0, 2)));
		volumes.reserve(8);
		volumes.push_back(volume);
		centres.push_back(v3Centre);
	}

	// A jump from x -10 to landing points around x 10 (both at the given heights).
	int Jump(const GapInfo* pList, int nGaps, bool bFromGrind, bool bGrinding, bool bBothTrucks, float fNormalY = 1.0f,
		VL::Vec3 v3Land1 = VL::Vec3(9, 1, 0), VL::Vec3 v3Land2 = VL::Vec3(11, 1, 0))
	{
		// The count is a global and not part of the query, so it has to be set before the parse.
		g_nNumGaps = nGaps;
		GapJumpQuery query;
		query.pVolumeTree = &tree;
		query.pGapList = pList;
		query.bTakeOffFromGrind = bFromGrind;
		query.bGrindingNow = bGrinding;
		query.bLandedOnBothTrucks = bBothTrucks;
		query.pv3TakeOffPoints[0] = VL::Vec3(-11, 1, 0);
		query.pv3TakeOffPoints[1] = VL::Vec3(-9, 1, 0);
		query.pv3LandingPoints[0] = v3Land1;
		query.pv3LandingPoints[1] = v3Land2;
		query.v3TakeOffGroundNormal = VL::Vec3(0, fNormalY, 0);
		// This box covers just the take-off points, x -11 to -9, and so meets A and G_A but not B
		// or G_B. The query carries the tree as well for finding the landing side.
		tree.ParseAABBTree(VL::AABB(VL::Vec3(-10, 1, 0), VL::Vec3(1, 0, 0)), WasGapJumpedStartCallBack, &query);
		// The result is a position in the list, not the entry's own number, and -1 means no gap:
		// the entry numbered 2 in second place gives 1.
		return query.nResult;
	}

	std::vector<World::Volume> volumes;
	std::vector<VL::Vec3> centres;
	VL::AABBTree tree;
	int nSavedGaps = 0;
};

TEST_F(GapQueries, GrindMarkersNeedGrindsAtTheirEnd)
{
	const GapInfo list[] = {{1, "G_A", "G_B", "Rail to rail", 2.0f}, {2, "A", "B", "Over", 2.0f}, {-1, nullptr, nullptr, nullptr, 0}};
	struct Case { bool bFromGrind; bool bGrinding; bool bBothTrucks; int nResult; };
	// Rail to rail needs a grind at both ends. The plain gap refuses a grind take-off, and refuses
	// a landing only when it is grinding without both trucks down.
	for (const Case& c : {Case{true, true, false, 0}, Case{false, true, false, -1}, Case{true, false, true, -1},
		Case{false, false, false, 1}, Case{false, false, true, 1}, Case{false, true, true, 1}, Case{false, true, false, -1}})
	{
		EXPECT_EQ(Jump(list, 2, c.bFromGrind, c.bGrinding, c.bBothTrucks), c.nResult)
			<< c.bFromGrind << c.bGrinding << c.bBothTrucks;
	}
}

TEST_F(GapQueries, TakeOffSlopeMustNotExceedTheGapsValue)
{
	const GapInfo steep[] = {{2, "A", "B", "Over", 0.8f}};
	// A unit normal's y is at most 1, so 2.0 accepts every slope, while 0.8 accepts only ground
	// tilted enough to bring y down to 0.8 or less.
	const GapInfo any[] = {{2, "A", "B", "Over", 2.0f}};
	EXPECT_EQ(Jump(steep, 1, false, false, true, 0.9f), -1);
	EXPECT_EQ(Jump(steep, 1, false, false, true, 0.8f), 0);
	EXPECT_EQ(Jump(any, 1, false, false, true, 1.0f), 0);
}

TEST_F(GapQueries, GrindingLandingsAllowTheHigherPointFurtherOut)
{
	const GapInfo list[] = {{1, "G_A", "G_B", "Rail to rail", 2.0f}};
	// Local x 1.2 (x = 12.4) is outside by 1.0 and within 1.5.
	const VL::Vec3 v3Out(12.4f, 1.5f, 0.0f);
	// The outer point is 1.3 above the other, too far apart to count as level, so it gets the
	// wider limit for being the higher one.
	EXPECT_EQ(Jump(list, 1, true, true, false, 1.0f, VL::Vec3(9, 0.2f, 0), v3Out), 0) << "the higher point";
	// Here the outer point is 1.4 below the other and keeps the limit of 1.0, which its local x of
	// 1.2 exceeds.
	EXPECT_EQ(Jump(list, 1, true, true, false, 1.0f, VL::Vec3(9, 1.9f, 0), VL::Vec3(12.4f, 0.5f, 0)), -1) << "the lower point";
	// The heights differ by 0.7, so the lower point gets the wider limit too.
	EXPECT_EQ(Jump(list, 1, true, true, false, 1.0f, VL::Vec3(9, 1.2f, 0), VL::Vec3(12.4f, 0.5f, 0)), 0) << "both level within 1";
	EXPECT_EQ(Jump(list, 1, false, false, true, 1.0f, VL::Vec3(9, 0.2f, 0), v3Out), -1) << "not grinding: 1.0 for both";
}

TEST_F(GapQueries, OnlyTheFirstNumGapsEntriesCount)
{
	// No closing entry ends this array, so the count alone bounds the search and must not exceed
	// 3.
	const GapInfo list[] = {{1, "X", "Y", "Other", 2.0f}, {2, "A", "B", "Over", 2.0f}, {3, "A", "B", "Again", 2.0f}};
	EXPECT_EQ(Jump(list, 1, false, false, true), -1);
	EXPECT_EQ(Jump(list, 2, false, false, true), 1);
	EXPECT_EQ(Jump(list, 3, false, false, true), 1) << "the first matching entry";
}

TEST_F(GapQueries, TheFirstStartVolumeLeadingToAGapWins)
{
	// Both A and G_A hold the take-off points; only the gap from A matches a plain jump, only the
	// one from G_A a grind jump.
	const GapInfo list[] = {{1, "G_A", "B", "Rail out", 2.0f}, {2, "A", "B", "Over", 2.0f}};
	EXPECT_EQ(Jump(list, 2, false, false, true), 1);
	// The end is the plain volume B, so a grind take-off matches here without a grinding landing,
	// unlike a gap that ends at G_B.
	EXPECT_EQ(Jump(list, 2, true, false, true), 0);
}

} // namespace
