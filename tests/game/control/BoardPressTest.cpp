#include "game/control/BoardPress.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "board/DurorTouch.h"
#include "board/DynamicObjectSkateboard.h"
#include "board/TrickState.h"
#include "game/control/BoardControl.h"
#include "game/control/BoardHooks.h"
#include "game/control/TouchPanel.h"
#include "game/frame/Game.h"
#include "game/frame/GameFrame.h"
#include "game/frame/GameStep.h"
#include "game/hud/Hud.h"
#include "engine/CollisionObjectAABBMesh.h"
#include "engine/Physics.h"
#include "engine/StaticObject.h"
#include "support/GLTest.h"
#include "support/GameWorld.h"
#include "support/scenario/Scenario.h"
#include "ui/UiRenderer.h"

// The board half of the touch operations, on the real board in the game's park: which finger a
// press becomes and what it sets.
namespace
{

class BoardPress : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_TRUE(GLTest_MakeContextCurrent());
		ASSERT_TRUE(scenario.Start());
		// Settled on its wheels, standing still.
		scenario.Run({}, 20);
		ASSERT_EQ(g_nNumWheelsOnGround, 4);
	}

	// A line from above the deck is raised by 0.5 along the board's up axis before it is tested: aim
	// that far below a deck point to hit it.
	static ScenarioTarget Deck(float x, float z) { return ScenarioTarget::Board(VL::Vec3(x, 0.1f - 0.5f, z)); }

	void Press(const ScenarioTarget& target, int nSlot = 0, float fForce = -1.0f)
	{
		const VL::Vec2 p = scenario.Pixel(target);
		g_game.OnScreenPressed(int(std::lround(p.x)), int(std::lround(p.y)), nSlot, fForce);
	}

	Scenario scenario;
};

struct GateCase
{
	const char* szName;
	std::function<void()> close;
};

void PrintTo(const GateCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

// Each case closes the board half the way the game does; what it closed is opened again after it,
// or the frames of the tests after it would wait for a countdown, a rewind or the menus.
class BoardPressGates : public BoardPress, public ::testing::WithParamInterface<GateCase>
{
protected:
	void SetUp() override
	{
		eSavedMode = g_eGameMode;
		fSavedCountdown = g_fReadySetGoTime;
		bSavedRewind = g_bRewind;
		bSavedTutorial = g_bGoIntoTutorialWhenCameraSettles;
		nSavedCrashed = g_game.bCrashed;
		fSavedCrashTime = g_game.fCrashTime;
		BoardPress::SetUp();
	}
	void TearDown() override
	{
		scenario.Stop();
		g_eGameMode = eSavedMode;
		g_fReadySetGoTime = fSavedCountdown;
		g_bRewind = bSavedRewind;
		g_bGoIntoTutorialWhenCameraSettles = bSavedTutorial;
		g_game.bCrashed = nSavedCrashed;
		g_game.fCrashTime = fSavedCrashTime;
	}

	GameMode eSavedMode = eGameModeStartUp;
	float fSavedCountdown = 0.0f;
	bool bSavedRewind = false;
	bool bSavedTutorial = false;
	decltype(g_game.bCrashed) nSavedCrashed = 0;
	float fSavedCrashTime = 0.0f;
};

TEST_P(BoardPressGates, LeaveTheFingersAsTheyAre)
{
	GetParam().close();
	const bool bOutOfRange = std::string(GetParam().szName) == "SlotOutOfRange";
	Press(ScenarioTarget::Board(k_v3DeckCentre), bOutOfRange ? 5 : 1);
	EXPECT_EQ(g_durorTouchPosFirst.nTouch, -1);
	EXPECT_EQ(g_durorTouchPosInAir.nTouch, -1);
	EXPECT_EQ(g_touchPanel.entries[1].nPressed, bOutOfRange ? 0 : 1);
	EXPECT_EQ(scenario.Now().anHookCalls[eHookReSpawn], 0);
}

INSTANTIATE_TEST_SUITE_P(Closed, BoardPressGates,
	::testing::Values(GateCase{"Menus", [] { g_eGameMode = eGameModeMenus; }},
		GateCase{"Countdown", [] { g_fReadySetGoTime = 1.0f; }}, GateCase{"Rewind", [] { g_bRewind = true; }},
		GateCase{"Tutorial", [] { g_bGoIntoTutorialWhenCameraSettles = true; }},
		GateCase{"JustBailed", [] {
			g_game.bCrashed = 1;
			g_game.fCrashTime = 1.99f;
		}},
		// The platform never sends a sixth slot: the board half ignores it.
		GateCase{"SlotOutOfRange", [] {}}));

TEST_F(BoardPress, TwoSecondsAfterABailAPressRespawns)
{
	g_game.bCrashed = 1;
	g_game.fCrashTime = 2.0f;
	Press(ScenarioTarget::Board(k_v3DeckCentre));
	EXPECT_EQ(scenario.Now().anHookCalls[eHookReSpawn], 1);
	EXPECT_EQ(g_game.bCrashed, 0);
	EXPECT_EQ(g_durorTouchPosFirst.nTouch, -1);
}

struct RoleCase
{
	const char* szName;
	VL::Vec3 v3Point;
	int nWheels;
	int32_t eRole;
};

void PrintTo(const RoleCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class BoardPressRoles : public BoardPress, public ::testing::WithParamInterface<RoleCase>
{
};

TEST_P(BoardPressRoles, FollowWhereTheLineMeetsTheBoard)
{
	const RoleCase& c = GetParam();
	g_nNumWheelsOnGround = c.nWheels;
	g_bKickFlipFromGrind = true;
	g_bCancelStabalizeBoard = true;
	g_bTouchesCancelled = true;
	g_bFlickOccured = true;
	g_eTrickStart = 2;
	Press(Deck(c.v3Point.x, c.v3Point.z), 2, 0.25f);
	const DurorTouch& first = g_durorTouchPosFirst;
	EXPECT_EQ(first.nTouch, 2);
	EXPECT_EQ(first.eKind, c.eRole);
	EXPECT_EQ(first.fForce, 0.25f);
	EXPECT_EQ(first.nFrames, 0);
	EXPECT_NEAR(first.v3DeckPoint.z, c.v3Point.z, 0.15f);
	EXPECT_EQ(first.fPressZ, first.v3DeckPoint.z);
	EXPECT_EQ(first.bStompArmed, c.eRole == 4 ? 1 : 0);
	EXPECT_FALSE(g_bTouchesCancelled);
	EXPECT_FALSE(g_bFlickOccured);
	EXPECT_EQ(g_bKickFlipFromGrind, c.eRole != 4);
	EXPECT_EQ(g_bCancelStabalizeBoard, c.eRole != 4);
	EXPECT_EQ(g_eTrickStart, c.eRole == 4 ? 2 : 0);
	// The camera looks at the grip.
	EXPECT_TRUE(g_bPressedBoardTop);
}

INSTANTIATE_TEST_SUITE_P(Deck, BoardPressRoles,
	::testing::Values(RoleCase{"Middle", k_v3DeckCentre, 4, 3},
		RoleCase{"BeyondTheBackTruck", VL::Vec3(0.0f, 0.1f, -2.45f), 4, 5},
		RoleCase{"BeyondTheFrontTruck", VL::Vec3(0.0f, 0.1f, 2.45f), 4, 6},
		RoleCase{"InsideTheBackZone", VL::Vec3(0.0f, 0.1f, -2.25f), 4, 3},
		RoleCase{"CaughtInTheAir", VL::Vec3(0.0f, 0.1f, 1.0f), 0, 4}));

TEST_F(BoardPress, ANearMissFindsTheBoardAndKeepsThePointOnTheLine)
{
	// Beside the deck's edge (half width about 1.03), within 0.75 of it.
	Press(Deck(1.5f, 0.5f));
	const DurorTouch& first = g_durorTouchPosFirst;
	EXPECT_EQ(first.eKind, 3);
	EXPECT_GT(std::fabs(first.v3DeckPoint.x), 1.1f);
	EXPECT_NEAR(first.v3DeckPoint.z, 0.5f, 0.15f);
}

TEST_F(BoardPress, TheCatchAxisLosesNineTenthsOfItsSpin)
{
	VL::DynamicObjectSkateboard& body = scenario.Body();
	const VL::Vec3 w(3.0f, -2.0f, 5.0f);
	body.v3AngularVelocity = w;
	Press(ScenarioTarget::Board(VL::Vec3(0.3f, 0.1f, 1.2f)));
	const VL::Vec3 axis = g_durorTouchPosFirst.v3PressAxis;
	EXPECT_NEAR(axis.Length(), 1.0f, 1e-5f);
	EXPECT_NEAR(body.v3AngularVelocity.Dot(axis), 0.1f * w.Dot(axis), 1e-4f);
	const VL::Vec3 rest = w - axis * w.Dot(axis);
	EXPECT_NEAR((body.v3AngularVelocity - axis * body.v3AngularVelocity.Dot(axis) - rest).Length(), 0.0f, 1e-4f);
}

TEST_F(BoardPress, StartUpVelocityAndTheAirborneBoardsMiss)
{
	// No wheel down: half the upward speed.
	VL::DynamicObjectSkateboard& body = scenario.Body();
	body.v3Velocity = VL::Vec3(0.0f, 4.0f, 0.0f);
	g_nNumWheelsOnGround = 0;
	g_bCollisionOccured = false;
	Press(ScenarioTarget::Hud(40.0f, 60.0f), 3);
	EXPECT_EQ(g_fStartUpVelocity, 2.0f);
	EXPECT_EQ(g_durorTouchPosFirst.nTouch, -1);
	EXPECT_EQ(g_durorTouchPosInAir.nTouch, 3);
	EXPECT_EQ(g_durorTouchPosInAir.eKind, 7);

	// The air finger is held off the buttons: a second miss is dropped.
	Press(ScenarioTarget::Hud(600.0f, 60.0f), 4);
	EXPECT_EQ(g_durorTouchPosInAir.nTouch, 3);
	EXPECT_EQ(g_durorTouchPosFirst.nTouch, -1);
	EXPECT_EQ(g_durorTouchPosSecond.nTouch, -1);
}

TEST_F(BoardPress, ABoardOnItsSideIsPressedNearItsUpperRail)
{
	// Stood on its +x rail: the board's x axis points down, its y axis across.
	VL::MFrame frame = Scenario::Standing();
	frame.m33Rotation = VL::Mat33(VL::Vec3(0.0f, -1.0f, 0.0f), VL::Vec3(1.0f, 0.0f, 0.0f), VL::Vec3(0.0f, 0.0f, -1.0f));
	frame.v3Translation.y = 2.0f;
	scenario.PlaceBoard(frame);
	g_nNumWheelsOnGround = 0;
	Press(ScenarioTarget::Board(VL::Vec3(-0.95f, 0.0f, -1.0f)));
	EXPECT_EQ(g_nPrimo, 1);
	EXPECT_EQ(g_durorTouchPosFirst.eKind, 4);
	EXPECT_FLOAT_EQ(g_durorTouchPosFirst.v3DeckPoint.x, -frame.m33Rotation[1].Dot(scenario.Body().v3GroundNormal));
}

TEST_F(BoardPress, AMissBesideARollingBoardTreadsTheSurfaceUnderIt)
{
	// On the grass patch, aiming at the grass; then at the concrete beside it.
	VL::MFrame frame = Scenario::Standing();
	frame.v3Translation = VL::Vec3(40.0f, 1.0f, 0.0f);
	scenario.PlaceBoard(frame);
	scenario.PlaceCamera();
	scenario.Run({}, 10);
	Press(ScenarioTarget::Hud(100.0f, 900.0f));
	EXPECT_EQ(g_durorTouchPosFirst.eKind, 0);
	ScenarioStep now = scenario.Now();
	EXPECT_EQ(now.anFootstepVoices[2], 1);
	EXPECT_EQ(now.anFootstepVoices[0], 0);

	g_game.OnScreenReleased(0, 0, 0, -1.0f);
	Press(ScenarioTarget::Hud(320.0f, 5.0f));
	now = scenario.Now();
	EXPECT_EQ(now.anFootstepVoices[0], 1) << "a line into the sky plays the concrete step";
}

TEST_F(BoardPress, AThirdFingerTakesTheFirstOffTheButtons)
{
	uint32_t nButtonMask = 0;
	static uint32_t* s_pnMask = nullptr;
	s_pnMask = &nButtonMask;
	g_boardHooks.pfnHudButtonTouchMask = [](int nButton) { return nButton == k_nHudButtonSpinCam ? *s_pnMask : 0u; };

	Press(ScenarioTarget::Hud(50.0f, 900.0f), 0);
	Press(ScenarioTarget::Board(k_v3DeckCentre), 1);
	Press(ScenarioTarget::Board(k_v3Tail), 2);
	EXPECT_EQ(g_durorTouchPosFirst.nTouch, 0);
	EXPECT_EQ(g_durorTouchPosSecond.nTouch, 1);

	nButtonMask = 0x3;   // both on the button: the first gives way first
	Press(ScenarioTarget::Board(k_v3Tail), 2);
	EXPECT_EQ(g_durorTouchPosFirst.nTouch, 2);
	EXPECT_EQ(g_durorTouchPosFirst.eKind, 5);
	EXPECT_EQ(g_durorTouchPosSecond.nTouch, 1);
}

TEST_F(BoardPress, AReleaseFreesOnlyItsOwnSlotAndTheClearResetsAll)
{
	Press(ScenarioTarget::Board(k_v3DeckCentre), 0);
	Press(ScenarioTarget::Board(k_v3Tail), 1);
	g_game.OnScreenReleased(0, 0, 1, -1.0f);
	EXPECT_EQ(g_durorTouchPosFirst.nTouch, 0);
	EXPECT_EQ(g_durorTouchPosFirst.nFrames, 0);
	EXPECT_EQ(g_durorTouchPosSecond.nTouch, -1);
	EXPECT_EQ(g_durorTouchPosSecond.nFrames, 1000);

	g_game.ClearScreenPresses();
	for (const DurorTouch* pTouch : {&g_durorTouchPosFirst, &g_durorTouchPosSecond, &g_durorTouchPosInAir})
	{
		EXPECT_EQ(pTouch->nTouch, -1);
		EXPECT_EQ(pTouch->eKind, 0);
		EXPECT_EQ(pTouch->nFrames, 0);
		EXPECT_EQ(pTouch->nReserved, -1);
		EXPECT_EQ(pTouch->fLastForce, -1.0f);
		EXPECT_EQ(pTouch->mFramePress, VL::k_mFrameIdentity);
	}
}

struct SameSlotCase
{
	const char* szName;
	bool bFlying;               // the board in the air, the presses missing it
	ScenarioTarget target;      // both presses
	int32_t eKind;              // the role of the second press
};

void PrintTo(const SameSlotCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class BoardPressSameSlot : public BoardPress, public ::testing::WithParamInterface<SameSlotCase>
{
};

// A second press in a slot whose release never came (the shell drops a held-back tap's release when
// the slot is pressed again) is the slot's one finger: the first press's record gives it its place
// rather than staying on as a second finger at the same point, or, in the air, turning the new
// press away.
TEST_P(BoardPressSameSlot, TakesThePlaceOfTheFingerThatHeldIt)
{
	const SameSlotCase& c = GetParam();
	if (c.bFlying)
	{
		VL::MFrame frame = Scenario::Standing();
		frame.v3Translation.y = 6.0f;
		scenario.PlaceBoard(frame);
		g_nNumWheelsOnGround = 0;
		g_bCollisionOccured = false;
	}
	Press(c.target, 1);
	scenario.Run({}, 2);
	if (c.bFlying)
	{
		ASSERT_EQ(g_nNumWheelsOnGround, 0);
		ASSERT_EQ(g_durorTouchPosInAir.nTouch, 1);
	}
	else
	{
		ASSERT_EQ(g_durorTouchPosFirst.nTouch, 1);
	}
	Press(c.target, 1);
	const DurorTouch& finger = c.bFlying ? g_durorTouchPosInAir : g_durorTouchPosFirst;
	EXPECT_EQ(finger.nTouch, 1);
	EXPECT_EQ(finger.nFrames, 0) << "the second press's record";
	EXPECT_EQ(finger.eKind, c.eKind);
	for (const DurorTouch* pTouch : {&g_durorTouchPosFirst, &g_durorTouchPosSecond, &g_durorTouchPosInAir})
		if (pTouch != &finger)
		{
			EXPECT_EQ(pTouch->nTouch, -1);
		}
}

INSTANTIATE_TEST_SUITE_P(Presses, BoardPressSameSlot,
	::testing::Values(SameSlotCase{"OnTheDeck", false, ScenarioTarget::Board(k_v3DeckCentre), 3},
		SameSlotCase{"OnTheTail", false, ScenarioTarget::Board(k_v3Tail), 5},
		SameSlotCase{"BesideTheBoard", false, ScenarioTarget::Hud(60.0f, 900.0f), 0},
		SameSlotCase{"BesideTheFlyingBoard", true, ScenarioTarget::Hud(60.0f, 900.0f), 7}),
	[](const ::testing::TestParamInfo<SameSlotCase>& info) { return std::string(info.param.szName); });

// The game's buttons on the HUD, as play has them: the spin-camera group on the left, the
// slow-motion and spin-camera buttons in the hit test.
class BoardPressHud : public BoardPress
{
protected:
	void SetUp() override
	{
		BoardPress::SetUp();
		UiRenderer& renderer = UiRenderer::GetInstance();
		nOldUiWidth = renderer.nUiWidth;
		nOldUiHeight = renderer.nUiHeight;
		renderer.nUiWidth = g_touchPanel.nWidth;
		renderer.nUiHeight = g_touchPanel.nHeight;
		g_hud = Hud();
		g_hud.fWidth = float(g_touchPanel.nWidth);
		g_hud.fHeight = float(g_touchPanel.nHeight);
		ASSERT_TRUE(Hud_CreateGameButtons(g_hud, false));
		g_game.nGrabMode = 1;
		g_game.bShowSpinCamButton = 1;
		g_game.bShowSlowMoButton = 1;
		g_game.SetGrabAndSpinButtonPos();
		g_ppHudButtons[eHudButtonSlowMo]->nFlags &= ~k_nHudButtonNoHitTest;
		g_ppHudButtons[eHudButtonSpinCam]->nFlags &= ~k_nHudButtonNoHitTest;
	}
	void TearDown() override
	{
		g_hud = Hud();
		for (HudButton*& pButton : g_ppHudButtons)
			pButton = nullptr;
		UiRenderer& renderer = UiRenderer::GetInstance();
		renderer.nUiWidth = nOldUiWidth;
		renderer.nUiHeight = nOldUiHeight;
	}
	// The buttons' part of one fixed step, then the step's end.
	static void Step()
	{
		g_hud.UpdateButtons(g_touchPanel);
		g_touchPanel.HandOver();
	}
	// The centre of a game button in HUD units.
	static ScenarioTarget On(int eButton)
	{
		const HudButton& button = *g_ppHudButtons[eButton];
		return ScenarioTarget::Hud(button.GetCentreX(1.0f), button.GetCentreY(1.0f));
	}

	int32_t nOldUiWidth = 0;
	int32_t nOldUiHeight = 0;
};

struct ThirdFingerCase
{
	const char* szName;
	int eFirstButton;    // -1: the first finger is on the board
	int eSecondButton;
	int nFirstAfter;     // touch slots of the two fingers after the third press
	int nSecondAfter;
};

void PrintTo(const ThirdFingerCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class BoardPressThirdFinger : public BoardPressHud, public ::testing::WithParamInterface<ThirdFingerCase>
{
};

TEST_P(BoardPressThirdFinger, TakesTheFingerThatHoldsAButton)
{
	const ThirdFingerCase& c = GetParam();
	Press(c.eFirstButton < 0 ? ScenarioTarget::Board(k_v3DeckCentre) : On(c.eFirstButton), 0);
	Press(c.eSecondButton < 0 ? ScenarioTarget::Board(k_v3Tail) : On(c.eSecondButton), 1);
	ASSERT_EQ(g_durorTouchPosFirst.nTouch, 0);
	ASSERT_EQ(g_durorTouchPosSecond.nTouch, 1);
	// The masks come from the buttons' hit test of the step.
	Step();
	for (int eButton : {c.eFirstButton, c.eSecondButton})
		if (eButton >= 0)
		{
			ASSERT_NE(Hud_GetButtonTouchMask(eButton), 0u) << eButton;
		}

	Press(ScenarioTarget::Board(k_v3Tail), 2);
	EXPECT_EQ(g_durorTouchPosFirst.nTouch, c.nFirstAfter);
	EXPECT_EQ(g_durorTouchPosSecond.nTouch, c.nSecondAfter);
	EXPECT_EQ(g_touchPanel.entries[2].nPressed, 1);
}

INSTANTIATE_TEST_SUITE_P(Buttons, BoardPressThirdFinger,
	::testing::Values(ThirdFingerCase{"FirstOnSpinCamera", eHudButtonSpinCam, -1, 2, 1},
		ThirdFingerCase{"SecondOnSlowMotion", -1, eHudButtonSlowMo, 0, 2},
		ThirdFingerCase{"SecondOnTheJointArea", -1, eHudButtonJoint, 0, 2},
		ThirdFingerCase{"BothOnButtonsTheFirstGoes", eHudButtonSpinCam, eHudButtonSlowMo, 2, 1},
		ThirdFingerCase{"OnAnotherButton", eHudButtonPause, -1, 0, 1},
		ThirdFingerCase{"BothOnTheBoard", -1, -1, 0, 1}));

TEST_F(BoardPressHud, APressBetweenStepsPressesItsButtonAtTheNextStepAndItsReleaseClicksIt)
{
	HudButton& pause = *g_ppHudButtons[eHudButtonPause];
	Press(On(eHudButtonPause), 3);
	EXPECT_EQ(pause.nFlags & (k_nHudButtonPressedDown | k_nHudButtonHeld), 0u);
	Step();
	EXPECT_EQ(pause.nFlags & (k_nHudButtonPressedDown | k_nHudButtonHeld), k_nHudButtonPressedDown | k_nHudButtonHeld);
	EXPECT_EQ(pause.nTouchMask, 0x8u);
	Step();
	EXPECT_NE(pause.nFlags & k_nHudButtonPressedDown, 0u) << "kept while held";
	const VL::Vec2 p = scenario.Pixel(On(eHudButtonPause));
	g_game.OnScreenReleased(int(std::lround(p.x)), int(std::lround(p.y)), 3, -1.0f);
	Step();
	EXPECT_NE(pause.nFlags & k_nHudButtonClicked, 0u);
	EXPECT_EQ(pause.nTouchMask, 0u);
}

}

namespace
{

struct FootstepCase
{
	uint32_t nKind;   // the surface kind under the finger (bits 0xf00000 of the attribute word)
	int nSet;         // 0 concrete, 1 wood, 2 grass; -1 none
};

void PrintTo(const FootstepCase& c, std::ostream* pStream)
{
	*pStream << "kind " << c.nKind;
}

// A thin sheet of one surface kind laid over the whole park's ground, under a finger that misses
// the board standing on it.
class Footsteps : public BoardPress, public ::testing::WithParamInterface<FootstepCase>
{
protected:
	void SetUp() override
	{
		BoardPress::SetUp();
		const float y = 0.02f;
		auto* pMesh = new VL::CollisionObjectAABBMesh();
		pMesh->Initialise(4, 1, 4);
		pMesh->AddVertex(VL::Vec3(-100.0f, y, -100.0f));
		pMesh->AddVertex(VL::Vec3(100.0f, y, -100.0f));
		pMesh->AddVertex(VL::Vec3(100.0f, y, 300.0f));
		pMesh->AddVertex(VL::Vec3(-100.0f, y, 300.0f));
		int anQuad[4] = {0, 1, 2, 3};
		pMesh->AddPolygon(4, anQuad, int(GetParam().nKind << 20));
		pSheet = GameWorld_MakeStatic(pMesh);
		VL::Physics::s_pPhysics->AddStaticObject(pSheet);
	}
	void TearDown() override
	{
		if (VL::Physics::s_pPhysics)
			VL::Physics::s_pPhysics->RemoveStaticObject(pSheet);
		pSheet->Release();
	}

	VL::StaticObject* pSheet = nullptr;
};

// Only concrete (kinds 0 and 1), wood (2) and grass (3 and 6) have footsteps; the other kinds are
// silent under a finger.
TEST_P(Footsteps, PlayOnlyForTheKindsThatHaveThem)
{
	const FootstepCase& c = GetParam();
	Press(ScenarioTarget::Hud(100.0f, 900.0f));
	ASSERT_EQ(g_durorTouchPosFirst.eKind, 0) << "the finger missed the board";
	const ScenarioStep now = scenario.Now();
	for (int i = 0; i < 3; ++i)
		EXPECT_EQ(now.anFootstepVoices[i], i == c.nSet ? 1 : 0) << "set " << i;
}

INSTANTIATE_TEST_SUITE_P(Kinds, Footsteps, ::testing::Values(
	FootstepCase{0, 0}, FootstepCase{1, 0}, FootstepCase{2, 1}, FootstepCase{3, 2}, FootstepCase{4, -1},
	FootstepCase{5, -1}, FootstepCase{6, 2}, FootstepCase{7, -1}, FootstepCase{8, -1}, FootstepCase{15, -1}));

}   // namespace
