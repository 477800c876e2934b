#include <gtest/gtest.h>

#include <cmath>

#include "board/BoardContactRecords.h"
#include "board/TrickState.h"
#include "game/frame/Game.h"
#include "game/frame/GameStep.h"
#include "game/frame/OptionsFile.h"
#include "support/GrindScene.h"

namespace
{

using VL::Vec3;

constexpr float k_fDegree = 3.14159265f / 180.0f;

// Board axes whose long axis lies fDegrees off world x (in the x-z plane, towards +z) and dips by
// fDip (its y component), with x level.
VL::Mat33 Crossing(float fDegrees, float fDip = 0.0f)
{
	const float a = fDegrees * k_fDegree;
	const float h = std::sqrt(1.0f - fDip * fDip);
	const Vec3 Z(std::cos(a) * h, fDip, std::sin(a) * h);
	const Vec3 X(std::sin(a), 0.0f, -std::cos(a));
	return VL::Mat33(X, Z.Cross(X), Z);
}

class SlideLock : public ::testing::Test
{
protected:
	void SetUp() override
	{
		g_game.nPlayTick = 1000;
		g_bCheatGlitches = false;
		g_nDroppingIn = 0;
		g_grindState.nSteerTick = -100;
	}
	void TearDown() override { g_nDroppingIn = 0; }

	// An edge along x through z = -1.85 (its across direction p is +z); the board's back truck over it.
	int Lock(uint32_t nType, const VL::Mat33& m33Rotation, bool bStrict, const Vec3& v = Vec3(0.0f, 0.0f, 10.0f))
	{
		scene.Edges({{nType, Vec3(-5.0f, -0.73f, -1.85f), Vec3(5.0f, -0.73f, -1.85f)}});
		scene.Place(Vec3(), v, m33Rotation);
		return g_game.LockTailOrNoseSlideToRail(v3Point, -1.0f, bStrict);
	}

	GrindScene scene;
	const Vec3 v3Point = Vec3(0.0f, -0.73f, -1.85f);
};

struct LockCase
{
	const char* szName;
	uint32_t nType;
	float fDegrees;       // of the board's long axis off the edge
	float fDip;
	bool bStrict;
	bool bLocks;
};

class SlideLockCases : public SlideLock, public ::testing::WithParamInterface<LockCase> {};

TEST_P(SlideLockCases, NeedsASteepEnoughCrossing)
{
	const LockCase& c = GetParam();
	EXPECT_EQ(Lock(c.nType, Crossing(c.fDegrees, c.fDip), c.bStrict) != 0, c.bLocks) << c.szName;
}

// The back end slides (side -1): the board's long axis must point away from p (towards -z) for a
// ledge lock.
INSTANTIATE_TEST_SUITE_P(Cases, SlideLockCases, ::testing::Values(
	LockCase{"rail at 40 degrees", 0x20000, 40.0f, 0.0f, false, false},
	LockCase{"rail at 60 degrees", 0x20000, 60.0f, 0.0f, false, true},
	LockCase{"rail at 60 degrees, strict", 0x20000, 60.0f, 0.0f, true, false},
	LockCase{"ledge at 60 degrees, end down", 0x1000000, -60.0f, -0.6f, false, true},
	LockCase{"ledge at 60 degrees, end down, strict", 0x1000000, -60.0f, -0.6f, true, false},
	LockCase{"ledge at 80 degrees, end down, strict", 0x1000000, -80.0f, -0.6f, true, true},
	LockCase{"ledge at 80 degrees, level", 0x1000000, -80.0f, 0.0f, true, false},
	LockCase{"standing on its end", 0x20000, 90.0f, -0.995f, false, false}));

TEST_F(SlideLock, KeepsThePushOutDirectionUnlessTheEdgeSaysNot)
{
	Lock(0x20000, Crossing(90.0f), false);
	EXPECT_NEAR((g_grindState.v3LockNormal - Vec3(0.0f, 0.0f, 1.0f)).Length(), 0.0f, 1e-6f);
	Lock(0x2020000, Crossing(90.0f), false);
	EXPECT_EQ(g_grindState.v3LockNormal, Vec3());
}

TEST_F(SlideLock, AFingerBeyondACopingStartsDroppingIn)
{
	GrindScene::Press(g_durorTouchPosFirst, 0, Vec3(0.0f, 0.0f, -3.5f));
	GrindScene::Press(g_durorTouchPosSecond, 1, Vec3(0.0f, 0.0f, -3.6f));
	EXPECT_EQ(Lock(0x4000000, Crossing(90.0f), false), 0);
	EXPECT_EQ(g_nDroppingIn, 30);
	EXPECT_EQ(g_v3DroppingInAngle.y, 0.0f);
	EXPECT_NEAR((g_v3DroppingInAngle - Vec3(0.0f, 0.0f, -1.0f)).Length(), 0.0f, 1e-6f);

	// One finger near the edge is enough to hold the board on it instead.
	g_nDroppingIn = 0;
	g_durorTouchPosSecond.v3DeckPoint.z = -3.0f;
	EXPECT_EQ(Lock(0x4000000, Crossing(90.0f), false), -1);
	EXPECT_EQ(g_nDroppingIn, 0);
	EXPECT_NEAR(scene.pBody->v3Velocity.z, (10.0f - 8.0f) * 0.99f, 1e-4f);
}

TEST_F(SlideLock, WithoutAFingerTheCopingKeepsTheVelocity)
{
	EXPECT_EQ(Lock(0x4000000, Crossing(90.0f), false), -1);
	EXPECT_EQ(scene.pBody->v3Velocity, Vec3(0.0f, 0.0f, 10.0f));
	EXPECT_EQ(g_nDroppingIn, 0);
}

TEST_F(SlideLock, TurnsOnlyTheBoardWithinTenStepsOfALockOnTheOtherSide)
{
	const Vec3 v(1.0f, 0.0f, 10.0f);
	g_grindState.v3SteerSide = Vec3(0.0f, 0.0f, -1.0f);
	g_grindState.nSteerTick = g_game.nPlayTick - 10;
	Lock(0x20000, Crossing(80.0f), false, v);
	EXPECT_EQ(scene.pBody->v3Velocity, v);
	EXPECT_NE(scene.pBody->v3AngularVelocity.y, 0.0f) << "the board still turns across the rail";

	g_grindState.nSteerTick = g_game.nPlayTick - 11;
	Lock(0x20000, Crossing(80.0f), false, v);
	EXPECT_NE(scene.pBody->v3Velocity, v);
	EXPECT_LE(scene.pBody->v3Velocity.Length(), v.Length() * 1.000001f) << "no speed is added";
	EXPECT_EQ(g_grindState.nSteerTick, g_game.nPlayTick);
}

// The coping assist on an edge along z at x = 0 (its across direction p is -x), the board riding
// along it on level ground.
class CopingAssist : public ::testing::Test
{
protected:
	void SetUp() override
	{
		g_game.nPlayTick = 1000;
		g_bCheatGlitches = false;
		g_nNumWheelsOnGround = 0;
		scene.Edges({{0x4004000, Vec3(0.0f, 0.0f, -10.0f), Vec3(0.0f, 0.0f, 10.0f)}});
		scene.pBody->nFlags |= VL::DynamicObject::k_nMoving;
	}
	void TearDown() override { g_bCheatGlitches = false; }

	bool Correct(float fTruckX, const Vec3& v, const VL::Mat33& m33Rotation = VL::k_m33Identity)
	{
		scene.Place(Vec3(fTruckX, 0.0f, 0.0f), v, m33Rotation);
		const Vec3 v3Truck(fTruckX, 0.0f, 0.0f);
		return g_game.UpdateCopingGrindHackCollision(scene.pBody->v3WorldCentreOfMass, v3Truck);
	}

	GrindScene scene;
};

TEST_F(CopingAssist, NeedsAFingerAndABoardAlongTheEdge)
{
	EXPECT_FALSE(Correct(0.2f, Vec3(0.0f, 0.0f, 5.0f))) << "no finger";
	GrindScene::Press(g_durorTouchPosFirst, 0, Vec3());
	EXPECT_TRUE(Correct(0.2f, Vec3(0.0f, 0.0f, 5.0f)));
	EXPECT_FALSE(Correct(0.2f, Vec3(0.0f, 0.0f, 5.0f), Crossing(90.0f - 42.0f))) << "42 degrees off the edge";
	EXPECT_FALSE(Correct(0.2f, Vec3(0.0f, 0.0f, 5.0f), Crossing(90.0f - 40.0f))) << "held only within 35.7 degrees";
	EXPECT_TRUE(Correct(0.2f, Vec3(0.0f, 0.0f, 5.0f), Crossing(90.0f - 30.0f)));
	scene.Edges({});
	EXPECT_FALSE(Correct(0.2f, Vec3(0.0f, 0.0f, 5.0f))) << "no edge";
}

TEST_F(CopingAssist, HoldsWithoutACorrectionWhenTheTruckMovesTheRightWay)
{
	GrindScene::Press(g_durorTouchPosFirst, 0, Vec3());
	// Far on the outer side and moving back towards the edge: nothing to correct.
	const Vec3 v(2.0f, 0.0f, 5.0f);
	EXPECT_TRUE(Correct(-1.0f, v));
	EXPECT_EQ(scene.pBody->v3Velocity, v);
}

TEST_F(CopingAssist, ClampsTheImpulseAndDropsItOnThreeCopingWheels)
{
	GrindScene::Press(g_durorTouchPosFirst, 0, Vec3());
	g_bCheatGlitches = true;
	const Vec3 v(1000.0f, 0.0f, 0.0f);
	Correct(0.2f, v);
	// Half the clamped 30000 in the assist's first steps, along -x.
	EXPECT_NEAR(v.x - scene.pBody->v3Velocity.x, 15000.0f * scene.pBody->fInverseMass, 1e-2f);

	for (int nPart = k_nBoardPartWheel0; nPart < k_nBoardPartWheel0 + 3; ++nPart)
		g_pnCollided[nPart] = 0x80001000u;
	Correct(0.2f, v);
	EXPECT_EQ(scene.pBody->v3Velocity, v);
}

TEST_F(CopingAssist, PushesWithTheFingersClampedAt500)
{
	struct PushCase { float fSecond; float fPush; };
	for (const PushCase c : {PushCase{0.01f, 100.0f}, PushCase{0.04f, 400.0f}, PushCase{1.0f, 500.0f}})
	{
		GrindScene::Press(g_durorTouchPosSecond, 1, Vec3());
		g_durorTouchPosSecond.fCopingPush = c.fSecond;
		const Vec3 v(2.0f, 0.0f, 5.0f);
		EXPECT_TRUE(Correct(-1.0f, v));
		// The second finger's push presses the board down by half its size.
		EXPECT_NEAR(scene.pBody->v3Velocity.y, -0.5f * c.fPush * scene.pBody->fInverseMass, 1e-6f) << c.fSecond;
	}
	// A finger that left the board loses its push.
	g_durorTouchPosSecond.eKind = 0;
	Correct(-1.0f, Vec3(2.0f, 0.0f, 5.0f));
	EXPECT_EQ(g_durorTouchPosSecond.fCopingPush, 0.0f);
}

TEST_F(CopingAssist, CountsItsAgeInWholeTicks)
{
	// Far beyond the point where a float holds every tick.
	const int32_t nTick = 1 << 24;
	g_copingAssist.bStarted = true;
	g_copingAssist.nLastCorrectionTick = nTick;
	g_copingAssist.nAge = 5;
	g_game.nPlayTick = nTick + 3;
	Correct(-1.0f, Vec3(2.0f, 0.0f, 5.0f));
	EXPECT_EQ(g_copingAssist.nAge, 6);
	EXPECT_EQ(g_copingAssist.nLastCorrectionTick, nTick + 3);
	g_game.nPlayTick = nTick + 3 + 11;
	Correct(-1.0f, Vec3(2.0f, 0.0f, 5.0f));
	EXPECT_EQ(g_copingAssist.nAge, 1) << "more than 10 steps without a correction";
}

}   // namespace
