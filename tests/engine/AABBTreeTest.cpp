#include "engine/AABBTree.h"

#include "support/EngineTestFixture.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <thread>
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

// A cast as the tree takes it: the length is in multiples of the direction.
struct Segment
{
	Vec3 v3Start;
	Vec3 v3Direction;
	float fLength;
};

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

// n items of half extents fMinSize to 4 placed in a 200-unit cube, drawn from random in the order
// the walk tests have always drawn them.
void BuildRandomTree(AABBTree& tree, int n, std::mt19937& random, float fMinSize)
{
	std::uniform_real_distribution<float> position(-100.0f, 100.0f);
	std::uniform_real_distribution<float> size(fMinSize, 4.0f);
	tree.Initialise(n);
	for (int i = 0; i < n; ++i)
		tree.AddItem(ItemOf(i), AABB(Vec3(position(random), position(random), position(random)),
									 Vec3(size(random), size(random), size(random))));
	tree.BuildTree();
}

// The inverse direction a segment walk's record carries: 0 on the axes it runs nearly parallel to.
Vec3 InverseDirection(Vec3 const& v3Direction)
{
	Vec3 v3Inverse;
	for (int a = 0; a < 3; ++a)
		v3Inverse[a] = std::fabs(v3Direction[a]) > 0.01f ? 1.0f / v3Direction[a] : 0.0f;
	return v3Inverse;
}

// A caller may walk the tree itself on a query record of its own: the same items in the same order
// as the queries give.
TEST_P(AABBTreeRandom, WalksOnACallersRecordMatchTheQueries)
{
	int n = GetParam().nItems;
	std::mt19937 random(4321 + n);
	std::uniform_real_distribution<float> position(-100.0f, 100.0f);
	AABBTree tree;
	BuildRandomTree(tree, n, random, 0.1f);

	std::uniform_real_distribution<float> querySize(1.0f, 60.0f);
	std::uniform_real_distribution<float> component(-1.0f, 1.0f);
	for (int q = 0; q < 50; ++q)
	{
		VL::ParseAABBTreeData record;
		std::vector<int> found;
		record.fnCallback = CollectCallback;
		record.pUser = &found;
		record.box = AABB(Vec3(position(random), position(random), position(random)),
			Vec3(querySize(random), querySize(random), querySize(random)));
		VL::s_pParseAABBTreeData = &record;
		tree.ParseAABBTreeRecursive(0, tree.nItemCount, tree.nRoot + 1);
		VL::s_pParseAABBTreeData = nullptr;
		EXPECT_EQ(found, QueryBox(tree, record.box)) << "box query " << q;

		found.clear();
		record.v3Start = Vec3(position(random), position(random), position(random));
		record.v3Direction = Vec3(component(random), component(random), component(random)).GetNormalised();
		// Every few casts one axis runs parallel.
		if (q % 5 == 0)
			record.v3Direction[q % 3] = 0.0f;
		record.v3InverseDirection = InverseDirection(record.v3Direction);
		float fLength = q % 2 == 0 ? 300.0f : 40.0f;
		VL::s_pParseAABBTreeData = &record;
		tree.ParseAABBTreeRecursive(0, tree.nItemCount, tree.nRoot + 1, 0.0f, fLength);
		VL::s_pParseAABBTreeData = nullptr;
		EXPECT_EQ(found, QueryLine(tree, record.v3Start, record.v3Direction, fLength)) << "segment query " << q;
	}
}

INSTANTIATE_TEST_SUITE_P(Sizes, AABBTreeRandom,
	::testing::Values(RandomCase{1}, RandomCase{2}, RandomCase{3}, RandomCase{17}, RandomCase{300}, RandomCase{10000}));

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

struct RecordSeen
{
	std::vector<VL::ParseAABBTreeData const*> records;
	std::vector<void*> users;
	std::vector<Vec3> boxCentres;
	std::vector<Vec3> starts;
};

void RecordCallback(AABBTree::Item*, void* pUser)
{
	RecordSeen& seen = *static_cast<RecordSeen*>(pUser);
	seen.records.push_back(VL::s_pParseAABBTreeData);
	seen.users.push_back(VL::s_pParseAABBTreeData != nullptr ? VL::s_pParseAABBTreeData->pUser : nullptr);
	seen.boxCentres.push_back(VL::s_pParseAABBTreeData != nullptr ? VL::s_pParseAABBTreeData->box.v3Centre : Vec3());
	seen.starts.push_back(VL::s_pParseAABBTreeData != nullptr ? VL::s_pParseAABBTreeData->v3Start : Vec3());
}

// While a query runs, the record in progress is its own; afterwards the one before it is back. Trees
// with and without their compact walks, and the one-item tree, all keep to it.
// The park builder lights its cells from several threads, each querying the same tree: a query
// on one thread must not move the record another thread's callback reads. The first walk's
// callback waits until the second walk is inside its own callback, then reads its record.
struct TwoWalksAtOnce
{
	std::atomic<int> nStage{0};
	const void* pFirstWalksRecordUser = nullptr;
};

struct TwoWalksRole
{
	TwoWalksAtOnce* pShared;
	bool bFirst;
	bool bDone = false;
};

void MeetTheOtherWalk(AABBTree::Item*, void* pUser)
{
	TwoWalksRole* pRole = static_cast<TwoWalksRole*>(pUser);
	if (pRole->bDone)
		return;
	pRole->bDone = true;
	TwoWalksAtOnce& shared = *pRole->pShared;
	if (pRole->bFirst)
	{
		shared.nStage.store(1);
		while (shared.nStage.load() != 2)
			std::this_thread::yield();
		shared.pFirstWalksRecordUser = VL::s_pParseAABBTreeData ? VL::s_pParseAABBTreeData->pUser : nullptr;
		shared.nStage.store(3);
		return;
	}
	while (shared.nStage.load() != 1)
		std::this_thread::yield();
	shared.nStage.store(2);
	while (shared.nStage.load() != 3)
		std::this_thread::yield();
}

TEST_F(AABBTreeTest, AQueryOnAnotherThreadLeavesThisThreadsRecordInPlace)
{
	for (bool bQuantised : {false, true})
	{
		AABBTree tree;
		tree.Initialise(8);
		for (int i = 0; i < 8; ++i)
			tree.AddItem(ItemOf(i), AABB(Vec3((float)i * 2.0f, 0, 0), Vec3(0.5f, 0.5f, 0.5f)));
		tree.BuildTree();
		if (bQuantised)
			tree.PrepareQuantisedWalk();
		const AABB box(Vec3(7, 0, 0), Vec3(20, 1, 1));

		TwoWalksAtOnce shared;
		TwoWalksRole first{&shared, true};
		TwoWalksRole second{&shared, false};
		std::thread firstThread([&] { tree.ParseAABBTree(box, MeetTheOtherWalk, &first); });
		std::thread secondThread([&] { tree.ParseAABBTree(box, MeetTheOtherWalk, &second); });
		firstThread.join();
		secondThread.join();
		EXPECT_EQ(shared.pFirstWalksRecordUser, &first) << (bQuantised ? "grid walk" : "box walk");
	}
}

TEST_F(AABBTreeTest, AQueryPointsTheRecordInProgressAtItsOwnAndPutsItBack)
{
	VL::ParseAABBTreeData outer;
	for (int n : {1, 2, 40})
	{
		for (bool bQuantised : {false, true})
		{
			AABBTree tree;
			tree.Initialise(n);
			for (int i = 0; i < n; ++i)
				tree.AddItem(ItemOf(i), AABB(Vec3((float)i * 2.0f, 0, 0), Vec3(0.5f, 0.5f, 0.5f)));
			tree.BuildTree();
			if (bQuantised)
				tree.PrepareQuantisedWalk();

			VL::s_pParseAABBTreeData = &outer;
			RecordSeen seen;
			AABB box(Vec3(1, 0, 0), Vec3(200, 1, 1));
			tree.ParseAABBTree(box, RecordCallback, &seen);
			EXPECT_EQ(VL::s_pParseAABBTreeData, &outer);
			ASSERT_EQ(seen.records.size(), (size_t)n);
			for (size_t i = 0; i < seen.records.size(); ++i)
			{
				EXPECT_NE(seen.records[i], &outer);
				EXPECT_EQ(seen.users[i], &seen);
				EXPECT_EQ(seen.boxCentres[i], box.v3Centre);
			}

			RecordSeen seenLine;
			Vec3 v3Start(-3, -0.2f, 0.1f);
			tree.ParseAABBTreeLine(v3Start, Vec3(1, 0.05f, 0.02f).GetNormalised(), 200.0f, RecordCallback, &seenLine);
			EXPECT_EQ(VL::s_pParseAABBTreeData, &outer);
			ASSERT_FALSE(seenLine.records.empty());
			for (size_t i = 0; i < seenLine.records.size(); ++i)
			{
				EXPECT_NE(seenLine.records[i], &outer);
				EXPECT_EQ(seenLine.users[i], &seenLine);
				EXPECT_EQ(seenLine.starts[i], v3Start);
			}
			VL::s_pParseAABBTreeData = nullptr;
		}
	}
}

struct ChopCase
{
	char const* szName;
	AABB box;
	float t0, t1;
	bool bKept;
	float fExpectedT0, fExpectedT1;
};

void PrintTo(ChopCase const& c, std::ostream* pOut)
{
	*pOut << c.szName;
}

class AABBTreeChopLine : public EngineTestFixtureT<::testing::TestWithParam<ChopCase>>
{
};

// From the origin along (1, -1, 0.005): x and y are slabs, z is nearly parallel and judged by the
// range's two ends. Each axis narrows the range as it is passed, also when a later one refuses, and
// a range that starts out empty is only refused by an axis whose slab lies wholly outside it.
TEST_P(AABBTreeChopLine, NarrowsTheRangeAxisByAxis)
{
	ChopCase const& c = GetParam();
	VL::ParseAABBTreeData record;
	record.v3Start = Vec3(0, 0, 0);
	record.v3Direction = Vec3(1.0f, -1.0f, 0.005f);
	record.v3InverseDirection = InverseDirection(record.v3Direction);
	AABBTree tree;
	float t0 = c.t0;
	float t1 = c.t1;
	VL::s_pParseAABBTreeData = &record;
	bool bKept = tree.ChopLine(t0, t1, c.box);
	VL::s_pParseAABBTreeData = nullptr;
	EXPECT_EQ(bKept, c.bKept);
	EXPECT_FLOAT_EQ(t0, c.fExpectedT0);
	EXPECT_FLOAT_EQ(t1, c.fExpectedT1);
}

INSTANTIATE_TEST_SUITE_P(Table, AABBTreeChopLine,
	::testing::Values(
		// x gives [2, 4], y (direction negative) [1, 5].
		ChopCase{"Crossed", AABB(Vec3(3, -3, 0), Vec3(1, 2, 1)), 0.0f, 10.0f, true, 2.0f, 4.0f},
		// x leaves [2, 4]; y's slab [6, 8] lies after it: refused at y, t0 already 2, t1 already 4.
		ChopCase{"RefusedByALaterSlab", AABB(Vec3(3, -7, 0), Vec3(1, 1, 1)), 0.0f, 10.0f, false, 2.0f, 4.0f},
		// x and y give [2, 4]; z at t = 2 is 0.01, above the slab's top of 0.005.
		ChopCase{"RefusedByTheParallelAxis", AABB(Vec3(3, -3, -0.5f), Vec3(1, 1, 0.505f)), 0.0f, 10.0f, false,
			2.0f, 4.0f},
		// Ends before x's slab begins: refused before t0 is moved up to it.
		ChopCase{"StoppedShort", AABB(Vec3(3, -3, 0), Vec3(1, 1, 1)), 0.0f, 1.5f, false, 0.0f, 1.5f},
		// The range [0, -1] starts out empty; every slab holds t from -2 to 2.
		ChopCase{"EmptyRangeInsideEverySlab", AABB(Vec3(0, 0, 0), Vec3(2, 2, 2)), 0.0f, -1.0f, true, 0.0f, -1.0f}),
	[](::testing::TestParamInfo<ChopCase> const& info) { return std::string(info.param.szName); });

// A cast whose length is below zero is walked by the same per-axis rule: a box round its start is
// still met, with or without the compact copies of the boxes.
TEST_F(AABBTreeTest, ACastOfNegativeLengthMeetsTheBoxesRoundItsStart)
{
	for (int n : {1, 2, 40})
	{
		for (bool bQuantised : {false, true})
		{
			AABBTree tree;
			tree.Initialise(n);
			for (int i = 0; i < n; ++i)
				tree.AddItem(ItemOf(i), AABB(Vec3((float)i * 10.0f, 0, 0), Vec3(2, 2, 2)));
			tree.BuildTree();
			if (bQuantised)
				tree.PrepareQuantisedWalk();
			EXPECT_EQ(QueryLine(tree, Vec3(0.5f, 0.5f, 0.5f), Vec3(1, 1, 1).GetNormalised(), -1.0f),
				std::vector<int>{0})
				<< n << " items";
		}
	}
}

TEST_F(AABBTreeTest, InitialiseStartsOver)
{
	AABBTree tree;
	tree.Initialise(3);
	for (int i = 0; i < 3; ++i)
		tree.AddItem(ItemOf(i), AABB(Vec3((float)i, 0, 0), Vec3(0.1f, 0.1f, 0.1f)));
	tree.BuildTree();
	tree.PrepareQuantisedWalk();
	ASSERT_TRUE(tree.HasQuantisedWalk());
	tree.Initialise(2);
	EXPECT_FALSE(tree.HasQuantisedWalk()) << "the old tree's grid boxes would be walked";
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

// The walk's own exact test of an item's box, in the walk's arithmetic: touching counts, and a
// coordinate that is not a number keeps the item.
bool WalkOverlaps(AABB const& q, AABB const& b)
{
	for (int i = 0; i < 3; ++i)
	{
		if (std::fabs(q.v3Centre[i] - b.v3Centre[i]) - q.v3HalfExtent[i] - b.v3HalfExtent[i] > 0.0f)
			return false;
	}
	return true;
}

// The items whose own boxes pass the exact test, in leaf order: what the walk over grid boxes must
// report, whatever the grid's rounding.
std::vector<int> LeafOrderOverlapping(AABBTree const& tree, AABB const& query)
{
	std::vector<int> expected;
	for (int32_t i = 0; i < tree.nItemCount; ++i)
	{
		if (WalkOverlaps(query, tree.nodes[i]))
			expected.push_back(IndexOf(const_cast<AABBTree::Item*>(&tree.items[i])));
	}
	return expected;
}

TEST_P(AABBTreeRandom, QuantisedWalkReportsEveryOverlappingItemInLeafOrder)
{
	int n = GetParam().nItems;
	std::mt19937 random(4321 + n);
	std::uniform_real_distribution<float> position(-100.0f, 100.0f);
	AABBTree tree;
	BuildRandomTree(tree, n, random, 0.0f);
	std::vector<AABB> queries;
	std::uniform_real_distribution<float> querySize(0.0f, 40.0f);
	for (int q = 0; q < 200; ++q)
		queries.push_back(AABB(Vec3(position(random), position(random), position(random)),
			Vec3(querySize(random), querySize(random), querySize(random))));
	// Queries that touch an item's face exactly, or miss it by one float step.
	for (int i = 0; i < std::min(n, 50); ++i)
	{
		AABB const& item = tree.nodes[i];
		float fFace = item.v3Centre.x + item.v3HalfExtent.x;
		queries.push_back(AABB(Vec3(fFace + 0.5f, item.v3Centre.y, item.v3Centre.z), Vec3(0.5f, 0.1f, 0.1f)));
		queries.push_back(AABB(Vec3(std::nextafter(fFace, 1e9f) + 0.5f, item.v3Centre.y, item.v3Centre.z),
			Vec3(0.5f, 0.1f, 0.1f)));
	}

	// The walk of the float boxes can pass over an item that just touches the query, where a node box
	// came out of its unions a float step short of the items below it; the faces above find some.
	std::vector<std::vector<int>> floatWalk;
	for (AABB const& query : queries)
		floatWalk.push_back(QueryBox(tree, query));
	tree.PrepareQuantisedWalk();
	EXPECT_EQ(tree.HasQuantisedWalk(), n >= 2);
	for (std::size_t q = 0; q < queries.size(); ++q)
	{
		std::vector<int> found = QueryBox(tree, queries[q]);
		EXPECT_EQ(found, LeafOrderOverlapping(tree, queries[q])) << "query " << q;
		std::vector<int> sortedFound = found;
		std::sort(sortedFound.begin(), sortedFound.end());
		std::sort(floatWalk[q].begin(), floatWalk[q].end());
		EXPECT_TRUE(std::includes(sortedFound.begin(), sortedFound.end(), floatWalk[q].begin(), floatWalk[q].end()))
			<< "query " << q << " lost an item the walk of the float boxes finds";
	}
}

// Small queries, which fall within one of the columns a tree of a few hundred items or more makes
// (points, casts straight down, and boxes touching an item's face or missing it by a float step),
// find exactly the items the exact test keeps, in leaf order.
TEST_P(AABBTreeRandom, QueriesWithinAColumnFindWhatTheExactTestKeeps)
{
	int n = GetParam().nItems;
	std::mt19937 random(8765 + n);
	std::uniform_real_distribution<float> position(-100.0f, 100.0f);
	std::uniform_real_distribution<float> querySize(0.0f, 0.3f);
	AABBTree tree;
	BuildRandomTree(tree, n, random, 0.0f);
	tree.PrepareQuantisedWalk();
	EXPECT_EQ(tree.HasColumns(), n >= 256);
	std::vector<AABB> queries;
	for (int q = 0; q < 300; ++q)
	{
		Vec3 v3At(position(random), position(random), position(random));
		queries.push_back(AABB(v3At, Vec3(0, 0, 0)));
		queries.push_back(AABB(v3At, Vec3(0, 150.0f, 0)));
		queries.push_back(AABB(v3At, Vec3(querySize(random), querySize(random), querySize(random))));
	}
	for (int i = 0; i < std::min(n, 200); ++i)
	{
		AABB const& item = tree.nodes[i];
		float fFace = item.v3Centre.z - item.v3HalfExtent.z;
		queries.push_back(AABB(Vec3(item.v3Centre.x, item.v3Centre.y, fFace - 0.01f), Vec3(0.01f, 0.01f, 0.01f)));
		queries.push_back(AABB(Vec3(item.v3Centre.x, item.v3Centre.y, std::nextafter(fFace, -1e9f) - 0.01f),
			Vec3(0.01f, 0.01f, 0.01f)));
		queries.push_back(AABB(item.v3Centre + item.v3HalfExtent, Vec3(0, 0, 0)));
	}
	for (std::size_t q = 0; q < queries.size(); ++q)
		EXPECT_EQ(QueryBox(tree, queries[q]), LeafOrderOverlapping(tree, queries[q])) << "query " << q;
}

// A floor of nSide x nSide flat unit cells, fTop thick, as items 0 to nSide x nSide - 1.
void AddFloorCells(AABBTree& tree, int nSide, float fTop)
{
	for (int i = 0; i < nSide; ++i)
		for (int j = 0; j < nSide; ++j)
			tree.AddItem(ItemOf(nSide * i + j),
				AABB(Vec3(float(i) + 0.5f, 0.0f, float(j) + 0.5f), Vec3(0.5f, fTop, 0.5f)));
}

// Segments over a floor of flat cells with a few tall boxes on it, most passing clear of every item
// of their columns, some ending on the floor's top face, a float step above or below it, or
// crossing a box: the tree with its columns finds what its walk found before they were made.
TEST_F(AABBTreeTest, SegmentsOverAFloorFindWhatTheWalkFinds)
{
	constexpr int k_nSide = 40;
	constexpr float k_fFloorTop = 0.0005f;
	std::mt19937 random(2024);
	std::uniform_real_distribution<float> across(0.0f, float(k_nSide));
	AABBTree tree;
	tree.Initialise(k_nSide * k_nSide + 10);
	AddFloorCells(tree, k_nSide, k_fFloorTop);
	for (int b = 0; b < 10; ++b)
		tree.AddItem(ItemOf(k_nSide * k_nSide + b), AABB(Vec3(across(random), 1.0f, across(random)), Vec3(1.0f, 1.0f, 1.0f)));
	tree.BuildTree();
	std::vector<Segment> segments;
	std::uniform_real_distribution<float> angle(0.0f, 6.2831853f);
	float const afEndHeights[] = {0.2f, k_fFloorTop, std::nextafter(k_fFloorTop, 1.0f), std::nextafter(k_fFloorTop, 0.0f), -0.5f};
	for (int q = 0; q < 2000; ++q)
	{
		Vec3 v3End(across(random), afEndHeights[q % 5], across(random));
		float a = angle(random);
		Vec3 v3Start = v3End + Vec3(3.0f * std::cos(a), 1.6f, 3.0f * std::sin(a));
		Vec3 v3Span = v3End - v3Start;
		float fLength = v3Span.Length();
		segments.push_back({v3Start, v3Span / fLength, fLength});
	}
	std::vector<std::vector<int>> walked;
	int nFound = 0;
	for (Segment const& segment : segments)
	{
		walked.push_back(QueryLine(tree, segment.v3Start, segment.v3Direction, segment.fLength));
		nFound += walked.back().empty() ? 0 : 1;
	}
	// Both kinds of segment are there: those that find items and those that find none.
	EXPECT_GT(nFound, 100);
	EXPECT_LT(nFound, 1900);
	tree.PrepareQuantisedWalk();
	ASSERT_TRUE(tree.HasColumns());
	for (std::size_t q = 0; q < segments.size(); ++q)
		EXPECT_EQ(QueryLine(tree, segments[q].v3Start, segments[q].v3Direction, segments[q].fLength), walked[q])
			<< "segment " << q;
}

// Items so large that each would be listed in many columns leave the tree without any, and its
// queries still find what the exact test keeps.
TEST_F(AABBTreeTest, ItemsTooLargeForColumnsLeaveNone)
{
	constexpr int k_nItems = 400;
	std::mt19937 random(99);
	std::uniform_real_distribution<float> position(-100.0f, 100.0f);
	AABBTree tree;
	tree.Initialise(k_nItems);
	for (int i = 0; i < k_nItems; ++i)
		tree.AddItem(ItemOf(i), AABB(Vec3(position(random), 0.0f, position(random)), Vec3(60.0f, 1.0f, 60.0f)));
	tree.BuildTree();
	tree.PrepareQuantisedWalk();
	EXPECT_FALSE(tree.HasColumns());
	for (int q = 0; q < 50; ++q)
	{
		AABB query(Vec3(position(random), 0.5f, position(random)), Vec3(0, 0, 0));
		EXPECT_EQ(QueryBox(tree, query), LeafOrderOverlapping(tree, query)) << "query " << q;
	}
}

// Segment walks once the quantised boxes (and the corner copies the slanted walk reads) are made
// report the same items in the same order as the walk of the centre and half extent boxes, down to
// the float step: segments that touch a face, start or end on one, or cross flat boxes as on a
// floor, where the rounding of the slab test decides.
TEST_P(AABBTreeRandom, SegmentWalkIsTheSameOnceTheQuantisedWalkIsMade)
{
	int n = GetParam().nItems;
	std::mt19937 random(2468 + n);
	std::uniform_real_distribution<float> position(-100.0f, 100.0f);
	std::uniform_real_distribution<float> size(0.0f, 4.0f);
	std::uniform_int_distribution<int> level(0, 3);
	AABBTree tree;
	tree.Initialise(n);
	for (int i = 0; i < n; ++i)
	{
		// Every third item is flat, on one of a few floor levels.
		bool bFlat = i % 3 == 0;
		Vec3 v3Centre(position(random), bFlat ? 0.5f * float(level(random)) : position(random), position(random));
		tree.AddItem(ItemOf(i), AABB(v3Centre, Vec3(size(random), bFlat ? 0.0f : size(random), size(random))));
	}
	tree.BuildTree();

	std::vector<Segment> segments;
	std::uniform_real_distribution<float> component(0.1f, 1.0f);
	std::uniform_int_distribution<int> sign(0, 1);
	auto randomDirection = [&]() {
		Vec3 v3Direction(component(random) * (sign(random) ? 1.0f : -1.0f),
			component(random) * (sign(random) ? 1.0f : -1.0f), component(random) * (sign(random) ? 1.0f : -1.0f));
		v3Direction.Normalise();
		return v3Direction;
	};
	for (int q = 0; q < 300; ++q)
	{
		Vec3 v3Start(position(random), position(random), position(random));
		segments.push_back({v3Start, randomDirection(), q % 4 == 0 ? 400.0f : 60.0f});
	}
	// Per item: segments aimed at a corner, at a face's centre from outside, from a face's centre
	// outwards, and one ending on the face's plane; and one with a component under the near-parallel
	// rule, which keeps to the walk of the centre and half extent boxes.
	for (int i = 0; i < std::min(n, 60); ++i)
	{
		AABB const& item = tree.nodes[i];
		Vec3 v3Low = item.v3Centre - item.v3HalfExtent;
		Vec3 v3High = item.v3Centre + item.v3HalfExtent;
		Vec3 v3Direction = randomDirection();
		segments.push_back({v3Low - v3Direction * 10.0f, v3Direction, 10.0f});
		segments.push_back({v3High - v3Direction * 10.0f, v3Direction, 20.0f});
		Vec3 v3Face(item.v3Centre.x, v3High.y, item.v3Centre.z);
		Vec3 v3Down = Vec3(0.3f, -1.0f, 0.4f).GetNormalised();
		segments.push_back({v3Face - v3Down * 5.0f, v3Down, 5.0f});
		segments.push_back({v3Face, -v3Down, 5.0f});
		segments.push_back({Vec3(v3Face.x - 3.0f, v3Face.y + 1.0f, v3Face.z - 4.0f),
			Vec3(3.0f, -1.0f, 4.0f).GetNormalised(), Vec3(3.0f, -1.0f, 4.0f).Length()});
		segments.push_back({v3Face - Vec3(5.0f, 0.0f, 0.0f), Vec3(1.0f, 0.005f, 0.0f).GetNormalised(), 10.0f});
	}

	std::vector<std::vector<int>> before;
	for (Segment const& segment : segments)
		before.push_back(QueryLine(tree, segment.v3Start, segment.v3Direction, segment.fLength));
	tree.PrepareQuantisedWalk();
	int nFound = 0;
	for (std::size_t q = 0; q < segments.size(); ++q)
	{
		std::vector<int> found = QueryLine(tree, segments[q].v3Start, segments[q].v3Direction, segments[q].fLength);
		EXPECT_EQ(found, before[q]) << "segment " << q;
		nFound += (int)found.size();
	}
	// The segments aimed at the items find them.
	EXPECT_GE(nFound, std::min(n, 60));
}

constexpr float k_fInfinity = std::numeric_limits<float>::infinity();
constexpr float k_fNotANumber = std::numeric_limits<float>::quiet_NaN();

struct SlantedCastCase
{
	char const* pszName;
	float fOffset;  // of the whole scene along both floor axes
	float fCell;    // side of a floor cell
};

void PrintTo(SlantedCastCase const& c, std::ostream* pOut)
{
	*pOut << c.pszName;
}

class AABBTreeSlantedCasts : public EngineTestFixtureT<::testing::TestWithParam<SlantedCastCase>>
{
};

// A floor of flat cells with ramps and tall boxes on it, as on a park. Slanted casts over several
// columns, casts along a column's border or ending on one, of no length, and with ends, directions or
// lengths that are not finite or negative, find on the tree with its columns what its walk found
// before they were made.
TEST_P(AABBTreeSlantedCasts, FindWhatTheWalkFinds)
{
	constexpr int k_nSide = 48;
	SlantedCastCase const& c = GetParam();
	float const fCell = c.fCell;
	float const fTop = 0.0005f * fCell;
	std::mt19937 random(4242);
	std::uniform_real_distribution<float> across(0.0f, float(k_nSide));
	std::vector<AABB> boxes;
	for (int i = 0; i < k_nSide; ++i)
		for (int j = 0; j < k_nSide; ++j)
			boxes.push_back(AABB(Vec3(c.fOffset + (float(i) + 0.5f) * fCell, 0.0f, c.fOffset + (float(j) + 0.5f) * fCell),
				Vec3(0.5f * fCell, fTop, 0.5f * fCell)));
	// Ramps as their slices' boxes, rising along x, and a few tall boxes.
	for (int r = 0; r < 6; ++r)
	{
		float x = across(random) * 0.8f;
		float z = across(random) * 0.8f;
		for (int k = 0; k < 8; ++k)
			boxes.push_back(AABB(Vec3(c.fOffset + (x + 0.5f * float(k) + 0.25f) * fCell, 0.1f * float(k) * fCell,
				c.fOffset + (z + 1.5f) * fCell), Vec3(0.25f * fCell, 0.05f * fCell, 1.5f * fCell)));
	}
	for (int b = 0; b < 10; ++b)
		boxes.push_back(AABB(Vec3(c.fOffset + across(random) * fCell, fCell, c.fOffset + across(random) * fCell),
			Vec3(fCell, fCell, fCell)));
	AABBTree walked;
	AABBTree tree;
	for (AABBTree* pTree : {&walked, &tree})
	{
		pTree->Initialise((int)boxes.size());
		for (std::size_t i = 0; i < boxes.size(); ++i)
			pTree->AddItem(ItemOf((int)i), boxes[i]);
		pTree->BuildTree();
	}
	tree.PrepareQuantisedWalk();
	ASSERT_TRUE(tree.HasColumns());

	auto cast = [&](Vec3 const& v3Start, Vec3 const& v3End) {
		Vec3 v3Span = v3End - v3Start;
		float fLength = v3Span.Length();
		return Segment{v3Start, v3Span / fLength, fLength};
	};
	std::vector<Segment> segments;
	// Like a camera's, from 2 to 20 cells behind a point on the floor, in the air or a float step
	// above, on or below the floor's top.
	std::uniform_real_distribution<float> angle(0.0f, 6.2831853f);
	std::uniform_real_distribution<float> reach(2.0f, 20.0f);
	float const afEndHeights[] = {0.2f * fCell, fTop, std::nextafter(fTop, 1.0f), std::nextafter(fTop, 0.0f), -0.5f * fCell};
	for (int q = 0; q < 1500; ++q)
	{
		Vec3 v3End(c.fOffset + across(random) * fCell, afEndHeights[q % 5], c.fOffset + across(random) * fCell);
		float a = angle(random);
		float r = reach(random);
		segments.push_back(cast(v3End + Vec3(r * std::cos(a), 1.6f, r * std::sin(a)) * fCell, v3End));
	}
	// Along a column's border, starting on it, crossing the other way along it or ending on it.
	int a0 = tree.anColumnAxis[0];
	int a1 = tree.anColumnAxis[1];
	for (int i = 1; i < tree.anColumns[0]; i += 3)
	{
		float fBorder = tree.afColumnLow[0] + float(i) / tree.afColumnScale[0];
		Vec3 v3Start(0.0f, 1.0f * fCell, 0.0f);
		v3Start[a0] = fBorder;
		v3Start[a1] = c.fOffset + across(random) * fCell;
		for (float fAcross : {0.0f, 0.011f, -0.011f, 0.5f})
		{
			Vec3 v3Direction(0.0f, -0.3f, 0.0f);
			v3Direction[a0] = fAcross;
			v3Direction[a1] = 1.0f;
			segments.push_back({v3Start, v3Direction.GetNormalised(), 30.0f * fCell});
			segments.push_back({v3Start + v3Direction * (10.0f * fCell), -v3Direction.GetNormalised(), 10.0f * fCell * v3Direction.Length()});
		}
		Vec3 v3End = v3Start + Vec3(0.0f, -1.0f * fCell, 0.0f);
		Vec3 v3From = v3End;
		v3From[a0] -= 5.0f * fCell;
		v3From[a1] -= 3.0f * fCell;
		v3From.y += 2.0f * fCell;
		segments.push_back(cast(v3From, v3End));
	}
	// Of no length: in the air, on the floor's top, inside a tall box, on an item's corner.
	Vec3 const v3Slanted = Vec3(0.6f, -0.5f, 0.62f).GetNormalised();
	for (int i = 0; i < 40; ++i)
	{
		AABB const& item = tree.nodes[(i * 97) % tree.nItemCount];
		segments.push_back({item.v3Centre + Vec3(0.0f, 0.5f * fCell, 0.0f), v3Slanted, 0.0f});
		segments.push_back({Vec3(item.v3Centre.x, item.v3Centre.y + item.v3HalfExtent.y, item.v3Centre.z), v3Slanted, 0.0f});
		segments.push_back({item.v3Centre, -v3Slanted, 0.0f});
		segments.push_back({item.v3Centre - item.v3HalfExtent, v3Slanted, 0.0f});
	}
	// Ends, directions and lengths that are not finite, and lengths below zero.
	Vec3 const v3Inside(c.fOffset + 10.0f * fCell, 0.5f * fCell, c.fOffset + 12.0f * fCell);
	for (float fBad : {k_fNotANumber, k_fInfinity, -k_fInfinity})
	{
		for (int a = 0; a < 3; ++a)
		{
			Vec3 v3Start = v3Inside;
			v3Start[a] = fBad;
			segments.push_back({v3Start, v3Slanted, 5.0f * fCell});
			Vec3 v3Direction = v3Slanted;
			v3Direction[a] = fBad;
			segments.push_back({v3Inside, v3Direction, 5.0f * fCell});
		}
		segments.push_back({v3Inside, v3Slanted, fBad});
	}
	for (float fLength : {-0.0f, -1.0f * fCell, -1e30f})
		segments.push_back({v3Inside, v3Slanted, fLength});

	int nFinding = 0;
	for (std::size_t q = 0; q < segments.size(); ++q)
	{
		Segment const& segment = segments[q];
		std::vector<int> found = QueryLine(walked, segment.v3Start, segment.v3Direction, segment.fLength);
		EXPECT_EQ(QueryLine(tree, segment.v3Start, segment.v3Direction, segment.fLength), found) << "segment " << q;
		nFinding += found.empty() ? 0 : 1;
	}
	// Both kinds are there: casts that find items and casts that pass clear of them all.
	EXPECT_GT(nFinding, 300);
	EXPECT_LT(nFinding, (int)segments.size() - 300);
}

// A floor with one tall, thin box standing in a column's first corner: a cast across that column's
// far corner, lower than the box's top, is known to pass clear without a walk (the column as a whole
// holds the box's heights, its cells there only the floor's), and one that ends on the box is not.
TEST_F(AABBTreeTest, CastsBesideATallBoxInTheirColumnAreKnownClear)
{
	constexpr int k_nSide = 40;
	constexpr float k_fFloorTop = 0.0005f;
	AABBTree tree;
	tree.Initialise(k_nSide * k_nSide + 1);
	AddFloorCells(tree, k_nSide, k_fFloorTop);
	// The box goes in the column holding (20, 20), whose corners are only known once the tree is made:
	// a first tree finds them, a second holds the box.
	AABBTree probe;
	probe.Initialise(k_nSide * k_nSide);
	AddFloorCells(probe, k_nSide, k_fFloorTop);
	probe.BuildTree();
	probe.PrepareQuantisedWalk();
	ASSERT_TRUE(probe.HasColumns());
	ASSERT_EQ(probe.anColumnAxis[0], 0);
	ASSERT_EQ(probe.anColumnAxis[1], 2);
	float fWidth = 1.0f / probe.afColumnScale[0];
	float fDepth = 1.0f / probe.afColumnScale[1];
	float x0 = probe.afColumnLow[0] + std::floor((20.0f - probe.afColumnLow[0]) * probe.afColumnScale[0]) * fWidth;
	float z0 = probe.afColumnLow[1] + std::floor((20.0f - probe.afColumnLow[1]) * probe.afColumnScale[1]) * fDepth;
	tree.AddItem(ItemOf(k_nSide * k_nSide),
		AABB(Vec3(x0 + 0.1f * fWidth, 1.0f, z0 + 0.1f * fDepth), Vec3(0.05f * fWidth, 1.0f, 0.05f * fDepth)));
	tree.BuildTree();
	tree.PrepareQuantisedWalk();
	ASSERT_TRUE(tree.HasColumns());
	for (int k = 0; k < 2; ++k)
	{
		ASSERT_EQ(tree.afColumnLow[k], probe.afColumnLow[k]);
		ASSERT_EQ(tree.afColumnScale[k], probe.afColumnScale[k]);
	}

	auto passesClear = [&](Vec3 const& v3From, Vec3 const& v3To) {
		Vec3 v3Span = v3To - v3From;
		float fLength = v3Span.Length();
		Vec3 v3Direction = v3Span / fLength;
		bool bClear = tree.SegmentPassesClear(v3From, AABBTree::SegmentEnd(v3From, v3Direction, fLength), 0.0f);
		std::vector<int> found = QueryLine(tree, v3From, v3Direction, fLength);
		EXPECT_TRUE(!bClear || found.empty()) << "a cast known clear finds " << found.size() << " items";
		return bClear;
	};
	// Across the far corner at half the box's height, both ways.
	Vec3 v3Near(x0 + 0.8f * fWidth, 1.2f, z0 + 0.8f * fDepth);
	Vec3 v3Far(x0 + 0.95f * fWidth, 0.8f, z0 + 0.9f * fDepth);
	EXPECT_TRUE(passesClear(v3Near, v3Far));
	EXPECT_TRUE(passesClear(v3Far, v3Near));
	// Onto the box's top, and through the box.
	Vec3 v3Top(x0 + 0.1f * fWidth, 2.0f, z0 + 0.1f * fDepth);
	EXPECT_FALSE(passesClear(v3Top + Vec3(0.3f * fWidth, 0.5f, 0.2f * fDepth), v3Top));
	EXPECT_FALSE(passesClear(v3Near, Vec3(x0 + 0.05f * fWidth, 0.5f, z0 + 0.08f * fDepth)));
	// Down onto the floor of the far corner.
	EXPECT_FALSE(passesClear(v3Near, Vec3(x0 + 0.9f * fWidth, 0.0f, z0 + 0.9f * fDepth)));
}

INSTANTIATE_TEST_SUITE_P(Scenes, AABBTreeSlantedCasts,
	::testing::Values(SlantedCastCase{"unit cells at the origin", 0.0f, 1.0f},
		SlantedCastCase{"unit cells far off", 20000.0f, 1.0f}, SlantedCastCase{"small cells", 0.0f, 0.01f},
		SlantedCastCase{"small cells far off", 1000.0f, 0.01f}));

struct GridEdgeCase
{
	char const* pszName;
	AABB query;
};

void PrintTo(GridEdgeCase const& c, std::ostream* pOut)
{
	*pOut << c.pszName;
}

class AABBTreeGridEdges : public EngineTestFixtureT<::testing::TestWithParam<GridEdgeCase>>
{
};


// A far-off patch of a dense floor, as on a large park: 64 x 64 flat cells of 0.01 units a thousand
// units from the origin, where a float step is 6e-5 units and a grid step about 1e-5. Each query
// sits where rounding decides.
TEST_P(AABBTreeGridEdges, FindsExactlyTheItemsTheExactTestKeeps)
{
	AABBTree tree;
	tree.Initialise(64 * 64);
	for (int i = 0; i < 64; ++i)
		for (int j = 0; j < 64; ++j)
			tree.AddItem(ItemOf(64 * i + j),
				AABB(Vec3(1000.0f + 0.01f * (float)i, 5.0f, -1000.0f + 0.01f * (float)j), Vec3(0.005f, 0.0f, 0.005f)));
	tree.BuildTree();
	tree.PrepareQuantisedWalk();
	ASSERT_TRUE(tree.HasQuantisedWalk());
	AABB const& query = GetParam().query;
	std::vector<int> expected = LeafOrderOverlapping(tree, query);
	EXPECT_EQ(QueryBox(tree, query), expected);
}

float Up(float f)
{
	return std::nextafter(f, k_fInfinity);
}

float Down(float f)
{
	return std::nextafter(f, -k_fInfinity);
}

INSTANTIATE_TEST_SUITE_P(Queries, AABBTreeGridEdges,
	::testing::Values(GridEdgeCase{"Inside", AABB(Vec3(1000.2f, 5.0f, -999.7f), Vec3(0.02f, 0.1f, 0.02f))},
		// The flat cells' plane touched from above and below, and missed by a float step.
		GridEdgeCase{"TouchingFromAbove", AABB(Vec3(1000.2f, 5.5f, -999.7f), Vec3(0.02f, 0.5f, 0.02f))},
		GridEdgeCase{"AboveByAStep", AABB(Vec3(1000.2f, Up(5.5f), -999.7f), Vec3(0.02f, 0.5f, 0.02f))},
		GridEdgeCase{"TouchingFromBelow", AABB(Vec3(1000.2f, 4.5f, -999.7f), Vec3(0.02f, 0.5f, 0.02f))},
		GridEdgeCase{"BelowByAStep", AABB(Vec3(1000.2f, Down(4.5f), -999.7f), Vec3(0.02f, 0.5f, 0.02f))},
		// A point on a corner four cells share, and just off it.
		GridEdgeCase{"SharedCorner", AABB(Vec3(1000.305f, 5.0f, -999.695f), Vec3(0, 0, 0))},
		GridEdgeCase{"OffTheCorner", AABB(Vec3(Up(1000.305f), 5.0f, Down(-999.695f)), Vec3(0, 0, 0))},
		// The patch's outer faces, and beyond the grid on every side.
		GridEdgeCase{"TouchingTheFirstColumn", AABB(Vec3(999.0f, 5.0f, -999.7f), Vec3(Down(0.995f), 1, 0.1f))},
		GridEdgeCase{"TouchingTheLastRow", AABB(Vec3(1000.3f, 5.0f, -998.0f), Vec3(0.1f, 1, 1.635f))},
		GridEdgeCase{"FarBeyond", AABB(Vec3(-5000.0f, 5.0f, 5000.0f), Vec3(1, 1, 1))},
		GridEdgeCase{"Everything", AABB(Vec3(0, 0, 0), Vec3(k_fInfinity, k_fInfinity, k_fInfinity))},
		GridEdgeCase{"InfiniteAlongX", AABB(Vec3(0, 5.0f, -999.7f), Vec3(k_fInfinity, 0.001f, 0.001f))},
		// A coordinate that is not a number keeps every item in the exact test.
		GridEdgeCase{"NaNCentre", AABB(Vec3(k_fNotANumber, 5.0f, -999.7f), Vec3(0.02f, 0.1f, 0.02f))},
		GridEdgeCase{"NaNHalfExtent", AABB(Vec3(1000.2f, 5.0f, -999.7f), Vec3(0.02f, k_fNotANumber, 0.02f))}),
	[](::testing::TestParamInfo<GridEdgeCase> const& info) { return std::string(info.param.pszName); });

// A query whose centre lies far from the face it touches an item with: the exact test keeps the item
// while the sums of centre and half extent put the faces a float step apart, several grid steps on
// this tree's fine grid. The walk must still find the item.
TEST_F(AABBTreeTest, QuantisedWalkFindsItemsTouchedByAFarCentredQuery)
{
	struct TouchCase
	{
		AABB item;
		AABB query;
	};
	TouchCase const cases[] = {
		{AABB(Vec3(1000.93121f, 0, 0), Vec3(0.00525167491f, 1, 1)), AABB(Vec3(-665.141113f, 0, 0), Vec3(1666.06702f, 1, 1))},
		{AABB(Vec3(1000.27423f, 0, 0), Vec3(0.00526062958f, 1, 1)), AABB(Vec3(-463.258514f, 0, 0), Vec3(1463.52747f, 1, 1))},
		{AABB(Vec3(1000.92401f, 0, 0), Vec3(0.015877448f, 1, 1)), AABB(Vec3(2336.58228f, 0, 0), Vec3(1335.64233f, 1, 1))},
		{AABB(Vec3(1000.31366f, 0, 0), Vec3(0.00500992779f, 1, 1)), AABB(Vec3(2603.07227f, 0, 0), Vec3(1602.75354f, 1, 1))},
	};
	for (TouchCase const& c : cases)
	{
		// The faces really are apart as sums, and touching for the exact test.
		ASSERT_NE(c.query.v3Centre.x + c.query.v3HalfExtent.x, c.item.v3Centre.x - c.item.v3HalfExtent.x);
		ASSERT_TRUE(WalkOverlaps(c.query, c.item));
		// The item among neighbours spread over one unit, for a fine grid.
		AABBTree tree;
		tree.Initialise(9);
		for (int i = 0; i < 8; ++i)
			tree.AddItem(ItemOf(i), AABB(Vec3(1000.0f + 0.125f * (float)i, 0, 0), Vec3(0.001f, 1, 1)));
		tree.AddItem(ItemOf(8), c.item);
		tree.BuildTree();
		tree.PrepareQuantisedWalk();
		std::vector<int> found = QueryBox(tree, c.query);
		EXPECT_NE(std::find(found.begin(), found.end(), 8), found.end()) << "query at " << c.query.v3Centre.x;
		EXPECT_EQ(found, LeafOrderOverlapping(tree, c.query));
	}
}

// Items that are not finite, or all in one plane, still get grid boxes that hold them.
TEST_F(AABBTreeTest, QuantisedWalkKeepsItemsOffTheGrid)
{
	AABBTree tree;
	tree.Initialise(4);
	tree.AddItem(ItemOf(0), AABB(Vec3(1, 0, 0), Vec3(0.5f, 0, 0.5f)));
	tree.AddItem(ItemOf(1), AABB(Vec3(3, 0, 0), Vec3(0.5f, 0, 0.5f)));
	tree.AddItem(ItemOf(2), AABB(Vec3(5, 0, 0), Vec3(k_fInfinity, 0, 0.5f)));
	tree.AddItem(ItemOf(3), AABB(Vec3(7, 0, k_fNotANumber), Vec3(0.5f, 0, 0.5f)));
	tree.BuildTree();
	tree.PrepareQuantisedWalk();
	ASSERT_TRUE(tree.HasQuantisedWalk());
	for (AABB const& query : {AABB(Vec3(1, 0, 0), Vec3(0.1f, 0.1f, 0.1f)), AABB(Vec3(100, 0, 0), Vec3(1, 1, 1)),
			 AABB(Vec3(3, 1, 0), Vec3(0.1f, 1, 0.1f)), AABB(Vec3(3, Up(1.0f), 0), Vec3(0.1f, 1, 0.1f)),
			 AABB(Vec3(-1e30f, 0, 0), Vec3(1, 1, 1))})
		EXPECT_EQ(QueryBox(tree, query), LeafOrderOverlapping(tree, query));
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
