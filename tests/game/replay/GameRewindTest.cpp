/*
 * Checks rewinding at three levels: GameRewind_StepBack alone, whole frames through Game::Update
 * with the rewind button held and let go, and the heap use of the steps. Captured nodes fill the
 * ring; while the button is held, each update walks back two of them, puts the board and the
 * camera there and leaves the play tick standing. A press first clears the running trick, and a
 * release resets the fingers and freezes play for 30 ticks. The tests fill the ring before they
 * hold the button, since the walk can only go over nodes already stored.
 */
#include "game/replay/GameRewind.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/BoardContactRecords.h"
#include "board/ComboState.h"
#include "board/DurorTouch.h"
#include "board/DynamicObjectSkateboard.h"
#include "board/Skateboard.h"
#include "board/TrickPath.h"
#include "board/TrickState.h"
#include "game/BoardWithReplay.h"
#include "game/camera/Camera.h"
#include "game/camera/GameStepCamera.h"
#include "game/control/BoardControl.h"
#include "game/control/GSensor.h"
#include "game/control/TouchPanel.h"
#include "game/frame/Game.h"
#include "game/frame/GameFrame.h"
#include "game/frame/GameStep.h"
#include "game/hud/Hud.h"
#include "game/hud/LoadScreen.h"
#include "game/replay/GamePlayback.h"
#include "game/replay/GameRecording.h"
#include "game/replay/Replay.h"
#include "game/replay/RewindNode.h"
#include "game/sound/BoardSounds.h"
#include "game/sound/GameContactSounds.h"
#include "game/tricks/AchievementState.h"
#include "game/tricks/TrickFlow.h"
#include "support/HeapCounter.h"
#include "world/RewindEffect.h"
#include "world/World.h"

namespace
{

using VL::Vec3;

// Called before and after each test of both fixtures, because the ring, the rewind switches and
// the crash state are global and would carry over.
void ClearRewindState()
{
	BoardWithReplay_ClearRewindRing();
	g_bRewind = false;
	g_bDisableRewind = false;
	// Farther back than the 30 ticks of the freeze even when the tick is 0, so that no test starts
	// frozen.
	g_nTimeOfRewindButtonPressOrRelease = -100;
	g_fRewindSpecialFx = 0.0f;
	g_game.bCrashed = 0;
	g_game.bCrashCam = 0;
	g_game.fCrashTime = 0.0f;
}

// The node a board at v3Position moving with v3Velocity leaves, crashed or not.
RewindNode Node(const Vec3& v3Position, const Vec3& v3Velocity, uint32_t nStateFlags)
{
	RewindNode node;
	node.boardFrame.v3Translation = v3Position;
	node.v3LinearVelocity = v3Velocity;
	node.bValid = 1;
	node.nStateFlags = nStateFlags;
	return node;
}

// What one step back onto a node does to the crash state. In nStateFlags 1 marks a node stored
// while crashed and 2 one stored while not crashed; bCrashOption goes into g_game.bCrashCam.
struct CrashFlagCase
{
	const char* szName;
	uint32_t nStateFlags;
	bool bCrashedBefore;
	bool bCrashOption;
	bool bCrashedAfter;
	bool bCrashViewAfter;
};

class RewindCrashFlags : public ::testing::TestWithParam<CrashFlagCase>
{
protected:
	void SetUp() override
	{
		ClearRewindState();
		g_pCamera = &camera;
	}
	void TearDown() override
	{
		g_pCamera = nullptr;
		ClearRewindState();
	}
	Camera camera;
};

}

TEST_P(RewindCrashFlags, CrossingANodeFollowsItsCrashState)
{
	const CrashFlagCase& c = GetParam();
	g_pRewindNodes[0] = Node(Vec3(), Vec3(), c.nStateFlags);
	// The current index stands one past the only node, so a single step back lands on node 0.
	g_nCurrentRewindNode = 1;
	g_game.bCrashed = c.bCrashedBefore;
	g_game.bCrashCam = c.bCrashOption;
	// Non-zero times and a non-zero velocity, so that a reset can be told from a value left alone.
	g_game.fCrashTime = 2.0f;
	camera.bCrashView = c.bCrashedBefore;
	camera.fCrashViewTime = 1.0f;
	g_fCrashLinearVelocityY[3] = -4.0f;

	GameRewind_StepBack(g_game);
	EXPECT_EQ(g_nCurrentRewindNode, 0);
	EXPECT_EQ(bool(g_game.bCrashed), c.bCrashedAfter);
	EXPECT_EQ(bool(camera.bCrashView), c.bCrashViewAfter);
	// The crash clock restarts whenever the crash state changes. The camera's crash view time goes
	// to 0 only when a crash begins; when one is undone it keeps its 1.0.
	if (c.bCrashedBefore != c.bCrashedAfter)
	{
		EXPECT_EQ(g_game.fCrashTime, 0.0f);
		EXPECT_EQ(camera.fCrashViewTime, c.bCrashedAfter ? 0.0f : 1.0f);
	}
	// Undoing a crash also clears the recorded fall speeds, so that the old fall is not judged
	// again.
	if (c.bCrashedBefore && !c.bCrashedAfter)
	{
		EXPECT_EQ(g_fCrashLinearVelocityY[3], 0.0f);
	}
	g_fCrashLinearVelocityY[3] = 0.0f;
}

// The option matters only for entering a crash: a not crashed node undoes a crash with or without
// it, while a crashed node crashes the board only with it.
INSTANTIATE_TEST_SUITE_P(Cases, RewindCrashFlags,
	::testing::Values(CrashFlagCase{"NotCrashedNodeUndoesTheCrash", 2, true, true, false, false},
		CrashFlagCase{"NotCrashedNodeWithoutTheOption", 2, true, false, false, false},
		CrashFlagCase{"CrashedNodeCrashesWithTheOption", 1, false, true, true, true},
		CrashFlagCase{"CrashedNodeWithoutTheOption", 1, false, false, false, false},
		CrashFlagCase{"CrashedNodeKeepsACrash", 1, true, true, true, true}),
	[](const ::testing::TestParamInfo<CrashFlagCase>& info) { return std::string(info.param.szName); });

namespace
{

// The real board on flat ground in play, a camera, the rewind button standing on its own, and a
// rewind ring filled by the board's own steps.
class GameRewind : public BoardWithReplay
{
protected:
	void SetUp() override
	{
		BoardWithReplay::SetUp();
		ClearRewindState();
		// Game::Update reads the buttons through these global pointers. They lead into the
		// fixture's own array, so TearDown must clear them before the array ends.
		for (int i = 0; i < eHudButtonCount; ++i)
			g_ppHudButtons[i] = &aButtons[i];
		g_nFirstUpdate = 0;
		g_gameFrameTimes = GameFrameTimes();
		g_eGameMode = eGameModePlay;
		g_eGameType = eGameTypeFreeSkate;
		g_loadScreen.fAlpha = 0.0f;
		// The two clocks start at different values, so that a test can tell which one a time stamp
		// was taken from.
		g_game.nTick = 1000;
		g_game.nPlayTick = 500;
		g_game.pTouchEffect = nullptr;
		// Scores another test left queued would be judged by this fixture's presses too.
		g_game.nQueuedHighScores = 0;
		g_game.nQueuedHighScoreFirst = 0;
	}
	void TearDown() override
	{
		for (HudButton*& pButton : g_ppHudButtons)
			pButton = nullptr;
		ClearRewindState();
		g_game.nTick = 0;
		g_game.nPlayTick = 0;
		g_gameFrameTimes = GameFrameTimes();
		BoardWithReplay::TearDown();
	}

	// nNodes stored steps of the board rolling along x, 0.2 a step; the node k holds x = 0.2 k.
	void StoreSteps(int nNodes)
	{
		for (int k = 0; k < nNodes; ++k)
		{
			// The 0.2 between steps is over the 0.1 a capture asks for, so every step is stored.
			// The speed fits it, as 12.5 times 0.016 s is 0.2, and the vertical speed of -0.01 k
			// tells the nodes apart.
			BoardOnGround_Place(*pBody, Vec3(0.2f * float(k), 1.2f, 0.0f), Vec3(12.5f, -0.01f * float(k), 0.0f));
			camera.transform.v3Translation = Vec3(0.2f * float(k), 3.0f, 5.0f);
			Game_CaptureRewindNode(g_game, *pBody, &camera);
		}
	}

	// The bits stay set until ReleaseRewind, so every update in between sees the button as held.
	void HoldRewind() { aButtons[eHudButtonRewind].nFlags |= k_nHudButtonHeld | k_nHudButtonPressedDown; }
	void ReleaseRewind() { aButtons[eHudButtonRewind].nFlags &= ~(k_nHudButtonHeld | k_nHudButtonPressedDown); }

	HudButton aButtons[eHudButtonCount];
};

}

// Gives each piece of trick, sound, camera and line state a value other than its reset one, runs a
// single update with the button down and checks that the press has put it back. State added to a
// trick that must not survive a rewind belongs in both halves of this test.
TEST_F(GameRewind, APressForgetsTheTrickAndStopsTheBoardsLoops)
{
	g_nCurrentTrickScore = 300;
	g_grindState.eGrind = 4;
	g_nTrickBufferSize = 3;
	g_nInAirStuntCounter = 12;
	g_flipTrickTracker.fFlipAngle = 3.0f;
	g_flipTrickTracker.m33TakeOff = VL::EulerAngles(0.3f, 0.0f, 0.0f).GetRotation();
	g_bLookingForGap = true;
	g_fCurrentTrickMaxHeight = 2.0f;
	g_fLastTrickHeightDiff = 1.0f;
	g_eTrickStart = 2;
	g_bVertHit = true;
	g_nDroppingIn = 1;
	s_nTrickTime = 40;
	camera.fRoll = 0.5f;
	camera.fRollTarget = 0.4f;
	for (LoopingSound& loop : g_pLoopingSoundScrapeList)
		loop.fLevel = 0.5f;
	g_pLoopingSoundRollingList[1].fLevel = 0.7f;
	g_loopingSoundSkid.fLevel = 0.3f;
	g_loopingSoundSkidWood.fLevel = 0.3f;
	g_loopingSoundEnvironmental1.fLevel = 0.6f;
	g_bRewindIsExitingCancelTricksUntilWeAreSafelyOnGround = false;
	// A crash that has only just begun.
	g_game.bCrashed = 1;
	camera.bCrashView = 1;
	camera.fCrashViewTime = 0.02f;
	const int32_t nGroup = g_hud.nMessageGroup;
	// A line running, a path of the trick, a jump measured and a recording of the run so far.
	g_trickFlow.bActive = 1;
	g_trickPath.nCount = 5;
	g_trickPath.nKeyCount = 2;
	g_achievementState.nTakeOffTick = 400;
	g_achievementState.nKickflipStreak = 2;
	g_bVertHitCancelled = true;
	ReplayNodeValues values;
	values.bParkLoaded = true;
	values.nPlayTick = 400;
	values.fSpeedSquared = 1.0f;
	Replay::AddNode(values);
	// Proves that the frame was accepted, so that the count of 0 below can only come from the
	// press.
	ASSERT_EQ(g_buffer.nFrames, 1);

	HoldRewind();
	g_game.Update(16);
	EXPECT_TRUE(g_bRewind);
	EXPECT_EQ(g_trickFlow.bActive, 0) << "the line is finished";
	EXPECT_EQ(g_buffer.nFrames, 0) << "the recording starts again";
	EXPECT_EQ(g_trickPath.nCount + g_trickPath.nKeyCount, 0);
	EXPECT_EQ(g_achievementState.nTakeOffTick, -1);
	EXPECT_EQ(g_achievementState.nKickflipStreak, 0);
	EXPECT_FALSE(g_bVertHitCancelled);
	// The stamp is nTick as it stood when the update began, not nPlayTick, which is 500.
	EXPECT_EQ(g_nTimeOfRewindButtonPressOrRelease, 1000);
	EXPECT_EQ(g_hud.nMessageGroup, nGroup + 1);
	EXPECT_EQ(g_nCurrentTrickScore, 0);
	EXPECT_EQ(g_grindState.eGrind, 0);
	EXPECT_EQ(g_nTrickBufferSize, 0);
	EXPECT_EQ(g_nInAirStuntCounter, 0);
	EXPECT_EQ(g_flipTrickTracker.fFlipAngle, 0.0f);
	// The take-off rotation is the identity again; before the press this element was cos 0.3,
	// about 0.955.
	EXPECT_EQ(g_flipTrickTracker.m33TakeOff.row[1].y, 1.0f);
	EXPECT_FALSE(g_bLookingForGap);
	EXPECT_EQ(g_fCurrentTrickMaxHeight, 0.0f);
	EXPECT_EQ(g_fLastTrickHeightDiff, 0.0f);
	EXPECT_EQ(g_eTrickStart, 0);
	EXPECT_FALSE(g_bVertHit);
	EXPECT_EQ(g_nDroppingIn, 0);
	EXPECT_EQ(s_nTrickTime, 0);
	EXPECT_EQ(camera.fRoll, 0.0f);
	EXPECT_EQ(camera.fRollTarget, 0.0f);
	for (const LoopingSound& loop : g_pLoopingSoundScrapeList)
		EXPECT_EQ(loop.fLevel, 0.0f);
	EXPECT_EQ(g_pLoopingSoundRollingList[1].fLevel, 0.0f);
	EXPECT_EQ(g_loopingSoundSkid.fLevel, 0.0f);
	EXPECT_EQ(g_loopingSoundSkidWood.fLevel, 0.0f);
	EXPECT_EQ(g_loopingSoundEnvironmental1.fLevel, 0.6f) << "the park's ambience plays on";
	EXPECT_TRUE(g_bRewindIsExitingCancelTricksUntilWeAreSafelyOnGround);
	EXPECT_EQ(g_game.bCrashed, 0);
	EXPECT_EQ(camera.bCrashView, 0);
	// TearDown does not reset these three, so the test does it for those that follow.
	g_loopingSoundEnvironmental1.fLevel = 0.0f;
	g_trickFlow = TrickFlow();
	g_achievementState = AchievementState();
}

TEST_F(GameRewind, AnOlderCrashViewStaysThroughThePress)
{
	g_game.bCrashed = 1;
	camera.bCrashView = 1;
	camera.fCrashViewTime = 0.04f;
	HoldRewind();
	g_game.Update(16);
	EXPECT_TRUE(g_bRewind);
	EXPECT_EQ(g_game.bCrashed, 1);
}

// Fifty updates at two nodes each lead from index 200 to 100. Node 100 was stored at x = 0.2 * 100
// = 20 with a vertical speed of -0.01 * 100 = -1, and the camera comes along to the same x.
TEST_F(GameRewind, HoldingWalksBackTwoNodesAStep)
{
	StoreSteps(200);
	ASSERT_EQ(g_nCurrentRewindNode, 200);
	const uint32_t nPlayTick = g_game.nPlayTick;
	HoldRewind();
	const float afEffect[] = {1.0f / 15.0f, 2.0f / 15.0f, 0.2f};
	for (int n = 0; n < 50; ++n)
	{
		g_game.Update(16);
		if (n < 3)
		{
			EXPECT_NEAR(g_fRewindSpecialFx, afEffect[n], 1e-6f) << n;
		}
		// The effect grows by 1/15 an update, so it is full at the fifteenth, n = 14, and must
		// then stay at exactly 1.
		if (n >= 14)
		{
			EXPECT_EQ(g_fRewindSpecialFx, 1.0f) << n;
		}
	}
	EXPECT_EQ(g_game.nTick, 1050u);
	// Rewinding advances nTick but not nPlayTick, so whatever is timed in play ticks stands still
	// meanwhile.
	EXPECT_EQ(g_game.nPlayTick, nPlayTick);
	EXPECT_EQ(g_nCurrentRewindNode, 100);
	EXPECT_NEAR(pBody->frame.v3Translation.x, 20.0f, 1e-4f);
	EXPECT_NEAR(pBody->v3Velocity.y, -1.0f, 1e-4f);
	EXPECT_NEAR(camera.transform.v3Translation.x, 20.0f, 1e-4f);
}

// The rewind steps take the motion step too: a gyroscope marked in use with a stored rate of 10
// about x adds 0.198 to the ramp tilt in each.
TEST_F(GameRewind, EveryRewindStepTakesOneMotionStep)
{
	StoreSteps(200);
	HoldRewind();
	const GSensor savedSensor = g_gsensor;
	const TiltControls savedTilt = g_tiltControls;
	g_gsensor.bGyroscopeInUse = 1;
	g_gsensor.v3RotationRate = VL::Vec3(10.0f, 0.0f, 0.0f);
	g_tiltControls.fRampTilt = 0.0f;
	const uint32_t nTick = g_game.nTick;
	for (int n = 0; n < 3; ++n)
		g_game.Update(16);
	ASSERT_EQ(g_game.nTick, nTick + 3);
	// Three updates at two nodes each: 200 - 6 = 194.
	EXPECT_EQ(g_nCurrentRewindNode, 194);
	EXPECT_NEAR(g_tiltControls.fRampTilt, 3 * 0.198f, 1e-5f);
	g_gsensor = savedSensor;
	g_tiltControls = savedTilt;
}

TEST_F(GameRewind, AShortRingStopsAtItsOldestNode)
{
	StoreSteps(40);
	HoldRewind();
	// Forty nodes last for 20 updates. The other 10 and the one after the loop must stay at node 0
	// and not wrap into slots that were never stored.
	for (int n = 0; n < 30; ++n)
		g_game.Update(16);
	EXPECT_EQ(g_nCurrentRewindNode, 0);
	EXPECT_NEAR(pBody->frame.v3Translation.x, 0.0f, 1e-4f);
	g_game.Update(16);
	EXPECT_EQ(g_nCurrentRewindNode, 0);
	EXPECT_NEAR(pBody->frame.v3Translation.x, 0.0f, 1e-4f);
}

TEST_F(GameRewind, TheReleaseResetsTheFingersAndFreezesPlay)
{
	StoreSteps(20);
	HoldRewind();
	for (int n = 0; n < 8; ++n)
		g_game.Update(16);
	// 20 nodes less 8 updates of two. Node 4 lies close enough to the start for the crash ring to
	// reach back past slot 0.
	ASSERT_EQ(g_nCurrentRewindNode, 4);
	g_durorTouchPosFirst.nTouch = 1;
	g_durorTouchPosFirst.nFrames = 9;
	g_durorTouchPosFirst.fForce = 0.5f;
	g_durorTouchPosInAir.nTouch = 2;
	g_nSupressOllieTime = 0;
	g_bPressedBoardTop = false;
	g_nPrimo = 2;
	camera.fSwingTime = 0.5f;
	camera.fDip = 0.3f;
	camera.fDipAccum = 0.2f;
	camera.nUpdateCount = 8;
	// The crash ring wraps to the ring's end below index 9.
	g_pRewindNodes[599].v3LinearVelocity.y = -7.0f;

	ReleaseRewind();
	const uint32_t nTickAtRelease = g_game.nTick;
	g_game.Update(16);
	EXPECT_FALSE(g_bRewind);
	EXPECT_EQ(g_nTimeOfRewindButtonPressOrRelease, int32_t(nTickAtRelease));
	// A touch of -1 means no finger and a force of -1 no force, so a press from before the rewind
	// cannot act on the board afterwards.
	for (const DurorTouch* pFinger : {&g_durorTouchPosFirst, &g_durorTouchPosSecond, &g_durorTouchPosInAir})
	{
		EXPECT_EQ(pFinger->nTouch, -1);
		EXPECT_EQ(pFinger->nFrames, 0);
		EXPECT_EQ(pFinger->fForce, -1.0f);
		EXPECT_EQ(pFinger->fLastForce, -1.0f);
		EXPECT_EQ(pFinger->mFramePress.m33Rotation.row[0].x, 1.0f);
	}
	EXPECT_EQ(g_nSupressOllieTime, 1000);
	EXPECT_TRUE(g_bPressedBoardTop);
	EXPECT_EQ(g_nPrimo, 0);
	EXPECT_EQ(camera.fSwingTime, 100.0f);
	EXPECT_EQ(camera.fDip, 0.0f);
	EXPECT_EQ(camera.fDipAccum, 0.0f);
	EXPECT_EQ(camera.nUpdateCount, 0);
	EXPECT_TRUE(g_bRewindIsExitingCancelTricksUntilWeAreSafelyOnGround);
	EXPECT_EQ(g_transformTrickLaunchPos.v3Translation.x, pBody->frame.v3Translation.x);
	// Entry 9 is the current node's, entry 9 - k the node k before it.
	for (int k = 0; k < 5; ++k)
		EXPECT_NEAR(g_fCrashLinearVelocityY[9 - k], -0.01f * float(4 - k), 1e-6f) << k;
	EXPECT_EQ(g_fCrashLinearVelocityY[4], -7.0f);

	// Frozen: the board stands, the effect falls from 1 to 0 over 30 ticks.
	const VL::Vec3 v3Frozen = pBody->frame.v3Translation;
	// The update that handled the release was the first of the 30, so these 29 are the rest. At n
	// = 14 fifteen have passed and the effect is 1 - 15/30 = 0.5; it falls from 1 although 8
	// updates had raised it only to 8/15.
	for (int n = 1; n < 30; ++n)
	{
		g_game.Update(16);
		if (n == 14)
		{
			EXPECT_NEAR(g_fRewindSpecialFx, 0.5f, 1e-6f);
		}
		EXPECT_EQ(pBody->frame.v3Translation.x, v3Frozen.x) << n;
		EXPECT_EQ(pBody->frame.v3Translation.y, v3Frozen.y) << n;
	}
	const uint32_t nPlayTick = g_game.nPlayTick;
	g_game.Update(16);
	EXPECT_EQ(g_game.nPlayTick, nPlayTick + 1) << "play runs again after 30 ticks";
	// TearDown leaves the crash ring alone, so the speeds copied into it are cleared here.
	std::fill(std::begin(g_fCrashLinearVelocityY), std::end(g_fCrashLinearVelocityY), 0.0f);
}

TEST_F(GameRewind, RewindRecordedPlaybackAndContactStepsAllocateNothing)
{
	world.nLoadState = World::k_nLoadStateLoaded;
	g_pWorld = &world;
	g_game.pReplay = &g_buffer;
	Replay::Reset();
	BoardOnGround_Place(*pBody, Vec3(0.0f, 1.2f, 0.0f), Vec3(0.0f, 0.0f, -3.0f));

	// Only the steps run between Start and Stop, since the test's own checks may allocate. The
	// results are kept and compared once the globals are put back.
	HeapCounter_Start();
	for (int n = 0; n < 1000; ++n)
	{
		Game_RecordStep(g_game, *pBody);
		// Moves the board on, so that every step stores a node.
		pBody->frame.v3Translation.z -= 0.2f;
	}
	const int nRecording = HeapCounter_Stop();
	EXPECT_GT(g_buffer.nFrames, 900);

	HeapCounter_Start();
	// 2000 steps back on a ring of 600 nodes, so the steps that find no older node are measured
	// too.
	for (int n = 0; n < 1000; ++n)
	{
		GameRewind_StepBack(g_game);
		GameRewind_StepBack(g_game);
	}
	const int nRewind = HeapCounter_Stop();

	// The recording played back, and the contact sounds of every step.
	g_eGameType = eGameTypeReplay;
	g_bSoundLoopsOff = true;
	HeapCounter_Start();
	for (int n = 0; n < 1000; ++n)
	{
		GamePlayback_Step(g_game, *pBody);
		GameContactSounds_Step(g_game, *pBody);
	}
	const int nPlayback = HeapCounter_Stop();
	// Shows that the playback moved on, so that the count is not taken over steps that did
	// nothing.
	EXPECT_GT(g_buffer.nPlayIndex, 0);
	g_eGameType = eGameTypeFreeSkate;
	g_bSoundLoopsOff = false;
	g_game.pReplay = nullptr;
	g_pWorld = nullptr;
	if (HeapCounter_Available())
	{
		EXPECT_EQ(nRecording, 0) << "largest " << HeapCounter_Largest() << " bytes";
		EXPECT_EQ(nRewind, 0) << "largest " << HeapCounter_Largest() << " bytes";
		EXPECT_EQ(nPlayback, 0) << "largest " << HeapCounter_Largest() << " bytes";
	}
}

TEST_F(GameRewind, APressJudgesAScoreQueuedForLaterAtOnce)
{
	// The hook is a plain function pointer, so the lambda cannot capture anything and needs a
	// static list. The list outlives the test and is emptied first.
	static std::vector<int32_t> s_scores;
	s_scores.clear();
	Game::s_pfnProcessQueuedHighScore = [](Game::QueuedHighScoreAndReplay& entry) { s_scores.push_back(entry.nScore); };
	Game::QueuedHighScoreAndReplay entry;
	entry.nScore = 321;
	entry.eLeaderboard = 1;
	// Due 60 play ticks ahead. Play ticks stand still during a rewind, so the score would not come
	// due while the button is held; the press has to judge it.
	entry.nDueTick = int32_t(g_game.nPlayTick) + 60;
	ASSERT_TRUE(g_game.QueueHighScore(entry));
	StoreSteps(4);

	HoldRewind();
	g_game.Update(16);
	Game::s_pfnProcessQueuedHighScore = nullptr;
	ASSERT_EQ(s_scores.size(), 1u);
	EXPECT_EQ(s_scores[0], 321);
	EXPECT_EQ(g_game.nQueuedHighScores, 0);
}
