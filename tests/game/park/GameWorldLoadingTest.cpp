#include "game/GameWorldLoadFixture.h"

#include <GLES2/gl2.h>

#include <cstring>
#include <string>

#include "game/camera/StartPlacement.h"
#include "game/frame/GameFrame.h"
#include "game/frame/GameView.h"
#include "game/frame/StartUp.h"
#include "game/hud/Hud.h"
#include "game/missions/PlayerPositionBackup.h"
#include "game/park/ParkCubeMaps.h"
#include "game/replay/Replay.h"
#include "online/ChallengeInfo.h"
#include "screens/ScreenFactories.h"
#include "screens/UiFormWorldLoadFail.h"
#include "support/scenario/ScenarioPark.h"
#include "ui/UiForm.h"
#include "ui/UiTestManager.h"

namespace
{

using VL::Vec3;

constexpr int k_nFrameLimit = 2000;

// How many of the cube map's six faces hold a picture: a face without one cannot be drawn into.
int FacesWithPictures(const Texture* pTexture)
{
	if (pTexture == nullptr || pTexture->nId == Texture::k_nNoTexture)
		return 0;
	GLint nPrevious = 0;
	glGetIntegerv(GL_FRAMEBUFFER_BINDING, &nPrevious);
	GLuint nFramebuffer = 0;
	glGenFramebuffers(1, &nFramebuffer);
	glBindFramebuffer(GL_FRAMEBUFFER, nFramebuffer);
	int nFaces = 0;
	for (GLenum eFace = GL_TEXTURE_CUBE_MAP_POSITIVE_X; eFace <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z; ++eFace)
	{
		glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, eFace, pTexture->nId, 0);
		nFaces += glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
	}
	glBindFramebuffer(GL_FRAMEBUFFER, GLuint(nPrevious));
	glDeleteFramebuffers(1, &nFramebuffer);
	return nFaces;
}

// A park change in play, with a UI manager to open the failure screen on; downloaded parks are
// made in the support folder from the harness's park, with stand-in pictures.
class GameWorldLoading : public GameWorldLoad
{
protected:
	void SetUp() override
	{
		GameWorldLoad::SetUp();
		const int32_t nBeforeRings = VL::s_nNumAllocationsUnFreed;
		ASSERT_TRUE(Replay_InitialiseBuffers());
		nEngineAtStart += VL::s_nNumAllocationsUnFreed - nBeforeRings;
		// The UI renderer is made once for the process, by the first manager.
		const int32_t nBeforeRenderer = VL::s_nNumAllocationsUnFreed;
		delete new UiTestManager;
		nEngineAtStart += VL::s_nNumAllocationsUnFreed - nBeforeRenderer;
		pManager = new UiTestManager;
		g_nFirstUpdate = 0;
		g_gameFrameTimes = GameFrameTimes();
		g_startUpStates = StartUpStates();
		g_eFailedWorldLoad = -1;
		UiFormWorldLoadFail::s_nParkId = -1;
		g_challenge = ChallengeInfo();
		g_eGameMode = eGameModePlay;
	}

	void TearDown() override
	{
		delete pManager;
		ParkCubeMaps_Release(g_game.pSkyCubeMap);
		ParkCubeMaps_Release(g_game.pReflectionCubeMap);
		g_startUpStates = StartUpStates();
		g_gameFrameTimes = GameFrameTimes();
		g_eFailedWorldLoad = -1;
		g_challenge = ChallengeInfo();
		g_pCurrentCamPath = nullptr;
		g_hud = Hud();
		GameWorldLoad::TearDown();
	}

	// The files a downloaded park needs, in the support folder. A park may draw with shader variants
	// the first park does not use, which the shader cache then keeps for the whole process: they are
	// made here, before anything the test does is counted.
	void MakeDownloadedPark(int nPark)
	{
		const int32_t nBeforeShaders = VL::s_nNumAllocationsUnFreed;
		{
			World park(nPark);
			for (int nKind = 0; nKind < 3; ++nKind)
				for (int nRewind = 0; nRewind < 2; ++nRewind)
					for (int nDetail = 0; nDetail < 3; ++nDetail)
						park.pShaderVariants[nKind * 6 + nRewind * 3 + nDetail] = park.LoadShader(nKind, nRewind, nDetail);
		}
		nEngineAtStart += VL::s_nNumAllocationsUnFreed - nBeforeShaders;
		const WorldInfo& row = g_pWorldInfo[nPark];
		ASSERT_TRUE(ScenarioPark_Write(temp.sDocuments, nPark));
		ASSERT_TRUE(CopyToSupport("loadscreen.jpg", row.szLoadScreen));
		if (row.szTabletLoadScreen)
		{
			ASSERT_TRUE(CopyToSupport("loadscreenipadretina.jpg", row.szTabletLoadScreen));
		}
		for (const char* szFace : row.pszSkyImages)
			if (szFace)
			{
				ASSERT_TRUE(CopyToSupport("skatepark01sky_05.jpg", szFace));
			}
		for (const char* szFace : row.pszCubeMap)
			ASSERT_TRUE(CopyToSupport("skatepark01spec_01.jpg", szFace));
		for (const char* szFace : row.pszCubeMap2)
			if (szFace)
			{
				ASSERT_TRUE(CopyToSupport("skatepark01spec_01b.jpg", szFace));
			}
	}

	// A downloaded park (2 or above) with or without reflection images and a camera path.
	static int FindPark(bool bReflection, bool bCamPath)
	{
		for (int i = 2; i < k_nNumWorlds; ++i)
		{
			const WorldInfo& row = g_pWorldInfo[i];
			if ((row.pszCubeMap2[0] != nullptr) == bReflection && (row.nNumCamPathNodes > 0) == bCamPath)
				return i;
		}
		return -1;
	}

	// Loading frames until the park has finished; the number of frames.
	static int LoadFrames()
	{
		int nFrames = 0;
		while (nFrames < k_nFrameLimit && g_eGameMode == eGameModeParkLoading)
		{
			g_game.Update(16);
			++nFrames;
		}
		return nFrames;
	}

	// Every stage of the park, leaving only the loading step's calls after the park has loaded.
	static void LoadAllStages()
	{
		for (int i = 0; i < k_nFrameLimit && g_game.KeepLoadingWorld() == 0; ++i)
		{
		}
		ASSERT_EQ(g_pWorld->nLoadState, World::k_nLoadStateLoaded);
	}

	// The loading step's calls after the park has loaded, until the load has ended; their number.
	static int FinishCalls()
	{
		int nCalls = 0;
		while (nCalls < 10 && g_eGameMode == eGameModeParkLoading)
		{
			g_game.UpdateWorldLoading();
			++nCalls;
		}
		return nCalls;
	}

	int OpenScreens() const { return pManager->formStack.GetCount(); }

	UiTestManager* pManager = nullptr;
};

}

TEST_F(GameWorldLoading, AFrameRunsOneStageAndTheFirstParkEndsInPlay)
{
	g_game.ChangeWorld(0);
	ASSERT_EQ(g_eGameMode, eGameModeParkLoading);
	const uint32_t nTick = g_game.nTick;
	// The signage and the sky's five pictures first, a frame each, then the record's stages.
	for (int nFrame = 0; nFrame < Game::k_nWorldPieces; ++nFrame)
	{
		g_game.Update(16);
		EXPECT_EQ(g_game.nWorldPiece, nFrame + 1);
		EXPECT_EQ(g_pWorld->nLoadState, 0);
	}
	g_game.Update(16);
	EXPECT_EQ(g_pWorld->nLoadState, 1) << "one stage a frame";
	EXPECT_EQ(g_game.nTick, nTick) << "and no step";
	EXPECT_GT(LoadFrames(), 3);
	EXPECT_EQ(g_eGameMode, eGameModePlay) << "the first park has a camera path but never its intro";
	EXPECT_EQ(g_eCurrentWorld, 0);
	EXPECT_EQ(FacesWithPictures(g_game.pSkyCubeMap), 6);
	EXPECT_EQ(FacesWithPictures(g_game.pReflectionCubeMap), 6);
	EXPECT_TRUE(g_bCleanupWorldLoad);
	EXPECT_EQ(OpenScreens(), 0);
	EXPECT_EQ(g_eFailedWorldLoad, -1);
	g_bCleanupWorldLoad = false;
}

TEST_F(GameWorldLoading, AFailedParkGivesWayToTheFirstAndItsScreenFollowsOnce)
{
	// A screen left open: the failure screen is asked for, and made once this one has closed.
	static UiFormFactory s_open;
	UiForm* pOpen = new UiForm(&s_open);
	pOpen->nState = UiForm::eState_Open;
	pManager->formStack.Append(pOpen);
	g_game.ChangeWorld(3);
	ASSERT_EQ(g_eCurrentWorld, 3);
	ASSERT_EQ(g_eGameMode, eGameModeParkLoading);
	g_game.Update(16);
	EXPECT_EQ(g_eFailedWorldLoad, 3);
	EXPECT_EQ(g_eCurrentWorld, 0) << "the first park loads instead";
	EXPECT_EQ(g_eGameMode, eGameModeParkLoading);
	LoadFrames();
	EXPECT_EQ(g_eGameMode, eGameModeMenus);
	EXPECT_EQ(pManager->pPendingFactory, &FormFactory_WorldLoadFail);
	EXPECT_EQ(pOpen->nState, UiForm::eState_Closing);
	EXPECT_EQ(UiFormWorldLoadFail::s_nParkId, 3);
	EXPECT_EQ(g_eFailedWorldLoad, -1);
	g_bCleanupWorldLoad = false;
}

// A downloaded park whose octree asks for more nodes than its ground plan can need does not start
// to load: the first park loads instead, and the failure screen tells of the park's damaged files.
TEST_F(GameWorldLoading, AParkWhoseOctreeAsksTooMuchFailsToItsScreen)
{
	const int nPark = FindPark(false, false);
	ASSERT_GE(nPark, 2);
	MakeDownloadedPark(nPark);
	// One node, but a box wider than any park's.
	std::string sOctree(36, '\0');
	sOctree[8] = 0;
	const float pfBox[6] = {0, 0, 0, 4096, 16, 16};
	std::memcpy(&sOctree[12], pfBox, sizeof(pfBox));
	sOctree += '\x11';
	ASSERT_TRUE(temp.WriteDocument(g_pWorldInfo[nPark].szOctreeFile, sOctree));

	g_game.ChangeWorld(nPark);
	// The park's pictures first, a frame each; its own first step fails.
	for (int nFrame = 0; nFrame < 50 && g_eFailedWorldLoad == -1; ++nFrame)
		g_game.Update(16);
	EXPECT_EQ(g_eFailedWorldLoad, nPark);
	EXPECT_EQ(g_eCurrentWorld, 0) << "the first park loads instead";
	LoadFrames();
	ASSERT_EQ(OpenScreens(), 1);
	EXPECT_EQ(pManager->formStack[0]->pIdentity, &FormFactory_WorldLoadFail);
	EXPECT_EQ(UiFormWorldLoadFail::s_nParkId, nPark);
	EXPECT_FALSE(UiFormWorldLoadFail::IsNotDownloaded(nPark)) << "its files are there, one of them damaged";
	g_bCleanupWorldLoad = false;
}

TEST_F(GameWorldLoading, TheFirstParkFailingAfterAFailedParkStopsWithOneLine)
{
	RemoveFromBundle(g_pWorldInfo[0].szParkFile);
	g_game.ChangeWorld(3);
	testing::internal::CaptureStdout();
	for (int i = 0; i < 300; ++i)
		g_game.Update(16);
	const std::string sOut = testing::internal::GetCapturedStdout();
	EXPECT_NE(sOut.find(g_pWorldInfo[0].szParkFile), std::string::npos) << sOut;
	EXPECT_EQ(sOut.find("load state"), sOut.rfind("load state")) << "said once: " << sOut;
	EXPECT_NE(sOut.find("load state"), std::string::npos) << sOut;
	EXPECT_EQ(g_eCurrentWorld, 0);
	EXPECT_EQ(g_eGameMode, eGameModeParkLoading) << "the load screen stays";
	EXPECT_TRUE(g_startUpStates.bFirstParkFailed);
	EXPECT_EQ(OpenScreens(), 0);
	EXPECT_EQ(g_game.pSkyCubeMap, nullptr);
}

// The cube maps' pictures: the first downloaded parks from the support folder, with the place
// put back afterwards; the park before them leaves the place alone.
struct CubeMapCase
{
	int nPark;
	int nOverrideAfter;
};

class WorldLoadingCubeMaps : public GameWorldLoading, public ::testing::WithParamInterface<CubeMapCase>
{
};

TEST_P(WorldLoadingCubeMaps, ComeFromTheSupportFolderFromParkTwoOn)
{
	const int nPark = GetParam().nPark;
	MakeDownloadedPark(nPark);
	g_game.ChangeWorld(nPark);
	ASSERT_EQ(g_pWorld->nErrorCode, 0);
	LoadAllStages();
	// A call each: the sky's cube map, the reflection's, then play. Park 1's pictures are looked for
	// where the place was left: the documents folder holds them.
	PathOverRideWithLocation = 1;
	g_game.UpdateWorldLoading();
	EXPECT_EQ(PathOverRideWithLocation, GetParam().nOverrideAfter);
	EXPECT_EQ(FacesWithPictures(g_game.pSkyCubeMap), 6);
	EXPECT_EQ(g_game.pReflectionCubeMap, nullptr);
	EXPECT_EQ(g_eGameMode, eGameModeParkLoading);
	PathOverRideWithLocation = 1;
	g_game.UpdateWorldLoading();
	EXPECT_EQ(PathOverRideWithLocation, GetParam().nOverrideAfter);
	EXPECT_EQ(FacesWithPictures(g_game.pReflectionCubeMap), 6);
	EXPECT_EQ(g_eGameMode, eGameModeParkLoading);
	g_game.UpdateWorldLoading();
	EXPECT_EQ(g_eGameMode, eGameModePlay);
	PathOverRideWithLocation = 0;
}

INSTANTIATE_TEST_SUITE_P(Parks, WorldLoadingCubeMaps, ::testing::Values(CubeMapCase{1, 1}, CubeMapCase{2, 0}));

TEST_F(GameWorldLoading, AParkWithoutReflectionImagesReleasesTheOldOne)
{
	const int nPark = FindPark(false, false);
	ASSERT_GE(nPark, 2);
	MakeDownloadedPark(nPark);
	const char* const* pszFaces = g_pWorldInfo[0].pszCubeMap2;
	g_game.pReflectionCubeMap = new Texture;
	g_game.pReflectionCubeMap->LoadCubeMap(pszFaces[0], pszFaces[1], pszFaces[2], pszFaces[3], pszFaces[4], pszFaces[5], 0);
	g_game.ChangeWorld(nPark);
	LoadAllStages();
	const int nTextures = Texture::s_nTextureCount;
	EXPECT_EQ(FinishCalls(), 2) << "no call for a reflection the park has not";
	EXPECT_EQ(g_eGameMode, eGameModePlay);
	EXPECT_EQ(g_game.pReflectionCubeMap, nullptr);
	EXPECT_NE(g_game.pSkyCubeMap, nullptr);
	EXPECT_EQ(Texture::s_nTextureCount, nTextures) << "a sky came, the old reflection went";
}

// A challenge waiting for its park.
struct ChallengeCase
{
	const char* szName;
	bool bCamPath;
	bool bOtherPark;
	GameMode eModeAfter;
};

void PrintTo(const ChallengeCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class WorldLoadingChallenge : public GameWorldLoading, public ::testing::WithParamInterface<ChallengeCase>
{
};

TEST_P(WorldLoadingChallenge, PlacesTheBoardAtTheParksStart)
{
	const ChallengeCase& c = GetParam();
	const int nPark = FindPark(true, c.bCamPath);
	ASSERT_GE(nPark, 2);
	MakeDownloadedPark(nPark);
	g_game.ChangeWorld(nPark);
	LoadAllStages();
	g_eGameType = eGameTypeChallenge;
	g_challenge.nPark = c.bOtherPark ? 0 : nPark;
	pBoard->v3Velocity = Vec3(5.0f, 0.0f, 0.0f);
	pBoard->v3AngularVelocity = Vec3(0.0f, 2.0f, 0.0f);
	g_playerPosBackUp = PlayerPositionBackup();

	EXPECT_EQ(FinishCalls(), 3) << "the sky, the reflection, then the start";
	EXPECT_EQ(g_eGameMode, c.eModeAfter);
	const StartPosition& start = g_pWorldInfo[nPark].pStartPositions[0];
	if (c.bOtherPark)
	{
		EXPECT_NE(pBoard->v3Velocity, Vec3()) << "the board is left to play";
		return;
	}
	EXPECT_EQ(pBoard->frame.v3Translation, start.v3Position);
	EXPECT_EQ(pBoard->v3Velocity, Vec3());
	EXPECT_EQ(pBoard->v3AngularVelocity, Vec3());
	EXPECT_EQ(g_playerPosBackUp.boardFrame.v3Translation, start.v3Position) << "kept for the challenge";
	if (c.bCamPath)
	{
		EXPECT_EQ(g_pCurrentCamPath, g_pWorldInfo[nPark].pCamPath);
	}
}

INSTANTIATE_TEST_SUITE_P(Table, WorldLoadingChallenge, ::testing::Values(
	ChallengeCase{"in its park", false, false, eGameModeMenus},
	ChallengeCase{"in a park with an intro", true, false, eGameModeIntro},
	ChallengeCase{"of another park", false, true, eGameModePlay}));

TEST_F(GameWorldLoading, TheChallengeCameraLooksFromItsStartAtTheBoard)
{
	StartPosition start;
	start.v3Position = Vec3(10.0f, 2.0f, 0.0f);
	start.angles = VL::EulerAngles(0.0f, 1.0f, 0.0f);
	start.v3CameraPosition = Vec3(10.0f, 5.0f, -4.0f);
	g_game.PlaceBoardForChallenge(start);
	EXPECT_EQ(g_eGameMode, eGameModeMenus);
	EXPECT_EQ(g_pCamera->v3Anchor, start.v3CameraPosition);
	const VL::Mat33& rows = g_pCamera->transform.m33Rotation;
	// back = -(board - anchor) / 5 = (0, 0.6, -0.8); right = (back.z, 0, -back.x) normalised.
	EXPECT_NEAR(rows[2].x, 0.0f, 1e-6f);
	EXPECT_NEAR(rows[2].y, 0.6f, 1e-6f);
	EXPECT_NEAR(rows[2].z, -0.8f, 1e-6f);
	EXPECT_NEAR(rows[0].x, -1.0f, 1e-6f);
	EXPECT_NEAR(rows[0].z, 0.0f, 1e-6f);
	const Vec3 v3Up = rows[2].Cross(rows[0]);
	EXPECT_NEAR((rows[1] - v3Up).Length(), 0.0f, 1e-6f);
	EXPECT_EQ(pBoard->frame.m33Rotation[2], StartPlacement_StartFrame(start).m33Rotation[2]);
	EXPECT_EQ(g_playerPosBackUp.v3CameraPosition, g_pCamera->transform.v3Translation);

	// Within the square root of 0.001 of the board the rows stay as they were.
	const VL::Mat33 before = g_pCamera->transform.m33Rotation;
	start.v3CameraPosition = start.v3Position + Vec3(0.0f, 0.03f, 0.0f);
	g_game.PlaceBoardForChallenge(start);
	EXPECT_EQ(g_pCamera->v3Anchor, start.v3CameraPosition);
	EXPECT_EQ(g_pCamera->transform.m33Rotation[0], before[0]);
	EXPECT_EQ(g_pCamera->transform.m33Rotation[1], before[1]);
	EXPECT_EQ(g_pCamera->transform.m33Rotation[2], before[2]);
}
