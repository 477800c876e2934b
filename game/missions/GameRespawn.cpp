/*
 * Moves the board and camera to a start, or back to a remembered place, and resets the run around
 * them. ReSpawn picks the start and then clears the run's state. The position backup and restore
 * share g_playerPosBackUp, and the clock pair shares runClockBackup. ExitReplay uses both restores
 * to return to free skate, so it goes back to whatever was last backed up.
 */
#include "game/frame/Game.h"

#include "board/DynamicObjectSkateboard.h"
#include "board/RecentTricks.h"
#include "board/TrickPath.h"
#include "board/TrickState.h"
#include "game/camera/Camera.h"
#include "game/camera/GameStepCamera.h"
#include "game/camera/StartPlacement.h"
#include "game/control/BoardControl.h"
#include "game/frame/GameStep.h"
#include "game/hud/Hud.h"
#include "game/missions/PlayerPositionBackup.h"
#include "game/missions/SessionMarker.h"
#include "game/replay/Replay.h"
#include "game/replay/ReplayPose.h"
#include "game/tricks/TrickFlow.h"
#include "online/ChallengeInfo.h"
#include "world/WorldInfo.h"

namespace
{
// The park whose start positions lie along one street: only the distance along it counts.
constexpr int k_nParkOfStartsAlongZ = 15;

// The board at a frame with no motion.
void PlaceBoard(VL::DynamicObjectSkateboard& board, const VL::MFrame& frame)
{
	board.Clear();
	board.SetFrame(frame);
}

}   // namespace

void Game::ResetTrickState()
{
	TrickState_Reset();
	Tricks_ClearPath();
}

void Game::ReSpawn(bool)
{
	TrickFlow_Finish(true);
	Tricks_ClearRecentBuffer();
	FlushQueuedHighScores();
	Replay::Reset();
	g_challenge.fClock = 0.0f;
	GameStepCamera_ClearCrash(*this);
	++g_nNumRespawns;

	VL::DynamicObjectSkateboard* pBoard = g_pDynamicObjectSkateboard;
	Camera* pCamera = g_pCamera;
	bool bMoved = true;
	// The session marker comes first: with one set, even a challenge respawns there and the
	// respawn limit is not checked. Next comes the challenge's own start, and otherwise the
	// world's start nearest to the board.
	if (g_bCustomSessionMarker)
	{
		if (pBoard)
			PlaceBoard(*pBoard, g_sessionMarker.boardFrame);
		if (pCamera)
			pCamera->v3Anchor = g_sessionMarker.v3CameraPosition;
	}
	else if (g_eGameType == eGameTypeChallenge && g_challenge.eState != eChallengeNew)
	{
		// The count already includes this respawn. With a limit of 3, the first two go ahead; the
		// third is refused and taken off again, leaving 2. A challenge being recorded has no
		// limit.
		if (g_challenge.eState != eChallengeRecording && g_nNumRespawns >= g_challenge.nRespawnLimit)
		{
			// Out of respawns: the run is over, where it stands.
			--g_nNumRespawns;
			// The clock was zeroed above, so it has to be set again here to lie past the end of
			// the run.
			g_challenge.fClock = g_challenge.fDuration + 1.0f;
			bMoved = false;
		}
		else
		{
			if (pBoard)
				PlaceBoard(*pBoard, StartPlacement_StartFrame(g_challenge.start));
			if (pCamera)
			{
				pCamera->transform.v3Translation = g_challenge.start.v3CameraPosition;
				pCamera->v3Anchor = g_challenge.start.v3CameraPosition;
			}
			g_fReadySetGoTime = k_fReadySetGoSeconds;
		}
	}
	else if (pBoard)
	{
		const WorldInfo* pInfo =
			g_eCurrentWorld >= 0 && g_eCurrentWorld < k_nNumWorlds ? &g_pWorldInfo[g_eCurrentWorld] : nullptr;
		// The search runs from where the board is now. Without a valid world the result is -1 and
		// the board keeps its place.
		const int nStart = pInfo ? StartPlacement_NearestStart(pInfo->pStartPositions, pInfo->nNumStartPositions,
			pBoard->frame.v3Translation, g_eCurrentWorld == k_nParkOfStartsAlongZ) : -1;
		if (nStart >= 0)
		{
			const StartPosition& start = pInfo->pStartPositions[nStart];
			PlaceBoard(*pBoard, StartPlacement_StartFrame(start));
			if (pCamera)
				pCamera->v3Anchor = start.v3CameraPosition;
		}
	}

	if (pCamera)
	{
		if (bMoved && pBoard)
			pCamera->LookAt(pCamera->v3Anchor, pBoard->frame.v3Translation);
		pCamera->LeaveSpecialViews();
		pCamera->v3Up = VL::k_v3UnitY;
		// The jump must not show up as movement between the previous and the current camera
		// transform.
		pCamera->transformPrevious = pCamera->transform;
	}

	g_fLastRespawnTime = g_fLevelTime;
	ClearVariablesOnStartOrRestartOrRespawn();

	// A board facing the camera would start riding into it: it turns about its up axis.
	if (pBoard && pCamera && pBoard->frame.m33Rotation[2].Dot(pCamera->transform.m33Rotation[2]) > 0.0f)
	{
		// Negating two axes is a half turn about the third: (1,0,0) and (0,0,1) become (-1,0,0)
		// and (0,0,-1). Negating just one would mirror the board. The test depends on the camera's
		// new rotation, so it has to follow LookAt.
		VL::MFrame frame = pBoard->frame;
		frame.m33Rotation[0] = -frame.m33Rotation[0];
		frame.m33Rotation[2] = -frame.m33Rotation[2];
		pBoard->SetFrame(frame);
	}
}

void Game::BackupPlayerPosition()
{
	PlayerPositionBackup_TakeBoardAndCamera(g_playerPosBackUp);
	// This records whether a crash was under way, not the player's setting in Game::bCrashCam,
	// which RestorePlayerPosition checks separately.
	g_playerPosBackUp.bCrashCam = bCrashed;
}

void PlayerPositionBackup_TakeBoardAndCamera(PlayerPositionBackup& backup)
{
	// If there is no board or no camera, its part of the backup keeps the values it had.
	if (const VL::DynamicObjectSkateboard* pBoard = g_pDynamicObjectSkateboard)
	{
		backup.boardFrame = pBoard->frame;
		backup.v3BoardVelocity = pBoard->v3Velocity;
		backup.v3BoardAngularVelocity = pBoard->v3AngularVelocity;
	}
	if (const Camera* pCamera = g_pCamera)
	{
		for (int a = 0; a < 3; ++a)
			backup.av3CameraAxes[a] = pCamera->transform.m33Rotation[a];
		backup.v3CameraPosition = pCamera->transform.v3Translation;
		pCamera->GetFollowState(backup.afCameraFollow);
	}
}

void Game::RestorePlayerPosition()
{
	const PlayerPositionBackup& backup = g_playerPosBackUp;
	if (VL::DynamicObjectSkateboard* pBoard = g_pDynamicObjectSkateboard)
	{
		pBoard->SetFrame(backup.boardFrame);
		pBoard->v3Velocity = backup.v3BoardVelocity;
		pBoard->v3AngularVelocity = backup.v3BoardAngularVelocity;
	}
	if (Camera* pCamera = g_pCamera)
	{
		for (int a = 0; a < 3; ++a)
			pCamera->transform.m33Rotation[a] = backup.av3CameraAxes[a];
		pCamera->transform.v3Translation = backup.v3CameraPosition;
		pCamera->v3Anchor = backup.v3CameraPosition;
	}
	// The crash view comes back only while the player still wants it.
	if (backup.bCrashCam)
	{
		if (bCrashCam && !bCrashed)
			GameStepCamera_StartCrash(*this);
	}
	else
	{
		GameStepCamera_ClearCrash(*this);
	}
	// The follow state goes back last, so the saved values stand whatever starting or clearing the
	// crash view did to the camera.
	if (Camera* pCamera = g_pCamera)
		pCamera->SetFollowState(backup.afCameraFollow);
}

void Game::BackupRunClock()
{
	// Replay viewing starts here: the board it shows and the run it returns to are held by no feet.
	BoardControl_ResetFeet();
	runClockBackup.nPlayTick = nPlayTick;
	runClockBackup.fLevelTime = g_fLevelTime;
	runClockBackup.bValid = 1;
}

void Game::RestoreRunClock()
{
	// A backup serves one restore: the flag is cleared below, so a second call leaves the clock
	// alone.
	if (!runClockBackup.bValid)
		return;
	nPlayTick = runClockBackup.nPlayTick;
	g_fLevelTime = runClockBackup.fLevelTime;
	runClockBackup.bValid = 0;
}

void Game::ExitReplay()
{
	// The clock comes back first because ClearVariablesOnStartOrRestartOrRespawn stamps the run's
	// start from nPlayTick and the last ground time from g_fLevelTime. If the backup holds tick
	// 500, the run starts at 500 and not at a tick reached during the replay.
	RestoreRunClock();
	if (Camera* pCamera = g_pCamera)
	{
		pCamera->nViewPending = nCameraMode;
		pCamera->fViewBlendTime = 0.5f;
	}
	ResetTrickState();
	g_hud.NewMessageGroup();
	// This has to precede the final clearing, which zeroes g_nScore while the game type is still a
	// challenge.
	g_eGameType = eGameTypeFreeSkate;
	RestorePlayerPosition();
	if (Camera* pCamera = g_pCamera)
		pCamera->v3Anchor = pCamera->transform.v3Translation;
	ClearVariablesOnStartOrRestartOrRespawn();
}
