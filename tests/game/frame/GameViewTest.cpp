/*
 * Checks the projection that the game builds from its camera view, configured field of view, intro
 * zoom, world and framebuffer shape. Those inputs are globals, so a test sets them, calls the
 * game, reads the resulting matrix and puts the globals back. UpdateViewAndProjection fills
 * s_pfProjectionMatrix, while SetPerspective loads the top of the projection stack, and the two
 * must agree exactly. The closing tests go the other way, turning touch pixels into world lines
 * through that matrix, which must therefore be refreshed after an input changes.
 */
#include "game/frame/GameView.h"

#include <gtest/gtest.h>

#include "board/DurorTouch.h"
#include "game/camera/Camera.h"
#include "game/control/TouchPanel.h"
#include "game/frame/Game.h"
#include "game/frame/GameConfig.h"
#include "game/render/SceneTarget.h"
#include "media/FrameBufferObject.h"
#include "media/MatrixStack.h"
#include "world/WorldInfo.h"

#include <cmath>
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
		// A failed ASSERT in the touch line test leaves its loop early, with this pointer still on
		// a target that lived on that test's stack.
		g_game.pSceneTarget = nullptr;
		g_pCamera->nView = 0;
	}

	Scenario scenario;
};

struct ViewCase
{
	int nView;
	float fIntroZoom;
	// Element 0 is 1 / (width/height * tan(half the field of view)). At a ratio of 2/3, 105
	// degrees gives 1.150988, 130 gives 0.699459 and 80 gives 1.787627.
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
	// The field of view is vertical, so element 5 lacks the width/height factor: it is element 0
	// times 2/3.
	EXPECT_NEAR(s_pfProjectionMatrix[5], c.fM0 / 1.5f, 2e-6f);
	EXPECT_FLOAT_EQ(s_pfProjectionMatrix[10], -1.00040008f);
	g_fIntroFovInterpolate = 0.0f;
}

INSTANTIATE_TEST_SUITE_P(Views, GameViewProjection,
	::testing::Values(ViewCase{0, 0.0f, 1.150988f}, ViewCase{2, 0.0f, 1.150988f}, ViewCase{4, 0.0f, 0.699459f},
		ViewCase{7, 0.0f, 0.699459f}, ViewCase{8, 0.0f, 1.150988f}, ViewCase{5, 1.0f, 1.787627f}));

struct PerspectiveCase
{
	const char* szName;
	int nView;              // -1: no camera
	float fIntroZoom;
	float fConfigFov;
	float fM0;
};

void PrintTo(const PerspectiveCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class GameSetPerspective : public GameView, public ::testing::WithParamInterface<PerspectiveCase>
{
protected:
	void SetUp() override
	{
		GameView::SetUp();
		pCamera = g_pCamera;
		nWorld = g_eCurrentWorld;
	}
	void TearDown() override
	{
		g_fIntroFovInterpolate = 0.0f;
		// View 0 takes its field from the configuration, and the GameViewProjection case for that
		// view expects 105 without setting it.
		g_config.fFieldOfView = 105.0f;
		// The camera must be back before the base TearDown, which writes through g_pCamera; the
		// NoCamera case leaves it null.
		g_pCamera = pCamera;
		g_eCurrentWorld = nWorld;
		GameView::TearDown();
	}
	static float ExpectedM0(float fFov) { return 1.0f / (0.6666667f * std::tan(fFov * 0.008726656f)); }

	Camera* pCamera = nullptr;
	int32_t nWorld = -1;
};

TEST_P(GameSetPerspective, LoadsTheSceneProjectionOntoTheProjectionStack)
{
	const PerspectiveCase& c = GetParam();
	g_config.fFieldOfView = c.fConfigFov;
	if (c.nView < 0)
		g_pCamera = nullptr;
	else
		g_pCamera->nView = c.nView;
	g_fIntroFovInterpolate = c.fIntroZoom;
	// Starts from a known identity and leaves model view selected, so the checks below show that
	// SetPerspective replaces the top in place and hands the mode back.
	MatrixStack_MatrixMode(k_nMatrixModeProjection);
	MatrixStack_LoadIdentity();
	MatrixStack_MatrixMode(k_nMatrixModeModelView);
	const int nDepth = MatrixStack_GetTopIndex(eMatrixStack_Projection);
	g_game.SetPerspective();
	EXPECT_EQ(MatrixStack_GetMode(), eMatrixStack_ModelView);
	EXPECT_EQ(MatrixStack_GetTopIndex(eMatrixStack_Projection), nDepth);
	const float* m = MatrixStack_GetTop(eMatrixStack_Projection);
	EXPECT_NEAR(m[0], c.fM0, 5e-6f);
	EXPECT_NEAR(m[5], c.fM0 / 1.5f, 5e-6f);
	// With near 1 and far 5000, this is (far + near) / (near - far) = 5001 / -4999, and element 14
	// is 2 * far * near / (near - far) = 10000 / -4999.
	EXPECT_FLOAT_EQ(m[10], -1.00040008f);
	EXPECT_FLOAT_EQ(m[14], -2.00040008f);
	EXPECT_EQ(m[11], -1.0f);
	for (int i : {1, 2, 3, 4, 6, 7, 8, 9, 12, 13, 15})
		EXPECT_EQ(m[i], 0.0f) << i;
	// The same projection the frame's touch lines use.
	g_game.UpdateViewAndProjection();
	for (int i = 0; i < 16; ++i)
		EXPECT_EQ(m[i], s_pfProjectionMatrix[i]) << i;
}

// The zoom blends in degrees: halfway from 105 to 80 is 92.5, and tan(46.25 degrees) is 1.0446136.
// Without a camera the configured 90 is ignored and 105 is used.
INSTANTIATE_TEST_SUITE_P(Views, GameSetPerspective,
	::testing::Values(PerspectiveCase{"Follow", 2, 0.0f, 105.0f, 1.150988f},
		PerspectiveCase{"Wide", 6, 0.0f, 105.0f, 0.699459f},
		PerspectiveCase{"IntroZoom", 4, 1.0f, 105.0f, 1.787627f},
		PerspectiveCase{"IntroZoomFollow", 1, 1.0f, 105.0f, 1.787627f},
		PerspectiveCase{"ConfiguredInViewZero", 0, 0.0f, 90.0f, 1.0f / (0.6666667f * 1.0f)},
		PerspectiveCase{"NoCamera", -1, 0.0f, 90.0f, 1.150988f},
		PerspectiveCase{"HalfZoom", 3, 0.5f, 105.0f, 1.0f / (0.6666667f * 1.0446136f)}));

TEST_F(GameView, PerspectiveReachesFurtherInFarParksAndKeepsTheTabletsShape)
{
	const int32_t nWorld = g_eCurrentWorld;
	int nFarPark = -1;
	for (int w = 0; w < k_nNumWorlds && nFarPark < 0; ++w)
		if (g_pWorldInfo[w].nFlags & k_nWorldFlagFarView)
			nFarPark = w;
	ASSERT_GE(nFarPark, 0);
	g_eCurrentWorld = nFarPark;
	g_pCamera->nView = 2;
	g_game.SetPerspective();
	const float* m = MatrixStack_GetTop(eMatrixStack_Projection);
	// Far parks move the far plane from 5000 to 12000; the near plane stays at 1.
	EXPECT_FLOAT_EQ(m[10], 12001.0f / -11999.0f);
	EXPECT_FLOAT_EQ(m[14], 24000.0f / -11999.0f);
	g_eCurrentWorld = nWorld;

	const int32_t nWidth = g_game.nFramebufferWidth;
	const int32_t nHeight = g_game.nFramebufferHeight;
	const int32_t nKind = g_game.nDeviceKind;
	g_game.nFramebufferWidth = 768;
	g_game.nFramebufferHeight = 1024;
	g_game.nDeviceKind = k_nDeviceKindTablet;
	g_game.SetPerspective();
	// The pointer taken earlier still reads the new matrix, because SetPerspective overwrites the
	// same stack entry. The ratio is now 768/1024 = 0.75, so element 0 drops from 1.150988 to
	// 1.0231.
	EXPECT_NEAR(m[0], 1.023100f, 2e-6f);
	EXPECT_NEAR(m[5], 1.023100f * 768.0f / 1024.0f, 2e-6f);
	g_game.nFramebufferWidth = nWidth;
	g_game.nFramebufferHeight = nHeight;
	g_game.nDeviceKind = nKind;
}

TEST_F(GameView, TheFarEndOfATouchLineProjectsBackOntoTheTouch)
{
	const float W = float(g_touchPanel.nWidth);
	const float H = float(g_touchPanel.nHeight);
	for (int nView : {0, 5})
	{
		// The wide views look through the lens of a scene target.
		FrameBufferObject buffer;
		buffer.nWidth = 320;
		buffer.nHeight = 480;
		SceneTarget target;
		target.pFrameBuffer = &buffer;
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
			// Pixels become -1 to 1 across the screen, with y flipped because touch rows count
			// downwards: row 0 is 1 and row H is -1.
			EXPECT_NEAR(s.x, 2.0f * p[0] / W - 1.0f, 1e-4f) << nView;
			EXPECT_NEAR(s.y, 1.0f - 2.0f * p[1] / H, 1e-4f) << nView;
		}
		g_game.pSceneTarget = nullptr;
		target.pFrameBuffer = nullptr;
	}
}

TEST_F(GameView, BeforeAnyProjectionTheLinesAreEmptyAndAPressMisses)
{
	scenario.Run({}, 20);
	// The pixel is taken before the matrix is zeroed, so the press is aimed at the deck and can
	// miss only for want of a projection.
	const VL::Vec2 p = scenario.Pixel(ScenarioTarget::Board(k_v3DeckCentre));
	for (float& f : s_pfProjectionMatrix)
		f = 0.0f;
	VL::Vec3 v3Start;
	VL::Vec3 v3End;
	EXPECT_FALSE(g_game.GetWorldSpaceMouseClickCollisionTestLine2(0.1f, 0.1f, v3Start, v3End));
	// On failure both ends are still written, as one and the same point.
	EXPECT_EQ(v3Start, v3End);
	g_game.OnScreenPressed(int(p.x), int(p.y), 0, -1.0f);
	EXPECT_EQ(g_durorTouchPosFirst.nTouch, 0);
	EXPECT_EQ(g_durorTouchPosFirst.eKind, 0);
}

}
