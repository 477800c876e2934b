/*
 * Feeds the game's frame function chosen numbers of milliseconds and checks how it divides them
 * into game steps of 0.016 s. A test sets the globals that describe the moment (mode, type, load
 * screen, start-up state), calls g_game.Update, then reads the tick counters and the time left
 * over in g_gameFrameTimes. That state is global and carried from frame to frame, so the fixtures
 * put it back before and after a test. Tests of plain timing use GameFrameTest; those with screens
 * or textures use GameFrameScreens, which adds a GL set-up and a UI manager with a screen that
 * counts its updates.
 */
#include "board/RecentTricks.h"
#include "game/FirstPlayFrame.h"
#include "game/control/GSensor.h"
#include "game/control/TouchPanel.h"
#include "game/frame/Game.h"
#include "game/frame/GameFrame.h"
#include "game/hud/LoadScreen.h"
#include "game/hud/TouchEffect.h"
#include "media/LoopingSound.h"
#include "media/Texture.h"
#include "platform/Folders.h"
#include "support/GLTest.h"
#include "support/HeapCounter.h"
#include "support/TempFolders.h"
#include "support/TestBuild.h"
#include "ui/UiForm.h"
#include "ui/UiTestManager.h"
#include "world/RewindEffect.h"
#include "world/World.h"

#include <gtest/gtest.h>

#include <vector>

#include <GLES2/gl2.h>

namespace
{

// The frame after start-up has finished, in play, with no load screen showing and nothing owed.
void ResetFrame()
{
	// This also takes the tick counters and the carried times back to zero. Tests that call
	// ResetFrame between two measurements rely on it, because they count from 0 again.
	FirstPlayFrame_Reset();
	g_startUpStates = StartUpStates();
	// This picks the fade rate and does not hold the game: steps are held while fAlpha is above 0.
	g_loadScreen.bShown = 1;
	g_bCleanupWorldLoad = false;
	g_nFpsTimeCounter = 0;
	g_nFpsFrameCounter = 0;
	g_bHackityHackHack = 0;
}

// Seven subtractions of a step from the cap, in the single precision the frame uses.
float AfterSevenSteps()
{
	// The subtraction is repeated instead of written as cap - 7 * step because each one rounds,
	// and the tests compare the result exactly with the remainder the frame leaves.
	float f = k_fMaxFrameSeconds;
	for (int i = 0; i < 7; ++i)
		f -= k_fStepSeconds;
	return f;
}

// Resetting at both ends keeps a test from inheriting these globals and from passing its own
// changes on.
class GameFrameTest : public ::testing::Test
{
protected:
	void SetUp() override { ResetFrame(); }
	void TearDown() override { ResetFrame(); }
};

int s_nStartUpCalls = 0;
// Plays a start-up state that needs three frames: false asks to be called again, true ends the
// state. The counter has to be cleared before use, and a fourth call would answer false again.
bool FinishOnThirdCall()
{
	return ++s_nStartUpCalls == 3;
}

}

// The countdown starts at 3. The first frame takes it to 2 and does nothing else. The next two
// frames call the last state, which answers false, so it stays at 2; the third answer is true and
// it drops to 1. One more frame takes it to 0 without a start-up call and goes on into play with
// its own 16 ms, which is one step.
TEST_F(GameFrameTest, StartUpCountsDownThenRunsOneStatePerFrame)
{
	g_nFirstUpdate = 3;
	// States are numbered from 1, so state k_nStartUpStates has index k_nStartUpStates - 1.
	// Beginning there leaves a single state to run.
	g_startUpStates.s_nInitialiseUpdateState = k_nStartUpStates;
	g_startUpStates.apfnStates[k_nStartUpStates - 1] = FinishOnThirdCall;
	s_nStartUpCalls = 0;

	g_game.Update(33);
	EXPECT_EQ(g_nFirstUpdate, 2);
	EXPECT_EQ(g_gameFrameTimes.fRealDt, 0.0f) << "the first call only counts down";
	EXPECT_EQ(g_gameFrameTimes.fTotalDt, 0.0f);
	EXPECT_EQ(s_nStartUpCalls, 0);

	const int32_t pnExpected[] = {2, 2, 1, 0};
	for (int32_t nExpected : pnExpected)
	{
		g_game.Update(16);
		EXPECT_EQ(g_nFirstUpdate, nExpected) << "after start-up call " << s_nStartUpCalls;
	}
	EXPECT_EQ(s_nStartUpCalls, 3);
	EXPECT_EQ(g_game.nPlayTick, 1) << "the frame that reaches 0 runs on";
	EXPECT_FLOAT_EQ(g_gameFrameTimes.fTotalDt, 0.0f);

	g_game.Update(16);
	EXPECT_EQ(g_nFirstUpdate, 0);
	EXPECT_EQ(s_nStartUpCalls, 3) << "start-up never runs again";
}

// InitialiseUpdate runs the function of the current state and moves on when it answers true. Its
// own result is true just for the last state, and there an empty entry gives false instead of
// counting as done.
TEST_F(GameFrameTest, StartUpStatesAdvanceRepeatAndOnlyTheLastFinishes)
{
	static int s_nCalls = 0;
	// The lambda below captures nothing, so its counter is static and has to be cleared in case
	// the test runs again in the same process.
	s_nCalls = 0;
	g_startUpStates.apfnStates[0] = [] { return ++s_nCalls >= 2; };   // runs twice
	g_startUpStates.apfnStates[k_nStartUpStates - 1] = [] { return true; };

	EXPECT_FALSE(g_game.InitialiseUpdate());
	EXPECT_EQ(g_startUpStates.s_nInitialiseUpdateState, 1) << "a state that must repeat stays";
	EXPECT_FALSE(g_game.InitialiseUpdate());
	EXPECT_EQ(g_startUpStates.s_nInitialiseUpdateState, 2);
	for (int32_t nState = 2; nState < k_nStartUpStates; ++nState)
		EXPECT_FALSE(g_game.InitialiseUpdate()) << "state " << nState << " has no work and advances";
	EXPECT_EQ(g_startUpStates.s_nInitialiseUpdateState, k_nStartUpStates);
	EXPECT_TRUE(g_game.InitialiseUpdate());

	// A number outside the states does nothing and advances; an empty last state finishes nothing.
	g_startUpStates.s_nInitialiseUpdateState = 40;
	EXPECT_FALSE(g_game.InitialiseUpdate());
	EXPECT_EQ(g_startUpStates.s_nInitialiseUpdateState, 41);
	g_startUpStates.s_nInitialiseUpdateState = k_nStartUpStates;
	g_startUpStates.apfnStates[k_nStartUpStates - 1] = nullptr;
	EXPECT_FALSE(g_game.InitialiseUpdate());
}

TEST_F(GameFrameTest, GameTimeIsCappedAndConsumedInSinglePrecisionSteps)
{
	// Single precision leaves 48 ms just short of its third step.
	g_game.Update(48);
	EXPECT_EQ(g_game.nPlayTick, 2);
	EXPECT_LT(g_gameFrameTimes.fTotalDt, k_fStepSeconds);
	ResetFrame();

	// The 200 ms are first cut to the cap of 0.128 s. On paper that is eight steps, but seven
	// rounded subtractions leave 0.01599999, a little less than a step, so the eighth is not
	// taken.
	g_game.Update(200);
	EXPECT_EQ(g_game.nPlayTick, 7) << "0.128 s gives 7 steps, not 8";
	EXPECT_EQ(g_gameFrameTimes.fTotalDt, AfterSevenSteps());
	EXPECT_FLOAT_EQ(g_gameFrameTimes.fTotalDt, 0.01599999f);
	EXPECT_LT(g_gameFrameTimes.fTotalDt, k_fStepSeconds);

	// The remainder and the new 16 ms together are just short of two steps: one is taken and the
	// same remainder is left, so the error does not grow here.
	g_game.Update(16);
	EXPECT_EQ(g_game.nPlayTick, 8);
	EXPECT_EQ(g_gameFrameTimes.fTotalDt, AfterSevenSteps()) << "the carried time is carried again";

	ResetFrame();
	g_game.Update(10);
	EXPECT_EQ(g_game.nPlayTick, 0);
	EXPECT_FLOAT_EQ(g_gameFrameTimes.fTotalDt, 0.01f);
	// 0.01 + 0.01 = 0.02 s pays for one step of 0.016 and leaves 0.004.
	g_game.Update(10);
	EXPECT_EQ(g_game.nPlayTick, 1) << "two 10 ms frames make one step";
	EXPECT_EQ(g_game.nTick, 1u);
}

// What moves once a drawn frame at 60 Hz moves once per 16 ms of real time: one a 60 Hz frame,
// one every other 120 Hz frame, two a 30 Hz frame, at most eight after a long stall.
TEST_F(GameFrameTest, AFrameCountsTheSixtyHertzRefreshesItsRealTimeHolds)
{
	// Leftover milliseconds carry on: 8 + 8 gives 1, then 9 gives 0 and 9 + 8 = 17 gives 1 with 1
	// left, and 1 + 33 = 34 gives 2 with 2 left. The 200 ms stall is held to 8, and the 0 ms frame
	// after it gives 0, so what the cap cuts off is not paid out later.
	const int pnFrameMs[] = {16, 16, 8, 8, 9, 8, 33, 200, 0, 16};
	const int32_t pnExpected[] = {1, 1, 0, 1, 0, 1, 2, 8, 0, 1};
	for (int i = 0; i < 10; ++i)
	{
		g_game.Update(pnFrameMs[i]);
		EXPECT_EQ(g_gameFrameTimes.nRefreshes, pnExpected[i]) << "frame " << i << " of " << pnFrameMs[i] << " ms";
	}
}

TEST_F(GameFrameTest, RealTimeIsCappedAndConsumedByThePlayFrame)
{
	// However long the stall, less than one step of real time may stay behind for the next frame.
	g_game.Update(500);
	EXPECT_LT(g_gameFrameTimes.fRealDt, k_fStepSeconds);
	EXPECT_GE(g_gameFrameTimes.fRealDt, 0.0f);
	// A value other than 0 shows that the next frame went through play, which sets it to 0.
	g_fRewindSpecialFx = 0.5f;
	g_game.Update(16);
	EXPECT_EQ(g_fRewindSpecialFx, 0.0f) << "play clears the rewind effect";
}

struct FadeCase
{
	// Goes into bShown: 1 fades by 3 a second, 0 by 2 a second.
	uint8_t bFast;
	float fAlpha;
	int nMilliseconds;
	float fExpectedAlpha;
};

class LoadScreenFade : public GameFrameTest, public ::testing::WithParamInterface<FadeCase>
{
};

// The total has to be 0 afterwards as well, or the time spent fading would come back as a burst of
// steps once the picture is gone.
TEST_P(LoadScreenFade, HoldsGameTimeWhileTheLoadScreenFades)
{
	const FadeCase& c = GetParam();
	g_loadScreen.bShown = c.bFast;
	g_loadScreen.fAlpha = c.fAlpha;
	g_game.Update(c.nMilliseconds);
	EXPECT_EQ(g_game.nPlayTick, 0) << "no step while the load screen shows";
	EXPECT_EQ(g_gameFrameTimes.fTotalDt, 0.0f);
	EXPECT_FLOAT_EQ(g_loadScreen.fAlpha, c.fExpectedAlpha);
}

// In 100 ms the slow rate takes 0.2 and the fast one 0.3. From 0.1 the slow fade would pass below
// zero and is held at 0. The last row shows that the fade works with capped time: 200 ms counts as
// 0.128 s, and 0.5 - 3 * 0.128 = 0.116.
INSTANTIATE_TEST_SUITE_P(Rates, LoadScreenFade,
	::testing::Values(FadeCase{0, 1.0f, 100, 0.8f}, FadeCase{1, 1.0f, 100, 0.7f}, FadeCase{0, 0.1f, 100, 0.0f},
		FadeCase{1, 0.5f, 200, 0.116f}));

TEST_F(GameFrameTest, AFinishedFadeLetsTheStepsRunAgain)
{
	// One 16 ms frame fades by 0.048, more than the 0.02 left, so the fade ends in the first
	// frame. That frame still takes no step; the next one does.
	g_loadScreen.fAlpha = 0.02f;
	g_game.Update(16);
	EXPECT_EQ(g_loadScreen.fAlpha, 0.0f);
	EXPECT_EQ(g_game.nPlayTick, 0);
	g_game.Update(16);
	EXPECT_EQ(g_game.nPlayTick, 1);
}

struct DispatchCase
{
	const char* szName;
	GameMode eMode;
	GameType eType;
	int32_t nPlayTicks;       // after one 16 ms frame
	// Counts menu steps too, which is why it can be 1 while nPlayTicks is 0.
	uint32_t nTicks;
	// False where the frame's 0.016 s are still in fRealDt afterwards, as in the menu loop and
	// during park loading.
	bool bRealTimeConsumed;
};

// GoogleTest finds this through the namespace of DispatchCase, so it has to stay beside the type.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const DispatchCase& c, std::ostream* pOut)
{
	*pOut << c.szName;
}

class FrameDispatch : public GameFrameTest, public ::testing::WithParamInterface<DispatchCase>
{
};

TEST_P(FrameDispatch, ChoosesTheLoopByModeAndType)
{
	const DispatchCase& c = GetParam();
	g_eGameMode = c.eMode;
	g_eGameType = c.eType;
	// Starts away from 1 so that the last check can see the frame put it back, whichever loop the
	// case takes.
	g_fSoundFade = 0.25f;
	g_game.Update(16);
	EXPECT_EQ(g_game.nPlayTick, c.nPlayTicks);
	EXPECT_EQ(g_game.nTick, c.nTicks);
	EXPECT_EQ(g_gameFrameTimes.fRealDt, c.bRealTimeConsumed ? 0.0f : 0.016f);
	EXPECT_EQ(g_fSoundFade, 1.0f);
}

// In the menus the type decides: over a replay the play loop runs, over free skating or a mission
// the menu loop. Park loading adds up the time and stops there, so both counters stay 0.
INSTANTIATE_TEST_SUITE_P(Modes, FrameDispatch,
	::testing::Values(DispatchCase{"MenusRunTheMenuLoop", eGameModeMenus, eGameTypeFreeSkate, 0, 1, false},
		DispatchCase{"MenusOverAMissionRunTheMenuLoop", eGameModeMenus, eGameTypeMission, 0, 1, false},
		DispatchCase{"MenusOverAReplayPlay", eGameModeMenus, eGameTypeReplay, 1, 1, true},
		DispatchCase{"IntroWithoutPathPlays", eGameModeIntro, eGameTypeFreeSkate, 1, 1, true},
		DispatchCase{"PlayPlays", eGameModePlay, eGameTypeFreeSkate, 1, 1, true},
		DispatchCase{"ParkLoadingEndsAfterTheTime", eGameModeParkLoading, eGameTypeFreeSkate, 0, 0, false}));

TEST_F(GameFrameTest, ParkLoadingKeepsItsGameTime)
{
	// No loop takes steps from the total in this mode, so two frames of 16 ms add up to 0.032 s.
	g_eGameMode = eGameModeParkLoading;
	g_game.Update(16);
	g_game.Update(16);
	EXPECT_FLOAT_EQ(g_gameFrameTimes.fTotalDt, 0.032f);
	EXPECT_EQ(g_game.nTick, 0u);
}

TEST_F(GameFrameTest, FrameCountersStartAgainAt960Milliseconds)
{
	// 928 + 16 = 944 stays below the limit and 944 + 16 = 960 meets it, which is enough: the limit
	// itself already resets.
	g_nFpsTimeCounter = 928;
	g_nFpsFrameCounter = 58;
	g_game.Update(16);
	EXPECT_EQ(g_nFpsTimeCounter, 944);
	EXPECT_EQ(g_nFpsFrameCounter, 59);
	g_game.Update(16);
	EXPECT_EQ(g_nFpsTimeCounter, 0) << "exactly 960 resets both";
	EXPECT_EQ(g_nFpsFrameCounter, 0);
}

// The prompt flag goes up while nServerLoginState is 0. The first frame with another value takes
// it down and sets bVlServerPromptFirstRun, and from then on a return to 0 no longer raises it.
TEST_F(GameFrameTest, TheFirstRunPromptIsLookedAtOnce)
{
	g_game.nServerLoginState = 0;
	g_game.Update(16);
	EXPECT_TRUE(g_gameFrameTimes.bPromptFirstRun);
	EXPECT_FALSE(g_gameFrameTimes.bVlServerPromptFirstRun) << "still to be offered";

	g_game.nServerLoginState = 1;
	g_game.Update(16);
	EXPECT_FALSE(g_gameFrameTimes.bPromptFirstRun);
	EXPECT_TRUE(g_gameFrameTimes.bVlServerPromptFirstRun);
	g_game.nServerLoginState = 0;
	g_game.Update(16);
	EXPECT_FALSE(g_gameFrameTimes.bPromptFirstRun) << "once looked at, never again";
	g_game.nServerLoginState = 0;
}

TEST_F(GameFrameTest, EveryStepHandsTheTouchTableOver)
{
	TouchEffect effect;
	g_game.pTouchEffect = &effect;
	g_touchPanel = TouchPanel();
	g_touchPanel.entries[2].nX = 40;
	g_touchPanel.entries[2].nY = 50;
	g_touchPanel.entries[2].nPressed = 1;
	// 50 ms hold three steps and leave 0.002 s. A step copies the entry's position and pressed
	// flag into its previous fields, so after the frame they equal the current ones.
	g_game.Update(50);
	EXPECT_EQ(g_game.nPlayTick, 3);
	EXPECT_EQ(effect.nRingIndex, 3) << "one trail point a step";
	EXPECT_EQ(g_touchPanel.entries[2].nPreviousX, 40);
	EXPECT_EQ(g_touchPanel.entries[2].nPreviousY, 50);
	EXPECT_EQ(g_touchPanel.entries[2].nPreviouslyPressed, 1);

	// Replay viewing draws its trails from the recording instead.
	g_eGameType = eGameTypeReplay;
	g_game.Update(16);
	EXPECT_EQ(effect.nRingIndex, 3);
	g_touchPanel = TouchPanel();
}

TEST_F(GameFrameTest, EveryPlayStepAgesTheRecentTricks)
{
	// Emptied first so that the new trick is the entry read at index 0.
	Tricks_ClearRecentBuffer();
	TrickBufferElement element;
	element.nCode = 2;
	Tricks_AddTrickToRecentBuffer(element);
	const float fTimer = g_pRecentTrickBuffer[0].fTimer;
	// The timer runs in game steps, not in the frame's own time: 50 ms take 3 * 0.016 = 0.048 off
	// it, and the last 2 ms wait in the total.
	g_game.Update(50);
	ASSERT_EQ(g_game.nPlayTick, 3);
	EXPECT_NEAR(g_pRecentTrickBuffer[0].fTimer, fTimer - 3 * 0.016f, 1e-5f);
	Tricks_ClearRecentBuffer();
}

// A gyroscope marked in use whose stored rate stays at 10 about x (nothing new is read on this
// machine) adds 0.198 to the ramp tilt in each play step.
TEST_F(GameFrameTest, EveryPlayStepTakesOneMotionStep)
{
	// Copied whole and put back at the end, since this test changes sensor and tilt globals that
	// other tests share.
	const GSensor savedSensor = g_gsensor;
	const TiltControls savedTilt = g_tiltControls;
	g_gsensor.bGyroscopeInUse = 1;
	g_gsensor.v3RotationRate = VL::Vec3(10.0f, 0.0f, 0.0f);
	g_tiltControls.fRampTilt = 0.0f;
	g_game.Update(50);
	ASSERT_EQ(g_game.nPlayTick, 3);
	EXPECT_NEAR(g_tiltControls.fRampTilt, 3 * 0.198f, 1e-5f);
	g_gsensor = savedSensor;
	g_tiltControls = savedTilt;
}

TEST_F(GameFrameTest, AThousandStepsAllocateNothing)
{
	TouchEffect effect;
	g_game.pTouchEffect = &effect;
	// One frame runs before the count begins, so that anything set up on first use is not counted.
	g_game.Update(16);
	HeapCounter_Start();
	// Every seventh frame lasts 33 ms, so frames with more than one step are watched too.
	for (int i = 0; i < 1000; ++i)
		g_game.Update(i % 7 == 0 ? 33 : 16);
	// Stopped before the first check, because the test framework may allocate for itself.
	const int nAllocations = HeapCounter_Stop();
	EXPECT_GE(g_game.nPlayTick, 1000);
	// The step count above is checked in builds without the counter as well; just the allocation
	// check is skipped there.
	if (!HeapCounter_Available())
		GTEST_SKIP() << "needs a sanitizer build to watch allocations";
	EXPECT_EQ(nAllocations, 0);
}

namespace
{

// A screen that counts its updates and, like the replay editor, may run a frame of its own from
// inside its update.
class CountingScreen : public UiForm
{
public:
	CountingScreen() : UiForm(nullptr) { nState = eState_Open; }
	void Update(float fDt) override
	{
		++nUpdates;
		// The nested frame updates this same screen again. The flag tells that inner call that a
		// frame is already nested; without it the calls would go on without end.
		if (bNestFrame && !g_bHackityHackHack)
		{
			g_bHackityHackHack = 1;
			g_game.Update(16);
			g_bHackityHackHack = 0;
		}
		UiForm::Update(fDt);
	}
	int nUpdates = 0;
	bool bNestFrame = false;
};

// SetUp goes from the ground up: GL, then the folders the shaders are read from, then the reset,
// then the manager and its screen. TearDown goes the other way.
class GameFrameScreens : public GLTest
{
protected:
	void SetUp() override
	{
		GLTest::SetUp();
		// The screens' renderer compiles the built shaders; the shader cache would keep a failed
		// program for every later test.
		Folders_Set(temp.sDocuments.c_str(), temp.sCaches.c_str(), TestBuild_BinaryDir());
		ResetFrame();
		pManager = new UiTestManager;
		pScreen = new CountingScreen;
		pManager->formStack.Append() = pScreen;
	}
	void TearDown() override
	{
		// Deleted before GLTest::TearDown, so the manager goes while the GL set-up it was built on
		// still stands.
		delete pManager;
		ResetFrame();
		GLTest::TearDown();
	}

	TempFolders temp;
	UiTestManager* pManager = nullptr;
	CountingScreen* pScreen = nullptr;
};

}

TEST_F(GameFrameScreens, TheMenusUpdateTheScreensOncePerStep)
{
	g_eGameMode = eGameModeMenus;
	// The screens are updated inside the step loop, so one frame of 50 ms with three steps updates
	// them three times.
	g_game.Update(50);
	EXPECT_EQ(pScreen->nUpdates, 3);
	EXPECT_EQ(g_game.nTick, 3u);
	EXPECT_EQ(g_game.nPlayTick, 0);
}

TEST_F(GameFrameScreens, PlayUpdatesTheScreensOnlyWhileTheFaderRuns)
{
	g_game.Update(48);
	EXPECT_EQ(pScreen->nUpdates, 0);

	pManager->pFader->nState = UiFaderLinear::eState_Forward;
	// The first frame left almost a whole step behind. With 32 ms more there is about 0.048 s
	// again, which gives two steps and so two updates.
	g_game.Update(32);
	EXPECT_EQ(pScreen->nUpdates, 2);
}

// A step's time is taken off after the step has run. The outer step starts with 0.016 s on hand,
// the nested frame adds 0.016 and uses up both in two steps, and the outer loop then subtracts its
// own step from 0, which leaves -0.016. The next 16 ms bring the total just back to 0, so that
// frame takes no step.
TEST_F(GameFrameScreens, ANestedFrameFromAScreenIsConsumedByTheOuterLoop)
{
	g_eGameMode = eGameModeMenus;
	g_eGameType = eGameTypeReplay;
	pScreen->bNestFrame = true;

	g_game.Update(16);
	EXPECT_EQ(g_game.nPlayTick, 3) << "one outer step and the two steps of the nested frame";
	EXPECT_EQ(pScreen->nUpdates, 3) << "the nested frame's own update did not nest again";
	EXPECT_FLOAT_EQ(g_gameFrameTimes.fTotalDt, -0.016f);

	pScreen->bNestFrame = false;
	g_game.Update(16);
	EXPECT_EQ(g_game.nPlayTick, 3) << "the outer loop re-read what the nested frame consumed";
}

TEST_F(GameFrameScreens, AParkLoadedBecomesPlayWithoutItsPicture)
{
	unsigned char pixels[2 * 2 * 4] = {};
	g_loadScreen.texture.CreateTexture(Texture::Properties(), GL_RGBA, 2, 2, pixels);
	const int nTextures = Texture::s_nTextureCount;
	// Stands for time left over from the load, about three steps. It has to be dropped, or play
	// would open with a burst of steps.
	g_gameFrameTimes.fRealDt = 0.05f;
	g_gameFrameTimes.fTotalDt = 0.05f;
	g_eGameMode = eGameModeParkLoaded;

	g_game.Update(16);
	EXPECT_EQ(g_eGameMode, eGameModePlay);
	EXPECT_EQ(g_loadScreen.texture.nId, Texture::k_nNoTexture);
	EXPECT_EQ(Texture::s_nTextureCount, nTextures - 1);
	EXPECT_EQ(g_gameFrameTimes.fTotalDt, 0.0f);
	EXPECT_EQ(g_gameFrameTimes.fRealDt, 0.0f);
	EXPECT_EQ(g_game.nPlayTick, 0);
}

// A screen-sized picture keeps its storage through play for the next park's picture, and a block
// for that picture's pixels whose pages each frame touches a share of.
TEST_F(GameFrameScreens, AParkLoadedKeepsAScreenSizedPicturesStorageAndTouchesABlockAFrame)
{
	// GL_RGB takes 3 bytes a pixel. The size matters: the 2 x 2 picture of the test above is
	// deleted, while this one is kept.
	std::vector<unsigned char> pixels(1024 * 1024 * 3);
	g_loadScreen.texture.CreateTexture(Texture::Properties(), GL_RGB, 1024, 1024, pixels.data());
	const uint32_t nId = g_loadScreen.texture.nId;
	const int nTextures = Texture::s_nTextureCount;
	g_eGameMode = eGameModeParkLoaded;

	g_game.Update(16);
	EXPECT_EQ(g_eGameMode, eGameModePlay);
	EXPECT_EQ(g_loadScreen.texture.nId, Texture::k_nNoTexture);
	// The same id and an unchanged count show that the texture moved from one record to the other
	// and no new one was made.
	EXPECT_EQ(g_loadScreen.kept.nId, nId);
	EXPECT_EQ(Texture::s_nTextureCount, nTextures);
	ASSERT_NE(g_loadScreen.pKeptPages, nullptr);
	// The frame that switches to play already touches the first share.
	EXPECT_EQ(g_loadScreen.nKeptPagesTouched, k_nLoadScreenTouchBytesPerFrame);
	g_game.Update(16);
	EXPECT_EQ(g_loadScreen.nKeptPagesTouched, 2 * k_nLoadScreenTouchBytesPerFrame);
	LoadScreen_Release();
	EXPECT_EQ(Texture::s_nTextureCount, nTextures - 1);
}

TEST_F(GameFrameScreens, TheLoadScreenIsCleanedUpOnlyOnceItsFadeHasEnded)
{
	unsigned char pixels[2 * 2 * 4] = {};
	g_loadScreen.texture.CreateTexture(Texture::Properties(), GL_RGBA, 2, 2, pixels);
	const int nTextures = Texture::s_nTextureCount;
	g_bCleanupWorldLoad = true;
	// The frame fades this by 3 * 0.016 to 0.452, so the request to clean up has to wait.
	g_loadScreen.fAlpha = 0.5f;
	g_game.Update(16);
	EXPECT_NE(g_loadScreen.texture.nId, Texture::k_nNoTexture) << "still fading";
	EXPECT_TRUE(g_bCleanupWorldLoad);

	g_loadScreen.fAlpha = 0.0f;
	g_game.Update(16);
	EXPECT_EQ(g_loadScreen.texture.nId, Texture::k_nNoTexture);
	EXPECT_EQ(Texture::s_nTextureCount, nTextures - 1);
	EXPECT_FALSE(g_bCleanupWorldLoad);
}

namespace
{

struct ParkUpdateCase
{
	const char* szName;
	GameMode eMode;
	int nLoadState;
	int nMilliseconds;
	float fExpectedLevel;
};

class GameFrameParkUpdate : public GameFrameTest, public ::testing::WithParamInterface<ParkUpdateCase> {};

// The park's signage rises at 0.8 a second from 0: by the real time of a play frame, by one game
// step per menu step, and in the menus only once the park has loaded.
TEST_P(GameFrameParkUpdate, FadesTheSignageByTheFramesTime)
{
	const ParkUpdateCase& c = GetParam();
	World world(0);
	world.nLoadState = c.nLoadState;
	// The world is a local, so the global pointer has to be null again before the function ends.
	g_pWorld = &world;
	g_eGameMode = c.eMode;
	g_game.Update(c.nMilliseconds);
	g_pWorld = nullptr;
	EXPECT_NEAR(world.fSignageLevel, c.fExpectedLevel, 1e-6f);
}

// Play uses the full 40 ms although just two steps fit into them: 0.8 * 0.04 = 0.032. In the menus
// 48 ms give two steps in single precision, so the level is 2 * 0.8 * 0.016 = 0.0256. The names
// become part of the test names, so they have to be unique and without spaces.
INSTANTIATE_TEST_SUITE_P(Table, GameFrameParkUpdate, ::testing::Values(
	ParkUpdateCase{"PlayByRealTime", eGameModePlay, World::k_nLoadStateLoaded, 40, 0.8f * 0.04f},
	ParkUpdateCase{"MenusByStep", eGameModeMenus, World::k_nLoadStateLoaded, 48, 2 * 0.8f * 0.016f},
	ParkUpdateCase{"MenusNotBeforeLoaded", eGameModeMenus, 8, 48, 0.0f},
	ParkUpdateCase{"PlayNotBeforeLoaded", eGameModePlay, 8, 40, 0.0f}),
	[](const auto& info) { return std::string(info.param.szName); });

}
