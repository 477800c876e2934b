#include "game/control/StompDown.h"

#include <gtest/gtest.h>

#include <cmath>

#include "board/TrickState.h"
#include "engine/CollisionObjectAABBMesh.h"
#include "game/camera/GameStepCamera.h"
#include "game/control/BoardControl.h"
#include "game/frame/Game.h"
#include "game/frame/OptionsFile.h"
#include "game/frame/Realism.h"
#include "support/GameWorld.h"
#include "support/GrindScene.h"

namespace
{

using VL::Vec3;

constexpr float k_fDegree = 3.14159265f / 180.0f;
constexpr float k_fGravity = -70.35487f;

class StompDown : public ::testing::Test
{
protected:
	void SetUp() override
	{
		g_bPressedBoardTop = true;
		g_realism.bRealistic = 0;
		g_bStompDown = false;
		g_fStompDownHeightDifference = 0.0f;
	}
	void TearDown() override
	{
		g_bStompDown = false;
		g_fStompDownHeightDifference = 0.0f;
		g_v3StompDownGrindEdgeNormal = Vec3();
		g_grindEdgeCollisionResult = StompDownHit();
		g_grindEdgeCollisionResultB = StompDownHit();
	}

	Vec3 LockPoint(const Vec3& v3DeckPoint, World::GrindEdge* pEdge = nullptr)
	{
		GrindScene::Press(A, 0, v3DeckPoint);
		return GetStompDownLockWorldSpacePositionOnDeck(&A, pEdge);
	}

	GrindScene scene;
	DurorTouch& A = g_durorTouchPosFirst;
};

struct LockCase
{
	const char* szName;
	Vec3 v3DeckPoint;
	bool bFromAbove;
	int32_t nPrimo;
	Vec3 v3Lock;
};

class StompLockPoint : public StompDown, public ::testing::WithParamInterface<LockCase> {};

// The board at the origin unturned, so board space is world space; trucks at z = +-1.85.
TEST_P(StompLockPoint, PullsInFromTheSidesAndEnds)
{
	const LockCase& c = GetParam();
	scene.Place(Vec3(), Vec3());
	g_bPressedBoardTop = c.bFromAbove;
	g_nPrimo = c.nPrimo;
	EXPECT_NEAR((LockPoint(c.v3DeckPoint) - c.v3Lock).Length(), 0.0f, 1e-5f) << c.szName;
}

INSTANTIATE_TEST_SUITE_P(Cases, StompLockPoint, ::testing::Values(
	LockCase{"from above, beyond the front truck", Vec3(0.9f, 0.2f, 3.0f), true, 0, Vec3(0.8f, 0.7f, 2.1375f)},
	LockCase{"from above, between the trucks", Vec3(-0.3f, 0.2f, -1.0f), true, 0, Vec3(-0.3f, 0.7f, -1.0f)},
	LockCase{"from above, beyond the back truck", Vec3(-0.9f, 0.2f, -3.85f), true, 0, Vec3(-0.8f, 0.7f, -2.35f)},
	LockCase{"from below", Vec3(0.9f, 0.2f, 3.0f), false, 0, Vec3(0.8f, 0.2f, 3.0f)},
	LockCase{"in primo", Vec3(0.9f, 0.2f, 3.0f), true, 1, Vec3(0.8f, 0.2f, 3.0f)}));

// A rail whose direction lies fDegrees off the board's long axis.
World::GrindEdge Rail(float fDegrees)
{
	const float a = fDegrees * k_fDegree;
	return {0x20000, Vec3(-10.0f * std::sin(a), -1.0f, -10.0f * std::cos(a)), Vec3(10.0f * std::sin(a), -1.0f, 10.0f * std::cos(a))};
}

TEST_F(StompDown, TheLockPointDropsOntoARailAlongTheBoard)
{
	scene.Place(Vec3(), Vec3());
	World::GrindEdge rail = Rail(10.0f);
	EXPECT_NEAR(LockPoint(Vec3(0.0f, 0.2f, 1.85f), &rail).y, -1.5f * (1.0f - 0.5f * std::tan(10.0f * k_fDegree)), 1e-5f);
	EXPECT_NEAR(LockPoint(Vec3(0.0f, 0.2f, 1.85f), &rail).y, -1.368f, 1e-3f);

	// Exactly along the board it drops as far as a hair off it, not as if it ran across.
	World::GrindEdge along = Rail(0.0f);
	World::GrindEdge hair = Rail(0.01f);
	EXPECT_NEAR(LockPoint(Vec3(0.0f, 0.2f, 1.85f), &along).y, LockPoint(Vec3(0.0f, 0.2f, 1.85f), &hair).y, 1e-3f);
	EXPECT_LT(LockPoint(Vec3(0.0f, 0.2f, 1.85f), &along).y, -1.4f);
	World::GrindEdge across = Rail(90.0f);
	EXPECT_NEAR(LockPoint(Vec3(0.0f, 0.2f, 1.85f), &across).y, 0.0f, 1e-5f);
}

// The search with the board at the origin moving along +x at 10, no lift (pressed from below).
class StompSearch : public StompDown
{
protected:
	void Search()
	{
		g_bPressedBoardTop = false;
		scene.Place(Vec3(), Vec3(10.0f, 0.0f, 0.0f));
		GrindScene::Press(A, 0, Vec3());
		g_grindEdgeCollisionResult = StompDownHit();
		g_grindEdgeCollisionResultB = StompDownHit();
		for (int i = 0; i < scene.park.nGrindEdgeCount; ++i)
			ForNearByGrindEdgesCallback(&scene.park.pGrindEdges[i], &A);
	}
};

TEST_F(StompSearch, KeepsTheTwoEarliestHitsFromTheApproachSide)
{
	// Edges across the path at x = 3, 5 and 7 (met from the approach side when they run towards -z),
	// one at x = 4 running the other way.
	scene.Edges({{1, Vec3(7.0f, 0.0f, 5.0f), Vec3(7.0f, 0.0f, -5.0f)}, {2, Vec3(3.0f, 0.0f, 5.0f), Vec3(3.0f, 0.0f, -5.0f)},
		{3, Vec3(4.0f, 0.0f, -5.0f), Vec3(4.0f, 0.0f, 5.0f)}, {4, Vec3(5.0f, 0.0f, 5.0f), Vec3(5.0f, 0.0f, -5.0f)}});
	Search();
	ASSERT_NE(g_grindEdgeCollisionResult.pEdge, nullptr);
	ASSERT_NE(g_grindEdgeCollisionResultB.pEdge, nullptr);
	EXPECT_EQ(g_grindEdgeCollisionResult.pEdge->nType, 2u);
	EXPECT_NEAR(g_grindEdgeCollisionResult.fT, 0.3f, 1e-5f);
	EXPECT_NEAR(g_grindEdgeCollisionResult.fU, 0.5f, 1e-5f);
	EXPECT_EQ(g_grindEdgeCollisionResultB.pEdge->nType, 4u);
	EXPECT_NEAR(g_grindEdgeCollisionResultB.fT, 0.5f, 1e-5f);
}

TEST_F(StompSearch, HitsEndsAndEdgesAlreadyUnderThePoint)
{
	// An edge starting on the path, one ending on it, and one the point already lies on.
	scene.Edges({{1, Vec3(6.0f, 0.0f, 0.2f), Vec3(6.0f, 0.0f, 5.0f)}});
	Search();
	ASSERT_NE(g_grindEdgeCollisionResult.pEdge, nullptr);
	EXPECT_NEAR(g_grindEdgeCollisionResult.fT, 0.6f, 1e-5f);
	EXPECT_EQ(g_grindEdgeCollisionResult.fU, 0.0f);

	scene.Edges({{1, Vec3(6.0f, 0.0f, 5.0f), Vec3(6.0f, 0.0f, 0.2f)}});
	Search();
	ASSERT_NE(g_grindEdgeCollisionResult.pEdge, nullptr);
	EXPECT_EQ(g_grindEdgeCollisionResult.fU, 1.0f);

	scene.Edges({{1, Vec3(-5.0f, 0.0f, 0.3f), Vec3(5.0f, 0.0f, 0.3f)}});
	Search();
	ASSERT_NE(g_grindEdgeCollisionResult.pEdge, nullptr);
	EXPECT_EQ(g_grindEdgeCollisionResult.fT, 0.0f);
	EXPECT_NEAR(g_grindEdgeCollisionResult.fU, 0.5f, 1e-5f);

	scene.Edges({{1, Vec3(20.0f, 0.0f, -5.0f), Vec3(20.0f, 0.0f, 5.0f)}});
	Search();
	EXPECT_EQ(g_grindEdgeCollisionResult.pEdge, nullptr) << "beyond the next second";
}

struct StompCase
{
	const char* szName;
	Vec3 v;
	float fEdgeY;
	uint32_t nType;
	bool bGrinding;
	bool bRealistic;
	bool bStomp;
	float fVelocityY;   // NaN: not checked
};

class StompDownCases : public StompDown, public ::testing::WithParamInterface<StompCase> {};

// An edge along z at x = 3 (met from the approach side), the board at the origin pressed from below
// at its middle (lock point at the board's position).
TEST_P(StompDownCases, BendsTheFallOntoTheEdge)
{
	const StompCase& c = GetParam();
	scene.Edges({{c.nType, Vec3(3.0f, c.fEdgeY, 5.0f), Vec3(3.0f, c.fEdgeY, -5.0f)}});
	scene.Place(Vec3(), c.v);
	g_bPressedBoardTop = false;
	g_grindState.eGrind = c.bGrinding ? 1 : 0;
	g_realism.bRealistic = c.bRealistic;
	GrindScene::Press(A, 0, Vec3());
	g_game.DoStompDown(&A);
	g_realism.bRealistic = 0;
	EXPECT_EQ(g_bStompDown, c.bStomp) << c.szName;
	if (!std::isnan(c.fVelocityY))
	{
		EXPECT_NEAR(scene.pBody->v3Velocity.y, c.fVelocityY, 1e-4f) << c.szName;
	}
	if (c.bStomp)
	{
		EXPECT_EQ(g_v3StompDownGrindEdgeNormal, Vec3(10.0f, 0.0f, 0.0f)) << c.szName;
	}
}

const float k_fUnchecked = std::nanf("");

// At 10 across the edge is met at t = 0.3; the board falls 0.5 G t^2 = -3.166 by then.
INSTANTIATE_TEST_SUITE_P(Cases, StompDownCases, ::testing::Values(
	// 0.3 up, the speed then kept at 10.
	StompCase{"edge above the lock point", Vec3(10.0f, 0.0f, 0.0f), 0.0f, 0x4000, false, false, true, 3.0f / std::sqrt(100.09f)},
	StompCase{"rail above the lock point", Vec3(10.0f, 0.0f, 0.0f), 0.0f, 0x20000, false, false, true, 0.5f},
	StompCase{"edge a little below", Vec3(10.0f, 0.0f, 0.0f), -4.0f, 0x4000, false, false, true, k_fUnchecked},
	StompCase{"while grinding", Vec3(10.0f, 0.0f, 0.0f), 0.0f, 0x4000, true, false, false, 3.0f / std::sqrt(100.09f)},
	StompCase{"realistic", Vec3(10.0f, 0.0f, 0.0f), 0.0f, 0x4000, false, true, false, 3.0f / std::sqrt(100.09f)},
	StompCase{"crossing at 30", Vec3(30.0f, 0.0f, 20.0f), 0.0f, 0x4000, false, false, false, 0.0f},
	StompCase{"crossing at 30, more along", Vec3(30.0f, 0.0f, 31.0f), 0.0f, 0x4000, false, false, true, k_fUnchecked}));

TEST_F(StompDown, BelowTheFallTheVerticalSpeedIsBentAtMostByTheLimit)
{
	// The edge 5 below: the lock point would pass 1.834 above it; the drop limit 1.5 applies.
	scene.Edges({{0x4000, Vec3(3.0f, -5.0f, 5.0f), Vec3(3.0f, -5.0f, -5.0f)}});
	const Vec3 v(10.0f, 0.0f, 0.0f);
	scene.Place(Vec3(), v);
	g_bPressedBoardTop = false;
	GrindScene::Press(A, 0, Vec3());
	g_game.DoStompDown(&A);
	const float t = 0.3f;
	const float yp = 0.5f * k_fGravity * t * t;
	EXPECT_NEAR(g_fStompDownHeightDifference, yp + 5.0f, 1e-4f);
	const Vec3 vBent(10.0f, -std::min(1.5f, (yp + 5.0f) / (t + 0.01f)), 0.0f);
	EXPECT_NEAR((scene.pBody->v3Velocity - vBent * (v.Length() / vBent.Length())).Length(), 0.0f, 1e-4f)
		<< "rescaled to the speed before";
}

TEST_F(StompDown, TheCancelledGestureAssistPullsOnlyOntoRails)
{
	for (uint32_t nType : {0x4000u, 0x20000u})
	{
		scene.Edges({{nType, Vec3(3.0f, -20.0f, 5.0f), Vec3(3.0f, -20.0f, -5.0f)}});
		const Vec3 v(10.0f, 2.0f, 0.0f);
		scene.Place(Vec3(), v);
		GrindScene::Press(A, 0, Vec3());
		BoardControl_CancelledEdgeAssist(A);
		if (nType == 0x20000u)
			EXPECT_NEAR(scene.pBody->v3Velocity.y, (2.0f - 1.5f) * 0.9f, 1e-5f);
		else
			EXPECT_EQ(scene.pBody->v3Velocity, v);
	}
}

}   // namespace

namespace
{

// Ground 40 across at y = 0 in the game's physics world, of one surface attribute.
class StompProbe : public StompDown
{
protected:
	void MakeGround(uint32_t nAttribute)
	{
		pWorld = GameWorld_Create(nullptr);
		ASSERT_NE(pWorld, nullptr);
		auto* pMesh = new VL::CollisionObjectAABBMesh();
		pMesh->Initialise(4, 1, 4);
		for (const Vec3& v : {Vec3(-20.0f, 0.0f, -20.0f), Vec3(20.0f, 0.0f, -20.0f), Vec3(20.0f, 0.0f, 20.0f), Vec3(-20.0f, 0.0f, 20.0f)})
			pMesh->AddVertex(v);
		const int anIndices[4] = {0, 1, 2, 3};
		pMesh->AddPolygon(4, anIndices, nAttribute);
		pGround = GameWorld_MakeStatic(pMesh);
		pWorld->AddStaticObject(pGround);
	}
	void TearDown() override
	{
		if (pWorld && pGround)
			pWorld->RemoveStaticObject(pGround);
		if (pGround)
			pGround->Release();
		if (pWorld)
			GameWorld_Destroy();
		StompDown::TearDown();
	}

	// No edge anywhere: a press above the ground probes along the board's fall.
	void Press()
	{
		scene.Place(Vec3(0.0f, 5.0f, 0.0f), Vec3(5.0f, -1.0f, 0.0f));
		scene.pBody->v3GroundNormal = Vec3(1.0f, 0.0f, 0.0f);
		scene.pBody->v3LastGroundNormal = Vec3(1.0f, 0.0f, 0.0f);
		GrindScene::Press(A, 0, Vec3());
		g_bFoundLandingAhead = false;
		g_game.DoStompDown(&A);
	}

	VL::Physics* pWorld = nullptr;
	VL::StaticObject* pGround = nullptr;
};

TEST_F(StompProbe, ALandingSurfaceAheadTiltsTheGroundNormalTowardsIt)
{
	MakeGround(0x800);
	Press();
	EXPECT_FALSE(g_bStompDown);
	EXPECT_TRUE(g_bFoundLandingAhead);
	const Vec3 n = Vec3(1.0f, 0.05f, 0.0f).GetNormalised();
	EXPECT_NEAR((scene.pBody->v3GroundNormal - n).Length(), 0.0f, 1e-5f);
	EXPECT_EQ(scene.pBody->v3LastGroundNormal, scene.pBody->v3GroundNormal);
}

TEST_F(StompProbe, OtherGroundStopsTheProbeUnchanged)
{
	MakeGround(0x4000);
	Press();
	EXPECT_FALSE(g_bFoundLandingAhead);
	EXPECT_EQ(scene.pBody->v3GroundNormal, Vec3(1.0f, 0.0f, 0.0f));
}

}   // namespace

namespace
{

// Two edges across the path at x = 3 (low) and x = 5 (at height yb), the board rising at 20: the
// later edge is taken when the board clears the first and still comes down onto it.
TEST_F(StompDown, TakesAHigherEdgeBehindTheFirstWhenTheBoardStillMeetsIt)
{
	struct Case { float yb; float fDifference; };
	for (const Case c : {Case{1.0f, 20.0f * 0.5f + 0.5f * k_fGravity * 0.25f - 1.0f},
		Case{-2.0f, 20.0f * 0.3f + 0.5f * k_fGravity * 0.09f + 3.0f}})
	{
		scene.Edges({{0x4000, Vec3(3.0f, -3.0f, 5.0f), Vec3(3.0f, -3.0f, -5.0f)}, {0x4000, Vec3(5.0f, c.yb, 5.0f), Vec3(5.0f, c.yb, -5.0f)}});
		scene.Place(Vec3(), Vec3(10.0f, 20.0f, 0.0f));
		g_bPressedBoardTop = false;
		GrindScene::Press(A, 0, Vec3());
		g_game.DoStompDown(&A);
		EXPECT_TRUE(g_bStompDown) << c.yb;
		EXPECT_NEAR(g_fStompDownHeightDifference, c.fDifference, 1e-3f) << c.yb;
	}
}

}   // namespace
