/*
 * Checks the camera's part of the game step: crash detection from the vertical speed history, the
 * assist that brings a board back over a vert wall, the up vector given to the camera, and the
 * hold during a paused replay. The first tests set a body's fields and the step's globals by hand
 * and call a single GameStepCamera function. The later ones run the whole play step on a board
 * over flat ground, and then on a generated quarter pipe. Nearly all of the state is global, so
 * the fixtures put it back before and after each test, and a test must set each record its
 * scenario depends on.
 */
#include "game/camera/GameStepCamera.h"

#include <cmath>
#include <string>
#include <vector>

#include "ParkGeometry.h"
#include "ParkScene.h"
#include "board/BoardCollisionShape.h"
#include "board/BoardContactRecords.h"
#include "board/BoardMeshFiles.h"
#include "board/BoardTestSupport.h"
#include "board/DurorTouch.h"
#include "board/DynamicObjectSkateboard.h"
#include "board/Skateboard.h"
#include "board/TrickState.h"
#include "engine/CollisionObjectAABBMesh.h"
#include "engine/StaticObject.h"
#include "game/BoardOnGround.h"
#include "game/CameraTestSupport.h"
#include "game/camera/Camera.h"
#include "game/control/BoardContactCallback.h"
#include "game/frame/Game.h"
#include "game/frame/GameFrame.h"
#include "game/frame/GameStep.h"
#include "game/hud/LoadScreen.h"
#include "media/Texture.h"
#include "platform/Folders.h"
#include "support/GLTest.h"
#include "support/GameWorld.h"
#include "support/GrindEdgePark.h"
#include "support/HeapCounter.h"
#include "support/TempFolders.h"
#include "support/TestBuild.h"
#include "world/World.h"
#include "world/WorldInfo.h"

#include <gtest/gtest.h>

namespace
{

using VL::Vec3;

// The records the vert assist and the crash detection keep, at their program-start values.
void ResetStepCameraState()
{
	g_bVertHit = g_bVertHitCancelled = false;
	g_v3VertNormal = Vec3(1.0f, 0.0f, 0.0f);
	g_v3VertPosition = VL::k_v3Zero;
	g_bFoundLandingAhead = false;
	for (float& f : g_fCrashLinearVelocityY)
		f = 0.0f;
	g_cameraStatics.Reset();
}

// The shipped board's body, set by frame and velocity, with the step's records at a plain start:
// play tick 100, no contact, no wheel down, the crash option on and a camera.
class StepCamera : public ::testing::Test
{
protected:
	// Loads the deck, truck and wheel meshes and the collision points, builds the body from them
	// and then sets the globals that the camera step reads. The asserts stop a test early when a
	// file cannot be loaded.
	void SetUp() override
	{
		BoardFolders folders;
		BoardGeometry geometry;
		ASSERT_TRUE(BoardMeshFiles_Load("deck.bin", "truck.bin", "wheel.bin", geometry));
		Vec3 centres[4];
		float radii[4];
		for (int i = 0; i < 4; ++i)
		{
			centres[i] = geometry.wheelFrame[i].v3Translation;
			radii[i] = geometry.pfWheelRadius[i];
		}
		Vec3 points[k_nBoardCollisionPoints];
		ASSERT_TRUE(BoardCollisionShape_ReadPoints(BoardFolders::ResPath("collision.bin").c_str(), points));
		pBody = DynamicObjectSkateboard_Create(centres, radii, points, 1.0f);
		ASSERT_EQ(pBody->wheels.GetCount(), 4);
		Place(Vec3(0.0f, 1.0f, 0.0f), VL::k_m33Identity, VL::k_v3Zero);

		ResetStepCameraState();
		g_nNumWheelsOnGround = 0;
		g_bCollisionOccured = false;
		g_fOllieUpBoostApplied = 0.0f;
		g_game.nPlayTick = 100;
		g_game.bCrashCam = 1;
		g_game.bCrashed = 0;
		// A crash sets this time to 0, so starting at 5 lets a test tell a crash that has just
		// begun from one that did not happen.
		g_game.fCrashTime = 5.0f;
		g_eCurrentWorld = 0;
		g_eGameType = eGameTypeFreeSkate;
		g_bPauseReplay = 0;
		g_grindState = GrindState();
		g_durorTouchPosFirst.Reset();
		g_durorTouchPosSecond.Reset();
		g_pCamera = new Camera;
		// A new Camera has a swing time of 0 and would begin with its opening swing, which ends at
		// 2. A value of 100 puts it far past that, so the swing cannot disturb the tests.
		g_pCamera->fSwingTime = 100.0f;
	}

	// g_pWorld may point at the fixture's own park, so it is cleared before that member goes away.
	// The ground exists only in tests that called MakeGround, hence the null check.
	void TearDown() override
	{
		delete g_pCamera;
		g_pCamera = nullptr;
		g_pWorld = nullptr;
		if (pGround)
			pGround->Release();
		GameWorld_Destroy();
		pBody->Release();
		ResetStepCameraState();
		g_eCurrentWorld = -1;
		g_game.nPlayTick = 0;
		g_game.bCrashCam = 0;
		g_game.bCrashed = 0;
		g_game.fCrashTime = 0.0f;
		g_eGameType = eGameTypeFreeSkate;
		g_bPauseReplay = 0;
		g_nNumWheelsOnGround = 0;
		g_bCollisionOccured = false;
	}

	void Place(const Vec3& v3Position, const VL::Mat33& m33Rotation, const Vec3& v3Velocity)
	{
		// The fields are written directly and the centre of mass is put at the frame's origin, so
		// positions in the tests can be compared without an offset.
		pBody->frame = VL::MFrame(m33Rotation, v3Position);
		pBody->v3WorldCentreOfMass = v3Position;
		pBody->v3Velocity = v3Velocity;
	}

	// Wheel 0 (and as many more as asked) down on a polygon with this attribute word.
	void WheelsDown(int nWheels, uint32_t nAttribute)
	{
		// All four wheels are visited so that those beyond nWheels lose their ground flag and
		// attribute from an earlier call. g_nNumWheelsOnGround is a separate record and is not
		// changed here; tests that need it set it themselves.
		for (int i = 0; i < 4; ++i)
		{
			VL::BoardWheel& wheel = pBody->wheels[i];
			wheel.nFlags = i < nWheels ? (wheel.nFlags | VL::DynamicObjectSkateboard::k_nWheelOnGround)
				: (wheel.nFlags & ~VL::DynamicObjectSkateboard::k_nWheelOnGround);
			wheel.nGroundAttribute = i < nWheels ? nAttribute : 0;
		}
	}

	// A park whose only content is its grind edges.
	void MakeEdges(const std::vector<World::GrindEdge>& edges)
	{
		GrindEdgePark_Set(park, edges);
		g_pWorld = &park;
	}

	// A tilt of 0 gives level ground, and VertRay uses 1.4 radians, about 80 degrees, for a face
	// steep enough to count as a wall.
	void MakeGround(float fTilt)
	{
		GameWorld_Create(nullptr);
		pGround = GameWorld_MakeGround(50.0f, 8, fTilt);
		VL::Physics::s_pPhysics->AddStaticObject(pGround);
	}

	VL::DynamicObjectSkateboard* pBody = nullptr;
	World park{-1};
	VL::StaticObject* pGround = nullptr;
};

// Crash detection over the detection's inputs, the board level unless said, v vertical.
struct CrashCase
{
	const char* szName;
	float m;                  // the lowest speed in the history
	float fVelocityY;
	int nWheelsBefore;
	int nWheelsNow;
	bool bImpulse;
	bool bCrash;
	float fRollTarget;        // afterwards; 0.05 before
	float fStored;            // the speed the history keeps
	int nTicksSinceImpulse = 10;
	bool bAlongBoard = false; // the board's length runs along v
	float fBoost = 0.0f;      // g_fOllieUpBoostApplied
	bool bCrashOption = true;
	int32_t nPlayTick = 100;
};

class CrashDetection : public StepCamera, public ::testing::WithParamInterface<CrashCase>
{
};

TEST_P(CrashDetection, FollowsTheThresholds)
{
	const CrashCase& c = GetParam();
	// The lowest speed goes into slot 5 while the write position is 0, so the call under test
	// stores its own speed in slot 0 and leaves this one in the history. The other slots hold 0.
	g_fCrashLinearVelocityY[5] = c.m;
	g_cameraStatics.s_nNumWheelsOnGroundLastFrame = c.nWheelsBefore;
	g_game.nPlayTick = c.nPlayTick;
	// The subtraction is done unsigned because the signed one could overflow. At tick INT32_MIN +
	// 2, five ticks earlier is INT32_MAX - 2, and the detection must still see that impulse as
	// recent.
	g_cameraStatics.s_nCrashCollisionLastTick = int32_t(uint32_t(c.nPlayTick) - uint32_t(c.nTicksSinceImpulse));
	g_nNumWheelsOnGround = c.nWheelsNow;
	g_bCollisionOccured = c.bImpulse;
	g_fOllieUpBoostApplied = c.fBoost;
	g_game.bCrashCam = c.bCrashOption ? 1 : 0;
	// The rows are the board's axes: here its length, row 2, points straight down and its up axis
	// lies level, so the vertical speed runs along the board.
	const VL::Mat33 m33Along(Vec3(1.0f, 0.0f, 0.0f), Vec3(0.0f, 0.0f, 1.0f), Vec3(0.0f, -1.0f, 0.0f));
	Place(pBody->frame.v3Translation, c.bAlongBoard ? m33Along : VL::k_m33Identity, Vec3(0.0f, c.fVelocityY, 0.0f));
	Camera& camera = *g_pCamera;
	camera.fRoll = 0.3f;
	camera.fRollTarget = 0.05f;
	camera.fCrashViewTime = 0.7f;

	GameStepCamera_DetectCrash(*pBody);

	EXPECT_EQ(g_game.bCrashed, c.bCrash ? 1 : 0);
	EXPECT_EQ(camera.bCrashView, c.bCrash ? 1 : 0);
	// A crash starts the crash view from time 0 and levels the camera by clearing both the roll
	// and its target. Without a crash the times stay as they were and the target shows how near
	// the landing came.
	if (c.bCrash)
	{
		EXPECT_EQ(g_game.fCrashTime, 0.0f);
		EXPECT_EQ(camera.fCrashViewTime, 0.0f);
		EXPECT_EQ(camera.fRoll, 0.0f);
		EXPECT_EQ(camera.fRollTarget, 0.0f);
	}
	else
	{
		EXPECT_EQ(g_game.fCrashTime, 5.0f);
		EXPECT_NEAR(camera.fRollTarget, c.fRollTarget, 1e-4f);
	}
	// The stored speed can differ from the body's. An ollie boost of 5 turns -11 into -9, and a
	// board rising at 10 is stored as 0 with wheels down but as 10 in the air.
	EXPECT_NEAR(g_fCrashLinearVelocityY[0], c.fStored, 1e-5f);
	EXPECT_EQ(g_cameraStatics.s_nCurrentCrashVelocity, 1);
	EXPECT_EQ(g_cameraStatics.s_nNumWheelsOnGroundLastFrame, c.nWheelsNow);
}

// The impact is the stored speed minus the lowest one in the history. A first contact on four
// wheels crashes at 66 but not at 64, a present or recent impulse at 56 but not at 54, four wheels
// down before and after at 91 but not at 89, and the air at 81 but not at 80. A near miss tilts
// the camera instead: one unit short gives a roll target of 0.9, and exactly 80 in the air gives
// 1.0. SlowFall shows that a large change alone is not enough when the earlier fall was slower.
INSTANTIATE_TEST_SUITE_P(Cases, CrashDetection, ::testing::Values(
	CrashCase{"CleanLanding", -70.0f, -4.0f, 0, 4, false, true, 0.0f, -4.0f},
	CrashCase{"CleanLandingSofter", -70.0f, -6.0f, 0, 4, false, false, 0.9f, -6.0f},
	CrashCase{"ImpulseOnFewWheels", -70.0f, -14.0f, 2, 2, true, true, 0.0f, -14.0f},
	CrashCase{"ImpulseOnFewWheelsSofter", -70.0f, -16.0f, 2, 2, true, false, 0.9f, -16.0f},
	CrashCase{"RecentImpulseOnFourWheels", -70.0f, -14.0f, 4, 4, false, true, 0.0f, -14.0f, 5},
	CrashCase{"RecentImpulseAcrossTheTickWrap", -70.0f, -14.0f, 4, 4, false, true, 0.0f, -14.0f, 5, false, 0.0f, true,
		INT32_MIN + 2},
	CrashCase{"FourWheelsBoth", -95.0f, -4.0f, 4, 4, false, true, 0.0f, -4.0f},
	CrashCase{"FourWheelsBothSofter", -95.0f, -6.0f, 4, 4, false, false, 0.9f, -6.0f},
	CrashCase{"Airborne", -90.0f, -9.0f, 0, 0, false, true, 0.0f, -9.0f},
	CrashCase{"AirborneSofter", -90.0f, -11.0f, 0, 0, false, false, 0.9f, -11.0f},
	CrashCase{"SlowFall", -49.0f, 60.0f, 0, 0, true, false, 0.05f, 60.0f},
	CrashCase{"AlongTheBoard", -90.0f, -9.0f, 0, 0, false, false, 0.4f, -9.0f, 10, true},
	CrashCase{"OllieBoost", -90.0f, -11.0f, 0, 0, false, true, 0.0f, -9.0f, 10, false, 5.0f},
	CrashCase{"OptionOffImpact", -90.0f, -9.0f, 0, 0, false, false, 0.05f, -9.0f, 10, false, 0.0f, false},
	CrashCase{"OptionOffNearCrash", -90.0f, -11.0f, 0, 0, false, false, 0.9f, -11.0f, 10, false, 0.0f, false},
	CrashCase{"RisingOffTheGround", -70.0f, 10.0f, 0, 4, false, true, 0.0f, 0.0f},
	CrashCase{"RisingInTheAir", -70.0f, 10.0f, 0, 0, false, false, 1.0f, 10.0f}),
	[](const ::testing::TestParamInfo<CrashCase>& info) { return std::string(info.param.szName); });

TEST_F(StepCamera, CrashDetectionLeavesParkTwoAlone)
{
	// The change from -90 to 40 would be a crash elsewhere. In world 2 the detection must also
	// leave its own records alone, so the wheel count, the write position and the slot it points
	// at keep their values.
	g_eCurrentWorld = 2;
	g_fCrashLinearVelocityY[5] = -90.0f;
	g_cameraStatics.s_nNumWheelsOnGroundLastFrame = 3;
	g_cameraStatics.s_nCurrentCrashVelocity = 4;
	Place(pBody->frame.v3Translation, VL::k_m33Identity, Vec3(0.0f, 40.0f, 0.0f));
	GameStepCamera_DetectCrash(*pBody);
	EXPECT_EQ(g_game.bCrashed, 0);
	EXPECT_EQ(g_pCamera->fRollTarget, 0.0f);
	EXPECT_EQ(g_cameraStatics.s_nNumWheelsOnGroundLastFrame, 3);
	EXPECT_EQ(g_cameraStatics.s_nCurrentCrashVelocity, 4);
	EXPECT_EQ(g_fCrashLinearVelocityY[4], 0.0f);
}

TEST_F(StepCamera, AnEarlierCrashIsNotStartedAgain)
{
	// The impact of 130 is far above the limits, yet with bCrashed already set neither the crash
	// time nor the crash view's time may go back to 0. Otherwise a tumbling board would restart
	// the view with each hit.
	g_fCrashLinearVelocityY[5] = -90.0f;
	g_game.bCrashed = 1;
	g_pCamera->bCrashView = 1;
	g_pCamera->fCrashViewTime = 0.3f;
	Place(pBody->frame.v3Translation, VL::k_m33Identity, Vec3(0.0f, 40.0f, 0.0f));
	GameStepCamera_DetectCrash(*pBody);
	EXPECT_EQ(g_game.fCrashTime, 5.0f);
	EXPECT_EQ(g_pCamera->fCrashViewTime, 0.3f);
}

// The wall at x = 0 faces +x; its coping runs along z at height 8. Edges are crossed from the
// side away from their normal (-d.z, 0, d.x): this one is met going -x.
const World::GrindEdge k_coping{0, Vec3(0.0f, 8.0f, -10.0f), Vec3(0.0f, 8.0f, 10.0f)};
// This one is also met going -x, but 3 units behind the wall, so it tests that the nearer edge is
// chosen.
const World::GrindEdge k_copingFurther{0, Vec3(-3.0f, 6.0f, -10.0f), Vec3(-3.0f, 6.0f, 10.0f)};
// Running towards -z gives this edge the normal +x, so it is met going +x and must be ignored
// although it lies close behind the wall.
const World::GrindEdge k_copingOtherWay{0, Vec3(-0.2f, 9.0f, 10.0f), Vec3(-0.2f, 9.0f, -10.0f)};

struct VertHitCase
{
	const char* szName;
	uint32_t nAttribute;       // under wheel 0
	Vec3 v3GroundNormal;
	float fVelocityY;
	bool bImpulse;
	bool bWasHit;
	bool bHit;
};

class VertHit : public StepCamera, public ::testing::WithParamInterface<VertHitCase>
{
};

TEST_P(VertHit, StartsOnTheWallAndEndsOnTheGround)
{
	const VertHitCase& c = GetParam();
	// The wanted coping comes last in the list, so taking the first edge found would fail the
	// test.
	MakeEdges({k_copingFurther, k_copingOtherWay, k_coping});
	g_bVertHit = c.bWasHit;
	// The cancel flag starts out set so that a new hit can be seen to clear it.
	g_bVertHitCancelled = true;
	const Vec3 p(0.5f, 5.0f, 1.0f);
	Place(p, VL::k_m33Identity, Vec3(0.0f, c.fVelocityY, 0.0f));
	pBody->v3GroundNormal = c.v3GroundNormal;
	g_bCollisionOccured = c.bImpulse;
	WheelsDown(1, c.nAttribute);
	g_nNumWheelsOnGround = 3;   // no assist: only the hit's records change

	GameStepCamera_VertAssist(*pBody);
	EXPECT_EQ(g_bVertHit, c.bHit);
	EXPECT_EQ(pBody->v3Velocity, Vec3(0.0f, c.fVelocityY, 0.0f));
	if (c.bHit && !c.bWasHit)
	{
		EXPECT_FALSE(g_bVertHitCancelled);
		EXPECT_TRUE(VecNear(g_v3VertNormal, Vec3(1.0f, 0.0f, 0.0f), 1e-5f));
		// The remembered point lies on the coping level with the board: x and y come from the
		// edge, z = 1 from the board's position.
		EXPECT_TRUE(VecNear(g_v3VertPosition, Vec3(0.0f, 8.0f, 1.0f), 1e-5f)) << "the nearest coping crossed";
	}
}

// In the wall cases the ground normal is flattened to the level plane: (0.999, 0.04, 0) becomes
// (1, 0, 0), while (0.005, 1, 0.005) leaves too little to give a direction, and the hit ends. An
// impulse contact ends it as well. On ground without the wall attribute it ends when the board is
// descending, unless the polygon carries 0x20000; a rising board keeps it.
INSTANTIATE_TEST_SUITE_P(Cases, VertHit, ::testing::Values(
	VertHitCase{"WheelOnTheWall", 0x400, Vec3(0.999f, 0.04f, 0.0f), 3.0f, false, false, true},
	VertHitCase{"LevelWallNormalVanishes", 0x400, Vec3(0.005f, 1.0f, 0.005f), 3.0f, false, true, false},
	VertHitCase{"ImpulseContact", 0x400, Vec3(1.0f, 0.0f, 0.0f), 3.0f, true, true, false},
	VertHitCase{"DescendingOnGround", 0x0, Vec3(0.0f, 1.0f, 0.0f), -1.0f, false, true, false},
	VertHitCase{"RisingOnGround", 0x0, Vec3(0.0f, 1.0f, 0.0f), 1.0f, false, true, true},
	VertHitCase{"DescendingOnMarkedGround", 0x20000, Vec3(0.0f, 1.0f, 0.0f), -1.0f, false, true, true}),
	[](const ::testing::TestParamInfo<VertHitCase>& info) { return std::string(info.param.szName); });

// The first call runs without a world and the second with a park that has no edges. In both there
// is no coping to find, so the board's own position takes its place.
TEST_F(StepCamera, AVertHitWithoutEdgesRemembersTheBoard)
{
	const Vec3 p(0.5f, 5.0f, 1.0f);
	Place(p, VL::k_m33Identity, Vec3(0.0f, 3.0f, 0.0f));
	pBody->v3GroundNormal = Vec3(1.0f, 0.0f, 0.0f);
	WheelsDown(2, 0x400);
	GameStepCamera_VertAssist(*pBody);
	EXPECT_TRUE(g_bVertHit);
	EXPECT_EQ(g_v3VertPosition, p);

	MakeEdges({});
	// The hit is cleared so that the second call has to start a new one and look for the coping
	// again.
	g_bVertHit = false;
	GameStepCamera_VertAssist(*pBody);
	EXPECT_TRUE(g_bVertHit);
	EXPECT_EQ(g_v3VertPosition, p);
}

struct VertRayCase
{
	const char* szName;
	float fTilt;               // of the ground below about x
	bool bEdge;                // a coping to cross ahead
	Vec3 v3Normal;
	Vec3 v3Position;
};

class VertRay : public StepCamera, public ::testing::WithParamInterface<VertRayCase>
{
};

TEST_P(VertRay, InTheAirTheWallBelowRenewsNormalAndCoping)
{
	const VertRayCase& c = GetParam();
	MakeGround(c.fTilt);
	// The steep face rises towards +z: its level normal is (0, 0, -1), its coping at z = 5.
	if (c.bEdge)
		MakeEdges({{0, Vec3(-10.0f, 25.0f, 5.0f), Vec3(10.0f, 25.0f, 5.0f)}});
	g_bVertHit = true;
	// The normal and position start with values that no face here produces, so an unchanged result
	// shows that the ray renewed nothing.
	g_v3VertNormal = Vec3(1.0f, 0.0f, 0.0f);
	g_v3VertPosition = Vec3(7.0f, 7.0f, 7.0f);
	Place(Vec3(0.0f, 20.0f, 2.0f), VL::k_m33Identity, Vec3(0.0f, 5.0f, 0.0f));
	// Three wheels on the ground keep the assist from steering, while the wheel flags stay clear
	// so that the wall is looked for below the board.
	g_nNumWheelsOnGround = 3;
	GameStepCamera_VertAssist(*pBody);
	EXPECT_TRUE(g_bVertHit);
	EXPECT_TRUE(VecNear(g_v3VertNormal, c.v3Normal, 1e-4f));
	EXPECT_TRUE(VecNear(g_v3VertPosition, c.v3Position, 1e-4f));
}

// A steep face renews the normal even if there is no coping, and the old position then stays.
// Level ground renews neither, although a coping lies ahead.
INSTANTIATE_TEST_SUITE_P(Faces, VertRay, ::testing::Values(
	VertRayCase{"SteepWithCoping", 1.4f, true, Vec3(0.0f, 0.0f, -1.0f), Vec3(0.0f, 25.0f, 5.0f)},
	VertRayCase{"SteepWithoutCoping", 1.4f, false, Vec3(0.0f, 0.0f, -1.0f), Vec3(7.0f, 7.0f, 7.0f)},
	VertRayCase{"FlatGround", 0.0f, true, Vec3(1.0f, 0.0f, 0.0f), Vec3(7.0f, 7.0f, 7.0f)}),
	[](const ::testing::TestParamInfo<VertRayCase>& info) { return std::string(info.param.szName); });

struct AssistCase
{
	float fOut;                // from the coping along the wall normal
	int nWheels;
	float fNormalSpeed;        // n . v afterwards
};

class VertAssist : public StepCamera, public ::testing::WithParamInterface<AssistCase>
{
};

TEST_P(VertAssist, SteersTheBoardBackOverTheWall)
{
	const AssistCase& c = GetParam();
	// The normal is a unit vector along neither x nor z, so steering along a single world axis
	// would show up as an error.
	const Vec3 n = Vec3(0.6f, 0.0f, 0.8f);
	const Vec3 v3Coping(3.0f, 8.0f, -2.0f);
	g_bVertHit = true;
	g_v3VertNormal = n;
	g_v3VertPosition = v3Coping;
	g_nNumWheelsOnGround = c.nWheels;
	// The board leaves the wall at 3 along the normal and rises at 10. The assist may change the
	// first part; the rest must keep its length of 10.
	const Vec3 v = n * 3.0f + Vec3(0.0f, 10.0f, 0.0f);
	Place(v3Coping + n * c.fOut + Vec3(0.0f, 4.0f, 0.0f), VL::k_m33Identity, v);
	GameStepCamera_VertAssist(*pBody);
	EXPECT_NEAR(n.Dot(pBody->v3Velocity), c.fNormalSpeed, 1e-5f);
	EXPECT_NEAR(pBody->v3Velocity.y, 10.0f, 1e-5f);
	EXPECT_NEAR((pBody->v3Velocity - n * n.Dot(pBody->v3Velocity)).Length(), 10.0f, 1e-4f) << "only along the normal";
}

// At 1 unit out the outward speed falls from 3 to 2.85, and at 2.2 units to 2.7, so the pull is
// stronger further out. It still works with two wheels down and stops at three.
INSTANTIATE_TEST_SUITE_P(Distances, VertAssist, ::testing::Values(
	AssistCase{1.0f, 0, 2.85f}, AssistCase{2.2f, 0, 2.7f}, AssistCase{1.0f, 2, 2.85f}, AssistCase{1.0f, 3, 3.0f}));

struct CancelCase
{
	int32_t eKind;
	bool bCancels;
};

class VertCancel : public StepCamera, public ::testing::WithParamInterface<CancelCase>
{
};

// Kinds 5 and 6 cancel the assist, 0 and 3 do not. The velocity must stay exactly as it was when
// the assist is cancelled and must change when it is not.
TEST_P(VertCancel, TheTailOrNoseFingerSwitchesTheAssistOffUntilTheNextHit)
{
	const CancelCase& c = GetParam();
	g_bVertHit = true;
	g_v3VertNormal = Vec3(1.0f, 0.0f, 0.0f);
	g_durorTouchPosFirst.nTouch = 1;
	g_durorTouchPosFirst.eKind = c.eKind;
	const Vec3 v(3.0f, 10.0f, 0.0f);
	Place(Vec3(1.0f, 12.0f, 0.0f), VL::k_m33Identity, v);
	for (int i = 0; i < 3; ++i)
		GameStepCamera_VertAssist(*pBody);
	EXPECT_EQ(g_bVertHitCancelled, c.bCancels);
	EXPECT_EQ(pBody->v3Velocity == v, c.bCancels);

	// A new hit on the wall clears the cancel.
	g_bVertHit = false;
	// The finger is lifted and the hit cleared first, so that the next contact with the wall
	// counts as new and no held finger can cancel it again.
	g_durorTouchPosFirst.Reset();
	pBody->v3GroundNormal = Vec3(1.0f, 0.0f, 0.0f);
	WheelsDown(1, 0x400);
	GameStepCamera_VertAssist(*pBody);
	EXPECT_TRUE(g_bVertHit);
	EXPECT_FALSE(g_bVertHitCancelled);
}

INSTANTIATE_TEST_SUITE_P(Kinds, VertCancel, ::testing::Values(CancelCase{3, false}, CancelCase{5, true}, CancelCase{6, true},
	CancelCase{0, false}));

struct UpCase
{
	const char* szName;
	int nWheels;
	uint32_t nAttribute;
	bool bLandingAhead;
	bool bFollowsGround;
};

class StepCameraUp : public StepCamera, public ::testing::WithParamInterface<UpCase>
{
};

TEST_P(StepCameraUp, FollowsTheGroundOnlyWhereThePolygonAsks)
{
	const UpCase& c = GetParam();
	// Two updates with a level up let the camera settle, so a turn seen afterwards comes from the
	// tilted ground normal.
	g_pCamera->Update(0.016f, pBody, VL::k_v3UnitY, VL::k_v3UnitY, false);
	g_pCamera->Update(0.016f, pBody, VL::k_v3UnitY, VL::k_v3UnitY, false);
	pBody->v3GroundNormal = Vec3(0.6f, 0.8f, 0.0f);
	WheelsDown(c.nWheels, c.nAttribute);
	g_nNumWheelsOnGround = c.nWheels;
	g_bFoundLandingAhead = c.bLandingAhead;
	GameStepCamera_Update(*pBody);
	// The ground normal leans towards +x, so a positive x in the camera's up shows that it has
	// started to follow. One update turns it part of the way, hence the small limit.
	EXPECT_EQ(g_pCamera->v3Up.x > 1e-4f, c.bFollowsGround) << g_pCamera->v3Up.x;
}

// With wheels down the polygon's attribute decides: 0x0800 makes the up follow the ground, and
// 0x20 does not even with a landing found ahead. With no wheel down the landing ahead decides.
INSTANTIATE_TEST_SUITE_P(Cases, StepCameraUp, ::testing::Values(
	UpCase{"MarkedPolygon", 2, 0x0800, false, true},
	UpCase{"PlainPolygon", 4, 0x20, true, false},
	UpCase{"LandingAhead", 0, 0, true, true},
	UpCase{"InTheAir", 0, 0, false, false}),
	[](const ::testing::TestParamInfo<UpCase>& info) { return std::string(info.param.szName); });

TEST_F(StepCamera, AVertHitMovesTheAnchorAndAPausedReplayHoldsTheCamera)
{
	g_pCamera->Update(0.016f, pBody, VL::k_v3UnitY, VL::k_v3UnitY, false);
	const VL::MFrame frame = g_pCamera->transform;
	const Vec3 v3Anchor = g_pCamera->v3Anchor;
	g_bVertHit = true;
	g_v3VertNormal = Vec3(1.0f, 0.0f, 0.0f);
	g_eGameType = eGameTypeReplay;
	g_bPauseReplay = 1;
	GameStepCamera_Update(*pBody);
	// The anchor moves 0.2 along the wall's normal even while the replay is paused; the camera's
	// transform is what the pause holds. Once it is lifted, the next update moves the camera
	// again.
	EXPECT_TRUE(VecNear(g_pCamera->v3Anchor, v3Anchor + Vec3(0.2f, 0.0f, 0.0f), 1e-6f));
	EXPECT_TRUE(g_pCamera->transform == frame);

	g_bPauseReplay = 0;
	GameStepCamera_Update(*pBody);
	EXPECT_FALSE(g_pCamera->transform == frame);
}

// The game's own board in the game's world over flat ground, stepped by the play step.
class StepCameraInPlay : public GLTest
{
protected:
	// Sets the folders and clears the step's records before the board and its world are created,
	// then adds a camera with its opening swing already over. The globals written here outlive the
	// test, so TearDown puts most of them back.
	void SetUp() override
	{
		GLTest::SetUp();
		Folders_Set(temp.sDocuments.c_str(), temp.sCaches.c_str(), TestBuild_BinaryDir());
		g_eGameMode = eGameModePlay;
		g_eGameType = eGameTypeFreeSkate;
		g_eCurrentWorld = 0;
		g_game.nPlayTick = 0;
		g_game.bCrashed = 0;
		g_game.bCrashCam = 1;
		g_fReadySetGoTime = 0.0f;
		ResetStepCameraState();
		// Nothing here runs the HUD's step, which alone clears the grab view another test left on.
		g_bGrabMode = false;
		ASSERT_TRUE(BoardOnGround_Create(pWorld, pGround, pBody));
		g_pCamera = new Camera;
		g_pCamera->fSwingTime = 100.0f;
	}
	void TearDown() override
	{
		delete g_pCamera;
		g_pCamera = nullptr;
		BoardOnGround_Destroy(pWorld, pGround, pBody);
		ResetStepCameraState();
		g_game.bCrashed = 0;
		g_game.bCrashCam = 0;
		g_game.nPlayTick = 0;
		g_eCurrentWorld = -1;
		Folders_Reset();
		GLTest::TearDown();
	}

	void PlaceBoard(const Vec3& v3Position)
	{
		BoardOnGround_Place(*pBody, v3Position);
	}

	// One play step after the board control, as the frame runs it.
	void Step()
	{
		// The tick has to advance with each step, because crash detection judges how recent an
		// impulse is by the difference between ticks.
		++g_game.nPlayTick;
		g_game.StepAfterBoardControl(0.0f);
	}

	TempFolders temp;
	VL::Physics* pWorld = nullptr;
	VL::StaticObject* pGround = nullptr;
	VL::DynamicObjectSkateboard* pBody = nullptr;
};

TEST_F(StepCameraInPlay, ALongDropCrashesOnLandingAndTheCameraLiesDown)
{
	PlaceBoard(Vec3(0.0f, 60.0f, 0.0f));
	int nSteps = 0;
	// The limit of 200 steps ends the test with a failure instead of a hang if the board never
	// crashes.
	while (!g_game.bCrashed && nSteps < 200)
	{
		Step();
		++nSteps;
	}
	ASSERT_TRUE(g_game.bCrashed) << "landed at " << pBody->v3Velocity.y;
	EXPECT_LT(pBody->frame.v3Translation.y, 3.0f) << "on landing, not in the fall";
	// The camera is updated once per step, including the step in which the crash is found.
	EXPECT_EQ(g_pCamera->nUpdateCount, nSteps);
	EXPECT_TRUE(g_pCamera->bCrashView);
	// Forty steps are enough for the crash view's time to reach 0.5, where it stops; the exact
	// comparison checks that it does not run on.
	for (int i = 0; i < 40; ++i)
		Step();
	EXPECT_EQ(g_pCamera->fCrashViewTime, 0.5f);
	// 2.0 above the flat ground, lowered by what is left of the landing's dip.
	EXPECT_GT(g_pCamera->fDip, 0.0f);
	EXPECT_NEAR(g_pCamera->transform.v3Translation.y, 2.0f - g_pCamera->fDip, 0.01f);
	// Row 0 is the camera's sideways axis. Pointing straight down, it shows that the view has
	// rolled a quarter turn onto its side.
	EXPECT_NEAR(g_pCamera->transform.m33Rotation.row[0].y, -1.0f, 1e-4f);
}

TEST_F(StepCameraInPlay, AThousandStepsOfCameraCrashAndVertAssistAllocateNothing)
{
	PlaceBoard(Vec3(0.0f, 1.5f, 0.0f));
	pBody->v3Velocity = Vec3(0.0f, 0.0f, 6.0f);
	g_game.bShowSpinCamButton = 1;
	g_bGrabMode = true;
	g_pCamera->fSpinSpeed = 1.0f;
	g_pCamera->bCrashView = 1;
	g_bVertHit = true;
	// One step runs before counting starts, so allocations made on first use are not charged to
	// the loop. It is also why the update count ends at 1001.
	Step();
	const int nEngineBefore = VL::s_nNumAllocationsUnFreed;
	HeapCounter_Start();
	for (int n = 0; n < 1000; ++n)
	{
		// A fresh crash view now and then captures its frames with its two rays again.
		if (n % 100 == 0)
			g_pCamera->fCrashViewTime = 0.0f;
		// The board is near the ground, where a step may end the hit, so it is set again each time
		// to keep the assist's path in the measurement.
		g_bVertHit = true;
		Step();
	}
	const int nHeap = HeapCounter_Stop();
	g_game.bShowSpinCamButton = 0;
	g_bGrabMode = false;
	EXPECT_EQ(VL::s_nNumAllocationsUnFreed, nEngineBefore);
	EXPECT_EQ(g_pCamera->nUpdateCount, 1001);
	// The engine's count of unfreed allocations is checked in any case; the heap count only where
	// the counter is available.
	if (HeapCounter_Available())
	{
		EXPECT_EQ(nHeap, 0) << "largest " << HeapCounter_Largest() << " bytes";
	}
}

// A quarter pipe made by the park generator's library: a wall facing +x whose coping runs along z
// at x = 0, height 12, with a deck 6 wide behind it; the flat ground of the fixture in front.
class QuarterPipe : public StepCameraInPlay
{
protected:
	// Builds the mesh and its grind edges from one scene, so the wall the board rides and the
	// coping the assist looks for agree. The edges go into a park that g_pWorld points to, the
	// mesh into the physics world as a static object.
	void SetUp() override
	{
		StepCameraInPlay::SetUp();
		const char* szScene = R"({
			"parkIndex": 0, "parkFile": "q.bin", "octreeFile": "o.bin", "bounds": [-20, -30, 20, 30],
			"light": {"sky": [0.5, 0.5, 0.5], "sun": [0.6, 0.6, 0.6], "sunDirection": [0, 1, 0]},
			"materials": [{"name": "wood", "textures": ["t"]}, {"name": "steel", "textures": ["t"]}],
			"primitives": [{"type": "quarter", "coping": [[0, 12, -20], [0, 12, 20]], "facing": [1, 0, 0],
				"radius": 9, "deck": 6, "ground": 0, "material": "wood", "copingMaterial": "steel"}],
			"volumes": []
		})";
		ParkScene scene;
		std::string sError;
		ASSERT_TRUE(ParkScene_Load(szScene, scene, sError)) << sError;
		geometry.Initialise(ParkScene_Build(scene), false);
		ASSERT_FALSE(geometry.edges.empty());
		GrindEdgePark_Set(park, geometry.edges);
		g_pWorld = &park;
		auto* pMeshBody = new VL::DynamicObject();
		pMeshBody->Initialise(geometry.pMesh);
		pQuarter = new VL::StaticObject();
		pQuarter->SetDynamicObject(pMeshBody);
		// The static object holds the mesh body from here on, so the reference from creating it is
		// given up.
		pMeshBody->Release();
		pWorld->AddStaticObject(pQuarter);
	}
	// Takes the ramp out of the physics world before the base fixture destroys that world, and
	// lifts the finger because the touch record is global.
	void TearDown() override
	{
		g_durorTouchPosFirst.Reset();
		g_pWorld = nullptr;
		pWorld->RemoveStaticObject(pQuarter);
		pQuarter->Release();
		StepCameraInPlay::TearDown();
	}

	// Up the vert part of the wall, nose up, wheels on the wall, rising fast; as it leaves the lip it
	// is given 3 units/s of drift over the coping. Then flown until the board comes down onto
	// something on its wheels again (3 s at most).
	Vec3 RideOffTheLip()
	{
		VL::MFrame frame;
		frame.m33Rotation = VL::Mat33(Vec3(0.0f, 0.0f, -1.0f), Vec3(1.0f, 0.0f, 0.0f), Vec3(0.0f, 1.0f, 0.0f));
		// The curve of radius 9 rises from ground 0 and the coping is at 12, which leaves a
		// straight part from 9 to 12; a start at 9.5 lies on it.
		frame.v3Translation = Vec3(1.0f, 9.5f, 0.0f);
		pBody->SetFrame(frame);
		pBody->v3Velocity = Vec3(0.0f, 35.0f, 0.0f);
		pBody->v3AngularVelocity = Vec3();
		bool bLeft = false;
		for (int n = 0; n < 190; ++n)
		{
			Step();
			// The board counts as gone once no wheel touches and it is above the coping's height
			// of 12. From then on the loop ends when a wheel touches while the board is not
			// rising, so a brush on the way up does not count as a landing.
			if (!bLeft && g_nNumWheelsOnGround == 0 && pBody->frame.v3Translation.y > 12.0f)
			{
				bLeft = true;
				EXPECT_TRUE(g_bVertHit) << "from the wall";
				// The push towards -x carries the board over the deck unless something steers it
				// back. Without it the landing side would say little about the assist.
				pBody->v3Velocity.x -= 3.0f;
			}
			else if (bLeft && g_nNumWheelsOnGround > 0 && pBody->v3Velocity.y <= 0.0f)
				break;
		}
		EXPECT_TRUE(bLeft) << "the board flew off the lip";
		return pBody->frame.v3Translation;
	}

	ParkGeometry geometry;
	World park{-1};
	VL::StaticObject* pQuarter = nullptr;
};

TEST_F(QuarterPipe, TheAssistBringsTheBoardBackDownOnTheWall)
{
	// The same drift as in the next test, but with no finger down: the assist overcomes it and the
	// board lands at positive x, in front of the wall.
	const Vec3 v3Landed = RideOffTheLip();
	EXPECT_FALSE(g_bVertHitCancelled);
	EXPECT_GT(v3Landed.x, 0.0f) << "in front of the coping, on the ramp";
}

TEST_F(QuarterPipe, HoldingTheTailFromTheWallLandsOnTheDeck)
{
	// The finger is held from the start of the ride, so the assist is already cancelled when the
	// board leaves the lip and the drift takes it onto the deck, which reaches 6 units behind the
	// coping at height 12.
	g_durorTouchPosFirst.nTouch = 0;
	g_durorTouchPosFirst.eKind = 5;
	const Vec3 v3Landed = RideOffTheLip();
	EXPECT_TRUE(g_bVertHitCancelled);
	EXPECT_LT(v3Landed.x, -0.5f) << "behind the coping";
	EXPECT_GT(v3Landed.y, 11.0f) << "up on the deck";
}

}
