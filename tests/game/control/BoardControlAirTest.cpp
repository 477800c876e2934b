#include "game/control/BoardControl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "board/BoardContactRecords.h"
#include "board/DurorTouch.h"
#include "board/DynamicObjectSkateboard.h"
#include "board/Hand.h"
#include "board/Skateboard.h"
#include "board/TrickState.h"
#include "board/TrickTables.h"
#include "game/camera/Camera.h"
#include "game/control/TouchPanel.h"
#include "game/frame/Game.h"
#include "game/frame/GameFrame.h"
#include "game/frame/GameStep.h"
#include "media/LocalisationManager.h"
#include "support/GLTest.h"
#include "support/scenario/Scenario.h"
#include "support/scenario/TrickScenario.h"

#include <algorithm>
#include <string>
#include <utility>

// A finger on the flying board, and the hand's catch, on the real board and physics.
namespace
{

using VL::Vec3;

constexpr ScenarioAction k_press = ScenarioAction::ePress;
constexpr ScenarioAction k_move = ScenarioAction::eMove;
constexpr ScenarioAction k_release = ScenarioAction::eRelease;

class Airborne : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_TRUE(GLTest_MakeContextCurrent());
		ASSERT_TRUE(scenario.Start());
	}

	// The board high over the ground, tilted by fDegrees about its long axis and its cross axis.
	void Fly(float fRoll, float fPitch, float fHeight = 25.0f)
	{
		VL::MFrame frame = Scenario::Standing();
		VL::Mat33 roll;
		roll.SetRotation(frame.m33Rotation[2], fRoll * 3.14159265f / 180.0f);
		VL::Mat33 pitch;
		pitch.SetRotation(frame.m33Rotation[0], fPitch * 3.14159265f / 180.0f);
		VL::Mat33::MulInPlace(frame.m33Rotation, roll);
		VL::Mat33::MulInPlace(frame.m33Rotation, pitch);
		frame.v3Translation.y = fHeight;
		scenario.PlaceBoard(frame);
		scenario.PlaceCamera();
	}

	Scenario scenario;
};

TEST_F(Airborne, AFingerHeldStillLevelsTheBoardBeforeItLands)
{
	Fly(14.0f, 14.0f);
	scenario.Run({{0, 0, k_press, ScenarioTarget::Board(VL::Vec3(0.0f, 0.1f - 0.5f, 1.0f))}}, 1);
	ASSERT_EQ(g_durorTouchPosFirst.eKind, 4);
	bool bLevel = false;
	for (int i = 0; i < 200 && g_nNumWheelsOnGround == 0; ++i)
	{
		scenario.Frame({});
		const VL::DynamicObjectSkateboard& body = scenario.Body();
		const Vec3& g = body.v3GroundNormal;
		bLevel = std::fabs(g.Dot(body.frame.m33Rotation[2])) < 0.05f && std::fabs(g.Dot(body.frame.m33Rotation[0])) < 0.05f;
		EXPECT_LE(std::fabs(g_durorTouchPosFirst.v3DeckPoint.x), 1.0f);
		EXPECT_LE(std::fabs(g_durorTouchPosFirst.v3DeckPoint.z), 4.0f);
	}
	EXPECT_TRUE(bLevel);
	scenario.Run({}, 2);
	// A truck that hit the ground first counts as a grind until it ends (31 steps without one);
	// while it runs the finger holds the board like one in the air.
	for (int i = 0; i < 40 && g_grindState.eGrind != 0; ++i)
		scenario.Frame({});
	EXPECT_EQ(g_grindState.eGrind, 0);
	scenario.Run({}, 2);
	// Landed: the finger is on the deck or holds an end down.
	const int32_t eKind = g_durorTouchPosFirst.eKind;
	EXPECT_TRUE(eKind == 3 || eKind == 5 || eKind == 6) << eKind;
}

TEST_F(Airborne, FlicksAlongTheFirstLetGoAndAgainstItCancel)
{
	Fly(0.0f, 0.0f);
	const ScenarioTarget deck = ScenarioTarget::Board(VL::Vec3(0.0f, -0.4f, 1.0f));
	scenario.Run({{0, 0, k_press, deck}}, 2);
	ASSERT_EQ(g_durorTouchPosFirst.eKind, 4);
	g_durorTouchPosFirst.nFrames = 4;
	// Up the screen by 100 pixels: a flick.
	const VL::Vec2 finger = scenario.Pixel(ScenarioTarget::Here());
	scenario.Run({{2, 0, k_move, ScenarioTarget::Hud(finger.x, finger.y - 100.0f)}}, 1);
	EXPECT_TRUE(g_bFlickOccured);
	EXPECT_NEAR(g_yFlickStart, 200.0f / 640.0f, 1e-5f);
	EXPECT_TRUE(g_bCancelStabalizeBoard);
	EXPECT_EQ(g_durorTouchPosFirst.nFrames, 0);

	// The same way again restarts the timing; the other way cancels the gesture.
	g_bCancelStabalizeBoard = false;
	g_touchPanel.HandOver();
	g_touchPanel.entries[0].nY += 100;
	FingerMotion motion = BoardControl_Measure(g_durorTouchPosFirst);
	BoardControlAir_Finger(g_durorTouchPosFirst, motion);
	EXPECT_TRUE(g_bTouchesCancelled);
}

TEST_F(Airborne, TwoFingersLandingTogetherLeaveTheFrameWithTheTimeKept)
{
	Fly(0.0f, 0.0f, 2.5f);
	scenario.Run({{0, 0, k_press, ScenarioTarget::Board(VL::Vec3(0.0f, -0.4f, 1.5f))},
					 {0, 1, k_press, ScenarioTarget::Board(VL::Vec3(0.0f, -0.4f, -1.5f))}},
		1);
	ASSERT_EQ(g_durorTouchPosFirst.eKind, 4);
	ASSERT_EQ(g_durorTouchPosSecond.eKind, 4);
	for (int i = 0; i < 60 && scenario.Steps().back().first.eKind == 4; ++i)
		scenario.Frame({});
	const std::vector<ScenarioStep>& steps = scenario.Steps();
	ASSERT_EQ(steps.back().first.eKind, 3);
	EXPECT_EQ(steps.back().second.eKind, 3);
	// The landing step ended before its physics step: the board stood still in it.
	EXPECT_EQ(steps.back().frame, steps[steps.size() - 2].frame);
	scenario.Frame({});
	EXPECT_EQ(scenario.Steps().back().nStepsInFrame, 2);
}

TEST_F(Airborne, ASecondFingerLevelsTheFlyingBoard)
{
	Fly(25.0f, 0.0f);
	scenario.Run({{0, 0, k_press, ScenarioTarget::Board(VL::Vec3(0.0f, -0.4f, 1.5f))},
					 {0, 1, k_press, ScenarioTarget::Board(VL::Vec3(0.0f, -0.4f, -1.5f))}},
		40);
	const VL::DynamicObjectSkateboard& body = scenario.Body();
	EXPECT_LT(std::fabs(body.v3GroundNormal.Dot(body.frame.m33Rotation[0])), 0.05f);
	EXPECT_EQ(g_nNumWheelsOnGround, 0);
}

TEST_F(Airborne, CirclingTheFingerTurnsTheDeckAtFullStrengthUntilFour)
{
	Fly(0.0f, 0.0f, 40.0f);
	scenario.Run({}, 1);
	const VL::Vec2 centre = scenario.Pixel(ScenarioTarget::Board(VL::Vec3()));
	constexpr float k_fRadius = 30.0f;
	scenario.Run({{1, 0, k_press, ScenarioTarget::Hud(centre.x + k_fRadius, centre.y)}}, 12);
	ASSERT_EQ(g_durorTouchPosFirst.eKind, 4);
	g_fTotalAmmountDeckRoatedWithFeetWhileInAir = 0.0f;
	// A slow circle of radius 60 pixels about the board's centre on the screen, 5 degrees a step.
	float fYawBefore = 0.0f;
	for (int i = 0; i < 40; ++i)
	{
		const float a = float(i) * 5.0f * 3.14159265f / 180.0f;
		g_game.OnScreenMoved(int(centre.x + k_fRadius * std::cos(a)), int(centre.y + k_fRadius * std::sin(a)), 0, -1.0f);
		fYawBefore = g_fTotalAmmountDeckRoatedWithFeetWhileInAir;
		scenario.Frame({});
	}
	EXPECT_GT(std::fabs(g_fTotalAmmountDeckRoatedWithFeetWhileInAir), 0.5f);
	EXPECT_NE(g_fTotalAmmountDeckRoatedWithFeetWhileInAir, fYawBefore);
}

class Grab : public Airborne
{
};

TEST_F(Grab, AMissThenASwipeAcrossCatchesTheBoardUntilItLands)
{
	Fly(0.0f, 0.0f, 12.0f);
	scenario.Run({}, 1);
	const VL::Vec2 board = scenario.Pixel(ScenarioTarget::Board(VL::Vec3()));
	// Beside the board, then across it (the catch lines look 50 units above the finger).
	const std::vector<ScenarioTouch> script = {{1, 0, k_press, ScenarioTarget::Hud(board.x - 250.0f, board.y + 50.0f)},
		{4, 0, k_move, ScenarioTarget::Hud(board.x + 150.0f, board.y + 50.0f)}, {200, 0, k_release, ScenarioTarget::Here()}};
	scenario.Run(script, 1);
	ASSERT_EQ(g_durorTouchPosInAir.eKind, 7);
	EXPECT_EQ(g_durorTouchPosFirst.nTouch, -1);
	bool bCaught = false;
	bool bLanded = false;
	for (int i = 0; i < 120 && !bLanded; ++i)
	{
		scenario.Frame(script);
		const ScenarioStep& step = scenario.Steps().back();
		if (step.inAir.eKind == 8)
		{
			bCaught = true;
			EXPECT_EQ(g_game.pHand->bHolding, 1);
		}
		bLanded = step.nWheels > 0;
	}
	EXPECT_TRUE(bCaught);
	ASSERT_TRUE(bLanded);
	scenario.Frame(script);
	EXPECT_EQ(g_durorTouchPosInAir.eKind, 0);
	EXPECT_EQ(g_durorTouchPosInAir.nTouch, 0);
	EXPECT_EQ(g_game.pHand->bHolding, 0);
}

// The hand's catch in the air is scored by the hand kinds of the grind table, whose names say what
// the player did: a grab of the board, which the HUD names as it is held.
TEST(GrabName, ACaughtBoardIsNamedAsAGrab)
{
	ASSERT_TRUE(GLTest_MakeContextCurrent());
	TrickScenario run;
	std::string sError;
	ASSERT_TRUE(run.Start(&sError)) << sError;
	VL::MFrame frame = Scenario::Standing();
	frame.v3Translation.y = 30.0f;
	run.scenario.PlaceBoard(frame, Scenario::Rolling(10.0f));
	run.scenario.PlaceCamera();
	run.Run({}, 1);
	const VL::Vec2 board = run.scenario.Pixel(ScenarioTarget::Board(VL::Vec3()));
	const std::vector<ScenarioTouch> script = {{1, 0, k_press, ScenarioTarget::Hud(board.x - 250.0f, board.y + 50.0f)},
		{4, 0, k_move, ScenarioTarget::Hud(board.x + 150.0f, board.y + 50.0f)}, {200, 0, k_release, ScenarioTarget::Here()}};
	int32_t eHeld = 0;
	for (int i = 0; i < 60; ++i)
	{
		run.scenario.Frame(script);
		if (g_game.pHand->bHolding && g_grindState.eGrind != 0)
			eHeld = g_grindState.eGrind;
	}
	ASSERT_GE(eHeld, 23) << "the catch is a hand kind";
	ASSERT_LE(eHeld, 26);
	const std::wstring sName = g_localisationManager.GetText(Grind_GetNameId(eHeld)).GetChars();
	EXPECT_NE(sName.find(L"Grab"), std::wstring::npos) << "kind " << eHeld;
	EXPECT_EQ(sName.find(L"Grind"), std::wstring::npos) << "kind " << eHeld;
	EXPECT_NE(std::find(run.log.texts.begin(), run.log.texts.end(), sName), run.log.texts.end()) << "shown as it is held";
}

class GrabReach : public Airborne, public ::testing::WithParamInterface<int>
{
};

TEST_P(GrabReach, ASwipeUnderThirtyUnitsNeverCatches)
{
	const int nSwipe = GetParam();
	Fly(0.0f, 0.0f, 30.0f);
	scenario.Run({}, 1);
	const VL::Vec2 board = scenario.Pixel(ScenarioTarget::Board(VL::Vec3()));
	// Pressed well beside the board; the catch line runs on 100 units beyond the finger, across it.
	scenario.Run({{1, 0, k_press, ScenarioTarget::Hud(board.x - 90.0f, board.y + 50.0f)},
					 {2, 0, k_move, ScenarioTarget::Hud(board.x - 90.0f + float(nSwipe), board.y + 50.0f)}},
		4);
	EXPECT_EQ(g_durorTouchPosInAir.eKind, nSwipe < 30 ? 7 : 8);
	EXPECT_EQ(g_game.pHand->bHolding, nSwipe < 30 ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Swipes, GrabReach, ::testing::Values(29, 32));

class GrabHold : public Airborne, public ::testing::WithParamInterface<int>
{
};

TEST_P(GrabHold, TurnsTheBoardTowardsTheHandSoftlyAtFirst)
{
	const int n = GetParam();
	Fly(0.0f, 0.0f, 30.0f);
	VL::DynamicObjectSkateboard& body = scenario.Body();
	body.v3AngularVelocity = Vec3();
	Hand& hand = *g_game.pHand;
	// The held frame a whole radian about the board's up axis from the board.
	hand.mFrameSpin = body.frame;
	VL::Mat33 turn;
	turn.SetRotation(body.frame.m33Rotation[1], 1.0f);
	VL::Mat33::MulInPlace(hand.mFrameSpin.m33Rotation, turn);
	hand.v3Spin = Vec3();
	hand.nGrabTick = g_game.nPlayTick - n;
	DurorTouch& air = g_durorTouchPosInAir;
	air = DurorTouch();
	air.nTouch = 0;
	air.eKind = 8;
	g_touchPanel.entries[0] = TouchPanelEntry();
	g_nWhichWheelsOnGround = 0;
	g_bCollisionOccured = false;
	BoardControlGrab();
	const float fStep = n < 20 ? 0.04f + 0.008f * float(n) : 0.2f;
	EXPECT_NEAR(body.v3AngularVelocity.Length(), 0.9f * 60.0f * fStep, 1e-3f);
	EXPECT_EQ(hand.nHoldTick, g_game.nPlayTick);
}

INSTANTIATE_TEST_SUITE_P(Steps, GrabHold, ::testing::Values(0, 1, 10, 19, 20, 50));

}

#include "game/camera/GameStepCamera.h"
#include "game/frame/Realism.h"

namespace
{

// One air step of a finger moved nMoveY pixels down the screen, the board flying.
class AirFinger : public Airborne
{
protected:
	void SetUp() override
	{
		Airborne::SetUp();
		Fly(0.0f, 0.0f, 30.0f);
		g_nNumWheelsOnGround = 0;
		g_nWhichWheelsOnGround = 0;
		g_bCollisionOccured = false;
		scenario.Body().v3Velocity = VL::Vec3(0.0f, 5.0f, 0.0f);
	}

	void TearDown() override
	{
		g_realism = Realism();
		g_bVertHit = false;
		g_bVertHitCancelled = false;
		g_game.nDeviceKind = 0;
	}

	FingerMotion Move(int32_t eKind, int nMoveY)
	{
		DurorTouch& touch = g_durorTouchPosFirst;
		touch = DurorTouch();
		touch.nTouch = 0;
		touch.eKind = eKind;
		touch.nFrames = 12;
		TouchPanelEntry& entry = g_touchPanel.entries[0];
		entry = TouchPanelEntry();
		entry.nPreviousX = entry.nX = entry.nPressX = 320;
		entry.nPreviousY = entry.nPressY = 500;
		entry.nY = 500 + nMoveY;
		entry.nPressed = 1;
		return BoardControl_Measure(touch);
	}
};

struct BoostCase
{
	const char* szName;
	float fTotalBefore;
	int nInAir;
	float fAdded;
};

void PrintTo(const BoostCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class RealismBoost : public AirFinger, public ::testing::WithParamInterface<BoostCase>
{
};

TEST_P(RealismBoost, AddsAnUpwardSwipeUpToTwelveInOneAirTime)
{
	const BoostCase& c = GetParam();
	g_realism.bRealistic = 1;
	g_realism.fBoostTotal = c.fTotalBefore;
	g_eTrickStart = 1;
	g_nInAirTime = c.nInAir;
	// 32 pixels up: dy 0.1, calm enough not to be a flick.
	const FingerMotion motion = Move(4, -32);
	BoardControlAir_Finger(g_durorTouchPosFirst, motion);
	EXPECT_NEAR(scenario.Body().v3Velocity.y, 5.0f + c.fAdded, 1e-4f);
	EXPECT_NEAR(g_realism.fBoostTotal, c.fTotalBefore + c.fAdded, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Realistic, RealismBoost,
	::testing::Values(BoostCase{"Fresh", 0.0f, 5, 2.0f}, BoostCase{"NearlySpent", 11.0f, 5, 1.0f},
		BoostCase{"Spent", 12.0f, 5, 0.0f}, BoostCase{"TooLongInTheAir", 0.0f, 20, 0.0f}));

TEST_F(AirFinger, AVertHitPushesAlongTheWallUntilTheBoardPassesTheCoping)
{
	g_bVertHit = true;
	g_v3VertNormal = VL::Vec3(1.0f, 0.0f, 0.0f);
	g_v3VertPosition = scenario.Body().frame.v3Translation - VL::Vec3(1.0f, 0.0f, 0.0f);
	BoardControlAir_Finger(g_durorTouchPosFirst, Move(4, -32));
	EXPECT_NEAR(scenario.Body().v3Velocity.x, -20.0f * 0.1f, 1e-4f);
	EXPECT_FALSE(g_bVertHitCancelled);

	g_v3VertPosition = scenario.Body().frame.v3Translation + VL::Vec3(1.0f, 0.0f, 0.0f);
	BoardControlAir_Finger(g_durorTouchPosFirst, Move(4, 0));
	EXPECT_TRUE(g_bVertHitCancelled);
}

TEST_F(AirFinger, OnATabletALongSwipeFadesOnceItHasTravelledOneAndAHalf)
{
	g_game.nDeviceKind = k_nDeviceKindTablet;
	// 64 pixels a step: dy 0.2, times 3, travels 0.6 a step.
	float afDy[6] = {};
	DurorTouch& touch = g_durorTouchPosFirst;
	afDy[0] = -Move(0, 64).dy;
	for (int i = 1; i < 6; ++i)
		afDy[i] = -BoardControl_Measure(touch).dy;
	EXPECT_FLOAT_EQ(afDy[0], 0.6f);
	EXPECT_FLOAT_EQ(afDy[1], 0.6f);
	EXPECT_LT(afDy[2], 0.6f);
	EXPECT_LT(afDy[5], 0.01f);

	// A deck finger keeps its motion.
	Move(3, 64);
	for (int i = 0; i < 6; ++i)
		EXPECT_FLOAT_EQ(-BoardControl_Measure(touch).dy, 0.6f);
	EXPECT_EQ(touch.fTravel, 0.0f);
}

}

namespace
{

TEST_F(AirFinger, ACancelledGestureIsCaughtLateByAnUpwardDrag)
{
	// Nose steeply up after a pop from the tail, the gesture cancelled, the finger drawn up.
	VL::MFrame frame = scenario.Body().frame;
	VL::Mat33 pitch;
	pitch.SetRotation(frame.m33Rotation[0], 1.1f);
	VL::Mat33::MulInPlace(frame.m33Rotation, pitch);
	if (frame.m33Rotation[2].y < 0.0f)
	{
		pitch.SetRotation(frame.m33Rotation[0], -2.2f);
		VL::Mat33::MulInPlace(frame.m33Rotation, pitch);
	}
	scenario.PlaceBoard(frame);
	ASSERT_GT(scenario.Body().frame.m33Rotation[2].y, 0.75f);
	g_eTrickStart = 1;
	g_bTouchesCancelled = true;
	Move(4, -32);
	BoardControl();
	const VL::Vec3 x = scenario.Body().frame.m33Rotation[0];
	EXPECT_NEAR(scenario.Body().v3AngularVelocity.Dot(x), -3.0f * 0.1f, 1e-4f);
	EXPECT_NEAR((scenario.Body().v3AngularVelocity - x * scenario.Body().v3AngularVelocity.Dot(x)).Length(), 0.0f, 1e-4f);

	// Too early in the gesture: the edge assist's stabilising instead.
	scenario.Body().v3AngularVelocity = VL::Vec3();
	g_bTouchesCancelled = true;
	Move(4, -32);
	g_durorTouchPosFirst.nFrames = 11;
	BoardControl();
	EXPECT_GT(std::fabs(scenario.Body().v3AngularVelocity.Dot(x) + 0.3f), 0.1f);
}

}

namespace
{

struct DropInHoldCase
{
	const char* szName;
	int32_t eGrind;
	int32_t nPrimo;
	bool bMultiplied;    // whether the hold turns the inertia multiplier on when not dropping in
};

void PrintTo(const DropInHoldCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class DropInHold : public AirFinger, public ::testing::WithParamInterface<DropInHoldCase>
{
protected:
	void TearDown() override
	{
		g_nDroppingIn = 0;
		g_nPrimo = 0;
		g_grindState = GrindState();
		BoardControl_RestorePendingInertia();
		AirFinger::TearDown();
	}

	// One calm step of a deck finger dragged 32 pixels down on the spinning board; the spin after it.
	VL::Vec3 Hold(int32_t nDroppingIn)
	{
		const DropInHoldCase& c = GetParam();
		BoardControl_RestorePendingInertia();
		g_nDroppingIn = nDroppingIn;
		g_nPrimo = c.nPrimo;
		g_grindState = GrindState();
		g_grindState.eGrind = c.eGrind;
		scenario.Body().v3AngularVelocity = w0;
		const FingerMotion motion = Move(4, 32);
		BoardControlAir_Finger(g_durorTouchPosFirst, motion);
		return scenario.Body().v3AngularVelocity;
	}

	const VL::Vec3 w0 = VL::Vec3(1.0f, -2.0f, 0.5f);
};

// While dropping in, neither hold turns the board, whatever the finger does, and the board keeps
// its own inertia; the same finger otherwise turns it.
TEST_P(DropInHold, LeavesTheSpinAndTheInertiaAloneWhileDroppingIn)
{
	const DropInHoldCase& c = GetParam();
	EXPECT_EQ(Hold(30), w0);
	EXPECT_FALSE(g_bInertialMult);

	const VL::Vec3 w = Hold(0);
	EXPECT_GT((w - w0).Length(), 0.1f);
	EXPECT_EQ(g_bInertialMult, c.bMultiplied);
}

INSTANTIATE_TEST_SUITE_P(Holds, DropInHold, ::testing::Values(
	DropInHoldCase{"ordinary", 0, 0, true},
	DropInHoldCase{"primo", 0, 1, true},
	DropInHoldCase{"grind edge", 1, 0, false}));

}

namespace
{

// A finger held on the flying board moved from one pixel to another in this step.
FingerMotion MoveFinger(int x0, int y0, int x1, int y1)
{
	DurorTouch& touch = g_durorTouchPosFirst;
	touch = DurorTouch();
	touch.nTouch = 0;
	touch.eKind = 4;
	touch.nFrames = 12;
	TouchPanelEntry& entry = g_touchPanel.entries[0];
	entry = TouchPanelEntry();
	entry.nPreviousX = entry.nPressX = x0;
	entry.nPreviousY = entry.nPressY = y0;
	entry.nX = x1;
	entry.nY = y1;
	entry.nPressed = 1;
	return BoardControl_Measure(touch);
}

class CirclingBeyondFour : public AirFinger, public ::testing::WithParamInterface<float>
{
protected:
	void TearDown() override
	{
		g_fTotalAmmountDeckRoatedWithFeetWhileInAir = 0.0f;
		g_v3SabalizeAngleAdjust = Vec3();
		AirFinger::TearDown();
	}

	// One step of the finger moving down the screen beside the board's middle with fTotal turned
	// before it: the board's spin about its up axis after it, and the turn r the step measured.
	std::pair<float, float> Circle(float fTotal)
	{
		VL::DynamicObjectSkateboard& body = scenario.Body();
		body.v3AngularVelocity = Vec3();
		g_v3SabalizeAngleAdjust = Vec3();
		g_fTotalAmmountDeckRoatedWithFeetWhileInAir = fTotal;
		BoardControlAir_Finger(g_durorTouchPosFirst, MoveFinger(440, 480, 440, 490));
		return {body.v3AngularVelocity.Dot(body.frame.m33Rotation[1]), g_fTotalAmmountDeckRoatedWithFeetWhileInAir - fTotal};
	}
};

// The deck turns under a circling finger at full strength until the turns of this air time add up
// to 4, then by 9 / (|total| + 5) of each step's turn.
TEST_P(CirclingBeyondFour, TurnsTheDeckLessTheMoreItHasTurned)
{
	const float fTotal = GetParam();
	const auto [fFree, r] = Circle(0.0f);
	ASSERT_GT(std::fabs(r), 0.01f) << "the finger circles the board";
	ASSERT_LT(std::fabs(r) + 0.5f, 4.0f) << "the turn alone stays within four";
	const auto [fScaled, r2] = Circle(fTotal);
	EXPECT_NEAR(r2, r, 1e-6f);
	const float fScale = std::min(9.0f / (std::fabs(fTotal + r) + 5.0f), 1.0f);
	EXPECT_NEAR(fFree - fScaled, r * (1.0f - fScale), 1e-5f) << "scale " << fScale;
}

INSTANTIATE_TEST_SUITE_P(Totals, CirclingBeyondFour, ::testing::Values(0.0f, 3.0f, 4.5f, 6.0f, -7.0f, 20.0f));

struct GrabSpinCase
{
	const char* szName;
	bool bSpinCamButton;
	bool bGrabMode;
	int32_t eGrabState;     // the camera's
	float fCameraSpin;
	float fSpinAfter;       // the board's spin about the ground normal, from 3
	float fCameraSpinAfter;
};

void PrintTo(const GrabSpinCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class GrabModeSpin : public AirFinger, public ::testing::WithParamInterface<GrabSpinCase>
{
protected:
	void SetUp() override
	{
		AirFinger::SetUp();
		ASSERT_TRUE(g_pCamera);
		bSavedButton = g_game.bShowSpinCamButton;
		fSavedSpin = g_pCamera->fSpinSpeed;
		eSavedGrabState = g_pCamera->eGrabState;
	}
	void TearDown() override
	{
		g_game.bShowSpinCamButton = bSavedButton;
		g_bGrabMode = false;
		g_pCamera->fSpinSpeed = fSavedSpin;
		g_pCamera->eGrabState = eSavedGrabState;
		g_v3SabalizeAngleAdjust = Vec3();
		AirFinger::TearDown();
	}

	bool bSavedButton = false;
	float fSavedSpin = 0.0f;
	int32_t eSavedGrabState = 0;
};

// A finger held still on the level flying board damps its spin to 0.8 each step, and the camera's
// spin with it; in grab mode with the spin-camera button shown, the spin about the ground normal is
// kept (the camera's own spin while it turns about a grab) and only the rest is damped.
TEST_P(GrabModeSpin, KeepsTheSpinAboutTheGroundNormal)
{
	const GrabSpinCase& c = GetParam();
	g_game.bShowSpinCamButton = c.bSpinCamButton;
	g_bGrabMode = c.bGrabMode;
	g_pCamera->eGrabState = c.eGrabState;
	g_pCamera->fSpinSpeed = c.fCameraSpin;
	VL::DynamicObjectSkateboard& body = scenario.Body();
	body.v3GroundNormal = Vec3(0.0f, 1.0f, 0.0f);
	body.v3AngularVelocity = Vec3(0.0f, 3.0f, 0.0f);
	g_v3SabalizeAngleAdjust = Vec3();
	ASSERT_NEAR(body.frame.m33Rotation[1].y, 1.0f, 1e-5f) << "level";
	BoardControlAir_Finger(g_durorTouchPosFirst, MoveFinger(440, 480, 440, 480));
	EXPECT_NEAR(body.v3AngularVelocity.y, c.fSpinAfter, 1e-4f);
	EXPECT_NEAR(g_pCamera->fSpinSpeed, c.fCameraSpinAfter, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(Modes, GrabModeSpin, ::testing::Values(
	GrabSpinCase{"NeitherOn", false, false, 0, 2.0f, 2.4f, 1.6f},
	GrabSpinCase{"GrabModeWithoutTheButton", false, true, 0, 2.0f, 2.4f, 1.6f},
	GrabSpinCase{"ButtonWithoutGrabMode", true, false, 0, 2.0f, 2.4f, 1.6f},
	GrabSpinCase{"Both", true, true, 0, 2.0f, 3.0f, 2.0f},
	GrabSpinCase{"BothWhileTheCameraTurnsAboutAGrab", true, true, 4, 2.0f, 2.8f, 2.0f},
	GrabSpinCase{"BothWithTheCameraBarelyTurning", true, true, 4, 0.05f, 3.0f, 0.05f}));

// A flick scratches the grip from the finger's point on the deck to where the finger is now, at
// full intensity.
TEST_F(AirFinger, AFlickScratchesTheGripUnderTheSwipe)
{
	ASSERT_TRUE(g_pSkateboard);
	Skateboard& board = *g_pSkateboard;
	g_bFlickOccured = false;
	const FingerMotion m = MoveFinger(330, 470, 330, 570);
	ASSERT_GE(m.m2, 0.04f) << "a flick";
	DurorTouch& touch = g_durorTouchPosFirst;
	touch.v3DeckPoint = Vec3(-0.3f, 0.1f, 1.0f);
	const Vec3 v3DeckPoint = touch.v3DeckPoint;
	const WearStroke* pTailBefore = board.pWearStrokeTail;
	BoardControlAir_Finger(touch, m);
	ASSERT_TRUE(g_bFlickOccured);
	ASSERT_NE(board.pWearStrokeTail, nullptr);
	ASSERT_NE(board.pWearStrokeTail, pTailBefore) << "a stroke was queued";
	const WearStroke scratch = *board.pWearStrokeTail;

	// Where the line under the finger crosses the deck's plane, through the board's own cells.
	const VL::DynamicObjectSkateboard& body = scenario.Body();
	Vec3 v3Start;
	Vec3 v3End;
	ASSERT_TRUE(g_game.GetWorldSpaceMouseClickCollisionTestLineTouchPannelCoords(330.0f, 570.0f, v3Start, v3End));
	const Vec3 a = body.frame.InverseTransform(v3Start);
	const Vec3 b = body.frame.InverseTransform(v3End);
	ASSERT_GT(a.y, 0.0f);
	ASSERT_LT(b.y, 0.0f);
	const Vec3 c = a + (b - a) * (a.y / (a.y - b.y));
	board.AddWear(v3DeckPoint.x, v3DeckPoint.z, c.x, c.z, false, 0x2000, 0x7fffffff);
	const WearStroke& expected = *board.pWearStrokeTail;
	EXPECT_EQ(scratch.bBottom, 0);
	EXPECT_EQ(scratch.nX0, expected.nX0);
	EXPECT_EQ(scratch.nY0, expected.nY0);
	EXPECT_EQ(scratch.nX1, expected.nX1);
	EXPECT_EQ(scratch.nY1, expected.nY1);
	EXPECT_EQ(scratch.nIntensity, 0x7fffffffu);
	g_bFlickOccured = false;
	g_bCancelStabalizeBoard = false;
	g_bTouchesCancelled = false;
}

}   // namespace
