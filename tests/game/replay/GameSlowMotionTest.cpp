/*
 * Runs 16 ms frames through Game::Update and checks when they are played in slow motion. There are
 * two ways in: holding the slow-motion button, or the joint button that engages it, and an
 * automatic trigger that fires during a trick in the air once the option and its switch are on.
 * The button is read after a frame's time is worked out, so it acts one frame late, while the
 * automatic trigger acts in the same frame. The later tests cover the game modes and the time
 * after a rewind in which neither a press nor the flag may slow the game.
 */
#include "game/replay/GameSlowMotion.h"

#include <gtest/gtest.h>

#include <string>

#include "game/FirstPlayFrame.h"
#include "board/DurorTouch.h"
#include "board/TrickState.h"
#include "game/control/BoardControl.h"
#include "game/frame/Game.h"
#include "game/frame/GameFrame.h"
#include "game/frame/GameStep.h"
#include "game/hud/Hud.h"
#include "game/hud/LoadScreen.h"
#include "game/frame/OptionsFile.h"
#include "ui/PackedImageCoords.inc"

namespace
{

// Free skating in play after start-up, the slow-motion state as a fresh run has it, and the
// game's buttons standing on their own (no HUD drawn).
class GameSlowMotion : public ::testing::Test
{
protected:
	void SetUp() override
	{
		Reset();
		for (int i = 0; i < eHudButtonCount; ++i)
			g_ppHudButtons[i] = &aButtons[i];
	}
	void TearDown() override
	{
		for (HudButton*& pButton : g_ppHudButtons)
			pButton = nullptr;
		Reset();
	}
	// Used by both SetUp and TearDown, so that a test starts from known globals and leaves none of
	// its own behind.
	static void Reset()
	{
		FirstPlayFrame_Reset();
		g_bAutoSlowMotoinEnabled = false;
		g_bAutoSlowMo = false;
		g_bUserSlowMo = false;
		// A held joint button puts the camera into its grab view until the next play step says not.
		g_bGrabMode = false;
		g_bIgnorNextSloMobuttonTriggerUntilReleased = false;
		g_bIsSlowMo = false;
		g_bTrickWasSlowMo = false;
		// The drawing blends the last two steps by this fraction: a later picture would be drawn
		// from between them.
		g_fSlowMoTime = 0.0f;
		g_bRewind = false;
		// More than the 32 ticks slow motion waits after a rewind, even when the tick is 0.
		g_nTimeOfRewindButtonPressOrRelease = -100;
		// Wheels down and no trick: the automatic trigger stays quiet until a test calls
		// FlyInATrick or sets these itself.
		g_nNumWheelsOnGround = 4;
		g_eTrickStart = 0;
		g_bFlickOccured = false;
		g_durorTouchPosFirst.nTouch = -1;
		g_durorTouchPosSecond.nTouch = -1;
		g_trickFlow = TrickFlow();
	}

	HudButton& Button(int eButton) { return aButtons[eButton]; }
	void Hold(int eButton) { Button(eButton).nFlags |= k_nHudButtonHeld | k_nHudButtonPressedDown; }
	void Release(int eButton) { Button(eButton).nFlags &= ~(k_nHudButtonHeld | k_nHudButtonPressedDown); }

	// One 16 ms frame; answers whether it ran in slow motion.
	bool Frame()
	{
		g_game.Update(16);
		return g_bIsSlowMo;
	}

	// The automatic trigger's board: in the air, in a trick, no finger on it.
	static void FlyInATrick()
	{
		g_nNumWheelsOnGround = 0;
		g_eTrickStart = 1;
	}

	HudButton aButtons[eHudButtonCount];
};

}

TEST_F(GameSlowMotion, AHeldButtonSlowsFromTheNextFrameUntilOneFrameAfterItsRelease)
{
	Hold(eHudButtonSlowMo);
	g_trickFlow.bActive = 1;
	EXPECT_FALSE(Frame()) << "the button is read after this frame's time";
	EXPECT_EQ(g_game.nPlayTick, 1);
	EXPECT_TRUE(g_bUserSlowMo);
	EXPECT_TRUE(g_bIgnorNextSloMobuttonTriggerUntilReleased);

	// A step every fourth frame; in between the renderer blends by the fraction played.
	const float afFraction[] = {0.25f, 0.5f, 0.75f, 0.008f};
	const int anPlayTick[] = {1, 1, 1, 2};
	for (int i = 0; i < 4; ++i)
	{
		EXPECT_TRUE(Frame()) << i;
		EXPECT_NEAR(g_fSlowMoTime, afFraction[i], 1e-4f) << i;
		EXPECT_EQ(g_game.nPlayTick, anPlayTick[i]) << i;
		EXPECT_TRUE(g_bTrickWasSlowMo);
		// Rewinding is locked while the game is slow and released with the first frame at full
		// speed, as the end of the test checks.
		EXPECT_TRUE(g_bDisableRewind);
	}
	EXPECT_EQ(g_trickFlow.bActive, 0) << "slow motion finishes a running flow";

	Release(eHudButtonSlowMo);
	EXPECT_TRUE(Frame()) << "the release is read after this frame's time";
	EXPECT_FALSE(g_bUserSlowMo);
	EXPECT_FALSE(g_bIgnorNextSloMobuttonTriggerUntilReleased);
	EXPECT_TRUE(Frame()) << "one frame after the release";
	EXPECT_FALSE(Frame());
	EXPECT_EQ(g_fSlowMoTime, 0.0f);
	EXPECT_FALSE(g_bDisableRewind);
}

TEST_F(GameSlowMotion, TheJointButtonEngagesBothButtonsAndSlowsTheGame)
{
	// The first frame passes the press on to both buttons; the slow-motion button is read too late
	// for that frame, so only the second one is slow.
	Hold(eHudButtonJoint);
	Frame();
	EXPECT_TRUE(Button(eHudButtonSlowMo).nFlags & k_nHudButtonPressedDown);
	EXPECT_TRUE(Button(eHudButtonSpinCam).nFlags & k_nHudButtonPressedDown);
	EXPECT_TRUE(Frame());

	// Hidden spin camera: the joint button takes no touches and engages nothing.
	Button(eHudButtonSlowMo) = HudButton();
	Button(eHudButtonSpinCam) = HudButton();
	Button(eHudButtonSpinCam).nFlags |= k_nHudButtonHidden;
	Frame();
	EXPECT_TRUE(Button(eHudButtonJoint).nFlags & k_nHudButtonNoHitTest);
	EXPECT_FALSE(Button(eHudButtonSlowMo).nFlags & k_nHudButtonPressedDown);
	EXPECT_FALSE(Button(eHudButtonSpinCam).nFlags & k_nHudButtonPressedDown);

	// Shown again, the joint button takes touches.
	Button(eHudButtonSpinCam).nFlags &= ~k_nHudButtonHidden;
	Release(eHudButtonJoint);
	Frame();
	EXPECT_FALSE(Button(eHudButtonJoint).nFlags & k_nHudButtonNoHitTest);
}

// With the option on, the button is a switch: the first click turns the automatic slow motion on
// and the second turns it off, each with its own picture.
TEST_F(GameSlowMotion, WithTheOptionOnAClickSwitchesTheAutomaticSlowMotionAndItsPicture)
{
	g_bAutoSlowMotoinEnabled = true;
	const PackedImageCoords* apExpected[] = {&g_packedImageCoords_hudButtonSlowMoOn, &g_packedImageCoords_hudButtonSlowMoOff};
	for (int i = 0; i < 2; ++i)
	{
		Button(eHudButtonSlowMo).nFlags |= k_nHudButtonClicked;
		Button(eHudButtonSlowMo).nTouchMask = 1;
		Frame();
		EXPECT_EQ(g_bAutoSlowMo, i == 0);
		const HudButton& button = Button(eHudButtonSlowMo);
		// The click and the touch are used up by the frame; a click left standing would switch
		// back on the next one.
		EXPECT_FALSE(button.nFlags & k_nHudButtonClicked);
		EXPECT_EQ(button.nTouchMask, 0u);
		EXPECT_EQ(button.fImageLeft, float(apExpected[i]->nLeft));
		EXPECT_EQ(button.fImageTop, float(apExpected[i]->nTop));
		EXPECT_EQ(button.fImageBottom, float(apExpected[i]->nBottom));
		EXPECT_EQ(button.fRadius, 32.0f);
	}
	// With the option on, holding the button is no slow motion.
	Hold(eHudButtonSlowMo);
	// This frame only reads the button. The result that counts is the next frame's, the first that
	// a held button could slow.
	Frame();
	EXPECT_FALSE(Frame());
}

// One state of the board for the automatic trigger. nFingerSlot is put into the second finger's
// nTouch, where -1 means no finger; bSwitchedOn is the switch, as the option itself is on in every
// case.
struct AutoTriggerCase
{
	const char* szName;
	int32_t nWheels;
	int32_t eTrickStart;
	int32_t nFingerSlot;
	bool bFlick;
	bool bSwitchedOn;
	bool bSlow;
};

class GameSlowMotionTrigger : public GameSlowMotion, public ::testing::WithParamInterface<AutoTriggerCase>
{
};

TEST_P(GameSlowMotionTrigger, StartsOnlyInAFreeTrick)
{
	const AutoTriggerCase& c = GetParam();
	g_bAutoSlowMotoinEnabled = true;
	g_bAutoSlowMo = c.bSwitchedOn;
	g_nNumWheelsOnGround = c.nWheels;
	g_eTrickStart = c.eTrickStart;
	g_durorTouchPosSecond.nTouch = c.nFingerSlot;
	g_bFlickOccured = c.bFlick;
	// A single frame is enough, because the trigger is judged before the frame's time is worked
	// out.
	EXPECT_EQ(Frame(), c.bSlow);
}

// Each failing case differs from InTheAir in one condition. The last one shows the exception: a
// finger on the board does not stop the trigger once a flick has occurred.
INSTANTIATE_TEST_SUITE_P(Cases, GameSlowMotionTrigger,
	::testing::Values(AutoTriggerCase{"InTheAir", 0, 1, -1, false, true, true},
		AutoTriggerCase{"SwitchedOff", 0, 1, -1, false, false, false},
		AutoTriggerCase{"OneWheelDown", 1, 1, -1, false, true, false},
		AutoTriggerCase{"NoTrick", 0, 0, -1, false, true, false},
		AutoTriggerCase{"FingerOnTheBoard", 0, 1, 2, false, true, false},
		AutoTriggerCase{"FingerOnTheBoardAfterAFlick", 0, 1, 2, true, true, true}),
	[](const ::testing::TestParamInfo<AutoTriggerCase>& info) { return std::string(info.param.szName); });

TEST_F(GameSlowMotion, TheAutomaticSlowMotionLastsATenthOfASecondBeyondItsTrigger)
{
	g_bAutoSlowMotoinEnabled = true;
	g_bAutoSlowMo = true;
	FlyInATrick();
	EXPECT_TRUE(Frame());
	g_nNumWheelsOnGround = 4;
	int nSlowAfter = 0;
	// The limit of 100 ends the loop if slow motion never stops.
	while (Frame() && nSlowAfter < 100)
		++nSlowAfter;
	// 0.1 s owed, 16 ms a frame: the frames that still start with some owed.
	EXPECT_EQ(nSlowAfter, 7);
}

struct NeverCase
{
	const char* szName;
	GameMode eGameMode;
	GameType eGameType;
	bool bRewind;
	int32_t nTicksSinceRewind;
};

class GameSlowMotionNever : public GameSlowMotion, public ::testing::WithParamInterface<NeverCase>
{
};

TEST_P(GameSlowMotionNever, HoldingTheButtonDoesNothing)
{
	const NeverCase& c = GetParam();
	g_game.nTick = 1000;
	g_eGameMode = c.eGameMode;
	g_eGameType = c.eGameType;
	g_bRewind = c.bRewind;
	g_nTimeOfRewindButtonPressOrRelease = 1000 - c.nTicksSinceRewind;
	// Set directly instead of holding the button, so that the one update below would already be
	// slow if nothing stood against it.
	g_bUserSlowMo = true;
	g_game.Update(16);
	EXPECT_FALSE(g_bIsSlowMo);
	EXPECT_FALSE(g_bTrickWasSlowMo);
	EXPECT_EQ(g_fSlowMoTime, 0.0f);
}

// Each case has one thing that forbids slow motion; the others keep 100 ticks since the rewind.
// The last stands at 31 ticks, one short of the wait.
INSTANTIATE_TEST_SUITE_P(Cases, GameSlowMotionNever,
	::testing::Values(NeverCase{"Challenge", eGameModePlay, eGameTypeChallenge, false, 100},
		NeverCase{"Mission", eGameModePlay, eGameTypeMission, false, 100},
		NeverCase{"Replay", eGameModePlay, eGameTypeReplay, false, 100},
		NeverCase{"Menus", eGameModeMenus, eGameTypeFreeSkate, false, 100},
		NeverCase{"Rewinding", eGameModePlay, eGameTypeFreeSkate, true, 100},
		NeverCase{"JustAfterARewind", eGameModePlay, eGameTypeFreeSkate, false, 31}),
	[](const ::testing::TestParamInfo<NeverCase>& info) { return std::string(info.param.szName); });

TEST_F(GameSlowMotion, StartsAgain32TicksAfterARewind)
{
	g_game.nTick = 1000;
	// The first tick at which slow motion is allowed again, next to the 31 ticks of
	// JustAfterARewind.
	g_nTimeOfRewindButtonPressOrRelease = 1000 - k_nSlowMoAfterRewindTicks;
	g_bUserSlowMo = true;
	g_game.Update(16);
	EXPECT_TRUE(g_bIsSlowMo);
}
