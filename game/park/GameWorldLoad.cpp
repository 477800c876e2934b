#include "game/frame/Game.h"

#include <cstring>

#include "board/DynamicObjectSkateboard.h"
#include "engine/Collision.h"
#include "engine/Physics.h"
#include "game/camera/Camera.h"
#include "game/camera/GameStepCamera.h"
#include "game/camera/StartPlacement.h"
#include "game/frame/GameStep.h"
#include "game/hud/Hud.h"
#include "game/hud/LoadScreen.h"
#include "game/hud/Tips.h"
#include "game/missions/CheckPoint.h"
#include "game/missions/MissionState.h"
#include "game/missions/SessionMarker.h"
#include "game/replay/Replay.h"
#include "game/replay/RewindNode.h"
#include "media/File.h"
#include "media/FilePaths.h"
#include "media/SkyBox.h"
#include "world/World.h"
#include "world/WorldInfo.h"

namespace
{

// Where location-0 loads find a downloaded park's files.
constexpr int k_nPathSupportFolder = 2;
// The physics world's line-test flag of static meshes: only the park's ground counts.
constexpr unsigned k_nLineTestStaticMeshes = 0x2;

// The park change's last camera step: long enough to settle the camera wherever it was.
constexpr float k_fSettleStep = 33.0f;

constexpr int k_nErrorLoadScreen = 1;
constexpr int k_nErrorSkyBox = 2;

// The camera behind a board standing at a park's start, looking along the board's forward axis,
// with every follow value of the park left behind reset.
void PlaceCamera(Camera& camera, VL::DynamicObject& board, const StartPosition& start)
{
	const VL::Vec3 v3PreviousBack = camera.transform.m33Rotation[2];
	camera.transform.m33Rotation = StartPlacement_CameraRows(board.frame.m33Rotation[2]);
	camera.v3Anchor = start.v3CameraPosition;
	camera.v3Up = VL::k_v3UnitY;
	camera.v3Heading = v3PreviousBack;
	camera.v3AnchorLast = VL::k_v3Zero;
	camera.v3AnchorOffset = VL::k_v3Zero;
	camera.fGrabBlend = 0.0f;
	camera.fGrabAlign = 0.0f;
	camera.fGrabPull = 0.0f;
	camera.fGrabSide = 0.0f;
	camera.bGrabView = 0;
	camera.bGrabStarted = 0;
	camera.fGrabSpinSide = 0.0f;
	camera.eGrabState = 0;
	camera.fSpinSpeed = 0.0f;
	camera.bSpinView = 0;
	camera.bContactAfterAir = 0;
	camera.nContactTick = 0;
	camera.fSwingTime = 0.0f;
	camera.fTime = 0.0f;
	camera.nUpdateCount = 0;
	camera.fPrevVelocityY = 0.0f;
	camera.fDipAccum = 0.0f;
	camera.fDipRise = 0.0f;
	camera.fDip = 0.0f;
	camera.fRoll = 0.0f;
	camera.fRollTarget = 0.0f;
	camera.bAllViews = 1;
	camera.bCrashView = 0;
	camera.bCrashCapture = 1;
	camera.fCrashViewTime = 0.0f;

	camera.SettleBehind(&board);
}

// LoadWorld's pieces, in the order KeepLoadingWorld loads them.
constexpr int32_t k_nPieceSignage = 0;
constexpr int32_t k_nPieceFirstSkyFace = 1;
static_assert(k_nPieceFirstSkyFace + SkyBox::k_nHemiCubeFaces == Game::k_nWorldPieces, "a piece per face");

// Loads one piece of the park's record; false, with nothing done, when the park has no such piece.
bool LoadWorldPiece(Game& game, World& world, int32_t nPiece)
{
	const int nPark = world.nParkIndex;
	if (nPark < 0 || nPark >= k_nNumWorlds)
		return false;
	const WorldInfo& row = g_pWorldInfo[nPark];
	if (nPiece == k_nPieceSignage)
	{
		if (row.szSignageMeshFile == nullptr)
			return false;
		game.LoadWorldSignage(world, nPark);
		return true;
	}
	const int nFace = nPiece - k_nPieceFirstSkyFace;
	if (g_pSkyBox == nullptr || nFace < 0 || nFace >= SkyBox::k_nHemiCubeFaces)
		return false;
	PathOverRideWithLocation = nPark != 0 ? k_nPathSupportFolder : 0;
	g_pSkyBox->LoadFace(nFace, row.pszSkyImages[nFace]);
	PathOverRideWithLocation = 0;
	// The first park ships with the application and always loads; a downloaded park without its
	// sky's pictures is incomplete and must not be played.
	if (nFace == SkyBox::k_nHemiCubeFaces - 1 && nPark != 0 && !g_pSkyBox->IsComplete())
		world.nErrorCode = k_nErrorSkyBox;
	return true;
}

// Whether every picture of a downloaded park's sky is where its load will look for it. The pictures
// themselves are loaded a call each after the change, but a park without one of them is incomplete
// and must fail the change itself, as one without its load screen does.
bool SkyPicturesPresent(const WorldInfo& row)
{
	bool bPresent = true;
	PathOverRideWithLocation = k_nPathSupportFolder;
	for (const char* szFace : row.pszSkyImages)
	{
		// Only the decoded pictures are looked up this way; a face of another kind is left to its load.
		if (szFace == nullptr || !Texture::IsPictureName(szFace))
			continue;
		const char* szPath = GetPath(szFace, "");
		File file;
		bPresent = bPresent && szPath != nullptr && file.LoadFromPath(szPath, File::eModeRead);
		file.Close();
	}
	PathOverRideWithLocation = 0;
	return bPresent;
}

} // namespace

bool Game::LoadWorld(int nPark, bool bKeepLoadScreen)
{
	if (nPark < 0 || nPark >= k_nNumWorlds)
		return false;
	if (nPark == g_eCurrentWorld)
		return true;
	const WorldInfo& row = g_pWorldInfo[nPark];

	delete g_pWorld;
	g_pWorld = nullptr;
	delete g_pSkyBox;
	g_pSkyBox = nullptr;

	g_eCurrentWorld = nPark;
	// The first park is built into the application: its files are bundle resources.
	if (nPark == 0)
		PathOverRideWithLocation = 0;

	World::s_nPerformanceClass = nPerformanceClass;
	World* pWorld = new World(nPark);
	File octreeFile;
	if (octreeFile.Load(row.szOctreeFile, File::eModeRead, pWorld->eFileLocation))
	{
		pWorld->StartOctreeFile(octreeFile);
		octreeFile.Close();
	}
	pWorld->nLoadState = 0;
	g_pWorld = pWorld;
	g_fReadySetGoTime = 0.0f;

	memcpy(pWorld->pfSpecularRotation, row.pfSpecularRotation, sizeof(pWorld->pfSpecularRotation));
	g_pGapList = row.pGapList;
	g_nNumGaps = WorldInfo_CountGaps(row.pGapList);
	memcpy(v4ClearColour, row.pfClearColour, sizeof(v4ClearColour));

	// The signage and the sky's pictures take a good part of a frame each: KeepLoadingWorld loads
	// them, a call each, before the record's own steps.
	if (row.nFlags & k_nWorldFlagSkyBox)
	{
		g_pSkyBox = new SkyBox;
		g_pSkyBox->Prepare();
	}
	nWorldPiece = 0;
	nWorldFinishStep = 0;

	// The new park's collision mesh does not exist before its load reaches that step, so on a park
	// change the board keeps the start's exact frame here; start-up drops it again once loaded.
	const StartPosition& start = row.pStartPositions[0];
	VL::DynamicObjectSkateboard* pBoard = g_pDynamicObjectSkateboard;
	if (pBoard)
	{
		pBoard->Clear();
		pBoard->SetFrame(StartPlacement_StartFrame(start));
		MoveCarToGround();
		CreateRespawnPointAtStart();
		if (g_pCamera)
			PlaceCamera(*g_pCamera, *pBoard, start);
	}

	if (!bKeepLoadScreen)
		LoadScreen_LoadParkPicture(row, nDeviceKind == k_nDeviceKindTablet);

	if (g_eGameMode >= eGameModePlay)
		g_eGameMode = eGameModeParkLoading;

	// The first park ships with the application and always loads; a downloaded park without its
	// load screen is incomplete and must not be played.
	if (nPark != 0 && g_loadScreen.texture.nId == Texture::k_nNoTexture)
	{
		pWorld->nErrorCode = k_nErrorLoadScreen;
		return false;
	}
	if (nPark != 0 && (row.nFlags & k_nWorldFlagSkyBox) && !SkyPicturesPresent(row))
	{
		pWorld->nErrorCode = k_nErrorSkyBox;
		return false;
	}

	g_tips.Reset();
	g_tips.StartRandomTip();
	return true;
}

int Game::KeepLoadingWorld()
{
	World* pWorld = g_pWorld;
	if (pWorld == nullptr)
		return 1;
	// A record found broken goes no further: its own step answers that it has stopped.
	while (pWorld->nErrorCode == 0 && nWorldPiece < k_nWorldPieces)
	{
		if (LoadWorldPiece(*this, *pWorld, nWorldPiece++))
			return pWorld->nErrorCode != 0 ? 1 : 0;
	}
	return pWorld->KeepLoading();
}

void Game::ChangeWorld(int nPark)
{
	if (!LoadWorld(nPark, false))
		return;
	const GameType ePreviousType = g_eGameType;
	g_eGameType = eGameTypeFreeSkate;
	g_missionState.nMission = 0;
	// A respawn marker belongs to the park it was set in.
	g_bCustomSessionMarker = false;
	if (bCrashed)
	{
		bCrashed = 0;
		fCrashTime = 0.0f;
		if (g_pCamera)
			g_pCamera->bCrashView = 0;
		memset(g_fCrashLinearVelocityY, 0, sizeof(g_fCrashLinearVelocityY));
	}
	ClearVariablesOnStartOrRestartOrRespawn();
	g_hud.ApplyMessagesOption(bHudMessages != 0);
	for (RewindNode& node : g_pRewindNodes)
		node.bValid = 0;
	// The challenge screens still need the challenge run's recording.
	if (ePreviousType != eGameTypeChallenge)
		Replay::Reset();
	if (g_pCamera && g_pDynamicObjectSkateboard)
		g_pCamera->Update(k_fSettleStep, g_pDynamicObjectSkateboard, VL::k_v3UnitY, VL::k_v3UnitY, false);
	nLastWorld = nPark;
	SaveOptions();
}

void Game::MoveCarToGround()
{
	VL::DynamicObjectSkateboard* pBoard = g_pDynamicObjectSkateboard;
	VL::Physics* pPhysics = VL::Physics::s_pPhysics;
	if (!pBoard || !pPhysics)
		return;
	const VL::Vec3 v3Position = pBoard->frame.v3Translation;
	VL::Collision hit;
	hit.fFraction = 1.0f;
	pPhysics->TestLineForCollision(v3Position, v3Position - VL::Vec3(0.0f, 10.0f, 0.0f), hit, k_nLineTestStaticMeshes);
	// Steeper than 60 degrees is a wall: the board stays where its start put it.
	if (!(hit.nFlags & VL::k_nCollisionLineHit) || !(hit.v3Normal.y > 0.5f))
		return;
	pBoard->SetFrame(StartPlacement_GroundFrame(pBoard->frame.m33Rotation[2], hit.v3Position, hit.v3Normal));
}

void Game::CreateRespawnPointAtStart()
{
	if (g_pDynamicObjectSkateboard)
		g_checkPointTransfrom = StartPlacement_LevelledFrame(g_pDynamicObjectSkateboard->frame);
}
