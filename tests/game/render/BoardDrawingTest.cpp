/*
 * Checks what a frame hands to the board drawing: whether the ghost board is shown, and which
 * values Game_FillBoardDrawInputs collects into BoardDrawInputs. Both read the game's globals, so
 * the tests set those directly, call the function and put the globals back. The ghost tests start
 * from a state in which the board is shown and break one condition at a time.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "board/DynamicObjectSkateboard.h"
#include "board/Skateboard.h"
#include "game/camera/Camera.h"
#include "game/frame/Game.h"
#include "game/frame/GameFrame.h"
#include "game/frame/GameStep.h"
#include "game/missions/MissionState.h"
#include "game/render/BoardDrawing.h"
#include "game/replay/Replay.h"
#include "world/WorldInfo.h"
#include "world/WorldView.h"

namespace
{

// A park and the index of one of its missions of the given kind; false when no park has one.
bool FindMission(bool bFollow, int32_t& nWorld, int32_t& nMission)
{
	for (int32_t w = 0; w < k_nNumWorlds; ++w)
		for (int32_t m = 0; m < g_pWorldInfo[w].nNumMissions; ++m)
		{
			const MissionType eType = g_pWorldInfo[w].pMissionList[m].eType;
			// The two mission types that have a ghost to skate with.
			const bool bGhost = eType == eMissionFollowLeader || eType == eMissionRepeatGhost;
			if (bGhost == bFollow)
			{
				nWorld = w;
				nMission = m;
				return true;
			}
		}
	return false;
}

struct GhostCase
{
	// Goes into the failure message and not into the test's name, so it may contain spaces.
	const char* szName;
	void (*pfnBreak)();
};

// Every condition of the ghost board holds; each case breaks one.
class GhostBoard : public ::testing::TestWithParam<GhostCase>
{
protected:
	void SetUp() override
	{
		ASSERT_TRUE(FindMission(true, nWorld, nMission));
		// Without the replay buffers there is no ghost, so they are part of the starting state.
		ASSERT_TRUE(Replay_InitialiseBuffers());
		g_eCurrentWorld = nWorld;
		g_missionState.nMission = nMission;
		g_missionState.nState = 2;
		g_eGameType = eGameTypeMission;
		g_eGameMode = eGameModePlay;
		g_fReadySetGoTime = 0.0f;
	}
	void TearDown() override
	{
		// In the "no replay buffers" case this is the second call in a row, so it has to bear
		// being repeated.
		Replay_FinaliseBuffers();
		g_eCurrentWorld = savedWorld;
		g_missionState = savedMission;
		g_eGameType = savedType;
		g_eGameMode = savedMode;
		g_fReadySetGoTime = 0.0f;
	}

	int32_t nWorld = 0;
	int32_t nMission = 0;
	// Initialised when the fixture is constructed, before SetUp changes the globals.
	const int32_t savedWorld = g_eCurrentWorld;
	const MissionState savedMission = g_missionState;
	const GameType savedType = g_eGameType;
	const GameMode savedMode = g_eGameMode;
};

// The baseline for the broken cases: without it they could pass because the board is never shown.
// It must not call GetParam, as a plain TEST_F has no parameter.
TEST_F(GhostBoard, ShowsWhenEveryConditionHolds)
{
	EXPECT_TRUE(Game_IsGhostBoardShown());
	BoardDrawInputs inputs;
	Game_FillBoardDrawInputs(inputs);
	EXPECT_EQ(inputs.pGhostFrame, &g_ghostTransformInterpolated);
}

TEST_P(GhostBoard, IsNotShownWhenOneConditionFails)
{
	GetParam().pfnBreak();
	EXPECT_FALSE(Game_IsGhostBoardShown()) << GetParam().szName;
	BoardDrawInputs inputs;
	Game_FillBoardDrawInputs(inputs);
	EXPECT_EQ(inputs.pGhostFrame, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, GhostBoard,
	::testing::Values(GhostCase{"free skate", [] { g_eGameType = eGameTypeFreeSkate; }},
		GhostCase{"mission not running", [] { g_missionState.nState = 3; }},
		GhostCase{"other mission",
			[] {
				// The mission index belongs to its park, so world and mission have to change
				// together.
				int32_t nWorld = 0;
				int32_t nMission = 0;
				ASSERT_TRUE(FindMission(false, nWorld, nMission));
				g_eCurrentWorld = nWorld;
				g_missionState.nMission = nMission;
			}},
		GhostCase{"countdown", [] { g_fReadySetGoTime = 0.5f; }},
		GhostCase{"menus", [] { g_eGameMode = eGameModeMenus; }},
		GhostCase{"no replay buffers", [] { Replay_FinaliseBuffers(); }}));

TEST(BoardDrawInputs, ComeFromTheFrame)
{
	Camera camera;
	camera.transform = VL::MFrame(VL::k_m33Identity, VL::Vec3(1.0f, 2.0f, 3.0f));
	Camera* pSavedCamera = g_pCamera;
	const int32_t nSavedWorld = g_eCurrentWorld;
	g_pCamera = &camera;
	g_eCurrentWorld = 0;
	// 0.75, 0.25 and 0.5 are exact in binary, so the copies can be compared for equality.
	g_fDurorBoardBrightness = 0.75f;
	g_fSlowMoTime = 0.25f;
	g_fSkateboardRenderHackAmount = 0.5f;
	g_bSkateboardRenderHack = true;

	BoardDrawInputs inputs;
	Game_FillBoardDrawInputs(inputs);
	EXPECT_EQ(inputs.cameraTransform.v3Translation, VL::Vec3(1.0f, 2.0f, 3.0f));
	EXPECT_EQ(inputs.v3LightDir, g_pWorldInfo[0].v3LightDir);
	EXPECT_EQ(inputs.v3AmbientColour.y, g_pWorldInfo[0].pfAmbientLight[1]);
	EXPECT_EQ(inputs.fBrightness, 0.75f);
	EXPECT_EQ(inputs.fSlowMoTime, 0.25f);
	EXPECT_EQ(inputs.fShowAmount, 0.5f);
	EXPECT_TRUE(inputs.bShowRequested);
	EXPECT_EQ(inputs.pSkyCubeMap, g_game.pSkyCubeMap);

	g_pCamera = pSavedCamera;
	g_eCurrentWorld = nSavedWorld;
	g_fDurorBoardBrightness = 1.0f;
	g_fSlowMoTime = 0.0f;
	g_fSkateboardRenderHackAmount = 0.0f;
	g_bSkateboardRenderHack = false;
}

// A body whose place is not a number would send such vertices to the rasteriser: the board is left
// out of the frame, while a board in its right place is drawn.
TEST(BoardDrawInputs, LeaveOutABodyWhosePlaceWentBad)
{
	VL::DynamicObjectSkateboard body;
	body.frame = VL::MFrame(VL::k_m33Identity, VL::Vec3(1.0f, 11.0f, 3.0f));
	VL::DynamicObjectSkateboard* pSavedBody = g_pDynamicObjectSkateboard;
	Skateboard* pSavedSkateboard = g_pSkateboard;
	g_pDynamicObjectSkateboard = &body;
	// With no Skateboard at all the body must still be passed on, so the checks below depend on
	// its frame alone.
	g_pSkateboard = nullptr;

	BoardDrawInputs inputs;
	Game_FillBoardDrawInputs(inputs);
	EXPECT_EQ(inputs.pBody, &body);

	// One bad component is enough to drop the body. The same inputs object is reused, so the
	// earlier pointer must be overwritten with null.
	body.frame.v3Translation.y = std::nanf("");
	Game_FillBoardDrawInputs(inputs);
	EXPECT_EQ(inputs.pBody, nullptr);

	// The position is made good again, so that only the infinity in the rotation can cause the
	// refusal.
	body.frame.v3Translation.y = 11.0f;
	body.frame.m33Rotation.row[2].z = std::numeric_limits<float>::infinity();
	Game_FillBoardDrawInputs(inputs);
	EXPECT_EQ(inputs.pBody, nullptr);

	// body is a local, so the global must not keep pointing at it after the test.
	g_pDynamicObjectSkateboard = pSavedBody;
	g_pSkateboard = pSavedSkateboard;
}

}
