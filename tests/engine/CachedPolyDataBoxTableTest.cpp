#include "engine/CollisionObjectCachedPolyData.h"
#include "engine/SphereAgainstCachedPolyData.h"

#include "support/EngineTestFixture.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

// The polygon cache keeps a table of its polygons' boxes, and the pair tests of a compound's children
// read that table rather than every polygon to find the ones within their reach. Walking the table
// must visit exactly the polygons the one-by-one box test would pass, in the same order.

namespace
{

using Box = VL::CollisionObjectCachedPolyData::Box;
using Polygon = VL::CollisionObjectCachedPolyData::Polygon;
using VL::CachedPolyDataReach;
using VL::Vec3;

constexpr float k_fNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float k_fInf = std::numeric_limits<float>::infinity();

// Adds a triangle whose box is exactly low..high (a triangle of three vertices can have any box).
void AddBoxTriangle(VL::CollisionObjectCachedPolyData& cache, int32_t nIndex, Vec3 const& v3Low, Vec3 const& v3High)
{
	Vec3 const pv3Corners[3] = {v3Low, v3High, Vec3(v3Low.x, v3High.y, v3Low.z)};
	int32_t const pnCorners[3] = {0, 1, 2};
	ASSERT_TRUE(cache.AddPolygon(0, nIndex, Vec3(0, 1, 0), 3, pnCorners, pv3Corners));
}

// The cache indices that the one-by-one box test passes, and the ones the table's walk visits; the
// walk's polygons are checked to be the polygons of those indices.
std::vector<int32_t> MeetingOneByOne(VL::CollisionObjectCachedPolyData const& cache, CachedPolyDataReach const& reach)
{
	std::vector<int32_t> indices;
	for (int32_t i = 0; i < cache.GetNumPolygons(); ++i)
	{
		if (VL::CachedPolyDataReach_Meets(reach, cache.GetBox(i)))
			indices.push_back(i);
	}
	return indices;
}

std::vector<int32_t> MeetingByTable(VL::CollisionObjectCachedPolyData const& cache, CachedPolyDataReach const& reach,
	bool& bWalked)
{
	std::vector<int32_t> indices;
	bWalked = VL::CachedPolyDataReach_VisitMeeting(cache, reach, [&](Polygon const* pPolygon, Box const& box) {
		// The polygon's own index is its place in the cache: the test adds triangle i as polygon i.
		int32_t i = pPolygon->nPolygonIndex;
		EXPECT_EQ(cache.GetPolygon(i), pPolygon);
		EXPECT_EQ(&cache.GetBox(i), &box);
		indices.push_back(i);
	});
	return indices;
}

struct ReachCase
{
	char const* pszName;
	CachedPolyDataReach reach;
	std::vector<int32_t> expected;  // the indices of the boxes below that it meets
};

void PrintTo(ReachCase const& c, std::ostream* pOut)
{
	*pOut << c.pszName;
}

// Ten unit boxes side by side along x at 0..1, 2..3, ... 18..19 (y and z 0..1), then one with a
// coordinate that is not a number and one reaching to infinity.
class CachedPolyDataBoxTable : public EngineTestFixtureT<::testing::TestWithParam<ReachCase>>
{
protected:
	CachedPolyDataBoxTable()
	{
		cache.Initialise(8192);
		for (int32_t i = 0; i < 10; ++i)
			AddBoxTriangle(cache, i, Vec3(2.0f * (float)i, 0, 0), Vec3(2.0f * (float)i + 1.0f, 1, 1));
		AddBoxTriangle(cache, 10, Vec3(4, k_fNaN, 0), Vec3(5, k_fNaN, 1));
		AddBoxTriangle(cache, 11, Vec3(6, 0, 0), Vec3(k_fInf, 1, 1));
	}
	~CachedPolyDataBoxTable() override { VL::g_bCachedPolyDataCull = true; }

	VL::CollisionObjectCachedPolyData cache;
};

TEST_P(CachedPolyDataBoxTable, VisitsTheBoxesTheOneByOneTestPasses)
{
	ReachCase const& c = GetParam();
	std::vector<int32_t> oneByOne = MeetingOneByOne(cache, c.reach);
	EXPECT_EQ(oneByOne, c.expected) << "the case's own expectation";
	bool bWalked = false;
	std::vector<int32_t> byTable = MeetingByTable(cache, c.reach, bWalked);
	EXPECT_TRUE(bWalked);
	EXPECT_EQ(byTable, oneByOne);
}

float After(float f)
{
	return std::nextafter(f, k_fInf);
}

float Before(float f)
{
	return std::nextafter(f, -k_fInf);
}

INSTANTIATE_TEST_SUITE_P(Reaches, CachedPolyDataBoxTable,
	::testing::Values(
		// Box 2 (4..5 in x) with its neighbours' gaps: touching faces count, one float step apart does not.
		ReachCase{"Inside", {Vec3(4.25f, 0.25f, 0.25f), Vec3(4.75f, 0.75f, 0.75f)}, {2}},
		ReachCase{"TouchingBelowInX", {Vec3(3.5f, 0.5f, 0.5f), Vec3(4.0f, 0.6f, 0.6f)}, {2}},
		ReachCase{"JustShortInX", {Vec3(3.5f, 0.5f, 0.5f), Vec3(Before(4.0f), 0.6f, 0.6f)}, {}},
		ReachCase{"TouchingAboveInX", {Vec3(5.0f, 0.5f, 0.5f), Vec3(5.5f, 0.6f, 0.6f)}, {2}},
		ReachCase{"JustPastInX", {Vec3(After(5.0f), 0.5f, 0.5f), Vec3(5.5f, 0.6f, 0.6f)}, {}},
		ReachCase{"JustAboveInY", {Vec3(4.5f, After(1.0f), 0.5f), Vec3(4.6f, 2.0f, 0.6f)}, {}},
		ReachCase{"JustBelowInY", {Vec3(4.5f, -1.0f, 0.5f), Vec3(4.6f, Before(0.0f), 0.6f)}, {}},
		ReachCase{"JustPastInZ", {Vec3(4.5f, 0.5f, After(1.0f)), Vec3(4.6f, 0.6f, 2.0f)}, {}},
		ReachCase{"JustShortInZ", {Vec3(4.5f, 0.5f, -1.0f), Vec3(4.6f, 0.6f, Before(0.0f))}, {}},
		ReachCase{"TouchingInZ", {Vec3(4.5f, 0.5f, 1.0f), Vec3(4.6f, 0.6f, 2.0f)}, {2}},
		// Across several boxes, in cache order; the infinite box meets everything from x = 6 on.
		ReachCase{"AcrossFour", {Vec3(5.5f, 0.5f, 0.5f), Vec3(12.5f, 0.6f, 0.6f)}, {3, 4, 5, 6, 11}},
		ReachCase{"FarAlongX", {Vec3(1000.0f, 0.5f, 0.5f), Vec3(1001.0f, 0.6f, 0.6f)}, {11}},
		ReachCase{"Everything", VL::CachedPolyDataReach_Everything(), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11}},
		// A reach with a coordinate that is not a number meets nothing, whichever coordinate it is.
		ReachCase{"NaNMinX", {Vec3(k_fNaN, 0.5f, 0.5f), Vec3(4.5f, 0.6f, 0.6f)}, {}},
		ReachCase{"NaNMinY", {Vec3(4.2f, k_fNaN, 0.5f), Vec3(4.5f, 0.6f, 0.6f)}, {}},
		ReachCase{"NaNMinZ", {Vec3(4.2f, 0.5f, k_fNaN), Vec3(4.5f, 0.6f, 0.6f)}, {}},
		ReachCase{"NaNMaxX", {Vec3(4.2f, 0.5f, 0.5f), Vec3(k_fNaN, 0.6f, 0.6f)}, {}},
		ReachCase{"NaNMaxY", {Vec3(4.2f, 0.5f, 0.5f), Vec3(4.5f, k_fNaN, 0.6f)}, {}},
		ReachCase{"NaNMaxZ", {Vec3(4.2f, 0.5f, 0.5f), Vec3(4.5f, 0.6f, k_fNaN)}, {}}),
	[](::testing::TestParamInfo<ReachCase> const& info) { return std::string(info.param.pszName); });

class CachedPolyDataBoxTableWalk : public EngineTestFixture
{
protected:
	~CachedPolyDataBoxTableWalk() override { VL::g_bCachedPolyDataCull = true; }
};

// With the cut off every polygon goes through every test, and a polygon of fewer than three vertices
// is counted by the tests as they pass it: the table's walk leaves both to the caller.
TEST_F(CachedPolyDataBoxTableWalk, LeavesTheWalkToTheCallerWithTheCutOffOrAnOddPolygon)
{
	VL::CollisionObjectCachedPolyData cache;
	cache.Initialise(1024);
	AddBoxTriangle(cache, 0, Vec3(0, 0, 0), Vec3(1, 1, 1));
	CachedPolyDataReach const reach{Vec3(0, 0, 0), Vec3(1, 1, 1)};
	bool bWalked = false;
	EXPECT_EQ(MeetingByTable(cache, reach, bWalked), std::vector<int32_t>{0});
	EXPECT_TRUE(bWalked);

	VL::g_bCachedPolyDataCull = false;
	EXPECT_TRUE(MeetingByTable(cache, reach, bWalked).empty());
	EXPECT_FALSE(bWalked);
	VL::g_bCachedPolyDataCull = true;

	Vec3 const pv3Line[2] = {Vec3(0, 0, 0), Vec3(1, 0, 0)};
	int32_t const pnLine[2] = {0, 1};
	ASSERT_TRUE(cache.AddPolygon(0, 1, Vec3(0, 1, 0), 2, pnLine, pv3Line));
	EXPECT_EQ(cache.GetNumOddPolygons(), 1);
	EXPECT_TRUE(MeetingByTable(cache, reach, bWalked).empty());
	EXPECT_FALSE(bWalked);

	cache.Clear();
	EXPECT_EQ(cache.GetNumOddPolygons(), 0) << "an emptied cache forgets its odd polygons";
	AddBoxTriangle(cache, 0, Vec3(0, 0, 0), Vec3(1, 1, 1));
	EXPECT_EQ(MeetingByTable(cache, reach, bWalked), std::vector<int32_t>{0});
	EXPECT_TRUE(bWalked);
}

// The table has room for as many triangles as the buffer holds; polygons of two vertices take less
// room than triangles, so they fill the table first and the next one must be dropped, not written
// past its end.
TEST_F(CachedPolyDataBoxTableWalk, AFullTableDropsTheNextPolygon)
{
	VL::CollisionObjectCachedPolyData cache;
	ASSERT_TRUE(cache.Initialise(Polygon::GetByteSize(3) * 4));
	Vec3 const pv3Line[2] = {Vec3(0, 0, 0), Vec3(1, 0, 0)};
	int32_t const pnLine[2] = {0, 1};
	int32_t nAdded = 0;
	while (nAdded < 100 && cache.AddPolygon(0, nAdded, Vec3(0, 1, 0), 2, pnLine, pv3Line))
		++nAdded;
	EXPECT_EQ(nAdded, 4);
	EXPECT_EQ(cache.GetNumDroppedPolygons(), 1);
	EXPECT_EQ(cache.GetNumPolygons(), 4);
	EXPECT_EQ(cache.GetNumOddPolygons(), 4);
}

// A static mesh hands the cache polygons it keeps itself, which are not copied, between polygons the
// cache copies in: each takes the room of a copy, the copies land clear of each other, and every
// polygon and box is found at its place in the order of adding.
TEST_F(CachedPolyDataBoxTableWalk, CopiedAndInPlacePolygonsShareTheRoomInOrder)
{
	using Vertex = VL::CollisionObjectCachedPolyData::Vertex;
	VL::CollisionObjectCachedPolyData cache;
	ASSERT_TRUE(cache.Initialise(Polygon::GetByteSize(3) * 3));
	// A prepared triangle: its header in the first block, its vertices in the three after.
	Vertex pPrepared[4] = {};
	Polygon header{};
	header.nAttribute = 5;
	header.nNumVertices = 3;
	header.nPolygonIndex = 1;
	header.v3Normal = Vec3(0, 1, 0);
	std::memcpy(static_cast<void*>(&pPrepared[0]), &header, sizeof(header));
	for (int32_t k = 0; k < 3; ++k)
		pPrepared[k + 1].v3Position = Vec3((float)k, 7, 0);
	Polygon const* pInPlace = reinterpret_cast<Polygon const*>(&pPrepared[0]);
	Box const preparedBox{Vec3(0, 7, 0), Vec3(2, 7, 0)};

	AddBoxTriangle(cache, 0, Vec3(0, 0, 0), Vec3(1, 1, 1));
	ASSERT_TRUE(cache.AddPreparedPolygon(pInPlace, 3, preparedBox));
	AddBoxTriangle(cache, 2, Vec3(4, 0, 0), Vec3(5, 1, 1));
	EXPECT_EQ(cache.GetUsedBytes(), Polygon::GetByteSize(3) * 3);
	EXPECT_FALSE(cache.AddPreparedPolygon(pInPlace, 3, preparedBox)) << "no room is left for a fourth";
	EXPECT_EQ(cache.GetNumDroppedPolygons(), 1);

	ASSERT_EQ(cache.GetNumPolygons(), 3);
	EXPECT_EQ(cache.GetPolygon(1), pInPlace) << "handed out where the mesh keeps it";
	EXPECT_EQ(std::memcmp(&cache.GetBox(1), &preparedBox, sizeof(preparedBox)), 0);
	for (int32_t i : {0, 2})
	{
		Polygon const* pCopy = cache.GetPolygon(i);
		EXPECT_EQ(pCopy->nPolygonIndex, i);
		EXPECT_EQ(pCopy->nNumVertices, 3);
		Vec3 const v3Low((float)(2 * i), 0, 0);
		EXPECT_EQ(pCopy->GetVertices()[0].v3Position, v3Low);
		EXPECT_EQ(cache.GetBox(i).v3Min, v3Low);
		EXPECT_EQ(cache.GetBox(i).v3Max, v3Low + Vec3(1, 1, 1));
	}
	auto const* pFirst = reinterpret_cast<uint8_t const*>(cache.GetPolygon(0));
	auto const* pThird = reinterpret_cast<uint8_t const*>(cache.GetPolygon(2));
	EXPECT_GE(pThird - pFirst, Polygon::GetByteSize(3)) << "the second copy overlaps the first";

	cache.Clear();
	EXPECT_EQ(cache.GetNumPolygons(), 0);
	EXPECT_EQ(cache.GetUsedBytes(), 0);
	ASSERT_TRUE(cache.AddPreparedPolygon(pInPlace, 3, preparedBox));
	EXPECT_EQ(cache.GetPolygon(0), pInPlace);
}

// A swept sphere skips the edges and vertices of a polygon out of its reach by the box of the edge (or
// the vertex alone): the same answer as the six comparisons on Min and Max of its ends, for ends in
// every order, touching, one float step apart, and not a number in any coordinate.
TEST_F(CachedPolyDataBoxTableWalk, ASegmentMeetsTheReachAsItsBoxDoes)
{
	CachedPolyDataReach const reach{Vec3(0, 0, 0), Vec3(1, 1, 1)};
	auto scalarMeets = [&](Vec3 const& a, Vec3 const& b) {
		Vec3 v3Low = VL::Min(a, b);
		Vec3 v3High = VL::Max(a, b);
		return v3Low.x <= reach.v3Max.x && v3Low.y <= reach.v3Max.y && v3Low.z <= reach.v3Max.z &&
			reach.v3Min.x <= v3High.x && reach.v3Min.y <= v3High.y && reach.v3Min.z <= v3High.z;
	};
	float const pfValues[] = {-1.0f, Before(0.0f), 0.0f, 0.5f, 1.0f, After(1.0f), 2.0f, k_fNaN};
	int nMeeting = 0;
	int nCases = 0;
	for (float fA : pfValues)
		for (float fB : pfValues)
			for (int nAxis = 0; nAxis < 3; ++nAxis)
			{
				Vec3 a(0.5f, 0.5f, 0.5f);
				Vec3 b(0.25f, 0.75f, 0.5f);
				a[nAxis] = fA;
				b[nAxis] = fB;
				bool bExpected = scalarMeets(a, b);
				EXPECT_EQ(VL::CachedPolyDataReach_SegmentMeets(reach, a, b), bExpected)
					<< "axis " << nAxis << " ends " << fA << " " << fB;
				EXPECT_EQ(VL::CachedPolyDataReach_SegmentMeets(reach, a, a), scalarMeets(a, a)) << "point " << fA;
				nMeeting += bExpected ? 1 : 0;
				++nCases;
			}
	// Both answers occur: the cases are not all on one side.
	EXPECT_GT(nMeeting, 0);
	EXPECT_LT(nMeeting, nCases);
	// A segment across the reach with both ends outside it meets it.
	EXPECT_TRUE(VL::CachedPolyDataReach_SegmentMeets(reach, Vec3(-1, 0.5f, 0.5f), Vec3(2, 0.5f, 0.5f)));
	EXPECT_FALSE(VL::CachedPolyDataReach_SegmentMeets(reach, Vec3(-1, 2, 0.5f), Vec3(2, 2, 0.5f)));
}

// The reach a capsule walks the table with covers its ends' and its side's reaches; one that is not
// a number meets nothing and is left out.
TEST_F(CachedPolyDataBoxTableWalk, ACoveringReachMeetsWhatEitherMeets)
{
	CachedPolyDataReach const a{Vec3(0, 1, 2), Vec3(1, 2, 3)};
	CachedPolyDataReach const b{Vec3(-1, 1.5f, 2.5f), Vec3(0.5f, 4, 3.5f)};
	CachedPolyDataReach covering = VL::CachedPolyDataReach_Covering(a, b);
	EXPECT_EQ(covering.v3Min.x, -1.0f);
	EXPECT_EQ(covering.v3Min.y, 1.0f);
	EXPECT_EQ(covering.v3Min.z, 2.0f);
	EXPECT_EQ(covering.v3Max.x, 1.0f);
	EXPECT_EQ(covering.v3Max.y, 4.0f);
	EXPECT_EQ(covering.v3Max.z, 3.5f);

	for (int nAxis = 0; nAxis < 6; ++nAxis)
	{
		CachedPolyDataReach broken = b;
		(nAxis < 3 ? broken.v3Min : broken.v3Max)[nAxis % 3] = k_fNaN;
		for (bool bFirst : {true, false})
		{
			CachedPolyDataReach c = bFirst ? VL::CachedPolyDataReach_Covering(broken, a)
										   : VL::CachedPolyDataReach_Covering(a, broken);
			EXPECT_EQ(c.v3Min.x, a.v3Min.x) << nAxis;
			EXPECT_EQ(c.v3Min.y, a.v3Min.y) << nAxis;
			EXPECT_EQ(c.v3Min.z, a.v3Min.z) << nAxis;
			EXPECT_EQ(c.v3Max.x, a.v3Max.x) << nAxis;
			EXPECT_EQ(c.v3Max.y, a.v3Max.y) << nAxis;
			EXPECT_EQ(c.v3Max.z, a.v3Max.z) << nAxis;
		}
	}
}

} // namespace
