#include "engine/AABBTree.h"

#include "support/EngineTestFixture.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace
{

using VL::AABB;
using VL::AABBTree;
using VL::Vec3;

// Item pointers are indices into the test's own box list, offset by one so that none is null.
void* ItemOf(int n)
{
	return reinterpret_cast<void*>((intptr_t)n + 1);
}
int IndexOf(AABBTree::Item* pItem)
{
	return (int)(reinterpret_cast<intptr_t>(pItem->pItem) - 1);
}

void CollectCallback(AABBTree::Item* pItem, void* pUser)
{
	static_cast<std::vector<int>*>(pUser)->push_back(IndexOf(pItem));
}

std::vector<int> QueryBox(AABBTree const& tree, AABB const& box)
{
	std::vector<int> found;
	tree.ParseAABBTree(box, CollectCallback, &found);
	return found;
}

std::vector<int> QueryLine(AABBTree const& tree, Vec3 const& v3Start, Vec3 const& v3Direction, float fLength)
{
	std::vector<int> found;
	tree.ParseAABBTreeLine(v3Start, v3Direction, fLength, CollectCallback, &found);
	return found;
}

bool Overlaps(AABB const& a, AABB const& b)
{
	for (int i = 0; i < 3; ++i)
	{
		if (std::fabs(a.v3Centre[i] - b.v3Centre[i]) > a.v3HalfExtent[i] + b.v3HalfExtent[i])
			return false;
	}
	return true;
}

// The slab test in plain form, for directions with no component near zero.
bool SegmentCrosses(AABB const& box, Vec3 const& s, Vec3 const& d, float fLength)
{
	float t0 = 0.0f, t1 = fLength;
	for (int i = 0; i < 3; ++i)
	{
		float tA = (box.v3Centre[i] - box.v3HalfExtent[i] - s[i]) / d[i];
		float tB = (box.v3Centre[i] + box.v3HalfExtent[i] - s[i]) / d[i];
		t0 = std::max(t0, std::min(tA, tB));
		t1 = std::min(t1, std::max(tA, tB));
	}
	return t0 <= t1;
}

class AABBTreeTest : public EngineTestFixture
{
};

struct RandomCase
{
	int nItems;
};

void PrintTo(RandomCase const& c, std::ostream* pOut)
{
	*pOut << c.nItems << " items";
}

class AABBTreeRandom : public EngineTestFixtureT<::testing::TestWithParam<RandomCase>>
{
};

TEST_P(AABBTreeRandom, QueriesMatchBruteForce)
{
	int n = GetParam().nItems;
	std::mt19937 random(1234 + n);
	std::uniform_real_distribution<float> position(-100.0f, 100.0f);
	std::uniform_real_distribution<float> size(0.1f, 4.0f);
	std::vector<AABB> boxes;
	for (int i = 0; i < n; ++i)
		boxes.push_back(AABB(Vec3(position(random), position(random), position(random)),
			Vec3(size(random), size(random), size(random))));

	AABBTree tree;
	tree.Initialise(n);
	for (int i = 0; i < n; ++i)
		tree.AddItem(ItemOf(i), boxes[i]);
	tree.BuildTree();

	ASSERT_EQ(tree.nRoot, n == 1 ? 0 : n);
	ASSERT_EQ(tree.nodes.GetCount(), 2 * n - 1);
	// Leaves are the items' own boxes, permuted together with the items.
	for (int i = 0; i < n; ++i)
		EXPECT_EQ(tree.nodes[i].v3Centre, boxes[IndexOf(&tree.items[i])].v3Centre);

	std::uniform_real_distribution<float> querySize(1.0f, 40.0f);
	for (int q = 0; q < 200; ++q)
	{
		AABB query(Vec3(position(random), position(random), position(random)),
			Vec3(querySize(random), querySize(random), querySize(random)));
		std::vector<int> expected;
		for (int i = 0; i < n; ++i)
		{
			if (Overlaps(query, boxes[i]))
				expected.push_back(i);
		}
		std::vector<int> found = QueryBox(tree, query);
		std::sort(found.begin(), found.end());
		EXPECT_EQ(found, expected) << "box query " << q;
	}

	// Directions keep every component well away from the near-parallel rule.
	std::uniform_real_distribution<float> component(0.1f, 1.0f);
	std::uniform_int_distribution<int> sign(0, 1);
	for (int q = 0; q < 200; ++q)
	{
		Vec3 v3Start(position(random), position(random), position(random));
		Vec3 v3Direction(component(random) * (sign(random) ? 1.0f : -1.0f),
			component(random) * (sign(random) ? 1.0f : -1.0f), component(random) * (sign(random) ? 1.0f : -1.0f));
		v3Direction.Normalise();
		float fLength = q % 4 == 0 ? 400.0f : 60.0f;
		std::vector<int> expected;
		for (int i = 0; i < n; ++i)
		{
			if (SegmentCrosses(boxes[i], v3Start, v3Direction, fLength))
				expected.push_back(i);
		}
		std::vector<int> found = QueryLine(tree, v3Start, v3Direction, fLength);
		std::sort(found.begin(), found.end());
		EXPECT_EQ(found, expected) << "segment query " << q;
	}
}

INSTANTIATE_TEST_SUITE_P(Sizes, AABBTreeRandom,
	::testing::Values(RandomCase{1}, RandomCase{2}, RandomCase{3}, RandomCase{17}, RandomCase{10000}));

TEST_F(AABBTreeTest, EmptyTreesReportNothingAndTheNullBox)
{
	AABB everything(Vec3(0, 0, 0), Vec3(1e6f, 1e6f, 1e6f));
	{
		// Announcing no items switches adding off.
		AABBTree tree;
		tree.Initialise(0);
		tree.AddItem(ItemOf(0), AABB(Vec3(1, 2, 3), Vec3(1, 1, 1)));
		tree.BuildTree();
		EXPECT_EQ(tree.nRoot, -1);
		EXPECT_EQ(tree.nodes.GetCount(), 0);
		EXPECT_TRUE(QueryBox(tree, everything).empty());
		EXPECT_TRUE(QueryLine(tree, Vec3(-10, -10, -10), Vec3(1, 1, 1).GetNormalised(), 100.0f).empty());
	}
	{
		// Announced items that never came.
		AABBTree tree;
		tree.Initialise(5);
		tree.BuildTree();
		EXPECT_EQ(tree.nRoot, -1);
		EXPECT_TRUE(QueryBox(tree, everything).empty());
		EXPECT_EQ(tree.GetAABB().v3Centre, VL::k_v3Zero);
		EXPECT_EQ(tree.GetAABB().v3HalfExtent, VL::k_v3Zero);
	}
}

TEST_F(AABBTreeTest, OneItemIsReportedOnceByBoxAndSegment)
{
	AABB box(Vec3(1, 2, 3), Vec3(0.5f, 0.5f, 0.5f));
	AABBTree tree;
	tree.Initialise(1);
	tree.AddItem(ItemOf(0), box);
	tree.BuildTree();
	EXPECT_EQ(tree.nRoot, 0);
	EXPECT_EQ(tree.GetAABB().v3Centre, box.v3Centre);
	EXPECT_EQ(tree.GetAABB().v3HalfExtent, box.v3HalfExtent);

	// Touching one face counts.
	EXPECT_EQ(QueryBox(tree, AABB(Vec3(2, 2, 3), Vec3(0.5f, 0.1f, 0.1f))), std::vector<int>{0});
	EXPECT_TRUE(QueryBox(tree, AABB(Vec3(2.01f, 2, 3), Vec3(0.5f, 0.1f, 0.1f))).empty());
	Vec3 v3Direction = Vec3(1, 1, 1).GetNormalised();
	EXPECT_EQ(QueryLine(tree, Vec3(-2, -1, 0), v3Direction, 10.0f), std::vector<int>{0});
	// Stops short of the box.
	EXPECT_TRUE(QueryLine(tree, Vec3(-2, -1, 0), v3Direction, 4.0f).empty());
}

TEST_F(AABBTreeTest, NearlyParallelSegmentIsJudgedByItsEnds)
{
	AABBTree tree;
	tree.Initialise(1);
	tree.AddItem(ItemOf(0), AABB(Vec3(0, 0, 0), Vec3(1, 1, 1)));
	tree.BuildTree();
	// Along x with a y component of 0.005: inside the y slab at both ends.
	Vec3 v3Direction = Vec3(1.0f, 0.005f, 0.0f);
	EXPECT_EQ(QueryLine(tree, Vec3(-5, 0.9f, 0), v3Direction, 10.0f), std::vector<int>{0});
	// Above the slab at both ends.
	EXPECT_TRUE(QueryLine(tree, Vec3(-5, 1.05f, 0), v3Direction, 10.0f).empty());
}

struct NestedQuery
{
	AABBTree const* pTree;
	std::vector<int> outer;
	std::vector<std::vector<int>> inner;
};

void NestedCallback(AABBTree::Item* pItem, void* pUser)
{
	NestedQuery& nested = *static_cast<NestedQuery*>(pUser);
	nested.outer.push_back(IndexOf(pItem));
	nested.inner.push_back(QueryBox(*nested.pTree, AABB(Vec3(0, 0, 0), Vec3(100, 100, 100))));
}

TEST_F(AABBTreeTest, QueryFromInsideACallbackWorks)
{
	AABBTree tree;
	tree.Initialise(40);
	for (int i = 0; i < 40; ++i)
		tree.AddItem(ItemOf(i), AABB(Vec3((float)i * 2.0f, 0, 0), Vec3(0.5f, 0.5f, 0.5f)));
	tree.BuildTree();

	std::vector<int> all;
	for (int i = 0; i < 40; ++i)
		all.push_back(i);

	NestedQuery nested{&tree, {}, {}};
	tree.ParseAABBTree(AABB(Vec3(20, 0, 0), Vec3(100, 1, 1)), NestedCallback, &nested);
	std::sort(nested.outer.begin(), nested.outer.end());
	EXPECT_EQ(nested.outer, all);
	ASSERT_EQ(nested.inner.size(), 40u);
	for (std::vector<int> inner : nested.inner)
	{
		std::sort(inner.begin(), inner.end());
		EXPECT_EQ(inner, all);
	}

	// The same from inside a segment walk.
	NestedQuery nestedLine{&tree, {}, {}};
	tree.ParseAABBTreeLine(Vec3(-5, 0.1f, 0.1f), Vec3(1, 0.02f, 0.02f).GetNormalised(), 100.0f, NestedCallback,
		&nestedLine);
	EXPECT_FALSE(nestedLine.outer.empty());
	for (std::vector<int> inner : nestedLine.inner)
	{
		std::sort(inner.begin(), inner.end());
		EXPECT_EQ(inner, all);
	}
}

TEST_F(AABBTreeTest, InitialiseStartsOver)
{
	AABBTree tree;
	tree.Initialise(3);
	for (int i = 0; i < 3; ++i)
		tree.AddItem(ItemOf(i), AABB(Vec3((float)i, 0, 0), Vec3(0.1f, 0.1f, 0.1f)));
	tree.BuildTree();
	tree.Initialise(2);
	tree.AddItem(ItemOf(7), AABB(Vec3(50, 0, 0), Vec3(1, 1, 1)));
	tree.AddItem(ItemOf(8), AABB(Vec3(60, 0, 0), Vec3(1, 1, 1)));
	tree.BuildTree();
	std::vector<int> found = QueryBox(tree, AABB(Vec3(0, 0, 0), Vec3(100, 100, 100)));
	std::sort(found.begin(), found.end());
	EXPECT_EQ(found, (std::vector<int>{7, 8}));
	// The root is the union.
	EXPECT_FLOAT_EQ(tree.GetAABB().v3Centre.x, 55.0f);
	EXPECT_FLOAT_EQ(tree.GetAABB().v3HalfExtent.x, 6.0f);
}

} // namespace

struct StepsCase
{
	const char* szName;
	int nItems;
	int nWork;  // units a step
};

void PrintTo(StepsCase const& c, std::ostream* pOut)
{
	*pOut << c.szName;
}

class AABBTreeSteps : public EngineTestFixtureT<::testing::TestWithParam<StepsCase>>
{
};

// Boxes on a coarse grid, so that many centres tie on every axis: the order ties take is the one
// thing a resumed sort could change without losing an item.
std::vector<AABB> GridBoxes(int n, unsigned nSeed)
{
	std::mt19937 random(nSeed);
	std::uniform_int_distribution<int> cell(0, 7);
	std::uniform_real_distribution<float> size(0.1f, 3.0f);
	std::vector<AABB> boxes;
	for (int i = 0; i < n; ++i)
		boxes.push_back(AABB(Vec3(float(cell(random)), float(cell(random)), float(cell(random))),
			Vec3(size(random), size(random), size(random))));
	return boxes;
}

void AddAll(AABBTree& tree, std::vector<AABB> const& boxes)
{
	tree.Initialise(int32_t(boxes.size()));
	for (size_t i = 0; i < boxes.size(); ++i)
		tree.AddItem(ItemOf(int(i)), boxes[i]);
}

// A build in steps of any size ends in the tree a whole build makes, node for node and item for
// item, though other trees are built between its steps; until then the tree answers nothing.
TEST_P(AABBTreeSteps, ABuildInStepsIsTheWholeBuildNodeForNode)
{
	StepsCase const& c = GetParam();
	std::vector<AABB> const boxes = GridBoxes(c.nItems, 77u + unsigned(c.nItems));
	AABBTree whole;
	AddAll(whole, boxes);
	whole.BuildTree();

	AABBTree stepped;
	AddAll(stepped, boxes);
	stepped.StartBuild();
	AABB const everything(Vec3(0, 0, 0), Vec3(100, 100, 100));
	int nSteps = 0;
	for (;;)
	{
		++nSteps;
		if (stepped.ContinueBuild(c.nWork))
			break;
		ASSERT_TRUE(stepped.IsBuilding());
		EXPECT_TRUE(QueryBox(stepped, everything).empty()) << "step " << nSteps;
		EXPECT_EQ(stepped.GetAABB().v3HalfExtent, VL::k_v3Zero);
		// Another build in between shares nothing with this one.
		AABBTree other;
		AddAll(other, GridBoxes(50, unsigned(nSteps)));
		other.BuildTree();
		ASSERT_LT(nSteps, 100000);
	}
	EXPECT_FALSE(stepped.IsBuilding());
	// One unit a step: every sift and every split is a step of its own.
	if (c.nWork == 1 && c.nItems >= 2)
	{
		EXPECT_GT(nSteps, 3 * c.nItems);
	}

	ASSERT_EQ(stepped.nRoot, whole.nRoot);
	ASSERT_EQ(stepped.nItemCount, whole.nItemCount);
	ASSERT_EQ(stepped.nodes.GetCount(), whole.nodes.GetCount());
	ASSERT_EQ(stepped.items.GetCount(), whole.items.GetCount());
	EXPECT_EQ(std::memcmp(stepped.nodes.GetData(), whole.nodes.GetData(), sizeof(AABB) * size_t(whole.nodes.GetCount())), 0);
	for (int i = 0; i < whole.items.GetCount(); ++i)
		ASSERT_EQ(stepped.items[i].pItem, whole.items[i].pItem) << "leaf " << i;
	std::vector<int> all = QueryBox(stepped, everything);
	EXPECT_EQ(int(all.size()), c.nItems);
}

INSTANTIATE_TEST_SUITE_P(Table, AABBTreeSteps,
	::testing::Values(StepsCase{"OneItem", 1, 1}, StepsCase{"TwoItemsAUnitAStep", 2, 1},
		StepsCase{"AUnitAStep", 300, 1}, StepsCase{"UnevenShares", 3000, 997},
		StepsCase{"SharesLargerThanTheRootSplit", 3000, 40000}, StepsCase{"TheWholeBuildInOneStep", 3000, INT32_MAX}),
	[](::testing::TestParamInfo<StepsCase> const& info) { return std::string(info.param.szName); });

// Starting over in the middle of a build drops it: the next build is whole and right, and nothing
// of the dropped one is left behind.
TEST_F(AABBTreeTest, InitialiseDropsABuildInSteps)
{
	std::vector<AABB> const boxes = GridBoxes(500, 5u);
	AABBTree whole;
	AddAll(whole, boxes);
	whole.BuildTree();

	AABBTree tree;
	AddAll(tree, GridBoxes(400, 6u));
	tree.StartBuild();
	EXPECT_FALSE(tree.ContinueBuild(1000));
	AddAll(tree, boxes);
	EXPECT_FALSE(tree.IsBuilding());
	tree.BuildTree();
	ASSERT_EQ(tree.nodes.GetCount(), whole.nodes.GetCount());
	EXPECT_EQ(std::memcmp(tree.nodes.GetData(), whole.nodes.GetData(), sizeof(AABB) * size_t(whole.nodes.GetCount())), 0);

	// A tree dropped while building frees its build.
	AABBTree* pDropped = new AABBTree();
	AddAll(*pDropped, boxes);
	pDropped->StartBuild();
	EXPECT_FALSE(pDropped->ContinueBuild(5000));
	delete pDropped;
}
