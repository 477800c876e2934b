#include "game/frame/Game.h"

#include "board/DynamicObjectSkateboard.h"
#include "board/Hand.h"
#include "board/Skateboard.h"
#include "engine/Physics.h"
#include "game/camera/Camera.h"
#include "game/hud/Hud.h"
#include "game/hud/LoadScreen.h"
#include "game/hud/TouchEffect.h"
#include "game/park/WorldOverlay.h"
#include "game/render/SceneTarget.h"
#include "game/replay/Replay.h"
#include "game/sound/GameSounds.h"
#include "media/LanguageFilter.h"
#include "media/PageWarmer.h"
#include "media/Shader.h"
#include "media/SkyBox.h"
#include "media/SoundEngine.h"
#include "media/SoundMgr.h"
#include "media/Texture.h"
#include "media/TextureCache.h"
#include "media/VertexBuffer.h"
#include "online/ContentPacks.h"
#include "online/Everyplay_iOS.h"
#include "online/FacebookManager.h"
#include "online/ICloudManager.h"
#include "online/VlServerReplies.h"
#include "online/YouTube.h"
#include "ui/UiFont.h"
#include "ui/UiManagerBase.h"
#include "ui/UiRenderer.h"
#include "world/World.h"
#include "world/WorldInfo.h"

namespace
{

void DeleteTexture(Texture*& pTexture)
{
	if (!pTexture)
		return;
	pTexture->Release();
	delete pTexture;
	pTexture = nullptr;
}

// The hand with its mesh, maps and shader records; pShader is one of the two records.
void DeleteHand(Hand*& pHand)
{
	if (!pHand)
		return;
	pHand->Release();
	delete pHand;
	pHand = nullptr;
}

}

// Releases, in a fixed order, whatever start-up and play have made. Every step skips what does not
// exist and leaves null behind, so a start-up that stopped half way, or a second call, is safe.
void Game::Finalise()
{
	if (g_pfnCloudSync == Game_OnCloudSync)
		g_pfnCloudSync = nullptr;
	Shader_DeleteRecord(pShaderTextured);
	Shader_DeleteRecord(pShaderVertexColour);

	std::vector<uint8_t>().swap(g_leaderboardUserData);
	// A pack still coming in: its request is cancelled and its half-written archive closed here,
	// not left to whatever the process's exit destroys first.
	Store_Finalise();

	LanguageFilter_Finalise();

	YouTube_CloseView();
	Everyplay_Finalise();
	FacebookManager_Release();

	// The renderer must not keep pointing at pictures deleted below.
	UiRenderer& renderer = UiRenderer::GetInstance();
	renderer.pCurrentTexture = nullptr;
	renderer.pCurrentMask = nullptr;

	LoadScreen_Release();
	g_hud.FinaliseDrawing();
	g_textureHud.Release();
	TouchEffect_Release(pTouchEffect);
	delete pWorldOverlay;
	pWorldOverlay = nullptr;

	delete g_pSkyBox;
	g_pSkyBox = nullptr;
	delete g_pCamera;
	g_pCamera = nullptr;
	DeleteHand(pHand);
	delete g_pSkateboard;
	g_pSkateboard = nullptr;
	delete pSkateboardInMaking;
	pSkateboardInMaking = nullptr;
	delete pStartUpPages;
	pStartUpPages = nullptr;
	// The park takes its meshes out of the physics world, which must still exist.
	delete g_pWorld;
	g_pWorld = nullptr;
	g_eCurrentWorld = -1;

	DeleteTexture(pSkyCubeMap);
	DeleteTexture(pReflectionCubeMap);

	// The manager deletes its screens, and forgets itself as the current one.
	delete g_pUiManagerBase;

	// After the screens that showed its pictures.
	delete pTextureCache;
	pTextureCache = nullptr;

	// The one font start-up made serves as both the game's font and the UI's; the screens that
	// pointed at it are gone, and the HUD forgets it.
	g_hud.pMessageFont = nullptr;
	if (g_pUiFont || pUiFontInMaking)
	{
		if (g_pFont == g_pUiFont)
			g_pFont = nullptr;
		delete g_pUiFont;
		g_pUiFont = nullptr;
		delete pUiFontInMaking;
		pUiFontInMaking = nullptr;
		Font::DeinitialiseFreeType();
	}
	// A face made without its fallback face left its atlas picture kept for it.
	Font::KeepAtlasPictures(false);

	delete pSceneTarget;
	pSceneTarget = nullptr;

	Replay_FinaliseBuffers();
	pReplay = nullptr;
	// The delayed scores own copies of their replays.
	ReleaseHighScoreRings();

	// The world keeps its own reference until it is finalised below.
	if (g_pDynamicObjectSkateboard)
	{
		g_pDynamicObjectSkateboard->Release();
		g_pDynamicObjectSkateboard = nullptr;
	}

	if (VL::Physics::s_pPhysics)
	{
		VL::Physics::s_pPhysics->Finalise();
		delete VL::Physics::s_pPhysics;
	}

	// A park ambience still being read would otherwise go into whatever mixer comes next.
	GameSounds_DropAmbienceLoads();
	// The engine closes the audio output and destroys the mixer it owns.
	if (player)
	{
		player->DeInitAudio();
		delete player;
		player = nullptr;
	}
	delete g_pSoundMgr;
	g_pSoundMgr = nullptr;

	// Last: every record copied from the cache has been deleted above.
	Shader_ReleaseCache();
}
