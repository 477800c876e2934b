/*
 * Tests the board's collision shape along the way it is built: 18 deck points come from a file or,
 * when that fails, from the built-in set; a hull is made from them; and a template joins the hull
 * with capsules, spheres and rays for the wheels. The file tests damage a copy of the shipped
 * file, one fault a case. The retry tests drive the hull tolerances by themselves, without
 * building a hull. The tests that create engine objects run on EngineTestFixture and release what
 * they create.
 */
#include "board/BoardCollisionShape.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "BoardTestSupport.h"
#include "engine/CarTemplate.h"
#include "engine/CollisionObjectCapsule.h"
#include "engine/CollisionObjectCombo.h"
#include "engine/CollisionObjectConvex.h"
#include "engine/CollisionObjectLineList.h"
#include "engine/CollisionObjectSphere.h"
#include "support/EngineTestFixture.h"

namespace
{

using VL::Vec3;

// The shipped board's deck points, as tools/boardgen writes them.
const Vec3 k_pv3Shipped[18] = {
	Vec3(1.03f, -0.32f, 2.9f), Vec3(1.03f, -0.19f, 2.9f), Vec3(-1.03f, -0.32f, 2.9f), Vec3(-1.03f, -0.19f, 2.9f),
	Vec3(1.03f, -0.32f, -2.9f), Vec3(1.03f, -0.19f, -2.9f), Vec3(-1.03f, -0.32f, -2.9f), Vec3(-1.03f, -0.19f, -2.9f),
	Vec3(0.8f, 0.17f, 3.7f), Vec3(-0.8f, 0.17f, 3.7f), Vec3(0.8f, 0.17f, -3.7f), Vec3(-0.8f, 0.17f, -3.7f),
	Vec3(0.0f, 0.10f, 4.06f), Vec3(0.0f, 0.0f, 4.06f), Vec3(0.0f, 0.10f, -4.06f), Vec3(0.0f, 0.0f, -4.06f),
	Vec3(0.0f, -0.32f, 1.5f), Vec3(0.0f, -0.32f, -1.5f)};

// Overwrites four bytes in place, in the machine's byte order. The string must already reach
// nOffset + 4, since nothing here grows it.
void PutU32(std::string& bytes, size_t nOffset, uint32_t n)
{
	std::memcpy(bytes.data() + nOffset, &n, 4);
}

TEST(BoardCollisionFile, ShippedFileGivesItsPoints)
{
	Vec3 points[18];
	ASSERT_TRUE(BoardCollisionShape_ReadPoints(BoardFolders::ResPath("collision.bin").c_str(), points));
	for (int i = 0; i < 18; ++i)
		EXPECT_EQ(points[i], k_pv3Shipped[i]) << "point " << i;
}

// Points 0 and 15 are checked as a source row times 0.4, with y also lowered by 1.125: 2.910151 *
// 0.4 - 1.125 is about 0.0391. Points 16 and 17 are checked as plain values, with no scale or
// shift.
TEST(BoardCollisionFile, BuiltInPointsFollowTheirRows)
{
	Vec3 points[18];
	BoardCollisionShape_GetBuiltInPoints(points);
	EXPECT_FLOAT_EQ(points[0].x, 0.0f);
	EXPECT_FLOAT_EQ(points[0].y, 2.910151f * 0.4f - 1.125f);
	EXPECT_FLOAT_EQ(points[0].z, -10.151591f * 0.4f);
	EXPECT_FLOAT_EQ(points[15].x, -2.573341f * 0.4f);
	EXPECT_EQ(points[16], Vec3(1.0295717f, -0.32438642f, -2.8424752f));
	EXPECT_EQ(points[17], Vec3(0.7876088f, -0.13154286f, -3.6412923f));
}

struct CollisionFileCase
{
	// Becomes part of the test's name, where gtest takes only letters, digits and underscores, and
	// must be unique in the suite.
	const char* szName;
	// A plain function pointer is enough because the lambdas below capture nothing.
	void (*pfnDamage)(std::string& bytes);
};

class DamagedCollisionFile : public ::testing::TestWithParam<CollisionFileCase>
{
};

TEST_P(DamagedCollisionFile, GivesTheBuiltInPoints)
{
	BoardFolders folders;
	std::string bytes = BoardFolders::ReadRes("collision.bin");
	// A 20-byte header and 18 points of three 4-byte floats, 236 bytes in all. The damage
	// functions write at fixed header offsets, so they rely on this size.
	ASSERT_EQ(bytes.size(), 20u + 18u * 12u);
	GetParam().pfnDamage(bytes);
	const std::string sPath = folders.DocumentPath("collision.bin");
	ASSERT_TRUE(TempFolders::WriteFile(sPath, bytes));
	Vec3 points[18];
	Vec3 builtIn[18];
	BoardCollisionShape_GetBuiltInPoints(builtIn);
	// The read reports failure and still fills all the points, so a caller can go on with them.
	EXPECT_FALSE(BoardCollisionShape_ReadPoints(sPath.c_str(), points));
	for (int i = 0; i < 18; ++i)
		EXPECT_EQ(points[i], builtIn[i]) << "point " << i;
}

// Each case spoils one thing. EndsInsideItsPoints leaves 232 bytes, so the last point lacks its z.
// In HugeSkippedCount, 0x40000000 times any multiple of 4 is 0 in 32 bits, so a size worked out in
// 32 bits would seem to skip nothing.
INSTANTIATE_TEST_SUITE_P(Cases, DamagedCollisionFile,
	::testing::Values(
		CollisionFileCase{"Under16Bytes", [](std::string& b) { b.resize(15); }},
		CollisionFileCase{"MagicSKCX", [](std::string& b) { b[3] = 'X'; }},
		CollisionFileCase{"Version2", [](std::string& b) { PutU32(b, 4, 2); }},
		CollisionFileCase{"Count17", [](std::string& b) { PutU32(b, 16, 17); }},
		CollisionFileCase{"Count19", [](std::string& b) { PutU32(b, 16, 19); }},
		CollisionFileCase{"EndsInsideItsPoints", [](std::string& b) { b.resize(b.size() - 4); }},
		CollisionFileCase{"HugeSkippedCount", [](std::string& b) { PutU32(b, 12, 0x40000000); }}),
	[](const ::testing::TestParamInfo<CollisionFileCase>& info) { return std::string(info.param.szName); });

TEST(BoardCollisionFile, MissingFileGivesTheBuiltInPoints)
{
	Vec3 points[18];
	EXPECT_FALSE(BoardCollisionShape_ReadPoints(nullptr, points));
	EXPECT_FALSE(BoardCollisionShape_ReadPoints("/nonexistent/collision.bin", points));
	Vec3 builtIn[18];
	BoardCollisionShape_GetBuiltInPoints(builtIn);
	EXPECT_EQ(points[7], builtIn[7]);
}

// The retry rule over the hull's two status bytes.
struct RetryCase
{
	// The tolerances before the call and the two status flags; then the result expected from Next
	// and the tolerances it should leave.
	float fJitter;
	float fMerge;
	bool bJitter;
	bool bLessMerge;
	bool bGoesOn;
	float fNextJitter;
	float fNextMerge;
};

class HullRetry : public ::testing::TestWithParam<RetryCase>
{
};

TEST_P(HullRetry, FollowsTheStatusBytes)
{
	const RetryCase& c = GetParam();
	BoardHullTolerances tolerances;
	tolerances.fJitter = c.fJitter;
	tolerances.fMerge = c.fMerge;
	EXPECT_EQ(tolerances.Next(c.bJitter, c.bLessMerge), c.bGoesOn);
	EXPECT_FLOAT_EQ(tolerances.fJitter, c.fNextJitter);
	EXPECT_FLOAT_EQ(tolerances.fMerge, c.fNextMerge);
}

// The jitter flag adds 2e-05. The merge flag takes the merge distance times 0.75 (0.125 becomes
// 0.09375), and a result under 0.001 becomes 0. Once the distance is 0, that flag adds 1e-05 to
// the jitter instead, so both flags together give 3e-05 in the last row. With neither flag, Next
// returns false and changes nothing.
INSTANTIATE_TEST_SUITE_P(Rules, HullRetry,
	::testing::Values(RetryCase{0.0f, 0.125f, true, false, true, 2e-05f, 0.125f},
		RetryCase{0.0f, 0.125f, false, true, true, 0.0f, 0.09375f},
		RetryCase{0.0f, 0.125f, true, true, true, 2e-05f, 0.09375f},
		RetryCase{0.0f, 0.125f, false, false, false, 0.0f, 0.125f},
		RetryCase{0.0f, 0.0012f, false, true, true, 0.0f, 0.0f},      // 0.0009 is under 0.001
		RetryCase{1e-05f, 0.0f, false, true, true, 2e-05f, 0.0f},      // already 0: the jitter grows instead
		RetryCase{0.0f, 0.0f, true, true, true, 3e-05f, 0.0f}));

TEST(HullRetry, NeverMoreThanTwentyAttempts)
{
	BoardHullTolerances tolerances;
	// Starts at 1 because the first attempt comes before any call of Next: 19 calls agree and the
	// twentieth refuses. Both flags stay set, so only the limit inside Next can end the loop.
	int nAttempts = 1;
	while (tolerances.Next(true, true))
		++nAttempts;
	EXPECT_EQ(nAttempts, 20);
}

class DeckHull : public EngineTestFixture
{
};

TEST_F(DeckHull, ShippedPointsMakeAHullTheSameEveryTime)
{
	// Starts as the opposite of the expected answer, so the check also shows that the call writes
	// it.
	bool bBox = true;
	VL::CollisionObjectConvex* pFirst = BoardCollisionShape_CreateHull(k_pv3Shipped, 18, &bBox);
	EXPECT_FALSE(bBox);
	VL::CollisionObjectConvex* pSecond = BoardCollisionShape_CreateHull(k_pv3Shipped, 18);
	const auto* a = pFirst->GetData();
	const auto* b = pSecond->GetData();
	// Equal counts must be certain before the memcmp calls, which read both arrays over the first
	// one's length.
	ASSERT_EQ(a->vertices.GetCount(), b->vertices.GetCount());
	ASSERT_EQ(a->polygons.GetCount(), b->polygons.GetCount());
	EXPECT_EQ(std::memcmp(a->vertices.GetData(), b->vertices.GetData(), sizeof(Vec3) * a->vertices.GetCount()), 0);
	EXPECT_EQ(std::memcmp(a->polygons.GetData(), b->polygons.GetData(), a->polygons.GetCount()), 0);
	// Merging nearly coplanar faces moves the hull's planes a little off the points.
	VL::AABB box = pFirst->CalculateBoundingBox();
	box.Expand(0.05f);
	for (const Vec3& v3 : k_pv3Shipped)
		EXPECT_TRUE(box.Contains(v3));
	pFirst->Release();
	pSecond->Release();
}

// x and y are constant and z runs from -1.0 to 0.7, which gives a centre of -0.15 and a half
// extent of 0.85. The line has no width of its own; the box still gets a half extent of 0.04 in x
// and y, so it is never flat.
TEST_F(DeckHull, PointsOnOneLineGiveTheirBoxAtOnce)
{
	Vec3 points[18];
	for (int i = 0; i < 18; ++i)
		points[i] = Vec3(0.1f, 0.2f, -1.0f + 0.1f * static_cast<float>(i));
	bool bBox = false;
	VL::CollisionObjectConvex* pShape = BoardCollisionShape_CreateHull(points, 18, &bBox);
	EXPECT_TRUE(bBox);
	const VL::AABB box = pShape->CalculateBoundingBox();
	EXPECT_NEAR(box.v3Centre.x, 0.1f, 1e-6f);
	EXPECT_NEAR(box.v3Centre.z, -0.15f, 1e-5f);
	EXPECT_NEAR(box.v3HalfExtent.x, 0.04f, 1e-6f);
	EXPECT_NEAR(box.v3HalfExtent.y, 0.04f, 1e-6f);
	EXPECT_NEAR(box.v3HalfExtent.z, 0.85f, 1e-5f);
	pShape->Release();
}

class BoardTemplate : public EngineTestFixture
{
};

TEST_F(BoardTemplate, ChildrenInOrderWithTheirPartNumbers)
{
	const Vec3 wheels[4] = {Vec3(0.9f, -0.73f, 1.85f), Vec3(-0.9f, -0.73f, 1.85f), Vec3(0.9f, -0.73f, -1.85f),
		Vec3(-0.9f, -0.73f, -1.85f)};
	const float radii[4] = {0.27f, 0.27f, 0.27f, 0.27f};
	VL::CarTemplate* pTemplate = BoardCollisionShape_CreateTemplate(wheels, radii, k_pv3Shipped);
	VL::CollisionObjectCombo* pCombo = pTemplate->pCollisionObject;
	ASSERT_EQ(pCombo->GetNumChildren(), 8);
	// Child order and part number differ: the deck comes first as part 1, then the two truck
	// capsules as 6 and 7, the wheels as 2 to 5, and the rays last as part 0. The checks below
	// find the children by this order.
	const int pnParts[8] = {1, 6, 7, 2, 3, 4, 5, 0};
	const int pnTypes[8] = {VL::CollisionObject::eTypeConvex, VL::CollisionObject::eTypeCapsule,
		VL::CollisionObject::eTypeCapsule, VL::CollisionObject::eTypeSphere, VL::CollisionObject::eTypeSphere,
		VL::CollisionObject::eTypeSphere, VL::CollisionObject::eTypeSphere, VL::CollisionObject::eTypeLineList};
	for (int i = 0; i < 8; ++i)
	{
		EXPECT_EQ(pCombo->GetChild(i)->nUserData, pnParts[i]) << "child " << i;
		EXPECT_EQ(pCombo->GetChild(i)->GetType(), pnTypes[i]) << "child " << i;
	}
	auto* pDeck = static_cast<VL::CollisionObjectConvex*>(pCombo->GetChild(0));
	EXPECT_TRUE(pDeck->GetData()->nFlags & VL::CollisionObjectConvex::k_nDataFlagRestOnCentreLine);
	for (int nTruck = 0; nTruck < 2; ++nTruck)
	{
		auto* pCapsule = static_cast<VL::CollisionObjectCapsule*>(pCombo->GetChild(1 + nTruck));
		// Each capsule joins the centres of a wheel pair, raised by 0.3 to y = -0.43. With radius
		// 0.2 its underside is at -0.63, still above the wheel centres at -0.73.
		const float z = nTruck == 0 ? 1.85f : -1.85f;
		EXPECT_FLOAT_EQ(pCapsule->fRadius, 0.2f);
		EXPECT_EQ(pCapsule->v3PointA, Vec3(0.9f, -0.73f + 0.3f, z));
		EXPECT_EQ(pCapsule->v3PointB, Vec3(-0.9f, -0.73f + 0.3f, z));
	}
	for (int i = 0; i < 4; ++i)
	{
		auto* pSphere = static_cast<VL::CollisionObjectSphere*>(pCombo->GetChild(3 + i));
		EXPECT_EQ(pSphere->v3Centre, wheels[i]);
		EXPECT_FLOAT_EQ(pSphere->fRadius, 0.27f);
	}
	auto* pRays = static_cast<VL::CollisionObjectLineList*>(pCombo->GetChild(7));
	ASSERT_EQ(pRays->lines.GetCount(), 4);
	for (int i = 0; i < 4; ++i)
	{
		// Each ray runs from y = -0.33 down to -1.13. A wheel of radius 0.27 ends at -1.0, so the
		// ray reaches 0.13 below it.
		EXPECT_EQ(pRays->lines[i].v3Start, wheels[i] + Vec3(0.0f, 0.4f, 0.0f));
		EXPECT_EQ(pRays->lines[i].v3End, wheels[i] - Vec3(0.0f, 0.4f, 0.0f));
	}
	// The compound took the rays' box: it reaches 0.4 below the wheel centres.
	EXPECT_LE(pCombo->GetAABB().GetMin().y, -0.73f - 0.4f);

	int nWheel = 0;
	// The wheels at positive z carry flags 1, those at negative z flags 6, in the order the wheels
	// were passed in.
	const int pnFlags[4] = {1, 1, 6, 6};
	for (VL::CarTemplate::Wheel* p = pTemplate->pWheelList; p; p = p->pNext, ++nWheel)
	{
		// Stops a list that is too long before it indexes past the four-entry arrays.
		ASSERT_LT(nWheel, 4);
		EXPECT_EQ(p->nFlags, pnFlags[nWheel]);
		EXPECT_EQ(p->v3LineStart, wheels[nWheel] + Vec3(0.0f, 0.4f, 0.0f));
		EXPECT_FLOAT_EQ(p->fRadius, 0.27f);
	}
	// Catches a list that is too short or empty, which the loop alone would let pass.
	EXPECT_EQ(nWheel, 4);
	EXPECT_FLOAT_EQ(pTemplate->fMass, 1500.0f);
	pTemplate->Release();
}

}
