/*
 * Runs the board-control step on a board that has settled on its wheels and compares the friction,
 * speed, steering and inertia it leaves behind with worked-out values. The fixture settles the
 * scenario, empties the contact records and lines the camera up with the board. A case then
 * overwrites the globals the step reads (finger records, touch panel entries, contact words, wheel
 * count) and calls the step directly. Those writes must come after SetUp, which would otherwise
 * run over them.
 */
#include "game/control/BoardControl.h"
#include "game/control/BoardControlShared.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "board/BoardContactRecords.h"
#include "board/DurorTouch.h"
#include "board/DynamicObjectSkateboard.h"
#include "board/Hand.h"
#include "board/Skateboard.h"
#include "board/TrickState.h"
#include "game/camera/Camera.h"
#include "game/control/BoardHooks.h"
#include "game/control/TouchPanel.h"
#include "game/frame/Game.h"
#include "game/frame/GameFrame.h"
#include "game/frame/GameStep.h"
#include "game/frame/Realism.h"
#include "support/GLTest.h"
#include "support/scenario/Scenario.h"

// The board-control step on the real board, called directly with the fingers, contacts and camera
// a case sets up.
namespace
{

using VL::Vec3;

class BoardControlStep : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_TRUE(GLTest_MakeContextCurrent());
		ASSERT_TRUE(scenario.Start());
		scenario.Run({}, 20);
		// A fatal failure in SetUp keeps the test body from running, so the cases can rely on
		// starting with four wheels down.
		ASSERT_EQ(g_nNumWheelsOnGround, 4);
		BoardContactRecords_Clear();
		// The camera straight behind the tail: its up row along the board's z axis, so that a finger
		// moving down the screen by half the HUD's width pushes with p = 1.
		const VL::Mat33& R = Body().frame.m33Rotation;
		// R[0] x R[2] is minus the board's y axis, so the rows are the board's -x, z and y. As
		// (-x) x z = y, the matrix stays a proper rotation.
		g_pCamera->transform.m33Rotation = VL::Mat33(-R[0], R[2], R[0].Cross(R[2]) * -1.0f);
		g_pCamera->v3Heading = -R[2];
	}

	VL::DynamicObjectSkateboard& Body() { return scenario.Body(); }

	// A finger in slot nSlot moved from (px, py) to (x, y) in this step.
	static DurorTouch& Finger(DurorTouch& touch, int nSlot, int32_t eKind, int px, int py, int x, int y)
	{
		// Clears what an earlier use left in the record; callers adjust single fields afterwards
		// through the returned reference.
		touch = DurorTouch();
		touch.nTouch = nSlot;
		touch.eKind = eKind;
		touch.nFrames = 5;
		TouchPanelEntry& entry = g_touchPanel.entries[nSlot];
		entry.nPreviousX = px;
		entry.nPreviousY = py;
		entry.nX = x;
		entry.nY = y;
		// The press point equals the previous point, so the travel since the press is just this
		// step's move.
		entry.nPressX = px;
		entry.nPressY = py;
		entry.nPressed = 1;
		return touch;
	}

	Scenario scenario;
};

struct FrictionCase
{
	const char* szName;
	std::function<void(VL::DynamicObjectSkateboard&)> set;
	float fFriction;
};

// GoogleTest finds this overload by argument lookup and prints the case's name instead of the
// struct's raw bytes.
void PrintTo(const FrictionCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class Friction : public BoardControlStep, public ::testing::WithParamInterface<FrictionCase>
{
};

TEST_P(Friction, FollowsTheContactsAndTheGrind)
{
	GetParam().set(Body());
	BoardControl();
	EXPECT_FLOAT_EQ(Body().fFriction, GetParam().fFriction);
}

// Stands the board on end, its z axis pointing straight down and its y axis level, and sets the
// wheel count to 0 because the fixture leaves it at 4. The position is kept.
void KickTouchingOnly(VL::DynamicObjectSkateboard& body)
{
	g_nNumWheelsOnGround = 0;
	g_pbCollided[k_nBoardPartDeckBack] = true;
	g_pnCollidedTop[k_nBoardPartDeckBack] = 0x80000001u;
	body.SetFrame(VL::MFrame(VL::Mat33(Vec3(1, 0, 0), Vec3(0, 0, 1), Vec3(0, -1, 0)), body.frame.v3Translation));
}

INSTANTIATE_TEST_SUITE_P(Ground, Friction,
	::testing::Values(FrictionCase{"UprightOnConcrete", [](VL::DynamicObjectSkateboard&) {}, 0.01f},
		FrictionCase{"TwoWheelsOnGrass",
			[](VL::DynamicObjectSkateboard&) {
				// The surface kind is in bits 0xf00000: 0x80300000 gives 3, grass. Two such wheels
				// raise the friction to 2.0, one leaves it at 0.01.
				g_pnCollidedBottom[k_nBoardPartWheel0] = 0x80300000u;
				g_pnCollidedBottom[k_nBoardPartWheel0 + 1] = 0x80300000u;
			},
			2.0f},
		FrictionCase{"OneWheelOnGrass",
			[](VL::DynamicObjectSkateboard&) { g_pnCollidedBottom[k_nBoardPartWheel0] = 0x80300000u; }, 0.01f},
		FrictionCase{"TruckOnSoftGround",
			[](VL::DynamicObjectSkateboard&) { g_pnCollidedTop[k_nBoardPartTruck1] = 0x80600000u; }, 2.0f},
		FrictionCase{"KickTouching", KickTouchingOnly, 1.0f},
		FrictionCase{"KickTouchingJustAfterAGrind",
			[](VL::DynamicObjectSkateboard& body) {
				KickTouchingOnly(body);
				g_grindState.nLastGrindTick = g_game.nPlayTick - 5;
			},
			0.125f},
		FrictionCase{"KickTouchingJustAfterAGrindOnKeptFriction",
			[](VL::DynamicObjectSkateboard& body) {
				KickTouchingOnly(body);
				g_grindState.nLastGrindTick = g_game.nPlayTick - 9;
				g_nCollidedAttributes = 0x80000;
			},
			0.5f}));

TEST_F(BoardControlStep, AKickScrapingTheGroundDragsTheBoard)
{
	g_pnCollidedBottom[k_nBoardPartDeckBack] = 0x80000001u;
	g_pv3CollidedBottomAccumulatedNormals[k_nBoardPartDeckBack] = Vec3(0.0f, -2.0f, 0.0f);
	Body().v3Velocity = Vec3(6.0f, 3.0f, -8.0f);
	BoardControl();
	// One step keeps nine tenths of the level speed, 6 to 5.4 and -8 to -7.2, while the vertical 3
	// is untouched.
	EXPECT_NEAR(Body().v3Velocity.x, 6.0f * 0.9f, 1e-5f);
	EXPECT_NEAR(Body().v3Velocity.z, -8.0f * 0.9f, 1e-5f);
	EXPECT_FLOAT_EQ(Body().v3Velocity.y, 3.0f);
}

TEST_F(BoardControlStep, AFreeFirstTakesSecondsRecordAndAReleasedFingerIsSkipped)
{
	// Seven frames instead of the helper's 5 show that the record itself moves to the first
	// finger.
	Finger(g_durorTouchPosSecond, 2, 3, 300, 500, 300, 500).nFrames = 7;
	BoardControl();
	EXPECT_EQ(g_durorTouchPosFirst.nTouch, 2);
	EXPECT_EQ(g_durorTouchPosFirst.nFrames, 7);
	EXPECT_EQ(g_durorTouchPosSecond.nTouch, -1);

	// A released deck finger with a swipe left in the table does nothing.
	g_durorTouchPosFirst.nTouch = -1;
	// 1000 is also the frame count that a release leaves in a finger's record.
	g_durorTouchPosFirst.nFrames = 1000;
	g_durorTouchPosFirst.eKind = 0;
	g_touchPanel.entries[2].nY = 100;
	const Vec3 v = Body().v3Velocity;
	BoardControl();
	EXPECT_EQ(Body().v3Velocity, v);
	EXPECT_EQ(g_durorTouchPosFirst.eKind, 0);
}

TEST_F(BoardControlStep, TwoDeckFingersSteerAtOnceThenHalfwayEachStep)
{
	Finger(g_durorTouchPosFirst, 0, 3, 200, 500, 200, 500);
	Finger(g_durorTouchPosSecond, 1, 3, 440, 500, 440, 500);
	BoardControl();
	// The fingers lie on a level line, so the cosine is +1 or -1; either sign passes, and the
	// later checks are relative to it.
	EXPECT_FLOAT_EQ(std::fabs(g_fTwoFingerSteering), 3.0f);
	const float fFirst = g_fTwoFingerSteering;
	// The second finger turns under the first: the angle's cosine goes to 0.
	g_touchPanel.entries[1] = g_touchPanel.entries[0];
	g_touchPanel.entries[1].nY = 300;
	BoardControl();
	// target 0, last +-1: S = 3 (0 - 0.5 last) and the stored angle halves.
	EXPECT_NEAR(g_fTwoFingerSteering, -0.5f * fFirst, 1e-5f);
	// With the fingers unmoved the stored angle is down to half: from a first value of 3, S goes
	// to 3 (0 - 0.5) = -1.5, then 3 (0 - 0.25) = -0.75.
	BoardControl();
	EXPECT_NEAR(g_fTwoFingerSteering, -0.25f * fFirst, 1e-5f);
}

struct PushCase
{
	const char* szName;
	float fSpeed;        // along the push
	Vec3 v3Ground;
	int nStill;          // still steps before
	int nMoveY;          // pixels down the screen this step
	bool bSlowMo;
	bool bOnButton;
	float fGain;         // speed gained along the board's z axis
};

void PrintTo(const PushCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class OffBoardFinger : public BoardControlStep, public ::testing::WithParamInterface<PushCase>
{
};

TEST_P(OffBoardFinger, PushesOrBrakes)
{
	const PushCase& c = GetParam();
	VL::DynamicObjectSkateboard& body = Body();
	// Copied before the step, so the gain is measured along the axis the speed was set on.
	const Vec3 z = body.frame.m33Rotation[2];
	body.v3Velocity = z * c.fSpeed;
	body.v3GroundNormal = c.v3Ground;
	g_bUserSlowMo = c.bSlowMo;
	// The hook is a plain function pointer, so its lambda cannot capture; a static can be read
	// without that. It is assigned on every run because its initialiser runs only once. The mask 1
	// is the bit of slot 0, the finger used below.
	static bool s_bOnButton = false;
	s_bOnButton = c.bOnButton;
	g_boardHooks.pfnHudButtonTouchMask = [](int n) { return n == k_nHudButtonSpinCam && s_bOnButton ? 1u : 0u; };
	Finger(g_durorTouchPosFirst, 0, 0, 320, 400, 320, 400 + c.nMoveY).nStillFrames = c.nStill;
	BoardControl();
	EXPECT_NEAR(body.v3Velocity.Dot(z) - c.fSpeed, c.fGain, 2e-3f);
	// A failed EXPECT does not leave the test, so this global is put back either way.
	g_bUserSlowMo = false;
}

// The bank's normal leans 65 degrees from the vertical (cos 65 = 0.4226). This step counts as a
// still one too: 19 before it make 20 and no brake, 20 make 21 and take 0.5 off the speed of 10.
INSTANTIATE_TEST_SUITE_P(Level, OffBoardFinger,
	::testing::Values(PushCase{"PushFromRest", 0.0f, Vec3(0, 1, 0), 0, 320, false, false, 21.640354f},
		PushCase{"NoPushAtTopSpeed", 55.0f, Vec3(0, 1, 0), 0, 320, false, false, 0.0f},
		PushCase{"NoPushOnTheBank", 0.0f, Vec3(0.9063f, 0.4226f, 0.0f), 0, 320, false, false, 0.0f},
		PushCase{"StillBeforeTheTwentyFirstStep", 10.0f, Vec3(0, 1, 0), 19, 0, false, false, 0.0f},
		PushCase{"BrakesFromTheTwentyFirstStillStep", 10.0f, Vec3(0, 1, 0), 20, 0, false, false, -0.5f},
		PushCase{"NoBrakeInSlowMotion", 10.0f, Vec3(0, 1, 0), 20, 0, true, false, 0.0f},
		PushCase{"NothingOnTheSpinCameraButton", 0.0f, Vec3(0, 1, 0), 0, 320, false, true, 0.0f}));

TEST_F(BoardControlStep, TheDeckFingersEndZoneOfTheShippedBoard)
{
	EXPECT_FLOAT_EQ(-g_pSkateboard->v3TruckMount1.z, 1.75f);
	EXPECT_NEAR(g_pSkateboard->deckBounds.v3HalfExtent.z, 1.85f, 1e-5f);
	// Fits the press roles expected in BoardPressRoles: z = -2.25 is still a middle finger, while
	// -2.45 and 2.45 are beyond the trucks.
	EXPECT_NEAR(BoardControl_EndZone(), 2.3639f, 1e-4f);
}

TEST_F(BoardControlStep, TheInertiaIsTripledOnceAStepAndBackAtTheNext)
{
	const VL::Mat33 base = s_m33Interia;
	BoardControl_ApplyInertiaMultiplier();
	// The second call must change nothing: the rows stay at 3 times the base, not 9, until the
	// restore.
	BoardControl_ApplyInertiaMultiplier();
	for (int i = 0; i < 3; ++i)
		EXPECT_EQ(Body().m33Inertia[i], base[i] * 3.0f);
	BoardControl_RestorePendingInertia();
	for (int i = 0; i < 3; ++i)
		EXPECT_EQ(Body().m33Inertia[i], base[i]);
	EXPECT_FALSE(g_bInertialMult);
}

}
