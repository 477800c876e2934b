#include "game/GameStartUpFixture.h"

#include "board/Hand.h"
#include "board/Skateboard.h"
#include "engine/Physics.h"
#include "game/camera/Camera.h"
#include "game/hud/LoadScreen.h"
#include "game/hud/MakeGameUiFont.h"
#include "game/render/SceneTarget.h"
#include "media/LanguageFilter.h"
#include "media/LocalisationManager.h"
#include "media/PageWarmer.h"
#include "media/Shader.h"
#include "media/SkyBox.h"
#include "media/SoundEngine.h"
#include "media/SoundMgr.h"
#include "media/VideoCapture.h"
#include "online/ContentPacks.h"
#include "online/Everyplay_iOS.h"
#include "online/VlServerReplies.h"
#include "online/YouTube.h"
#include "platform/HeapPages.h"
#include "ui/UiFont.h"
#include "ui/UiManagerBase.h"
#include "ui/UiRenderer.h"
#include "ui/UiTestManager.h"

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cstdio>
#include <memory>

namespace
{

// A UI manager that looks, while the shut-down deletes it, whether a program of the shader cache
// is still alive: the cache goes last.
class WatchingManager : public UiTestManager
{
public:
	~WatchingManager() override { bProgramAliveAtDeletion = glIsProgram(nWatchedProgram) == GL_TRUE; }
	GLuint nWatchedProgram = 0;
	static bool bProgramAliveAtDeletion;
};
bool WatchingManager::bProgramAliveAtDeletion = false;

class GameShutDown : public GameStartUp
{
protected:
	void ExpectEverythingReleased()
	{
		EXPECT_EQ(g_game.pShaderTextured, nullptr);
		EXPECT_EQ(g_game.pShaderVertexColour, nullptr);
		EXPECT_EQ(g_game.pSkyCubeMap, nullptr);
		EXPECT_EQ(g_game.pReflectionCubeMap, nullptr);
		EXPECT_EQ(g_pSkyBox, nullptr);
		EXPECT_EQ(g_pCamera, nullptr);
		EXPECT_EQ(g_pUiManagerBase, nullptr);
		EXPECT_EQ(VL::Physics::s_pPhysics, nullptr);
		EXPECT_EQ(player, nullptr);
		EXPECT_EQ(g_pSoundMgr, nullptr);
		EXPECT_EQ(LanguageFilter_pstrBlackList, nullptr);
		EXPECT_EQ(g_everyplayiOS, nullptr);
		EXPECT_EQ(VideoCapture_GetShared(), nullptr);
		EXPECT_FALSE(YouTube_IsViewActive());
		EXPECT_EQ(LanguageFilter_nBlackListCount, 0);
		EXPECT_EQ(LanguageFilter_pstrWhiteList, nullptr);
		EXPECT_EQ(LanguageFilter_nWhiteListCount, 0);
		EXPECT_EQ(g_loadScreen.texture.nId, Texture::k_nNoTexture);
		EXPECT_EQ(g_loadScreen.kept.nId, Texture::k_nNoTexture);
		EXPECT_EQ(g_loadScreen.pKeptPages, nullptr);
		EXPECT_EQ(UiRenderer::GetInstance().pCurrentTexture, nullptr);
		EXPECT_EQ(Texture::s_nTextureCount, nTexturesAtStart);
		EXPECT_EQ(VL::s_nNumAllocationsUnFreed, nEngineAllocationsAtStart);
		const ShaderCacheCounts shaders = Shader_GetCacheCounts();
		EXPECT_EQ(shaders.nPrograms, 0);
		EXPECT_EQ(shaders.nVertexShaders, 0);
		EXPECT_EQ(shaders.nFragmentShaders, 0);
	}
};

Texture* NewCubeTexture()
{
	Texture* pTexture = new Texture;
	unsigned char pixels[2 * 2 * 4] = {};
	pTexture->CreateTexture(Texture::Properties(), GL_RGBA, 2, 2, pixels);
	return pTexture;
}

}

TEST_F(GameShutDown, AfterStartUpAloneEverythingGoes)
{
	g_game.Initialise();
	ASSERT_NE(player, nullptr);
	// The recording glue needs no service credentials; the video page is open until the end.
	ASSERT_NE(g_everyplayiOS, nullptr);
	ASSERT_NE(VideoCapture_GetShared(), nullptr);
	EXPECT_EQ(VideoCapture_GetShared()->GetDelegate(), g_everyplayiOS);
	YouTube_LaunchVideo(10, 100, 620, 400, "abc123");
	ASSERT_TRUE(YouTube_IsViewActive());
	g_game.Finalise();
	ExpectEverythingReleased();
}

TEST_F(GameShutDown, ReleasesTheWorldSkyScreensAndCubeMapsTheGameMade)
{
	g_game.Initialise();
	const GLuint nCachedProgram = g_game.pShaderTextured->nProgram;
	ASSERT_TRUE(glIsProgram(nCachedProgram));

	VL::Physics* pWorld = new VL::Physics();
	ASSERT_EQ(VL::Physics::s_pPhysics, pWorld);
	pWorld->SetupSimulation();
	g_pSkyBox = new SkyBox;
	g_pSkyBox->LoadHemiCube("skatepark01sky_05.jpg", "skatepark01sky_06.jpg", "skatepark01sky_02.jpg",
		"skatepark01sky_01.jpg", "skatepark01sky_03.jpg");
	ASSERT_NE(g_pSkyBox->faces[0].nId, Texture::k_nNoTexture);
	g_game.pSkyCubeMap = NewCubeTexture();
	g_game.pReflectionCubeMap = NewCubeTexture();
	g_pCamera = new Camera;
	g_game.pSceneTarget = new SceneTarget;
	ASSERT_TRUE(g_game.pSceneTarget->Initialise(32, 48, 0.6f, false));
	g_game.pHand = new Hand;
	g_game.pHand->pNormalMap = NewCubeTexture();
	g_game.pHand->pIndices = new uint16_t[6]();
	g_game.pHand->pfVertexPositions = new float[9]();
	// Start-up's board stopped half made: its meshes and its first textures are in.
	g_game.pSkateboardInMaking = new Skateboard(nullptr, 4, Skateboard::Staged());
	for (int i = 0; i < 2; ++i)
		ASSERT_FALSE(g_game.pSkateboardInMaking->BuildStep());
	ASSERT_NE(g_game.pSkateboardInMaking->pDeckNormalMap, nullptr);
	// Start-up's CJK font stopped before its fallback face: its atlas is a texture of its own.
	ASSERT_TRUE(Font::InitialiseFreeType());
	g_game.pUiFontInMaking = MakeGameUiFont_Face(LocalisationManager::eLanguageJapanese);
	ASSERT_TRUE(g_game.pUiFontInMaking->IsLoaded());
	// And the pages touched ahead of it, part of the way.
	g_game.pStartUpPages = new PageWarmer;
	EXPECT_EQ(g_game.pStartUpPages->Warm(size_t(4) << 20, size_t(1) << 20), !HeapPages_KeepFreed());
	// A finished load's picture put away: its storage and a block for the next one's pixels are kept.
	LoadScreen_LoadPicture("loadscreen.jpg");
	LoadScreen_PutPictureAway();
	ASSERT_NE(g_loadScreen.kept.nId, Texture::k_nNoTexture);
	WatchingManager* pManager = new WatchingManager;
	pManager->nWatchedProgram = nCachedProgram;
	UiRenderer::GetInstance().pCurrentTexture = g_game.pSkyCubeMap;
	WatchingManager::bProgramAliveAtDeletion = false;

	g_game.Finalise();
	ExpectEverythingReleased();
	EXPECT_EQ(g_game.pHand, nullptr);
	EXPECT_EQ(g_game.pSceneTarget, nullptr);
	EXPECT_EQ(g_game.pSkateboardInMaking, nullptr);
	EXPECT_EQ(g_game.pUiFontInMaking, nullptr);
	EXPECT_EQ(g_game.pStartUpPages, nullptr);
	EXPECT_TRUE(WatchingManager::bProgramAliveAtDeletion)
		<< "a record copied from the cache leaves its program to the cache's release";
	EXPECT_FALSE(glIsProgram(nCachedProgram)) << "which comes last";
}

// What the game holds of the online services: a leaderboard score's replay as it came, and a
// pack download that was still writing its archive when the player quit.
TEST_F(GameShutDown, LetsGoOfTheLeaderboardReplyAndClosesUnfinishedDownloads)
{
	g_game.Initialise();
	g_leaderboardUserData.assign(4096, 0x5A);
	std::unique_ptr<DLCConnection>& pRecord = g_dlcConnectionDictionary["skatepark02_p2"];
	pRecord = std::make_unique<DLCConnection>();
	pRecord->pArchive = std::tmpfile();
	ASSERT_NE(pRecord->pArchive, nullptr);
	pRecord->nStatus = eStoreDownload_Downloading;

	g_game.Finalise();
	ExpectEverythingReleased();
	EXPECT_TRUE(g_leaderboardUserData.empty());
	EXPECT_EQ(g_leaderboardUserData.capacity(), 0u);
	EXPECT_TRUE(g_dlcConnectionDictionary.empty()) << "the record, and with it its open archive";
	Store_Finalise();
}

TEST_F(GameShutDown, IsSafeTwiceAndWithoutAStartUp)
{
	g_game.Finalise();
	ExpectEverythingReleased();

	g_game.Initialise();
	g_game.Finalise();
	g_game.Finalise();
	ExpectEverythingReleased();

	// And a start-up after a shut-down builds everything again.
	g_game.Initialise();
	EXPECT_NE(g_game.pShaderTextured, nullptr);
	EXPECT_TRUE(glIsProgram(g_game.pShaderTextured->nProgram));
	EXPECT_NE(g_loadScreen.texture.nId, Texture::k_nNoTexture);
}
