#include <gtest/gtest.h>

#include "game/frame/Game.h"
#include "game/hud/Hud.h"
#include "game/control/TouchPanel.h"
#include "online/ChallengeInfo.h"
#include "ui/PackedImageCoords.inc"
#include "ui/UiRenderer.h"

// The game's eleven buttons on a 640 x 960 HUD and UI: their table, places, visibility and the
// spin-camera group's layouts.
namespace
{

class GameHud : public ::testing::Test
{
protected:
	void SetUp() override
	{
		UiRenderer& renderer = UiRenderer::GetInstance();
		nOldUiWidth = renderer.nUiWidth;
		nOldUiHeight = renderer.nUiHeight;
		renderer.nUiWidth = 640;
		renderer.nUiHeight = 960;
		g_hud = Hud();
		g_hud.fWidth = 640.0f;
		g_hud.fHeight = 960.0f;
		ASSERT_TRUE(Hud_CreateGameButtons(g_hud, false));
		g_game.nGrabMode = 1;
		g_game.bShowSpinCamButton = 1;
		g_game.bShowSlowMoButton = 1;
		g_game.SetGrabAndSpinButtonPos();
	}
	void TearDown() override
	{
		UiRenderer& renderer = UiRenderer::GetInstance();
		renderer.nUiWidth = nOldUiWidth;
		renderer.nUiHeight = nOldUiHeight;
		g_hud = Hud();
		for (HudButton*& pButton : g_ppHudButtons)
			pButton = nullptr;
		g_eGameType = eGameTypeFreeSkate;
		g_challenge = ChallengeInfo();
		g_game.nGrabMode = 0;
		g_game.bShowSpinCamButton = 0;
		g_game.bShowSlowMoButton = 0;
	}
	static HudButton& Button(int eButton) { return *g_ppHudButtons[eButton]; }
	static bool Hidden(int eButton) { return (Button(eButton).nFlags & k_nHudButtonHidden) != 0; }

	int32_t nOldUiWidth = 0;
	int32_t nOldUiHeight = 0;
};

TEST_F(GameHud, ElevenButtonsInTheirTableOrderWithTheirAnchorsAndStartFlags)
{
	EXPECT_EQ(g_hud.nButtonCount, 11);
	const int aOrder[] = {0, 2, 4, 1, 8, 3, 5, 6, 9, 7, 10};
	for (int i = 0; i < 11; ++i)
		EXPECT_EQ(g_ppHudButtons[aOrder[i]], &g_hud.buttons[i]) << i;
	for (int b = 0; b < eHudButtonCount; ++b)
	{
		const uint32_t nAnchor = Button(b).nFlags & 0xf0u;
		EXPECT_EQ(nAnchor, b == eHudButtonJoint || b == eHudButtonAlert ? 0xf0u : 0x70u) << b;
		const bool bOutsideHitTest = b == eHudButtonSlowMo || b == eHudButtonSpinCam;
		EXPECT_EQ((Button(b).nFlags & k_nHudButtonNoHitTest) != 0, bOutsideHitTest) << b;
	}
	EXPECT_TRUE(Hidden(eHudButtonRecord));
	EXPECT_TRUE(Hidden(eHudButtonAlert));
	EXPECT_NE(Button(eHudButtonAlert).nFlags & k_nHudButtonPulsing, 0u);
	EXPECT_EQ(Button(eHudButtonAlert).fAlpha, 100.0f);
	EXPECT_NE(Button(eHudButtonJoint).nFlags & k_nHudButtonNotDrawn, 0u);
	EXPECT_EQ(Button(eHudButtonJoint).GetImageWidth(), 8.0f);
	EXPECT_EQ(Button(eHudButtonSpinCam).fImageTop, float(g_packedImageCoords_hudButtonSpinCam.nTop));
	EXPECT_EQ(Button(eHudButtonSlowMo).fImageTop, float(g_packedImageCoords_hudButtonSlowMoOff.nTop));

	// With the automatic slow motion's "on" picture.
	Hud other;
	ASSERT_TRUE(Hud_CreateGameButtons(other, true));
	EXPECT_EQ(Button(eHudButtonSlowMo).fImageTop, float(g_packedImageCoords_hudButtonSlowMoOn.nTop));
	// A table without room for them all fails.
	Hud full;
	for (int i = 0; i < 25; ++i)
		full.AddButton(PackedImageCoords{0, 0, 8, 8}, 0, 0, 0);
	EXPECT_FALSE(Hud_CreateGameButtons(full, false));
}

TEST_F(GameHud, ButtonsArePlacedOnTheTopRowAndAtTheEdges)
{
	struct Place { int eButton; float x, y; };
	for (const Place& p : {Place{eHudButtonPause, 40, 5}, Place{eHudButtonCamera, 180, 5}, Place{eHudButtonReset, 320, 5},
			 Place{eHudButtonInstantReplay, 460, 5}, Place{eHudButtonRewind, 600, 5}, Place{eHudButtonRecord, 600, 5},
			 Place{eHudButtonSkip, 600, 955}, Place{eHudButtonAlert, 60, 205}})
	{
		EXPECT_EQ(Button(p.eButton).fX, p.x) << p.eButton;
		EXPECT_EQ(Button(p.eButton).fY, p.y) << p.eButton;
	}
}

struct VisibilityCase
{
	const char* szName;
	GameType eType;
	int32_t eChallengeState;
	// Skip, rewind, record, slow motion, reset, instant replay: 1 shown, 0 hidden, -1 unchanged.
	int anShown[6];
};

void PrintTo(const VisibilityCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class GameHudVisibility : public GameHud, public ::testing::WithParamInterface<VisibilityCase>
{
};

TEST_P(GameHudVisibility, FollowsTheGameType)
{
	const VisibilityCase& c = GetParam();
	const int aeButtons[6] = {eHudButtonSkip, eHudButtonRewind, eHudButtonRecord, eHudButtonSlowMo, eHudButtonReset,
		eHudButtonInstantReplay};
	// Every button starts the opposite way round, so that each row shows what it changes; one left
	// unchanged starts hidden.
	for (int i = 0; i < 6; ++i)
		if (c.anShown[i] != 0)
			Button(aeButtons[i]).nFlags |= k_nHudButtonHidden;
		else
			Button(aeButtons[i]).nFlags &= ~k_nHudButtonHidden;
	Button(eHudButtonSpinCam).nFlags |= k_nHudButtonHidden;
	g_eGameType = c.eType;
	g_challenge.eState = c.eChallengeState;
	g_game.SetButtonVisibility();
	for (int i = 0; i < 6; ++i)
		EXPECT_EQ(Hidden(aeButtons[i]), c.anShown[i] != 1) << i;
	EXPECT_FALSE(Hidden(eHudButtonSpinCam));
}

INSTANTIATE_TEST_SUITE_P(Rows, GameHudVisibility,
	::testing::Values(VisibilityCase{"Mission", eGameTypeMission, 0, {0, 0, 0, 0, 1, 1}},
		VisibilityCase{"ChallengeUnderWay", eGameTypeChallenge, eChallengeRecording, {0, 0, 0, 0, 0, 0}},
		VisibilityCase{"NewChallenge", eGameTypeChallenge, eChallengeNew, {0, 0, 1, 0, 1, 0}},
		VisibilityCase{"ReceivedChallenge", eGameTypeChallenge, eChallengePlaying, {0, 0, 0, 0, 0, 0}},
		// The skip button is the park intro's: free skate leaves it as it is.
		VisibilityCase{"FreeSkate", eGameTypeFreeSkate, 0, {-1, 1, 0, 1, 1, 1}},
		VisibilityCase{"Replay", eGameTypeReplay, 0, {-1, 1, 0, 1, 1, 1}}));

TEST_F(GameHud, TheButtonOptionsHideTheSpinCameraAndSlowMotionButtons)
{
	struct Case { uint8_t bSpin, bSlowMo; };
	for (const Case& c : {Case{0, 1}, Case{1, 0}, Case{0, 0}})
	{
		g_game.bShowSpinCamButton = c.bSpin;
		g_game.bShowSlowMoButton = c.bSlowMo;
		Button(eHudButtonSpinCam).nFlags |= k_nHudButtonHidden;
		g_game.SetButtonVisibility();
		// The option off leaves the spin button as it was; visibility never hides it.
		EXPECT_EQ(Hidden(eHudButtonSpinCam), !c.bSpin) << int(c.bSpin) << int(c.bSlowMo);
		EXPECT_EQ(Hidden(eHudButtonSlowMo), !c.bSlowMo) << int(c.bSpin) << int(c.bSlowMo);

		g_game.SetGrabAndSpinButtonPos();
		EXPECT_EQ(Hidden(eHudButtonSpinCam), !c.bSpin);
		EXPECT_EQ(Hidden(eHudButtonSlowMo), !c.bSlowMo);
	}
}

struct LayoutCase
{
	int32_t nGrabMode;
	float x, y;
	int32_t eSide;
};

class GameHudLayouts : public GameHud, public ::testing::WithParamInterface<LayoutCase>
{
};

TEST_P(GameHudLayouts, PlaceTheSpinCameraGroup)
{
	const LayoutCase& c = GetParam();
	g_game.nGrabMode = c.nGrabMode;
	Button(eHudButtonSpinCam).nFlags |= k_nHudButtonHidden;
	g_game.SetGrabAndSpinButtonPos();
	const HudButton& spin = Button(eHudButtonSpinCam);
	const HudButton& slow = Button(eHudButtonSlowMo);
	const HudButton& joint = Button(eHudButtonJoint);
	EXPECT_EQ(spin.fX, c.x);
	EXPECT_EQ(spin.fY, c.y);
	EXPECT_FALSE(Hidden(eHudButtonSpinCam));
	EXPECT_EQ(slow.fX, c.x);
	EXPECT_EQ(slow.fY, c.y - 105.0f);
	EXPECT_EQ(joint.fX, c.x);
	// Midway between the two buttons' centres (32 below each top edge).
	EXPECT_EQ(joint.fY, c.y + 32.0f - 52.5f);
	for (const HudButton* pButton : {&spin, &slow, &joint})
		EXPECT_EQ(pButton->eSide, c.eSide);
	EXPECT_EQ(joint.nFlags & k_nHudButtonNoHitTest, 0u);
}

// The centres stand half a 64-unit picture in from the side, so the pictures touch the edge and
// none of them lies beyond it.
INSTANTIATE_TEST_SUITE_P(Modes, GameHudLayouts,
	::testing::Values(LayoutCase{0, 32, 500, eHudButtonSideLeft}, LayoutCase{1, 32, 500, eHudButtonSideLeft},
		LayoutCase{2, 608, 500, eHudButtonSideRight}, LayoutCase{3, 32, 220, eHudButtonSideLeft},
		LayoutCase{4, 608, 220, eHudButtonSideRight}, LayoutCase{5, 32, 860, eHudButtonSideLeft},
		LayoutCase{6, 608, 860, eHudButtonSideRight}));

// Every shown button's picture lies inside the HUD, at both view widths and in every placement
// of the spin-camera group; a HUD drawn at a smaller button scale keeps the centres 20 in.
struct OnScreenCase
{
	int32_t nViewWidth;
	int32_t nGrabMode;
	float fButtonScale;
};

class GameHudOnScreen : public GameHud, public ::testing::WithParamInterface<OnScreenCase>
{
};

TEST_P(GameHudOnScreen, EveryPictureLiesInsideTheHud)
{
	const OnScreenCase& c = GetParam();
	// The HUD and the UI are 640 units wide whatever the view; a narrower view is taller in units.
	const float fHeight = float(640 * 960 / c.nViewWidth);
	UiRenderer::GetInstance().nUiHeight = int32_t(fHeight);
	g_hud = Hud();
	g_hud.fWidth = 640.0f;
	g_hud.fHeight = fHeight;
	g_hud.fButtonScale = c.fButtonScale;
	ASSERT_TRUE(Hud_CreateGameButtons(g_hud, false));
	g_game.nGrabMode = c.nGrabMode;
	g_game.SetGrabAndSpinButtonPos();
	for (int b : {eHudButtonPause, eHudButtonCamera, eHudButtonReset, eHudButtonInstantReplay, eHudButtonRewind,
			 eHudButtonSlowMo, eHudButtonSpinCam})
	{
		const HudButton& button = Button(b);
		const float fHalf = 0.5f * button.GetImageWidth() * c.fButtonScale;
		EXPECT_GE(button.GetCentreX(c.fButtonScale) - fHalf, 0.0f) << b;
		EXPECT_LE(button.GetCentreX(c.fButtonScale) + fHalf, 640.0f) << b;
		EXPECT_GE(button.fY, 0.0f) << b;
		EXPECT_LE(button.fY + button.GetImageHeight() * c.fButtonScale, fHeight) << b;
	}
	if (c.fButtonScale <= 0.625f)
	{
		EXPECT_TRUE(Button(eHudButtonSpinCam).fX == 20.0f || Button(eHudButtonSpinCam).fX == 620.0f);
	}
}

INSTANTIATE_TEST_SUITE_P(Views, GameHudOnScreen,
	::testing::Values(OnScreenCase{540, 1, 1.0f}, OnScreenCase{540, 2, 1.0f}, OnScreenCase{540, 5, 1.0f},
		OnScreenCase{540, 6, 1.0f}, OnScreenCase{640, 1, 1.0f}, OnScreenCase{640, 4, 1.0f},
		OnScreenCase{640, 6, 1.0f}, OnScreenCase{640, 3, 0.5f}));

TEST_F(GameHud, TheJointAreaLiesMidwayAndIsHitTestedOnlyWithBothButtonsShown)
{
	EXPECT_EQ(Button(eHudButtonJoint).fY, 479.5f);
	EXPECT_EQ(Button(eHudButtonJoint).nFlags & k_nHudButtonNoHitTest, 0u);
	// The placing shows the spin-camera button before it looks; a hidden slow-motion button
	// leaves the joint area out of the hit test.
	Button(eHudButtonSlowMo).nFlags |= k_nHudButtonHidden;
	g_game.SetGrabAndSpinButtonPos();
	EXPECT_NE(Button(eHudButtonJoint).nFlags & k_nHudButtonNoHitTest, 0u);
	Button(eHudButtonSlowMo).nFlags &= ~k_nHudButtonHidden;
	g_game.SetGrabAndSpinButtonPos();
	EXPECT_EQ(Button(eHudButtonJoint).nFlags & k_nHudButtonNoHitTest, 0u);
}

TEST_F(GameHud, APressOnTheJointAreaPressesBothButtonsThroughTheCoupling)
{
	// As play does: the two buttons take part in the hit test.
	Button(eHudButtonSlowMo).nFlags &= ~k_nHudButtonNoHitTest;
	Button(eHudButtonSpinCam).nFlags &= ~k_nHudButtonNoHitTest;
	TouchPanel panel;
	panel.entries[3].nX = 20;
	panel.entries[3].nY = 479;
	panel.entries[3].nPressed = 1;
	g_hud.UpdateButtons(panel);
	EXPECT_EQ(Button(eHudButtonJoint).nFlags & 0x4002u, 0x4002u);
	EXPECT_EQ(Button(eHudButtonSlowMo).nFlags & k_nHudButtonPressedDown, 0u);
	g_hud.CoupleJointArea();
	EXPECT_NE(Button(eHudButtonSlowMo).nFlags & k_nHudButtonPressedDown, 0u);
	EXPECT_NE(Button(eHudButtonSpinCam).nFlags & k_nHudButtonPressedDown, 0u);
	EXPECT_EQ(Hud_GetButtonTouchMask(eHudButtonJoint), 0x8u);
	EXPECT_EQ(Hud_GetButtonTouchMask(eHudButtonSpinCam), 0u);
	EXPECT_EQ(Hud_GetButtonTouchMask(11), 0u);
	EXPECT_EQ(Hud_GetButtonTouchMask(-1), 0u);
}

TEST_F(GameHud, EitherButtonNewlyPressedPressesTheJointArea)
{
	for (int eButton : {eHudButtonSlowMo, eHudButtonSpinCam})
	{
		for (int b : {eHudButtonSlowMo, eHudButtonSpinCam, eHudButtonJoint})
			Button(b).nFlags &= ~(k_nHudButtonPressedDown | k_nHudButtonHeld);
		// Held but pressed down earlier and let go of the press: not new.
		Button(eButton).nFlags |= k_nHudButtonHeld;
		g_hud.CoupleJointArea();
		EXPECT_EQ(Button(eHudButtonJoint).nFlags & k_nHudButtonPressedDown, 0u) << eButton;
		Button(eButton).nFlags |= k_nHudButtonPressedDown;
		g_hud.CoupleJointArea();
		EXPECT_NE(Button(eHudButtonJoint).nFlags & k_nHudButtonPressedDown, 0u) << eButton;
	}
}

}
