#include "game/frame/Game.h"

#include <cstdio>

#include "board/DynamicObjectSkateboard.h"
#include "game/camera/Camera.h"
#include "game/camera/StartPlacement.h"
#include "game/frame/GameFrame.h"
#include "game/frame/GameStep.h"
#include "game/frame/GameView.h"
#include "game/hud/Hud.h"
#include "game/park/ParkCubeMaps.h"
#include "online/ChallengeInfo.h"
#include "screens/ScreenFactories.h"
#include "screens/UiFormWorldLoadFail.h"
#include "world/World.h"
#include "world/WorldInfo.h"

int32_t g_eFailedWorldLoad = -1;

namespace
{

// Closer than this (squared) the camera cannot tell where the board is: it keeps its rows.
constexpr float k_fLookAtMinimumSquared = 0.001f;

}

void Game::PlaceBoardForChallenge(const StartPosition& start)
{
	g_eGameMode = eGameModeMenus;
	if (VL::DynamicObjectSkateboard* pBody = g_pDynamicObjectSkateboard)
	{
		pBody->SetFrame(StartPlacement_StartFrame(start));
		pBody->v3Velocity = VL::k_v3Zero;
		pBody->v3AngularVelocity = VL::k_v3Zero;
	}
	if (Camera* pCamera = g_pCamera)
	{
		pCamera->v3Anchor = start.v3CameraPosition;
		const VL::Vec3 d = start.v3Position - pCamera->v3Anchor;
		if (d.Dot(d) > k_fLookAtMinimumSquared)
			pCamera->transform.m33Rotation = Camera_LookRows(-d / d.Length(), VL::k_v3UnitY);
	}
	BackupPlayerPosition();
}

void Game::UpdateWorldLoading()
{
	World* pWorld = g_pWorld;
	// The first park failed where nothing is left to fall back on: loading has stopped.
	if (pWorld == nullptr || g_startUpStates.bFirstParkFailed)
		return;
	const bool bLoadedBefore = pWorld->nLoadState >= World::k_nLoadStateLoaded;
	if (KeepLoadingWorld() == 0)
		return;

	if (pWorld->nLoadState < World::k_nLoadStateLoaded)
	{
		if (g_eCurrentWorld == 0)
		{
			// Changing to the park already current would start nothing: every frame would fail the
			// same way again.
			g_startUpStates.bFirstParkFailed = true;
			std::printf("Park loading stopped: the first park (%s) did not load, load state %d\n",
				g_pWorldInfo[0].szParkFile, pWorld->nLoadState);
			return;
		}
		g_eFailedWorldLoad = g_eCurrentWorld;
		ChangeWorld(0);
		return;
	}

	// The record's last step and the cube maps' six pictures each take a good part of a frame: a
	// call each, the load screen still up. The ambience only starts here and comes in a piece a
	// frame once play runs.
	if (!bLoadedBefore)
		return;
	const WorldInfo& row = g_pWorldInfo[g_eCurrentWorld];
	if (nWorldFinishStep == 0)
	{
		ParkCubeMaps_Load(pSkyCubeMap, row.pszCubeMap);
		nWorldFinishStep = 1;
		return;
	}
	if (nWorldFinishStep == 1)
	{
		ParkCubeMaps_Release(pReflectionCubeMap);
		nWorldFinishStep = 2;
		if (row.pszCubeMap2[0] != nullptr)
		{
			ParkCubeMaps_Load(pReflectionCubeMap, row.pszCubeMap2);
			return;
		}
	}

	if (g_eGameType == eGameTypeChallenge && g_challenge.nPark == g_eCurrentWorld)
		PlaceBoardForChallenge(row.pStartPositions[0]);
	else
		Resume();

	LoadWorldSounds();
	UpdateSkatebaordLightLevel();

	if (g_eFailedWorldLoad != -1)
	{
		UiFormWorldLoadFail::s_nParkId = g_eFailedWorldLoad;
		GoToMenuFromGame(&FormFactory_WorldLoadFail);
	}
	g_eFailedWorldLoad = -1;

	if (g_eCurrentWorld != 0 && row.nNumCamPathNodes > 0)
	{
		g_fCamPosTime = 0.0f;
		g_eGameMode = eGameModeIntro;
		g_fReadySetGoTime = 0.0f;
		g_nCamPathPos = 0;
		g_pCurrentCamPath = row.pCamPath;
		if (HudButton* pSkip = g_ppHudButtons[eHudButtonSkip])
			pSkip->nFlags &= ~k_nHudButtonHidden;
		g_hud.nHideDirection = 1;
	}

	g_bCleanupWorldLoad = true;
	WorldOverlayInitialise();
}
