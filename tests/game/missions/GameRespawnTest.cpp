/*
 * Checks where a respawn puts the board and camera, which counters it touches, and how saved
 * positions and clocks come back. The fixture starts with the board riding away from a park start
 * and the camera in a crash view with leftover values, so that a reset is visible. A table of
 * cases covers the choice between session marker, challenge start, park start and staying put.
 * Later tests cover the queued scores, the half turn, a full reset, the backup and restore of the
 * player, and leaving a replay.
 */
#include "game/frame/Game.h"

#include "board/TrickState.h"
#include "game/BoardWithReplay.h"
#include "game/camera/GameStepCamera.h"
#include "game/camera/StartPlacement.h"
#include "game/frame/GameStep.h"
#include "game/hud/Hud.h"
#include "game/missions/CheckPoint.h"
#include "game/missions/PlayerPositionBackup.h"
#include "game/missions/SessionMarker.h"
#include "game/progress/Stats.h"
#include "game/tricks/AchievementState.h"
#include "game/tricks/Achievements.h"
#include "game/tricks/TrickFlow.h"
#include "online/ChallengeInfo.h"
#include "support/HeapCounter.h"
#include "world/WorldInfo.h"

#include <gtest/gtest.h>

namespace
{
// Kept at file level because the hook below is a plain function with no object to count in; SetUp
// sets it back to zero.
int s_nJudged = 0;

// Takes the place of the real judging of queued scores, so a test can tell how many were handed
// over without judging them.
void CountJudged(Game::QueuedHighScoreAndReplay&)
{
	++s_nJudged;
}

// Compares each component by itself with an absolute tolerance of 0.0001, so a failure names the
// axis that is off.
void ExpectNear(const VL::Vec3& a, const VL::Vec3& b, const char* szWhat)
{
	EXPECT_NEAR(a.x, b.x, 1e-4f) << szWhat;
	EXPECT_NEAR(a.y, b.y, 1e-4f) << szWhat;
	EXPECT_NEAR(a.z, b.z, 1e-4f) << szWhat;
}

// The real board and camera in park 0's start table, riding away from the first start.
class Respawn : public BoardWithReplay
{
protected:
	void SetUp() override
	{
		// The base fixture comes first because the code below already uses its board and camera.
		BoardWithReplay::SetUp();
		g_eCurrentWorld = 0;
		g_eGameType = eGameTypeFreeSkate;
		g_bCustomSessionMarker = false;
		g_challenge = ChallengeInfo();
		g_nNumRespawns = 0;
		g_fLevelTime = 42.0f;
		g_fLastRespawnTime = 0.0f;
		g_fReadySetGoTime = 0.0f;
		// A play tick other than zero makes it possible to tell a run start taken from the clock
		// from one that was merely cleared.
		g_game.nPlayTick = 700;
		g_game.bCrashCam = 1;
		g_game.bCrashed = 0;
		g_game.runClockBackup = Game::RunClockBackup();
		g_game.nQueuedHighScores = 0;
		g_game.nQueuedHighScoreFirst = 0;
		g_game.nQueuedHighScoreCapacity = Game::k_nQueuedHighScoreCapacity;
		// Must be in place before any respawn, since a respawn hands the queued scores to this
		// hook.
		Game::s_pfnProcessQueuedHighScore = CountJudged;
		s_nJudged = 0;
		// A respawn ends a running flow line and queues its score: start with none.
		TrickFlow_Reset();

		const StartPosition& first = g_pWorldInfo[0].pStartPositions[0];
		// The board is placed off the start and moving, so both the new place and the zero
		// velocity expected later have to come from the respawn.
		BoardOnGround_Place(*pBody, first.v3Position + VL::Vec3(3.0f, 0.5f, 2.0f), VL::Vec3(5.0f, 1.0f, -2.0f));
		pBody->v3AngularVelocity = VL::Vec3(0.3f, 0.2f, 0.1f);
		camera.transform.v3Translation = first.v3Position + VL::Vec3(0.0f, 4.0f, -30.0f);
		camera.bCrashView = 1;
		camera.fRoll = 0.4f;
		camera.fGrabBlend = 0.7f;
		camera.nViewPending = 3;
		camera.fViewBlendTime = 0.2f;
	}

	void TearDown() override
	{
		// The hook and the globals are given back before the base fixture is taken down, so
		// CountJudged is not called by tests outside this fixture.
		Game::s_pfnProcessQueuedHighScore = nullptr;
		g_bCustomSessionMarker = false;
		g_challenge = ChallengeInfo();
		g_eGameType = eGameTypeFreeSkate;
		g_eCurrentWorld = -1;
		BoardWithReplay::TearDown();
	}
};

// The outcomes a respawn can have. Stays is the refusal: the board is left where it was and a
// challenge's clock is moved past its end.
enum class Place
{
	Marker,
	ParkStart,
	ChallengeStart,
	Stays,
};

// nRespawnsAfter is the count expected from a starting value of 2, so 3 means that the respawn was
// counted and 2 that it was refused.
struct RespawnCase
{
	const char* szName;
	bool bMarker;
	GameType eType;
	int32_t eChallengeState;
	int32_t nRespawnLimit;
	Place ePlace;
	int32_t nRespawnsAfter;
	bool bArgument = false;   // the respawn's flag, which changes nothing
};

void PrintTo(const RespawnCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class RespawnPlace : public Respawn, public ::testing::WithParamInterface<RespawnCase>
{
};

TEST_P(RespawnPlace, PutsTheBoardWhereTheRunGoesOn)
{
	const RespawnCase& c = GetParam();
	const VL::Vec3 v3Before = pBody->frame.v3Translation;
	g_bCustomSessionMarker = c.bMarker;
	// The marker is filled in for every case, including those with bMarker false, so the flag
	// alone decides whether it is used.
	g_sessionMarker.boardFrame = VL::MFrame(VL::k_m33Identity, VL::Vec3(50.0f, 2.0f, 60.0f));
	g_sessionMarker.v3CameraPosition = VL::Vec3(50.0f, 6.0f, 40.0f);
	g_eGameType = c.eType;
	g_challenge.eState = c.eChallengeState;
	g_challenge.nRespawnLimit = c.nRespawnLimit;
	// With a duration of 10 and a clock at 4, the two challenge outcomes are easy to tell apart:
	// the clock returns to 0 at a restart and goes to 11 when the limit is reached.
	g_challenge.fDuration = 10.0f;
	g_challenge.fClock = 4.0f;
	g_challenge.start.v3Position = VL::Vec3(-20.0f, 1.0f, 30.0f);
	g_challenge.start.v3CameraPosition = VL::Vec3(-20.0f, 5.0f, 10.0f);
	g_nNumRespawns = 2;

	g_game.ReSpawn(c.bArgument);

	EXPECT_EQ(g_nNumRespawns, c.nRespawnsAfter);
	const VL::Vec3& v3At = pBody->frame.v3Translation;
	switch (c.ePlace)
	{
	case Place::Marker:
		ExpectNear(v3At, VL::Vec3(50.0f, 2.0f, 60.0f), "the marker");
		ExpectNear(camera.v3Anchor, g_sessionMarker.v3CameraPosition, "camera target");
		break;
	case Place::ParkStart:
		ExpectNear(v3At, g_pWorldInfo[0].pStartPositions[0].v3Position, "the nearest start");
		ExpectNear(camera.v3Anchor, g_pWorldInfo[0].pStartPositions[0].v3CameraPosition, "camera target");
		break;
	case Place::ChallengeStart:
		ExpectNear(v3At, g_challenge.start.v3Position, "the challenge's start");
		// For a challenge the camera itself already stands at the start's camera position, whereas
		// the marker and park cases check its anchor.
		ExpectNear(camera.transform.v3Translation, g_challenge.start.v3CameraPosition, "camera");
		EXPECT_FLOAT_EQ(g_fReadySetGoTime, 2.25f);
		EXPECT_FLOAT_EQ(g_challenge.fClock, 0.0f);
		break;
	case Place::Stays:
		ExpectNear(v3At, v3Before, "unmoved");
		EXPECT_FLOAT_EQ(g_challenge.fClock, 11.0f) << "one second past the end";
		EXPECT_FLOAT_EQ(g_fReadySetGoTime, 0.0f);
		break;
	}
	if (c.ePlace != Place::Stays)
	{
		ExpectNear(pBody->v3Velocity, VL::Vec3(), "velocity");
		ExpectNear(pBody->v3AngularVelocity, VL::Vec3(), "spin");
		// The camera looks at the board from its target.
		const VL::Vec3 d = (v3At - camera.v3Anchor) / (v3At - camera.v3Anchor).Length();
		// Row 2 of the camera points backwards, away from the board, hence the minus sign.
		ExpectNear(camera.transform.m33Rotation[2], -d, "looking at the board");
		// Row 2 of the board must not point the same way as the camera's. Otherwise the board
		// would ride towards the camera, and the half turn tested below exists to prevent that.
		EXPECT_LE(pBody->frame.m33Rotation[2].Dot(camera.transform.m33Rotation[2]), 0.0f) << "facing away";
	}
	// From here on the checks hold for each case, even when the board stays: the crash view ends,
	// the camera's leftovers are cleared, and the run's start is marked at the current clock.
	EXPECT_EQ(camera.bCrashView, 0);
	EXPECT_EQ(camera.nViewPending, 9);
	EXPECT_FLOAT_EQ(camera.fRoll, 0.0f);
	EXPECT_FLOAT_EQ(camera.fGrabBlend, 0.0f);
	EXPECT_FLOAT_EQ(g_fLastRespawnTime, 42.0f);
	EXPECT_EQ(g_game.nRunStartTick, 700);
}

// The marker is looked at before the challenge, and a challenge before the park starts. With 2
// respawns used, a limit of 4 allows the third and a limit of 3 refuses it. The limit counts while
// a challenge is played, not while it is recorded.
INSTANTIATE_TEST_SUITE_P(Places, RespawnPlace, ::testing::Values(
	RespawnCase{"free skate: the nearest park start", false, eGameTypeFreeSkate, 0, 0, Place::ParkStart, 3},
	RespawnCase{"with its flag set, as without", false, eGameTypeFreeSkate, 0, 0, Place::ParkStart, 3, true},
	RespawnCase{"a session marker wins over the starts", true, eGameTypeFreeSkate, 0, 0, Place::Marker, 3},
	RespawnCase{"a session marker wins over a challenge", true, eGameTypeChallenge, eChallengePlaying, 3,
		Place::Marker, 3},
	RespawnCase{"a challenge below its limit", false, eGameTypeChallenge, eChallengePlaying, 4,
		Place::ChallengeStart, 3},
	RespawnCase{"a challenge at its limit", false, eGameTypeChallenge, eChallengePlaying, 3, Place::Stays, 2},
	RespawnCase{"a challenge at its limit, flag set", false, eGameTypeChallenge, eChallengePlaying, 3, Place::Stays, 2,
		true},
	RespawnCase{"a recording challenge has no limit", false, eGameTypeChallenge, eChallengeRecording, 3,
		Place::ChallengeStart, 3},
	RespawnCase{"a new challenge is free skate", false, eGameTypeChallenge, eChallengeNew, 3, Place::ParkStart, 3}));

// Scores still waiting in the queue belong to the run that is ending, so the respawn has to empty
// the queue as well as end the crash.
TEST_F(Respawn, JudgesTheQueuedScoresFirstAndLeavesTheCrash)
{
	ASSERT_TRUE(g_game.QueueHighScore(Game::QueuedHighScoreAndReplay()));
	ASSERT_TRUE(g_game.QueueHighScore(Game::QueuedHighScoreAndReplay()));
	GameStepCamera_StartCrash(g_game);
	g_game.ReSpawn();
	EXPECT_EQ(s_nJudged, 2);
	EXPECT_EQ(g_game.nQueuedHighScores, 0);
	EXPECT_EQ(g_game.bCrashed, 0);
	EXPECT_FLOAT_EQ(g_game.fCrashTime, 0.0f);
}

TEST_F(Respawn, ABoardFacingTheCameraTurnsHalfATurn)
{
	// The marker's board faces +z and the camera's target stands at +z: the camera's back row
	// points along +z too, so the board would ride into the camera.
	g_bCustomSessionMarker = true;
	g_sessionMarker.boardFrame = VL::MFrame(VL::k_m33Identity, VL::Vec3(0.0f, 2.0f, 0.0f));
	g_sessionMarker.v3CameraPosition = VL::Vec3(0.0f, 2.0f, 20.0f);
	g_game.ReSpawn();
	ExpectNear(pBody->frame.m33Rotation[2], VL::Vec3(0.0f, 0.0f, -1.0f), "turned forward axis");
	// A half turn about the up axis negates rows 0 and 2 and leaves row 1. Here the camera's row 2
	// is (0, 0, 1), the same as the board's, so the dot product is 1 and the turn is made.
	ExpectNear(pBody->frame.m33Rotation[0], VL::Vec3(-1.0f, 0.0f, 0.0f), "turned side axis");
	ExpectNear(pBody->frame.m33Rotation[1], VL::Vec3(0.0f, 1.0f, 0.0f), "up stays");

	// The camera behind the board: no turn.
	g_sessionMarker.v3CameraPosition = VL::Vec3(0.0f, 2.0f, -20.0f);
	// With the camera at z = -20 its row 2 is (0, 0, -1), the dot product is -1 and the board
	// keeps its direction. The respawn takes the marker's frame afresh, so the earlier turn does
	// not carry over.
	g_game.ReSpawn();
	ExpectNear(pBody->frame.m33Rotation[2], VL::Vec3(0.0f, 0.0f, 1.0f), "kept forward axis");
}

TEST_F(Respawn, TheRespawnAndTheRunResetsAllocateNothing)
{
	if (!HeapCounter_Available())
		GTEST_SKIP() << "no allocation hook in this build";
	// A first respawn outside the count takes care of anything that is allocated once and then
	// kept.
	g_game.ReSpawn();
	HeapCounter_Start();
	g_game.ReSpawn();
	g_game.ClearVariablesOnStartOrRestartOrRespawn();
	g_game.ClearVariables();
	EXPECT_EQ(HeapCounter_Stop(), 0);
}

TEST_F(Respawn, AFullResetClearsTheRunsCountersAndClocks)
{
	g_nNumRespawns = 5;
	g_fLastRespawnTime = 30.0f;
	// The two checkpoints differ so that the test can see the current one being set back to the
	// first instead of to zero.
	g_checkPointTransfrom = VL::MFrame(VL::k_m33Identity, VL::Vec3(1.0f, 2.0f, 3.0f));
	g_firstCheckPointTransfrom = VL::MFrame(VL::k_m33Identity, VL::Vec3(7.0f, 8.0f, 9.0f));
	g_nSupressOllieTime = 4;
	g_hud.nMessageCount = 3;
	g_game.ClearVariables();
	EXPECT_EQ(g_nNumRespawns, 0);
	EXPECT_FLOAT_EQ(g_fLastRespawnTime, 0.0f);
	EXPECT_FLOAT_EQ(g_fLevelTime, 0.0f);
	EXPECT_EQ(g_checkPointTransfrom.v3Translation, VL::Vec3(7.0f, 8.0f, 9.0f));
	EXPECT_EQ(g_hud.nMessageCount, 0);
	EXPECT_EQ(g_nSupressOllieTime, 1000) << "the run reset ran";
	// The play tick is not part of the reset: the run start and the replay floor are both moved up
	// to its present value of 700.
	EXPECT_EQ(g_game.nRunStartTick, 700);
	EXPECT_EQ(g_game.nReplayFloorTick, 700);
	EXPECT_EQ(camera.nViewPending, 0);
	EXPECT_FLOAT_EQ(camera.fViewBlendTime, 0.5f);
}

TEST_F(Respawn, ABackupComesBackWholeAfterTheBoardAndCameraMoved)
{
	camera.transform.m33Rotation = Camera_LookRows(VL::Vec3(0.3f, 0.2f, 1.0f), VL::k_v3UnitY);
	// The camera gets unusual values, because a restore that left some of them at their defaults
	// would otherwise go unnoticed.
	camera.v3Anchor = VL::Vec3(1.0f, 2.0f, 3.0f);
	camera.fSwingTime = 1.5f;
	camera.fDip = 0.25f;
	camera.fSpinSpeed = 2.0f;
	camera.v3Heading = VL::Vec3(0.0f, 0.0f, 1.0f);
	const VL::MFrame boardFrame = pBody->frame;
	const VL::Vec3 v3Velocity = pBody->v3Velocity;
	const VL::Vec3 v3Spin = pBody->v3AngularVelocity;
	const VL::MFrame cameraFrame = camera.transform;
	float afFollow[Camera::k_nFollowValues];
	camera.GetFollowState(afFollow);
	g_game.bCrashed = 0;

	g_game.BackupPlayerPosition();
	BoardOnGround_Place(*pBody, VL::Vec3(90.0f, 9.0f, 9.0f), VL::Vec3(-1.0f, 0.0f, 0.0f));
	pBody->v3AngularVelocity = VL::Vec3();
	camera.transform = VL::MFrame(VL::k_m33Identity, VL::Vec3(-5.0f, 5.0f, 5.0f));
	Camera moved;
	float afMoved[Camera::k_nFollowValues];
	moved.GetFollowState(afMoved);
	// Loads the follow values of a newly made camera over the current ones, so the saved ones can
	// reappear only through the restore.
	camera.SetFollowState(afMoved);
	g_game.RestorePlayerPosition();

	// Exact equality is used on purpose: the backup must bring back the same numbers, with no
	// drift from recomputing them.
	EXPECT_EQ(pBody->frame.v3Translation, boardFrame.v3Translation);
	for (int a = 0; a < 3; ++a)
	{
		EXPECT_EQ(pBody->frame.m33Rotation[a], boardFrame.m33Rotation[a]);
		EXPECT_EQ(camera.transform.m33Rotation[a], cameraFrame.m33Rotation[a]);
	}
	EXPECT_EQ(pBody->v3Velocity, v3Velocity);
	EXPECT_EQ(pBody->v3AngularVelocity, v3Spin);
	EXPECT_EQ(camera.transform.v3Translation, cameraFrame.v3Translation);
	float afRestored[Camera::k_nFollowValues];
	camera.GetFollowState(afRestored);
	for (int i = 0; i < Camera::k_nFollowValues; ++i)
		EXPECT_EQ(afRestored[i], afFollow[i]) << "follow value " << i;
}

// bOptionAtRestore is the crash option at the moment of the restore, which may differ from its
// setting at the backup.
struct CrashRestoreCase
{
	const char* szName;
	bool bCrashedAtBackup;
	uint8_t bOptionAtRestore;
	bool bCrashedAfter;
};

void PrintTo(const CrashRestoreCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class RespawnCrashRestore : public Respawn, public ::testing::WithParamInterface<CrashRestoreCase>
{
};

// A crash in the backup comes back only if the crash option is on when the restore happens. A
// backup without a crash ends whatever crash is running.
TEST_P(RespawnCrashRestore, FollowsTheOptionAsItIsNow)
{
	const CrashRestoreCase& c = GetParam();
	if (c.bCrashedAtBackup)
		GameStepCamera_StartCrash(g_game);
	else
		GameStepCamera_ClearCrash(g_game);
	g_game.BackupPlayerPosition();
	// After the backup the crash state is turned into its opposite: cleared if it was crashed,
	// started if it was not. The restore therefore has to change something to end up where the
	// case with the option on expects it.
	GameStepCamera_StartCrash(g_game);
	GameStepCamera_ClearCrash(g_game);
	if (!c.bCrashedAtBackup)
		GameStepCamera_StartCrash(g_game);
	// Set last, since the restore must read the option as it is now.
	g_game.bCrashCam = c.bOptionAtRestore;
	g_game.RestorePlayerPosition();
	EXPECT_EQ(g_game.bCrashed != 0, c.bCrashedAfter);
	EXPECT_EQ(camera.bCrashView != 0, c.bCrashedAfter);
}

INSTANTIATE_TEST_SUITE_P(Options, RespawnCrashRestore, ::testing::Values(
	CrashRestoreCase{"crashed, option on: crashed again", true, 1, true},
	CrashRestoreCase{"crashed, option off: stays off", true, 0, false},
	CrashRestoreCase{"not crashed: the crash view is left", false, 1, false}));

TEST_F(Respawn, LeavingAReplayPutsBackOnlyTheClockMarkedAtItsStartAndStartsARunWithoutCopingAssists)
{
	g_game.nPlayTick = 5000;
	g_game.nTick = 9000;
	g_game.nCameraMode = 4;
	g_bCoapingGrindHackTail = true;
	// Called after the clocks are set, so the mark holds play tick 5000 and level time 42. The
	// coping flag is true at this moment, and the exit is still expected to leave it false.
	g_game.BackupRunClock();
	g_bCoapingGrindHackTail = false;
	g_eGameType = eGameTypeReplay;
	// Twenty steps of replay take the play tick to 5020, the game's tick to 9020 and the level
	// time to about 42.32. Leaving puts back the first and the last but not the game's own tick.
	for (int i = 0; i < 20; ++i)
	{
		++g_game.nPlayTick;
		++g_game.nTick;
		g_fLevelTime += 0.016f;
	}
	g_bCoapingBoardSlideHack = true;
	g_game.ExitReplay();
	EXPECT_EQ(g_game.nPlayTick, 5000);
	EXPECT_FLOAT_EQ(g_fLevelTime, 42.0f);
	// The exit ends in a fresh run, which starts without a coping assist from any earlier step.
	EXPECT_FALSE(g_bCoapingGrindHackTail);
	EXPECT_FALSE(g_bCoapingBoardSlideHack);
	EXPECT_EQ(g_game.nTick, 9020u) << "the step count of the whole game goes on";
	EXPECT_EQ(g_eGameType, eGameTypeFreeSkate);
	// The view pending after the exit is the camera mode set above, 4.
	EXPECT_EQ(camera.nViewPending, 4);
	EXPECT_FLOAT_EQ(camera.fViewBlendTime, 0.5f);
	EXPECT_EQ(g_game.runClockBackup.bValid, 0) << "the mark is used up";

	// A second exit without a new mark leaves the clock where it is.
	g_game.nPlayTick = 6000;
	g_game.ExitReplay();
	EXPECT_EQ(g_game.nPlayTick, 6000);
	// Without a valid mark the run simply begins at the present play tick, so the start follows
	// the 6000 set just before.
	EXPECT_EQ(g_game.nRunStartTick, 6000);
}

}   // namespace
