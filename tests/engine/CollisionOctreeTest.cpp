#include "engine/CollisionOctree.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "support/EngineTestFixture.h"

namespace
{

struct TestItem : VL::SpaceDivisionObject
{
	VL::AABB box;

	VL::Vec3 const& GetCollisionGridWorldPos() const override { return box.v3Centre; }
	VL::AABB const& GetCollisionGridWorldAABB() const override { return box; }
	VL::AABB const& GetCollisionGridGetLocalAABB() const override { return box; }
	void* GetSpaceDivisionNodeMemory() override { return nullptr; }
	int GetSpaceDivisionNodeMemorySize() override { return 0; }
};

void Collect(VL::SpaceDivisionObject& object, void* pUser)
{
	static_cast<std::vector<TestItem*>*>(pUser)->push_back(static_cast<TestItem*>(&object));
}

std::vector<TestItem*> QueryBox(VL::CollisionOctree& octree, VL::AABB const& box)
{
	std::vector<TestItem*> found;
	octree.ForAllIntersections(box, Collect, &found);
	return found;
}

std::vector<TestItem*> QuerySegment(VL::CollisionOctree& octree, VL::Vec3 const& a, VL::Vec3 const& b)
{
	std::vector<TestItem*> found;
	octree.ForAllIntersectionsWithLineSegment(a, b, Collect, &found);
	return found;
}

// Slab test of a segment against a box.
bool SegmentTouchesBox(VL::Vec3 const& a, VL::Vec3 const& b, VL::AABB const& box)
{
	float fMin = 0.0f, fMax = 1.0f;
	for (int i = 0; i < 3; ++i)
	{
		float d = b[i] - a[i];
		float lo = box.v3Centre[i] - box.v3HalfExtent[i];
		float hi = box.v3Centre[i] + box.v3HalfExtent[i];
		if (std::fabs(d) < 1e-6f)
		{
			if (a[i] < lo || a[i] > hi)
				return false;
			continue;
		}
		float t0 = (lo - a[i]) / d, t1 = (hi - a[i]) / d;
		if (t0 > t1)
			std::swap(t0, t1);
		fMin = std::max(fMin, t0);
		fMax = std::min(fMax, t1);
		if (fMin > fMax)
			return false;
	}
	return true;
}

// Every node is either in the tree or on a free list: checks the counts tie up.
void ExpectAllNodesFree(VL::CollisionOctree const& octree)
{
	EXPECT_EQ(octree.CountFreeFullNodes(), octree.GetFrontUsed() / VL::CollisionOctree::k_nFullNodeWords - 1);
	EXPECT_EQ(octree.CountFreeCompactNodes(), octree.GetBackUsed() / VL::CollisionOctree::k_nCompactNodeWords);
	EXPECT_EQ(octree.GetRoot()->nChildCount, 0);
	EXPECT_EQ(octree.GetRoot()->pItems, nullptr);
}

class CollisionOctreeTest : public EngineTestFixture
{
protected:
	std::unique_ptr<VL::CollisionOctree> MakeGameOctree()
	{
		return std::unique_ptr<VL::CollisionOctree>(new VL::CollisionOctree(
			VL::Vec3(0.0f, 0.0f, 0.0f), VL::Vec3(1500.0f, 1500.0f, 1500.0f), 1.0f, 262144));
	}

	std::mt19937 random{12345};
	float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); }
	VL::AABB RandomBox(float fWorld, float fMaxHalf)
	{
		VL::Vec3 c(Uniform(-fWorld, fWorld), Uniform(-fWorld, fWorld), Uniform(-fWorld, fWorld));
		VL::Vec3 h(Uniform(0.01f, fMaxHalf), Uniform(0.01f, fMaxHalf), Uniform(0.01f, fMaxHalf));
		return VL::AABB(c, h);
	}
};

TEST_F(CollisionOctreeTest, GameSettingsCutTheBudgetOneToOne)
{
	auto pOctree = MakeGameOctree();
	EXPECT_EQ(pOctree->GetDepth(), 12);
	EXPECT_EQ(pOctree->GetHalfExtent(), VL::Vec3(1500.0f, 1500.0f, 1500.0f));
	EXPECT_EQ(pOctree->GetMemoryWords(), 65536);
	EXPECT_EQ(pOctree->GetFrontUsed(), 2184 * 22);
	EXPECT_EQ(pOctree->GetBackUsed(), 2184 * 8);
	EXPECT_EQ(pOctree->GetMemoryWords() - pOctree->GetFrontUsed() - pOctree->GetBackUsed(), 16);
	EXPECT_EQ(pOctree->CountFreeFullNodes(), 2183);
	EXPECT_EQ(pOctree->CountFreeCompactNodes(), 2184);
	ASSERT_NE(pOctree->GetRoot(), nullptr);
	EXPECT_EQ(pOctree->GetRoot()->nFlags, VL::CollisionOctree::k_nNodeFull);
}

struct DepthCase
{
	float fHalfExtent;
	float fCellSize;
	int nDepth;
	float fCubeHalf;
};

class CollisionOctreeDepth : public EngineTestFixtureT<::testing::TestWithParam<DepthCase>> {};

TEST_P(CollisionOctreeDepth, FollowsTheCellCount)
{
	DepthCase const& c = GetParam();
	VL::CollisionOctree octree(VL::Vec3(0.0f, 0.0f, 0.0f), VL::Vec3(c.fHalfExtent, c.fHalfExtent, c.fHalfExtent), c.fCellSize, 4096);
	EXPECT_EQ(octree.GetDepth(), c.nDepth);
	EXPECT_FLOAT_EQ(octree.GetHalfExtent().y, c.fCubeHalf);
}

INSTANTIATE_TEST_SUITE_P(Rules, CollisionOctreeDepth, ::testing::Values(
	DepthCase{1500.0f, 1.0f, 12, 1500.0f},   // N = 3001
	DepthCase{0.2f, 1.0f, 1, 0.5f},          // N = 1: the cube is depth x cell wide
	DepthCase{3.0f, 2.0f, 3, 3.0f},          // N = 4
	DepthCase{3.0f, 0.5f, 4, 3.0f},          // N = 13
	DepthCase{1e6f, 0.001f, 17, 1e6f},       // N limited to 65536
	DepthCase{10.0f, 0.0f, 17, 10.0f}));     // a zero cell is the finest allowed

TEST_F(CollisionOctreeTest, TooSmallABudgetStillGivesAWorkingTree)
{
	VL::CollisionOctree octree(VL::Vec3(0.0f, 0.0f, 0.0f), VL::Vec3(100.0f, 100.0f, 100.0f), 1.0f, 0);
	ASSERT_NE(octree.GetRoot(), nullptr);
	std::vector<TestItem> items(20);
	for (TestItem& item : items)
	{
		item.box = RandomBox(90.0f, 2.0f);
		octree.Add(item);
	}
	EXPECT_EQ(QueryBox(octree, items[3].box).size(), items.size());
	for (TestItem& item : items)
		octree.Remove(item);
	EXPECT_EQ(octree.GetRoot()->pItems, nullptr);
}

TEST_F(CollisionOctreeTest, BigObjectSitsInAChildOfTheRoot)
{
	auto pOctree = MakeGameOctree();
	TestItem item;
	item.box = VL::AABB(VL::Vec3(10.0f, 10.0f, 10.0f), VL::Vec3(1000.0f, 5.0f, 5.0f));
	pOctree->Add(item);
	VL::CollisionOctree::Node* pRoot = pOctree->GetRoot();
	EXPECT_EQ(pRoot->pItems, nullptr);
	EXPECT_EQ(pRoot->nChildCount, 1);
	VL::CollisionOctree::Node* pChild = VL::CollisionOctree::Children(pRoot)[7];
	ASSERT_NE(pChild, nullptr);
	EXPECT_EQ(pChild->pItems, &item);
	pOctree->Remove(item);
	ExpectAllNodesFree(*pOctree);
}

TEST_F(CollisionOctreeTest, AddingAgainMovesAndRemovingAnotherFreesNothing)
{
	auto pOctree = MakeGameOctree();
	TestItem a, b;
	a.box = VL::AABB(VL::Vec3(5.0f, 5.0f, 5.0f), VL::Vec3(0.4f, 0.4f, 0.4f));
	b.box = a.box;
	pOctree->Add(a);
	pOctree->Add(b);
	int nFreeCompact = pOctree->CountFreeCompactNodes();
	// b went in last and heads the list: removing a (not the last of the list) frees nothing.
	pOctree->Remove(a);
	EXPECT_EQ(pOctree->CountFreeCompactNodes(), nFreeCompact);
	EXPECT_EQ(a.ppSpaceDivisionLinkBack, nullptr);

	b.box.v3Centre = VL::Vec3(-700.0f, 20.0f, 300.0f);
	pOctree->Add(b);
	std::vector<TestItem*> found = QueryBox(*pOctree, b.box);
	EXPECT_EQ(std::count(found.begin(), found.end(), &b), 1);
	pOctree->Remove(b);
	pOctree->Remove(b);
	ExpectAllNodesFree(*pOctree);
}

TEST_F(CollisionOctreeTest, AxisParallelAndPointSegmentsFindTheirItems)
{
	auto pOctree = MakeGameOctree();
	TestItem item;
	item.box = VL::AABB(VL::Vec3(100.0f, 3.0f, -40.0f), VL::Vec3(0.5f, 0.5f, 0.5f));
	pOctree->Add(item);
	auto Has = [&](std::vector<TestItem*> const& v) { return std::count(v.begin(), v.end(), &item) == 1; };
	EXPECT_TRUE(Has(QuerySegment(*pOctree, VL::Vec3(100.0f, -50.0f, -40.0f), VL::Vec3(100.0f, 50.0f, -40.0f))));
	EXPECT_TRUE(Has(QuerySegment(*pOctree, VL::Vec3(100.0f, 3.0f, -40.0f), VL::Vec3(100.0f, 3.0f, -40.0f))));
	EXPECT_FALSE(Has(QuerySegment(*pOctree, VL::Vec3(-100.0f, 3.0f, -40.0f), VL::Vec3(-100.0f, 3.0f, 40.0f))));
	pOctree->Remove(item);
}

// A lone small item sits at the end of a long chain of nodes that hold nothing but one child each: a
// segment walk passes that chain untested, yet every segment that meets the item reports it once,
// and segments far from it (beyond its node's loose cube) still report nothing.
TEST_F(CollisionOctreeTest, ALoneItemUnderAChainIsFoundByTheSegmentsThatMeetIt)
{
	auto pOctree = MakeGameOctree();
	TestItem item;
	item.box = VL::AABB(VL::Vec3(37.3f, 1.2f, -12.6f), VL::Vec3(0.2f, 0.1f, 0.3f));
	pOctree->Add(item);
	int nMet = 0;
	for (int q = 0; q < 2000; ++q)
	{
		VL::Vec3 a = item.box.v3Centre + VL::Vec3(Uniform(-1.0f, 1.0f), Uniform(-1.0f, 1.0f), Uniform(-1.0f, 1.0f));
		VL::Vec3 b = item.box.v3Centre + VL::Vec3(Uniform(-1.0f, 1.0f), Uniform(-1.0f, 1.0f), Uniform(-1.0f, 1.0f));
		std::vector<TestItem*> hits = QuerySegment(*pOctree, a, b);
		ASSERT_LE(hits.size(), 1u);
		if (SegmentTouchesBox(a, b, item.box))
		{
			ASSERT_EQ(hits.size(), 1u) << "query " << q;
			++nMet;
		}
		VL::Vec3 v3Away(Uniform(20.0f, 600.0f), Uniform(-600.0f, 600.0f), Uniform(-600.0f, 600.0f));
		EXPECT_TRUE(QuerySegment(*pOctree, a + v3Away, b + v3Away).empty()) << "query " << q;
	}
	EXPECT_GT(nMet, 200);
	pOctree->Remove(item);
}

// Segment walks keep where the chain under the root ends until the tree changes: every Add and
// Remove between two walks must be seen by the next one, whether it lengthens the chain, cuts it
// short or empties the tree.
TEST_F(CollisionOctreeTest, SegmentWalksFollowTheTreeAsItChanges)
{
	auto pOctree = MakeGameOctree();
	TestItem deep, big, other;
	deep.box = VL::AABB(VL::Vec3(37.3f, 1.2f, -12.6f), VL::Vec3(0.2f, 0.1f, 0.3f));
	// In a child of the root, on the deep item's side: the chain now ends above the deep item.
	big.box = VL::AABB(VL::Vec3(10.0f, 10.0f, 10.0f), VL::Vec3(1000.0f, 5.0f, 5.0f));
	// Across the world from both: the root itself gets a second child.
	other.box = VL::AABB(VL::Vec3(-600.0f, -300.0f, -900.0f), VL::Vec3(0.5f, 0.5f, 0.5f));
	auto Through = [&](TestItem const& item) {
		VL::Vec3 v3Across(0.7f, 0.9f, -0.4f);
		return QuerySegment(*pOctree, item.box.v3Centre - v3Across, item.box.v3Centre + v3Across);
	};
	auto Has = [](std::vector<TestItem*> const& v, TestItem* p) { return std::count(v.begin(), v.end(), p) == 1; };

	pOctree->Add(deep);
	EXPECT_TRUE(Has(Through(deep), &deep));
	EXPECT_TRUE(Through(other).empty());
	pOctree->Add(big);
	EXPECT_TRUE(Has(Through(big), &big));
	EXPECT_TRUE(Has(Through(deep), &deep));
	pOctree->Add(other);
	EXPECT_TRUE(Has(Through(other), &other));
	pOctree->Remove(big);
	EXPECT_FALSE(Has(Through(big), &big));
	EXPECT_TRUE(Has(Through(other), &other));
	pOctree->Remove(other);
	EXPECT_TRUE(Through(other).empty());
	EXPECT_TRUE(Has(Through(deep), &deep));
	// Moved across the world by adding it again.
	deep.box.v3Centre = VL::Vec3(-800.0f, 400.0f, 250.0f);
	pOctree->Add(deep);
	EXPECT_TRUE(Has(Through(deep), &deep));
	pOctree->Remove(deep);
	EXPECT_TRUE(Through(deep).empty());
	ExpectAllNodesFree(*pOctree);
}

struct LatticeCase
{
	char const* pszName;
	float fSpacing;
	float fItemHalf;
	float fQueryHalf;
};

void PrintTo(LatticeCase const& c, std::ostream* pOut)
{
	*pOut << c.pszName;
}

class CollisionOctreeLattice : public EngineTestFixtureT<::testing::TestWithParam<LatticeCase>>
{
};

// In a dense pile a box query reports every item whose box overlaps its own and none further off
// than the two half extents and a cell (items this small sit in the finest cells). Every third item
// is shrunk where it stands after it was added, as a body brought to rest is: still found.
TEST_P(CollisionOctreeLattice, BoxQueriesReportOnlyItemsWithinReach)
{
	LatticeCase const& c = GetParam();
	VL::CollisionOctree octree(VL::Vec3(0.0f, 0.0f, 0.0f), VL::Vec3(100.0f, 100.0f, 100.0f), 1.0f, 262144);
	float const fCell = 2.0f * octree.GetHalfExtent().x / float(1 << octree.GetDepth());
	ASSERT_LT(c.fItemHalf, fCell);
	std::vector<TestItem> items;
	for (int i = 0; i < 6; ++i)
		for (int j = 0; j < 6; ++j)
			for (int k = 0; k < 6; ++k)
			{
				TestItem item;
				item.box = VL::AABB(VL::Vec3(0.3f + c.fSpacing * float(i), 2.0f + c.fSpacing * float(j), -1.7f + c.fSpacing * float(k)),
					VL::Vec3(c.fItemHalf, 0.8f * c.fItemHalf, c.fItemHalf));
				items.push_back(item);
			}
	for (TestItem& item : items)
		octree.Add(item);
	for (std::size_t i = 0; i < items.size(); i += 3)
		items[i].box.v3HalfExtent *= 0.5f;
	int nFar = 0;
	for (TestItem const& query : items)
	{
		VL::AABB box(query.box.v3Centre, VL::Vec3(c.fQueryHalf, c.fQueryHalf, c.fQueryHalf));
		std::vector<TestItem*> found = QueryBox(octree, box);
		for (TestItem& item : items)
		{
			if (item.box.Overlaps(box))
			{
				ASSERT_EQ(std::count(found.begin(), found.end(), &item), 1) << "an overlapping item was not reported once";
			}
		}
		for (TestItem* pItem : found)
		{
			VL::Vec3 v3Apart = VL::Abs(pItem->box.v3Centre - box.v3Centre);
			float fReach = c.fQueryHalf + c.fItemHalf + 1.1f * fCell;
			nFar += v3Apart.x > fReach || v3Apart.y > fReach || v3Apart.z > fReach;
		}
	}
	EXPECT_EQ(nFar, 0) << "items reported beyond reach of the query";
	for (TestItem& item : items)
		octree.Remove(item);
	ExpectAllNodesFree(octree);
}

INSTANTIATE_TEST_SUITE_P(Piles, CollisionOctreeLattice, ::testing::Values(
	LatticeCase{"half-unit items a unit apart", 1.0f, 0.5f, 0.5f},
	LatticeCase{"small items close together", 0.4f, 0.1f, 0.3f},
	LatticeCase{"a query wider than the items", 1.0f, 0.3f, 2.0f}));

struct StressCase
{
	int nItems;
	int nBudgetBytes;
	float fMaxHalf;
};

class CollisionOctreeStress : public EngineTestFixtureT<::testing::TestWithParam<StressCase>>
{
protected:
	std::mt19937 random{777};
	float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); }
	VL::AABB RandomBox(float fWorld, float fMaxHalf)
	{
		VL::Vec3 c(Uniform(-fWorld, fWorld), Uniform(-fWorld, fWorld), Uniform(-fWorld, fWorld));
		VL::Vec3 h(Uniform(0.01f, fMaxHalf), Uniform(0.01f, fMaxHalf), Uniform(0.01f, fMaxHalf));
		return VL::AABB(c, h);
	}
};

// Queries must report a superset of the exact answer, whatever the budget forced the tree to do.
TEST_P(CollisionOctreeStress, QueriesContainTheBruteForceSets)
{
	StressCase const& c = GetParam();
	VL::CollisionOctree octree(VL::Vec3(0.0f, 0.0f, 0.0f), VL::Vec3(1500.0f, 1500.0f, 1500.0f), 1.0f, c.nBudgetBytes);
	int nFreeFull = octree.CountFreeFullNodes();
	int nFreeCompact = octree.CountFreeCompactNodes();
	int nFrontUsed = octree.GetFrontUsed();
	int nBackUsed = octree.GetBackUsed();
	std::vector<TestItem> items(size_t(c.nItems));
	// Clustered, so that cells share nodes and the tree is deep.
	for (TestItem& item : items)
	{
		item.box = RandomBox(200.0f, c.fMaxHalf);
		octree.Add(item);
	}
	auto Check = [&](int nQueries) {
		for (int q = 0; q < nQueries; ++q)
		{
			VL::AABB box = RandomBox(220.0f, 20.0f);
			std::vector<TestItem*> found = QueryBox(octree, box);
			std::set<TestItem*> foundSet(found.begin(), found.end());
			ASSERT_EQ(foundSet.size(), found.size()) << "an item was reported twice";
			for (TestItem& item : items)
			{
				bool bMust = item.ppSpaceDivisionLinkBack && item.box.Overlaps(box);
				ASSERT_TRUE(!bMust || foundSet.count(&item)) << "box query missed an overlapping item";
			}

			VL::Vec3 a = RandomBox(220.0f, 1.0f).v3Centre, b = RandomBox(220.0f, 1.0f).v3Centre;
			std::vector<TestItem*> hits = QuerySegment(octree, a, b);
			std::set<TestItem*> hitSet(hits.begin(), hits.end());
			for (TestItem& item : items)
			{
				bool bMust = item.ppSpaceDivisionLinkBack && SegmentTouchesBox(a, b, item.box);
				ASSERT_TRUE(!bMust || hitSet.count(&item)) << "segment query missed an item";
			}
		}
	};
	Check(40);
	// Move half of them, remove a quarter, check again.
	for (size_t i = 0; i < items.size(); i += 2)
	{
		items[i].box = RandomBox(200.0f, c.fMaxHalf);
		octree.Add(items[i]);
	}
	for (size_t i = 1; i < items.size(); i += 4)
		octree.Remove(items[i]);
	Check(40);
	for (TestItem& item : items)
		octree.Remove(item);
	ExpectAllNodesFree(octree);
	// The two ends may have traded space, but none was lost between them.
	EXPECT_LT(octree.GetMemoryWords() - octree.GetFrontUsed() - octree.GetBackUsed(), 30);
	(void)nFreeFull;
	(void)nFreeCompact;
	(void)nFrontUsed;
	(void)nBackUsed;
}

// The walk's order, written as the plain recursion: a node's items, then its children in octant
// order, each with everything below it.
void PreOrder(VL::CollisionOctree::Node* pNode, std::vector<TestItem*>& order)
{
	for (VL::SpaceDivisionObject* p = pNode->pItems; p; p = p->pNextSpaceDivisionObject)
		order.push_back(static_cast<TestItem*>(p));
	VL::CollisionOctree::Node** ppChildren = VL::CollisionOctree::Children(pNode);
	if (!(pNode->nFlags & VL::CollisionOctree::k_nNodeFull))
	{
		if (pNode->nChildCount && ppChildren[0])
			PreOrder(ppChildren[0], order);
		return;
	}
	for (int nOctant = 0; nOctant < 8; ++nOctant)
		if (ppChildren[nOctant])
			PreOrder(ppChildren[nOctant], order);
}

// A step solves its pairs in the order the box query reports them: every query reports its items
// in the tree's depth-first order, so any query's answer is a subsequence of the whole tree's.
TEST_P(CollisionOctreeStress, BoxQueriesReportInTheTreesDepthFirstOrder)
{
	StressCase const& c = GetParam();
	VL::CollisionOctree octree(VL::Vec3(0.0f, 0.0f, 0.0f), VL::Vec3(1500.0f, 1500.0f, 1500.0f), 1.0f, c.nBudgetBytes);
	std::vector<TestItem> items(size_t(c.nItems));
	for (TestItem& item : items)
	{
		item.box = RandomBox(60.0f, c.fMaxHalf);
		octree.Add(item);
	}
	std::vector<TestItem*> order;
	PreOrder(octree.GetRoot(), order);
	ASSERT_EQ(order.size(), items.size());
	EXPECT_EQ(QueryBox(octree, VL::AABB(VL::Vec3(0.0f, 0.0f, 0.0f), VL::Vec3(1500.0f, 1500.0f, 1500.0f))), order);
	std::vector<int> place(items.size());
	for (size_t i = 0; i < order.size(); ++i)
		place[size_t(order[i] - items.data())] = int(i);
	int nReported = 0;
	for (int q = 0; q < 200; ++q)
	{
		std::vector<TestItem*> found = QueryBox(octree, RandomBox(70.0f, 8.0f));
		for (size_t i = 1; i < found.size(); ++i)
			ASSERT_LT(place[size_t(found[i - 1] - items.data())], place[size_t(found[i] - items.data())]);
		nReported += int(found.size());
	}
	EXPECT_GT(nReported, 200);
	for (TestItem& item : items)
		octree.Remove(item);
}

INSTANTIATE_TEST_SUITE_P(Budgets, CollisionOctreeStress, ::testing::Values(
	StressCase{2000, 262144, 3.0f},   // the game's budget
	StressCase{2000, 262144, 0.3f},   // small items: deep chains, memory runs out
	StressCase{300, 4000, 2.0f},      // a tight budget: both ends trade space
	StressCase{300, 1000, 0.5f}));

}

namespace
{

// Every node of the block, full ones from the front and compact ones from the back, free or in use,
// field by field, with pointers written as places: a node's offset in the block, an item's index,
// or an offset in the octree itself (a free list's head). Two trees that differ only in where
// their blocks and items live give the same text. The reaches go to their own list, node by node.
std::vector<long long> DumpBlock(VL::CollisionOctree const& octree, TestItem const* pItems, int nItems,
	std::vector<float>& reaches)
{
	char const* pBlock = reinterpret_cast<char const*>(octree.GetMemory());
	char const* pTree = reinterpret_cast<char const*>(&octree);
	char const* pItemStart = reinterpret_cast<char const*>(pItems);
	auto Place = [&](void const* p) -> long long {
		char const* c = static_cast<char const*>(p);
		if (!c)
			return -1;
		if (c >= pBlock && c < pBlock + std::size_t(octree.GetMemoryWords()) * 4)
			return 1000000 + (c - pBlock);
		if (c >= pItemStart && c < pItemStart + std::size_t(nItems) * sizeof(TestItem))
			return 2000000 + (c - pItemStart);
		if (c >= pTree && c < pTree + sizeof(VL::CollisionOctree))
			return 3000000 + (c - pTree);
		return -2;
	};
	std::vector<long long> dump{octree.GetFrontUsed(), octree.GetBackUsed()};
	auto DumpNode = [&](VL::CollisionOctree::Node const* pNode, int nSlots) {
		reaches.push_back(pNode->fReach);
		dump.insert(dump.end(), {Place(pNode->pItems), Place(pNode->pParent), pNode->nOctantInParent, pNode->nChildOctant,
			pNode->nChildCount, pNode->nFlags});
		for (int i = 0; i < nSlots; ++i)
			dump.push_back(Place(pNode->apChildren[i]));
	};
	using Node = VL::CollisionOctree::Node;
	for (int w = 0; w < octree.GetFrontUsed(); w += VL::CollisionOctree::k_nFullNodeWords)
		DumpNode(reinterpret_cast<Node const*>(octree.GetMemory() + w), 8);
	for (int w = octree.GetMemoryWords() - octree.GetBackUsed(); w < octree.GetMemoryWords(); w += VL::CollisionOctree::k_nCompactNodeWords)
		DumpNode(reinterpret_cast<Node const*>(octree.GetMemory() + w), 1);
	for (int i = 0; i < nItems; ++i)
		dump.insert(dump.end(), {Place(pItems[i].ppSpaceDivisionLinkBack), Place(pItems[i].pNextSpaceDivisionObject)});
	return dump;
}

std::vector<long long> Indices(std::vector<TestItem*> const& found, TestItem const* pItems)
{
	std::vector<long long> indices;
	for (TestItem* p : found)
		indices.push_back(p - pItems);
	return indices;
}

// The items of found whose boxes overlap box, as indices: what a caller that tests its candidates
// goes on with.
std::vector<long long> Overlapping(std::vector<TestItem*> const& found, TestItem const* pItems, VL::AABB const& box)
{
	std::vector<long long> indices;
	for (TestItem* p : found)
		if (p->box.Overlaps(box))
			indices.push_back(p - pItems);
	return indices;
}

bool IsSubsequence(std::vector<long long> const& part, std::vector<long long> const& whole)
{
	std::size_t n = 0;
	for (long long i : whole)
		if (n < part.size() && part[n] == i)
			++n;
	return n == part.size();
}

}

struct LiftCase
{
	char const* pszName;
	int nBudgetBytes;
	float fMaxHalf;
	float fWorld;
};

void PrintTo(LiftCase const& c, std::ostream* pOut)
{
	*pOut << c.pszName;
}

class CollisionOctreeLift : public EngineTestFixtureT<::testing::TestWithParam<LiftCase>>
{
protected:
	std::mt19937 random{4242};
	float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); }
	int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }
};

// A step lifts its moving bodies, asks what each new box meets and adds each back. Lifting instead
// of removing must change nothing a caller or a later step can see: the queries made while lifted
// hand over the same overlapping items in the same order (at most more candidates, the removing
// tree's among them in its order), and once the items are back, or anything else is asked of the
// tree, the block is the removing tree's word for word, free lists included, with every node's
// reach at least the removing tree's.
// Movers mostly stay in their cells, as a body does from one step to the next, and sometimes jump,
// grow or shrink; other items come and go between the rounds.
TEST_P(CollisionOctreeLift, LiftingAndAddingBackLeavesTheTreeAsRemovingWould)
{
	LiftCase const& c = GetParam();
	VL::Vec3 v3Half(1500.0f, 1500.0f, 1500.0f);
	VL::CollisionOctree lifting(VL::Vec3(0.0f, 0.0f, 0.0f), v3Half, 1.0f, c.nBudgetBytes);
	VL::CollisionOctree removing(VL::Vec3(0.0f, 0.0f, 0.0f), v3Half, 1.0f, c.nBudgetBytes);
	constexpr int k_nItems = 48;
	std::vector<TestItem> liftItems(k_nItems), removeItems(k_nItems);
	auto RandomBox = [&](float fMaxHalf) {
		VL::Vec3 v3Centre(Uniform(-c.fWorld, c.fWorld), Uniform(-c.fWorld, c.fWorld), Uniform(-c.fWorld, c.fWorld));
		VL::Vec3 v3Extent(Uniform(0.01f, fMaxHalf), Uniform(0.01f, fMaxHalf), Uniform(0.01f, fMaxHalf));
		return VL::AABB(v3Centre, v3Extent);
	};
	auto Place = [&](int i, VL::AABB const& box) {
		liftItems[size_t(i)].box = box;
		removeItems[size_t(i)].box = box;
	};
	auto Same = [&]() {
		std::vector<float> liftReaches, removeReaches;
		if (DumpBlock(lifting, liftItems.data(), k_nItems, liftReaches)
			!= DumpBlock(removing, removeItems.data(), k_nItems, removeReaches))
			return false;
		for (std::size_t i = 0; i < liftReaches.size(); ++i)
			if (!(liftReaches[i] >= removeReaches[i]))
				return false;
		return true;
	};
	auto Linked = [&](int i) { return removeItems[size_t(i)].ppSpaceDivisionLinkBack != nullptr; };
	for (int i = 0; i < k_nItems; i += 2)
	{
		Place(i, RandomBox(c.fMaxHalf));
		lifting.Add(liftItems[size_t(i)]);
		removing.Add(removeItems[size_t(i)]);
	}
	ASSERT_TRUE(Same());

	int nHeld = 0;
	int nLastAdded = -1;
	for (int nRound = 0; nRound < 300; ++nRound)
	{
		// The movers of a step, distinct and in the tree.
		std::vector<int> movers;
		int nWanted = 1 + (Below(4) == 0 ? Below(3) : 0);
		for (int nTry = 0; nTry < 50 && int(movers.size()) < nWanted; ++nTry)
		{
			int i = Below(k_nItems);
			if (Linked(i) && std::find(movers.begin(), movers.end(), i) == movers.end())
				movers.push_back(i);
		}
		// Most steps move the item that was added last, as one board's steps do: often straight
		// after it came back, sometimes after it was taken out and added again.
		int nChoice = Below(4);
		if (nChoice < 2 && nWanted == 1 && nLastAdded >= 0 && Linked(nLastAdded))
			movers.assign(1, nLastAdded);
		else if (nChoice == 2 && nWanted == 1 && !movers.empty())
		{
			int nLast = movers[0];
			lifting.Remove(liftItems[size_t(nLast)]);
			removing.Remove(removeItems[size_t(nLast)]);
			lifting.Add(liftItems[size_t(nLast)]);
			removing.Add(removeItems[size_t(nLast)]);
		}
		for (int i : movers)
		{
			int nFreeBefore = lifting.CountFreeCompactNodes();
			lifting.Lift(liftItems[size_t(i)]);
			removing.Remove(removeItems[size_t(i)]);
			if (lifting.CountFreeCompactNodes() < removing.CountFreeCompactNodes() && nFreeBefore == lifting.CountFreeCompactNodes())
				++nHeld;
		}
		for (int i : movers)
		{
			VL::AABB box = liftItems[size_t(i)].box;
			int nKind = Below(10);
			if (nKind < 6)
			{
				// As a turning body's box: a little way off, a little wider or narrower.
				box.v3Centre += VL::Vec3(Uniform(-0.05f, 0.05f), Uniform(-0.05f, 0.05f), Uniform(-0.05f, 0.05f));
				box.v3HalfExtent = box.v3HalfExtent * Uniform(0.8f, 1.1f);
			}
			else if (nKind < 8)
				box = RandomBox(c.fMaxHalf);
			else
				box.v3HalfExtent = box.v3HalfExtent * Uniform(0.3f, 3.0f);
			Place(i, box);
			VL::AABB query(box.v3Centre, box.v3HalfExtent + VL::Vec3(0.5f, 0.5f, 0.5f));
			std::vector<TestItem*> liftFound = QueryBox(lifting, query), removeFound = QueryBox(removing, query);
			ASSERT_EQ(Overlapping(liftFound, liftItems.data(), query), Overlapping(removeFound, removeItems.data(), query))
				<< "round " << nRound;
			ASSERT_TRUE(IsSubsequence(Indices(removeFound, removeItems.data()), Indices(liftFound, liftItems.data())))
				<< "round " << nRound;
			if (Below(20) == 0)
			{
				// A cast while an item is lifted finds what it finds after a removal.
				VL::Vec3 a = box.v3Centre - VL::Vec3(3.0f, 1.0f, 2.0f), b = box.v3Centre + VL::Vec3(2.0f, 1.0f, 3.0f);
				ASSERT_EQ(Indices(QuerySegment(lifting, a, b), liftItems.data()), Indices(QuerySegment(removing, a, b), removeItems.data()))
					<< "round " << nRound;
			}
			lifting.Add(liftItems[size_t(i)]);
			removing.Add(removeItems[size_t(i)]);
			nLastAdded = i;
		}
		// Others come and go.
		int nOther = Below(k_nItems);
		if (Below(3) == 0)
		{
			if (Linked(nOther))
			{
				lifting.Remove(liftItems[size_t(nOther)]);
				removing.Remove(removeItems[size_t(nOther)]);
			}
			else
			{
				Place(nOther, RandomBox(c.fMaxHalf));
				lifting.Add(liftItems[size_t(nOther)]);
				removing.Add(removeItems[size_t(nOther)]);
				nLastAdded = nOther;
			}
		}
		ASSERT_TRUE(Same()) << "round " << nRound;
	}
	EXPECT_GT(nHeld, 30) << nHeld;
	for (int i = 0; i < k_nItems; ++i)
	{
		lifting.Remove(liftItems[size_t(i)]);
		removing.Remove(removeItems[size_t(i)]);
	}
	EXPECT_TRUE(Same());
	ExpectAllNodesFree(lifting);
}

INSTANTIATE_TEST_SUITE_P(Steps, CollisionOctreeLift, ::testing::Values(
	LiftCase{"board-sized items on a park", 65536, 1.0f, 40.0f},
	LiftCase{"small items in deep chains", 65536, 0.2f, 20.0f},
	LiftCase{"a crowd sharing nodes", 65536, 2.0f, 6.0f},
	LiftCase{"a tight budget", 4000, 0.5f, 30.0f}));
