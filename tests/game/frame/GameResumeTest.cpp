/*
 * Checks how the game passes between play and its menus: coming back with Resume, leaving with
 * GoToMenuFromGame, and the login prompt that Update can open in the middle of a frame.
 * LeavingPlay builds a small scene with a board, a camera, a HUD and a form stack, and the
 * parameterised suites derive from it to run one body over a table of cases. Nearly all the state
 * involved is global, so a test plants start values, makes the call and reads the globals back.
 * SetUp and TearDown both put play into the same start state, since the globals outlive the
 * fixture.
 */
#include "game/frame/Game.h"

#include <gtest/gtest.h>

#include <vector>

#include "screens/PopupSupport.h"
#include "board/TrickState.h"
#include "game/BoardOnGround.h"
#include "game/camera/Camera.h"
#include "game/control/GSensor.h"
#include "game/control/TouchPanel.h"
#include "game/frame/GameFrame.h"
#include "game/frame/GameStep.h"
#include "game/hud/Hud.h"
#include "game/hud/LoadScreen.h"
#include "online/VlServer.h"
#include "online/VlServerReplies.h"
#include "screens/ScreenFactories.h"
#include "screens/UiFormEmpty.h"
#include "screens/UiFormPopupMessage.h"
#include "screens/online/UiFormServerFirstLogin.h"
#include "ui/Keyboard.h"
#include "ui/TextField.h"

namespace
{

// What the saved-score and queued-score hooks saw, in order.
std::vector<std::string> s_hookCalls;

// Installed as the queued-score hook by the ring test; it notes the score alone, so the order of
// the calls can be compared with a plain list of strings.
void RecordQueuedScore(Game::QueuedHighScoreAndReplay& entry)
{
	s_hookCalls.push_back("queued " + std::to_string(entry.nScore));
}

// The game in play on flat ground with its UI manager, a camera, the skip button and a HUD at its
// start values; everything the tests change goes back afterwards.
class LeavingPlay : public ScreenFixture
{
protected:
	void SetUp() override
	{
		ScreenFixture::SetUp();
		// A fatal failure in SetUp makes gtest skip the test body, but TearDown still runs.
		ASSERT_TRUE(BoardOnGround_Create(pWorld, pGround, pBody));
		BoardOnGround_Place(*pBody, VL::Vec3(0.0f, 0.6f, 0.0f));
		// The globals borrow members of this fixture, so TearDown must null them before the
		// fixture is destroyed.
		g_pCamera = &camera;
		g_ppHudButtons[eHudButtonSkip] = &skip;
		g_hud = Hud();
		ResetPlay();
		s_hookCalls.clear();
	}

	void TearDown() override
	{
		// The hook is static and outlives the test that installs the recorder, so it is cleared
		// for whatever runs next.
		Game::s_pfnProcessQueuedHighScore = nullptr;
		g_ppHudButtons[eHudButtonSkip] = nullptr;
		g_pCamera = nullptr;
		g_tiltControls = TiltControls();
		g_gsensor = GSensor();
		g_vlServerStatus = VlServerStatus();
		// The first-login screen takes the text field and gives up the login slots it finds.
		Keyboard_RemoveTextbox();
		g_textBox = TextField();
		g_bKeyboardAutoClose = 0;
		g_bKeyboardHasDefaultBounds = 0;
		// These two slots go back to the states read when the fixture was constructed, not to a
		// fixed value.
		g_postStateDataArray[eVlServerPost_Login].eState = eLoginSlotBefore;
		g_postStateDataArray[eVlServerPost_AddUser].eState = eAddUserSlotBefore;
		UiFormServerFirstLogin::s_bInitUsername = false;
		UiFormServerFirstLogin::s_bNewUserPosted = false;
		ResetPlay();
		// The frames of play leave the trick detector's records behind.
		TrickState_Reset();
		BoardOnGround_Destroy(pWorld, pGround, pBody);
		ScreenFixture::TearDown();
	}

	static void ResetPlay()
	{
		// Zero means start-up has ended, so Update runs play at once.
		g_nFirstUpdate = 0;
		g_gameFrameTimes = GameFrameTimes();
		g_eGameMode = eGameModePlay;
		g_eGameType = eGameTypeFreeSkate;
		g_loadScreen.fAlpha = 0.0f;
		g_fReadySetGoTime = 0.0f;
		g_bSoundLoopsOff = true;
		g_touchPanel = TouchPanel();
		g_game.nPlayTick = 0;
		g_game.nServerLoginState = 0;
		g_game.nQueuedHighScores = 0;
		g_game.nQueuedHighScoreFirst = 0;
		g_game.fSoundFxVolume = 1.0f;
		g_game.bHudMessages = 1;
		g_game.nCameraMode = 0;
	}

	// Steps the menus until play comes back; the steps it took, or -1.
	int StepsUntilPlay(int nMost)
	{
		// The step comes before the check, so the result is at least 1 even if play is already
		// running. Callers test for more than 0, which the -1 of a timeout fails.
		for (int n = 1; n <= nMost; ++n)
		{
			Steps(1);
			if (g_eGameMode == eGameModePlay)
				return n;
		}
		return -1;
	}

	VL::Physics* pWorld = nullptr;
	VL::StaticObject* pGround = nullptr;
	VL::DynamicObjectSkateboard* pBody = nullptr;
	Camera camera;
	HudButton skip;
	// Member initialisers run when the fixture is constructed, before SetUp, so both constants
	// hold the states from before the test.
	const int32_t eLoginSlotBefore = g_postStateDataArray[eVlServerPost_Login].eState;
	const int32_t eAddUserSlotBefore = g_postStateDataArray[eVlServerPost_AddUser].eState;
};

TEST_F(LeavingPlay, ResumeShowsTheHudAndTakesTheDeviceAsTheTiltsZero)
{
	g_eGameMode = eGameModeMenus;
	g_bSoundLoopsOff = false;
	g_game.fSoundFxVolume = 0.6f;
	g_hud.fHideRate = 2.0f;
	g_hud.nHideDirection = 1;
	g_tiltControls.fRampTilt = 0.7f;
	g_tiltControls.fSidewaysTilt = -0.4f;
	g_tiltControls.fAccumulated = 0.2f;
	g_tiltControls.bSidewaysTiltControl = 0;
	// The reading has the length 5 * 65536, so its direction is (0, 3/5, -4/5). That is the
	// reference of 0.6 and -0.8 expected below, whatever the scale of the sensor.
	g_gsensor.v3Acceleration = VL::Vec3(0.0f, 3.0f * 65536.0f, -4.0f * 65536.0f);

	g_game.Resume();
	EXPECT_EQ(g_eGameMode, eGameModePlay);
	EXPECT_TRUE(g_bSoundLoopsOff) << "the board's loops come back";
	// Half of the effects volume of 0.6 set above.
	EXPECT_FLOAT_EQ(g_hud.fMessageSoundVolume, 0.3f);
	EXPECT_EQ(g_hud.fHideRate, 8.0f);
	EXPECT_EQ(g_hud.nHideDirection, 0);
	EXPECT_EQ(g_tiltControls.fRampTilt, 0.0f);
	EXPECT_EQ(g_tiltControls.fSidewaysTilt, 0.0f);
	EXPECT_EQ(g_tiltControls.fAccumulated, 0.0f);
	EXPECT_EQ(g_tiltControls.bSidewaysTiltControl, 0) << "the options are the player's";
	EXPECT_FLOAT_EQ(g_tiltControls.v3Reference.x, 0.0f);
	EXPECT_FLOAT_EQ(g_tiltControls.v3Reference.y, 0.6f);
	EXPECT_FLOAT_EQ(g_tiltControls.v3Reference.z, -0.8f);

	// A reading too short to have a direction keeps the zero point.
	g_gsensor.v3Acceleration = VL::Vec3(0.0005f, 0.0f, 0.0005f);
	g_tiltControls.fRampTilt = 0.5f;
	g_game.Resume();
	// The filtered tilt is cleared even when the reading is rejected; just the reference survives
	// from the first Resume.
	EXPECT_EQ(g_tiltControls.fRampTilt, 0.0f);
	EXPECT_FLOAT_EQ(g_tiltControls.v3Reference.y, 0.6f);
	EXPECT_FLOAT_EQ(g_tiltControls.v3Reference.z, -0.8f);
}

// Free skate takes the countdown and the messages back from the menus; a challenge keeps its own.
struct ResumeCountdownCase
{
	GameType eType;
	uint8_t bHudMessages;
	float fReadySetGoAfter;
	uint8_t bMessagesEnabledAfter;
	// How far nMessageGroup moves on from its start value of 4.
	int32_t nGroupsClosed;
};

class ResumeCountdown : public LeavingPlay, public ::testing::WithParamInterface<ResumeCountdownCase>
{
};

TEST_P(ResumeCountdown, FollowsTheGameType)
{
	const ResumeCountdownCase& c = GetParam();
	g_eGameType = c.eType;
	g_game.bHudMessages = c.bHudMessages;
	// -1 differs from the 0 that a reset leaves, so a countdown left alone can be told from one
	// set back.
	g_fReadySetGoTime = -1.0f;
	g_hud.bMessagesEnabled = 1;
	g_hud.nMessageGroup = 4;
	g_game.Resume();
	EXPECT_EQ(g_fReadySetGoTime, c.fReadySetGoAfter);
	EXPECT_EQ(g_hud.bMessagesEnabled, c.bMessagesEnabledAfter);
	EXPECT_EQ(g_hud.nMessageGroup, 4 + c.nGroupsClosed);
}

// In the second case the messages are switched off in the options, so they are disabled and the
// group goes from 4 to 5. The third has the same option, but a challenge keeps -1, 1 and group 4.
INSTANTIATE_TEST_SUITE_P(Cases, ResumeCountdown,
	::testing::Values(ResumeCountdownCase{eGameTypeFreeSkate, 1, 0.0f, 1, 0},
		ResumeCountdownCase{eGameTypeFreeSkate, 0, 0.0f, 0, 1},
		ResumeCountdownCase{eGameTypeChallenge, 0, -1.0f, 1, 0}));

TEST_F(LeavingPlay, ResumeSettlesTheCameraIntoTheChosenView)
{
	g_game.nCameraMode = 3;
	camera.bSpinView = 1;
	camera.bGrabView = 1;
	camera.bGrabStarted = 1;
	camera.fSpinSpeed = 2.0f;
	camera.fGrabBlend = 0.7f;
	camera.fGrabPull = 0.4f;
	// Compared as a difference, so that exactly one camera update is shown to run inside Resume.
	const int32_t nUpdatesBefore = camera.nUpdateCount;
	g_game.Resume();
	EXPECT_EQ(camera.bSpinView, 0);
	EXPECT_EQ(camera.bGrabView, 0);
	EXPECT_EQ(camera.bGrabStarted, 0);
	EXPECT_EQ(camera.fGrabPull, 0.0f);
	EXPECT_EQ(camera.fGrabBlend, 0.0f);
	EXPECT_EQ(camera.nViewPending, 3);
	// The blend into view 3 starts at 0.5 s, and the single update takes 1/60 s off, leaving about
	// 0.483 s.
	EXPECT_FLOAT_EQ(camera.fViewBlendTime, 0.5f - 1.0f / 60.0f) << "one step of 1/60 s into the blend";
	EXPECT_EQ(camera.nUpdateCount, nUpdatesBefore + 1);
}

// Leaving play for a screen: the pass-through screen keeps the HUD where it is, any other hides it.
struct LeaveCase
{
	UiFormFactory* pForm;
	// Expected value of nHideDirection: 0 leaves the HUD showing, 1 sends it away.
	int32_t nHideDirectionAfter;
};

class LeaveFor : public LeavingPlay, public ::testing::WithParamInterface<LeaveCase>
{
};

TEST_P(LeaveFor, FreezesPlayAndOpensTheScreenAtOnce)
{
	g_hud.nHideDirection = 0;
	g_hud.fHideRate = 2.0f;
	// The flag is cleared first, so finding it set afterwards shows that leaving play hid the
	// button.
	skip.nFlags &= ~k_nHudButtonHidden;
	// Any time other than zero will do here; leaving must set each slot's time back to 0.
	for (LeaderboardCacheSlot& slot : g_leaderboardCache.slots)
		slot.nTime = 1700000000;

	g_game.GoToMenuFromGame(GetParam().pForm);
	EXPECT_EQ(g_eGameMode, eGameModeMenus);
	EXPECT_FALSE(g_bSoundLoopsOff) << "the loops stop";
	ASSERT_EQ(pManager->formStack.GetCount(), 1) << "opened without waiting for a fade";
	EXPECT_EQ(pManager->GetTopForm()->pIdentity, GetParam().pForm);
	EXPECT_EQ(pManager->fFadeAmount, 0.0f);
	EXPECT_EQ(pManager->pfnTransition, nullptr);
	EXPECT_EQ(g_hud.fHideRate, 8.0f);
	EXPECT_EQ(g_hud.nHideDirection, GetParam().nHideDirectionAfter);
	EXPECT_NE(skip.nFlags & k_nHudButtonHidden, 0u);
	for (const LeaderboardCacheSlot& slot : g_leaderboardCache.slots)
		EXPECT_EQ(slot.nTime, 0) << "the leaderboards are fetched again";
}

INSTANTIATE_TEST_SUITE_P(Screens, LeaveFor,
	::testing::Values(LeaveCase{&FormFactory_Empty, 0}, LeaveCase{&FormFactory_Main, 1},
		LeaveCase{&FormFactory_Missions, 1}));

TEST_F(LeavingPlay, LeavingSettlesTheQueuedScoresInRingOrder)
{
	Game::s_pfnProcessQueuedHighScore = RecordQueuedScore;
	// Three scores with the oldest at the ring's last place.
	g_game.nQueuedHighScoreFirst = Game::k_nQueuedHighScoreCapacity - 1;
	// The three entries lie at places capacity - 1, 0 and 1, so the loop below has to wrap its
	// index as the ring does.
	g_game.nQueuedHighScores = 3;
	for (int n = 0; n < 3; ++n)
		g_game.pQueuedHighScores[(Game::k_nQueuedHighScoreCapacity - 1 + n) % Game::k_nQueuedHighScoreCapacity].nScore =
			100 + n;

	g_game.GoToMenuFromGame(&FormFactory_Main);
	const std::vector<std::string> expected = {"queued 100", "queued 101", "queued 102"};
	EXPECT_EQ(s_hookCalls, expected);
	EXPECT_EQ(g_game.nQueuedHighScores, 0);
	// Settling moves the first place on past each entry: from capacity - 1 over 0 and 1 to 2.
	EXPECT_EQ(g_game.nQueuedHighScoreFirst, 2);
}

namespace
{
// A screen that stands in as the pass-through under its own identity, as those not built yet do.
UiFormFactory s_notBuiltYet = {[]() -> UiForm* { return new UiFormEmpty(&s_notBuiltYet); }};
}

TEST_F(LeavingPlay, AScreenNotBuiltYetReturnsToPlay)
{
	g_game.GoToMenuFromGame(&s_notBuiltYet);
	ASSERT_EQ(g_eGameMode, eGameModeMenus);
	EXPECT_GT(StepsUntilPlay(60), 0);
	EXPECT_TRUE(pManager->formStack.IsEmpty());
	EXPECT_EQ(g_hud.nHideDirection, 0) << "the HUD comes back";
}

TEST_F(LeavingPlay, ThePassThroughWaitsForItsPopup)
{
	g_game.GoToMenuFromGame(&FormFactory_Empty);
	AnswerLog log;
	pManager->DoPopupMessage(L"Saved.", LogDone, &log);
	ASSERT_EQ(pManager->formStack.GetCount(), 2);
	// The pass-through opened first and lies at the bottom of the stack, with the popup above it.
	UiFormEmpty* pPassThrough = static_cast<UiFormEmpty*>(pManager->formStack[0]);
	auto* pPopup = static_cast<UiFormPopupMessage*>(pManager->GetTopForm());

	// As many steps as the other tests allow for a return to play, so staying in the menus is due
	// to the open popup.
	Steps(60);
	EXPECT_EQ(g_eGameMode, eGameModeMenus);
	EXPECT_FALSE(pPassThrough->bDone);

	// Calls the button's own callback, as a press would, instead of feeding touches to the panel.
	pPopup->okButton.pfnClicked(&pPopup->okButton);
	EXPECT_GT(StepsUntilPlay(60), 0);
	EXPECT_TRUE(pManager->formStack.IsEmpty());
}

// One 50 ms frame of play: up to three steps.
TEST_F(LeavingPlay, TheFirstLoginPromptOpensOnceWhenTheServerAnswers)
{
	g_vlServerStatus.bAvailable = 1;
	VlServer_nUserId = -1;
	// Planted so that the null expected below shows that opening the prompt overwrote it.
	UiFormServerFirstLogin::m_pBackForm = &FormFactory_Main;

	g_game.Update(50);
	// A frame of 0.05 s holds three steps of 1/60 s, but the prompt opens in the first and ends
	// the frame there.
	EXPECT_EQ(g_game.nPlayTick, 1) << "the frame's other steps are skipped";
	EXPECT_FLOAT_EQ(g_gameFrameTimes.fTotalDt, 0.05f) << "their time is kept";
	EXPECT_EQ(g_eGameMode, eGameModeMenus);
	EXPECT_EQ(UiFormServerFirstLogin::m_pBackForm, nullptr) << "back from it is back to play";
	ASSERT_EQ(pManager->formStack.GetCount(), 1);
	EXPECT_EQ(pManager->GetTopForm()->pIdentity, &FormFactory_ServerFirstLogin);

	// Skipping it returns to play, and play does not ask again in this run.
	UiFormServerFirstLogin::OnSkip(nullptr);
	ASSERT_GT(StepsUntilPlay(60), 0);
	// Drops any time left from the interrupted frame, so the next one holds just its own 50 ms.
	// Its three steps take the tick from 1 to 4.
	g_gameFrameTimes.fTotalDt = 0.0f;
	g_game.Update(50);
	EXPECT_EQ(g_eGameMode, eGameModePlay);
	EXPECT_EQ(g_game.nPlayTick, 4);
	EXPECT_TRUE(pManager->formStack.IsEmpty());
}

TEST_F(LeavingPlay, WithoutAServerTheLoginPromptNeverOpens)
{
	g_vlServerStatus.bAvailable = 0;
	VlServer_nUserId = -1;
	g_game.Update(50);
	EXPECT_EQ(g_game.nPlayTick, 3);
	EXPECT_EQ(g_eGameMode, eGameModePlay);
	// The flag is set although no prompt opened: the first frame of play settles the question for
	// the whole run.
	EXPECT_TRUE(g_gameFrameTimes.bVlServerPromptFirstRun);

	// The server answering later does not bring the prompt back in this run.
	g_vlServerStatus.bAvailable = 1;
	g_game.Update(50);
	EXPECT_EQ(g_game.nPlayTick, 6);
	EXPECT_EQ(g_eGameMode, eGameModePlay);
	EXPECT_TRUE(pManager->formStack.IsEmpty());
}

// A player who was asked before, or one with an account, is not asked.
struct NoPromptCase
{
	uint8_t nServerLoginState;
	int64_t nUserId;
};

class NoLoginPrompt : public LeavingPlay, public ::testing::WithParamInterface<NoPromptCase>
{
};

TEST_P(NoLoginPrompt, PlayGoesOn)
{
	g_vlServerStatus.bAvailable = 1;
	g_game.nServerLoginState = GetParam().nServerLoginState;
	VlServer_nUserId = GetParam().nUserId;
	g_game.Update(50);
	EXPECT_EQ(g_game.nPlayTick, 3);
	EXPECT_EQ(g_eGameMode, eGameModePlay);
	// The user id is put back here because this fixture's TearDown does not reset it.
	VlServer_nUserId = -1;
}

// Each case changes one condition of the test in which the prompt opens: the first has been asked
// before, the second has a user id other than -1.
INSTANTIATE_TEST_SUITE_P(Cases, NoLoginPrompt, ::testing::Values(NoPromptCase{1, -1}, NoPromptCase{0, 42}));

}
