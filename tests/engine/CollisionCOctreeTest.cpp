#include "engine/CollisionCOctree.h"

#include <limits>
#include <vector>

#include "BroadPhaseTestSupport.h"
#include "support/EngineTestFixture.h"

namespace
{

using Node = VL::CollisionCOctree::Node;

class CollisionCOctreeTest : public EngineTestFixture
{
protected:
	// M = 1024: one world unit is 2^19 integer units.
	VL::CollisionCOctree octree{VL::Vec3(1024.0f, 512.0f, -1024.0f)};

	BroadPhaseItem& Enter(BroadPhaseItem& item, VL::Vec3 const& v3Centre, float fHalf)
	{
		item.box = VL::AABB(v3Centre, VL::Vec3(fHalf, fHalf, fHalf));
		octree.InitialiseSpaceDivisionObject(item);
		octree.Add(item);
		return item;
	}

	void Leave(BroadPhaseItem& item)
	{
		octree.Remove(item);
		octree.FinaliseSpaceDivisionObject(item);
	}
};

TEST_F(CollisionCOctreeTest, MapsTheWorldCubeOntoTheIntegerCube)
{
	EXPECT_FLOAT_EQ(octree.GetScale(), 536870912.0f / 1024.0f);
	EXPECT_EQ(octree.IntegerPosition(-1024.0f), 0u);
	EXPECT_EQ(octree.IntegerPosition(0.0f), 1u << 29);
	EXPECT_EQ(octree.IntegerPosition(1024.0f), 1u << 30);
	EXPECT_EQ(octree.IntegerPosition(5000.0f), 1u << 30);
	EXPECT_EQ(octree.IntegerPosition(-5000.0f), 0u);
	EXPECT_EQ(octree.IntegerPosition(1.0f), (1u << 29) + (1u << 19));
}

struct LeafSizeCase
{
	float fHalf;
	std::uint32_t nSize;
};

class CollisionCOctreeLeafSize : public EngineTestFixtureT<::testing::TestWithParam<LeafSizeCase>> {};

// The leaf block is the power of two above the object's largest half extent in integer units.
TEST_P(CollisionCOctreeLeafSize, FollowsTheLargestHalfExtent)
{
	VL::CollisionCOctree octree(VL::Vec3(1024.0f, 1024.0f, 1024.0f));
	BroadPhaseItem item;
	item.box = VL::AABB(VL::Vec3(3.3f, -7.1f, 100.0f), VL::Vec3(0.0f, GetParam().fHalf, -0.0f));
	octree.InitialiseSpaceDivisionObject(item);
	octree.Add(item);
	Node* pLeaf = VL::CollisionCOctree::LeafRecordOf(item);
	EXPECT_EQ(octree.GetRoot(), pLeaf);
	EXPECT_EQ(pLeaf->nSize, GetParam().nSize);
	for (int i = 0; i < 3; ++i)
	{
		EXPECT_EQ(pLeaf->anCentre[i] % (2 * pLeaf->nSize), pLeaf->nSize) << "centre is not an odd multiple of the size";
		std::uint32_t nPosition = octree.IntegerPosition(item.box.v3Centre[i]);
		EXPECT_LT(nPosition - (pLeaf->anCentre[i] - pLeaf->nSize), 2 * pLeaf->nSize) << "position outside its block";
	}
	octree.Remove(item);
	octree.FinaliseSpaceDivisionObject(item);
	EXPECT_EQ(octree.GetRoot(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Sizes, CollisionCOctreeLeafSize, ::testing::Values(
	LeafSizeCase{0.0f, 1u},                    // a point
	LeafSizeCase{1.0f / 524288.0f, 1u},        // one integer unit
	LeafSizeCase{2.5f / 524288.0f, 4u},        // 2 units with the low bit cleared: next power 4
	LeafSizeCase{3.9f / 524288.0f, 4u},
	LeafSizeCase{4.0f / 524288.0f, 8u},
	LeafSizeCase{0.5f, 1u << 19},              // 262144 units
	LeafSizeCase{1.0f, 1u << 20},              // 524288 units, exactly a power: the next one up
	LeafSizeCase{5000.0f, 1u << 30}));         // clamped: the whole cube

TEST_F(CollisionCOctreeTest, BodiesOfOneBlockShareANodeThatMovesWithItsOwner)
{
	BroadPhaseItem a, b;
	Enter(a, VL::Vec3(10.1f, 3.0f, -4.2f), 0.3f);
	Enter(b, VL::Vec3(10.2f, 3.1f, -4.3f), 0.3f);
	Node* pLeafA = VL::CollisionCOctree::LeafRecordOf(a);
	Node* pLeafB = VL::CollisionCOctree::LeafRecordOf(b);
	// a's record is the node; b went to the head of its list and its own record stays free.
	EXPECT_EQ(octree.GetRoot(), pLeafA);
	EXPECT_EQ(pLeafA->pObjects, &b);
	EXPECT_EQ(b.pNextSpaceDivisionObject, &a);
	EXPECT_TRUE(pLeafB->nFlags & VL::CollisionCOctree::k_nFree);

	// Removing the owner (not the head) hands the node to the object before it.
	Leave(a);
	EXPECT_EQ(octree.GetRoot(), pLeafB);
	EXPECT_EQ(pLeafB->nFlags, VL::CollisionCOctree::k_nLeafRecord);
	EXPECT_EQ(pLeafB->pObjects, &b);
	EXPECT_EQ(b.ppSpaceDivisionLinkBack, &pLeafB->pObjects);
	EXPECT_EQ(pLeafB->nSize, pLeafA->nSize);
	EXPECT_EQ(a.ppSpaceDivisionLinkBack, nullptr);
	EXPECT_EQ(QueryBroadPhaseBox(octree, b.box), std::vector<BroadPhaseItem*>{&b});
	Leave(b);
	EXPECT_EQ(octree.GetRoot(), nullptr);
	EXPECT_EQ(octree.CountFreeNodes(), 0);
}

// When the last child of a node that holds objects goes, the node moves into the record of the
// object at the head of its list; when that object leaves, the next one takes the node over.
TEST_F(CollisionCOctreeTest, AnOwnerAtTheHeadOfItsListHandsTheNodeOn)
{
	BroadPhaseItem big1, big2, small;
	Enter(big1, VL::Vec3(5.0f, 5.0f, 5.0f), 2.0f);
	Enter(big2, VL::Vec3(5.1f, 5.0f, 5.0f), 2.0f);
	Enter(small, VL::Vec3(5.0f, 5.5f, 5.0f), 0.01f);
	Node* pRoot = octree.GetRoot();
	EXPECT_EQ(pRoot->nFlags, VL::CollisionCOctree::k_nPoolNode);
	EXPECT_EQ(pRoot->pObjects, &big2);
	EXPECT_EQ(pRoot->nChildCount, 1);

	Leave(small);
	Node* pLeaf2 = VL::CollisionCOctree::LeafRecordOf(big2);
	EXPECT_EQ(octree.GetRoot(), pLeaf2);
	EXPECT_EQ(pLeaf2->pObjects, &big2);
	EXPECT_EQ(big2.pNextSpaceDivisionObject, &big1);

	Leave(big2);
	Node* pLeaf1 = VL::CollisionCOctree::LeafRecordOf(big1);
	EXPECT_EQ(octree.GetRoot(), pLeaf1);
	EXPECT_EQ(big1.ppSpaceDivisionLinkBack, &pLeaf1->pObjects);
	EXPECT_EQ(big1.nSpaceDivisionListHead, 1u);
	EXPECT_TRUE(pLeaf2->nFlags & VL::CollisionCOctree::k_nFree);
	EXPECT_TRUE(Reports(QueryBroadPhaseBox(octree, big1.box), &big1));
	Leave(big1);
	EXPECT_EQ(octree.GetRoot(), nullptr);
	EXPECT_EQ(octree.CountFreeNodes(), 0);
}

TEST_F(CollisionCOctreeTest, FarApartBodiesBranchAtTheHighestDifferingBit)
{
	BroadPhaseItem a, b;
	Enter(a, VL::Vec3(-3.0f, 0.0f, 0.0f), 0.3f);
	Enter(b, VL::Vec3(3.0f, 0.0f, 0.0f), 0.3f);
	Node* pRoot = octree.GetRoot();
	ASSERT_NE(pRoot, nullptr);
	EXPECT_EQ(pRoot->nFlags, VL::CollisionCOctree::k_nPoolNode);
	EXPECT_EQ(pRoot->nChildCount, 2);
	Node* pLeafA = VL::CollisionCOctree::LeafRecordOf(a);
	Node* pLeafB = VL::CollisionCOctree::LeafRecordOf(b);
	std::uint32_t nDiff = pLeafA->anCentre[0] ^ pLeafB->anCentre[0];
	std::uint32_t nHighest = 1u << 31;
	while (!(nDiff & nHighest))
		nHighest >>= 1;
	EXPECT_EQ(pRoot->nSize, nHighest);
	// a lies below the branch centre in x (octant bit 2 clear), b above.
	EXPECT_EQ(pRoot->apChildren[pLeafA->nOctant], pLeafA);
	EXPECT_EQ(pRoot->apChildren[pLeafB->nOctant], pLeafB);
	EXPECT_EQ(pLeafA->nOctant & 4, 0);
	EXPECT_EQ(pLeafB->nOctant & 4, 4);
	// Removing one collapses the branch: the other becomes the root again.
	Leave(a);
	EXPECT_EQ(octree.GetRoot(), pLeafB);
	EXPECT_EQ(pLeafB->pParent, nullptr);
	Leave(b);
}

TEST_F(CollisionCOctreeTest, ALargeBodyGetsANodeAboveTheSmallOnes)
{
	std::vector<BroadPhaseItem> small(3);
	Enter(small[0], VL::Vec3(1.0f, 1.0f, 1.0f), 0.1f);
	Enter(small[1], VL::Vec3(1.5f, 1.2f, 1.0f), 0.1f);
	Enter(small[2], VL::Vec3(1.2f, 1.7f, 1.4f), 0.1f);
	BroadPhaseItem big;
	Enter(big, VL::Vec3(1.3f, 1.3f, 1.3f), 4.0f);
	Node* pRoot = octree.GetRoot();
	// The big body holds the root (a pool node, since it has a child) and the small ones hang below.
	EXPECT_EQ(pRoot->pObjects, &big);
	EXPECT_EQ(pRoot->nFlags, VL::CollisionCOctree::k_nPoolNode);
	EXPECT_EQ(pRoot->nChildCount, 1);
	EXPECT_TRUE(VL::CollisionCOctree::LeafRecordOf(big)->nFlags & VL::CollisionCOctree::k_nFree);
	std::vector<BroadPhaseItem*> found = QueryBroadPhaseBox(octree, small[1].box);
	EXPECT_TRUE(Reports(found, &big));
	EXPECT_TRUE(Reports(found, &small[1]));
	// The big one leaves while its spare node may be in use: the tree stays whole.
	Leave(big);
	for (BroadPhaseItem& item : small)
		EXPECT_TRUE(Reports(QueryBroadPhaseBox(octree, item.box), &item));
	for (BroadPhaseItem& item : small)
		Leave(item);
	EXPECT_EQ(octree.GetRoot(), nullptr);
	EXPECT_EQ(octree.CountFreeNodes(), 0);
}

TEST_F(CollisionCOctreeTest, AMoveWithinTheBlockChangesNothing)
{
	BroadPhaseItem a, b;
	Enter(a, VL::Vec3(0.2f, 0.2f, 0.2f), 0.3f);
	Enter(b, VL::Vec3(40.0f, 0.2f, 0.2f), 0.3f);
	Node* pRootBefore = octree.GetRoot();
	VL::SpaceDivisionObject** ppLinkBefore = a.ppSpaceDivisionLinkBack;
	a.box.v3Centre.x += 0.01f;
	octree.Add(a);
	EXPECT_EQ(octree.GetRoot(), pRootBefore);
	EXPECT_EQ(a.ppSpaceDivisionLinkBack, ppLinkBefore);
	// A real move re-inserts it.
	a.box.v3Centre = VL::Vec3(-300.0f, 100.0f, 7.0f);
	octree.Add(a);
	EXPECT_TRUE(Reports(QueryBroadPhaseBox(octree, a.box), &a));
	EXPECT_FALSE(Reports(QueryBroadPhaseBox(octree, VL::AABB(VL::Vec3(0.2f, 0.2f, 0.2f), VL::Vec3(0.3f, 0.3f, 0.3f))), &a));
	Leave(a);
	Leave(b);
}

// Random boxes in a cluster and spread out, with moves, removals and bodies leaving for good: the
// queries always contain the exact sets, and in the end every spare node is back with its owner.
TEST_F(CollisionCOctreeTest, QueriesContainTheBruteForceSetsAndEveryNodeGoesHome)
{
	BroadPhaseRandom random(2024);
	std::vector<BroadPhaseItem> items(1000);
	bool const abAxes[3] = {true, true, true};
	for (size_t i = 0; i < items.size(); ++i)
	{
		float fWorld = i % 2 ? 50.0f : 900.0f;
		items[i].box = random.Box(fWorld, 0.001f, i % 7 == 0 ? 20.0f : 1.0f);
		octree.InitialiseSpaceDivisionObject(items[i]);
		octree.Add(items[i]);
	}
	ExpectCandidatesContainTheExactSets(octree, items, random, 300, 60.0f, abAxes);
	ExpectCandidatesContainTheExactSets(octree, items, random, 100, 1000.0f, abAxes);

	for (size_t i = 0; i < items.size(); i += 3)
	{
		items[i].box = random.Box(50.0f, 0.001f, 2.0f);
		octree.Add(items[i]);
	}
	// Every fifth leaves the octree for good, taking its memory back; others leave and come back.
	for (size_t i = 0; i < items.size(); i += 5)
		Leave(items[i]);
	for (size_t i = 1; i < items.size(); i += 5)
		octree.Remove(items[i]);
	ExpectCandidatesContainTheExactSets(octree, items, random, 300, 60.0f, abAxes);
	for (size_t i = 1; i < items.size(); i += 5)
		octree.Add(items[i]);
	ExpectCandidatesContainTheExactSets(octree, items, random, 100, 60.0f, abAxes);

	for (size_t i = 0; i < items.size(); ++i)
		if (i % 5 != 0)
			Leave(items[i]);
	EXPECT_EQ(octree.GetRoot(), nullptr);
	EXPECT_EQ(octree.CountFreeNodes(), 0);
	for (BroadPhaseItem& item : items)
	{
		EXPECT_EQ(item.ppSpaceDivisionLinkBack, nullptr);
		EXPECT_EQ(item.nSpaceDivisionListHead, 0u);
		// Each spare is back with its owner, out of every list.
		EXPECT_EQ(VL::CollisionCOctree::SpareNodeOf(item)->nFlags, 0);
	}
}

TEST_F(CollisionCOctreeTest, EmptyOctreeAnswersNothingAndMemorylessObjectsStayOut)
{
	EXPECT_TRUE(QueryBroadPhaseBox(octree, VL::AABB(VL::Vec3(0, 0, 0), VL::Vec3(1e6f, 1e6f, 1e6f))).empty());
	EXPECT_TRUE(QueryBroadPhaseSegment(octree, VL::Vec3(-1e6f, 0, 0), VL::Vec3(1e6f, 0, 0)).empty());

	struct NoMemory : BroadPhaseItem
	{
		int GetSpaceDivisionNodeMemorySize() override { return 40; }
	} item;
	item.box = VL::AABB(VL::Vec3(0, 0, 0), VL::Vec3(1, 1, 1));
	octree.InitialiseSpaceDivisionObject(item);
	octree.Add(item);
	EXPECT_EQ(item.ppSpaceDivisionLinkBack, nullptr);
	EXPECT_EQ(octree.GetRoot(), nullptr);
	octree.FinaliseSpaceDivisionObject(item);
}


// Boxes and queries with infinities and NaNs (a body flung out of the world, a damaged shape) are
// held somewhere and answered without harm; the finite bodies are still found.
TEST_F(CollisionCOctreeTest, NonFiniteBoxesAndQueriesDoNoHarm)
{
	float const fInf = std::numeric_limits<float>::infinity();
	float const fNaN = std::numeric_limits<float>::quiet_NaN();
	VL::Vec3 const centres[] = {VL::Vec3(fNaN, 0, 0), VL::Vec3(fInf, -fInf, 0), VL::Vec3(1e30f, 0, -1e30f), VL::Vec3(2, 3, 4)};
	float const halves[] = {fNaN, fInf, 0.5f, 1e30f};
	std::vector<BroadPhaseItem> items(16);
	for (size_t i = 0; i < items.size(); ++i)
		Enter(items[i], centres[i % 4], halves[i / 4]);
	BroadPhaseItem finite;
	Enter(finite, VL::Vec3(-5, 6, 7), 0.25f);
	EXPECT_TRUE(Reports(QueryBroadPhaseBox(octree, finite.box), &finite));
	EXPECT_TRUE(Reports(QueryBroadPhaseSegment(octree, VL::Vec3(-5, 0, 7), VL::Vec3(-5, 10, 7)), &finite));
	for (size_t i = 0; i < items.size(); ++i)
	{
		QueryBroadPhaseBox(octree, VL::AABB(centres[i % 4], VL::Vec3(halves[i / 4], 1, halves[(i + 1) % 4])));
		QueryBroadPhaseSegment(octree, centres[i % 4], centres[(i + 1) % 4]);
	}
	for (BroadPhaseItem& item : items)
		Leave(item);
	Leave(finite);
	EXPECT_EQ(octree.GetRoot(), nullptr);
	EXPECT_EQ(octree.CountFreeNodes(), 0);
}

}
