/*
 * Tests a grid that files bodies by two world axes and answers box and segment queries with
 * candidates rather than exact hits. Bodies are linked directly into a cell, or into one separate
 * list when they are larger than a cell, and that list is reported by every query. Adding a body
 * again refiles it, and removing one that is not held changes nothing. The tests cover sizing
 * within a memory budget, cell lookup, both kinds of query, non-finite input and a comparison with
 * brute-force results. Since the grid points at the caller's items, the tests remove them before
 * they go out of scope.
 */
#include "engine/CollisionGrid.h"

#include <limits>
#include <vector>

#include "BroadPhaseTestSupport.h"
#include "support/EngineTestFixture.h"

namespace
{

struct GridSizeCase
{
	int nType;
	VL::Vec3 v3HalfExtent;
	float fCellSize;
	int nMemoryBytes;
	int nCellsA;
	int nCellsB;
};

// The engine fixture is a template over its GoogleTest base, which lets a parameterised test have
// both the fixture's checks and GetParam.
class CollisionGridSize : public EngineTestFixtureT<::testing::TestWithParam<GridSizeCase>> {};

TEST_P(CollisionGridSize, FitsTheBudget)
{
	GridSizeCase const& c = GetParam();
	VL::CollisionGrid grid(c.nType, VL::Vec3(3.0f, -2.0f, 1.0f), c.v3HalfExtent, c.fCellSize, c.nMemoryBytes);
	EXPECT_EQ(grid.GetCellsA(), c.nCellsA);
	EXPECT_EQ(grid.GetCellsB(), c.nCellsB);
	// A cell costs 8 bytes. The lower bound of 8 covers a budget of zero, where the grid still
	// keeps one cell.
	EXPECT_LE(8 * grid.GetCellsA() * grid.GetCellsB(), std::max(c.nMemoryBytes, 8));
}

// The wanted count on an axis is twice the half extent divided by the cell size. When the product
// exceeds budget / 8, both counts shrink by the same factor: 200 x 200 = 40000 cells against 10000
// allowed gives a factor of sqrt(0.25) = 0.5, hence 100 x 100.
INSTANTIATE_TEST_SUITE_P(Budgets, CollisionGridSize, ::testing::Values(
	GridSizeCase{2, VL::Vec3(100, 50, 7), 1.0f, 262144, 200, 100},      // fits: x by y
	GridSizeCase{3, VL::Vec3(100, 50, 7), 1.0f, 262144, 200, 14},       // x by z
	GridSizeCase{4, VL::Vec3(100, 50, 7), 1.0f, 262144, 100, 14},       // y by z
	GridSizeCase{2, VL::Vec3(100, 100, 1), 1.0f, 80000, 100, 100},      // over budget: both halved
	GridSizeCase{2, VL::Vec3(500, 5, 1), 1.0f, 800, 100, 1},            // 1000 x 10 by 0.1: 100 x 1
	GridSizeCase{3, VL::Vec3(5000, 1, 1), 1.0f, 800, 100, 1},           // b drops below 1: a limited to 100
	GridSizeCase{2, VL::Vec3(0.1f, 0.1f, 1), 1.0f, 262144, 1, 1},       // smaller than a cell
	GridSizeCase{2, VL::Vec3(10, 10, 1), 1.0f, 0, 1, 1},                // no budget: one cell
	GridSizeCase{2, VL::Vec3(10, 10, 1), 0.0f, 800, 10, 10}));          // no cell size: the budget decides

TEST(CollisionGridCells, FollowTheWorldBox)
{
	// Declared before the grid, so it is destroyed after it, once the grid's destructor has run.
	EngineAllocationCheck check;
	VL::CollisionGrid grid(3, VL::Vec3(10.0f, 0.0f, -20.0f), VL::Vec3(5.0f, 1.0f, 5.0f), 1.0f, 262144);
	EXPECT_EQ(grid.GetAxisA(), 0);
	EXPECT_EQ(grid.GetAxisB(), 2);
	// The box spans x from 5 to 15, giving ten cells of one unit. A position on a cell boundary
	// belongs to the upper cell, and positions outside the box are clamped to cell 0 or 9.
	EXPECT_EQ(grid.CellA(5.0f), 0);
	EXPECT_EQ(grid.CellA(5.99f), 0);
	EXPECT_EQ(grid.CellA(6.0f), 1);
	EXPECT_EQ(grid.CellA(14.99f), 9);
	EXPECT_EQ(grid.CellA(1e30f), 9);
	EXPECT_EQ(grid.CellA(-1e30f), 0);
	// The second axis is z, which starts at -25, so -20 falls in cell 5.
	EXPECT_EQ(grid.CellB(-20.0f), 5);
}

class CollisionGridTest : public EngineTestFixture
{
protected:
	// x by z, 200 by 200 cells of 1 unit.
	VL::CollisionGrid grid{3, VL::Vec3(0.0f, 0.0f, 0.0f), VL::Vec3(100.0f, 100.0f, 100.0f), 1.0f, 8 * 200 * 200};

	// Returns the item so that placing and adding fit in one expression. The item must outlive its
	// stay in the grid, which links to it and does not copy it.
	static BroadPhaseItem& Place(BroadPhaseItem& item, VL::Vec3 const& v3Centre, VL::Vec3 const& v3Half)
	{
		item.box = VL::AABB(v3Centre, v3Half);
		return item;
	}
};

TEST_F(CollisionGridTest, ABodyLargerThanACellIsReportedByEveryQuery)
{
	BroadPhaseItem big, small;
	// Three units wide along x against a cell of one, so this body goes to the list of big
	// objects.
	grid.Add(Place(big, VL::Vec3(50.0f, 0.0f, 50.0f), VL::Vec3(1.5f, 0.2f, 0.2f)));
	// Eighteen units tall, but y is not a grid axis. Its 0.8 by 0.8 footprint fits a cell, so it
	// is filed there.
	grid.Add(Place(small, VL::Vec3(50.0f, 0.0f, 50.0f), VL::Vec3(0.4f, 9.0f, 0.4f)));
	EXPECT_EQ(grid.GetBigObjects(), &big);
	EXPECT_EQ(grid.GetCell(grid.CellA(50.0f), grid.CellB(50.0f)), &small);
	std::vector<BroadPhaseItem*> far = QueryBroadPhaseBox(grid, VL::AABB(VL::Vec3(-80.0f, 0.0f, -80.0f), VL::Vec3(0.1f, 0.1f, 0.1f)));
	EXPECT_EQ(far, std::vector<BroadPhaseItem*>{&big});
	EXPECT_EQ(QueryBroadPhaseSegment(grid, VL::Vec3(-80, 0, -80), VL::Vec3(-70, 0, -75)), std::vector<BroadPhaseItem*>{&big});
	grid.Remove(big);
	// The second removal must be harmless: the cleared back link marks the body as not held.
	grid.Remove(big);
	EXPECT_EQ(grid.GetBigObjects(), nullptr);
	EXPECT_EQ(big.ppSpaceDivisionLinkBack, nullptr);
	grid.Remove(small);
}

// A tall thin body lying on its side is long along the grid: it must count as big even though its
// own box is thin on the grid's axes.
TEST_F(CollisionGridTest, ATurnedBodyIsSizedByItsWorldBox)
{
	BroadPhaseItem pole;
	pole.bOwnLocalBox = true;
	pole.localBox = VL::AABB(VL::Vec3(0.0f, 0.0f, 0.0f), VL::Vec3(0.1f, 5.0f, 0.1f));
	grid.Add(Place(pole, VL::Vec3(0.0f, 0.1f, 0.0f), VL::Vec3(5.0f, 0.1f, 0.1f)));
	// The query touches only the pole's tip, more than four cells from its centre. A pole filed in
	// its centre's cell would be missed.
	std::vector<BroadPhaseItem*> found = QueryBroadPhaseBox(grid, VL::AABB(VL::Vec3(4.8f, 0.1f, 0.0f), VL::Vec3(0.05f, 0.05f, 0.05f)));
	EXPECT_TRUE(Reports(found, &pole));
	grid.Remove(pole);
}

TEST_F(CollisionGridTest, SegmentsAlongBWalkRowByRowAndUprightOnesAskABox)
{
	std::vector<BroadPhaseItem> column(20);
	// One body per row, from z = -9.5 to 9.5, all in the same column of cells.
	for (int j = 0; j < 20; ++j)
		grid.Add(Place(column[size_t(j)], VL::Vec3(10.5f, 0.0f, -9.5f + float(j)), VL::Vec3(0.3f, 0.3f, 0.3f)));
	BroadPhaseItem aside;
	grid.Add(Place(aside, VL::Vec3(14.5f, 0.0f, 0.5f), VL::Vec3(0.3f, 0.3f, 0.3f)));

	std::vector<BroadPhaseItem*> hits = QueryBroadPhaseSegment(grid, VL::Vec3(10.5f, 0.0f, -20.0f), VL::Vec3(10.5f, 0.0f, 20.0f));
	for (BroadPhaseItem& item : column)
		EXPECT_TRUE(Reports(hits, &item));
	// The body aside stands four columns away, so a walk along z at x = 10.5 must not reach its
	// cell.
	EXPECT_FALSE(Reports(hits, &aside));
	// Rows come in increasing order along b.
	for (size_t i = 1; i < hits.size(); ++i)
		EXPECT_LT(hits[i - 1]->box.v3Centre.z, hits[i]->box.v3Centre.z);

	// Upright: the box query at its start, one cell around.
	std::vector<BroadPhaseItem*> upright = QueryBroadPhaseSegment(grid, VL::Vec3(14.2f, -50.0f, 0.7f), VL::Vec3(14.2f, 50.0f, 0.7f));
	EXPECT_TRUE(Reports(upright, &aside));
	// This body shares the row of the upright segment but is four columns away, outside the
	// one-cell margin.
	EXPECT_FALSE(Reports(upright, &column[10]));

	for (BroadPhaseItem& item : column)
		grid.Remove(item);
	grid.Remove(aside);
}

// Boxes, segments and world settings with infinities and NaNs are held somewhere and answered
// without harm; the finite bodies are still found.
TEST_F(CollisionGridTest, NonFiniteBoxesAndQueriesDoNoHarm)
{
	float const fInf = std::numeric_limits<float>::infinity();
	float const fNaN = std::numeric_limits<float>::quiet_NaN();
	VL::Vec3 const centres[] = {VL::Vec3(fNaN, 0, 0), VL::Vec3(fInf, 0, -fInf), VL::Vec3(1e30f, 0, -1e30f), VL::Vec3(2, 3, 4)};
	float const halves[] = {fNaN, fInf, 0.5f, 1e30f};
	std::vector<BroadPhaseItem> items(16);
	// The index pairs each of the four centres with each of the four half extents, 16 bodies in
	// all.
	for (size_t i = 0; i < items.size(); ++i)
		grid.Add(Place(items[i], centres[i % 4], VL::Vec3(halves[i / 4], halves[i / 4], halves[i / 4])));
	BroadPhaseItem finite;
	grid.Add(Place(finite, VL::Vec3(-5, 6, 7), VL::Vec3(0.25f, 0.25f, 0.25f)));
	EXPECT_TRUE(Reports(QueryBroadPhaseBox(grid, finite.box), &finite));
	// The segment runs at y = 0 and passes below the body at y = 6. It is still reported because
	// the grid does not separate bodies by height.
	EXPECT_TRUE(Reports(QueryBroadPhaseSegment(grid, VL::Vec3(-5, 0, 0), VL::Vec3(-5, 0, 10)), &finite));
	for (size_t i = 0; i < items.size(); ++i)
	{
		// The results are dropped on purpose, as there is no exact set to compare with; the
		// queries only have to return.
		QueryBroadPhaseBox(grid, VL::AABB(centres[i % 4], VL::Vec3(halves[i / 4], 1, halves[(i + 1) % 4])));
		QueryBroadPhaseSegment(grid, centres[i % 4], centres[(i + 1) % 4]);
	}
	for (BroadPhaseItem& item : items)
		grid.Remove(item);
	grid.Remove(finite);

	// Damaged world settings still make a usable grid of at least one cell.
	for (float fBad : {fNaN, fInf, -fInf, 0.0f, -3.0f})
	{
		// The bad value goes into the centre, the half extent and the cell size at once. The
		// budget of 4096 bytes still caps the grid at 512 cells.
		VL::CollisionGrid odd(2, VL::Vec3(fBad, 0, 0), VL::Vec3(fBad, 10, 10), fBad, 4096);
		EXPECT_GE(odd.GetCellsA(), 1);
		EXPECT_GE(odd.GetCellsB(), 1);
		EXPECT_LE(8 * odd.GetCellsA() * odd.GetCellsB(), 4096);
		BroadPhaseItem item;
		odd.Add(Place(item, VL::Vec3(1, 2, 3), VL::Vec3(0.5f, 0.5f, 0.5f)));
		EXPECT_TRUE(Reports(QueryBroadPhaseBox(odd, item.box), &item));
		QueryBroadPhaseSegment(odd, VL::Vec3(0, 0, 0), VL::Vec3(5, 5, 5));
		odd.Remove(item);
	}
}

struct GridStressCase
{
	int nType;
	float fCellSize;
	float fMaxHalf;
};

class CollisionGridStress : public EngineTestFixtureT<::testing::TestWithParam<GridStressCase>> {};

TEST_P(CollisionGridStress, QueriesContainTheBruteForceSets)
{
	GridStressCase const& c = GetParam();
	VL::CollisionGrid grid(c.nType, VL::Vec3(5.0f, -5.0f, 0.0f), VL::Vec3(60.0f, 60.0f, 60.0f), c.fCellSize, 262144);
	// Only the two axes the grid sorts by are marked for the comparison; the third stays false.
	bool abAxes[3] = {false, false, false};
	abAxes[grid.GetAxisA()] = abAxes[grid.GetAxisB()] = true;
	BroadPhaseRandom random(99);
	std::vector<BroadPhaseItem> items(1000);
	for (BroadPhaseItem& item : items)
	{
		// Positions inside the world box: one outside is held at the grid's edge.
		item.box = random.Box(50.0f, 0.0f, c.fMaxHalf);
		grid.Add(item);
	}
	ExpectCandidatesContainTheExactSets(grid, items, random, 400, 70.0f, abAxes);
	for (size_t i = 0; i < items.size(); i += 3)
	{
		items[i].box = random.Box(50.0f, 0.0f, c.fMaxHalf);
		// Added again without a Remove first, so Add itself has to take the item out of its old
		// place.
		grid.Add(items[i]);
	}
	for (size_t i = 1; i < items.size(); i += 4)
		grid.Remove(items[i]);
	ExpectCandidatesContainTheExactSets(grid, items, random, 400, 70.0f, abAxes);
	// A quarter of the items are already out, so this also repeats removals. Afterwards no cell
	// may still point at an item.
	for (BroadPhaseItem& item : items)
		grid.Remove(item);
	for (int i = 0; i < grid.GetCellsA(); ++i)
		for (int j = 0; j < grid.GetCellsB(); ++j)
			ASSERT_EQ(grid.GetCell(i, j), nullptr);
}

// In the first three grids bodies can be wider than a cell, so both cells and the big list are
// used. The last one wants 240 x 240 cells, more than the 32768 its budget allows, so its cells
// also grow.
INSTANTIATE_TEST_SUITE_P(Grids, CollisionGridStress, ::testing::Values(
	GridStressCase{2, 1.0f, 1.2f},
	GridStressCase{3, 2.0f, 1.5f},
	GridStressCase{4, 4.0f, 5.0f},
	GridStressCase{3, 0.5f, 0.3f}));

}
