/*
 * Turns the rewind button into a change of how frames run. GameRewind_UpdateButton watches for the
 * press and the release, sets or clears g_bRewind and stamps the tick. GameRewind_RunFrame then
 * either walks the board and camera back through g_pRewindNodes or, for a short while after the
 * stamp, lets time pass with nothing moving; its true result tells the caller that the frame is
 * used up. Trick state is wiped at both ends and during the rewind, so that play resumes from the
 * node reached with no half-built trick.
 */
#include "game/replay/GameRewind.h"

#include <algorithm>
#include <iterator>

#include "board/BoardContactRecords.h"
#include "board/ComboState.h"
#include "board/DurorTouch.h"
#include "board/DynamicObjectSkateboard.h"
#include "board/TrickPath.h"
#include "board/TrickState.h"
#include "engine/Physics.h"
#include "game/camera/Camera.h"
#include "game/camera/GameStepCamera.h"
#include "game/control/BoardControl.h"
#include "game/control/TouchPanel.h"
#include "game/frame/Game.h"
#include "game/frame/GameFrame.h"
#include "game/frame/GameStep.h"
#include "game/frame/OptionsFile.h"
#include "game/hud/Hud.h"
#include "game/hud/Notifications.h"
#include "game/hud/TouchEffect.h"
#include "game/replay/Replay.h"
#include "game/replay/RewindNode.h"
#include "game/sound/BoardSounds.h"
#include "game/tricks/AchievementState.h"
#include "game/tricks/TrickFlow.h"
#include "world/RewindEffect.h"

namespace
{

// Each stepped-back node moves the physics world this far, so that its contacts follow the board.
constexpr float k_fRewindPhysicsSeconds = 0.008f;
// Ticks over which the rewind effect rises to full.
constexpr float k_fRewindFxRiseTicks = 15.0f;
// A crash view this young is undone by a rewind press.
constexpr float k_fFreshCrashViewSeconds = 1.0f / 30.0f;
// The camera's up stays level when the view looks this much along the ground normal.
constexpr float k_fLevelCameraDot = 0.7f;
// With the swing time this high no swing runs.
constexpr float k_fNoSwing = 100.0f;

// Two separate bits rather than one, so that a node with neither set leaves the crash state alone
// in GameRewind_StepBack.
constexpr uint32_t k_nNodeCrashed = 1;
constexpr uint32_t k_nNodeNotCrashed = 2;

bool IsRewindButtonDown()
{
	const HudButton* pButton = g_ppHudButtons[eHudButtonRewind];
	return pButton && (pButton->nFlags & k_nHudButtonHeld);
}

bool IsRewindButtonDownAndEngaged()
{
	const HudButton* pButton = g_ppHudButtons[eHudButtonRewind];
	// IsRewindButtonDown comes first because it also rules out a null button before pButton is
	// read.
	return IsRewindButtonDown() && (pButton->nFlags & k_nHudButtonPressedDown);
}

// The rolling, scrape and skid loops fall silent at once; the park's ambience plays on.
void StopBoardLoops()
{
	auto stop = [](LoopingSound& loop) {
		loop.Stop();
		loop.fLevel = 0.0f;
	};
	for (LoopingSound& loop : g_pLoopingSoundRollingList)
		stop(loop);
	for (LoopingSound& loop : g_pLoopingSoundScrapeList)
		stop(loop);
	stop(g_loopingSoundSkid);
	stop(g_loopingSoundSkidWood);
}

void PressRewind(Game& game)
{
	// The running trick is finished and queued scores are flushed before
	// GameRewind_ResetTrickState below zeroes the score and the trick buffer.
	TrickFlow_Finish(true);
	game.FlushQueuedHighScores();
	// Empties the recording too, and takes the board's pose at the press as the new start frame.
	Replay::Reset();
	g_nTimeOfRewindButtonPressOrRelease = int32_t(game.nTick);
	g_hud.NewMessageGroup();

	GameRewind_ResetTrickState();
	AchievementState_RestartRun();
	g_bVertHit = false;
	g_nDroppingIn = 0;
	g_bVertHitCancelled = false;
	s_nTrickTime = 0;
	if (g_pCamera)
	{
		g_pCamera->fRoll = 0.0f;
		g_pCamera->fRollTarget = 0.0f;
	}

	StopBoardLoops();
	g_bRewindIsExitingCancelTricksUntilWeAreSafelyOnGround = true;

	// A crash that has only just begun is taken back with the press.
	if (g_pCamera && g_pCamera->bCrashView && g_pCamera->fCrashViewTime < k_fFreshCrashViewSeconds && game.bCrashed)
		GameStepCamera_ClearCrash(game);
	g_bRewind = true;
}

void ReleaseRewind(Game& game)
{
	// Stamps the tick again, which starts the frozen ticks that GameRewind_RunFrame counts from
	// here.
	g_nTimeOfRewindButtonPressOrRelease = int32_t(game.nTick);
	g_durorTouchPosFirst.Reset();
	g_durorTouchPosSecond.Reset();
	g_durorTouchPosInAir.Reset();

	// Contact and touch results from before or during the rewind no longer fit the pose the board
	// now has, so they are dropped before play reads them.
	g_bCollisionOccured = false;
	g_nCollidedAttributes = 0;
	g_bPressedBoardTop = true;
	g_nPrimo = 0;
	g_bPumpBoost = false;
	g_bDurorBoardBodyCollided = false;
	g_bBottomOfBoardCollision = false;
	g_bCancelStabalizeBoard = false;
	g_bTouchesCancelled = false;
	g_bVertHit = false;
	g_nDroppingIn = 0;
	g_bVertHitCancelled = false;
	g_bPopOffCollision = false;
	g_bTwoWayPopOffCollision = false;
	g_nSupressOllieTime = 1000;
	g_bRewind = false;

	GameRewind_ResetTrickState();
	game.ClearVariablesOnStartOrRestartOrRespawn();

	g_bRewindIsExitingCancelTricksUntilWeAreSafelyOnGround = true;
	// A trick begun after the release is measured from where the rewind left the board, not from
	// an earlier launch.
	if (g_pDynamicObjectSkateboard)
		g_transformTrickLaunchPos = g_pDynamicObjectSkateboard->frame;

	if (Camera* pCamera = g_pCamera)
	{
		pCamera->fSwingTime = k_fNoSwing;
		pCamera->nUpdateCount = 0;
		pCamera->fPrevVelocityY = 0.0f;
		pCamera->fDipAccum = 0.0f;
		pCamera->fDipRise = 0.0f;
		pCamera->fDip = 0.0f;
	}

	// The crash test starts from the last ten rewound vertical velocities, the newest last.
	for (int k = 0; k < k_nCrashVelocityHistory; ++k)
	{
		// The remainder keeps the sign of the dividend, so stepping below slot 0 needs the
		// correction: from node 3 with k = 5 the result is -2, which becomes the second slot from
		// the ring's end.
		int32_t nNode = (g_nCurrentRewindNode - k) % k_nNumRewindNodes;
		if (nNode < 0)
			nNode += k_nNumRewindNodes;
		g_fCrashLinearVelocityY[k_nCrashVelocityHistory - 1 - k] = g_pRewindNodes[nNode].v3LinearVelocity.y;
	}
}

// Both ground normals get the same value, and the last linear velocity equals the current one, so
// comparing old with new shows no sudden change caused by the jump between nodes.
void ApplyNodeToBoard(VL::DynamicObjectSkateboard& body, const RewindNode& node)
{
	body.SetFrame(node.boardFrame);
	body.v3Velocity = node.v3LinearVelocity;
	body.v3AngularVelocity = node.v3AngularVelocity;
	body.v3GroundNormal = node.v3GroundNormal;
	body.v3LastGroundNormal = node.v3GroundNormal;
	g_v3LastLinearVelocity = node.v3LinearVelocity;
}

void RunRewindingFrame(Game& game)
{
	GameFrameTimes& times = g_gameFrameTimes;
	GameRewind_ResetTrickState();
	g_hud.UpdateButtons(g_touchPanel);
	// Time is used in whole steps and the remainder waits for the next frame: 0.040 s gives two
	// steps, hence four nodes, and leaves 0.008 s.
	while (times.fTotalDt >= k_fStepSeconds)
	{
		// The tick keeps counting up while the board goes back; the effect's rise below depends on
		// it.
		++game.nTick;
		GameRewind_StepBack(game);
		GameRewind_StepBack(game);
		game.UpdateGSensor(k_fStepSeconds);
		g_hud.Update(k_fStepSeconds);
		Notifications_Update(k_fStepSeconds);
		times.fTotalDt -= k_fStepSeconds;
	}
	const float fTicks = float(int32_t(game.nTick) - g_nTimeOfRewindButtonPressOrRelease);
	// Six ticks after the press the effect is at 6 / 15 = 0.4; from tick 15 on it stays at 1.
	g_fRewindSpecialFx = std::min(fTicks / k_fRewindFxRiseTicks, 1.0f);
	g_touchPanel.HandOver();
}

// Spends the elapsed time without stepping play, so that no backlog of steps is waiting when the
// freeze ends.
void RunFrozenFrame(Game& game)
{
	GameFrameTimes& times = g_gameFrameTimes;
	while (times.fTotalDt >= k_fStepSeconds)
	{
		++game.nTick;
		times.fTotalDt -= k_fStepSeconds;
	}
	const float fTicks = float(int32_t(game.nTick) - g_nTimeOfRewindButtonPressOrRelease);
	// The effect fades over the whole freeze: 12 ticks after the release it is 1 - 12 / 30 = 0.6.
	g_fRewindSpecialFx = 1.0f - std::min(fTicks / float(k_nRewindFrozenTicks), 1.0f);
	if (game.pTouchEffect)
		game.pTouchEffect->Update(g_touchPanel);
	g_touchPanel.HandOver();
}

}

// Runs at the press, on each rewinding frame and at the release, so that angles, heights and
// scores gathered while the board moves backwards never count towards a trick.
void GameRewind_ResetTrickState()
{
	g_nCurrentTrickScore = 0;
	g_grindState.eGrind = 0;
	g_nTrickBufferSize = 0;
	Tricks_ClearPath();
	g_nInAirStuntCounter = 0;
	FlipTrickTracker& flip = g_flipTrickTracker;
	flip.m33TakeOff.SetIdentity();
	flip.m33CameraTakeOff.SetIdentity();
	flip.fImpossibleAngle = 0.0f;
	flip.fHeadingAngle = 0.0f;
	flip.fFlipAngle = 0.0f;
	flip.fSpinAngle = 0.0f;
	flip.v3SpinAxis = VL::Vec3();
	flip.bFlipInverted = false;
	flip.v3LateralAxis = VL::Vec3();
	flip.fBodyAngle = 0.0f;
	flip.bRidingBackward = false;
	g_bLookingForGap = false;
	g_fCurrentTrickStartHeight = 0.0f;
	g_fCurrentTrickMaxHeight = 0.0f;
	g_fLastTrickHeightDiff = 0.0f;
	g_fLastTrickMaxHeight = 0.0f;
	g_eTrickStart = 0;
}

void GameRewind_UpdateButton(Game& game)
{
	// The flag blocks the release as well as the press.
	if (g_bDisableRewind)
		return;
	// Starting needs both the held and the pressed-down flag, while going on needs only the held
	// one. One call makes at most one change.
	if (!g_bRewind && IsRewindButtonDownAndEngaged())
		PressRewind(game);
	else if (g_bRewind && !IsRewindButtonDown())
		ReleaseRewind(game);
}

bool GameRewind_RunFrame(Game& game)
{
	if (g_bRewind)
	{
		RunRewindingFrame(game);
		return true;
	}
	// Reached only with g_bRewind clear, so a running rewind is never frozen. Elapsed ticks 0 to
	// 29 freeze the frame; at 30 the result is false and play goes on.
	if (int32_t(game.nTick) - g_nTimeOfRewindButtonPressOrRelease < k_nRewindFrozenTicks)
	{
		RunFrozenFrame(game);
		return true;
	}
	return false;
}

void GameRewind_StepBack(Game& game)
{
	// Index 5 goes to 4; index 0, or one outside the ring, goes to the last slot.
	const int32_t nIndex = g_nCurrentRewindNode <= 0 || g_nCurrentRewindNode >= k_nNumRewindNodes
		? k_nNumRewindNodes - 1 : g_nCurrentRewindNode - 1;
	const RewindNode& node = g_pRewindNodes[nIndex];
	if (!node.bValid)
		return;
	// Stored only after the validity test, so at the end of the history the index stays put and
	// further calls change nothing.
	g_nCurrentRewindNode = nIndex;

	VL::DynamicObjectSkateboard* pBody = g_pDynamicObjectSkateboard;
	if (pBody)
		ApplyNodeToBoard(*pBody, node);
	if (Camera* pCamera = g_pCamera)
	{
		pCamera->transform = node.cameraFrame;
		pCamera->v3Anchor = node.v3CameraAnchor;
		pCamera->fSpinSpeed = node.fCameraSpin;
		// For unit vectors 0.7 is an angle of about 45 degrees. Within it the up vector is plain
		// vertical, unless g_bTiltCameraUpHill asks for the ground normal.
		const bool bLevel = !g_bTiltCameraUpHill && pCamera->transform.m33Rotation.row[2].Dot(node.v3GroundNormal) > k_fLevelCameraDot;
		pCamera->v3Up = bLevel ? VL::Vec3(0.0f, 1.0f, 0.0f) : node.v3GroundNormal;
	}
	g_fOllieUpBoost = node.fOllieUpBoost;
	g_fOllieUpBoostApplied = node.fOllieUpBoostApplied;
	g_nNumWheelsOnGround = node.nWheelsOnGround;
	g_bDurorBoardWheelsCollided = node.nWheelsOnGround != 0;

	if (VL::Physics* pWorld = VL::Physics::s_pPhysics)
		pWorld->Update(k_fRewindPhysicsSeconds);
	// The node is applied a second time because the physics update moves the body on with its
	// recorded velocities. The first time puts the board in place for the contacts, this one
	// restores the exact recorded pose.
	if (pBody)
		ApplyNodeToBoard(*pBody, node);

	// Crash state follows the node in both directions: going back past the start of a crash clears
	// it, and going back into one starts it again, but only with bCrashCam set.
	if ((node.nStateFlags & k_nNodeNotCrashed) && game.bCrashed)
		GameStepCamera_ClearCrash(game);
	else if ((node.nStateFlags & k_nNodeCrashed) && !game.bCrashed && game.bCrashCam)
		GameStepCamera_StartCrash(game);
}
