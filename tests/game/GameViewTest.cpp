/*
 * Checks the projection built for different camera views and the lines cast from touches through
 * it. Each test starts a Scenario for a running game, sets the camera view and calls
 * UpdateViewAndProjection, which fills s_pfProjectionMatrix; touch lines are then cast and
 * projected back with that matrix. These are globals, so the tests put back what they change.
 */
#include "game/GameView.h"

#include <gtest/gtest.h>

#include "board/DurorTouch.h"
#include "game/Camera.h"
#include "game/Game.h"
#include "game/GameConfig.h"
#include "game/TouchPanel.h"
#include "media/FrameBufferObject.h"
#include "support/GLTest.h"
#include "support/scenario/Scenario.h"

// The frame's view and projection as the camera and the options make them, and the touch lines
// through them.
namespace
{

class GameView : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_TRUE(GLTest_MakeContextCurrent());
		ASSERT_TRUE(scenario.Start());
	}

	void TearDown() override
	{
		// A test that stops early on an ASSERT would leave this pointing at a target from its own
		// stack.
		g_game.pSceneTarget = nullptr;
		g_pCamera->nView = 0;
	}

	Scenario scenario;
};

struct ViewCase
{
	int nView;
	float fIntroZoom;
	float fM0;
};

class GameViewProjection : public GameView, public ::testing::WithParamInterface<ViewCase>
{
};

TEST_P(GameViewProjection, FollowsTheCameraViewAndTheIntroZoom)
{
	const ViewCase& c = GetParam();
	g_pCamera->nView = c.nView;
	g_fIntroFovInterpolate = c.fIntroZoom;
	g_game.UpdateViewAndProjection();
	EXPECT_NEAR(s_pfProjectionMatrix[0], c.fM0, 2e-6f);
	EXPECT_NEAR(s_pfProjectionMatrix[5], c.fM0 / 1.5f, 2e-6f);
	// The depth term is the same for every view: -5001 / 4999, a far plane 5000 times as distant
	// as the near one.
	EXPECT_FLOAT_EQ(s_pfProjectionMatrix[10], -1.00040008f);
	g_fIntroFovInterpolate = 0.0f;
}

// Element 5 is 1 / tan of half the vertical angle, so 1.150988 / 1.5 = 0.767 means about 105
// degrees, the wide views about 130 and the full intro zoom about 80.
INSTANTIATE_TEST_SUITE_P(Views, GameViewProjection,
	::testing::Values(ViewCase{0, 0.0f, 1.150988f}, ViewCase{2, 0.0f, 1.150988f}, ViewCase{4, 0.0f, 0.699459f},
		ViewCase{7, 0.0f, 0.699459f}, ViewCase{8, 0.0f, 1.150988f}, ViewCase{5, 1.0f, 1.787627f}));

TEST_F(GameView, TheFarEndOfATouchLineProjectsBackOntoTheTouch)
{
	const float W = float(g_touchPanel.nWidth);
	const float H = float(g_touchPanel.nHeight);
	for (int nView : {0, 5})
	{
		// The wide views look through the lens of a scene target.
		FrameBufferObject target;
		target.nWidth = 320;
		target.nHeight = 480;
		g_game.pSceneTarget = nView == 5 ? &target : nullptr;
		g_pCamera->nView = nView;
		g_game.UpdateViewAndProjection();
		const float afPoints[][2] = {{100.0f, 200.0f}, {320.0f, 480.0f}, {600.0f, 900.0f}, {40.0f, 930.0f}};
		for (const auto& p : afPoints)
		{
			VL::Vec3 v3Start;
			VL::Vec3 v3End;
			ASSERT_TRUE(g_game.GetWorldSpaceMouseClickCollisionTestLineTouchPannelCoords(p[0], p[1], v3Start, v3End));
			const VL::Vec2 s = ProjectPointToScreen(v3End);
			// Touches run from 0 to the panel's size with y downwards, the screen from -1 to 1
			// with y upwards: half the width gives x = 0, the top edge y = 1.
			EXPECT_NEAR(s.x, 2.0f * p[0] / W - 1.0f, 1e-4f) << nView;
			EXPECT_NEAR(s.y, 1.0f - 2.0f * p[1] / H, 1e-4f) << nView;
		}
		g_game.pSceneTarget = nullptr;
	}
}

TEST_F(GameView, BeforeAnyProjectionTheLinesAreEmptyAndAPressMisses)
{
	scenario.Run({}, 20);
	// The pixel is taken from the board before the matrix is cleared, so the press aims at the
	// deck and misses only for want of a projection.
	const VL::Vec2 p = scenario.Pixel(ScenarioTarget::Board(k_v3DeckCentre));
	for (float& f : s_pfProjectionMatrix)
		f = 0.0f;
	VL::Vec3 v3Start;
	VL::Vec3 v3End;
	EXPECT_FALSE(g_game.GetWorldSpaceMouseClickCollisionTestLine2(0.1f, 0.1f, v3Start, v3End));
	EXPECT_EQ(v3Start, v3End);
	g_game.OnScreenPressed(int(p.x), int(p.y), 0, -1.0f);
	EXPECT_EQ(g_durorTouchPosFirst.nTouch, 0);
	EXPECT_EQ(g_durorTouchPosFirst.eKind, 0);
}

}
