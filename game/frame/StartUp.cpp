#include "game/frame/StartUp.h"

#include "board/DynamicObjectSkateboard.h"
#include "board/Skateboard.h"
#include "game/board/WheelColours.h"
#include "game/camera/Camera.h"
#include "game/camera/StartPlacement.h"
#include "game/control/TouchPanel.h"
#include "game/frame/Game.h"
#include "game/frame/GameFrame.h"
#include "game/frame/GameStep.h"
#include "game/frame/GameView.h"
#include "game/hud/Hud.h"
#include "game/hud/LoadScreen.h"
#include "game/hud/MakeGameUiFont.h"
#include "game/hud/TouchEffect.h"
#include "game/missions/CheckPoint.h"
#include "game/park/ParkCubeMaps.h"
#include "game/park/Signage.h"
#include "game/park/WorldOverlay.h"
#include "game/progress/GlobalStats.h"
#include "game/progress/Stats.h"
#include "game/render/SceneTarget.h"
#include "media/FilePaths.h"
#include "media/Image.h"
#include "media/ImagePicker.h"
#include "media/PageWarmer.h"
#include "media/Texture.h"
#include "media/TextureCache.h"
#include "online/DeckCatalogue.h"
#include "online/GameCenterManager.h"
#include "online/StorageDownloads.h"
#include "online/VlServer.h"
#include "online/VlServerReplies.h"
#include "online/VlServerRequests.h"
#include "platform/HeapPages.h"
#include "screens/UiManager.h"
#include "ui/UiFont.h"
#include "ui/UiRenderer.h"
#include "world/World.h"
#include "world/WorldInfo.h"

#include <cstdint>
#include <cstdio>

namespace
{
// The picture cache: one RGBA texture for up to 20 downloaded pictures.
constexpr int k_nPictureCacheWidth = 512;
constexpr int k_nPictureCacheHeight = 1024;
constexpr int k_nPictureCacheCellHeight = 204;
}

namespace
{

constexpr int32_t k_nUiWidth = 640;
constexpr int32_t k_nBoardSlots = Stats::k_nNumBoardSlots;
// A record still at this version or below after start-up's save was never written.
constexpr int32_t k_nUnwrittenGlobalStatsVersion = 2;
// The camera behind the board in the first park, along the board's forward axis.
constexpr float k_fFirstParkCameraDistance = 20.0f;
constexpr float k_fCameraStep = 1.0f / 60.0f;
// The blend into the player's camera view once play starts.
constexpr float k_fCameraViewBlend = 0.5f;

int32_t CurrentBoardSlot()
{
	const int32_t nSlot = g_stats.nCurrentBoardSlot;
	return nSlot < 0 || nSlot >= k_nBoardSlots ? 0 : nSlot;
}

// The first park's start, fixed so that its first run always begins at the same spot.
VL::MFrame FirstParkStartFrame()
{
	VL::MFrame frame;
	frame.m33Rotation[0] = VL::Vec3(0.68021607f, 0.000072694645f, -0.7330116f);
	frame.m33Rotation[1] = VL::Vec3(0.00078049605f, 0.99999934f, 0.00082345295f);
	frame.m33Rotation[2] = VL::Vec3(0.73301119f, -0.0011322385f, 0.6802156f);
	frame.v3Translation = VL::Vec3(-249.01944f, 10.423819f, -2.3936758f);
	return frame;
}

const WorldInfo* CurrentParkRow()
{
	return g_eCurrentWorld >= 0 && g_eCurrentWorld < k_nNumWorlds ? &g_pWorldInfo[g_eCurrentWorld] : nullptr;
}

}

namespace
{

// The CJK atlas picture is the largest block start-up decodes: its pixels, their copy, the atlas's
// own format and the driver's storage come to about 10 MiB of pages the process has never touched,
// and where a first touch is dear (tens of milliseconds for a few megabytes in a busy virtual
// machine) that call alone took several frames. Where the heap keeps freed pages they are touched
// first, a share a call, each call ending there; the face's call then finds them mapped.
constexpr size_t k_nCjkAtlasPagesBytes = size_t(10) << 20;
constexpr size_t k_nPagesPerCallBytes = size_t(3) << 19;

// Touches more of nBytes of pages for the allocation that follows; true once all are touched and
// given back to the heap (at once where the heap cannot keep them).
bool WarmPages(Game& game, size_t nBytes, size_t nBytesPerCall)
{
	if (!HeapPages_KeepFreed())
		return true;
	if (game.pStartUpPages == nullptr)
		game.pStartUpPages = new PageWarmer;
	if (!game.pStartUpPages->Warm(nBytes, nBytesPerCall))
		return false;
	delete game.pStartUpPages;
	game.pStartUpPages = nullptr;
	return true;
}

bool WarmCjkAtlasPages(Game& game)
{
	int32_t& nStep = g_startUpStates.nStepInState;
	if (nStep != 0 || !HeapPages_KeepFreed())
		return true;
	if (WarmPages(game, k_nCjkAtlasPagesBytes, k_nPagesPerCallBytes))
		nStep = 1;
	return false;
}

}

bool StartUp_UiFont()
{
	Game& game = g_game;
	// The picture cache's texture and the font's first glyphs are each a good part of a frame in a
	// software driver: a made cache ends its call.
	if (game.pTextureCache == nullptr)
	{
		game.pTextureCache = new TextureCache;
		if (game.pTextureCache->Initialise(k_nPictureCacheWidth, k_nPictureCacheHeight))
		{
			// Laid out once for the size most pictures have, then emptied: the first claim lays
			// the grid out again for its own picture size.
			game.pTextureCache->ResizeEntries(k_nPictureCacheWidth, k_nPictureCacheCellHeight);
			game.pTextureCache->nEntryCount = 0;
		}
		if (g_pFont == nullptr)
			return false;
	}
	if (g_pFont == nullptr)
	{
		// The CJK configuration's fallback face decodes a second large atlas picture: it comes in
		// the next call, and the font is the game's only once whole.
		if (game.pUiFontInMaking == nullptr)
		{
			const int32_t nLanguage = g_game.nLanguage == -1 ? int32_t(GetLanguageCode()) : g_game.nLanguage;
			const bool bCjk = MakeGameUiFont_IsCjk(nLanguage);
			if (bCjk && !WarmCjkAtlasPages(game))
				return false;
			Font::InitialiseFreeType();
			game.pUiFontInMaking = MakeGameUiFont_Face(nLanguage);
			if (bCjk)
				return false;
		}
		else
		{
			MakeGameUiFont_AddFallback(game.pUiFontInMaking);
		}
		g_pUiFont = game.pUiFontInMaking;
		game.pUiFontInMaking = nullptr;
		g_pFont = g_pUiFont;
	}
	g_pFont->nOptions |= Font::k_nOptionBackground;
	g_startUpStates.nStepInState = 0;
	return true;
}

namespace
{

// Start-up's heap only grows (about 70 MiB by play), and a page's first touch is dear on a busy
// machine (20-50 us measured): the states that make large blocks (the picture cache's storage, the
// font's atlas, the board's textures, the ambience) spent most of their call on first touches. A
// call that ends early touches the heap's next pages instead and frees them at once: the next
// blocks are carved from mapped pages. The touched pages run ahead of need by at most this much.
constexpr size_t k_nNextPagesBytes = size_t(8) << 20;
// A call touches until it has taken this long, so that it still ends well inside a frame; one that
// took longer, or nearly as long, keeps the rest of its frame.
constexpr double k_fNextPagesCallMs = 14.0;
// Less time left than this is not worth taking a block for.
constexpr double k_fNextPagesLeastMs = 1.0;
// With PageWarmer's counted shares (no clock), the share a call touches.
constexpr size_t k_nNextPagesCountedBytes = size_t(256) << 10;
// The ambience's samples are start-up's last large blocks.
constexpr int32_t k_nLastStateWithLargeBlocks = 13;

}

void StartUp_TouchNextPages(int32_t nState, double fCallMs)
{
	if (nState >= k_nLastStateWithLargeBlocks || fCallMs > k_fNextPagesCallMs - k_fNextPagesLeastMs)
		return;
	// Timed, the warmer's time is what this call has left; counted, its share.
	PageWarmer warmer;
	warmer.Warm(k_nNextPagesBytes, k_nNextPagesCountedBytes, int((k_fNextPagesCallMs - fCallMs) * 1000.0));
	warmer.Finalise();
}

bool StartUp_UiManager()
{
	const Game& game = g_game;
	const int32_t nUiHeight =
		game.nFramebufferWidth > 0 ? int32_t(int64_t(game.nFramebufferHeight) * k_nUiWidth / game.nFramebufferWidth) : 0;
	if (g_pUiManager == nullptr)
		new UiManager(k_nUiWidth, nUiHeight, g_pUiFont);
	return true;
}

bool StartUp_Hud()
{
	Game& game = g_game;
	game.InitialiseHud();
	g_hud.ApplyMessagesOption(game.bHudMessages != 0);
	UiRenderer& renderer = UiRenderer::GetInstance();
	renderer.pCurrentTexture = &g_textureHud;
	renderer.pCurrentMask = &g_textureHud;
	// Without a device record on disk the intro cannot remember that it was seen: it starts
	// without its skip button.
	HudButton* pSkip = g_ppHudButtons[eHudButtonSkip];
	if (pSkip && g_globalStats.nVersion <= k_nUnwrittenGlobalStatsVersion)
		pSkip->nFlags |= k_nHudButtonHidden;
	return true;
}

bool StartUp_TouchesAndCamera()
{
	Game& game = g_game;
	// The touch effect's shaders, the scene target's framebuffers and the overlay's picture each
	// take a good part of a frame in a software driver: a call each.
	int32_t& nStep = g_startUpStates.nStepInState;
	if (nStep == 0)
	{
		for (TouchPanelEntry& entry : g_touchPanel.entries)
			entry = TouchPanelEntry();
		if (game.pTouchEffect == nullptr)
			game.pTouchEffect = TouchEffect_Create();
		nStep = 1;
		return false;
	}
	if (nStep == 1)
	{
		if (game.pSceneTarget == nullptr)
		{
			game.pSceneTarget = new SceneTarget;
			// The slowest class draws single-sampled, as its screen does: where a software renderer
			// stores and blends every sample on the CPU, four samples would cost more than the
			// reduced scale saves.
			game.pSceneTarget->Initialise(game.nFramebufferWidth, game.nFramebufferHeight, game.fRenderScale,
				game.bHighEnd != 0 && game.nPerformanceClass > 1);
		}
		nStep = 2;
		return false;
	}
	nStep = 0;
	if (g_pCamera == nullptr)
		g_pCamera = new Camera;
	g_pCamera->nView = 0;
	g_pCamera->nViewPending = 9;
	if (game.pWorldOverlay == nullptr)
		game.pWorldOverlay = new WorldOverlay();
	return true;
}

bool StartUp_Board()
{
	// Made whole, the board's programs and textures took several frames' time in one call.
	Game& game = g_game;
	if (game.pSkateboardInMaking == nullptr)
		game.pSkateboardInMaking = new Skateboard("", game.nPerformanceClass, Skateboard::Staged());
	if (!game.pSkateboardInMaking->BuildStep())
		return false;
	Skateboard* pBoard = game.pSkateboardInMaking;
	game.pSkateboardInMaking = nullptr;
	game.InstallSkateboard(pBoard);
	g_pSkateboard->LoadWear(int(uint32_t(VlServer_nUserId)), CurrentBoardSlot());
	return true;
}

bool StartUp_Hand()
{
	g_game.CreateHand();
	g_game.PlaceBoardAtFirstStart();
	return true;
}

bool StartUp_ParkLoadStarts()
{
	VlServer_GetAssetInfo();
	s_nSignageAssetUpdateCount = k_nSignageNoRefresh;
	g_game.InitialiseSignageMeshes();
	g_game.LoadWorld(g_game.nLastWorld, true);
	return true;
}

bool StartUp_ParkLoading()
{
	StartUpStates& record = g_startUpStates;
	if (record.bFirstParkFailed)
		return false;
	if (g_pWorld)
	{
		if (g_game.KeepLoadingWorld() == 0)
			return false;
		if (g_pWorld->nLoadState >= World::k_nLoadStateLoaded)
			return true;
	}
	Game& game = g_game;
	// The first park ships with the game: when even it cannot load there is nothing to fall back
	// on, and loading it again would fail the same way every frame.
	if (g_eCurrentWorld == 0)
	{
		record.bFirstParkFailed = true;
		std::printf("Start-up stopped: the first park (%s) did not load, load state %d\n", g_pWorldInfo[0].szParkFile,
			g_pWorld ? g_pWorld->nLoadState : -1);
		return false;
	}
	game.nLastWorld = 0;
	game.SaveOptions();
	LoadScreen_PutPictureAway();
	LoadScreen_LoadPicture(game.nDeviceKind == k_nDeviceKindTablet ? "loadscreenipadretina.jpg" : "loadscreen.jpg");
	g_loadScreen.bShown = 1;
	game.LoadWorld(0, true);
	return false;
}

bool StartUp_FirstSky()
{
	g_bCleanupWorldLoad = true;
	if (const WorldInfo* pRow = CurrentParkRow())
		ParkCubeMaps_Load(g_game.pSkyCubeMap, pRow->pszCubeMap);
	return true;
}

bool StartUp_SecondSky()
{
	const WorldInfo* pRow = CurrentParkRow();
	if (pRow && pRow->pszCubeMap2[0])
		ParkCubeMaps_Load(g_game.pReflectionCubeMap, pRow->pszCubeMap2);
	return true;
}

bool StartUp_Ambience()
{
	g_game.LoadWorldSounds();
	return true;
}

bool StartUp_BoardPlacement()
{
	g_bSoundLoopsOff = true;
	VL::DynamicObjectSkateboard* pBoard = g_pDynamicObjectSkateboard;
	const WorldInfo* pRow = CurrentParkRow();
	if (pBoard == nullptr || pRow == nullptr)
		return true;
	const int32_t nStart = StartUp_FirstStartOf(g_eCurrentWorld);
	const StartPosition& start = pRow->pStartPositions[nStart];
	pBoard->Clear();
	VL::Vec3 v3CameraPosition = start.v3CameraPosition;
	if (g_eCurrentWorld == 0 && nStart == 0)
	{
		pBoard->SetFrame(FirstParkStartFrame());
		v3CameraPosition = pBoard->frame.v3Translation - pBoard->frame.m33Rotation[2] * k_fFirstParkCameraDistance;
	}
	else
	{
		pBoard->SetFrame(StartPlacement_StartFrame(start));
	}
	if (g_pCamera)
	{
		g_pCamera->transform.v3Translation = v3CameraPosition;
		g_pCamera->v3Anchor = v3CameraPosition;
		g_pCamera->transform.m33Rotation = StartPlacement_CameraRows(pBoard->frame.m33Rotation[2]);
	}
	g_game.MoveCarToGround();
	g_game.CreateRespawnPointAtStart();
	g_eGameMode = eGameModeParkLoaded;
	return true;
}

void Game::UnlockFreeMissions()
{
	for (int w = 0; w < k_nNumWorlds; ++w)
	{
		Stats::MissionRecord* pMissions = g_stats.aWorld[w].pMissions;
		if (pMissions == nullptr)
			continue;
		for (int m = 0; m < g_pWorldInfo[w].nNumMissions; ++m)
		{
			if (pMissions[m].nRank == 0)
				pMissions[m].nRank = 1;
		}
	}
}

bool StartUp_Missions()
{
	const bool bUseGameService = (g_stats.nGameCenterFlags & 1) != 0;
	if (GameCenterManager_GetManager() == nullptr && bUseGameService)
		GameCenterManager_Login();
	if (GameCenterManager* pManager = GameCenterManager_GetManager())
		pManager->setIsUserEnabled(bUseGameService);
	g_game.UnlockFreeMissions();
	g_game.WorldOverlayInitialise();
	return true;
}

namespace
{

// The slot's deck or grip picture from its file; when the file is gone, from the pictures folder
// by the address the statistics keep (the load ends within the call, so the next frame finds its
// result), then put on the board and saved as the slot's file again.
bool LoadSlotPicture(bool bDeck)
{
	bool& bStarted = bDeck ? g_startUpStates.bDeckImageLoadStarted : g_startUpStates.bGripImageLoadStarted;
	if (!bStarted)
	{
		if (bDeck ? g_game.LoadDeckImage() : g_game.LoadGripImage())
			return true;
		// An address that is not one of the pictures folder starts nothing to wait for.
		if (!Image_LoadFromAssetPath(bDeck ? g_stats.szDeckImage : g_stats.szGripImage))
			return true;
		bStarted = true;
		return false;
	}
	if (g_imagePicker.bBusy)
		return false;
	bStarted = false;
	Image* pPicture = g_imagePicker.pPickedImage;
	g_imagePicker.pPickedImage = nullptr;
	if (pPicture == nullptr)
		return true;
	if (g_pSkateboard)
	{
		if (bDeck)
			g_pSkateboard->ReplaceDeckImage(pPicture);
		else
			g_pSkateboard->ReplaceGripImage(pPicture);
	}
	if (bDeck)
		g_game.SaveDeckImage(pPicture);
	else
		g_game.SaveGripImage(pPicture);
	Image_Free(pPicture);
	return true;
}

}

bool StartUp_DeckPicture()
{
	return LoadSlotPicture(true);
}

bool StartUp_GripPicture()
{
	return LoadSlotPicture(false);
}

bool StartUp_Finish()
{
	Game& game = g_game;
	WheelColours_ShowStoredColour(g_stats.aBoardSlot[CurrentBoardSlot()].nWheelColour);
	g_stats.nBoardSlotCount = Stats::k_nDefaultBoardSlotCount;

	g_eGameMode = eGameModeIntro;
	g_fReadySetGoTime = 0.0f;
	g_hud.nHideDirection = 1;

	// Every park starts in play; only a park's camera path below turns this into its intro. (The
	// first park has none, and an intro without a path would wait for a login that may never come.)
	g_eGameMode = eGameModePlay;
	g_nCamPathPos = 0;
	g_fIntroFovInterpolate = 0.0f;
	VL::DynamicObjectSkateboard* pBoard = g_pDynamicObjectSkateboard;
	if (g_pCamera && pBoard)
		g_pCamera->Update(k_fCameraStep, pBoard, pBoard->v3GroundNormal, pBoard->v3GroundNormal, false);
	g_hud.nHideDirection = 0;

	game.SetButtonVisibility();
	game.ClearVariables();
	game.UpdateSkatebaordLightLevel();

	if (g_pCamera)
	{
		g_pCamera->nViewPending = game.nCameraMode;
		g_pCamera->fViewBlendTime = k_fCameraViewBlend;
	}
	const WorldInfo* pRow = CurrentParkRow();
	if (g_eCurrentWorld >= 1 && pRow && pRow->nNumCamPathNodes > 0)
	{
		g_eGameMode = eGameModeIntro;
		g_pCurrentCamPath = pRow->pCamPath;
		g_fCamPosTime = 0.0f;
		g_nCamPathPos = 0;
		g_fReadySetGoTime = 0.0f;
		if (HudButton* pSkip = g_ppHudButtons[eHudButtonSkip])
			pSkip->nFlags &= ~k_nHudButtonHidden;
		g_hud.nHideDirection = 1;
	}

	game.SendSessionTimes();
	VlServer_PostGetAllGifts();
	s_bCheckingForGifts = true;
	if (!s_bOldCloudKeysRemoved)
		s_bOldCloudKeysRemoved = Stats_RemoveOldCloudKeys();
	Stats_UpgradeICloudToStatFiles();
	DeckCatalogue_BackupBeforeDownload();
	VlServer_GetRawFile(k_szDeckCatalogueRemote, OnCatalogDownloaded, nullptr, k_szDeckCatalogueDownload);
	return true;
}

void StartUp_InstallStates()
{
	StartUpState* apfn = g_startUpStates.apfnStates;
	apfn[0] = StartUp_ServicesAndRecords;
	apfn[1] = StartUp_Samples;
	apfn[2] = StartUp_UiFont;
	apfn[3] = StartUp_UiManager;
	apfn[4] = StartUp_Hud;
	apfn[5] = StartUp_TouchesAndCamera;
	apfn[6] = StartUp_Board;
	apfn[7] = StartUp_Hand;
	apfn[8] = StartUp_ParkLoadStarts;
	apfn[9] = StartUp_ParkLoading;
	apfn[10] = StartUp_FirstSky;
	apfn[11] = StartUp_SecondSky;
	apfn[12] = StartUp_Ambience;
	apfn[13] = StartUp_BoardPlacement;
	apfn[14] = StartUp_Missions;
	apfn[15] = StartUp_DeckPicture;
	apfn[16] = StartUp_GripPicture;
	apfn[17] = StartUp_Finish;
}

namespace
{
int32_t s_nFirstParkAsked = -1;
int32_t s_nFirstStartPark = -1;
int32_t s_nFirstStartAsked = -1;
}

void StartUp_SetFirstPark(int32_t nPark)
{
	s_nFirstParkAsked = nPark;
}

int32_t StartUp_FirstParkAsked()
{
	return s_nFirstParkAsked;
}

void StartUp_SetFirstStart(int32_t nPark, int32_t nStart)
{
	s_nFirstStartPark = nPark;
	s_nFirstStartAsked = nStart;
}

int32_t StartUp_FirstStartOf(int32_t nPark)
{
	if (nPark < 0 || nPark >= k_nNumWorlds || nPark != s_nFirstStartPark || s_nFirstStartAsked < 0 ||
		s_nFirstStartAsked >= g_pWorldInfo[nPark].nNumStartPositions)
		return 0;
	return s_nFirstStartAsked;
}
