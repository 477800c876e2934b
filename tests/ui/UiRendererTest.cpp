/*
 * Drives the batching quad renderer through its public fields: a test queues quads, then either
 * reads the raw vertex bytes back from the buffer or flushes and reads pixels of the target.
 * Queued vertices, the current texture, mask and shader all stay in the renderer between calls.
 * Tests that point it at textures on their own stack therefore put null back before those go out
 * of scope. Font flushes are seen only through a callback that adds to a counter in the fixture.
 */
#include "ui/UiRenderer.h"

#include "media/MatrixStack.h"
#include "media/Texture.h"
#include "platform/Folders.h"
#include "support/GLTest.h"
#include "support/TempFolders.h"
#include "support/TestBuild.h"

#include <cmath>
#include <cstring>

namespace
{

// Must match the renderer's packed layout byte for byte: six floats and four colour bytes make 28
// bytes, and ReadVertex ties that size to the stride at compile time.
struct Vertex
{
	float x, y, u, v, mu, mv;
	uint8_t pnColour[4];
};

// Quads take four vertices each in the order they were queued, so vertex 7 is the last corner of
// the second quad. The index is not checked against nQueuedVertices. Copying out avoids reading
// floats through a byte pointer.
Vertex ReadVertex(const UiRenderer& renderer, int n)
{
	Vertex vertex;
	static_assert(sizeof(Vertex) == UiRenderer::k_nStride);
	memcpy(&vertex, renderer.quadBuffer.pVertexData + n * UiRenderer::k_nStride, sizeof vertex);
	return vertex;
}

// The renderer hands pFlushFontsUser back untyped, so the pointer set beside this callback has to
// be that of an int.
void CountFontFlushes(void* pUser)
{
	++*static_cast<int*>(pUser);
}

const UiColour k_white = {1, 1, 1, 1};

}

// Each test has the renderer's GL objects made afresh, and a projection of UI units onto the 64 x 64
// target's pixels, y downwards.
class UiRendererTest : public GLTest
{
protected:
	void SetUp() override
	{
		GLTest::SetUp();
		Folders_Set(temp.sDocuments.c_str(), temp.sCaches.c_str(), TestBuild_BinaryDir());
		ASSERT_TRUE(renderer.CreateResources());
		renderer.pfnFlushFonts = CountFontFlushes;
		renderer.pFlushFontsUser = &nFontFlushes;
		// The matrix stack is reached through free functions, so matrices left by an earlier test
		// are cleared before the projection is set.
		MatrixStack_Reset();
		MatrixStack_MatrixMode(k_nMatrixModeProjection);
		// Bottom is given as 64 and top as 0, which turns y downwards. UI row 0 lands on the top
		// pixel row, which ReadPixel counts as row 63.
		MatrixStack_Orthof(0.0f, 64.0f, 64.0f, 0.0f, -1.0f, 1.0f);
		MatrixStack_MatrixMode(k_nMatrixModeModelView);
	}

	void TearDown() override
	{
		// Released before the base class tears down, since these are GL objects.
		renderer.ReleaseResources();
		GLTest::TearDown();
	}

	// The colour goes to all four corners and no mask is passed, so texture coordinates depend
	// only on whether a current texture is set.
	void Quad(const UiRectangle& rect, float fAngle = 0.0f, const UiColour& colour = k_white)
	{
		renderer.DrawRectangle(rect, fAngle, &image, nullptr, {0, 0, 1, 1}, colour, colour, colour, colour);
	}

	TempFolders temp;
	UiRenderer renderer;
	UiTexture image = {1, 0, 0, 1, 1};
	int nFontFlushes = 0;
};

TEST_F(UiRendererTest, StartsWithTheDefaultsTheUiManagerReplaces)
{
	UiRenderer fresh;
	EXPECT_EQ(fresh.nUiWidth, 1024);
	EXPECT_EQ(fresh.nUiHeight, 768);
	EXPECT_EQ(fresh.pCurrentShader, nullptr);
	EXPECT_EQ(fresh.GetClipRectangle(), nullptr);
	EXPECT_EQ(&UiRenderer::GetInstance(), &UiRenderer::GetInstance());
	// Creating the resources already leaves the plain shader current, so a caller need not choose
	// one before the first quad.
	EXPECT_EQ(renderer.pCurrentShader, renderer.pPlainShader);
	for (UiShader* pShader : {renderer.pPlainShader, renderer.pMaskedShader, renderer.pFadeShader, renderer.pMaskedFadeShader})
	{
		GLint nLinked = GL_FALSE;
		glGetProgramiv(pShader->nProgram, GL_LINK_STATUS, &nLinked);
		EXPECT_EQ(nLinked, GL_TRUE);
	}
	EXPECT_GE(renderer.pFadeShader->nTopLocation, 0);
	EXPECT_GE(renderer.pMaskedFadeShader->nBottomLocation, 0);
	// GL answers -1 for a name that is not active in a program: the plain shader has no fade band
	// to set.
	EXPECT_EQ(renderer.pPlainShader->nTopLocation, -1);
}

// The expected corners in queue order for a 10 x 20 rectangle at the origin, turned by fAngle
// radians about its centre.
struct CornerCase
{
	const char* szName;
	float fAngle;
	float pfX[4];
	float pfY[4];
};

class UiRendererCorners : public UiRendererTest, public ::testing::WithParamInterface<CornerCase> {};

TEST_P(UiRendererCorners, GoTopLeftBottomLeftTopRightBottomRight)
{
	const CornerCase& c = GetParam();
	Quad({0, 0, 10, 20}, c.fAngle);
	ASSERT_EQ(renderer.nQueuedVertices, 4u);
	for (int n = 0; n < 4; ++n)
	{
		const Vertex vertex = ReadVertex(renderer, n);
		EXPECT_NEAR(vertex.x, c.pfX[n], 1e-4f) << n;
		EXPECT_NEAR(vertex.y, c.pfY[n], 1e-4f) << n;
	}
}

// In the quarter turn an offset (x, y) from the centre becomes (y, -x). The bottom-left offset
// (-5, 10) becomes (10, 5), which puts the second corner at (15, 15).
INSTANTIATE_TEST_SUITE_P(UiRenderer, UiRendererCorners, ::testing::Values(
	CornerCase{"Upright", 0.0f, {0, 0, 10, 10}, {0, 20, 0, 20}},
	// Centre (5, 10); the top-left offset (-5, -10) becomes (-10, 5).
	CornerCase{"QuarterTurn", 1.5707964f, {-5, 15, -5, 15}, {15, 15, 5, 5}},
	CornerCase{"HalfTurn", 3.14159265f, {10, 10, 0, 0}, {20, 0, 20, 0}}),
	[](const ::testing::TestParamInfo<CornerCase>& info) { return std::string(info.param.szName); });

TEST_F(UiRendererTest, WritesTheVertexBytesOfAQuad)
{
	Texture atlas;
	atlas.nWidth = 256;
	atlas.nHeight = 128;
	renderer.pCurrentTexture = &atlas;
	const UiColour topLeft = {1.0f, 0.5f, 0.0f, 1.0f}, bottomLeft = {0.0f, 0.0f, 1.0f, 0.25f};
	const UiColour topRight = {2.0f, -1.0f, 0.999f, 0.0f}, bottomRight = {0.1f, 0.2f, 0.3f, 0.4f};
	// The source rectangle is in texels of the current texture: u runs from 64 / 256 = 0.25 to (64
	// + 128) / 256 = 0.75, v from 32 / 128 = 0.25 to (32 + 64) / 128 = 0.75.
	renderer.DrawRectangle({4, 8, 16, 32}, 0.0f, &image, nullptr, {64, 32, 128, 64}, topLeft, bottomLeft, topRight,
		bottomRight);
	const Vertex v0 = ReadVertex(renderer, 0), v1 = ReadVertex(renderer, 1), v2 = ReadVertex(renderer, 2),
				 v3 = ReadVertex(renderer, 3);
	EXPECT_FLOAT_EQ(v0.u, 0.25f);
	EXPECT_FLOAT_EQ(v0.v, 0.25f);
	EXPECT_FLOAT_EQ(v1.v, 0.75f);
	EXPECT_FLOAT_EQ(v2.u, 0.75f);
	EXPECT_FLOAT_EQ(v3.u, 0.75f);
	EXPECT_FLOAT_EQ(v3.v, 0.75f);
	EXPECT_EQ(v0.mu, 0.0f);   // no mask current
	// Channels are truncated: 1.0 is 255, 0.5 is 127; out-of-range values are held to the byte.
	EXPECT_EQ((std::vector<int>{v0.pnColour[0], v0.pnColour[1], v0.pnColour[2], v0.pnColour[3]}), (std::vector<int>{255, 127, 0, 255}));
	EXPECT_EQ((std::vector<int>{v1.pnColour[0], v1.pnColour[1], v1.pnColour[2], v1.pnColour[3]}), (std::vector<int>{0, 0, 255, 63}));
	// 2.0 is held to 255 and -1.0 to 0, while 0.999 * 255 = 254.7 drops to 254; rounding would
	// give 255.
	EXPECT_EQ((std::vector<int>{v2.pnColour[0], v2.pnColour[1], v2.pnColour[2], v2.pnColour[3]}), (std::vector<int>{255, 0, 254, 0}));
	EXPECT_EQ((std::vector<int>{v3.pnColour[0], v3.pnColour[1], v3.pnColour[2], v3.pnColour[3]}), (std::vector<int>{25, 51, 76, 102}));
	// Setting the count to zero drops the quad undrawn. The atlas has only a size here, no image
	// was ever created for it.
	renderer.nQueuedVertices = 0;
	renderer.pCurrentTexture = nullptr;
}

TEST_F(UiRendererTest, TextureCoordinatesNeedBothATextureArgumentAndACurrentTexture)
{
	Texture atlas;
	atlas.nWidth = atlas.nHeight = 64;
	// The last two numbers act as the right and bottom edges, not a width and height: the
	// bottom-left corner's mv is 48 / 64 = 0.75.
	const UiTexture mask = {1, 16, 16, 32, 48};
	renderer.DrawRectangle({0, 0, 8, 8}, 0.0f, &image, &mask, {0, 0, 64, 64}, k_white, k_white, k_white, k_white);
	// The bottom-right corner is the one to look at, because the top-left texture coordinate would
	// be 0 either way.
	EXPECT_EQ(ReadVertex(renderer, 3).u, 0.0f);   // no current texture
	EXPECT_EQ(ReadVertex(renderer, 3).mu, 0.0f);  // no current mask

	renderer.pCurrentTexture = &atlas;
	renderer.pCurrentMask = &atlas;
	renderer.DrawRectangle({0, 0, 8, 8}, 0.0f, nullptr, nullptr, {0, 0, 64, 64}, k_white, k_white, k_white, k_white);
	EXPECT_EQ(ReadVertex(renderer, 7).u, 0.0f);   // no texture argument
	EXPECT_EQ(ReadVertex(renderer, 7).mu, 0.0f);

	renderer.DrawRectangle({0, 0, 8, 8}, 0.0f, &image, &mask, {0, 0, 64, 64}, k_white, k_white, k_white, k_white);
	EXPECT_EQ(ReadVertex(renderer, 11).u, 1.0f);
	EXPECT_FLOAT_EQ(ReadVertex(renderer, 8).mu, 0.25f);
	EXPECT_FLOAT_EQ(ReadVertex(renderer, 9).mv, 0.75f);
	renderer.nQueuedVertices = 0;
	renderer.pCurrentTexture = renderer.pCurrentMask = nullptr;
}

TEST_F(UiRendererTest, DrawsTwoHundredFiftyFiveQuadsInOneCallAndFlushesBeforeTheNext)
{
	// A white texel, so that the quads show their vertex colour.
	Texture white;
	uint8_t pnWhite[4] = {255, 255, 255, 255};
	white.CreateTexture(Texture::Properties(), GL_RGBA, 1, 1, pnWhite);
	renderer.pCurrentTexture = &white;

	// 255 of the 256 cells of 4 x 4 pixels; the last cell stays black.
	const UiColour red = {1, 0, 0, 1};
	for (int n = 0; n < 255; ++n)
		Quad({(n % 16) * 4, (n / 16) * 4, 4, 4}, 0.0f, red);
	// 255 quads of four vertices each, all still waiting: filling the batch does not draw it.
	EXPECT_EQ(renderer.nQueuedVertices, 1020u);
	EXPECT_EQ(renderer.nDrawCalls, 0u);
	renderer.Flush(false);
	EXPECT_EQ(renderer.nDrawCalls, 1u);
	// The quads go out as one strip, joined by two extra indices between neighbours: 255 * 4 + 254
	// * 2 = 1528.
	EXPECT_EQ(renderer.nLastIndexCount, 1528);
	EXPECT_EQ(nFontFlushes, 0);

	int nRed = 0;
	for (int n = 0; n < 256; ++n)
	{
		// Samples the middle of cell n, with the row flipped because pixels are read from the
		// bottom.
		const Rgba pixel = ReadPixel((n % 16) * 4 + 2, 63 - ((n / 16) * 4 + 2));
		nRed += PixelNear(pixel, Rgba{255, 0, 0, 255}) ? 1 : 0;
	}
	EXPECT_EQ(nRed, 255);
	EXPECT_TRUE(PixelNear(ReadPixel(62, 1), Rgba{0, 0, 0, 255}));

	// The 256th quad of a batch flushes the 255 before it first, and the fonts with them.
	for (int n = 0; n < 256; ++n)
		Quad({0, 0, 4, 4});
	// One draw from the explicit flush above and one forced by the full batch; the last quad is
	// alone in the new batch.
	EXPECT_EQ(renderer.nDrawCalls, 2u);
	EXPECT_EQ(renderer.nQueuedVertices, 4u);
	EXPECT_EQ(nFontFlushes, 1);
	renderer.Flush(true);
	EXPECT_EQ(renderer.nLastIndexCount, 4);
	renderer.pCurrentTexture = nullptr;
}

// The font callback follows the argument and not the number of queued quads, but no draw call is
// spent on nothing.
TEST_F(UiRendererTest, AnEmptyFlushStillEndsTheFontBatchWhenAsked)
{
	renderer.Flush(false);
	EXPECT_EQ(nFontFlushes, 0);
	renderer.Flush(true);
	EXPECT_EQ(nFontFlushes, 1);
	EXPECT_EQ(renderer.nDrawCalls, 0u);
}

TEST_F(UiRendererTest, MaskedShaderCutsThePictureByTheMask)
{
	Texture white, mask;
	uint8_t pnWhite[4] = {255, 255, 255, 255};
	white.CreateTexture(Texture::Properties(), GL_RGBA, 1, 1, pnWhite);
	// Left half opaque, right half transparent.
	uint8_t pnMask[8] = {255, 255, 255, 255, 255, 255, 255, 0};
	// Nearest sampling keeps the two mask texels from blending into each other, so the cut at x =
	// 32 is sharp. Clamping keeps the outer edges from wrapping round to the other texel.
	Texture::Properties nearest;
	nearest.nMinFilter = nearest.nMagFilter = GL_NEAREST;
	nearest.nWrapS = nearest.nWrapT = GL_CLAMP_TO_EDGE;
	mask.CreateTexture(nearest, GL_RGBA, 2, 1, pnMask);
	renderer.pCurrentTexture = &white;
	renderer.pCurrentMask = &mask;
	renderer.SetCurrentShader(renderer.pMaskedShader);
	const UiTexture maskRect = {1, 0, 0, 2, 1};
	renderer.DrawRectangle({0, 0, 64, 64}, 0.0f, &image, &maskRect, {0, 0, 1, 1}, k_white, k_white, k_white, k_white);
	renderer.Flush(false);
	EXPECT_TRUE(PixelNear(ReadPixel(16, 32), Rgba{255, 255, 255, 255}));
	EXPECT_TRUE(PixelNear(ReadPixel(48, 32), Rgba{0, 0, 0, 255}));
	renderer.SetCurrentShader(renderer.pPlainShader);
	renderer.pCurrentTexture = renderer.pCurrentMask = nullptr;
}

TEST_F(UiRendererTest, FadeShaderFadesOutsideTheBand)
{
	Texture white;
	uint8_t pnWhite[4] = {255, 255, 255, 255};
	white.CreateTexture(Texture::Properties(), GL_RGBA, 1, 1, pnWhite);
	renderer.pCurrentTexture = &white;
	// The band's top lies above the target, so only its bottom edge can show in the picture.
	renderer.SetVerticalFadeBand(-40, 48);
	renderer.SetCurrentShader(renderer.pFadeShader);
	Quad({0, 0, 64, 64});
	renderer.Flush(false);
	// UI y 56 lies below the band (nothing), y 44 in its fading bottom edge, y 16 well inside.
	EXPECT_TRUE(PixelNear(ReadPixel(32, 63 - 56), Rgba{0, 0, 0, 255}));
	EXPECT_TRUE(PixelNear(ReadPixel(32, 63 - 16), Rgba{255, 255, 255, 255}));
	// Bounds on both sides show a partial fade at y 44 without fixing its exact slope.
	EXPECT_LT(ReadPixel(32, 63 - 44).r, 80);
	EXPECT_GT(ReadPixel(32, 63 - 44).r, 10);
	renderer.SetCurrentShader(renderer.pPlainShader);
	renderer.pCurrentTexture = nullptr;
}

// The pointer is fetched again after every push and pop, as each changes which rectangle is on
// top. An empty stack gives null.
TEST_F(UiRendererTest, ClipStackTopIsTheCurrentClipRectangle)
{
	renderer.PushClipRectangle({0, 0, 640, 960});
	renderer.PushClipRectangle({10, 20, 30, 40});
	ASSERT_NE(renderer.GetClipRectangle(), nullptr);
	EXPECT_EQ(renderer.GetClipRectangle()->x, 10);
	renderer.PopClipRectangle();
	EXPECT_EQ(renderer.GetClipRectangle()->width, 640);
	renderer.PopClipRectangle();
	EXPECT_EQ(renderer.GetClipRectangle(), nullptr);
	renderer.PopClipRectangle();   // one pop too many changes nothing
	EXPECT_EQ(renderer.GetClipRectangle(), nullptr);
}
