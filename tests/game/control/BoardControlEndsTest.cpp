#include "game/control/BoardControl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "board/BoardContactRecords.h"
#include "board/DurorTouch.h"
#include "board/DynamicObjectSkateboard.h"
#include "board/TrickPath.h"
#include "board/Skateboard.h"
#include "board/TrickState.h"
#include "game/camera/Camera.h"
#include "game/control/BoardControlShared.h"
#include "game/control/GSensor.h"
#include "game/control/TouchPanel.h"
#include "game/frame/Game.h"
#include "game/frame/GameStep.h"
#include "game/frame/Realism.h"
#include "support/GLTest.h"
#include "support/scenario/Scenario.h"

// The ends of the deck on the real board at rest: what triggers a pop, the pop window's blend and
// speed, and the end hold's reference height.
namespace
{

using VL::Vec3;

class EndFinger : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_TRUE(GLTest_MakeContextCurrent());
		ASSERT_TRUE(scenario.Start());
		scenario.Run({}, 20);
		ASSERT_EQ(g_nNumWheelsOnGround, 4);
		BoardContactRecords_Clear();
		g_pnCollidedBottom[k_nBoardPartDeckBack] = 0x80000001u;
		g_bPressedBoardTop = true;
	}

	// What the cases set for a pop, or a pop left behind, back as a fresh run has it.
	void TearDown() override
	{
		g_bLandingPending = false;
		g_realism = Realism();
		g_fStartUpVelocity = 0.0f;
		g_fOllieUpBoost = 0.0f;
		g_bFlickOccured = false;
		g_bTouchesCancelled = false;
		g_eTrickStart = 0;
		g_tiltControls = TiltControls();
	}

	// The tail finger at its pixel, moved by (dx, dy) pixels this step.
	DurorTouch& Tail(int32_t eKind, int dx, int dy, int nFrames = 0)
	{
		DurorTouch& touch = g_durorTouchPosFirst;
		touch = DurorTouch();
		touch.nTouch = 0;
		touch.eKind = eKind;
		touch.nFrames = nFrames;
		touch.fPressZ = -2.6f;
		const VL::Vec2 p = scenario.Pixel(ScenarioTarget::Board(k_v3Tail));
		TouchPanelEntry& entry = g_touchPanel.entries[0];
		entry.nPreviousX = entry.nPressX = int(p.x);
		entry.nPreviousY = entry.nPressY = int(p.y);
		entry.nX = entry.nPreviousX + dx;
		entry.nY = entry.nPreviousY + dy;
		entry.nPressed = 1;
		return touch;
	}

	Scenario scenario;
};

struct TriggerCase
{
	const char* szName;
	int nMoveY;
	float fLastForce;
	float fForce;
	int32_t eKind;
};

void PrintTo(const TriggerCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class PopTrigger : public EndFinger, public ::testing::WithParamInterface<TriggerCase>
{
};

TEST_P(PopTrigger, NeedsASwipeOrARisingPress)
{
	const TriggerCase& c = GetParam();
	DurorTouch& touch = Tail(5, 0, c.nMoveY);
	touch.fLastForce = c.fLastForce;
	touch.fForce = c.fForce;
	BoardControl();
	EXPECT_EQ(touch.eKind, c.eKind);
}

// 2 x 70 / 640 = 0.21875 is a motion of 0.0479; 60 pixels 0.0352.
INSTANTIATE_TEST_SUITE_P(Tail, PopTrigger,
	::testing::Values(TriggerCase{"Swipe", 70, -1.0f, -1.0f, 1}, TriggerCase{"SlowSwipe", 60, -1.0f, -1.0f, 5},
		TriggerCase{"HarderPress", 0, 0.3f, 0.36f, 1}, TriggerCase{"SlightlyHarder", 0, 0.3f, 0.34f, 5},
		TriggerCase{"NoForceSensing", 0, -1.0f, -1.0f, 5}));

class PopBlend : public EndFinger, public ::testing::WithParamInterface<int>
{
};

TEST_P(PopBlend, DrivesThePitchByTheWindowsWeight)
{
	const int nFrames = GetParam();
	Tail(1, 0, 300, nFrames);
	g_bFlickOccured = false;
	scenario.Body().v3AngularVelocity = Vec3();
	BoardControl();
	const VL::DynamicObjectSkateboard& body = scenario.Body();
	const float wx = body.v3AngularVelocity.Dot(body.frame.m33Rotation[0]);
	const float b = std::min(0.15f * float(11 - nFrames), 1.0f);
	EXPECT_NEAR(wx, -4.0f * b, 1e-4f) << "b " << b;
}

INSTANTIATE_TEST_SUITE_P(Window, PopBlend, ::testing::Range(0, 10));

struct PopSpeedCase
{
	const char* szName;
	bool bRealistic;
	float fStartUp;
	float fUp;
};

void PrintTo(const PopSpeedCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class PopSpeed : public EndFinger, public ::testing::WithParamInterface<PopSpeedCase>
{
};

TEST_P(PopSpeed, OnLevelGround)
{
	const PopSpeedCase& c = GetParam();
	g_realism.bRealistic = c.bRealistic;
	g_realism.fPopScale = c.bRealistic ? 0.7f : 1.0f;
	g_fStartUpVelocity = c.fStartUp;
	scenario.Body().v3Velocity = Vec3();
	Tail(1, 0, 300, 0);
	BoardControl();
	EXPECT_NEAR(scenario.Body().v3Velocity.y, c.fUp, 1e-3f);
	EXPECT_NEAR(scenario.Body().v3Velocity.Length(), std::fabs(c.fUp), 1e-3f);
	// A taken pop starts the line once.
	EXPECT_EQ(g_eTrickStart, 1);
	EXPECT_EQ(g_trickPath.nCount, 1);
	EXPECT_EQ(g_trickPath.points[0].eType, TrickPath::eNodeLineStart);
	EXPECT_TRUE(g_bFlickOccured);
}

INSTANTIATE_TEST_SUITE_P(Pop, PopSpeed,
	::testing::Values(PopSpeedCase{"Plain", false, 0.0f, 42.0f},
		PopSpeedCase{"WithTheGroundsShare", false, 2.0f, 44.0f}, PopSpeedCase{"Realistic", true, 0.0f, 29.4f}));

TEST_F(EndFinger, ALandingPendingTurnsTheBoardButAddsNoSpeed)
{
	g_bLandingPending = true;
	scenario.Body().v3Velocity = Vec3(0.0f, 0.0f, -5.0f);
	Tail(1, 0, 300, 0);
	BoardControl();
	EXPECT_EQ(scenario.Body().v3Velocity, Vec3(0.0f, 0.0f, -5.0f));
	EXPECT_LT(scenario.Body().v3AngularVelocity.Dot(scenario.Body().frame.m33Rotation[0]), -3.9f);
	// vu' = vu = 0 is not above a quarter of the pop: no line starts.
	EXPECT_EQ(g_eTrickStart, 0);
}

TEST_F(EndFinger, AFlickAgainstTheFirstCancelsTheGesture)
{
	g_bFlickOccured = true;
	g_xFlickStart = 0.0f;
	g_yFlickStart = -0.5f;
	const Vec3 w = scenario.Body().v3AngularVelocity;
	Tail(1, 0, -100, 3);
	BoardControl();
	EXPECT_TRUE(g_bTouchesCancelled);
	EXPECT_EQ(scenario.Body().v3AngularVelocity, w);
}

TEST_F(EndFinger, TheWindowEndsAtTenStepsBackOnTheEnd)
{
	DurorTouch& touch = Tail(1, 0, 0, 10);
	BoardControl();
	EXPECT_EQ(touch.eKind, 5);
	EXPECT_TRUE(g_bInertialMult);
}

struct HoldCase
{
	const char* szName;
	int nReferenceAbove;   // pixels the reference lies above the finger
	bool bTop;
	bool bKick;
	int nWheels;
	int32_t eKind;
	bool bDeckPointAtEnd;
};

void PrintTo(const HoldCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class EndHold : public EndFinger, public ::testing::WithParamInterface<HoldCase>
{
};

TEST_P(EndHold, KeepsTheEndDownOrLetsGo)
{
	const HoldCase& c = GetParam();
	g_bPressedBoardTop = c.bTop;
	g_pnCollidedBottom[k_nBoardPartDeckBack] = c.bKick ? 0x80000001u : 0u;
	g_nNumWheelsOnGround = c.nWheels;
	DurorTouch& touch = Tail(5, 0, 0);
	touch.v3DeckPoint = Vec3(0.3f, 0.1f, -2.2f);
	g_touchPanel.entries[0].nPressY -= c.nReferenceAbove;
	const int32_t nReference = g_touchPanel.entries[0].nPressY;
	BoardControl();
	EXPECT_EQ(touch.eKind, c.eKind);
	EXPECT_EQ(g_touchPanel.entries[0].nPressY, nReference);
	if (c.bDeckPointAtEnd)
		EXPECT_EQ(touch.v3DeckPoint, Vec3(0.0f, 0.0f, -BoardControl_TruckDistance()));
	else
		EXPECT_EQ(touch.v3DeckPoint, Vec3(0.3f, 0.1f, -2.2f));
}

// 0.25 of the HUD's width is 80 pixels.
INSTANTIATE_TEST_SUITE_P(Tail, EndHold,
	::testing::Values(HoldCase{"Near", 40, true, true, 4, 5, false}, HoldCase{"FarBelow", 120, true, true, 4, 5, true},
		HoldCase{"FarAbove", -120, true, true, 4, 5, true}, HoldCase{"FromBelow", 0, false, true, 4, 3, false},
		HoldCase{"LiftedOff", 0, true, false, 0, 4, false}));

TEST_F(EndFinger, AFingerBackInsideTheTruckIsOnTheDeck)
{
	DurorTouch& touch = Tail(5, 0, 0);
	const VL::Vec2 p = scenario.Pixel(ScenarioTarget::Board(VL::Vec3(0.0f, 0.1f, -1.0f)));
	TouchPanelEntry& entry = g_touchPanel.entries[0];
	entry.nX = entry.nPreviousX = int(p.x);
	entry.nY = entry.nPreviousY = entry.nPressY = int(p.y);
	BoardControl();
	EXPECT_EQ(touch.eKind, 3);
}

}

namespace
{

struct DeckCase
{
	const char* szName;
	float z;             // where on the board the finger is
	int nMoveY;          // pixels down the screen this step (towards the tail)
	int nWheels;
	int32_t eKind;
};

void PrintTo(const DeckCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class DeckFinger : public EndFinger, public ::testing::WithParamInterface<DeckCase>
{
};

TEST_P(DeckFinger, HoldsAnEndOrPopsOrLetsTheBoardFly)
{
	const DeckCase& c = GetParam();
	DurorTouch& touch = Tail(3, 0, 0, 4);
	const VL::Vec2 p = scenario.Pixel(ScenarioTarget::Board(VL::Vec3(0.0f, 0.1f, c.z)));
	TouchPanelEntry& entry = g_touchPanel.entries[0];
	entry.nPreviousX = entry.nX = int(p.x);
	entry.nPreviousY = int(p.y);
	entry.nY = entry.nPreviousY + c.nMoveY;
	entry.nPressY = 10;
	g_nNumWheelsOnGround = c.nWheels;
	BoardControl();
	EXPECT_EQ(touch.eKind, c.eKind);
	if (c.eKind == 5 || c.eKind == 6)
	{
		EXPECT_EQ(entry.nPressY, entry.nY) << "the hold's reference starts where the finger is";
		EXPECT_NEAR(std::fabs(touch.fPressZ), BoardControl_EndZone(), 1e-5f);
	}
	if (c.eKind == 1 || c.eKind == 2)
	{
		EXPECT_EQ(touch.nFrames, 0);
		EXPECT_TRUE(g_bInertialMult);
		EXPECT_EQ(touch.mFramePress, scenario.Body().frame);
	}
}

// The end zone starts 2.3639 from the middle; 70 pixels a step is a swipe.
INSTANTIATE_TEST_SUITE_P(Deck, DeckFinger,
	::testing::Values(DeckCase{"CalmInTheMiddle", 0.0f, 0, 4, 3}, DeckCase{"CalmBeyondTheTail", -3.0f, 0, 4, 5},
		DeckCase{"CalmBeyondTheNose", 3.0f, 0, 4, 6}, DeckCase{"SwipedTowardsTheTail", -3.0f, 70, 4, 1},
		DeckCase{"SwipedTowardsTheNose", 3.0f, -70, 4, 2}, DeckCase{"SwipedAwayFromTheTail", -3.0f, -70, 4, 3},
		DeckCase{"MovingOnOneWheel", 0.0f, 40, 1, 4}, DeckCase{"NoWheelDown", 0.0f, 0, 0, 4}));

}

namespace
{

struct TiltCase
{
	float fTilt;       // the device's sideways tilt
	float fLean;       // the pop's sideways push per step of the window left: past a dead zone of 0.1, at most 0.2
};

void PrintTo(const TiltCase& c, std::ostream* pStream)
{
	*pStream << "tilt " << c.fTilt;
}

class PopTilt : public EndFinger, public ::testing::WithParamInterface<TiltCase>
{
protected:
	// The first step of a tail pop with the device tilted sideways, from the board as it stood.
	Vec3 Pop(float fTilt, int nFrames)
	{
		VL::DynamicObjectSkateboard& body = scenario.Body();
		body.v3Velocity = v3Before;
		body.v3AngularVelocity = Vec3();
		g_tiltControls.fSidewaysTilt = fTilt;
		g_fStartUpVelocity = 0.0f;
		g_bFlickOccured = false;
		g_bLandingPending = false;
		g_eTrickStart = 0;
		Tail(1, 0, 300, nFrames);
		BoardControl();
		return body.v3Velocity;
	}

	const Vec3 v3Before = Vec3(0.0f, 0.0f, -6.0f);
};

// Tilting the device leans the pop to the camera's right or left by the tilt past 0.1, held within
// 0.2 for each step of the window still to come, and the lean adds no speed beyond the pop's own
// (or 10).
TEST_P(PopTilt, LeansThePopWithinAFifthPerStepLeft)
{
	const TiltCase& c = GetParam();
	const Vec3 v3Right = BoardControl_CameraRow(0);
	for (const int nFrames : {0, 6})
	{
		const Vec3 v3Upright = Pop(0.0f, nFrames);
		const Vec3 v3Leaning = Pop(c.fTilt, nFrames);
		Vec3 v3Expected = v3Upright + v3Right * (c.fLean * float(11 - nFrames));
		const float fLimit = std::max(v3Upright.Length(), 10.0f);
		if (v3Expected.Length() > fLimit)
			v3Expected *= fLimit / v3Expected.Length();
		EXPECT_NEAR((v3Leaning - v3Expected).Length(), 0.0f, 1e-3f) << "step " << nFrames;
	}
}

INSTANTIATE_TEST_SUITE_P(Tilts, PopTilt, ::testing::Values(
	TiltCase{-1.0f, -0.2f}, TiltCase{-0.25f, -0.15f}, TiltCase{-0.1f, 0.0f}, TiltCase{-0.05f, 0.0f}, TiltCase{0.0f, 0.0f},
	TiltCase{0.05f, 0.0f}, TiltCase{0.2f, 0.1f}, TiltCase{0.3f, 0.2f}, TiltCase{2.0f, 0.2f}));

// The stroke a scratch must queue: from the finger's point on the deck to where the line under the
// finger's pixel crosses the deck's plane, on the top side.
struct ExpectedStroke
{
	WearStroke stroke;
	bool bFound = false;
};

ExpectedStroke StrokeUnder(const DurorTouch& touch, int nX, int nY, int nIntensity)
{
	ExpectedStroke expected;
	const VL::DynamicObjectSkateboard& body = *g_pDynamicObjectSkateboard;
	Vec3 v3Start;
	Vec3 v3End;
	if (!g_game.GetWorldSpaceMouseClickCollisionTestLineTouchPannelCoords(float(nX), float(nY), v3Start, v3End))
		return expected;
	const Vec3 a = body.frame.InverseTransform(v3Start);
	const Vec3 b = body.frame.InverseTransform(v3End);
	if (!(a.y > 0.0f && b.y < 0.0f))
		return expected;
	const Vec3 c = a + (b - a) * (a.y / (a.y - b.y));
	// The board's own cell mapping, on a board of the same size.
	Skateboard& board = *g_pSkateboard;
	WearStroke* pTail = board.pWearStrokeTail;
	board.AddWear(touch.v3DeckPoint.x, touch.v3DeckPoint.z, c.x, c.z, false, 0x2000, nIntensity);
	if (board.pWearStrokeTail && board.pWearStrokeTail != pTail)
	{
		expected.stroke = *board.pWearStrokeTail;
		expected.bFound = true;
	}
	return expected;
}

// A taken pop scratches the grip from the finger's point on the tail to where the finger is now,
// at the pop's own faint intensity.
TEST_F(EndFinger, APopScratchesTheGripUnderTheSwipe)
{
	ASSERT_TRUE(g_pSkateboard);
	const Skateboard& board = *g_pSkateboard;
	scenario.Body().v3Velocity = Vec3();
	DurorTouch& touch = Tail(1, 0, 300, 0);
	touch.v3DeckPoint = Vec3(0.2f, 0.1f, -2.6f);
	const WearStroke* pTailBefore = board.pWearStrokeTail;
	BoardControl();
	ASSERT_TRUE(g_bFlickOccured) << "the pop was taken";
	ASSERT_NE(board.pWearStrokeTail, nullptr);
	ASSERT_NE(board.pWearStrokeTail, pTailBefore) << "a stroke was queued";
	const WearStroke scratch = *board.pWearStrokeTail;
	const TouchPanelEntry& entry = g_touchPanel.entries[0];
	const ExpectedStroke expected = StrokeUnder(touch, entry.nX, entry.nY, 0);
	ASSERT_TRUE(expected.bFound);
	EXPECT_EQ(scratch.bBottom, 0);
	EXPECT_EQ(scratch.nX0, expected.stroke.nX0);
	EXPECT_EQ(scratch.nY0, expected.stroke.nY0);
	EXPECT_EQ(scratch.nX1, expected.stroke.nX1);
	EXPECT_EQ(scratch.nY1, expected.stroke.nY1);
	EXPECT_EQ(scratch.nIntensity, expected.stroke.nIntensity);
	EXPECT_NE(scratch.nIntensity, 0x7fffffffu) << "fainter than a flick's";
}

}   // namespace
