#include "game/GameStartUpFixture.h"

#include "board/DynamicObjectSkateboard.h"
#include "board/Skateboard.h"
#include "game/board/PictureFile.h"
#include "game/board/WheelColours.h"
#include "game/camera/Camera.h"
#include "game/control/TouchPanel.h"
#include "game/frame/GameFrame.h"
#include "game/frame/GameStep.h"
#include "game/frame/GameView.h"
#include "game/frame/StartUp.h"
#include "game/hud/Hud.h"
#include "game/hud/MakeGameUiFont.h"
#include "game/progress/SessionFile.h"
#include "game/progress/Stats.h"
#include "game/render/SceneTarget.h"
#include "media/FilePaths.h"
#include "media/FrameBufferObject.h"
#include "media/ImagePicker.h"
#include "media/LocalisationManager.h"
#include "media/PageWarmer.h"
#include "media/Texture.h"
#include "online/VlServer.h"
#include "online/VlServerReplies.h"
#include "platform/HeapPages.h"
#include "platform/PictureFolder.h"
#include "screens/UiManager.h"
#include "support/CaseName.h"
#include "support/TempFolders.h"
#include "support/TestBuild.h"
#include "ui/UiAnimator.h"
#include "ui/UiFont.h"
#include "ui/UiRenderer.h"
#include "world/WorldInfo.h"

#include <gtest/gtest.h>
#include <lodepng.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

// The start-up states after the first, each on its own from the game's start values.
namespace
{

class StartUpStep : public GameStartUp
{
protected:
	void SetUp() override
	{
		GameStartUp::SetUp();
		g_game.Initialise();
	}
	void TearDown() override
	{
		g_eCurrentWorld = -1;
		g_eGameMode = eGameModeStartUp;
		g_pCurrentCamPath = nullptr;
		g_fIntroFovInterpolate = 1.0f;
		g_stats.nCurrentBoardSlot = 0;
		for (Stats::BoardSlot& slot : g_stats.aBoardSlot)
			slot.nWheelColour = Stats::k_nDefaultWheelColour;
		PictureFolder_Set(nullptr);
		g_startUpStates.bDeckImageLoadStarted = false;
		g_startUpStates.bGripImageLoadStarted = false;
		GameStartUp::TearDown();
	}

	// State 7 to its end, a call at a time as the frames run it; the number of calls.
	static int RunBoardState()
	{
		int nCalls = 1;
		while (!StartUp_Board() && nCalls < 20)
			++nCalls;
		return nCalls;
	}

	// The board, its body and the camera, as states 1, 6 and 7 leave them.
	void MakeBoardAndCamera()
	{
		ASSERT_TRUE(StartUp_ServicesAndRecords());
		ASSERT_EQ(RunBoardState(), 7) << "the board a share a call, then its shaders";
		ASSERT_NE(g_pDynamicObjectSkateboard, nullptr);
		g_pCamera = new Camera;
	}
};

// A park after the first with, or without, a camera path for its intro.
int FindPark(bool bWithPath)
{
	for (int nPark = 1; nPark < k_nNumWorlds; ++nPark)
	{
		if ((g_pWorldInfo[nPark].nNumCamPathNodes > 0) == bWithPath)
			return nPark;
	}
	return -1;
}

// A face that was never read has no size, so a framebuffer over it is incomplete.
bool EveryFaceWasRead(const Texture& cubeMap)
{
	GLuint nFrameBuffer = 0;
	glGenFramebuffers(1, &nFrameBuffer);
	glBindFramebuffer(GL_FRAMEBUFFER, nFrameBuffer);
	bool bAll = true;
	for (GLenum eFace = GL_TEXTURE_CUBE_MAP_POSITIVE_X; eFace <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z; ++eFace)
	{
		glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, eFace, cubeMap.nId, 0);
		bAll = bAll && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
	}
	glBindFramebuffer(GL_FRAMEBUFFER, 0);
	glDeleteFramebuffers(1, &nFrameBuffer);
	return bAll;
}

}

TEST_F(StartUpStep, TheUiFontFollowsTheDeviceLanguageWhenNoneIsChosen)
{
	const struct
	{
		const char* szLang;
		int32_t nOption;
		bool bCjk;
	} cases[] = {{"ja_JP.UTF-8", -1, true}, {"C", LocalisationManager::eLanguageFrench, false},
		{"ko_KR.UTF-8", LocalisationManager::eLanguageEnglish, false}};
	for (const auto& c : cases)
	{
		setenv("LANG", c.szLang, 1);
		g_game.nLanguage = c.nOption;
		// The picture cache takes a call of its own, then the font; the CJK font's fallback face,
		// which decodes a second large atlas picture, a call more. Only the whole font is the game's.
		EXPECT_FALSE(StartUp_UiFont());
		ASSERT_NE(g_game.pTextureCache, nullptr);
		EXPECT_EQ(g_pUiFont, nullptr);
		if (c.bCjk)
		{
			// Where the heap keeps freed pages, the CJK atlas's 10 MiB of pages are touched first,
			// 1.5 MiB a call, each call ending there.
			int nCalls = 0;
			for (; g_game.pUiFontInMaking == nullptr && nCalls < 20; ++nCalls)
			{
				EXPECT_FALSE(StartUp_UiFont());
				EXPECT_EQ(g_pUiFont, nullptr);
				EXPECT_EQ(g_pFont, nullptr);
			}
			EXPECT_EQ(nCalls, HeapPages_KeepFreed() ? 8 : 1) << "the touches, then the face";
			EXPECT_EQ(g_game.pStartUpPages, nullptr);
			ASSERT_NE(g_game.pUiFontInMaking, nullptr);
			EXPECT_EQ(g_game.pUiFontInMaking->pFallback, nullptr);
		}
		ASSERT_TRUE(StartUp_UiFont());
		ASSERT_NE(g_pUiFont, nullptr);
		EXPECT_EQ(g_game.pUiFontInMaking, nullptr);
		EXPECT_EQ(static_cast<Font*>(g_pUiFont), g_pFont);
		ASSERT_EQ(g_pUiFont->pFallback != nullptr, c.bCjk) << c.szLang;
		if (c.bCjk)
		{
			EXPECT_TRUE(g_pUiFont->pFallback->HasCharacter(0x3042));
			EXPECT_EQ(g_pUiFont->pFallback->nMarginBottom, 142);
		}
		EXPECT_EQ(g_pUiFont->nMarginBottom, c.bCjk ? 142 : 71) << c.szLang;
		EXPECT_EQ(g_pUiFont->bLineBreak, c.bCjk ? 1 : 0) << c.szLang;

		// A font that exists is kept, and gets its background band again.
		UiFont* pFont = g_pUiFont;
		pFont->nOptions = 0;
		g_game.nLanguage = c.bCjk ? LocalisationManager::eLanguageEnglish : LocalisationManager::eLanguageJapanese;
		ASSERT_TRUE(StartUp_UiFont());
		EXPECT_EQ(g_pUiFont, pFont);
		EXPECT_EQ(pFont->nOptions & Font::k_nOptionBackground, Font::k_nOptionBackground);
		g_game.Finalise();
		EXPECT_EQ(g_pUiFont, nullptr);
		EXPECT_EQ(g_pFont, nullptr);
	}
	setenv("LANG", "C", 1);
}

TEST_F(StartUpStep, TheUiManagerIs640UnitsWideAndKeepsTheFramebuffersShape)
{
	const struct
	{
		int nWidth;
		int nHeight;
		int nUiHeight;
	} cases[] = {{750, 1334, 1138}, {1536, 2048, 853}, {640, 960, 960}};
	for (const auto& c : cases)
	{
		g_game.nFramebufferWidth = c.nWidth;
		g_game.nFramebufferHeight = c.nHeight;
		ASSERT_TRUE(StartUp_UiManager());
		ASSERT_NE(g_pUiManager, nullptr);
		EXPECT_EQ(g_pUiManager->nUiWidth, 640);
		EXPECT_EQ(g_pUiManager->nUiHeight, c.nUiHeight) << c.nWidth << " x " << c.nHeight;
		EXPECT_FLOAT_EQ(g_pUiManager->pFader->fRate, 2.5f);
		EXPECT_EQ(UiRenderer::GetInstance().nUiWidth, 640);
		EXPECT_EQ(UiRenderer::GetInstance().nUiHeight, c.nUiHeight);
		g_game.Finalise();
		EXPECT_EQ(g_pUiManager, nullptr);
	}
}

TEST_F(StartUpStep, TheLensTargetFollowsTheRenderScale)
{
	const struct
	{
		float fScale;
		int nWidth;
		int nHeight;
	} cases[] = {{0.8f, 435, 652}, {0.4f, 288, 432}, {0.5f, 320, 480}, {1.0f, 640, 960}};
	g_game.nFramebufferWidth = 640;
	g_game.nFramebufferHeight = 960;
	for (const auto& c : cases)
	{
		g_game.fRenderScale = c.fScale;
		g_touchPanel.entries[2].fForce = 0.5f;
		g_touchPanel.entries[2].nPressed = 1;
		int nCalls = 1;
		while (!StartUp_TouchesAndCamera() && nCalls < 10)
			++nCalls;
		EXPECT_EQ(nCalls, 3) << "the touch effect, the scene target, then the camera";
		ASSERT_NE(g_game.pSceneTarget, nullptr);
		ASSERT_NE(g_game.pSceneTarget->pFrameBuffer, nullptr);
		EXPECT_EQ(g_game.pSceneTarget->pFrameBuffer->nWidth, c.nWidth) << c.fScale;
		EXPECT_EQ(g_game.pSceneTarget->pFrameBuffer->nHeight, c.nHeight) << c.fScale;
		EXPECT_EQ(g_touchPanel.entries[2].fForce, -1.0f);
		EXPECT_EQ(g_touchPanel.entries[2].nPressed, 0);
		ASSERT_NE(g_pCamera, nullptr);
		EXPECT_EQ(g_pCamera->nView, 0);
		EXPECT_EQ(g_pCamera->nViewPending, 9);
		EXPECT_NE(g_game.pTouchEffect, nullptr);
		g_game.Finalise();
	}
	g_game.fRenderScale = 1.0f;
}

// A high-end device draws its scene target with 4 samples, except in the slowest class: there (a
// software renderer among them) every sample is stored and blended on the CPU, and the screen
// itself is single-sampled.
TEST_F(StartUpStep, TheSceneTargetIsMultisampledOnHighEndDevicesAboveTheSlowestClass)
{
	const struct
	{
		int nClass;
		uint8_t bHighEnd;
		bool bMultisample;
	} cases[] = {{4, 1, true}, {2, 1, true}, {1, 1, false}, {4, 0, false}, {1, 0, false}};
	g_game.nFramebufferWidth = 64;
	g_game.nFramebufferHeight = 96;
	g_game.fRenderScale = 0.6f;
	for (const auto& c : cases)
	{
		g_game.nPerformanceClass = c.nClass;
		g_game.bHighEnd = c.bHighEnd;
		int nCalls = 1;
		while (!StartUp_TouchesAndCamera() && nCalls < 10)
			++nCalls;
		ASSERT_NE(g_game.pSceneTarget, nullptr);
		ASSERT_NE(g_game.pSceneTarget->pFrameBuffer, nullptr);
		EXPECT_EQ(g_game.pSceneTarget->pFrameBuffer->bMultisample, c.bMultisample)
			<< "class " << c.nClass << ", high-end " << int(c.bHighEnd);
		g_game.Finalise();
	}
	g_game.nPerformanceClass = 4;
	g_game.bHighEnd = 0;
	g_game.fRenderScale = 1.0f;
}

// The scene target's pages are touched in the touch effect's call for as long as a call may
// touch, and never in calls of their own: start-up takes the same three calls however dear the
// touches are (scripted touches are timed). A microsecond a call stops after one stretch.
TEST_F(StartUpStep, TheSceneTargetsPagesTakeNoCallsOfTheirOwn)
{
	g_game.nFramebufferWidth = 640;
	g_game.nFramebufferHeight = 960;
	g_game.fRenderScale = 1.0f;
	PageWarmer::s_nMicrosecondsPerCall = 1;
	EXPECT_FALSE(StartUp_TouchesAndCamera());
	PageWarmer::s_nMicrosecondsPerCall = 0;
	EXPECT_NE(g_game.pTouchEffect, nullptr);
	EXPECT_EQ(g_game.pStartUpPages, nullptr) << "a block touched part of the way went back to the heap";
	EXPECT_EQ(g_game.pSceneTarget, nullptr) << "a call of its own";
	EXPECT_FALSE(StartUp_TouchesAndCamera());
	ASSERT_NE(g_game.pSceneTarget, nullptr);
	EXPECT_TRUE(StartUp_TouchesAndCamera());
}

TEST_F(StartUpStep, EveryLockedMissionInEveryParkIsUnlocked)
{
	int nMissions = 0;
	for (int w = 0; w < k_nNumWorlds; ++w)
		for (int m = 0; m < g_pWorldInfo[w].nNumMissions; ++m)
		{
			g_stats.aWorld[w].pMissions[m].nRank = (m % 3 == 2) ? 4 : 0;
			++nMissions;
		}
	ASSERT_GT(nMissions, 0);
	ASSERT_TRUE(StartUp_Missions());
	for (int w = 0; w < k_nNumWorlds; ++w)
		for (int m = 0; m < g_pWorldInfo[w].nNumMissions; ++m)
			EXPECT_EQ(g_stats.aWorld[w].pMissions[m].nRank, (m % 3 == 2) ? 4 : 1) << "park " << w << " mission " << m;
}

// A picture named by an address that is not one of the pictures folder cannot be fetched again:
// no picture arrives, each state ends in its one call and the board keeps its own deck and grip,
// with nothing saved.
TEST_F(StartUpStep, DeckAndGripPicturesWithoutASavedFileEndAtOnceWithTheBoardsOwn)
{
	MakeBoardAndCamera();
	std::snprintf(g_stats.szDeckImage, sizeof g_stats.szDeckImage, "%s", "assets-library://asset/asset.JPG?id=1");
	std::snprintf(g_stats.szGripImage, sizeof g_stats.szGripImage, "%s", "assets-library://asset/asset.JPG?id=2");
	const Texture* pDeckBefore = g_pSkateboard->pCustomDeckImage;
	const Texture* pGripBefore = g_pSkateboard->pCustomGripImage;
	const auto nFilesBefore = std::distance(std::filesystem::directory_iterator(temp.sDocuments),
		std::filesystem::directory_iterator());

	EXPECT_TRUE(StartUp_DeckPicture());
	EXPECT_TRUE(StartUp_GripPicture());
	EXPECT_EQ(g_pSkateboard->eDeckImage, 0);
	EXPECT_EQ(g_pSkateboard->pCustomDeckImage, pDeckBefore);
	EXPECT_TRUE(g_pSkateboard->bDefaultGrip);
	EXPECT_EQ(g_pSkateboard->pCustomGripImage, pGripBefore);
	EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.sDocuments), std::filesystem::directory_iterator()),
		nFilesBefore);
	g_stats.szDeckImage[0] = '\0';
	g_stats.szGripImage[0] = '\0';
}

// A slot whose picture file is gone gets it back from the pictures folder by its stored address:
// the load starts in one frame and the picture goes on the board and into the slot's file in the
// next. A picture that is gone too leaves the board's own deck.
TEST_F(StartUpStep, AMissingPictureFileComesBackFromThePicturesFolder)
{
	MakeBoardAndCamera();
	const std::string sPictures = temp.sRoot + "/Pictures";
	PictureFolder_Set(sPictures.c_str());
	std::vector<unsigned char> png;
	ASSERT_EQ(lodepng::encode(png, std::vector<unsigned char>(16 * 8 * 3, 70), 16, 8, LCT_RGB, 8), 0u);
	ASSERT_TRUE(TempFolders::WriteFile(sPictures + "/deck.png", std::string(png.begin(), png.end())));
	ASSERT_TRUE(TempFolders::WriteFile(sPictures + "/grip.png", std::string(png.begin(), png.end())));
	char szDeckFile[k_nPictureFileNameSize];
	char szGripFile[k_nPictureFileNameSize];
	PictureFile_Name(ePictureDeck, VlServer_nUserId, 0, szDeckFile);
	PictureFile_Name(ePictureGrip, VlServer_nUserId, 0, szGripFile);

	std::snprintf(g_stats.szDeckImage, sizeof g_stats.szDeckImage, "%s", "pictures:deck.png");
	std::snprintf(g_stats.szGripImage, sizeof g_stats.szGripImage, "%s", "pictures:grip.png");
	EXPECT_FALSE(StartUp_DeckPicture());
	EXPECT_TRUE(g_startUpStates.bDeckImageLoadStarted);
	EXPECT_TRUE(StartUp_DeckPicture());
	EXPECT_EQ(g_pSkateboard->eDeckImage, 2);
	EXPECT_TRUE(std::filesystem::exists(temp.sDocuments + "/" + szDeckFile));
	EXPECT_FALSE(StartUp_GripPicture());
	EXPECT_TRUE(StartUp_GripPicture());
	EXPECT_FALSE(g_pSkateboard->bDefaultGrip);
	EXPECT_TRUE(std::filesystem::exists(temp.sDocuments + "/" + szGripFile));
	EXPECT_EQ(g_imagePicker.pPickedImage, nullptr);
	EXPECT_FALSE(g_startUpStates.bDeckImageLoadStarted);

	std::filesystem::remove(temp.sDocuments + "/" + szDeckFile);
	g_pSkateboard->SetDefaultDeck();
	std::snprintf(g_stats.szDeckImage, sizeof g_stats.szDeckImage, "%s", "pictures:gone.png");
	EXPECT_FALSE(StartUp_DeckPicture());
	EXPECT_TRUE(StartUp_DeckPicture());
	EXPECT_EQ(g_pSkateboard->eDeckImage, 0);
	EXPECT_FALSE(std::filesystem::exists(temp.sDocuments + "/" + szDeckFile));

	g_stats.szDeckImage[0] = '\0';
	g_stats.szGripImage[0] = '\0';
}

// The board's wear is that of the slot in use, and of slot 0 for a slot outside the table.
TEST_F(StartUpStep, TheBoardTakesTheWearOfItsSlot)
{
	MakeBoardAndCamera();
	const int32_t nFileUser = int32_t(uint32_t(VlServer_nUserId));
	g_pSkateboard->nWheelWear = 9;
	g_pSkateboard->SaveWear(nFileUser, 0);
	g_pSkateboard->nWheelWear = 4;
	g_pSkateboard->SaveWear(nFileUser, 3);
	const struct
	{
		int32_t nSlot;
		int32_t nWear;
	} cases[] = {{3, 4}, {12, 9}, {-3, 9}, {0, 9}};
	for (const auto& c : cases)
	{
		g_stats.nCurrentBoardSlot = c.nSlot;
		const Skateboard* pBefore = g_pSkateboard;
		RunBoardState();
		ASSERT_NE(g_pSkateboard, nullptr);
		EXPECT_NE(g_pSkateboard, pBefore) << "a new board";
		EXPECT_EQ(g_game.pSkateboardInMaking, nullptr);
		EXPECT_EQ(g_pSkateboard->nWheelWear, c.nWear) << "slot " << c.nSlot;
	}
}

// The first two parks' cube maps ship with the game; a downloaded park's are read from the support
// folder (the documents folder here), and the file places are back to normal after the state.
TEST_F(StartUpStep, DownloadedParksReadTheirCubeMapsFromTheSupportFolder)
{
	int nWithBoth = -1;
	int nWithoutSecond = -1;
	for (int nPark = 2; nPark < k_nNumWorlds; ++nPark)
	{
		const bool bSecond = g_pWorldInfo[nPark].pszCubeMap2[0] != nullptr;
		if (bSecond && nWithBoth < 0)
			nWithBoth = nPark;
		if (!bSecond && nWithoutSecond < 0)
			nWithoutSecond = nPark;
	}
	ASSERT_GE(nWithBoth, 2);
	ASSERT_GE(nWithoutSecond, 2);
	// The second park's faces, under the downloaded park's names.
	const WorldInfo& shipped = g_pWorldInfo[1];
	const WorldInfo& downloaded = g_pWorldInfo[nWithBoth];
	for (int i = 0; i < 6; ++i)
	{
		const std::string sBundle = std::string(TestBuild_BinaryDir()) + "/res/";
		ASSERT_TRUE(TempFolders::WriteFile(temp.sDocuments + "/" + downloaded.pszCubeMap[i],
			TempFolders::ReadFile(sBundle + shipped.pszCubeMap[i])));
		ASSERT_TRUE(TempFolders::WriteFile(temp.sDocuments + "/" + downloaded.pszCubeMap2[i],
			TempFolders::ReadFile(sBundle + shipped.pszCubeMap2[i])));
	}

	for (const int nPark : {1, nWithBoth})
	{
		g_eCurrentWorld = nPark;
		ASSERT_TRUE(StartUp_FirstSky());
		EXPECT_EQ(PathOverRideWithLocation, 0);
		ASSERT_TRUE(StartUp_SecondSky());
		EXPECT_EQ(PathOverRideWithLocation, 0);
		ASSERT_NE(g_game.pSkyCubeMap, nullptr);
		EXPECT_TRUE(EveryFaceWasRead(*g_game.pSkyCubeMap)) << "park " << nPark;
		ASSERT_NE(g_game.pReflectionCubeMap, nullptr);
		EXPECT_TRUE(EveryFaceWasRead(*g_game.pReflectionCubeMap)) << "park " << nPark;
		g_game.Finalise();
	}

	g_eCurrentWorld = nWithoutSecond;
	ASSERT_TRUE(StartUp_SecondSky());
	EXPECT_EQ(g_game.pReflectionCubeMap, nullptr);
}

TEST_F(StartUpStep, WheelColourAndBoardSlotOutsideTheTablesFallBack)
{
	MakeBoardAndCamera();
	// Slot 0 has its own colour, every other slot colour 2.
	const struct
	{
		int32_t nSlot;
		int32_t nColourOfSlot0;
		int nRow;
	} cases[] = {{3, 0, 2}, {12, 5, 5}, {-3, 5, 5}, {0, 20, 13}, {0, -1, 13}, {0, 13, 13}, {0, 0, 0}};
	for (const auto& c : cases)
	{
		g_stats.nCurrentBoardSlot = c.nSlot;
		for (Stats::BoardSlot& slot : g_stats.aBoardSlot)
			slot.nWheelColour = 2;
		g_stats.aBoardSlot[0].nWheelColour = uint32_t(c.nColourOfSlot0);
		g_stats.nBoardSlotCount = 2;
		g_eCurrentWorld = 0;
		ASSERT_TRUE(StartUp_Finish());
		const VL::Vec3 v3Expected = g_pWheelColours[c.nRow];
		EXPECT_EQ(g_pSkateboard->v3WheelColour.x, v3Expected.x) << c.nSlot << " " << c.nColourOfSlot0;
		EXPECT_EQ(g_pSkateboard->v3WheelColour.y, v3Expected.y) << c.nSlot << " " << c.nColourOfSlot0;
		EXPECT_EQ(g_pSkateboard->v3WheelColour.z, v3Expected.z) << c.nSlot << " " << c.nColourOfSlot0;
		EXPECT_EQ(g_stats.nBoardSlotCount, 9);
	}
	EXPECT_EQ(g_pWheelColours[13].x, 1.0f);
	EXPECT_EQ(g_pWheelColours[13].y, 1.0f);
	EXPECT_EQ(g_pWheelColours[13].z, 1.0f);
}

struct EndModeCase
{
	const char* szName;
	int nPark;       // -1: a park with a camera path, -2: a later park without one
	GameMode eMode;
	bool bPath;
	int32_t nHideDirection;
};

class StartUpEndModes : public StartUpStep, public ::testing::WithParamInterface<EndModeCase>
{
};

TEST_P(StartUpEndModes, EndInPlayUnlessTheParkHasAnIntroPath)
{
	const EndModeCase& c = GetParam();
	const int nPark = c.nPark == -1 ? FindPark(true) : c.nPark == -2 ? FindPark(false) : c.nPark;
	ASSERT_GE(nPark, 0);
	MakeBoardAndCamera();
	ASSERT_TRUE(StartUp_Hud());
	g_ppHudButtons[eHudButtonSkip]->nFlags |= k_nHudButtonHidden;
	g_eCurrentWorld = nPark;
	g_game.nCameraMode = 3;
	g_fIntroFovInterpolate = 1.0f;
	g_fReadySetGoTime = 2.0f;
	g_nCamPathPos = 5;
	g_nNumRespawns = 4;
	g_fLevelTime = 12.0f;
	s_bCheckingForGifts = false;
	// Start-up runs in free skating; nothing it does may start a mission or a tutorial.
	g_eGameType = eGameTypeFreeSkate;

	ASSERT_TRUE(StartUp_Finish());
	EXPECT_EQ(g_eGameMode, c.eMode);
	EXPECT_EQ(g_nNumRespawns, 0) << "the run's variables are cleared";
	EXPECT_EQ(g_fLevelTime, 0.0f);
	EXPECT_TRUE(s_bCheckingForGifts) << "the gift list is awaited";
	EXPECT_EQ(g_postStateDataArray[eVlServerPost_GetAllGifts].eState, eVlServerPostState_Failed);
	EXPECT_EQ(g_eGameType, eGameTypeFreeSkate);
	EXPECT_EQ(g_pCurrentCamPath != nullptr, c.bPath);
	if (c.bPath)
	{
		EXPECT_EQ(g_pCurrentCamPath, g_pWorldInfo[nPark].pCamPath);
	}
	EXPECT_EQ(g_nCamPathPos, 0);
	EXPECT_EQ(g_fReadySetGoTime, 0.0f);
	EXPECT_EQ(g_hud.nHideDirection, c.nHideDirection);
	EXPECT_EQ(g_ppHudButtons[eHudButtonSkip]->nFlags & k_nHudButtonHidden, c.bPath ? 0u : k_nHudButtonHidden);
	EXPECT_EQ(g_fIntroFovInterpolate, 0.0f);
	EXPECT_EQ(g_pCamera->nViewPending, 3);
	EXPECT_EQ(g_pCamera->fViewBlendTime, 0.5f);
	EXPECT_GT(g_pCamera->nUpdateCount, 0) << "the camera stepped once";
}

INSTANTIATE_TEST_SUITE_P(Parks, StartUpEndModes,
	::testing::Values(EndModeCase{"FirstPark", 0, eGameModePlay, false, 0},
		EndModeCase{"ParkWithIntroPath", -1, eGameModeIntro, true, 1},
		EndModeCase{"ParkWithoutIntroPath", -2, eGameModePlay, false, 0}),
	CaseName());

TEST_F(StartUpStep, TheLastStateReportsTheSessionsOfAnEarlierDay)
{
	MakeBoardAndCamera();
	ASSERT_TRUE(StartUp_Hud());
	g_eCurrentWorld = 0;
	const int64_t nUserBefore = VlServer_nUserId;
	VlServer_nUserId = 5;
	const std::vector<uint32_t> sessions = {1709218800, 1709218900};   // 1 March 2024
	ASSERT_TRUE(SessionFile_Write(sessions.data(), int(sessions.size())));
	g_bFinishedSendingSessionData = false;

	ASSERT_TRUE(StartUp_Finish());
	const bool bAwaited = g_bFinishedSendingSessionData;
	const int32_t eState = g_postStateDataArray[eVlServerPost_PostSessionTimes].eState;
	g_bFinishedSendingSessionData = false;
	VlServer_nUserId = nUserBefore;
	EXPECT_TRUE(bAwaited);
	EXPECT_EQ(eState, eVlServerPostState_Failed) << "posted, and without a transport failed at once";
}

TEST_F(StartUpStep, TheBoardStartsTheFirstParkOnItsFixedFrameWithTheCameraBehind)
{
	MakeBoardAndCamera();
	g_eCurrentWorld = 0;
	// Without the park's ground the board stays where the state put it.
	ASSERT_TRUE(StartUp_BoardPlacement());
	const VL::MFrame& frame = g_pDynamicObjectSkateboard->frame;
	EXPECT_NEAR(frame.v3Translation.x, -249.01944f, 1e-4f);
	EXPECT_NEAR(frame.v3Translation.z, -2.3936758f, 1e-4f);
	const VL::MFrame& camera = g_pCamera->transform;
	EXPECT_NEAR(camera.v3Translation.x, -263.67966f, 1e-4f);
	EXPECT_NEAR(camera.v3Translation.y, 10.446464f, 1e-4f);
	EXPECT_NEAR(camera.v3Translation.z, -15.997988f, 1e-4f);
	EXPECT_NEAR(camera.m33Rotation[2].x, -0.73301119f, 1e-4f);
	EXPECT_NEAR(camera.m33Rotation[2].y, 0.0011322385f, 1e-4f);
	EXPECT_NEAR(camera.m33Rotation[2].z, -0.6802156f, 1e-4f);
	EXPECT_NEAR(camera.m33Rotation[0].x, -0.680216f, 1e-4f);
	EXPECT_NEAR(camera.m33Rotation[0].y, 0.0f, 1e-4f);
	EXPECT_NEAR(camera.m33Rotation[0].z, 0.733012f, 1e-4f);
	EXPECT_EQ(g_eGameMode, eGameModeParkLoaded);
	EXPECT_TRUE(g_bSoundLoopsOff);
}

TEST_F(StartUpStep, ALaterParkStartsTheBoardAtItsFirstStartPosition)
{
	MakeBoardAndCamera();
	const int nPark = FindPark(false);
	ASSERT_GT(nPark, 0);
	g_eCurrentWorld = nPark;
	ASSERT_TRUE(StartUp_BoardPlacement());
	const StartPosition& start = g_pWorldInfo[nPark].pStartPositions[0];
	EXPECT_NEAR(g_pDynamicObjectSkateboard->frame.v3Translation.x, start.v3Position.x, 1e-4f);
	EXPECT_NEAR(g_pDynamicObjectSkateboard->frame.v3Translation.z, start.v3Position.z, 1e-4f);
	EXPECT_NEAR(g_pCamera->transform.v3Translation.x, start.v3CameraPosition.x, 1e-4f);
	EXPECT_NEAR(g_pCamera->transform.v3Translation.z, start.v3CameraPosition.z, 1e-4f);
	EXPECT_EQ(g_eGameMode, eGameModeParkLoaded);
}

namespace
{

// A start asked for from outside (--start) of one park, and the park that loaded.
struct AskedStartCase
{
	const char* szName;
	int32_t nAskedPark;
	int32_t nAskedStart;
	int32_t nLoadedPark;
	int32_t nExpectedStart;   // of the loaded park's row
};

void PrintTo(const AskedStartCase& c, std::ostream* pOut)
{
	*pOut << c.szName;
}

class StartUpAskedStart : public StartUpStep, public ::testing::WithParamInterface<AskedStartCase>
{
protected:
	void TearDown() override
	{
		StartUp_SetFirstStart(-1, -1);
		StartUpStep::TearDown();
	}
};

}

TEST_P(StartUpAskedStart, PutsTheBoardAndCameraAtTheStartOfTheParkThatLoaded)
{
	const AskedStartCase& c = GetParam();
	MakeBoardAndCamera();
	StartUp_SetFirstStart(c.nAskedPark, c.nAskedStart);
	g_eCurrentWorld = c.nLoadedPark;
	EXPECT_EQ(StartUp_FirstStartOf(c.nLoadedPark), c.nExpectedStart);
	ASSERT_TRUE(StartUp_BoardPlacement());
	const StartPosition& start = g_pWorldInfo[c.nLoadedPark].pStartPositions[c.nExpectedStart];
	const VL::MFrame& board = g_pDynamicObjectSkateboard->frame;
	// The first park's fixed frame stands within a hundredth of its first start.
	EXPECT_NEAR(board.v3Translation.x, start.v3Position.x, 0.01f);
	EXPECT_NEAR(board.v3Translation.z, start.v3Position.z, 0.01f);
	// Facing the start's heading, away from the start's camera place behind it, with the camera
	// looking along it.
	VL::Vec3 v3Ahead = start.v3Position - start.v3CameraPosition;
	v3Ahead.y = 0.0f;
	v3Ahead /= v3Ahead.Length();
	EXPECT_GT(board.m33Rotation[2].Dot(v3Ahead), 0.99f);
	EXPECT_LT(g_pCamera->transform.m33Rotation[2].Dot(board.m33Rotation[2]), -0.99f);
	EXPECT_EQ(g_eGameMode, eGameModeParkLoaded);
}

INSTANTIATE_TEST_SUITE_P(Parks, StartUpAskedStart,
	::testing::Values(AskedStartCase{"TheFirstParksStartNine", 0, 9, 0, 9},
		AskedStartCase{"TheFirstParksLastStart", 0, 17, 0, 17}, AskedStartCase{"ALaterParksStartFive", 3, 5, 3, 5},
		AskedStartCase{"ALaterParksLastStart", 22, 11, 22, 11},
		AskedStartCase{"AParkThatFellBackBeginsAtItsFirst", 3, 5, 0, 0},
		AskedStartCase{"AStartPastTheRowBeginsAtTheFirst", 3, 12, 3, 0},
		AskedStartCase{"NoneAskedBeginsAtTheFirst", -1, -1, 3, 0}),
	CaseName());

namespace
{

// Left free at the heap's top when the rest is taken (up to twice this): its pages may be mapped.
constexpr size_t k_nLeftInTop = size_t(64) << 10;
// The block carved after the call: past the part left in the top, and inside the counted share.
constexpr size_t k_nNextBlockBytes = size_t(192) << 10;
// The block the call touches its share of.
constexpr size_t k_nCallsBlockBytes = size_t(8) << 20;

long ThreadFaults()
{
	rusage usage{};
	getrusage(RUSAGE_THREAD, &usage);
	return usage.ru_minflt + usage.ru_majflt;
}

// Where the heap's free top begins.
const char* TopOfTheHeap()
{
	return static_cast<const char*>(sbrk(0)) - mallinfo2().keepcost;
}

// Blocks of nBytes taken until one comes from the heap's top, so that no free hole elsewhere can
// serve a block of that size; the one from the top goes back.
void TakeHolesOf(size_t nBytes, std::vector<void*>& taken)
{
	for (int n = 0; n < 64; ++n)
	{
		const char* pTop = TopOfTheHeap();
		void* p = std::malloc(nBytes);
		if (p == nullptr || static_cast<const char*>(p) >= pTop)
		{
			std::free(p);
			return;
		}
		taken.push_back(p);
	}
}

// The first touches of the next block the heap carves after a start-up call, with the holes the
// call's block or this one could take and all but a little of the heap's free top taken first:
// fresh pages fault unless the call touched them.
long FirstTouchesOfTheNextBlock(int32_t nState, double fCallMs, bool bCall = true)
{
	std::vector<void*> taken;
	taken.reserve(256);
	TakeHolesOf(k_nCallsBlockBytes, taken);
	TakeHolesOf(k_nNextBlockBytes, taken);
	for (int n = 0; n < 64 && mallinfo2().keepcost > 2 * k_nLeftInTop; ++n)
		taken.push_back(std::malloc(std::min(mallinfo2().keepcost - k_nLeftInTop, size_t(16) << 20)));
	if (bCall)
		StartUp_TouchNextPages(nState, fCallMs);
	auto* pBlock = static_cast<unsigned char*>(std::malloc(k_nNextBlockBytes));
	const long nBefore = ThreadFaults();
	volatile unsigned char* pTouch = pBlock;
	for (size_t n = 0; n < k_nNextBlockBytes; n += HeapPages_PageBytes())
		pTouch[n] = 1;
	const long nFaults = ThreadFaults() - nBefore;
	std::free(pBlock);
	for (void* p : taken)
		std::free(p);
	return nFaults;
}

struct NextPagesCase
{
	const char* szName;
	int32_t nState;
	double fCallMs;
	bool bTouched;
};

class StartUpNextPages : public ::testing::TestWithParam<NextPagesCase> {};

// The case measured, as an exit code: 0 when the call touched the next block's pages or left them
// alone as the case says, 1 when not, 3 when the heap's next pages were mapped before the call
// (nothing to measure).
int NextPagesExitCode(const NextPagesCase& c)
{
	const long nFresh = long((k_nNextBlockBytes - 2 * k_nLeftInTop) / HeapPages_PageBytes());
	if (FirstTouchesOfTheNextBlock(c.nState, c.fCallMs, false) < nFresh)
		return 3;
	PageWarmer::s_nMicrosecondsPerCall = 0;
	// Another thread of the process may take or give back heap between the probe's blocks (seen
	// on a busy machine), so a measure is taken again before the case fails: a call that touches
	// when it should not, or not when it should, gives the wrong count every time.
	long nFaults = 0;
	for (int nTry = 0; nTry < 3; ++nTry)
	{
		nFaults = FirstTouchesOfTheNextBlock(c.nState, c.fCallMs);
		if (c.bTouched ? nFaults == 0 : nFaults >= nFresh)
			return 0;
	}
	std::fprintf(stderr, "%ld first touches of the next block's %ld fresh pages\n", nFaults, nFresh);
	return 1;
}

// A call that ends early leaves the heap's next pages mapped for the states to come; a long call,
// the ambience and what comes after it (no large blocks follow) leave them alone. Measured in a
// process of its own: the tests before it in this one leave the heap's top pages mapped, or in
// large pages after GL work, where a block carved from them has no first touch to see.
TEST_P(StartUpNextPages, AreTouchedOnlyByEarlyCallsBeforeTheLastLargeBlocks)
{
	if (!HeapPages_KeepFreed())
		GTEST_SKIP() << "this heap cannot keep freed pages: nothing is touched ahead";
	const std::string sStyle = GTEST_FLAG_GET(death_test_style);
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	EXPECT_EXIT(std::_Exit(NextPagesExitCode(GetParam())), ::testing::ExitedWithCode(0), "");
	GTEST_FLAG_SET(death_test_style, sStyle);
}

// The warmer's time is set to what the call has left only for the call's own touches: the park's
// loads that follow take theirs from it.
TEST(StartUpNextPagesTime, IsTheWarmersOwnAgainAfterTheCall)
{
	const int nSavedWarmTime = PageWarmer::s_nMicrosecondsPerCall;
	for (const int nTime : {0, 1, 8000})
	{
		PageWarmer::s_nMicrosecondsPerCall = nTime;
		StartUp_TouchNextPages(1, 12.5);
		EXPECT_EQ(PageWarmer::s_nMicrosecondsPerCall, nTime);
	}
	PageWarmer::s_nMicrosecondsPerCall = nSavedWarmTime;
}

INSTANTIATE_TEST_SUITE_P(Calls, StartUpNextPages, ::testing::Values(
	NextPagesCase{"TheFirstState", 1, 0.5, true},
	NextPagesCase{"TheStateBeforeTheAmbience", 12, 10.0, true},
	NextPagesCase{"ALongCall", 3, 13.5, false},
	NextPagesCase{"TheAmbience", 13, 0.5, false},
	NextPagesCase{"TheLastState", 18, 0.5, false}),
	[](const auto& info) { return std::string(info.param.szName); });

} // namespace
