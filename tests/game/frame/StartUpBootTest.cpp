/*
 * Plays start-up through the game's own frame calls and checks which state each frame runs, where
 * the run ends and how a park that cannot be loaded is handled. The full run goes through
 * Game::Update, whose countdown brackets the states; the park tests jump to state 9 and call
 * InitialiseUpdate themselves. They all work on process-wide globals, so the fixture sets some
 * before a test and puts others back after it.
 */
#include "game/GameStartUpFixture.h"

#include "board/DynamicObjectSkateboard.h"
#include "game/frame/GameFrame.h"
#include "game/frame/GameStep.h"
#include "game/frame/OptionsFile.h"
#include "game/frame/StartUp.h"
#include "game/hud/LoadScreen.h"
#include "game/sound/BoardSounds.h"
#include "game/sound/GameSounds.h"
#include "media/FilePaths.h"
#include "media/Sound.h"
#include "support/TestBuild.h"
#include "world/World.h"
#include "world/WorldInfo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

// Start-up run by the game's frame as the shell runs it, from the game's start values to play.
namespace
{

// Bounds the loops, so a start-up that stalls ends in a failed check instead of a hang.
constexpr int k_nFrameLimit = 3000;

class StartUpBoot : public GameStartUp
{
protected:
	void SetUp() override
	{
		GameStartUp::SetUp();
		// Start-up leaves the game type as the process began it; an earlier test may have left
		// another (a mission or a challenge).
		g_eGameType = eGameTypeFreeSkate;
		g_game.Initialise();
	}
	void TearDown() override
	{
		// A test may have finalised the game already, so Finalise has to bear a second call.
		g_game.Finalise();
		g_startUpStates = StartUpStates();
		g_nFirstUpdate = 3;
		g_eGameMode = eGameModeStartUp;
		g_eCurrentWorld = -1;
		GameStartUp::TearDown();
	}

	// Runs frames until start-up has finished or the limit; the state each frame ran, 0 for a frame
	// that ran none.
	std::vector<int32_t> RunUntilPlay()
	{
		std::vector<int32_t> states;
		for (int i = 0; i < k_nFrameLimit && g_nFirstUpdate != 0; ++i)
		{
			// Both are read before Update, which moves them on; read afterwards they would
			// describe the next frame.
			const int32_t nBefore = g_startUpStates.s_nInitialiseUpdateState;
			const int32_t nCountdown = g_nFirstUpdate;
			g_game.Update(16);
			// A countdown of 3 is the waiting frame and 1 is the frame of play after the last
			// state, so both record 0. Otherwise the state read above is what ran: the list goes
			// 0, 1, 2, 2 and so on, then ends in 0.
			states.push_back(nCountdown == 3 || nCountdown == 1 ? 0 : nBefore);
		}
		return states;
	}

	static int CountState(const std::vector<int32_t>& states, int32_t nState)
	{
		int n = 0;
		for (int32_t s : states)
			n += s == nState;
		return n;
	}
};

}

TEST_F(StartUpBoot, RunsOneStateAFrameAndEndsInPlayOnTheFirstPark)
{
	g_nFirstUpdate = 3;
	g_startUpStates.s_nInitialiseUpdateState = 1;
	const std::vector<int32_t> states = RunUntilPlay();
	ASSERT_EQ(g_nFirstUpdate, 0) << "start-up did not finish in " << k_nFrameLimit << " frames";
	// 22 calls of states and one frame without a state at each end make 24.
	ASSERT_GE(states.size(), size_t(24));
	EXPECT_EQ(states.front(), 0) << "the first frame only counts down";
	EXPECT_EQ(states.back(), 0) << "the frame after the last state runs play";
	// States follow each other one a frame and never go back.
	int32_t nLast = 0;
	int nCalls = 0;
	// A state may run for several frames but may not be skipped: 2, 2, 3 passes, while 2 then 4 or
	// 3 then 2 fails. nLast starts at 0, so the first state has to be 1.
	for (int32_t nState : states)
	{
		if (nState == 0)
			continue;
		++nCalls;
		EXPECT_TRUE(nState == nLast || nState == nLast + 1) << nLast << " then " << nState;
		nLast = nState;
	}
	// Having risen from 0 by steps of one, reaching the last number shows that every state ran.
	EXPECT_EQ(nLast, k_nStartUpStates);
	EXPECT_GE(nCalls, 22);
	EXPECT_EQ(CountState(states, 1), 1);
	EXPECT_EQ(CountState(states, 2), 5) << "four batches of samples, then the call that moves on";
	EXPECT_EQ(CountState(states, 6), 3) << "the touch effect, the scene target, the camera";
	EXPECT_EQ(CountState(states, 7), 7) << "the board's meshes and textures in five shares, pictures, then its shaders";
	// The park's signage and its five sky pictures, then the record's nine states at least.
	EXPECT_GE(CountState(states, 10), Game::k_nWorldPieces + 9);
	EXPECT_GE(CountState(states, 10), 2) << "one call per loading step";
	EXPECT_EQ(CountState(states, 16), 1) << "no photo library to wait for";
	EXPECT_EQ(CountState(states, 17), 1) << "no photo library to wait for";
	EXPECT_EQ(CountState(states, 18), 1);

	EXPECT_EQ(g_eGameMode, eGameModePlay);
	EXPECT_EQ(g_eGameType, eGameTypeFreeSkate);
	EXPECT_EQ(g_eCurrentWorld, 0);
	ASSERT_NE(g_pWorld, nullptr);
	EXPECT_EQ(g_pWorld->nLoadState, World::k_nLoadStateLoaded);
	ASSERT_NE(g_pDynamicObjectSkateboard, nullptr);
	const VL::Vec3 v3Board = g_pDynamicObjectSkateboard->frame.v3Translation;
	EXPECT_NEAR(v3Board.x, -249.02f, 0.5f);
	EXPECT_NEAR(v3Board.z, -2.39f, 0.5f);
	EXPECT_NE(g_game.pSkyCubeMap, nullptr);
	EXPECT_TRUE(Sound_IsLoaded(g_pSoundGo));
	EXPECT_TRUE(Sound_IsLoaded(g_pSkidWood));
	EXPECT_TRUE(Sound_IsLoaded(g_pSoundEnvironmental1)) << "the first park's ambience";
}

TEST_F(StartUpBoot, AParkThatDoesNotLoadGivesWayToTheFirstPark)
{
	for (const int nPark : {3, 30})
	{
		g_game.nLastWorld = nPark;
		g_loadScreen.bShown = 0;
		g_startUpStates = StartUpStates();
		StartUp_InstallStates();
		// Set after the fresh StartUpStates, whose assignment would overwrite it.
		g_startUpStates.s_nInitialiseUpdateState = 9;
		for (int i = 0; i < k_nFrameLimit && g_startUpStates.s_nInitialiseUpdateState <= 10; ++i)
			g_game.InitialiseUpdate();
		EXPECT_EQ(g_startUpStates.s_nInitialiseUpdateState, 11) << "park " << nPark;
		EXPECT_EQ(g_eCurrentWorld, 0) << "park " << nPark;
		EXPECT_EQ(g_game.nLastWorld, 0);
		EXPECT_EQ(g_loadScreen.bShown, 1);
		EXPECT_NE(g_loadScreen.texture.nId, Texture::k_nNoTexture);
		// Neither the park asked for nor the fallback: the 0 found after reading can only come
		// from the file.
		g_game.nLastWorld = 7;
		ASSERT_TRUE(OptionsFile_Read());
		EXPECT_EQ(g_game.nLastWorld, 0) << "the options file holds the first park";
		g_game.Finalise();
		g_eCurrentWorld = -1;
	}
}

// The first park's files are part of the game; when they cannot be read start-up stops once, says
// so, and shut-down still works.
class StartUpWithoutTheFirstPark : public StartUpBoot
{
protected:
	void SetUp() override
	{
		namespace fs = std::filesystem;
		StartUpBoot::SetUp();
		const fs::path build = fs::path(TestBuild_BinaryDir()) / "res";
		// Links every resource except the first park's file into a folder of its own, so that this
		// file alone is absent from it.
		const fs::path res = fs::path(temp.sRoot) / "bundle" / "res";
		fs::create_directories(res);
		for (const fs::directory_entry& entry : fs::directory_iterator(build))
			if (entry.path().filename() != g_pWorldInfo[0].szParkFile)
				fs::create_symlink(entry.path(), res / entry.path().filename());
		Folders_Set(temp.sDocuments.c_str(), temp.sCaches.c_str(), (fs::path(temp.sRoot) / "bundle").c_str());
	}
};

TEST_F(StartUpWithoutTheFirstPark, StopsInTheLoadingStateWithOneLine)
{
	g_game.nLastWorld = 0;
	StartUp_InstallStates();
	g_startUpStates.s_nInitialiseUpdateState = 9;
	testing::internal::CaptureStdout();
	// The calls go on after the failure, so a state that moved on or printed again would show.
	for (int i = 0; i < 200; ++i)
		EXPECT_FALSE(g_game.InitialiseUpdate());
	const std::string sOut = testing::internal::GetCapturedStdout();
	EXPECT_EQ(g_startUpStates.s_nInitialiseUpdateState, 10);
	EXPECT_TRUE(g_startUpStates.bFirstParkFailed);
	EXPECT_NE(sOut.find(g_pWorldInfo[0].szParkFile), std::string::npos) << sOut;
	EXPECT_NE(sOut.find("load state"), std::string::npos) << sOut;
	// Equal first and last positions mean the text occurs exactly once; the check above rules out
	// that both are npos.
	EXPECT_EQ(sOut.find("load state"), sOut.rfind("load state")) << "said once: " << sOut;
	EXPECT_EQ(g_eCurrentWorld, 0);
	g_game.Finalise();
	EXPECT_EQ(g_pWorld, nullptr);
}
