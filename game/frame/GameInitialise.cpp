#include "game/frame/Game.h"

#include "board/TrickState.h"

#include "game/control/GSensor.h"
#include "game/control/TouchPanel.h"
#include "game/frame/GameFrame.h"
#include "game/frame/OptionsFile.h"
#include "game/frame/StartUp.h"
#include "game/hud/LoadScreen.h"
#include "game/park/Signage.h"
#include "game/progress/GameCenterStats.h"
#include "game/progress/Stats.h"
#include "game/tricks/TrickFlow.h"
#include "media/FilePaths.h"
#include "media/InAudioMixer.h"
#include "media/LanguageFilter.h"
#include "media/LocalisationManager.h"
#include "media/MixerState.h"
#include "media/Shader.h"
#include "media/SoundEngine.h"
#include "media/SoundMgr.h"
#include "online/Everyplay_iOS.h"
#include "online/GameCenterManager.h"
#include "online/ICloudManager.h"
#include "platform/HeapPages.h"
#include "world/WorldInfo.h"

#include <GLES2/gl2.h>

#include <ctime>

namespace
{

constexpr const char* k_szLoadScreen = "loadscreen.jpg";
constexpr const char* k_szTabletLoadScreen = "loadscreenipadretina.jpg";

void SetFilterWindows(FilterAverage& stage0, FilterAverage& stage1, FilterAverage& stage2)
{
	stage0.SetWindow(4.0f);
	stage1.SetWindow(1.32f);
	stage2.SetWindow(0.4356f);
}

// A record of the cached program of the two files, owned by the caller.
Shader* NewCachedShaderRecord(const char* szVertexFile, const char* szFragmentFile)
{
	Shader* pShader = new Shader;
	pShader->CopyFrom(Shader::GetCachedShader("", szVertexFile, "", szFragmentFile));
	return pShader;
}

// The default load-screen picture in place of the one shown.
void LoadDefaultLoadScreen(const char* szName)
{
	LoadScreen_PutPictureAway();
	LoadScreen_LoadPicture(szName);
}

// The text language: the stored choice, or the device's when the player has made none, which is
// then stored.
void InitialiseLanguage(Game& game)
{
	for (int i = 0; i < LocalisationManager::eLanguageCount; ++i)
		g_localisationManager.SetFileName(LocalisationManager::Language(i), LocalisationManager::k_aszStandardFileNames[i]);

	// A language the table does not know reads as English for this run, whatever set it (the
	// options' reader lets none through).
	const bool bFollowDevice = game.nLanguage == -1;
	int32_t nChosen = bFollowDevice ? int32_t(GetLanguageCode()) : game.nLanguage;
	if (nChosen < 0 || nChosen >= LocalisationManager::eLanguageCount)
		nChosen = LocalisationManager::eLanguageEnglish;
	g_localisationManager.SetLanguage(LocalisationManager::Language(nChosen));
	if (bFollowDevice)
	{
		game.nLanguage = nChosen;
		game.SaveOptions();
	}
}

// Has the game service cache the player's bests of every park's leaderboards; the answers come
// back through the service's reload callback, not here.
void AskForLocalHighScores()
{
	GameCenterManager* pManager = GameCenterManager_GetManager();
	if (pManager == nullptr)
		return;
	for (int w = 0; w < k_nNumWorlds; ++w)
		for (const char* szId : g_pWorldInfo[w].pszLeaderboardIds)
			if (szId && szId[0])
			{
				int64_t nScore = 0;
				pManager->getLocalHighScore(szId, &nScore);
			}
}

// The picture of the park that starts, or the default one.
void InitialiseLoadScreen(Game& game)
{
	const bool bTablet = game.nDeviceKind == k_nDeviceKindTablet;
	// A park outside the table has no picture: the same road as a missing one.
	if (game.nLastWorld > 0 && game.nLastWorld < k_nNumWorlds && LoadScreen_LoadParkPicture(g_pWorldInfo[game.nLastWorld], bTablet))
		return;
	game.nLastWorld = 0;
	g_loadScreen.bShown = 1;
	LoadDefaultLoadScreen(bTablet ? k_szTabletLoadScreen : k_szLoadScreen);
}

}

// Nothing to read before Initialise: the configuration record is filled by the staged start-up.
void Game::InitialiseConfig()
{
}

void Game::Initialise()
{
	// From the first allocation on, pages that start-up frees stay the process's: the first park
	// change's load-screen picture and the parks' GL storage then find them mapped.
	HeapPages_KeepFreed();
	// The statistics come first: everything after may read them.
	g_stats.Initialise();
	// The game service's mirror starts empty; a sign-in fills it.
	g_gameCenterStats.Initialise();
	g_gameCenterStats.ClearMirroredValues();
	// Scores kept from an earlier run wait in their files to be posted.
	bSavedScoresToPost = 1;
	LoadSavedScoreAndReplays();

	pSkyCubeMap = nullptr;
	pReflectionCubeMap = nullptr;
	pTouchEffect = nullptr;
	pSceneTarget = nullptr;
	pHand = nullptr;
	pReplay = nullptr;
	pWorldOverlay = nullptr;
	pTextureCache = nullptr;
	// The server's signage version and the park's signage failures reach the signage code.
	Signage_RegisterCallbacks();
	// The cloud store's changes reach the game's merge.
	g_pfnCloudSync = Game_OnCloudSync;
	// The two records are this start-up's own; a second start-up makes them again.
	Shader_DeleteRecord(pShaderTextured);
	Shader_DeleteRecord(pShaderVertexColour);
	bCrashCam = 1;
	bCrashed = 0;
	nCameraMode = 0;
	nLastWorld = 0;
	nGrabMode = 1;
	g_bGrabMode = false;
	g_nSessionStartTime = uint32_t(time(nullptr));

	AskForLocalHighScores();

	// Sound: the mixer, played by the sound engine, which owns it. An earlier start-up's are
	// replaced.
	delete player;
	delete g_pSoundMgr;
	g_pSoundMgr = new SoundMgr;
	InAudioMixer* pMixer = new InAudioMixer;
	pMixer->Initialise();
	player = new SoundEngine;
	player->InitAudio();
	player->SetInAudioMixer(pMixer);
	mix.nMasterVolume = k_nMixerUnityVolume;
	fSoundFxVolume = 1.0f;

	fAmbientVolume = 1.0f;
	fReservedVolume = 1.0f;
	fHudTransparency = 1.0f;
	fSwipePower = 1.5f;
	bCloudEnabled = 0;
	nServerLoginState = 0;
	bHudMessages = 1;
	bShowSlowMoButton = 1;
	bShowSpinCamButton = 1;
	bReservedFlag = 1;

	// The HUD is 640 units wide and as high as keeps the framebuffer's shape.
	g_touchPanel.nWidth = 640;
	g_touchPanel.nHeight = nFramebufferWidth > 0 ? int32_t(int64_t(nFramebufferHeight) * 640 / nFramebufferWidth) : 0;
	nSignageVersion = 0;

	// No flow run, no street-league lines, no recent tricks, no queued scores.
	TrickFlow_Reset();
	g_slsScoring = StreetLeagueScoring();
	nQueuedHighScores = 0;
	nQueuedHighScoreCapacity = k_nQueuedHighScoreCapacity;
	nQueuedHighScoreFirst = 0;
	ReleaseHighScoreRings();
	nDelayedHighScoreCapacity = k_nDelayedHighScoreCapacity;

	nLanguage = -1;

	glViewport(0, 0, nFramebufferWidth, nFramebufferHeight);
	SetPerspective();
	glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
	glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

	SetFilterWindows(g_gSensorFilterAverageX0, g_gSensorFilterAverageX1, g_gSensorFilterAverageX2);
	SetFilterWindows(g_gSensorFilterAverageY0, g_gSensorFilterAverageY1, g_gSensorFilterAverageY2);
	SetFilterWindows(g_gSensorFilterAverageZ0, g_gSensorFilterAverageZ1, g_gSensorFilterAverageZ2);

	OptionsFile_Read();
	// Asked for from outside, the park starts as if played last; the fall-back to the first park
	// when it does not load is the same.
	if (const int32_t nAsked = StartUp_FirstParkAsked(); nAsked >= 0 && nAsked < k_nNumWorlds)
		nLastWorld = nAsked;

	LanguageFilter_Initialise();

	InitialiseLanguage(*this);

	if (!pShaderTextured)
		pShaderTextured = NewCachedShaderRecord("shaders/xyz_uv.vert", "shaders/xyz_uv_ucolor.frag");
	if (!pShaderVertexColour)
		pShaderVertexColour = NewCachedShaderRecord("shaders/xyz_uv_color.vert", "shaders/xyz_uv_color.frag");

	InitialiseLoadScreen(*this);

	Everyplay_Initialise();

	bLanguageChangePending = 0;

	// Everything else comes up one state a frame from the first frames on.
	StartUp_InstallStates();
}

void Game::SaveOptions()
{
	OptionsFile_Write();
}
