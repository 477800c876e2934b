/*
 * Checks how the HUD's buttons act on the game by running its step functions against the real
 * globals and reading those globals back. A test sets flags on a button or moves a finger in the
 * touch panel, calls one step, then looks at the respawn count, game mode, top screen, camera or
 * messages. Because that state is global, the base fixture resets it before and after a test, and
 * the tests put back by hand what the reset does not cover. The alert button's tests add a world
 * overlay on top of that fixture.
 */
#include "game/hud/HudActions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "screens/ScreenFixture.h"
#include "board/BoardContactRecords.h"
#include "board/Skateboard.h"
#include "game/camera/Camera.h"
#include "game/control/BoardControl.h"
#include "game/control/TouchPanel.h"
#include "game/frame/GameFrame.h"
#include "game/frame/OptionsFile.h"
#include "game/missions/MissionState.h"
#include "game/missions/PlayerPositionBackup.h"
#include "game/park/Signage.h"
#include "game/park/WorldOverlay.h"
#include "game/progress/GlobalStats.h"
#include "game/replay/Replay.h"
#include "online/VlServer.h"
#include "online/VlServerReplies.h"
#include "online/YouTube.h"
#include "platform/MainQueue.h"
#include "screens/ScreenFactories.h"
#include "screens/UiFormMissions.h"
#include "screens/UiFormReplayEdit.h"
#include "screens/online/UiFormNews.h"
#include "support/FakeTransport.h"
#include "support/TempFolders.h"
#include "ui/PackedImageCoords.h"
#include "ui/VideoOverlay.h"
#include "world/WorldInfo.h"

namespace
{

// Kept at namespace scope because the listener is a plain function with no object of its own;
// SetUp empties it so one test never sees another's messages.
std::vector<std::wstring> s_messages;

void RecordMessage(const wchar_t* szText, int, void*)
{
	// The text is copied into a wstring, so a later comparison does not depend on how long the
	// caller's buffer lives.
	s_messages.emplace_back(szText);
}

// Free skating in play, ten seconds into the run, with the game's buttons standing on their own
// (their flags set by the tests as the HUD's hit test would), a camera and the UI manager.
class HudActions : public ScreenFixture
{
protected:
	// The base fixture is set up first and taken down last, so the buttons, camera and listener
	// are in place only while it stands.
	void SetUp() override
	{
		ScreenFixture::SetUp();
		// The global table points into this fixture's own array, which dies with the test.
		// TearDown has to null the entries again, or later code would follow pointers to a
		// destroyed object.
		for (int i = 0; i < eHudButtonCount; ++i)
			g_ppHudButtons[i] = &aButtons[i];
		g_pCamera = &camera;
		g_hud = Hud();
		Hud_SetMessageListener(RecordMessage, nullptr);
		s_messages.clear();
		ResetPlay();
	}
	void TearDown() override
	{
		Hud_SetMessageListener(nullptr, nullptr);
		for (HudButton*& pButton : g_ppHudButtons)
			pButton = nullptr;
		g_pCamera = nullptr;
		ResetPlay();
		ScreenFixture::TearDown();
	}

	// Called before and after each test, and also in the middle of one to return from the menus to
	// play. It leaves the button flags, the camera object, the open forms and the recorded
	// messages alone, so a caller that needs those cleared must do it itself.
	static void ResetPlay()
	{
		g_eGameMode = eGameModePlay;
		g_eGameType = eGameTypeFreeSkate;
		g_eCurrentWorld = 0;
		g_missionState = MissionState();
		g_fReadySetGoTime = 0.0f;
		// With the last respawn at 0 this makes ten seconds since a respawn, so a reset tap is not
		// too soon unless a test says so.
		g_fLevelTime = 10.0f;
		g_fLastRespawnTime = 0.0f;
		g_nNumRespawns = 0;
		// Well above zero, so that tests can place an earlier contact by subtracting from it, such
		// as tick 979 for a gap of 21.
		g_game.nPlayTick = 1000;
		g_game.bCrashed = 0;
		g_game.fCrashTime = 0.0f;
		g_game.nDeviceKind = 0;
		g_game.pReplay = nullptr;
		g_touchPanel = TouchPanel();
		g_nNumWheelsOnGround = 0;
		g_bCollisionOccured = false;
		g_bGrabMode = false;
		g_bRespawnCollisionPolygonHit = false;
		g_nAttributeRespawnDelayedLastHitTick = 0;
		g_nAttributeRespawnDelayedTimer = 0;
		s_fResetTime = 0.0f;
		g_spinner.bVisible = 0;
		g_spinner.fProgress = 0.0f;
		g_bCheckNews = false;
		g_newsBox = NewsBox();
		// Lower than the ids the news tests use, so that any item counts as newer until a test
		// sets a last id of its own.
		g_globalStats.nLastNewsId = -1;
		g_postStateDataArray[eVlServerPost_GetNews].eState = eVlServerPostState_Idle;
		g_bGoIntoTutorialWhenCameraSettles = false;
		g_bResumeTutorial = false;
		UiFormNews::s_bExitToGame = false;
		UiFormReplayEdit::s_bExitToGame = false;
		g_fTotalAmmountDeckRoatedWithFeetWhileInAir = 0.0f;
		g_buffer.nFrames = 0;
	}

	HudButton& Button(HudButtonId eId) { return aButtons[eId]; }
	// The flag stays up until a handler takes it. The touch mask has one bit per finger entry, so
	// 1 stands for entry 0.
	void Click(HudButtonId eId)
	{
		Button(eId).nFlags |= k_nHudButtonClicked;
		Button(eId).nTouchMask = 1;
	}
	// Call it once before each step. The old held bit moves into the was-held bit before the new
	// one is set, so the first call reads as a fresh press and the second as a button held on from
	// the step before.
	void Hold(HudButtonId eId)
	{
		HudButton& button = Button(eId);
		button.nFlags = (button.nFlags & ~k_nHudButtonWasHeld) | ((button.nFlags & k_nHudButtonHeld) ? k_nHudButtonWasHeld : 0)
			| k_nHudButtonHeld | k_nHudButtonPressedDown;
	}
	// The opposite edge: the first call after a hold leaves only the was-held bit, which marks the
	// step of letting go, and a second call clears that too. The old state has to be read before
	// the flags are masked.
	void Release(HudButtonId eId)
	{
		HudButton& button = Button(eId);
		const uint32_t nWas = (button.nFlags & k_nHudButtonHeld) ? k_nHudButtonWasHeld : 0;
		button.nFlags = (button.nFlags & ~(k_nHudButtonHeld | k_nHudButtonPressedDown | k_nHudButtonWasHeld)) | nWas;
	}
	static bool Clicked(const HudButton& button) { return (button.nFlags & k_nHudButtonClicked) != 0; }

	// Screens are told apart by the address of the factory that made them; null means no form is
	// open.
	UiFormFactory* TopScreen() const
	{
		const UiForm* pForm = pManager->GetTopForm();
		return pForm ? pForm->pIdentity : nullptr;
	}

	HudButton aButtons[eHudButtonCount];
	Camera camera;
};

enum class TapOutcome { eNothing, eRespawn, eMissionRestart };

struct ResetTapCase
{
	const char* szName;
	GameType eType;
	int32_t nMission;
	// Seconds since the last respawn, taken off the level time of 10: a value of 2.0 puts the last
	// respawn at 8.0.
	float fSinceRespawn;
	TapOutcome eOutcome;
};

class ResetTap : public HudActions, public ::testing::WithParamInterface<ResetTapCase> {};

TEST_P(ResetTap, RespawnsOnceTheLastRespawnIsTwoSecondsOld)
{
	const ResetTapCase& c = GetParam();
	g_eGameType = c.eType;
	g_missionState.nMission = c.nMission;
	g_fLastRespawnTime = g_fLevelTime - c.fSinceRespawn;
	Click(eHudButtonReset);
	HudActions_UpdateButtons(g_game);
	EXPECT_FALSE(Clicked(Button(eHudButtonReset))) << "the click is taken in every case";
	// Taking the click also lets go of the finger, so the same touch does not stay tied to the
	// button.
	EXPECT_EQ(Button(eHudButtonReset).nTouchMask, 0u);
	EXPECT_EQ(g_nNumRespawns, c.eOutcome == TapOutcome::eRespawn ? 1 : 0);
	EXPECT_EQ(g_missionState.nState, c.eOutcome == TapOutcome::eMissionRestart ? 2 : 0) << "the mission starts again";
	// No case has zero seconds since the respawn, so the two times differ before the step and can
	// be equal afterwards only if the step itself changed them.
	EXPECT_EQ(g_fLastRespawnTime == g_fLevelTime, c.eOutcome != TapOutcome::eNothing);
}

// The values sit on both sides of each limit: 2.0 seconds is enough and 1.9 is not, mission 4 is
// still a tutorial and mission 5 is not. Missions count from 0.
INSTANTIATE_TEST_SUITE_P(Taps, ResetTap, ::testing::Values(
	ResetTapCase{"FreeSkate", eGameTypeFreeSkate, 0, 2.0f, TapOutcome::eRespawn},
	ResetTapCase{"FreeSkateTooSoon", eGameTypeFreeSkate, 0, 1.9f, TapOutcome::eNothing},
	// Park 0's first five missions are its tutorials: a tap puts the board back, the lesson goes on.
	ResetTapCase{"TutorialMission", eGameTypeMission, 4, 3.0f, TapOutcome::eRespawn},
	ResetTapCase{"TutorialMissionTooSoon", eGameTypeMission, 0, 0.5f, TapOutcome::eNothing},
	ResetTapCase{"Mission", eGameTypeMission, 5, 2.5f, TapOutcome::eMissionRestart},
	ResetTapCase{"MissionTooSoon", eGameTypeMission, 5, 1.0f, TapOutcome::eNothing}),
	[](const ::testing::TestParamInfo<ResetTapCase>& info) { return std::string(info.param.szName); });

TEST_F(HudActions, ResetTapWaitsForTheCountdown)
{
	g_fReadySetGoTime = 1.0f;
	Click(eHudButtonReset);
	HudActions_UpdateButtons(g_game);
	EXPECT_EQ(g_nNumRespawns, 0);
	EXPECT_TRUE(Clicked(Button(eHudButtonReset))) << "kept for after the countdown";
}

TEST_F(HudActions, HoldingResetAfterTheCountdownOpensTheResetMenu)
{
	g_fReadySetGoTime = 1.0f;
	// 100 steps are more than the 63 that open the menu once the countdown is over, so any hold
	// time counted here would show.
	for (int n = 0; n < 100; ++n)
	{
		Hold(eHudButtonReset);
		HudActions_UpdateButtons(g_game);
	}
	EXPECT_EQ(s_fResetTime, 0.0f);
	EXPECT_FALSE(g_spinner.bVisible) << "nothing during the countdown";

	g_fReadySetGoTime = 0.0f;
	// A step is 0.016 seconds, so 62 steps make 0.992 and the 63rd, taken below, makes 1.008. The
	// menu must stay closed through the first 62. The spinner's progress runs one step behind,
	// because the step that shows it also sets it back to zero.
	for (int n = 1; n <= 62; ++n)
	{
		Hold(eHudButtonReset);
		HudActions_UpdateButtons(g_game);
		ASSERT_TRUE(g_spinner.bVisible) << "step " << n;
		ASSERT_EQ(g_eGameMode, eGameModePlay) << "step " << n;
	}
	EXPECT_EQ(g_spinner.nX, 320);
	EXPECT_EQ(g_spinner.nY, 480);
	EXPECT_NEAR(g_spinner.fProgress, 61 * 0.016f, 1e-4f) << "restarted when it appeared, then counted";

	// The button is both clicked and held on the step that opens the menu. Ten seconds have passed
	// since the last respawn, so the click would count as a tap if the hold did not use it up
	// first.
	Click(eHudButtonReset);
	Hold(eHudButtonReset);
	HudActions_UpdateButtons(g_game);
	EXPECT_EQ(g_eGameMode, eGameModeMenus);
	EXPECT_EQ(TopScreen(), &FormFactory_Reset);
	EXPECT_FALSE(Clicked(Button(eHudButtonReset)));
	EXPECT_FALSE(g_spinner.bVisible);
	EXPECT_EQ(s_fResetTime, 0.0f);
	EXPECT_EQ(g_nNumRespawns, 0) << "the hold is not also a tap";
}

TEST_F(HudActions, ReleasingResetEarlyHidesTheSpinner)
{
	// 30 steps are 0.48 seconds, under half of what the menu needs, so the spinner is showing but
	// nothing has opened.
	for (int n = 0; n < 30; ++n)
	{
		Hold(eHudButtonReset);
		HudActions_UpdateButtons(g_game);
	}
	ASSERT_TRUE(g_spinner.bVisible);
	Release(eHudButtonReset);
	HudActions_UpdateButtons(g_game);
	EXPECT_FALSE(g_spinner.bVisible);
	EXPECT_EQ(s_fResetTime, 0.0f);
	EXPECT_EQ(g_eGameMode, eGameModePlay);
}

TEST_F(HudActions, HoldingResetOutsideFreeSkatingDoesNothing)
{
	g_eGameType = eGameTypeMission;
	// Long enough to have opened the menu in free skating, which leaves the game type as the
	// reason that nothing happens.
	for (int n = 0; n < 100; ++n)
	{
		Hold(eHudButtonReset);
		HudActions_UpdateButtons(g_game);
	}
	EXPECT_FALSE(g_spinner.bVisible);
	EXPECT_EQ(g_eGameMode, eGameModePlay);
}

struct CameraCycleCase
{
	// Without all views the cycle jumps from 3 to 8 and leaves out 4 to 7; both cycles return to 0
	// after 8.
	bool bAllViews;
	std::vector<int32_t> views;   // visited from view 0
};

class CameraButton : public HudActions, public ::testing::WithParamInterface<CameraCycleCase> {};

TEST_P(CameraButton, CyclesTheViewsAndKeepsTheChoice)
{
	camera.bAllViews = GetParam().bAllViews;
	camera.nView = 0;
	for (int32_t nExpected : GetParam().views)
	{
		// Any value but zero would do: it lets the check below see that a change of view starts
		// the count again.
		camera.nUpdateCount = 5;
		Click(eHudButtonCamera);
		HudActions_CameraButton(g_game);
		ASSERT_EQ(camera.nView, nExpected);
		EXPECT_EQ(camera.nUpdateCount, 0);
		EXPECT_FALSE(Clicked(Button(eHudButtonCamera)));

		// Overwritten so that the right value can come only from the file. Reading it back after
		// every click shows that each change is saved at once, not just the last.
		g_game.nCameraMode = -1;
		ASSERT_TRUE(OptionsFile_Read());
		EXPECT_EQ(g_game.nCameraMode, nExpected) << "the options file holds the view";
	}
	// Both lists end at view 0, so one expected value serves both cases.
	HudActions_CameraButton(g_game);
	EXPECT_EQ(camera.nView, 0) << "no click, no change";
}

INSTANTIATE_TEST_SUITE_P(Views, CameraButton, ::testing::Values(
	CameraCycleCase{false, {1, 2, 3, 8, 0}},
	CameraCycleCase{true, {1, 2, 3, 4, 5, 6, 7, 8, 0}}));

struct SpinCase
{
	float fSpin;          // the camera's spin before the step
	int32_t nDrag;        // HUD units the finger moved down this step
	// Spin stops at 4 in either direction: 3.8 with a drag of 60 ends at 4.0, and -3.8 with -60 at
	// -4.0. A drag is not simply added to a spin already running, as 2.0 with a drag worth 1.5
	// ends at 2.5.
	float fSpinAfter;
	bool bSpins;          // the grab view's alignment lets go
	bool bGrabs;
};

class SpinButton : public HudActions, public ::testing::WithParamInterface<SpinCase> {};

TEST_P(SpinButton, FollowsAFingerDraggedOnTheButton)
{
	const SpinCase& c = GetParam();
	camera.fSpinSpeed = c.fSpin;
	// A value that is neither 0 nor 1, so both outcomes can be told apart: kept as it was, or
	// cleared by the spin.
	camera.fGrabAlign = 0.7f;
	// Entry 2 goes with bit 2 of the button's touch mask below. Using an entry other than the
	// first shows that the finger is found through the mask.
	TouchPanelEntry& finger = g_touchPanel.entries[2];
	finger.nPressed = 1;
	finger.nPressX = 40;   // by the left edge: no grab view needed
	finger.nPressY = 500;
	// The drag is the difference between this step's position and the previous one. The press
	// starts at the same height, so the whole travel of the finger equals this one step.
	finger.nPreviousY = 500;
	finger.nY = 500 + c.nDrag;
	Button(eHudButtonSpinCam).nTouchMask = 1u << 2;
	Hold(eHudButtonSpinCam);

	HudActions_UpdateButtons(g_game);
	EXPECT_NEAR(camera.fSpinSpeed, c.fSpinAfter, 1e-5f);
	EXPECT_EQ(camera.fGrabAlign, c.bSpins ? 0.0f : 0.7f);
	EXPECT_EQ(g_bGrabMode, c.bGrabs);
}

// Phone: 0.025 of spin per unit, so a drag of 20 units is 0.5.
INSTANTIATE_TEST_SUITE_P(Drags, SpinButton, ::testing::Values(
	SpinCase{0.0f, 0, 0.0f, false, true},
	SpinCase{0.0f, 20, 0.0f, false, true},       // too little to start a spin: still a grab
	SpinCase{0.0f, 60, 1.5f, true, false},
	SpinCase{2.0f, 2, 2.0f, true, true},         // a small drag keeps a fast spin (m crosses 0)
	SpinCase{2.0f, 60, 2.5f, true, false},
	SpinCase{3.8f, 60, 4.0f, true, false},
	SpinCase{-3.8f, -60, -4.0f, true, false}));

TEST_F(HudActions, TabletsAndATouchingBoardSpinTwiceAsFast)
{
	struct Case { int32_t nDeviceKind; int32_t nWheels; float fSpin; };
	// 60 units at 0.025 make 1.5. A tablet doubles that to 3.0, and so do wheels on the ground;
	// both together would give 6.0, which the limit cuts to 4.0.
	for (const Case& c : {Case{0, 0, 1.5f}, Case{2, 0, 3.0f}, Case{0, 4, 3.0f}, Case{2, 4, 4.0f}})
	{
		// The spin and the finger's positions are written again on each pass, so every case starts
		// from rest with the same drag of 60 and owes nothing to the one before.
		camera.fSpinSpeed = 0.0f;
		g_game.nDeviceKind = c.nDeviceKind;
		g_nNumWheelsOnGround = c.nWheels;
		TouchPanelEntry& finger = g_touchPanel.entries[0];
		finger.nPressed = 1;
		finger.nPressX = 600;   // by the right edge
		finger.nPreviousY = 100;
		finger.nPressY = 100;
		finger.nY = 160;
		Button(eHudButtonSpinCam).nTouchMask = 1;
		HudActions_UpdateButtons(g_game);
		EXPECT_NEAR(camera.fSpinSpeed, c.fSpin, 1e-5f) << c.nDeviceKind << " " << c.nWheels;
	}
}

TEST_F(HudActions, AFingerAwayFromTheEdgesSpinsOnlyInTheGrabView)
{
	TouchPanelEntry& finger = g_touchPanel.entries[0];
	finger.nPressed = 1;
	// Between the two edges used elsewhere, at 40 and 600, so the place of the press alone does
	// not allow a spin.
	finger.nPressX = 300;
	finger.nPreviousY = 100;
	finger.nPressY = 100;
	finger.nY = 160;
	Button(eHudButtonSpinCam).nTouchMask = 1;
	HudActions_UpdateButtons(g_game);
	EXPECT_EQ(camera.fSpinSpeed, 0.0f);
	// Halfway into the grab view is already enough. The previous height is set again so that the
	// second step sees the full drag of 60 as well.
	camera.fGrabBlend = 0.5f;
	finger.nPreviousY = 100;
	HudActions_UpdateButtons(g_game);
	EXPECT_NEAR(camera.fSpinSpeed, 1.5f, 1e-5f);
}

TEST_F(HudActions, GrabModeNeedsAHeldEngagedButtonAndAStandingRider)
{
	Hold(eHudButtonJoint);
	HudActions_UpdateButtons(g_game);
	EXPECT_TRUE(g_bGrabMode) << "the combined button grabs";
	g_game.bCrashed = 1;
	HudActions_UpdateButtons(g_game);
	EXPECT_FALSE(g_bGrabMode) << "not after a bail";
	EXPECT_NEAR(g_game.fCrashTime, 0.016f, 1e-6f);
	// The rider stands again and the combined button is let go before the slow motion button is
	// held, so neither a bail nor a leftover hold can explain the result.
	g_game.bCrashed = 0;
	Release(eHudButtonJoint);
	Hold(eHudButtonSlowMo);
	HudActions_UpdateButtons(g_game);
	EXPECT_FALSE(g_bGrabMode) << "slow motion alone does not grab";
}

TEST_F(HudActions, AContactEndsTheAirRotationAndMarksALanding)
{
	g_fTotalAmmountDeckRoatedWithFeetWhileInAir = 3.0f;
	// 21 ticks before the current tick of 1000. A contact counts as a landing when the gap is more
	// than 20, so 979 is the latest tick that still makes one.
	camera.nContactTick = 979;
	HudActions_UpdateButtons(g_game);
	EXPECT_EQ(g_fTotalAmmountDeckRoatedWithFeetWhileInAir, 3.0f) << "in the air nothing changes";
	EXPECT_EQ(camera.nContactTick, 979u);

	g_bCollisionOccured = true;
	HudActions_UpdateButtons(g_game);
	EXPECT_EQ(g_fTotalAmmountDeckRoatedWithFeetWhileInAir, 0.0f);
	EXPECT_EQ(camera.bContactAfterAir, 1) << "21 steps after the last contact";
	EXPECT_EQ(camera.nContactTick, 1000u);

	// Cleared by hand to see whether the step sets it again. The last contact is now at tick 1000,
	// so tick 1020 gives a gap of exactly 20, one short of a landing.
	camera.bContactAfterAir = 0;
	g_game.nPlayTick = 1020;
	HudActions_UpdateButtons(g_game);
	EXPECT_EQ(camera.bContactAfterAir, 0) << "20 steps are not yet a flight";
}

TEST_F(HudActions, PauseSavesTheWearAndOpensTheMainMenu)
{
	// Static because the lambda below becomes a plain function pointer and cannot capture a local.
	// It therefore outlives the test and has to be emptied at the start of each run.
	static std::vector<int> s_syncs;
	s_syncs.clear();
	const auto pfnSavedSync = Stats::s_pfnSyncronizeWithCloud;
	Stats::s_pfnSyncronizeWithCloud = [](Stats&, int nReason) { s_syncs.push_back(nReason); };
	const int64_t nUserBefore = VlServer_nUserId;
	const int32_t nSlotBefore = g_stats.nCurrentBoardSlot;
	// The user id is part of the wear file's name, so fixing it here tells the test which file to
	// look for.
	VlServer_nUserId = 42;
	g_stats.nCurrentBoardSlot = 12;
	g_pSkateboard = new Skateboard(nullptr, 4);
	Click(eHudButtonPause);
	HudActions_UpdateButtons(g_game);
	char szName[Skateboard::k_nFileNameSize];
	Skateboard::WearFileName(42, 0, szName);
	EXPECT_TRUE(std::filesystem::exists(temp.sDocuments + "/" + szName)) << szName;
	EXPECT_EQ(g_eGameMode, eGameModeMenus);
	EXPECT_EQ(TopScreen(), &FormFactory_Main);
	EXPECT_FALSE(Clicked(Button(eHudButtonPause)));
	// Comparing the whole list checks the number of syncs as well as the reason: exactly one, with
	// reason 3.
	EXPECT_EQ(s_syncs, std::vector<int>{3});
	// The checks above are EXPECTs, which go on after a failure, so the hook, board, user id and
	// slot are put back even when one of them fails.
	Stats::s_pfnSyncronizeWithCloud = pfnSavedSync;
	delete g_pSkateboard;
	g_pSkateboard = nullptr;
	VlServer_nUserId = nUserBefore;
	g_stats.nCurrentBoardSlot = nSlotBefore;
}

struct InstantReplayCase
{
	const char* szName;
	bool bReplayStore;
	GameType eType;
	int32_t nFrames;
	bool bOpens;
};

class InstantReplay : public HudActions, public ::testing::WithParamInterface<InstantReplayCase> {};

// The editor takes the game over and runs one frame of it as it opens: what that frame and the
// editor's opening leave in the game's state goes back as it was.
struct EditorOpeningUndone
{
	// Done in a destructor so that it happens however the test body ends. The replay's pause flag
	// is the exception among these: it is set to 0 and not to a saved value.
	~EditorOpeningUndone()
	{
		g_nFirstUpdate = nFirstUpdate;
		g_gameFrameTimes = times;
		g_game.nTick = nTick;
		g_game.runClockBackup = clock;
		g_playerPosBackUp = backup;
		g_v3ReplayStartPos = v3Start;
		g_v3ReplayStartCamPos = v3StartCamera;
		g_eaReplayStartAngles = startAngles;
		g_bPauseReplay = 0;
	}

	// The members take their values as the object is made, so it has to be created before the test
	// changes anything that it is meant to restore.
	const int32_t nFirstUpdate = g_nFirstUpdate;
	const GameFrameTimes times = g_gameFrameTimes;
	const uint32_t nTick = g_game.nTick;
	const Game::RunClockBackup clock = g_game.runClockBackup;
	const PlayerPositionBackup backup = g_playerPosBackUp;
	const VL::Vec3 v3Start = g_v3ReplayStartPos;
	const VL::Vec3 v3StartCamera = g_v3ReplayStartCamPos;
	const VL::EulerAngles startAngles = g_eaReplayStartAngles;
};

TEST_P(InstantReplay, OpensTheEditorOnARecordedRunOutsideMissions)
{
	const InstantReplayCase& c = GetParam();
	// Declared first, so it is destroyed last, after the replay store.
	const EditorOpeningUndone undone;
	Replay store;
	g_game.pReplay = c.bReplayStore ? &store : nullptr;
	g_eGameType = c.eType;
	g_buffer.nFrames = c.nFrames;
	Click(eHudButtonInstantReplay);
	HudActions_UpdateButtons(g_game);
	EXPECT_FALSE(Clicked(Button(eHudButtonInstantReplay)));
	EXPECT_EQ(g_eGameMode, c.bOpens ? eGameModeMenus : eGameModePlay);
	EXPECT_EQ(TopScreen(), c.bOpens ? &FormFactory_ReplayEdit : nullptr);
	EXPECT_EQ(UiFormReplayEdit::s_bExitToGame, c.bOpens);
}

// A single recorded frame is enough to open. Each of the three refusals breaks one condition and
// keeps the other two, so each condition is shown to matter by itself.
INSTANTIATE_TEST_SUITE_P(Cases, InstantReplay, ::testing::Values(
	InstantReplayCase{"Recorded", true, eGameTypeFreeSkate, 1, true},
	InstantReplayCase{"NothingRecorded", true, eGameTypeFreeSkate, 0, false},
	InstantReplayCase{"NoStore", false, eGameTypeFreeSkate, 10, false},
	InstantReplayCase{"InAMission", true, eGameTypeMission, 10, false}),
	[](const ::testing::TestParamInfo<InstantReplayCase>& info) { return std::string(info.param.szName); });

TEST_F(HudActions, ARespawnPolygonRespawnsWithOnlyTheOutOfBoundsMessage)
{
	// Stands for older messages still on the screen; the count of 1 checked below means they were
	// dropped and only the new one was added.
	g_hud.nMessageCount = 3;
	g_bRespawnCollisionPolygonHit = true;
	g_eGameMode = eGameModeMenus;
	HudActions_OutOfParkRespawn(g_game);
	EXPECT_EQ(g_nNumRespawns, 0) << "only in play";
	EXPECT_TRUE(s_messages.empty());

	// The polygon flag is not set again here: the call made in the menus must have left it
	// standing, so the respawn is put off and not lost.
	g_eGameMode = eGameModePlay;
	HudActions_OutOfParkRespawn(g_game);
	EXPECT_EQ(g_nNumRespawns, 1);
	EXPECT_EQ(s_messages, std::vector<std::wstring>{L"OUT OF BOUNDS"});
	EXPECT_EQ(g_hud.nMessageCount, 1) << "the earlier messages dropped";
	EXPECT_FALSE(g_bRespawnCollisionPolygonHit) << "the respawn starts a clean run";
	HudActions_OutOfParkRespawn(g_game);
	EXPECT_EQ(g_nNumRespawns, 1);
}

TEST_F(HudActions, DelayedRespawnSurfacesRespawnAfter91StepsInARow)
{
	// The contact callback marks the tick of each touch; a gap of 15 ticks starts the count again.
	auto Step = [](bool bTouching) {
		// The tick moves on before the touch is marked one tick back, as a contact from the step
		// just finished. A touching step therefore sees a gap of 1.
		++g_game.nPlayTick;
		if (bTouching)
			g_nAttributeRespawnDelayedLastHitTick = g_game.nPlayTick - 1;
		HudActions_OutOfParkRespawn(g_game);
	};
	// Steps of a shorter gap count on: 70 touching and 13 more make 83.
	for (int n = 0; n < 70; ++n)
		Step(true);
	// The last touch left a gap of 1, so 13 steps without one bring it to 14, still under 15, and
	// the count goes on from 70 to 83. The next step makes it 15 and clears the count.
	for (int n = 0; n < 13; ++n)
		Step(false);
	EXPECT_EQ(g_nAttributeRespawnDelayedTimer, 83);
	Step(false);
	EXPECT_EQ(g_nAttributeRespawnDelayedTimer, 0) << "15 ticks since the last touch";
	EXPECT_EQ(g_nNumRespawns, 0);
	// The count starts again from zero: 90 touching steps do not respawn and the 91st does. Had
	// the 83 been kept, the respawn would have come within the first few steps.
	for (int n = 1; n <= 90; ++n)
	{
		Step(true);
		ASSERT_EQ(g_nNumRespawns, 0) << "step " << n;
	}
	Step(true);
	EXPECT_EQ(g_nNumRespawns, 1);
	EXPECT_EQ(s_messages, std::vector<std::wstring>{L"OUT OF BOUNDS"});
}

struct NewsCase
{
	const char* szName;
	int32_t eState;
	// Compared with a last read id of 5: 7 is newer and opens the news, while 5 itself has been
	// read.
	int32_t nFirstId;
	bool bOpens;
	// True only while the request is still running. A finished or failed request ends the check,
	// whether or not there was anything to show.
	bool bStillPending;
};

class NewsCheck : public HudActions, public ::testing::WithParamInterface<NewsCase> {};

TEST_P(NewsCheck, ShowsNewerNewsOnceItsRequestEnded)
{
	const NewsCase& c = GetParam();
	g_bCheckNews = true;
	g_globalStats.nLastNewsId = 5;
	g_postStateDataArray[eVlServerPost_GetNews].eState = c.eState;
	g_newsBox.nCount = 2;
	g_newsBox.items[0].nId = c.nFirstId;
	HudActions_CheckNewsOrGifts(g_game);
	EXPECT_EQ(g_bCheckNews, c.bStillPending);
	EXPECT_EQ(TopScreen(), c.bOpens ? &FormFactory_News : nullptr);
	EXPECT_EQ(UiFormNews::s_bExitToGame, c.bOpens);
	// Showing the news records the first item's id as read, so the same item does not open again
	// at the next check.
	EXPECT_EQ(g_globalStats.nLastNewsId, c.bOpens ? c.nFirstId : 5);
	// The file is written only when the news is shown, which proves that the new id was saved and
	// not just changed in memory.
	EXPECT_EQ(std::filesystem::exists(temp.sDocuments + "/globalStats.bin"), c.bOpens);
}

INSTANTIATE_TEST_SUITE_P(Replies, NewsCheck, ::testing::Values(
	NewsCase{"Newer", eVlServerPostState_Done, 7, true, false},
	NewsCase{"AlreadyRead", eVlServerPostState_Done, 5, false, false},
	NewsCase{"Failed", eVlServerPostState_Failed, 7, false, false},
	NewsCase{"StillAsking", eVlServerPostState_InProgress, 7, false, true}),
	[](const ::testing::TestParamInfo<NewsCase>& info) { return std::string(info.param.szName); });

TEST_F(HudActions, TheNewsWaitsForFreeSkatingInPlay)
{
	// Everything else is ready for the news to open: the request is done and id 7 is newer than
	// -1. The three calls then meet one obstacle at a time, and each is removed before the next is
	// set.
	g_bCheckNews = true;
	g_postStateDataArray[eVlServerPost_GetNews].eState = eVlServerPostState_Done;
	g_newsBox.nCount = 1;
	g_newsBox.items[0].nId = 7;
	g_eGameType = eGameTypeMission;
	HudActions_CheckNewsOrGifts(g_game);
	g_eGameType = eGameTypeFreeSkate;
	g_bResumeTutorial = true;
	HudActions_CheckNewsOrGifts(g_game);
	g_bResumeTutorial = false;
	g_bGoIntoTutorialWhenCameraSettles = true;
	HudActions_CheckNewsOrGifts(g_game);
	EXPECT_TRUE(g_bCheckNews);
	EXPECT_EQ(TopScreen(), nullptr);
}

TEST_F(HudActions, WithoutANewsCheckTheGiftsAreLookedAt)
{
	// A failed gift list: looking at it only stops the waiting for it.
	const bool bCheckingBefore = s_bCheckingForGifts;
	const int32_t eGiftsBefore = g_postStateDataArray[eVlServerPost_GetAllGifts].eState;
	g_postStateDataArray[eVlServerPost_GetAllGifts].eState = eVlServerPostState_Failed;
	g_bCheckNews = true;
	g_postStateDataArray[eVlServerPost_GetNews].eState = eVlServerPostState_InProgress;
	s_bCheckingForGifts = true;
	HudActions_CheckNewsOrGifts(g_game);
	// The results are copied out so that the gift state can be put back before anything is
	// checked.
	const bool bAfterNewsCheck = s_bCheckingForGifts;
	g_bCheckNews = false;
	HudActions_CheckNewsOrGifts(g_game);
	const bool bAfterGiftCheck = s_bCheckingForGifts;
	s_bCheckingForGifts = bCheckingBefore;
	g_postStateDataArray[eVlServerPost_GetAllGifts].eState = eGiftsBefore;
	EXPECT_TRUE(bAfterNewsCheck) << "a news check pending leaves the gifts alone";
	EXPECT_FALSE(bAfterGiftCheck);
}

TEST_F(HudActions, TheAlertButtonStaysHiddenWithoutAWorldOverlay)
{
	Click(eHudButtonAlert);
	// With no overlay there is no marker to act on, yet the click is still taken, so it cannot
	// fire later when a marker lights up.
	HudActions_AlertButton(g_game);
	EXPECT_FALSE(Clicked(Button(eHudButtonAlert)));
	HudActions_PlaceAlertButton(nullptr);
	EXPECT_NE(Button(eHudButtonAlert).nFlags & k_nHudButtonHidden, 0u);
	EXPECT_EQ(g_eGameMode, eGameModePlay);
}


TEST_F(HudActions, PauseAsksForTheSignageVersionAgainOnlyAfterAFailure)
{
	FakeTransport transport;
	VlServer_SetTransport(&transport);
	// Counts requests by their address, because a pause may send others too. Each comparison adds
	// 0 or 1.
	const auto assetRequests = [&transport] {
		int n = 0;
		for (const FakeTransport::Started& started : transport.started)
			n += started.request.sUrl.find("/getAssetInfo.php") != std::string::npos;
		return n;
	};
	// Set explicitly because the fixture's reset does not cover the signage state. The 3 is a
	// marker value: it must survive the first pause and be replaced by the second.
	s_bRetrySignageAssetInfo = false;
	s_nSignageAssetUpdateCount = 3;
	Click(eHudButtonPause);
	HudActions_UpdateButtons(g_game);
	EXPECT_EQ(assetRequests(), 0);
	EXPECT_EQ(s_nSignageAssetUpdateCount, 3);

	// The first pause left the game in the menus, so play has to be restored before a second pause
	// can be taken.
	ResetPlay();
	s_bRetrySignageAssetInfo = true;
	Click(eHudButtonPause);
	HudActions_UpdateButtons(g_game);
	EXPECT_EQ(assetRequests(), 1);
	EXPECT_FALSE(s_bRetrySignageAssetInfo);
	EXPECT_EQ(s_nSignageAssetUpdateCount, k_nSignageNoRefresh);
	// The transport is a local of this test, so the server code must let go of it before the test
	// returns.
	VlServer_SetTransport(nullptr);
	VlServer_ResetState();
	s_nSignageAssetUpdateCount = k_nSignageNoRefresh;
}

// The park's markers behind the alert button: a real overlay (the fixture's context, the build's
// atlas), the camera 6 units from an unwon mission's marker and looking at it.
class AlertButton : public HudActions
{
protected:
	void SetUp() override
	{
		HudActions::SetUp();
		g_game.pWorldOverlay = new WorldOverlay();
		UiFormMissions::s_nSingleMissionIdAtLaunch = -1;
		// Turns the camera towards +x, the direction in which LightMarker places its markers.
		camera.transform.m33Rotation = VL::Mat33(VL::Vec3(0.0f, 0.0f, 1.0f), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(-1.0f, 0.0f, 0.0f));
		camera.transform.v3Translation = VL::Vec3(0.0f, 2.0f, 0.0f);
	}
	void TearDown() override
	{
		// The overlay goes before the base fixture is taken down, the reverse of the order in
		// which the two were set up.
		delete g_game.pWorldOverlay;
		g_game.pWorldOverlay = nullptr;
		UiFormMissions::s_nSingleMissionIdAtLaunch = -1;
		HudActions::TearDown();
	}

	// A marker 6 units ahead of the camera, lit by the floating-text pass and brightened by steps.
	WorldOverlay::Element* LightMarker(WorldOverlay::ElementType eKind, void* pUser, int nSteps)
	{
		WorldOverlay& overlay = *g_game.pWorldOverlay;
		overlay.AddElement(VL::Vec3(6.0f, 0.0f, 0.0f), 0.0f, WString("Mission: Kickflip"), eKind, pUser, PackedImageCoords());
		overlay.bShown = 1;
		overlay.fFade = 1.0f;
		// This pass chooses the lit marker, so it has to come before the updates, which raise the
		// brightness of a marker already lit.
		overlay.RenderFloatingTextOverlay();
		for (int i = 0; i < nSteps; ++i)
			overlay.Update(0.016f);
		// Null when no marker was lit. The element still belongs to the overlay; callers only test
		// the pointer and must not delete it.
		return overlay.pLitMarker;
	}
};

TEST_F(AlertButton, RisesWithTheLitMissionMarkerAndOpensTheMissionAlone)
{
	// A mission marker carries its mission number in the user pointer itself, so the 4 is a number
	// in a pointer's clothing and must never be followed.
	WorldOverlay::Element* pLit = LightMarker(WorldOverlay::eElementMission, reinterpret_cast<void*>(intptr_t(4)), 30);
	ASSERT_NE(pLit, nullptr) << "lit from 6 units";
	const WorldOverlay& overlay = *g_game.pWorldOverlay;
	// Half a unit a second over a step of 0.016 seconds adds 0.008, so 30 steps reach 0.24.
	EXPECT_NEAR(overlay.fBrightestLevel, 30 * 0.008f, 1e-4f) << "the board is not standing: 0.5 a second";
	HudActions_PlaceAlertButton(&overlay);
	EXPECT_EQ(Button(eHudButtonAlert).nFlags & k_nHudButtonHidden, 0u);
	// At 0.24 this gives -0.76 * 500 + 60 = -320. At full brightness the first part is zero and
	// the button rests at 60.
	EXPECT_FLOAT_EQ(Button(eHudButtonAlert).fY, (overlay.fBrightestLevel - 1.0f) * 500.0f + 60.0f);

	Click(eHudButtonAlert);
	HudActions_AlertButton(g_game);
	EXPECT_FALSE(Clicked(Button(eHudButtonAlert)));
	EXPECT_EQ(g_eGameMode, eGameModeMenus);
	ASSERT_EQ(TopScreen(), &FormFactory_Missions);
	// The missions screen takes the marker's mission as the one it shows alone.
	EXPECT_EQ(static_cast<const UiFormMissions*>(pManager->GetTopForm())->nSingleMission, 4);
	// The id is used up by the opening screen, so a later visit to the missions screen does not
	// show a single mission by mistake.
	EXPECT_EQ(UiFormMissions::s_nSingleMissionIdAtLaunch, -1);
}

// A video marker plays its challenge's video square, two thirds of the long side, on a 640 x 960
// screen of two pixels a point; a marker without its record does nothing.
TEST_F(AlertButton, AVideoMarkerPlaysItsChallengesVideo)
{
	TempFolders folders;
	FakeTransport transport;
	VlServer_SetTransport(&transport);
	// 320 by 480 points at two pixels a point match the framebuffer of 640 by 960 set below; the
	// expected frame relies on both agreeing.
	g_videoOverlay.SetView(320.0f, 480.0f, 2.0);
	const int32_t nWidthBefore = g_game.nFramebufferWidth;
	const int32_t nHeightBefore = g_game.nFramebufferHeight;
	g_game.nFramebufferWidth = 640;
	g_game.nFramebufferHeight = 960;
	const auto viewedPosts = [&transport] {
		int n = 0;
		for (const FakeTransport::Started& started : transport.started)
			n += started.request.sUrl.find("/videoViewed.php") != std::string::npos;
		return n;
	};

	ASSERT_NE(LightMarker(WorldOverlay::eElementVideo, nullptr, 30), nullptr);
	Click(eHudButtonAlert);
	HudActions_AlertButton(g_game);
	EXPECT_FALSE(Clicked(Button(eHudButtonAlert)));
	EXPECT_FALSE(YouTube_IsViewActive()) << "no record, no video";
	EXPECT_EQ(viewedPosts(), 0);

	VideoChallengeItem challenge;
	std::snprintf(challenge.szVideoId, sizeof challenge.szVideoId, "%s", "skate_Line-7");
	// Removes the marker without a record, so the one lit next can only be the one that carries
	// the challenge.
	g_game.pWorldOverlay->Clear();
	ASSERT_NE(LightMarker(WorldOverlay::eElementVideo, &challenge, 30), nullptr);
	EXPECT_GT(g_game.pWorldOverlay->fBrightestLevel, 0.0f) << "a video marker raises the alert";
	Click(eHudButtonAlert);
	HudActions_AlertButton(g_game);
	EXPECT_TRUE(YouTube_IsViewActive());
	EXPECT_EQ(viewedPosts(), 1);
	// 640 pixels square at (160, 620): one pixel in on every side, halved into points.
	EXPECT_EQ(g_videoOverlay.fFrameX, 80.0f);
	EXPECT_EQ(g_videoOverlay.fFrameY, 310.0f);
	// 640 pixels less one on each side are 638, which is 319 points.
	EXPECT_EQ(g_videoOverlay.fFrameWidth, 319.0f);
	EXPECT_EQ(g_videoOverlay.fFrameHeight, 319.0f);
	EXPECT_NE(TempFolders::ReadFile(g_videoOverlay.sPagePath).find("skate_Line-7"), std::string::npos);
	EXPECT_EQ(UiFormMissions::s_nSingleMissionIdAtLaunch, -1);
	EXPECT_EQ(g_eGameMode, eGameModePlay);
	EXPECT_EQ(TopScreen(), nullptr);

	YouTube_CloseView();
	// Runs what is waiting on the main queue now, while the fake transport is still in place,
	// instead of leaving it to a later test.
	MainQueue_RunTick();
	g_videoOverlay.SetView(0.0f, 0.0f, 1.0);
	g_bPreventGameTouches = 0;
	g_game.nFramebufferWidth = nWidthBefore;
	g_game.nFramebufferHeight = nHeightBefore;
	VlServer_SetTransport(nullptr);
	VlServer_ResetState();
}

TEST_F(AlertButton, APlainMarkerLightsWithoutAnAlertAndATapDoesNothing)
{
	// The marker does light, so the hidden button below comes from the brightness level staying at
	// 0 and not from a missing marker.
	ASSERT_NE(LightMarker(WorldOverlay::eElementPlain, nullptr, 30), nullptr);
	EXPECT_EQ(g_game.pWorldOverlay->fBrightestLevel, 0.0f);
	HudActions_PlaceAlertButton(g_game.pWorldOverlay);
	EXPECT_NE(Button(eHudButtonAlert).nFlags & k_nHudButtonHidden, 0u);
	Click(eHudButtonAlert);
	HudActions_AlertButton(g_game);
	EXPECT_FALSE(Clicked(Button(eHudButtonAlert)));
	EXPECT_EQ(UiFormMissions::s_nSingleMissionIdAtLaunch, -1);
	EXPECT_EQ(TopScreen(), nullptr);
	EXPECT_EQ(g_eGameMode, eGameModePlay);
}

TEST_F(AlertButton, HidesWhileTheOverlayIsNotShown)
{
	ASSERT_NE(LightMarker(WorldOverlay::eElementMission, nullptr, 30), nullptr);
	// Switched off only after the marker has been lit and brightened, so the button must hide
	// because of this flag alone.
	g_game.pWorldOverlay->bShown = 0;
	HudActions_PlaceAlertButton(g_game.pWorldOverlay);
	EXPECT_NE(Button(eHudButtonAlert).nFlags & k_nHudButtonHidden, 0u);
}

}
