#pragma once

// The park switch as the running game meets it: the game's physics world, the built-in board and its
// body, the camera, and a private bundle that holds every resource of the build (as links) plus
// stand-ins of the first park's textures, so that a case can take a picture away or add a park's
// files to the support folder. Every test ends with the park, sky, load screen, board, camera and
// world gone, and checks that nothing was left behind.

#include <filesystem>
#include <string>

#include "LoadScreenPicture.h"
#include "board/DynamicObjectSkateboard.h"
#include "board/Skateboard.h"
#include "board/TrickState.h"
#include "engine/Allocation.h"
#include "engine/Physics.h"
#include "game/camera/Camera.h"
#include "game/control/BoardContactCallback.h"
#include "game/frame/Game.h"
#include "game/frame/GameStep.h"
#include "game/hud/LoadScreen.h"
#include "game/hud/Tips.h"
#include "game/missions/CheckPoint.h"
#include "media/FilePaths.h"
#include "media/SkyBox.h"
#include "media/Texture.h"
#include "platform/Folders.h"
#include "support/GLTest.h"
#include "support/GameWorld.h"
#include "support/TempFolders.h"
#include "support/TestBuild.h"
#include "world/World.h"
#include "world/WorldInfo.h"

#include <gtest/gtest.h>

class GameWorldLoad : public GLTest
{
public:
	GameWorldLoad() = default;
	GameWorldLoad(int nTargetWidth, int nTargetHeight) : GLTest(nTargetWidth, nTargetHeight) {}

protected:
	void SetUp() override
	{
		GLTest::SetUp();
		namespace fs = std::filesystem;
		const fs::path build = fs::path(TestBuild_BinaryDir()) / "res";
		const fs::path res = fs::path(temp.sBundle) / "res";
		fs::create_directories(res);
		fs::create_directories(temp.sDocuments);
		for (const fs::directory_entry& entry : fs::directory_iterator(build))
			fs::create_symlink(entry.path(), res / entry.path().filename());
		// Where the build has not made the first park's own textures, small ones of the game's stand in.
		auto standIn = [&](const char* szResource, const std::string& sName) {
			if (!fs::exists(res / sName))
				fs::create_symlink(build / szResource, res / sName);
		};
		for (int i = 1; i <= 6; ++i)
		{
			const std::string sName = "skatepark01_0" + std::to_string(i);
			standIn("WheelOutDiffuse.pvr", sName + "sd.pvr");
			standIn("WheelOutDiffuse.pvr", sName + "a.pvr");
		}
		standIn("blankImage.png", "skatepark01_alpha.png");
		Folders_Set(temp.sDocuments.c_str(), temp.sCaches.c_str(), temp.sBundle.c_str());

		g_game.nFramebufferWidth = 64;
		g_game.nFramebufferHeight = 96;
		g_game.nDeviceKind = 0;
		g_game.nPerformanceClass = 4;
		ResetGlobals();
		// The shader cache keeps its programs for the whole process: a first board, the first park's
		// variants and a first sky fill it before anything is counted.
		delete new Skateboard(nullptr, 4);
		{
			World park(0);
			for (int nKind = 0; nKind < 3; ++nKind)
				for (int nRewind = 0; nRewind < 2; ++nRewind)
					for (int nDetail = 0; nDetail < 3; ++nDetail)
						park.pShaderVariants[nKind * 6 + nRewind * 3 + nDetail] = park.LoadShader(nKind, nRewind, nDetail);
		}
		{
			SkyBox sky;
			const char* const* pszFaces = g_pWorldInfo[0].pszSkyImages;
			sky.LoadHemiCube(pszFaces[0], pszFaces[1], pszFaces[2], pszFaces[3], pszFaces[4]);
		}
		nTexturesAtStart = Texture::s_nTextureCount;
		nEngineAtStart = VL::s_nNumAllocationsUnFreed;

		pPhysics = GameWorld_Create(Game_PreProcessCollisionCallBack);
		ASSERT_NE(pPhysics, nullptr);
		ASSERT_TRUE(g_game.ReCreateSkateboard(""));
		pBoard = g_pDynamicObjectSkateboard;
		g_pCamera = new Camera;
	}

	void TearDown() override
	{
		delete g_pWorld;
		g_pWorld = nullptr;
		delete g_pSkyBox;
		g_pSkyBox = nullptr;
		LoadScreen_Release();
		delete g_pCamera;
		g_pCamera = nullptr;
		if (g_pDynamicObjectSkateboard)
		{
			pPhysics->RemoveDynamicObject(g_pDynamicObjectSkateboard);
			g_pDynamicObjectSkateboard->Release();
			g_pDynamicObjectSkateboard = nullptr;
		}
		delete g_pSkateboard;
		g_pSkateboard = nullptr;
		GameWorld_Destroy();
		ResetGlobals();
		EXPECT_EQ(Texture::s_nTextureCount, nTexturesAtStart);
		EXPECT_EQ(VL::s_nNumAllocationsUnFreed, nEngineAtStart);
		Folders_Reset();
		g_game.nFramebufferWidth = 0;
		g_game.nFramebufferHeight = 0;
		GLTest::TearDown();
	}

	static void ResetGlobals()
	{
		g_eCurrentWorld = -1;
		g_pGapList = nullptr;
		g_nNumGaps = 0;
		g_eGameMode = eGameModeStartUp;
		g_eGameType = eGameTypeFreeSkate;
		g_fReadySetGoTime = 0.0f;
		PathOverRideWithLocation = 0;
		World::s_nPerformanceClass = 4;
		g_tips = Tips();
		g_loadScreen.bShown = 1;
		g_checkPointTransfrom = VL::k_mFrameIdentity;
		g_game.nDeviceKind = 0;
		// Tests pick a slower device's class; a later board would load that class's shaders.
		g_game.nPerformanceClass = 4;
	}

	// The signage and sky pictures LoadWorld leaves to the load's first calls; the number of calls
	// that loaded one.
	static int LoadWorldPieces()
	{
		int nCalls = 0;
		while (g_game.nWorldPiece < Game::k_nWorldPieces && nCalls <= Game::k_nWorldPieces)
		{
			g_game.KeepLoadingWorld();
			++nCalls;
		}
		return nCalls;
	}

	// Takes a picture (or any file) out of the private bundle.
	void RemoveFromBundle(const char* szName) const
	{
		std::filesystem::remove(std::filesystem::path(temp.sBundle) / "res" / szName);
	}

	// Puts a copy of one of the build's resources into the support folder (the documents folder)
	// under another name, as a downloaded park keeps its files.
	bool CopyToSupport(const char* szResource, const char* szName) const
	{
		return TempFolders::WriteFile(temp.sDocuments + "/" + szName,
			TempFolders::ReadFile(std::string(TestBuild_BinaryDir()) + "/res/" + szResource));
	}

	TempFolders temp;
	VL::Physics* pPhysics = nullptr;
	VL::DynamicObjectSkateboard* pBoard = nullptr;
	int nTexturesAtStart = 0;
	int32_t nEngineAtStart = 0;
};
