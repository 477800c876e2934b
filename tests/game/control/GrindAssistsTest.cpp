/*
 * Exercises the functions that steer a board by finger near a grind edge: the lip lock-on, the
 * coping pull, the hold on an edge, the kick out of a grind and the primo hold. Tests lay out
 * edges where they need them, place the body with a known velocity, press the finger record and
 * call the control function directly, so no physics step comes between input and check. Results
 * are read from the body's velocity, the spin and turn vectors handed back, and globals. The
 * control functions share those globals, so one fixture sets them beforehand and the parameterised
 * suites derive from it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "board/BoardContactRecords.h"
#include "board/TrickState.h"
#include "game/camera/GameStepCamera.h"
#include "game/control/BoardControl.h"
#include "game/control/BoardHooks.h"
#include "game/control/ContactScan.h"
#include "game/control/GSensor.h"
#include "game/frame/Game.h"
#include "game/frame/GameStep.h"
#include "game/frame/OptionsFile.h"
#include "game/frame/Realism.h"
#include "support/GrindScene.h"

namespace
{

using VL::Vec3;

// The finger assists with the board outside any physics world and no camera (screen right is
// world x, screen up world y).
class GrindAssists : public ::testing::Test
{
protected:
	// gtest builds a new fixture for each test, but these globals outlive it. A test that needs
	// another value sets it after this has run.
	void SetUp() override
	{
		g_game.nPlayTick = 1000;
		g_bCheatGlitches = false;
		g_bVertHit = false;
		g_bPressedBoardTop = true;
		g_bKickFlipFromGrind = false;
		g_bLandingPending = false;
		g_bPopOffCollision = false;
		g_bTwoWayPopOffCollision = false;
		g_nNumWheelsOnGround = 0;
		g_v3MostUpFacingNormal = Vec3(0.0f, 1.0f, 0.0f);
		g_tiltControls.fSidewaysTilt = 0.0f;
		g_fStartUpVelocity = 0.0f;
		g_fOllieUpBoost = 0.0f;
	}
	void TearDown() override
	{
		g_bCheatGlitches = false;
		g_bVertHit = false;
		g_bKickFlipFromGrind = false;
		g_bLandingPending = false;
		g_bPopOffCollision = false;
		g_tiltControls.fSidewaysTilt = 0.0f;
		g_fStartUpVelocity = 0.0f;
		g_fOllieUpBoost = 0.0f;
		g_v3VertNormal = Vec3();
	}

	GrindScene scene;
	// The finger record is itself a global, so what a call writes to it (deck point, push) is
	// still there for the next call in the same test.
	DurorTouch& A = g_durorTouchPosFirst;
};

// A lip along z through the origin.
void Lip(GrindScene& scene, uint32_t nType = 0x4000)
{
	scene.Edges({{nType, Vec3(0.0f, 0.0f, -20.0f), Vec3(0.0f, 0.0f, 20.0f)}});
}

TEST_F(GrindAssists, TheVertLockOnPullsOverTheLipWithoutAddingSpeed)
{
	Lip(scene);
	g_bVertHit = true;
	GrindScene::Press(A, 0, Vec3(), 4, 5);
	const Vec3 v(5.0f, 0.0f, 3.0f);
	scene.Place(Vec3(-1.0f, 1.0f, 0.0f), v);
	DoLipGrindLockOn(&A, 1.0f);
	EXPECT_NE(scene.pBody->v3Velocity, v);
	// Without the cheat the pull may only turn the velocity: its direction changes while its
	// length stays at sqrt(34), about 5.83.
	EXPECT_NEAR(scene.pBody->v3Velocity.Length(), v.Length(), 1e-4f);
	EXPECT_TRUE(g_bVertHit);

	// With the cheat the pull shows whole: to 0.4 beyond the lip.
	g_bCheatGlitches = true;
	scene.Place(Vec3(-1.0f, 1.0f, 0.0f), v);
	DoLipGrindLockOn(&A, 1.0f);
	// The board is 1 short of the lip, so the point aimed at is 1.4 away; the x speed rises from 5
	// to 5.6 and is not scaled back.
	EXPECT_NEAR(scene.pBody->v3Velocity.x, 5.6f, 1e-5f);

	// Falling faster than 10 nothing happens.
	const Vec3 vFalling(5.0f, -11.0f, 3.0f);
	// The cheat is still on, so even a pull that only added speed would show in this exact
	// comparison.
	scene.Place(Vec3(-1.0f, 1.0f, 0.0f), vFalling);
	DoLipGrindLockOn(&A, 1.0f);
	EXPECT_EQ(scene.pBody->v3Velocity, vFalling);

	// An edge that is no lip is left alone.
	Lip(scene, 0x1000000);
	// The unchanged velocity also relies on the second Lip call replacing the first edge; a 0x4000
	// lip left in the list would still pull.
	scene.Place(Vec3(-1.0f, 1.0f, 0.0f), v);
	DoLipGrindLockOn(&A, 1.0f);
	EXPECT_EQ(scene.pBody->v3Velocity, v);
}

struct FlightCase
{
	const char* szName;
	bool bSloped;
	float fHeight;
	Vec3 v;
	// Whether g_bVertHit survives the call. When it does not, the velocity must also come back
	// untouched.
	bool bStillVert;
};

class VertFlight : public GrindAssists, public ::testing::WithParamInterface<FlightCase> {};

// After 16 steps of the finger the lock-on lets a flight go that no longer follows the lip.
TEST_P(VertFlight, EndsWhenTheBoardNoLongerFollowsTheLip)
{
	const FlightCase& c = GetParam();
	// A sloped lip has its second end 10 below its middle.
	if (c.bSloped)
		scene.Edges({{0x4000, Vec3(0.0f, 10.0f, -5.0f), Vec3(0.0f, -10.0f, 5.0f)}});
	else
		Lip(scene);
	g_bVertHit = true;
	// 20 frames puts the finger past its first 16 steps; the test above presses with 5 and so
	// stays inside them.
	GrindScene::Press(A, 0, Vec3(), 4, 20);
	scene.Place(Vec3(-1.0f, c.fHeight, 0.0f), c.v);
	DoLipGrindLockOn(&A, 1.0f);
	EXPECT_EQ(g_bVertHit, c.bStillVert) << c.szName;
	if (!c.bStillVert)
	{
		EXPECT_EQ(scene.pBody->v3Velocity, c.v) << c.szName;
	}
}

// In the sloped case the edge's middle is at y = 0 and its lower end at -10, so a board at height
// 4 is 4 + 10 = 14 above that end. The last case rises at 8 against only 1 along z.
INSTANTIATE_TEST_SUITE_P(Cases, VertFlight, ::testing::Values(
	FlightCase{"along the lip", false, 1.0f, Vec3(1.0f, 0.0f, 10.0f), true},
	FlightCase{"14 above the sloped lip's end", true, 4.0f, Vec3(1.0f, 0.0f, 10.0f), false},
	FlightCase{"rising more than along it", false, 1.0f, Vec3(1.0f, 8.0f, 1.0f), false}));

TEST_F(GrindAssists, TheGroundLockOnNeedsAWheelOnACoping)
{
	Lip(scene);
	GrindScene::Press(A, 0, Vec3(), 3, 5);
	const Vec3 v(30.0f, 0.0f, 0.0f);
	scene.Place(Vec3(-2.0f, 1.0f, 0.0f), v);
	DoLipGrindLockOn(&A, 1.0f);
	// g_bVertHit is false here, so this is the lock-on from the ground: without a wheel contact
	// recorded it must leave the velocity exactly as placed.
	EXPECT_EQ(scene.pBody->v3Velocity, v);
	// The contact word carries the coping bit 0x1000. The board needs no new placing, since the
	// first call changed nothing.
	g_pnCollided[k_nBoardPartWheel0 + 1] = 0x80001000u;
	DoLipGrindLockOn(&A, 1.0f);
	EXPECT_NEAR(scene.pBody->v3Velocity.x, 24.0f, 1e-4f) << "a fifth of the approach 2 before the lip";
}

TEST_F(GrindAssists, TheCopingPullNeedsTheEdgeAlongTheWall)
{
	Lip(scene);
	g_v3VertNormal = Vec3(1.0f, 0.0f, 0.0f);
	const Vec3 v(0.0f, 0.0f, 5.0f);
	scene.Place(Vec3(-1.0f, 1.0f, 0.0f), v);
	scene.pBody->v3GroundNormal = Vec3(1.0f, 0.0f, 0.0f);
	DoCopingPull(&A, false);
	// The edge is 1 away along the wall normal, and one call adds only 0.125 in that direction.
	// The speed along the edge stays at 5, and the ground normal is set upright.
	EXPECT_NEAR(scene.pBody->v3Velocity.x, 0.125f, 1e-6f);
	EXPECT_EQ(scene.pBody->v3Velocity.z, 5.0f);
	EXPECT_EQ(scene.pBody->v3GroundNormal, Vec3(0.0f, 1.0f, 0.0f));

	// With the normal turned round the same edge lies on the other side of the wall, behind it, so
	// nothing is pulled.
	g_v3VertNormal = Vec3(-1.0f, 0.0f, 0.0f);
	scene.Place(Vec3(-1.0f, 1.0f, 0.0f), v);
	DoCopingPull(&A, false);
	EXPECT_EQ(scene.pBody->v3Velocity, v);

	// The cancelled gesture's pull takes lockable edges only.
	g_v3VertNormal = Vec3(1.0f, 0.0f, 0.0f);
	Lip(scene, 0x1000000);
	// The board is not placed again: its velocity is still v after the calls that did nothing, so
	// the only difference between these last two calls is the flag.
	DoCopingPull(&A, true);
	EXPECT_EQ(scene.pBody->v3Velocity, v);
	DoCopingPull(&A, false);
	EXPECT_NE(scene.pBody->v3Velocity, v);
}

struct WeightCase
{
	float z;
	float fPush;
};

class EdgeHoldPush : public GrindAssists, public ::testing::WithParamInterface<WeightCase> {};

// An edge along x under the finger: a drag up the screen crosses it, a drag to the right runs along it.
TEST_P(EdgeHoldPush, WeighsTheDragAcrossTheEdgeByTheFingersPlace)
{
	const float z = GetParam().z;
	scene.Edges({{0x20000, Vec3(-10.0f, 0.0f, z), Vec3(10.0f, 0.0f, z)}});
	scene.Place(Vec3(), Vec3());
	GrindScene::Press(A, 0, Vec3(0.0f, 0.0f, z));
	Vec3 w;
	Vec3 T;
	EXPECT_TRUE(BoardControl_GrindEdgeHold(A, 0.0f, 0.1f, w, T));
	EXPECT_NEAR(A.fCopingPush, GetParam().fPush, 1e-6f) << z;
	// Cleared so that the second drag is judged alone. The deck point is set back too, because the
	// hold can slide the finger along the deck.
	A.fCopingPush = 0.0f;
	A.v3DeckPoint.z = z;
	BoardControl_GrindEdgeHold(A, 0.1f, 0.0f, w, T);
	EXPECT_EQ(A.fCopingPush, 0.0f);
}

// The full drag of 0.1 counts up to 3.5 from the middle, then fades to nothing at 4. At -3.75 half
// of that last 0.5 is left, so 0.1 * 0.5 = 0.05.
INSTANTIATE_TEST_SUITE_P(Cases, EdgeHoldPush, ::testing::Values(
	WeightCase{0.0f, 0.1f}, WeightCase{3.5f, 0.1f}, WeightCase{-3.75f, 0.05f}, WeightCase{4.0f, 0.0f}));

struct DampCase
{
	const char* szName;
	float z;
	// Frames the finger has been down: the cases with 0 and 1 expect the stronger damping of the
	// first steps, those with 2 the normal one.
	int32_t nFrames;
	float fKept;
};

class EdgeHoldDamping : public GrindAssists, public ::testing::WithParamInterface<DampCase> {};

// A 50-50 with a truck touching and no deck end.
TEST_P(EdgeHoldDamping, KeepsLessSpinTowardsTheEnds)
{
	const DampCase& c = GetParam();
	scene.Place(Vec3(), Vec3());
	// A spin of exactly 1 about the up axis, so wd.y reads directly as the fraction kept.
	const Vec3 w(0.0f, 1.0f, 0.0f);
	scene.pBody->v3AngularVelocity = w;
	g_grindState.eGrind = 1;
	g_pbCollided[k_nBoardPartTruck0] = true;
	GrindScene::Press(A, 0, Vec3(0.0f, 0.0f, c.z), 4, c.nFrames);
	Vec3 wd;
	Vec3 T;
	// The damped spin is handed back even when the result is false, so the check below still
	// applies.
	EXPECT_FALSE(BoardControl_GrindEdgeHold(A, 0.0f, 0.0f, wd, T)) << "no edge in the park";
	EXPECT_NEAR(wd.y, c.fKept, 1e-6f) << c.szName;
}

INSTANTIATE_TEST_SUITE_P(Cases, EdgeHoldDamping, ::testing::Values(
	DampCase{"middle", 0.0f, 2, 0.9f},
	DampCase{"end", 3.5f, 2, 0.55f},
	DampCase{"middle, first steps", 0.0f, 1, 0.8f},
	DampCase{"end, first steps", -3.5f, 0, 0.1f}));

struct SlopeCase
{
	const char* szName;
	Vec3 p0;
	Vec3 p1;
	int32_t eGrind;
	Vec3 T;
};

class EdgeHoldTurn : public GrindAssists, public ::testing::WithParamInterface<SlopeCase> {};

// A level board, the finger at its middle: only the slope and lean terms turn it.
TEST_P(EdgeHoldTurn, FollowsTheSlopeAndTheLean)
{
	const SlopeCase& c = GetParam();
	scene.Edges({{0x20000, c.p0, c.p1}});
	scene.Place(Vec3(), Vec3());
	scene.pBody->v3AngularVelocity = Vec3(1.0f, 2.0f, 3.0f);
	g_grindState.eGrind = c.eGrind;
	// Every case gets the same lean, yet only the angled kind answers to it, with -0.5 for 0.1;
	// the kind 1 cases must ignore it.
	g_grindState.fLean = 0.1f;
	GrindScene::Press(A, 0, Vec3());
	Vec3 wd;
	Vec3 T;
	BoardControl_GrindEdgeHold(A, 0.0f, 0.0f, wd, T);
	EXPECT_NEAR((T - c.T).Length(), 0.0f, 1e-5f) << c.szName;
	// A NaN or infinity in one component makes the whole sum non-finite. The vertical edge is the
	// critical case, as it has no level direction to work from.
	EXPECT_TRUE(std::isfinite(wd.x + wd.y + wd.z)) << c.szName;
}

INSTANTIATE_TEST_SUITE_P(Cases, EdgeHoldTurn, ::testing::Values(
	SlopeCase{"level", Vec3(-10.0f, 0.0f, 0.0f), Vec3(10.0f, 0.0f, 0.0f), 1, Vec3()},
	// e = (20, 2, 0) / |.|: -0.5 (e x h) = (0, 0, 0.5 e.y).
	SlopeCase{"sloped", Vec3(-10.0f, -1.0f, 0.0f), Vec3(10.0f, 1.0f, 0.0f), 1, Vec3(0.0f, 0.0f, 0.5f * 2.0f / std::sqrt(404.0f))},
	SlopeCase{"vertical", Vec3(0.0f, -5.0f, 0.0f), Vec3(0.0f, 5.0f, 0.0f), 1, Vec3()},
	SlopeCase{"angled kind leans", Vec3(-10.0f, 0.0f, 0.0f), Vec3(10.0f, 0.0f, 0.0f), 10, Vec3(0.0f, 0.0f, -0.5f)}));

TEST_F(GrindAssists, TheFingerSlidesAlongTheDeckOnly)
{
	// The board's long axis along world x, so a drag to the right runs along it.
	scene.Place(Vec3(), Vec3(), GrindScene_Yaw(1.5707964f));
	GrindScene::Press(A, 0, Vec3(0.3f, 0.0f, 3.5f));
	Vec3 wd;
	Vec3 T;
	BoardControl_GrindEdgeHold(A, 0.1f, 0.0f, wd, T);
	// The drag of 0.1 moves the finger by 0.3, three times as far. The next drag of 0.5 would take
	// it to 5.3, but it stops at the deck limit of 4.
	EXPECT_NEAR(A.v3DeckPoint.z, 3.8f, 1e-5f);
	BoardControl_GrindEdgeHold(A, 0.5f, 0.0f, wd, T);
	EXPECT_EQ(A.v3DeckPoint.z, 4.0f);
	EXPECT_EQ(A.v3DeckPoint.x, 0.3f);
}

TEST_F(GrindAssists, AnEndSlidePushesOffItsRail)
{
	g_grindState.eGrind = 18;
	g_grindState.v3LockNormal = Vec3(0.0f, 0.0f, 1.0f);
	g_bLandingPending = true;
	for (const float s : {2.0f, -6.0f})
	{
		scene.Place(Vec3(), Vec3(1.0f, 0.0f, s));
		BoardControl_KickOutOfGrind(A, 0.0f, 1.0f, 10.0f, 1.0f);
		// Speed along the lock normal is brought down to -1.5 if it is above that. A board already
		// leaving at -6 keeps its speed, and the sideways 1 is never touched.
		EXPECT_FLOAT_EQ(scene.pBody->v3Velocity.z, s > 0.0f ? -1.5f : -6.0f);
		EXPECT_FLOAT_EQ(scene.pBody->v3Velocity.x, 1.0f);
		EXPECT_FLOAT_EQ(scene.pBody->v3Velocity.y, 0.0f) << "no boost while the landing is pending";
	}
}

struct JumpCase
{
	const char* szName;
	bool bNextEdge;
	// Height of the second edge; it has no effect when bNextEdge is false.
	float fNextEdgeY;
	float fSpeed;
};

class PopOffJump : public GrindAssists, public ::testing::WithParamInterface<JumpCase> {};

// A pop-off edge along z at x = 0 (the board leaves towards +x), the board just beside it.
TEST_P(PopOffJump, LeavesTowardsTheNextEdgeOnThatSide)
{
	const JumpCase& c = GetParam();
	if (c.bNextEdge)
		scene.Edges({{0x20000, Vec3(0.0f, 0.0f, -20.0f), Vec3(0.0f, 0.0f, 20.0f)},
			{0x20000, Vec3(10.3f, c.fNextEdgeY, -20.0f), Vec3(10.3f, c.fNextEdgeY, 20.0f)}});
	else
		scene.Edges({{0x20000, Vec3(0.0f, 0.0f, -20.0f), Vec3(0.0f, 0.0f, 20.0f)}});
	// Being at +0.3 decides the side the board leaves on, and puts the second edge at 10.3 exactly
	// 10 away.
	scene.Place(Vec3(0.3f, 0.0f, 0.0f), Vec3());
	g_grindState.eGrind = 1;
	g_bPopOffCollision = true;
	g_v3PopCollisionPosition = Vec3();
	// A pending landing holds back the upward boost, so the jump off the edge is tested without
	// it.
	g_bLandingPending = true;
	BoardControl_KickOutOfGrind(A, 0.0f, 1.0f, 10.0f, 1.0f);
	EXPECT_NEAR(scene.pBody->v3Velocity.x, c.fSpeed, 1e-4f) << c.szName;
}

INSTANTIATE_TEST_SUITE_P(Cases, PopOffJump, ::testing::Values(
	JumpCase{"no edge within 20", false, 0.0f, 15.0f},
	JumpCase{"an edge 10 away", true, 0.0f, 12.5f},
	JumpCase{"that edge 18 lower", true, -18.0f, 12.5f / 1.2f}));

TEST_F(GrindAssists, TheUpwardBoostIsCappedAndTheStartSpeedTakenOnce)
{
	g_grindState.eGrind = 1;
	g_v3MostUpFacingNormal = Vec3(0.0f, -1.0f, 0.0f);
	g_tiltControls.fSidewaysTilt = 0.5f;
	// Saved and put back straight after the call, because TearDown does not restore the swipe
	// power.
	const float fSwipePower = g_game.fSwipePower;
	g_game.fSwipePower = 1.5f;
	scene.Place(Vec3(), Vec3());
	BoardControl_KickOutOfGrind(A, 0.0f, 1.0f, 10.0f, 1.0f);
	g_game.fSwipePower = fSwipePower;
	// A reference to the live velocity: these checks must come before the board is placed again
	// below.
	const Vec3& v = scene.pBody->v3Velocity;
	EXPECT_TRUE(g_bKickFlipFromGrind);
	EXPECT_EQ(g_fStartUpVelocity, 0.0f);
	// 30 up, then the tilt's 2 to the right, the speed kept at 30.
	EXPECT_NEAR(v.Length(), 30.0f * g_realism.fGrindPopScale, 1e-3f);
	EXPECT_GT(v.x, 0.0f);
	EXPECT_EQ(g_nTimeOfLastOllieUpBoost, g_game.nPlayTick);

	g_v3MostUpFacingNormal = Vec3(0.0f, 1.0f, 0.0f);
	g_tiltControls.fSidewaysTilt = 0.0f;
	scene.Place(Vec3(), Vec3(0.0f, 4.0f, 0.0f));
	scene.pBody->v3GroundNormal = Vec3(1.0f, 0.0f, 0.0f);
	BoardControl_KickOutOfGrind(A, 0.0f, 0.0f, 10.0f, 1.0f);
	// g_bKickFlipFromGrind is still set from the first kick, which marks this as a later pop step.
	// Once it is cleared the same call takes 2, half of the upward 4.
	EXPECT_EQ(g_fStartUpVelocity, 0.0f) << "only the first pop step takes it";
	g_bKickFlipFromGrind = false;
	BoardControl_KickOutOfGrind(A, 0.0f, 0.0f, 10.0f, 1.0f);
	EXPECT_FLOAT_EQ(g_fStartUpVelocity, 2.0f);
}

struct PrimoCase
{
	int32_t nPrimo;
	float x;
	Vec3 T;
};

class PrimoHold : public GrindAssists, public ::testing::WithParamInterface<PrimoCase> {};

// A level board, the ground normal (0, 0.6, 0.8): c = 0.6, n.Z = 0.8; pressed from above at z = 1.
TEST_P(PrimoHold, TurnsByTheTiltAndTheFingersPlace)
{
	const PrimoCase& c = GetParam();
	scene.Place(Vec3(), Vec3());
	scene.pBody->v3GroundNormal = Vec3(0.0f, 0.6f, 0.8f);
	g_nPrimo = c.nPrimo;
	GrindScene::Press(A, 0, Vec3(c.x, 0.0f, 1.0f));
	Vec3 T;
	EXPECT_TRUE(BoardControl_Primo(A, T));
	EXPECT_NEAR((T - c.T).Length(), 0.0f, 1e-5f);
	EXPECT_EQ(g_nPrimo, c.nPrimo);
}

// The finger adds -2.8 times its x to the turn about z: -0.56 at 0.2, and +1.4 at -0.5, which
// gives 2.4 + 1.4 = 3.8. The 0.2 in b is a constant, not the finger's x, as the last case keeps
// the same size of y.
INSTANTIATE_TEST_SUITE_P(Cases, PrimoHold, ::testing::Values(
	PrimoCase{1, 0.2f, Vec3(0.0f, 1.0f, -2.96f)},     // b = 0.2 + 0.8, a = -2.4 - 0.56
	PrimoCase{-1, 0.2f, Vec3(0.0f, -1.0f, 1.84f)},    // a = 2.4 - 0.56
	PrimoCase{-1, -0.5f, Vec3(0.0f, -1.0f, 3.8f)}));

struct PrimoEndCase
{
	const char* szName;
	Vec3 n;
	float x;
	bool bPressedTop;
};

class PrimoEnd : public GrindAssists, public ::testing::WithParamInterface<PrimoEndCase> {};

TEST_P(PrimoEnd, LeavesADeckFingerOfTheSideNowUp)
{
	const PrimoEndCase& c = GetParam();
	scene.Place(Vec3(), Vec3());
	scene.pBody->v3GroundNormal = c.n;
	g_nPrimo = 1;
	// Starts as the opposite of the expected side, so the check passes only if the call really
	// writes it.
	g_bPressedBoardTop = !c.bPressedTop;
	GrindScene::Press(A, 0, Vec3(c.x, 0.0f, 1.0f));
	Vec3 T;
	EXPECT_FALSE(BoardControl_Primo(A, T)) << c.szName;
	EXPECT_EQ(g_nPrimo, 0);
	EXPECT_EQ(A.v3DeckPoint.x, 0.0f);
	EXPECT_EQ(g_bPressedBoardTop, c.bPressedTop) << c.szName;
}

// A finger at 0.5 still holds in the suite above, and 0.51 ends it. For the tilt, a normal with y
// = 0.6 holds while 0.78 either way ends it, and the sign of y tells which side is up.
INSTANTIATE_TEST_SUITE_P(Cases, PrimoEnd, ::testing::Values(
	PrimoEndCase{"slid off the rail", Vec3(0.0f, 0.6f, 0.8f), 0.51f, true},
	PrimoEndCase{"tipped grip up", Vec3(0.0f, 0.78f, 0.6257f), 0.0f, true},
	PrimoEndCase{"tipped grip down", Vec3(0.0f, -0.78f, 0.6257f), 0.0f, false}));

TEST_F(GrindAssists, PrimoOnAGrindEdgeDampsByTheTiltAndEndsFurtherOut)
{
	scene.Place(Vec3(), Vec3());
	scene.pBody->v3AngularVelocity = Vec3(0.0f, 1.0f, 0.0f);
	scene.pBody->v3GroundNormal = Vec3(0.0f, 0.6f, 0.8f);
	g_nPrimo = -1;
	GrindScene::Press(A, 0, Vec3(0.6f, 0.0f, 1.0f));
	Vec3 wd;
	Vec3 T;
	// Primo is reached through the edge hold here, not called directly, and the limit across the
	// deck is wider: 0.6 stays on and 0.71 ends it.
	BoardControl_GrindEdgeHold(A, 0.0f, 0.0f, wd, T);
	// Off the trucks primo keeps w less its roll, then 0.3 - 0.3 c of it.
	EXPECT_NEAR(wd.y, 0.3f - 0.3f * 0.6f, 1e-6f);
	EXPECT_EQ(g_nPrimo, -1) << "0.6 across is still on the rail here";
	A.v3DeckPoint.x = 0.71f;
	BoardControl_GrindEdgeHold(A, 0.0f, 0.0f, wd, T);
	EXPECT_EQ(g_nPrimo, 0);
	EXPECT_EQ(A.v3DeckPoint.x, 0.0f);
}

}   // namespace
