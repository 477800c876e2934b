#include "game/frame/Game.h"

#include <cstring>

#include "board/BoardContactRecords.h"
#include "board/ComboState.h"
#include "board/DynamicObjectSkateboard.h"
#include "board/TrickPath.h"
#include "board/TrickState.h"
#include "game/camera/Camera.h"
#include "game/camera/GameStepCamera.h"
#include "game/control/BoardControl.h"
#include "game/control/EndKnock.h"
#include "game/frame/GameFrame.h"
#include "game/frame/GameStep.h"
#include "game/hud/Hud.h"
#include "game/missions/CheckPoint.h"
#include "game/sound/GameContactSounds.h"
#include "game/tricks/AchievementState.h"
#include "game/tricks/TrickFlow.h"

void Game::ClearVariablesOnStartOrRestartOrRespawn()
{
	// What would respawn the board again at once.
	g_bRespawnCollisionPolygonHit = false;
	g_nAttributeRespawnDelayedLastHitTick = 0;
	g_fAutoRespawnTime = 0.0f;

	// Nothing of the old run may sound like a landing or an impact of the new one.
	g_fTimeLastOnGround = g_fLevelTime;
	g_fTimeLastOnGround2 = g_fLevelTime;
	g_fTimeofLastCollisionSound = 0.0f;

	// The board starts the run on the ground, with no trick, grind, manual, wall ride or gap running:
	// every trick record back to its start value.
	TrickState_Reset();
	// Nor may the rider's feet or a let-go flip of the old run hold the new run's board, nor its last
	// flight or a knock at a rail's end decide how the new run's board meets one.
	BoardControl_ResetFeet();
	EndKnock_Reset();
	// The coping assists of the old run's last step would otherwise classify the new run's first
	// contact as a slide on a coping.
	g_bCoapingGrindHackTail = false;
	g_bCoapingBoardSlideHack = false;
	g_nSupressOllieTime = 1000;
	g_bLookingForGap = false;
	g_bVertHit = false;
	g_bVertHitCancelled = false;
	// Whatever the board was doing when the run began scores nothing until it is safely down.
	g_bRewindIsExitingCancelTricksUntilWeAreSafelyOnGround = true;
	nRunStartTick = nPlayTick;
	nReplayFloorTick = nPlayTick;
	Tricks_ClearPath();

	// The camera's pull-ins and the crash detection's memory of the last contacts belong to the old
	// run: a new run after a crash or a spin starts with neither.
	g_cameraStatics.Reset();

	memset(g_pbCollided, 0, sizeof(g_pbCollided));
	memset(g_pnCollided, 0, sizeof(g_pnCollided));
	memset(g_pnCollidedTop, 0, sizeof(g_pnCollidedTop));
	memset(g_pnCollidedBottom, 0, sizeof(g_pnCollidedBottom));

	// A challenge scores only the run it times.
	if (g_eGameType == eGameTypeChallenge)
		g_nScore = 0;

	// A long jump is measured from where the run starts, until it has been achieved; the trick
	// streaks start again.
	AchievementState_RestartRun();

	// A flow the old run was building pays out now.
	TrickFlow_Finish(true);

	// Messages the old run held back let go.
	g_hud.NewMessageGroup();
}

void Game::ClearVariables()
{
	g_hud.nMessageCount = 0;
	g_checkPointTransfrom = g_firstCheckPointTransfrom;
	g_nNumRespawns = 0;
	g_fLastRespawnTime = 0.0f;
	g_fLevelTime = 0.0f;
	g_fTimeLastOnGround = 0.0f;
	g_fTimeLastOnGround2 = 0.0f;
	g_nDroppingIn = 0;
	ClearVariablesOnStartOrRestartOrRespawn();
	if (Camera* pCamera = g_pCamera)
	{
		pCamera->nViewPending = 0;
		pCamera->fViewBlendTime = 0.5f;
	}
}
