/*
 * Fills the board's process-wide contact globals with values a clear must not leave behind, clears
 * them and checks them one by one, then checks the starting values of the grind state. Nothing
 * here puts the globals back, so what one test leaves is what a later one in the same process
 * sees. A summary added to the clear needs a line in both halves of the first test.
 */
#include "board/BoardContactRecords.h"

#include <gtest/gtest.h>

#include "board/TrickState.h"

namespace
{

TEST(BoardContactRecords, ClearRestoresEveryStepSummary)
{
	for (int i = 0; i < k_nBoardParts; ++i)
	{
		g_pbCollided[i] = true;
		// Sets the top and the lowest bit, so a clear that missed either end of the mask would
		// show.
		g_pnCollided[i] = 0x80000001u;
		g_pnCollidedTop[i] = 2;
		g_pnCollidedBottom[i] = 3;
		g_pnCollidedCount[i] = 4;
		g_pv3CollidedAccumulatedNormals[i] = VL::Vec3(1.0f, 2.0f, 3.0f);
		g_pv3CollidedBottomAccumulatedNormals[i] = VL::Vec3(4.0f, 5.0f, 6.0f);
		g_pv3CollidedPos[i] = VL::Vec3(7.0f, 8.0f, 9.0f);
	}
	g_nCollidedAttributes = 0x4000;
	g_fCollisionZPositionMax = 2.0f;
	g_fCollisionZPositionMin = -2.0f;
	g_bBottomOfBoardCollision = g_bPopOffCollision = g_bTwoWayPopOffCollision = true;
	g_bDurorBoardBodyCollided = g_bDurorBoardWheelsCollided = true;
	g_bRespawnCollisionPolygonHit = true;
	g_v3PopCollisionNormal = VL::Vec3(0.0f, 1.0f, 0.0f);
	g_nAttributeRespawnDelayedLastHitTick = 77;

	BoardContactRecords_Clear();
	for (int i = 0; i < k_nBoardParts; ++i)
	{
		EXPECT_FALSE(g_pbCollided[i]);
		EXPECT_EQ(g_pnCollided[i], 0u);
		EXPECT_EQ(g_pnCollidedTop[i], 0u);
		EXPECT_EQ(g_pnCollidedBottom[i], 0u);
		EXPECT_EQ(g_pnCollidedCount[i], 0);
		EXPECT_EQ(g_pv3CollidedAccumulatedNormals[i], VL::Vec3(0.0f, 0.0f, 0.0f));
		EXPECT_EQ(g_pv3CollidedBottomAccumulatedNormals[i], VL::Vec3(0.0f, 0.0f, 0.0f));
		EXPECT_EQ(g_pv3CollidedPos[i], VL::Vec3(0.0f, 0.0f, 0.0f));
	}
	EXPECT_EQ(g_nCollidedAttributes, 0u);
	// The empty range is inverted, so a running maximum and minimum that start here both take the
	// first z they meet.
	EXPECT_EQ(g_fCollisionZPositionMax, -10000.0f);
	EXPECT_EQ(g_fCollisionZPositionMin, 10000.0f);
	EXPECT_FALSE(g_bBottomOfBoardCollision);
	EXPECT_FALSE(g_bPopOffCollision);
	EXPECT_FALSE(g_bTwoWayPopOffCollision);
	EXPECT_FALSE(g_bDurorBoardBodyCollided);
	EXPECT_FALSE(g_bDurorBoardWheelsCollided);
	// Not part of the per-step summaries: the respawn flag, the pop-off record and the tick.
	EXPECT_TRUE(g_bRespawnCollisionPolygonHit);
	EXPECT_EQ(g_v3PopCollisionNormal, VL::Vec3(0.0f, 1.0f, 0.0f));
	EXPECT_EQ(g_nAttributeRespawnDelayedLastHitTick, 77);
}

TEST(TrickState, StartsWithoutAGrind)
{
	const GrindState fresh;
	EXPECT_EQ(fresh.eGrind, 0);
	EXPECT_EQ(fresh.eGrindCandidate, 0);
	EXPECT_EQ(fresh.nLastGrindTick, 0);
	EXPECT_EQ(fresh.fPoints, 0.0f);
	EXPECT_EQ(fresh.nAttributes, 0u);
	EXPECT_TRUE(fresh.bAsApproached);
	// Read as the process left it: an earlier test that changed this global would make these
	// checks fail.
	EXPECT_EQ(g_grindState.eGrind, 0);
	EXPECT_TRUE(g_grindState.bAsApproached);
	EXPECT_FALSE(g_bPumpBoost);
	EXPECT_FALSE(g_bInertialMult);
}

}
