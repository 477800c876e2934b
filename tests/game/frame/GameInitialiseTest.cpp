/*
 * Checks the state that the game's start-up leaves behind: options, language, touch table, sensor
 * filters, shaders, load screen and the mirror of scores. A test first lays out what start-up will
 * find, such as an options file written from the fields of g_game, a picture in the documents
 * folder, a system language or stale globals, then calls Initialise and reads the globals. The
 * order matters, since start-up reads these things during that call. Tests that loop over cases
 * call Finalise after each, so the next one begins from a shut-down game. ReadOptionsHeader looks
 * at the stored file from outside, without going through the game's own reader.
 */
#include "game/GameStartUpFixture.h"
#include "game/LoadScreenPicture.h"

#include "board/RecentTricks.h"
#include "board/TrickState.h"
#include "game/control/GSensor.h"
#include "game/camera/Camera.h"
#include "game/control/TouchPanel.h"
#include "game/frame/GameConfig.h"
#include "game/frame/GameFrame.h"
#include "game/frame/OptionsFile.h"
#include "game/hud/LoadScreen.h"
#include "game/progress/GameCenterStats.h"
#include "media/File.h"
#include "media/FilePaths.h"
#include "media/LanguageFilter.h"
#include "media/LocalisationManager.h"
#include "media/MixerState.h"
#include "media/Shader.h"
#include "media/SoundEngine.h"
#include "media/SoundMgr.h"
#include "online/GameCenterManager.h"
#include "online/ICloudManager.h"
#include "platform/GameService.h"
#include "support/TestBuild.h"
#include "world/WorldInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <type_traits>

namespace
{

// The version and language bytes of an options file, read through its scrambling.
struct OptionsHeader
{
	// The zeros stand when the file cannot be opened, so a version of 22 proves that one was read.
	uint32_t nVersion = 0;
	int nLanguage = 0;
	uint32_t nLastWorld = 0;
	size_t nBytes = 0;
};

OptionsHeader ReadOptionsHeader(const std::string& sPath)
{
	OptionsHeader header;
	// The size comes from the raw file and is set even if the scrambled read below fails.
	header.nBytes = TempFolders::ReadFile(sPath).size();
	File file;
	if (!file.LoadFromPath(sPath.c_str(), File::eModeRead))
		return header;
	// Set before the first read, so that the bytes come out plain from the start of the file.
	file.bScramble = true;
	// The file is read straight through: bytes 0 to 3 are the tag, 4 to 7 the version, 48 to 51
	// the last park and 57 the language. The two skips cover the gaps between them, 40 and 5
	// bytes, and the buffer is as long as the larger one.
	file.ReadU32();
	header.nVersion = file.ReadU32();
	char pSkip[40];
	file.Read(pSkip, 48 - 8);
	header.nLastWorld = file.ReadU32();
	file.Read(pSkip, 57 - 52);
	// The cast keeps the sign, so a stored byte of 0xFF reads as -1 and not as 255.
	header.nLanguage = int8_t(file.ReadU8());
	return header;
}

// The reciprocal is stored beside the window, so both are checked and have to match. A sum of 0
// means that the filter starts without samples.
void ExpectFilter(const FilterAverage& filter, float fWindow, float fReciprocal, const char* szName)
{
	EXPECT_FLOAT_EQ(filter.fWindow, fWindow) << szName;
	EXPECT_FLOAT_EQ(filter.fReciprocal, fReciprocal) << szName;
	EXPECT_EQ(filter.fSum, 0.0f) << szName;
}

// A park after the first whose row has, or lacks, the tablet layout.
// A downloaded park whose pictures come only with its pack (one park's load screens ship with the game).
int FindPark(bool bTabletLayout)
{
	// Park 0 is left out because start-up falls back to it: a test could not tell a park that was
	// kept from the fallback.
	for (int nPark = 1; nPark < k_nNumWorlds; ++nPark)
	{
		const WorldInfo& park = g_pWorldInfo[nPark];
		// A park counts as downloaded when its picture is missing from the build's resource
		// folder.
		const bool bShipped =
			std::filesystem::exists(std::string(TestBuild_BinaryDir()) + "/res/" + park.szLoadScreen);
		if (!bShipped && ((park.nFlags & k_nWorldFlagTabletLoadScreen) != 0) == bTabletLayout)
			return nPark;
	}
	// No row fits. Callers assert that the result is at least 1 before they index the table with
	// it.
	return -1;
}

}

TEST_F(GameStartUp, WithoutFilesEveryOptionHasItsStartValue)
{
	g_game.Initialise();

	EXPECT_EQ(mix.nMasterVolume.load(), 256u);
	EXPECT_EQ(g_game.fSoundFxVolume, 1.0f);
	EXPECT_EQ(g_game.fAmbientVolume, 1.0f);
	EXPECT_EQ(g_game.fReservedVolume, 1.0f);
	EXPECT_EQ(g_game.fHudTransparency, 1.0f);
	EXPECT_EQ(g_game.fSwipePower, 1.5f);
	EXPECT_EQ(g_game.bCloudEnabled, 0);
	EXPECT_EQ(g_game.nServerLoginState, 0);
	EXPECT_EQ(g_game.bHudMessages, 1);
	EXPECT_EQ(g_game.bShowSlowMoButton, 1);
	EXPECT_EQ(g_game.bShowSpinCamButton, 1);
	EXPECT_EQ(g_game.bReservedFlag, 1);
	EXPECT_EQ(g_game.bCrashCam, 1);
	EXPECT_EQ(g_game.bCrashed, 0);
	EXPECT_EQ(g_game.nGrabMode, 1);
	EXPECT_EQ(g_game.nCameraMode, 0);
	EXPECT_EQ(g_game.nLastWorld, 0);
	EXPECT_EQ(g_game.nSignageVersion, 0);
	EXPECT_EQ(g_game.bLanguageChangePending, 0);
	EXPECT_FALSE(g_bGrabMode);
	EXPECT_NE(g_nSessionStartTime, 0u);
	EXPECT_EQ(g_game.nLanguage, LocalisationManager::eLanguageEnglish) << "the system language under LANG=C";
	EXPECT_EQ(g_localisationManager.eLanguage, LocalisationManager::eLanguageEnglish);
	EXPECT_STREQ(g_localisationManager.aszFileNames[1], "text/french.bin");
	EXPECT_GT(LanguageFilter_nBlackListCount, 0) << "the word lists of the resources";

	// The first language detection stores itself at once.
	const OptionsHeader header = ReadOptionsHeader(OptionsPath());
	EXPECT_EQ(header.nBytes, size_t(k_nOptionsFileBytes));
	EXPECT_EQ(header.nVersion, 22u);
	EXPECT_EQ(header.nLanguage, 0);

	EXPECT_EQ(g_touchPanel.nWidth, 640);
	EXPECT_EQ(g_touchPanel.nHeight, 960);

	// Each axis passes three stages, and each window is 0.33 times the one before: 4, 1.32,
	// 0.4356. The reciprocals follow from them, for example 1 / 1.32 = 0.7576.
	for (const FilterAverage* pAxis : {&g_gSensorFilterAverageX0, &g_gSensorFilterAverageY0, &g_gSensorFilterAverageZ0})
		ExpectFilter(*pAxis, 4.0f, 0.25f, "stage 0");
	for (const FilterAverage* pAxis : {&g_gSensorFilterAverageX1, &g_gSensorFilterAverageY1, &g_gSensorFilterAverageZ1})
		ExpectFilter(*pAxis, 1.32f, 0.75757575f, "stage 1");
	for (const FilterAverage* pAxis : {&g_gSensorFilterAverageX2, &g_gSensorFilterAverageY2, &g_gSensorFilterAverageZ2})
		ExpectFilter(*pAxis, 0.4356f, 2.2956839f, "stage 2");

	EXPECT_NE(g_pSoundMgr, nullptr);
	ASSERT_NE(player, nullptr);
	EXPECT_NE(player->GetInAudioMixer(), nullptr);

	ASSERT_NE(g_game.pShaderTextured, nullptr);
	ASSERT_NE(g_game.pShaderVertexColour, nullptr);
	// The game holds a record of its own that points back to the cache's entry. Asking the cache
	// again for the same sources has to give that very entry.
	EXPECT_EQ(g_game.pShaderTextured->pCachedFrom,
		Shader::GetCachedShader("", "shaders/xyz_uv.vert", "", "shaders/xyz_uv_ucolor.frag"));
	EXPECT_EQ(g_game.pShaderVertexColour->pCachedFrom,
		Shader::GetCachedShader("", "shaders/xyz_uv_color.vert", "", "shaders/xyz_uv_color.frag"));
	// GL answers -1 for a name that the linked program does not use, and a colour set there would
	// have no effect.
	EXPECT_NE(g_game.pShaderTextured->nColourLocation, -1) << "the load screen's colour";

	EXPECT_NE(g_loadScreen.texture.nId, Texture::k_nNoTexture);
	EXPECT_EQ(g_loadScreen.texture.nWidth, 1024) << "loadscreen.jpg";
	EXPECT_FALSE(LoadScreenIsTabletPicture());
	EXPECT_EQ(g_loadScreen.bShown, 1);
}

// The service's stand-in and its manager as a fresh process has them, before and after a test.
struct FreshGameService
{
	FreshGameService()
	{
		GameCenterManager_Release();
		GameService_Reset();
	}
	// Runs after a failed ASSERT as well, so a signed-in manager does not reach the next test.
	~FreshGameService()
	{
		GameCenterManager_Release();
		GameService_Reset();
	}
};

TEST_F(GameStartUp, TheGameServiceMirrorStartsEmpty)
{
	FreshGameService service;
	// Stale values in two parks, on different leaderboards and in different columns, so clearing
	// just the first record would not pass.
	g_gameCenterStats.bClearOnSync = 0;
	g_gameCenterStats.aWorld[3].aLeaderboard[1].anBest[0] = 77;
	g_gameCenterStats.aWorld[0].aLeaderboard[0].anBest[1] = 5;
	g_game.Initialise();
	EXPECT_EQ(g_gameCenterStats.bClearOnSync, 1);
	for (int w = 0; w < k_nNumWorlds; ++w)
	{
		const Stats::WorldRecord& world = g_gameCenterStats.aWorld[w];
		for (const Stats::LeaderboardRecord& leaderboard : world.aLeaderboard)
			for (int32_t nBest : leaderboard.anBest)
				EXPECT_EQ(nBest, 0) << "park " << w;
		if (g_pWorldInfo[w].nNumMissions > 0)
		{
			// Asserted because the loop below reads through the pointer. Parks without missions
			// are not asked for an array.
			ASSERT_NE(world.pMissions, nullptr) << "park " << w;
			for (int m = 0; m < g_pWorldInfo[w].nNumMissions; ++m)
				EXPECT_EQ(world.pMissions[m].nScore, 0) << "park " << w << " mission " << m;
		}
	}
	// Without a sign-in there is no manager to ask, and start-up makes none.
	EXPECT_EQ(GameCenterManager_GetManager(), nullptr);
}

// With the manager signed in, start-up has the service cache the player's bests: the first park's
// first leaderboard reads back from the cache, and the reload took it into the mirror.
TEST_F(GameStartUp, TheSignedInServiceIsAskedForThePlayersBests)
{
	FreshGameService service;
	const char* const* pszIds = g_pWorldInfo[0].pszLeaderboardIds;
	ASSERT_NE(pszIds[eLeaderboardBestTrick], nullptr);
	const char* szFirst = pszIds[eLeaderboardBestTrick];
	// Logging in is what creates the manager. It has to exist before start-up, which does not make
	// one itself.
	GameCenterManager_Login();
	GameCenterManager* pManager = GameCenterManager_GetManager();
	ASSERT_NE(pManager, nullptr);
	// The score is given to the service alone. Since start-up empties the mirror, the 500 found
	// there afterwards has to come from the service.
	ASSERT_TRUE(GameService_ReportScore(szFirst, 500));
	// Done before Initialise, because start-up asks for the bests while it runs.
	pManager->setIsUserEnabled(true);

	g_game.Initialise();
	int64_t nCached = 0;
	EXPECT_TRUE(pManager->getLocalHighScore(szFirst, &nCached));
	EXPECT_EQ(nCached, 500);
	EXPECT_EQ(g_gameCenterStats.aWorld[0].aLeaderboard[0].anBest[0], 500);
}

TEST_F(GameStartUp, ATabletShowsItsOwnDefaultPicture)
{
	// Has to be set before Initialise, which chooses the picture.
	g_game.nDeviceKind = k_nDeviceKindTablet;
	g_game.Initialise();
	EXPECT_EQ(g_loadScreen.texture.nWidth, 1024) << "loadscreenipadretina.jpg";
	EXPECT_EQ(g_loadScreen.texture.nHeight, 1024);
	// The phone's default picture is 1024 wide too, so the width alone would not show which of the
	// two was loaded.
	EXPECT_TRUE(LoadScreenIsTabletPicture());
}

// The cloud store's changes reach the game from its start on, and nobody after its end.
TEST_F(GameStartUp, TheCloudHandlerIsTheGamesWhileItRuns)
{
	g_game.Initialise();
	EXPECT_EQ(g_pfnCloudSync, Game_OnCloudSync);
	// Taking the handler back matters because a cloud change after this point would otherwise call
	// into a game whose objects are gone.
	g_game.Finalise();
	EXPECT_EQ(g_pfnCloudSync, nullptr);
}

TEST_F(GameStartUp, TheTouchTableKeepsTheFramebuffersShape)
{
	// The table's width stays at 640 and the height is scaled to match: 1334 * 640 = 853760,
	// divided by 750 gives 1138.35.
	g_game.nFramebufferWidth = 750;
	g_game.nFramebufferHeight = 1334;
	g_game.Initialise();
	EXPECT_EQ(g_touchPanel.nHeight, 1138) << "1334 x 640 / 750, truncated";

	g_game.Finalise();
	// With a width of 0 the same scaling would divide by zero, so start-up has to settle for a
	// height of 0.
	g_game.nFramebufferWidth = 0;
	g_game.nFramebufferHeight = 0;
	g_game.Initialise();
	EXPECT_EQ(g_touchPanel.nWidth, 640);
	EXPECT_EQ(g_touchPanel.nHeight, 0) << "no framebuffer yet: no division by zero";
}

TEST_F(GameStartUp, AParkPictureIsTheParksOwnOrFromTheSupportFolder)
{
	struct Case
	{
		bool bTabletLayout;
		int nDeviceKind;
		bool bExpectTabletPicture;
		// Compared with bShown, which holds the layout here: 1 for a park with the tablet layout,
		// otherwise 0.
		uint8_t nExpectedLayout;
	};
	// The first two rows use the same park and differ in the device. The picture follows the
	// device, while the layout follows the park's row, so a phone shows its own picture in layout
	// 1.
	for (const Case& c : {Case{true, 0, false, 1}, Case{true, k_nDeviceKindTablet, true, 1}, Case{false, 0, false, 0}})
	{
		const int nPark = FindPark(c.bTabletLayout);
		ASSERT_GE(nPark, 1);
		const WorldInfo& park = g_pWorldInfo[nPark];
		// Downloaded parks keep their pictures in the support folder, which is the documents folder.
		ASSERT_TRUE(TempFolders::WriteFile(temp.sDocuments + "/" + park.szLoadScreen,
			TempFolders::ReadFile(std::string(TestBuild_BinaryDir()) + "/res/loadscreen.jpg")));
		// A park may have no tablet picture, and then the name is null. The copies are made from
		// the two default pictures, so the check below can tell which kind was loaded.
		if (park.szTabletLoadScreen)
		{
			ASSERT_TRUE(TempFolders::WriteFile(temp.sDocuments + "/" + park.szTabletLoadScreen,
				TempFolders::ReadFile(std::string(TestBuild_BinaryDir()) + "/res/loadscreenipadretina.jpg")));
		}

		// Start-up takes the park from the options file, so the field is set and written out
		// first. The value checked after Initialise has been read back from that file.
		g_game.nLastWorld = nPark;
		g_game.nLanguage = 0;
		ASSERT_TRUE(OptionsFile_Write());
		g_game.nDeviceKind = c.nDeviceKind;
		g_game.Initialise();
		EXPECT_EQ(g_game.nLastWorld, nPark);
		EXPECT_NE(g_loadScreen.texture.nId, Texture::k_nNoTexture) << "park " << nPark;
		EXPECT_EQ(LoadScreenIsTabletPicture(), c.bExpectTabletPicture) << "park " << nPark;
		EXPECT_EQ(g_loadScreen.bShown, c.nExpectedLayout) << "park " << nPark;
		// Has to be 0 again once the picture is loaded, whichever folder it came from.
		EXPECT_EQ(PathOverRideWithLocation, 0);
		g_game.Finalise();
	}
}

TEST_F(GameStartUp, AParkWithoutAPictureStartsInTheFirstPark)
{
	// The temporary documents folder gets no picture in this test, so this park's load screen is
	// in neither place.
	const int nPark = FindPark(true);
	ASSERT_GE(nPark, 1);
	for (uint32_t nStored : {uint32_t(nPark), 25u, 0xFFFFFFFFu})
	{
		// 0xFFFFFFFF becomes -1 in the signed field, so a negative park number is tried as well.
		g_game.nLastWorld = int32_t(nStored);
		g_game.nLanguage = 0;
		ASSERT_TRUE(OptionsFile_Write());
		g_game.Initialise();
		EXPECT_EQ(g_game.nLastWorld, 0) << "stored " << nStored;
		EXPECT_NE(g_loadScreen.texture.nId, Texture::k_nNoTexture) << "the default picture";
		EXPECT_FALSE(LoadScreenIsTabletPicture());
		EXPECT_EQ(g_loadScreen.bShown, 1);
		// The fallback changes the field in memory. Saving shows that the replaced number does not
		// find its way back into the file.
		g_game.SaveOptions();
		EXPECT_EQ(ReadOptionsHeader(OptionsPath()).nLastWorld, 0u) << "the next save stores the first park";
		g_game.Finalise();
	}
}

TEST_F(GameStartUp, ARejectedFileIsReplacedByTheStartValuesWithTheLanguage)
{
	// A version-4 file (too old to be read): start-up detects the language and writes a
	// version-22 file of the start values over it.
	{
		File file;
		ASSERT_TRUE(file.Load(k_szOptionsFileName, File::eModeWrite, File::eLocationDocuments));
		// Both flags are set before the first byte, so they hold for the whole file. With its
		// checksum in place, the file's version is what start-up turns away.
		file.bScramble = true;
		file.bCheckSum = true;
		// These are the four tag bytes that ReadOptionsHeader passes over.
		for (char c : std::string("ZBOP"))
			file.WriteU8(uint8_t(c));
		file.WriteU32(4);
		file.WriteU32(100 << 8);
		file.WriteCheckSum();
		// Closed before start-up opens the same file. The assert keeps a failed write from passing
		// for a rejected file.
		ASSERT_TRUE(file.Close());
	}
	g_game.Initialise();
	EXPECT_EQ(g_game.nGrabMode, 1);
	EXPECT_EQ(mix.nMasterVolume.load(), 256u);
	const OptionsHeader header = ReadOptionsHeader(OptionsPath());
	EXPECT_EQ(header.nBytes, size_t(k_nOptionsFileBytes));
	EXPECT_EQ(header.nVersion, 22u);
	EXPECT_EQ(header.nLanguage, 0);

	// Moved away from the start value, so the 1 found after reading can come from nowhere but the
	// file.
	g_game.nGrabMode = 3;
	ASSERT_TRUE(OptionsFile_Read());
	EXPECT_EQ(g_game.nGrabMode, 1) << "the new file holds the start values";
}

// A language the table does not have is in no file the game wrote: it follows the device, whose
// language (English here) is then stored.
TEST_F(GameStartUp, AStoredLanguageIsKeptAndAnUnknownOneFollowsTheDevice)
{
	struct Case
	{
		int32_t nStored;
		int32_t nExpectedOption;
		LocalisationManager::Language eExpectedTexts;
	};
	// Language 3 is in the table and is kept. The others, -1, -64 and 100, fit into the stored
	// signed byte but name no language, so each ends as 0, the device's English. The option and
	// the loaded texts are both checked because they have to agree.
	for (const Case& c : {Case{-1, 0, LocalisationManager::eLanguageEnglish}, Case{3, 3, LocalisationManager::eLanguageGerman},
			 Case{-64, 0, LocalisationManager::eLanguageEnglish}, Case{100, 0, LocalisationManager::eLanguageEnglish}})
	{
		g_game.nLanguage = c.nStored;
		ASSERT_TRUE(OptionsFile_Write());
		g_game.Initialise();
		EXPECT_EQ(g_game.nLanguage, c.nExpectedOption) << "stored " << c.nStored;
		EXPECT_EQ(g_localisationManager.eLanguage, c.eExpectedTexts) << "stored " << c.nStored;
		g_game.Finalise();
	}
}

TEST_F(GameStartUp, TheSystemLanguageIsDetected)
{
	// The last argument lets setenv replace a value that LANG already has. This has to come before
	// Initialise, which does the detecting.
	setenv("LANG", "fr_FR.UTF-8", 1);
	g_game.Initialise();
	EXPECT_EQ(g_game.nLanguage, LocalisationManager::eLanguageFrench);
	// French is number 1, the same index its text file has in the table of file names.
	EXPECT_EQ(ReadOptionsHeader(OptionsPath()).nLanguage, 1);
}

// The operations of the shell's interface that no platform of ours calls still answer as the game
// expects of them, on a started game: the picture counts as flipped, and the controller pause and
// the configuration step (the interface's first operation) leave the game exactly as it was.
TEST_F(GameStartUp, TheOperationsNoPlatformCallsLeaveAStartedGameAsItWas)
{
	g_game.Initialise();
	// Differs from the start value 0, so an operation that set the options back would show.
	g_game.nCameraMode = 6;
	const GameMode eMode = g_eGameMode;
	g_eGameMode = eGameModePlay;
	const int32_t eType = g_eGameType;
	const GameConfig config = g_config;
	const int nTextures = Texture::s_nTextureCount;
	Camera* pCamera = g_pCamera;
	// The calls go through the base class, as they would from a shell that knows just the
	// interface.
	GameBase& base = g_game;
	EXPECT_TRUE(base.GetScreenFlipped());
	base.OnControllerPause();
	base.InitialiseConfig();
	EXPECT_EQ(g_eGameMode, eGameModePlay) << "play goes on";
	EXPECT_EQ(g_eGameType, eType);
	EXPECT_EQ(g_game.nCameraMode, 6);
	// Comparing the bytes of the whole structure covers each of its fields without naming them.
	EXPECT_EQ(std::memcmp(&g_config, &config, sizeof(GameConfig)), 0) << "the configuration is start-up's";
	EXPECT_EQ(Texture::s_nTextureCount, nTextures);
	EXPECT_EQ(g_pCamera, pCamera);
	g_eGameMode = eMode;
	EXPECT_FALSE(std::has_virtual_destructor_v<Game>) << "the static game is never deleted through its base";
}

TEST_F(GameStartUp, ASecondStartUpLeaksNothing)
{
	// The counts are taken after the first start-up, which is expected to allocate. The second
	// runs without a Finalise in between, so it has to let go of whatever it builds anew, or the
	// counts would rise.
	g_game.Initialise();
	const int nTextures = Texture::s_nTextureCount;
	const int32_t nEngineAllocations = VL::s_nNumAllocationsUnFreed;
	const ShaderCacheCounts shaders = Shader_GetCacheCounts();

	g_game.Initialise();
	EXPECT_EQ(Texture::s_nTextureCount, nTextures);
	EXPECT_EQ(VL::s_nNumAllocationsUnFreed, nEngineAllocations);
	EXPECT_EQ(Shader_GetCacheCounts().nPrograms, shaders.nPrograms);
	EXPECT_NE(player, nullptr);
}

TEST_F(GameStartUp, NoFlowRunStreetLeagueLineRecentTrickOrQueuedScoreSurvives)
{
	// Leaves a flow run, a street league line, a recent trick and queued scores behind, with
	// values that differ from those of a fresh game. A part that start-up failed to clear would
	// therefore show below.
	g_trickFlow.bActive = 1;
	g_trickFlow.fMultiplier = 4.0f;
	g_slsScoring.bEnabled = 1;
	g_slsScoring.nLines = 2;
	g_slsScoring.pnLineScores[0] = 300;
	TrickBufferElement element;
	Tricks_AddTrickToRecentBuffer(element);
	g_game.nQueuedHighScores = 3;
	g_game.nQueuedHighScoreFirst = 5;

	g_game.Initialise();

	EXPECT_EQ(g_trickFlow.bActive, 0);
	// The multiplier goes back to 1, not 0.
	EXPECT_FLOAT_EQ(g_trickFlow.fMultiplier, 1.0f);
	EXPECT_EQ(g_slsScoring.bEnabled, 0);
	EXPECT_EQ(g_slsScoring.nLines, 0);
	EXPECT_EQ(g_slsScoring.pnLineScores[0], 0);
	EXPECT_EQ(g_pRecentTrickBuffer[0].nCode, k_nRecentTrickEmpty);
	// The number of queued scores and the index of the first belong together and have to be
	// cleared together, while the capacity is set to its constant.
	EXPECT_EQ(g_game.nQueuedHighScores, 0);
	EXPECT_EQ(g_game.nQueuedHighScoreFirst, 0);
	EXPECT_EQ(g_game.nQueuedHighScoreCapacity, Game::k_nQueuedHighScoreCapacity);
}
