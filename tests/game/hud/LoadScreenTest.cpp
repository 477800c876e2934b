/*
 * Checks the loading picture by drawing it with g_game.RenderLogoScreen and reading the
 * framebuffer back. The fixture loads a test texture into g_loadScreen and gives g_game a shader
 * and a framebuffer size, then each test sets the fade, the reveal band or the game mode, renders,
 * and looks at pixels and at the values left behind. All of that lives in globals shared by the
 * whole test program, so the tear-down puts fixed values back before the GL fixture goes.
 */
#include "game/hud/LoadScreen.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/frame/Game.h"
#include "media/MatrixStack.h"
#include "media/Shader.h"
#include "platform/Folders.h"
#include "support/GLTest.h"
#include "support/TempFolders.h"
#include "support/TestBuild.h"
#include "world/World.h"

// The load-screen picture drawn over an 80 x 142 framebuffer (a 640 x 1136 phone at an eighth):
// a 1024 x 1024 texture whose 640 x 960 picture is red above blue, with green beyond it.
namespace
{

class LogoScreen : public GLTest
{
public:
	LogoScreen() : GLTest(80, 142) {}

protected:
	void SetUp() override
	{
		GLTest::SetUp();
		Folders_Set(temp.sDocuments.c_str(), temp.sCaches.c_str(), TestBuild_BinaryDir());
		std::vector<uint8_t> pixels(1024 * 1024 * 3);
		for (int y = 0; y < 1024; ++y)
			for (int x = 0; x < 1024; ++x)
			{
				uint8_t* p = &pixels[(size_t(y) * 1024 + x) * 3];
				// The first row uploaded lands at v = 0, and it belongs to the red half, so red at
				// the top of the screen proves the drawing pairs v = 0 with the top edge.
				const bool bPicture = x < 640 && y < 960;
				p[0] = bPicture && y < 480 ? 255 : 0;
				p[1] = bPicture ? 0 : 255;
				p[2] = bPicture && y >= 480 ? 255 : 0;
			}
		Texture::Properties properties;
		// Nearest filtering keeps the colours from mixing at the picture's border; a blend with
		// the green texels beside it could break the check that no green shows.
		properties.nMinFilter = properties.nMagFilter = GL_NEAREST;
		g_loadScreen.texture.CreateTexture(properties, GL_RGB, 1024, 1024, pixels.data());
		ASSERT_NE(g_loadScreen.texture.nId, Texture::k_nNoTexture);
		g_loadScreen.fRevealTop = 1.0f;
		g_loadScreen.fRevealBottom = 0.0f;
		g_game.pShaderTextured = new Shader;
		// The record is a new object filled by CopyFrom, not the cached shader itself, because
		// TearDown hands it to Shader_DeleteRecord.
		g_game.pShaderTextured->CopyFrom(Shader::GetCachedShader("", "shaders/xyz_uv.vert", "", "shaders/xyz_uv_ucolor.frag"));
		g_game.nFramebufferWidth = 80;
		g_game.nFramebufferHeight = 142;
		g_eGameMode = eGameModePlay;
		// The game's usual state around it.
		glEnable(GL_DEPTH_TEST);
		glEnable(GL_CULL_FACE);
		// White differs from both picture colours and from the transparent black of the screen's
		// own clear, so a pixel tells whether the function cleared.
		glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
		glClear(GL_COLOR_BUFFER_BIT);
	}
	void TearDown() override
	{
		g_loadScreen.texture.Release();
		g_loadScreen.fAlpha = 1.0f;
		g_loadScreen.fRevealTop = 0.6f;
		g_loadScreen.fRevealBottom = 0.4f;
		Shader_DeleteRecord(g_game.pShaderTextured);
		g_game.nFramebufferWidth = 0;
		g_game.nFramebufferHeight = 0;
		g_eGameMode = eGameModeStartUp;
		// A test may point this at a World on its own stack, so the pointer must not outlast that
		// test.
		g_pWorld = nullptr;
		glDisable(GL_DEPTH_TEST);
		glDisable(GL_CULL_FACE);
		GLTest::TearDown();
	}
	// Rows of the target (bottom up) that show the picture: red or blue.
	std::vector<int> PictureRows() const
	{
		std::vector<int> rows;
		for (int y = 0; y < 142; ++y)
		{
			// White also passes this test, so the rows mean something only after a draw at full
			// fade, which clears the background to black.
			const Rgba p = ReadPixel(40, y);
			if (p.r > 200 || p.b > 200)
				rows.push_back(y);
		}
		return rows;
	}

	TempFolders temp;
};

TEST_F(LogoScreen, AtFullFadeClearsThenCoversTheWidthAndTheShapeOfThePicture)
{
	g_loadScreen.fAlpha = 1.0f;
	const int nProjection = MatrixStack_GetTopIndex(eMatrixStack_Projection);
	const int nModelView = MatrixStack_GetTopIndex(eMatrixStack_ModelView);
	g_game.RenderLogoScreen();
	// 960 of 1136 rows: 120 of 142, centred.
	const std::vector<int> rows = PictureRows();
	ASSERT_FALSE(rows.empty());
	// 142 - 120 leaves 22 rows, 11 on each side, so the picture fills rows 11 to 130.
	EXPECT_NEAR(rows.front(), 11, 1);
	EXPECT_NEAR(rows.back(), 130, 1);
	EXPECT_EQ(rows.size(), size_t(rows.back() - rows.front() + 1));
	// The picture's top (red) is at the top of the screen; the rest of the screen is cleared.
	EXPECT_TRUE(PixelNear(ReadPixel(40, 120), Rgba{255, 0, 0, 255}));
	EXPECT_TRUE(PixelNear(ReadPixel(40, 20), Rgba{0, 0, 255, 255}));
	EXPECT_TRUE(PixelNear(ReadPixel(40, 3), Rgba{0, 0, 0, 0}));
	// Texels beyond the picture never show.
	for (const Rgba& p : ReadPixels())
		ASSERT_LT(p.g, 20);

	EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
	EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
	EXPECT_FALSE(glIsEnabled(GL_BLEND));
	// Starting at -1 keeps a query that writes nothing from passing as program 0.
	GLint nProgram = -1;
	glGetIntegerv(GL_CURRENT_PROGRAM, &nProgram);
	EXPECT_EQ(nProgram, 0);
	GLboolean bDepthWrites = GL_FALSE;
	glGetBooleanv(GL_DEPTH_WRITEMASK, &bDepthWrites);
	EXPECT_EQ(bDepthWrites, GL_TRUE);
	EXPECT_EQ(MatrixStack_GetTopIndex(eMatrixStack_Projection), nProjection);
	EXPECT_EQ(MatrixStack_GetTopIndex(eMatrixStack_ModelView), nModelView);
	EXPECT_EQ(MatrixStack_GetMode(), eMatrixStack_ModelView);
}

TEST_F(LogoScreen, HalfFadedItIsDrawnHalfOverTheScene)
{
	g_loadScreen.fAlpha = 0.5f;
	g_game.RenderLogoScreen();
	// Red is 255 in both layers and stays; green and blue are 0 over 255, giving 128. Alpha is
	// weighted by itself: 0.5 * 0.5 + 1 * 0.5 = 0.75, or 191.
	EXPECT_TRUE(PixelNear(ReadPixel(40, 120), Rgba{255, 128, 128, 191}, 8));
	EXPECT_TRUE(PixelNear(ReadPixel(40, 3), Rgba{255, 255, 255, 255})) << "not cleared";
}

TEST_F(LogoScreen, AParkLoadOpensTheBandFromTheMiddleInSeventeenFrames)
{
	g_loadScreen.fAlpha = 1.0f;
	g_eGameMode = eGameModeParkLoading;
	World world(0);
	g_pWorld = &world;
	// Before the park reads its files the band starts again every frame.
	g_game.RenderLogoScreen();
	g_game.RenderLogoScreen();
	EXPECT_FLOAT_EQ(g_loadScreen.fRevealTop, 0.54f);
	EXPECT_FLOAT_EQ(g_loadScreen.fRevealBottom, 0.46f);
	const std::vector<int> band = PictureRows();
	ASSERT_FALSE(band.empty());
	// The values left behind span 0.08 of 120 rows, nearly ten, yet at most four show: the picture
	// is drawn with the band as it was before the step.
	EXPECT_LE(band.size(), 4u);
	EXPECT_NEAR(band.front(), 71, 3);

	world.nLoadState = 2;
	// The last restarted frame counts as frame 1, so the loop draws seventeen more; the checks at
	// 17 and 18 pin the exact frame where the band is whole.
	for (int nFrame = 2; nFrame <= 18; ++nFrame)
	{
		g_game.RenderLogoScreen();
		if (nFrame == 17)
		{
			EXPECT_LE(PictureRows().size(), 118u) << "not yet whole";
		}
	}
	EXPECT_NEAR(PictureRows().size(), 120u, 1);
	EXPECT_EQ(g_loadScreen.fRevealTop, 1.0f);
	EXPECT_EQ(g_loadScreen.fRevealBottom, 0.0f);

	// Outside a load the band moves by 0.01 a frame.
	g_eGameMode = eGameModePlay;
	g_loadScreen.fRevealTop = 0.6f;
	g_loadScreen.fRevealBottom = 0.4f;
	g_game.RenderLogoScreen();
	EXPECT_FLOAT_EQ(g_loadScreen.fRevealTop, 0.61f);
	EXPECT_FLOAT_EQ(g_loadScreen.fRevealBottom, 0.39f);
}

TEST_F(LogoScreen, WithoutAPictureItOnlyClears)
{
	g_loadScreen.texture.Release();
	g_loadScreen.fAlpha = 1.0f;
	g_loadScreen.fRevealTop = 0.6f;
	g_game.RenderLogoScreen();
	EXPECT_TRUE(PixelNear(ReadPixel(40, 71), Rgba{0, 0, 0, 0}));
	// A drawn frame in play mode would have moved this to 0.61.
	EXPECT_EQ(g_loadScreen.fRevealTop, 0.6f);
}

}
