/*
 * Checks the off-screen buffer that the scene can be drawn into and the pass that puts it on the
 * screen, either as a plain quad or through a lens grid. The first tests need no GL context: they
 * cover the rules for the scale, the lens views and the filter, and the vertices and indices of
 * the grid. The drawing tests then follow the working order: Initialise makes the buffer, Begin
 * binds it and rebuilds it if the scale has changed, blocks of colour stand in for a scene, and
 * End draws the result to the screen.
 */
#include "game/render/SceneTarget.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "media/FrameBufferObject.h"
#include "media/MatrixStack.h"
#include "platform/Folders.h"
#include "support/GLTest.h"
#include "support/TempFolders.h"
#include "support/TestBuild.h"

namespace
{

struct ScaleCase
{
	float fRenderScale;
	int nView;
	float fScale;
};

// Scales of 0.4 and 0.6 become 0.45 and 0.56, while 0.5 and 1.0 stay as they are. Views 6 and 7
// then multiply by 1.5, so 0.6 in view 7 gives 0.56 * 1.5 = 0.84. Views 4 and 5 use the lens
// without enlarging the buffer, and -1 stands for no view.
const ScaleCase k_pScaleCases[] = {
	{1.0f, 0, 1.0f},
	{0.4f, 0, 0.45f},
	{0.6f, 2, 0.56f},
	{0.4f, 6, 0.675f},
	{1.0f, 6, 1.5f},
	{0.6f, 7, 0.84f},
	{1.0f, 4, 1.0f},
	{1.0f, 5, 1.0f},
	{0.4f, 5, 0.45f},
	{0.5f, -1, 0.5f},
};

TEST(SceneTargetScale, FollowsTheRenderScaleAndTheView)
{
	for (const ScaleCase& c : k_pScaleCases)
		EXPECT_NEAR(SceneTarget_Scale(c.fRenderScale, c.nView), c.fScale, 1e-6f)
			<< "render scale " << c.fRenderScale << " view " << c.nView;
}

// Views 3 and 8 lie just outside the range on either side, so an error of one at either end shows
// up.
TEST(SceneTargetScale, OnlyTheWideViewsLookThroughTheLens)
{
	for (int nView = 0; nView <= 8; ++nView)
		EXPECT_EQ(SceneTarget_IsLensView(nView), nView >= 4 && nView <= 7) << nView;
}

struct UpscaleCase
{
	float fScale;
	bool bLens;
	GLint nFilter;
};

TEST(SceneTargetUpscale, OnlyAStraightHalfScaleBufferIsReadNearest)
{
	const UpscaleCase k_pCases[] = {
		{0.5f, false, GL_NEAREST},
		{0.5f, true, GL_LINEAR},
		{0.56f, false, GL_LINEAR},
		{0.45f, false, GL_LINEAR},
		{0.75f, true, GL_LINEAR},
		{1.0f, false, GL_LINEAR},
		{1.5f, true, GL_LINEAR},
	};
	for (const UpscaleCase& c : k_pCases)
		EXPECT_EQ(SceneTarget_UpscaleFilter(c.fScale, c.bLens), c.nFilter) << c.fScale << " lens " << c.bLens;
	// The render scale 0.5 is what gives a buffer of exactly half the screen.
	EXPECT_EQ(SceneTarget_UpscaleFilter(SceneTarget_Scale(0.5f, 0), false), GL_NEAREST);
}

class LensGrid : public ::testing::Test
{
protected:
	void Build(float fAspect) { SceneTarget_BuildLensGrid(fAspect, pfVertices, pnIndices); }
	// The grid has 20 vertices to a row, each with four floats: position x, y and then texture u,
	// v. Vertex (10, 10) is number 210 and starts at float 840.
	const float* Vertex(int i, int j) const { return pfVertices + (20 * j + i) * 4; }

	float pfVertices[SceneTarget::k_nLensVertices * 4] = {};
	uint16_t pnIndices[SceneTarget::k_nLensIndices] = {};
};

// The lens may move the other points but must leave the corners in place at any aspect, or the
// picture would not reach the corners of the screen. Texture coordinates are compared exactly
// because the ends of the grid are exactly 0 and 1.
TEST_F(LensGrid, KeepsTheCornersAtTheCornersOfTheScreen)
{
	EXPECT_EQ(SceneTarget::k_nLensVertices, 400);
	EXPECT_EQ(SceneTarget::k_nLensIndices, 796);
	for (float fAspect : {0.5625f, 1.0f, 1.7777f})
	{
		Build(fAspect);
		for (int j : {0, 19})
			for (int i : {0, 19})
			{
				const float* p = Vertex(i, j);
				EXPECT_NEAR(p[0], i == 0 ? -1.0f : 1.0f, 2e-6f) << fAspect;
				EXPECT_NEAR(p[1], j == 0 ? -1.0f : 1.0f, 2e-6f) << fAspect;
				EXPECT_EQ(p[2], i == 0 ? 0.0f : 1.0f);
				EXPECT_EQ(p[3], j == 0 ? 0.0f : 1.0f);
			}
	}
}

TEST_F(LensGrid, MagnifiesTheCentreAndBendsTheEdgesInward)
{
	const float fAspect = 135.0f / 240.0f;
	Build(fAspect);
	// The vertices nearest the centre sit at a nineteenth of a step from it: their magnification is
	// the centre's within a fraction of a percent.
	const float* p = Vertex(10, 10);
	// Vertex 10 starts at -1 + 10 * 2 / 19 = 1/19, so dividing its new position by 1/19 gives the
	// magnification, expected to be about 1.803 on both axes.
	EXPECT_NEAR(p[1] / (1.0f / 19.0f), 1.2018504f * 1.5f, 0.01f);
	EXPECT_NEAR(p[0] / (1.0f / 19.0f), 1.2018504f * 1.5f, 0.01f);
	EXPECT_NEAR(p[2], 10.0f / 19.0f, 1e-6f);
	// Only the corners are kept: the middle of a side is pushed off the screen.
	const float* q = Vertex(19, 10);
	EXPECT_GT(q[0], 1.0f);
	// Half way out along the middle row a point lands beyond where it was, but less than 1.80 times.
	const float* m = Vertex(14, 10);
	// This is 9/19, about 0.474, so the moved point must lie between about 0.568 and 0.853.
	const float fSource = -1.0f + 14.0f * 2.0f / 19.0f;
	EXPECT_GT(m[0], fSource * 1.2f);
	EXPECT_LT(m[0], fSource * 1.8f);
}

// Each of the 19 bands takes 40 indices, and each of the 18 joins adds two more: 760 + 36 = 796. A
// join repeats the last vertex of one band and the first of the next, which makes triangles
// without area. A band and its join come to 42 indices, an even number, so the winding is the same
// in every band.
TEST_F(LensGrid, IsOneStripOfBandsJoinedByRepeatedVertices)
{
	Build(1.0f);
	std::vector<uint16_t> expected;
	for (int k = 0; k < 19; ++k)
	{
		if (k > 0)
			expected.push_back(uint16_t(20 * k));
		for (int i = 0; i < 20; ++i)
		{
			expected.push_back(uint16_t(20 * k + i));
			expected.push_back(uint16_t(20 * k + i + 20));
		}
		if (k < 18)
			expected.push_back(uint16_t(20 * k + 39));
	}
	ASSERT_EQ(expected.size(), 796u);
	EXPECT_EQ(std::vector<uint16_t>(pnIndices, pnIndices + 796), expected);
	// The first join: 39 ends band 0 and is repeated here, then 20 is given twice to start band 1.
	EXPECT_EQ(pnIndices[40], 39);
	EXPECT_EQ(pnIndices[41], 20);
	EXPECT_EQ(pnIndices[795], 399);
}

// The scene target over a 135 x 240 framebuffer (a phone at an eighth of its size).
class SceneTargetDrawing : public GLTest
{
public:
	SceneTargetDrawing() : GLTest(k_nWidth, k_nHeight) {}

protected:
	static constexpr int k_nWidth = 135;
	static constexpr int k_nHeight = 240;

	// The target's quad is drawn with a built shader; the shader cache would keep a failed program
	// for every later test.
	void SetUp() override
	{
		GLTest::SetUp();
		Folders_Set(temp.sDocuments.c_str(), temp.sCaches.c_str(), TestBuild_BinaryDir());
	}

	void TearDown() override
	{
		// The member's destructor runs only after TearDown, so the GL objects are released here,
		// before GLTest tears down.
		sceneTarget.Finalise();
		glDisable(GL_SCISSOR_TEST);
		glDisable(GL_CULL_FACE);
		GLTest::TearDown();
	}

	bool Begin(float fRenderScale, int nView)
	{
		return sceneTarget.Begin(k_nWidth, k_nHeight, fRenderScale, nView, pfClear);
	}

	// A block of colour in the scene buffer.
	static void Fill(int x, int y, int w, int h, float r, float g, float b)
	{
		// A clear obeys the scissor box, so this paints a rectangle without any shader. It goes to
		// whichever framebuffer is bound: the scene buffer between Begin and End, the screen
		// otherwise. The scissor test must be off again afterwards, or later clears and draws
		// would be cut to this box.
		glEnable(GL_SCISSOR_TEST);
		glScissor(x, y, w, h);
		glClearColor(r, g, b, 1.0f);
		glClear(GL_COLOR_BUFFER_BIT);
		glDisable(GL_SCISSOR_TEST);
	}

	// Rows of the screen's middle column that show red.
	int RedRowsInColumn(int x) const
	{
		int nRows = 0;
		for (int y = 0; y < k_nHeight; ++y)
			nRows += ReadPixel(x, y).r > 128 ? 1 : 0;
		return nRows;
	}

	static GLint Bound(GLenum nBinding)
	{
		GLint n = 0;
		glGetIntegerv(nBinding, &n);
		return n;
	}

	TempFolders temp;
	SceneTarget sceneTarget;
	// Blue, so that untouched parts of the scene can be told from the red, green, yellow and
	// magenta blocks that the tests paint.
	const float pfClear[4] = {0.0f, 0.0f, 1.0f, 1.0f};
};

TEST_F(SceneTargetDrawing, StartUpBuildsTheBufferForTheRenderScaleWithoutAView)
{
	ASSERT_TRUE(sceneTarget.Initialise(k_nWidth, k_nHeight, 0.6f, false));
	ASSERT_NE(sceneTarget.pFrameBuffer, nullptr);
	EXPECT_FLOAT_EQ(sceneTarget.fScale, 0.56f);
	// Sizes are truncated: 135 * 0.56 = 75.6 gives 75 and 240 * 0.56 = 134.4 gives 134.
	EXPECT_EQ(sceneTarget.pFrameBuffer->nWidth, int(135 * 0.56f));
	EXPECT_EQ(sceneTarget.pFrameBuffer->nHeight, int(240 * 0.56f));

	// At full scale too: the lens views need it.
	SceneTarget full;
	ASSERT_TRUE(full.Initialise(k_nWidth, k_nHeight, 1.0f, true));
	EXPECT_EQ(full.pFrameBuffer->nWidth, k_nWidth);
	EXPECT_EQ(full.bHighEnd, 1);
	EXPECT_TRUE(full.pFrameBuffer->bMultisample) << "a high-end device draws the scene with 4 samples";
	EXPECT_EQ(full.pFrameBuffer->nSamples, 4);
	EXPECT_FALSE(sceneTarget.pFrameBuffer->bMultisample);
}

// Buffers are told apart by their address, and each comparison is made before a change of scale
// can replace the buffer. Every Begin that succeeds is paired with an End, which returns drawing
// to the screen.
TEST_F(SceneTargetDrawing, RebuildsOnlyWhenTheScaleChanges)
{
	ASSERT_TRUE(sceneTarget.Initialise(k_nWidth, k_nHeight, 1.0f, false));
	const FrameBufferObject* pStartUp = sceneTarget.pFrameBuffer;

	ASSERT_TRUE(Begin(1.0f, 4));
	EXPECT_EQ(sceneTarget.pFrameBuffer, pStartUp) << "views 4 and 5 keep the start-up buffer";
	EXPECT_EQ(Bound(GL_FRAMEBUFFER_BINDING), GLint(sceneTarget.pFrameBuffer->nFramebuffer));
	GLint pnViewport[4] = {};
	glGetIntegerv(GL_VIEWPORT, pnViewport);
	EXPECT_EQ(pnViewport[2], k_nWidth);
	EXPECT_EQ(pnViewport[3], k_nHeight);
	sceneTarget.End(k_nWidth, k_nHeight, true);
	ASSERT_TRUE(Begin(1.0f, 5));
	EXPECT_EQ(sceneTarget.pFrameBuffer, pStartUp);
	sceneTarget.End(k_nWidth, k_nHeight, true);

	ASSERT_TRUE(Begin(1.0f, 6));
	const FrameBufferObject* pWide = sceneTarget.pFrameBuffer;
	// 135 * 1.5 = 202.5 is truncated to 202.
	EXPECT_EQ(pWide->nWidth, int(135 * 1.5f));
	EXPECT_EQ(pWide->nHeight, 360);
	EXPECT_FLOAT_EQ(sceneTarget.fScale, 1.5f);
	sceneTarget.End(k_nWidth, k_nHeight, true);
	ASSERT_TRUE(Begin(1.0f, 7));
	EXPECT_EQ(sceneTarget.pFrameBuffer, pWide);
	sceneTarget.End(k_nWidth, k_nHeight, true);

	ASSERT_TRUE(Begin(0.4f, 6));
	// Truncated: 0.675 as the float the scale rule gives.
	const float s = SceneTarget_Scale(0.4f, 6);
	EXPECT_EQ(sceneTarget.pFrameBuffer->nWidth, int(135 * s));
	EXPECT_EQ(sceneTarget.pFrameBuffer->nHeight, int(240 * s));
	// 240 * 0.675 is 162, but as floats the product can fall just below it and truncate to 161,
	// hence the margin of one.
	EXPECT_NEAR(sceneTarget.pFrameBuffer->nHeight, 162, 1);
	sceneTarget.End(k_nWidth, k_nHeight, true);
}

// A failed rebuild must keep the old buffer and its scale together, since a new scale beside an
// old buffer would make the next Begin skip the rebuild. View 6 asks for 1.5 instead of the
// current 1.0, which forces the attempt.
TEST_F(SceneTargetDrawing, ABufferGLRefusesLeavesTheScaleAndBindsNothing)
{
	ASSERT_TRUE(sceneTarget.Initialise(k_nWidth, k_nHeight, 1.0f, false));
	const FrameBufferObject* pStartUp = sceneTarget.pFrameBuffer;
	const GLint nScreen = Bound(GL_FRAMEBUFFER_BINDING);
	// A framebuffer far beyond any texture size GL allows.
	EXPECT_FALSE(sceneTarget.Begin(1 << 20, 1 << 20, 1.0f, 6, pfClear));
	EXPECT_FLOAT_EQ(sceneTarget.fScale, 1.0f);
	EXPECT_EQ(sceneTarget.pFrameBuffer, pStartUp);
	EXPECT_EQ(Bound(GL_FRAMEBUFFER_BINDING), nScreen);

	// Without any buffer the record still answers: nothing to draw from.
	SceneTarget empty;
	EXPECT_FALSE(empty.Initialise(0, 0, 1.0f, false));
	EXPECT_EQ(empty.pFrameBuffer, nullptr);
	EXPECT_FLOAT_EQ(empty.fScale, 0.0f);
	// End must cope with a target that never got a buffer and leave the framebuffer binding as it
	// was.
	empty.End(k_nWidth, k_nHeight, false);
	EXPECT_EQ(Bound(GL_FRAMEBUFFER_BINDING), nScreen);
}

TEST_F(SceneTargetDrawing, TheQuadPutsThePictureBackUnchanged)
{
	ASSERT_TRUE(sceneTarget.Initialise(k_nWidth, k_nHeight, 1.0f, false));
	ASSERT_TRUE(Begin(1.0f, 0));
	EXPECT_EQ(ReadPixel(3, 3), (Rgba{0, 0, 0, 255})) << "the screen is untouched while the scene is drawn elsewhere";
	Fill(0, 0, 10, 10, 1.0f, 0.0f, 0.0f);
	Fill(100, 200, 35, 40, 0.0f, 1.0f, 0.0f);
	Fill(60, 110, 9, 17, 1.0f, 1.0f, 0.0f);
	// Culling is switched on before End because the quad has to appear even then; if it were
	// culled, the screen would not match the buffer.
	glEnable(GL_CULL_FACE);
	sceneTarget.End(k_nWidth, k_nHeight, false);

	// The buffer's own texture is the reference, so the comparison finds any shift, flip or
	// scaling in the quad. The blocks differ in place, size and colour, so that a mirrored picture
	// could not match.
	const std::vector<Rgba> scene = GLTest_ReadTexture(sceneTarget.pFrameBuffer->nTexture, k_nWidth, k_nHeight);
	const std::vector<Rgba> screen = ReadPixels();
	ASSERT_EQ(scene.size(), screen.size());
	int nDifferent = 0;
	for (size_t i = 0; i < scene.size(); ++i)
		nDifferent += PixelNear(screen[i], scene[i], 2) ? 0 : 1;
	EXPECT_EQ(nDifferent, 0);
	EXPECT_TRUE(PixelNear(ReadPixel(64, 118), Rgba{255, 255, 0, 255}));
	EXPECT_TRUE(PixelNear(ReadPixel(30, 50), Rgba{0, 0, 255, 255}));
}

// The window's last frame never shows through: the plain quad, drawn with no colour clear before
// it, covers every pixel, and so does the lens.
TEST_F(SceneTargetDrawing, NothingOfTheWindowsLastFrameShowsAround)
{
	ASSERT_TRUE(sceneTarget.Initialise(k_nWidth, k_nHeight, 0.5f, false));
	for (int nView : {0, 4, 6})
	{
		// The screen is filled with magenta before Begin. The scene holds only its blue clear
		// colour, so any magenta left after End is a pixel that the pass did not cover.
		Fill(0, 0, k_nWidth, k_nHeight, 1.0f, 0.0f, 1.0f);
		ASSERT_TRUE(Begin(0.5f, nView));
		sceneTarget.End(k_nWidth, k_nHeight, SceneTarget_IsLensView(nView));
		int nLeft = 0;
		for (const Rgba& pixel : ReadPixels())
			nLeft += pixel == Rgba{255, 0, 255, 255} ? 1 : 0;
		EXPECT_EQ(nLeft, 0) << "view " << nView;
	}
}

TEST_F(SceneTargetDrawing, AHalfScaleBufferShowsEachPixelAsABlockOfTwoByTwo)
{
	ASSERT_TRUE(sceneTarget.Initialise(k_nWidth, k_nHeight, 0.5f, false));
	ASSERT_TRUE(Begin(0.5f, 0));
	ASSERT_EQ(sceneTarget.pFrameBuffer->nHeight, k_nHeight / 2);
	// A checkerboard of single pixels, which any blending of neighbours would turn grey.
	for (int y = 0; y < 24; ++y)
		for (int x = 0; x < 24; ++x)
			Fill(x, y, 1, 1, (x + y) % 2 ? 1.0f : 0.0f, (x + y) % 2 ? 0.0f : 1.0f, 0.0f);
	sceneTarget.End(k_nWidth, k_nHeight, false);

	const int nBufferWidth = sceneTarget.pFrameBuffer->nWidth;
	const std::vector<Rgba> scene = GLTest_ReadTexture(sceneTarget.pFrameBuffer->nTexture, nBufferWidth, k_nHeight / 2);
	int nDifferent = 0;
	// The buffer is 67 pixels wide, a little under half of 135, so the columns slowly drift from
	// exact pairs: screen column 68 would read buffer column 33 instead of 34. The first 48
	// columns lie well before that point.
	for (int y = 0; y < 48; ++y)
		for (int x = 0; x < 48; ++x)
			nDifferent += ReadPixel(x, y) == scene[size_t(y / 2) * nBufferWidth + x / 2] ? 0 : 1;
	EXPECT_EQ(nDifferent, 0);
	// Even sums of x and y are green and odd ones red. Screen pixel (1, 1) comes from buffer pixel
	// (0, 0), green, and (3, 1) from (1, 0), red.
	EXPECT_EQ(ReadPixel(1, 1), (Rgba{0, 255, 0, 255}));
	EXPECT_EQ(ReadPixel(2, 0), (Rgba{255, 0, 0, 255}));
	EXPECT_EQ(ReadPixel(3, 1), (Rgba{255, 0, 0, 255}));
	EXPECT_EQ(ReadPixel(2, 2), (Rgba{0, 255, 0, 255}));

	// Through the lens the same buffer blends: the checkerboard's middle turns to mixed colours.
	ASSERT_TRUE(Begin(0.5f, 4));
	for (int y = 0; y < k_nHeight / 2; ++y)
		Fill(0, y, nBufferWidth, 1, y % 2 ? 1.0f : 0.0f, y % 2 ? 0.0f : 1.0f, 0.0f);
	sceneTarget.End(k_nWidth, k_nHeight, true);
	int nMixed = 0;
	// The buffer's rows alternate between pure red and pure green, so a pixel with more than 40 of
	// both can only come from blending two rows.
	for (int y = 100; y < 140; ++y)
	{
		const Rgba pixel = ReadPixel(k_nWidth / 2, y);
		nMixed += pixel.r > 40 && pixel.g > 40 ? 1 : 0;
	}
	EXPECT_GT(nMixed, 0);
}

TEST_F(SceneTargetDrawing, TheLensKeepsTheCornersAndMagnifiesTheCentre)
{
	ASSERT_TRUE(sceneTarget.Initialise(k_nWidth, k_nHeight, 1.0f, false));
	const int nModelViewTop = MatrixStack_GetTopIndex(eMatrixStack_ModelView);
	const int nProjectionTop = MatrixStack_GetTopIndex(eMatrixStack_Projection);
	ASSERT_TRUE(Begin(1.0f, 4));
	const float pfCorners[4][3] = {{1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 1}};
	const int pnCornerX[4] = {0, k_nWidth - 8, 0, k_nWidth - 8};
	const int pnCornerY[4] = {0, 0, k_nHeight - 8, k_nHeight - 8};
	for (int i = 0; i < 4; ++i)
		Fill(pnCornerX[i], pnCornerY[i], 8, 8, pfCorners[i][0], pfCorners[i][1], pfCorners[i][2]);
	// A spot of half height r = 5 rows about the centre row, across the middle columns.
	const int r = 5;
	// The spot fills rows 115 to 124, ten in all, and its columns 60 to 75 include the middle
	// column 67, where the rows are counted after the lens.
	Fill(60, 120 - r, 16, 2 * r, 1.0f, 0.0f, 0.0f);
	sceneTarget.End(k_nWidth, k_nHeight, true);

	for (int i = 0; i < 4; ++i)
	{
		const int x = pnCornerX[i] == 0 ? 0 : k_nWidth - 1;
		const int y = pnCornerY[i] == 0 ? 0 : k_nHeight - 1;
		const Rgba expected{uint8_t(pfCorners[i][0] * 255), uint8_t(pfCorners[i][1] * 255),
			uint8_t(pfCorners[i][2] * 255), 255};
		// The tolerance is wide because the lens reads linearly and may mix in a little of the
		// blue around the 8 x 8 block.
		EXPECT_TRUE(PixelNear(ReadPixel(x, y), expected, 40)) << "corner " << i;
	}
	const int nRows = RedRowsInColumn(67);
	// Ten rows magnified by about 1.803 give 18, with two rows allowed for the blended edges.
	EXPECT_NEAR(float(nRows), 2.0f * 1.2018504f * 1.5f * float(r), 2.0f);

	// Back to the frame's convention.
	EXPECT_EQ(Bound(GL_CURRENT_PROGRAM), 0);
	EXPECT_EQ(Bound(GL_ARRAY_BUFFER_BINDING), 0);
	EXPECT_EQ(Bound(GL_ELEMENT_ARRAY_BUFFER_BINDING), 0);
	EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
	GLboolean bDepthWrites = GL_FALSE;
	glGetBooleanv(GL_DEPTH_WRITEMASK, &bDepthWrites);
	EXPECT_TRUE(bDepthWrites);
	// The stack tops must be back at the values read before Begin: a push without its pop would
	// add a level with every frame.
	EXPECT_EQ(MatrixStack_GetMode(), eMatrixStack_ModelView);
	EXPECT_EQ(MatrixStack_GetTopIndex(eMatrixStack_ModelView), nModelViewTop);
	EXPECT_EQ(MatrixStack_GetTopIndex(eMatrixStack_Projection), nProjectionTop);
}

}
