#include <gtest/gtest.h>

#include <string>

#include "ParkFixtures.h"
#include "engine/AABBTree.h"
#include "engine/Collision.h"
#include "world/World.h"
#include "world/WorldInfo.h"
#include "world/WorldQueries.h"

namespace
{

// Park 0 as the build made it, with stand-ins of its textures (the names and sizes it asks for).
class ParkZero : public ParkLoadTest
{
protected:
	void SetUp() override
	{
		ParkLoadTest::SetUp();
		const std::string sRes = std::string(ZEMBRA_BINARY_DIR) + "/res/";
		for (const char* szFile : {"skatepark.bin", "octtree.bin"})
			ASSERT_TRUE(park.WriteFile(0, szFile, TempFolders::ReadFile(sRes + szFile))) << szFile;
		for (int i = 1; i <= 6; ++i)
		{
			const std::string sName = "skatepark01_0" + std::to_string(i);
			ASSERT_TRUE(park.WriteFile(0, sName + "sd.pvr", ParkFixture_Pvr(256, true)));
			ASSERT_TRUE(park.WriteFile(0, sName + "a.pvr", ParkFixture_Pvr(256, true)));
		}
		ASSERT_TRUE(park.WriteFile(0, "skatepark01_alpha.png", ParkFixture_Png(256, 256)));
		pWorld = park.MakeWorld(0);
		ASSERT_NE(pWorld->pOctreeRoot, nullptr);
		nCalls = ParkFolders::LoadToEnd(*pWorld);
		ASSERT_EQ(pWorld->nLoadState, World::k_nLoadStateLoaded);
		g_pGapList = g_pWorldInfo[0].pGapList;
		g_nNumGaps = WorldInfo_CountGaps(g_pGapList);
	}

	void TearDown() override
	{
		g_pGapList = nullptr;
		g_nNumGaps = 0;
		ParkLoadTest::TearDown();
	}

	// The gap found for a jump between two points (the board's two axle points either side).
	int Gap(const VL::Vec3& v3From, const VL::Vec3& v3To, bool bFromGrind, bool bGrinding, bool bBothTrucks)
	{
		GapJumpQuery query;
		query.pVolumeTree = pWorld->pVolumeTree;
		query.pGapList = g_pGapList;
		query.bTakeOffFromGrind = bFromGrind;
		query.bGrindingNow = bGrinding;
		query.bLandedOnBothTrucks = bBothTrucks;
		const VL::Vec3 v3Along = (v3To - v3From).GetNormalised() * 1.85f;
		query.pv3TakeOffPoints[0] = v3From - v3Along;
		query.pv3TakeOffPoints[1] = v3From + v3Along;
		query.pv3LandingPoints[0] = v3To - v3Along;
		query.pv3LandingPoints[1] = v3To + v3Along;
		query.v3TakeOffGroundNormal = VL::Vec3(0.0f, 1.0f, 0.0f);
		pWorld->pVolumeTree->ParseAABBTree(VL::AABB(v3From, VL::Vec3(2.0f, 2.0f, 2.0f)), WasGapJumpedStartCallBack, &query);
		return query.nResult;
	}

	int nCalls = 0;
};

TEST_F(ParkZero, LoadsInOneCallPerTextureAndStateWithEveryStartOnItsGround)
{
	EXPECT_EQ(pWorld->nTextureCount, 7);
	EXPECT_EQ(nCalls, 16);
	EXPECT_FALSE(pWorld->IsTechnique2());
	EXPECT_EQ(pWorld->nVersion, 1003u);
	const WorldInfo& row = g_pWorldInfo[0];
	for (int i = 0; i < row.nNumStartPositions; ++i)
	{
		const VL::Vec3& v3Start = row.pStartPositions[i].v3Position;
		VL::Collision hit;
		hit.fFraction = 1.0f;
		park.pPhysics->TestLineForCollision(v3Start, v3Start - VL::Vec3(0.0f, 5.0f, 0.0f), hit, 2);
		ASSERT_TRUE(hit.nFlags & VL::k_nCollisionLineHit) << "start " << i;
		EXPECT_NEAR(v3Start.y - hit.v3Position.y, 1.0f, 0.01f) << "start " << i;
		EXPECT_GT(hit.v3Normal.y, 0.5f) << "start " << i;
	}
}

TEST_F(ParkZero, GapsAreFoundBetweenItsVolumes)
{
	// Grinding the first low rail, jumping to the second and landing grinding it.
	EXPECT_EQ(Gap(VL::Vec3(-88.0f, 2.0f, -20.0f), VL::Vec3(-74.0f, 2.2f, -20.0f), true, true, false), 16);
	EXPECT_STREQ(g_pGapList[16].szName, "Low Rail Gap");
	// Over the dip, wheels down.
	EXPECT_EQ(Gap(VL::Vec3(-180.0f, 1.0f, 10.0f), VL::Vec3(-160.0f, 1.0f, 10.0f), false, false, true), 0);
	EXPECT_STREQ(g_pGapList[0].szName, "Over the Dip");
	// The same rail jump started from the ground is no gap.
	EXPECT_EQ(Gap(VL::Vec3(-88.0f, 2.0f, -20.0f), VL::Vec3(-74.0f, 2.2f, -20.0f), false, true, false), -1);
}

TEST_F(ParkZero, ItIsDarkerUnderTheOverpass)
{
	const StartPosition* pStarts = g_pWorldInfo[0].pStartPositions;
	auto brightness = [&](int nStart) {
		const uint32_t nColour = pWorld->GetOctreeRadianceAt(pStarts[nStart].v3Position);
		return int(nColour & 0xFF) + int((nColour >> 8) & 0xFF) + int((nColour >> 16) & 0xFF);
	};
	EXPECT_LT(brightness(17), brightness(16));
	EXPECT_EQ(pWorld->GetOctreeRadianceAt(VL::Vec3(140.0f, 30.0f, 0.0f)), 0xFFC0E0E0u) << "open sun high above the park";
}

TEST_F(ParkZero, EdgesOfTheLoadedParkAnswerTheClosestEdgeQuery)
{
	// The first low rail: its two edges run along z -20 at height 2.
	ClosestEdgeQuery query;
	query.fBestDistance = 1.0f;
	query.v3Point = VL::Vec3(-90.0f, 2.5f, -20.2f);
	pWorld->pGrindEdgeTree->ParseAABBTree(VL::AABB(query.v3Point, VL::Vec3(1.0f, 1.0f, 1.0f)), FindClosestEdgeAABBTreeCallBack, &query);
	ASSERT_NE(query.pBestEdge, nullptr);
	EXPECT_FLOAT_EQ(query.pBestEdge->v3Start.y, 2.0f);
	EXPECT_FLOAT_EQ(query.pBestEdge->v3Start.z, -20.0f);
	EXPECT_NEAR(query.fBestDistance, 0.25f + 0.04f, 1e-4f);
}

} // namespace
