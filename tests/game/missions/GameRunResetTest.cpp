/*
 * Checks what Game::ClearVariablesOnStartOrRestartOrRespawn leaves behind when a run starts over.
 * The fixture writes the values of a half-finished run into the global game, trick and achievement
 * state; a test may add camera, grind or board values of its own, then calls the reset on g_game
 * and reads the same globals back. Since that state outlives a test, SetUp writes it anew each
 * time, and TearDown hands back the progress function, empties the score queue and releases a
 * board still in place.
 */
#include "game/frame/Game.h"

#include "board/BoardCollisionShape.h"
#include "board/ComboState.h"
#include "board/DynamicObjectSkateboard.h"
#include "board/TrickPath.h"
#include "board/TrickState.h"
#include "game/camera/Camera.h"
#include "game/frame/OptionsFile.h"
#include "game/frame/Realism.h"
#include "game/progress/Stats.h"
#include "game/tricks/AchievementState.h"
#include "game/tricks/Achievements.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

namespace
{
// Read by Progress at the moment of the call, so a test can change it after SetUp has installed
// the function.
float s_fLongJumpProgress = 0.0f;

// Takes the place of g_pfnAchievementProgress during a test. The long jump alone has a settable
// value; another achievement reads as 0.
float Progress(AchievementType eType)
{
	return eType == eAchievementLongJump ? s_fLongJumpProgress : 0.0f;
}

// A run in the middle of a combo: in the air looking for a gap's landing, a manual and a wall ride
// counting, a grind and a flow running, the trick streaks and the long jump's take-off recorded.
class RunReset : public ::testing::Test
{
protected:
	void SetUp() override
	{
		g_stats.Initialise();
		g_pfnAchievementProgress = Progress;
		s_fLongJumpProgress = 0.4f;
		g_game.nQueuedHighScores = 0;
		g_game.nQueuedHighScoreFirst = 0;
		g_game.nQueuedHighScoreCapacity = Game::k_nQueuedHighScoreCapacity;
		g_game.bCrashCam = 1;
		g_bCheatGlitches = false;
		g_realism = Realism();

		TrickState_Reset();
		// The present tick of the tests. The reset must bring both the run's start (4000) and the
		// replay floor (3900) up to this 5000.
		g_game.nPlayTick = 5000;
		g_game.nRunStartTick = 4000;
		g_game.nReplayFloorTick = 3900;
		// The counters and states from here on get values that differ from what the reset should
		// leave, so that one it misses shows up in StartsTheRunWithNoTrickRunning.
		g_nInAirTime = 12;
		g_nInAirStuntCounter = 12;
		s_nTrickTime = 80;
		g_nSupressOllieTime = 3;
		g_nWheelsOffTailOnGroundTime = 12;
		g_bLandingPending = true;
		g_nDroppingIn = 9;
		g_eTrickStart = 1;
		g_bLookingForGap = true;
		g_manualState.nManualSteps = 40;
		g_manualState.nThreshold = 32;
		g_manualState.eManualPhase = 2;
		g_wallRideState.nWallSteps = 14;
		g_wallRideState.nWallQuality = 9;
		g_grindState.eGrind = 5;
		g_nCurrentTrickScore = 350;
		g_nTrickBufferSize = 3;
		g_trickPath.nState = 1;
		g_trickPath.nCount = 6;
		g_trickPath.nNext = 6;
		g_trickPath.nLast = 5;
		g_trickPath.nKeyCount = 2;
		// Starts false because the reset has to raise this flag, not clear it.
		g_bRewindIsExitingCancelTricksUntilWeAreSafelyOnGround = false;
		g_achievementState.nKickflipStreak = 4;
		g_achievementState.nShoveItStreak = 30;
		g_achievementState.v3TakeOffPosition = VL::Vec3(1.0f, 2.0f, 3.0f);
		g_achievementState.nTakeOffTick = 4900;
		g_trickFlow = TrickFlow();
		g_trickFlow.bActive = 1;
		// With the multiplier of 2 below, these 1000 points become the 2000 that
		// PaysTheFlowOfTheOldRun looks for.
		g_trickFlow.nFlowScore = 1000;
		g_trickFlow.fMultiplier = 2.0f;
		g_trickFlow.nStartTick = 4000;
		g_trickFlow.nFloorTick = 3900;
	}
	void TearDown() override
	{
		g_pfnAchievementProgress = pfnSavedProgress;
		g_game.nQueuedHighScores = 0;
		g_trickFlow = TrickFlow();
		g_achievementState = AchievementState();
		TrickState_Reset();
		// Null unless a test placed a board and has not yet released it.
		if (g_pDynamicObjectSkateboard)
			g_pDynamicObjectSkateboard->Release();
		g_pDynamicObjectSkateboard = nullptr;
	}

	// A board body standing at v3Position, as the run reset finds it.
	static void PlaceBoard(const VL::Vec3& v3Position)
	{
		// The new board goes into the global pointer without releasing an earlier one, so the
		// caller must have released that first. Only the translation of its frame is set here,
		// which is what the long jump test compares.
		VL::Vec3 centres[4];
		const float radii[4] = {0.27f, 0.27f, 0.27f, 0.27f};
		VL::Vec3 points[k_nBoardCollisionPoints];
		BoardCollisionShape_GetBuiltInPoints(points);
		g_pDynamicObjectSkateboard = DynamicObjectSkateboard_Create(centres, radii, points, 1.0f);
		g_pDynamicObjectSkateboard->frame.v3Translation = v3Position;
	}

	// Initialised when the fixture is constructed, before SetUp replaces the global. That is why
	// calling SetUp a second time within a test cannot overwrite the saved function with Progress.
	AchievementProgressFunction pfnSavedProgress = g_pfnAchievementProgress;
	TempFolders folders;
};

TEST_F(RunReset, StartsTheCameraAndTheCrashDetectionAfresh)
{
	g_cameraStatics.fAmmount3 = 0.7f;
	g_cameraStatics.fForwardNudgeAmount = -0.2f;
	g_cameraStatics.fSideNudgeAmount = 0.2f;
	g_cameraStatics.s_nCurrentCrashVelocity = 6;
	// Five ticks before the reset at 5000, so the old contact is still recent when the new run
	// begins.
	g_cameraStatics.s_nCrashCollisionLastTick = 4995;
	g_cameraStatics.s_nNumWheelsOnGroundLastFrame = 2;
	g_game.ClearVariablesOnStartOrRestartOrRespawn();
	EXPECT_EQ(g_cameraStatics.fAmmount3, 0.0f);
	EXPECT_EQ(g_cameraStatics.fForwardNudgeAmount, 0.0f);
	EXPECT_EQ(g_cameraStatics.fSideNudgeAmount, 0.0f);
	EXPECT_EQ(g_cameraStatics.s_nCurrentCrashVelocity, 0);
	EXPECT_EQ(g_cameraStatics.s_nCrashCollisionLastTick, 0) << "a contact of the old run makes no crash of the new";
	EXPECT_EQ(g_cameraStatics.s_nNumWheelsOnGroundLastFrame, 0);
}

TEST_F(RunReset, LeavesNoCopingSlideOfTheOldRun)
{
	g_bCoapingGrindHackTail = true;
	g_bCoapingBoardSlideHack = true;
	g_game.ClearVariablesOnStartOrRestartOrRespawn();
	EXPECT_FALSE(g_bCoapingGrindHackTail);
	EXPECT_FALSE(g_bCoapingBoardSlideHack);
}

TEST_F(RunReset, StartsTheRunWithNoTrickRunning)
{
	g_game.ClearVariablesOnStartOrRestartOrRespawn();
	EXPECT_EQ(g_game.nRunStartTick, 5000);
	EXPECT_EQ(g_game.nReplayFloorTick, 5000);
	EXPECT_EQ(g_nInAirTime, 0);
	EXPECT_EQ(g_nInAirStuntCounter, 0);
	EXPECT_EQ(s_nTrickTime, 0);
	EXPECT_EQ(g_nWheelsOffTailOnGroundTime, 0);
	// This one is not cleared but raised, from the 3 of SetUp to 1000.
	EXPECT_EQ(g_nSupressOllieTime, 1000);
	EXPECT_FALSE(g_bLandingPending);
	EXPECT_EQ(g_nDroppingIn, 0);
	EXPECT_EQ(g_eTrickStart, 0);
	EXPECT_FALSE(g_bLookingForGap);
	// The manual back to no threshold, so that none registers before the detector sets one.
	EXPECT_EQ(g_manualState.nManualSteps, 0);
	EXPECT_EQ(g_manualState.eManualPhase, 0);
	EXPECT_EQ(g_manualState.nThreshold, k_nManualThresholdNone);
	EXPECT_EQ(g_wallRideState.nWallSteps, 0);
	EXPECT_EQ(g_wallRideState.nWallQuality, 0);
	EXPECT_EQ(g_grindState.eGrind, 0);
	EXPECT_EQ(g_nCurrentTrickScore, 0);
	EXPECT_EQ(g_nTrickBufferSize, 0);
	EXPECT_EQ(g_trickPath.nState, 0);
	EXPECT_EQ(g_trickPath.nCount, 0);
	EXPECT_EQ(g_trickPath.nNext, 0);
	EXPECT_EQ(g_trickPath.nKeyCount, 0);
	// Nothing the board did before the run scores until it is safely down.
	EXPECT_TRUE(g_bRewindIsExitingCancelTricksUntilWeAreSafelyOnGround);
	EXPECT_EQ(g_achievementState.nKickflipStreak, 0);
	EXPECT_EQ(g_achievementState.nShoveItStreak, 0);
}

// The flow the old run built pays out once, its line score due no later than the new run's start.
TEST_F(RunReset, PaysTheFlowOfTheOldRun)
{
	g_game.ClearVariablesOnStartOrRestartOrRespawn();
	EXPECT_EQ(g_trickFlow.bActive, 0);
	// The multiplier has been applied to the flow's own score as well: 1000 * 2.0 = 2000, the same
	// figure as in the queued entry.
	EXPECT_EQ(g_trickFlow.nFlowScore, 2000);
	ASSERT_EQ(g_game.nQueuedHighScores, 1);
	const Game::QueuedHighScoreAndReplay& entry = g_game.pQueuedHighScores[g_game.nQueuedHighScoreFirst];
	EXPECT_EQ(entry.nScore, 2000);
	EXPECT_LE(entry.nDueTick, 5000);
	// The flow is no longer active, so a second reset must not queue its score again and the count
	// stays at 1.
	g_game.ClearVariablesOnStartOrRestartOrRespawn();
	EXPECT_EQ(g_game.nQueuedHighScores, 1);
}

// Until the long jump is achieved it is measured from where the run starts; the streaks start
// again either way.
TEST_F(RunReset, MeasuresTheLongJumpFromTheStartUntilAchieved)
{
	// The limit lies above 1.0: a progress of exactly 1.0 still restarts the measurement, while
	// 1.5 leaves the recorded take-off alone.
	const struct
	{
		float fProgress;
		bool bRestarts;
	} cases[] = {{0.4f, true}, {1.0f, true}, {1.5f, false}};
	for (const auto& c : cases)
	{
		// Needed on each pass, because the reset before it has changed the take-off, the streaks
		// and the flow. It also puts the progress back to 0.4, so the case's value has to be set
		// after it.
		SetUp();
		s_fLongJumpProgress = c.fProgress;
		PlaceBoard(VL::Vec3(5.0f, 1.0f, -7.0f));
		g_game.ClearVariablesOnStartOrRestartOrRespawn();
		const VL::Vec3 v3Expected = c.bRestarts ? VL::Vec3(5.0f, 1.0f, -7.0f) : VL::Vec3(1.0f, 2.0f, 3.0f);
		EXPECT_EQ(g_achievementState.v3TakeOffPosition, v3Expected) << c.fProgress;
		// A restarted measurement has the tick -1 in place of a play tick; otherwise the 4900 of
		// SetUp remains.
		EXPECT_EQ(g_achievementState.nTakeOffTick, c.bRestarts ? -1 : 4900) << c.fProgress;
		EXPECT_EQ(g_achievementState.nKickflipStreak, 0);
		g_pDynamicObjectSkateboard->Release();
		// Cleared so that TearDown does not release the same board again after the last case.
		g_pDynamicObjectSkateboard = nullptr;
	}
}

}   // namespace
