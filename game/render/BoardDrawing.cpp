/*
 * Gathers one frame's game state into the inputs of the board's drawing steps and decides whether
 * the ghost board takes part. The fill starts from defaults, copies what the globals hold, then
 * drops a body or ghost whose transform has a component that is not finite. Game::Render makes a
 * fresh fill for each stage that draws the board, because the park passes in between set the
 * brightness.
 */
#include "game/render/BoardDrawing.h"

#include "board/DynamicObjectSkateboard.h"
#include "board/Skateboard.h"
#include "game/camera/Camera.h"
#include "game/frame/Game.h"
#include "game/frame/GameFrame.h"
#include "game/frame/GameStep.h"
#include "game/missions/MissionState.h"
#include "game/replay/Replay.h"
#include "world/WorldInfo.h"
#include "world/WorldView.h"

#include <cmath>

namespace
{

constexpr int32_t k_nMissionRunning = 2;

bool IsFinite(const VL::Vec3& v)
{
	return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool IsFinite(const VL::MFrame& frame)
{
	return IsFinite(frame.m33Rotation.row[0]) && IsFinite(frame.m33Rotation.row[1]) && IsFinite(frame.m33Rotation.row[2])
		&& IsFinite(frame.v3Translation);
}

}

bool Game_IsGhostBoardShown()
{
	if (g_eGameType != eGameTypeMission || g_missionState.nState != k_nMissionRunning)
		return false;
	const MissionInfo* pMission = MissionState_RunningMission();
	if (pMission == nullptr || (pMission->eType != eMissionFollowLeader && pMission->eType != eMissionRepeatGhost))
		return false;
	return g_fReadySetGoTime <= 0.0f && g_eGameMode == eGameModePlay && g_buffer.pFrames != nullptr
		&& g_ghost.pFrames != nullptr;
}

void Game_FillBoardDrawInputs(BoardDrawInputs& inputs)
{
	// Clears whatever the caller's struct held, so without a camera, or with a world index outside
	// the table, the transform and light keep their defaults.
	inputs = BoardDrawInputs();
	inputs.pBody = g_pDynamicObjectSkateboard;
	if (g_pCamera)
		inputs.cameraTransform = g_pCamera->transform;
	if (g_eCurrentWorld >= 0 && g_eCurrentWorld < k_nNumWorlds)
	{
		const WorldInfo& world = g_pWorldInfo[g_eCurrentWorld];
		inputs.v3LightDir = world.v3LightDir;
		inputs.v3AmbientColour = VL::Vec3(world.pfAmbientLight[0], world.pfAmbientLight[1], world.pfAmbientLight[2]);
	}
	inputs.fBrightness = g_fDurorBoardBrightness;
	inputs.fSlowMoTime = g_fSlowMoTime;
	inputs.fShowAmount = g_fSkateboardRenderHackAmount;
	inputs.bShowRequested = g_bSkateboardRenderHack;
	inputs.nRefreshes = g_gameFrameTimes.nRefreshes;
	// This points at the global transform rather than a copy, so the inputs see later changes to
	// it.
	inputs.pGhostFrame = Game_IsGhostBoardShown() ? &g_ghostTransformInterpolated : nullptr;
	inputs.pSkyCubeMap = g_game.pSkyCubeMap;
	inputs.pReflectionCubeMap = g_game.pReflectionCubeMap;

	// A board or ghost whose place went bad (not a number, infinite) is left out of the frame: its
	// vertices would reach the rasteriser as they are.
	const bool bBodyPlaced = inputs.pBody == nullptr
		|| (IsFinite(inputs.pBody->frame) && (g_pSkateboard == nullptr || IsFinite(g_pSkateboard->previousFrame)));
	// Body and ghost are judged separately: a bad body leaves a good ghost in the inputs, and the
	// other way round.
	if (!bBodyPlaced)
		inputs.pBody = nullptr;
	if (inputs.pGhostFrame && !IsFinite(*inputs.pGhostFrame))
		inputs.pGhostFrame = nullptr;
}
