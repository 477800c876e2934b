/*
 * Checks the size, texture coordinates, colours and draw calls that image and label controls
 * produce. The shared fixture sets up a real font, a test manager and the atlas. The renderer is a
 * singleton, so its pointers and counters pass from one test to the next unless the fixture
 * handles them. Image tests read the renderer's queued vertices or count its draws. Label tests
 * compare the control's result with the font's own measurement, which depends on the scale
 * currently set in that font.
 */
#include "UiTestManager.h"

#include "media/MatrixStack.h"
#include "media/Texture.h"
#include "platform/Folders.h"
#include "support/FontQuads.h"
#include "support/GLTest.h"
#include "support/TempFolders.h"
#include "support/TestBuild.h"
#include "ui/UiControlImage.h"
#include "ui/UiControlLabel.h"
#include "ui/UiControlPanel.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{

// A small RGBA texture of one colour.
void MakeTexture(Texture& texture, int nSide, uint8_t nRed)
{
	// Every byte starts at 255 and only the first of each four is replaced, so green, blue and
	// alpha stay full.
	std::vector<uint8_t> pixels(size_t(nSide) * nSide * 4, 255);
	for (size_t n = 0; n < pixels.size(); n += 4)
		pixels[n] = nRed;
	Texture::Properties properties;
	texture.CreateTexture(properties, GL_RGBA, nSide, nSide, pixels.data());
}

// Mirrors the bytes of one queued vertex: six floats, then four colour bytes. The order must match
// what the renderer writes, because ReadVertex copies raw memory into it.
struct QuadVertex
{
	float x, y, u, v, mu, mv;
	uint8_t pnColour[4];
};

// Reads vertex n straight from the batch memory without a range check, so the quad in question
// must be queued and not yet overwritten.
QuadVertex ReadVertex(int n)
{
	QuadVertex vertex;
	memcpy(&vertex, UiRenderer::GetInstance().quadBuffer.pVertexData + n * UiRenderer::k_nStride, sizeof vertex);
	return vertex;
}

}

// A UI manager with the game's UI font (Liberation Sans, 50) and the UI atlas current.
class UiLeafTest : public GLTest
{
protected:
	void SetUp() override
	{
		GLTest::SetUp();
		Folders_Set(temp.sDocuments.c_str(), temp.sCaches.c_str(), TestBuild_BinaryDir());
		ASSERT_TRUE(Font::InitialiseFreeType());
		pFont = std::make_unique<UiFont>("LiberationSansRegular.ttf", 50, "font_00.png", Font::eFontTexture_LuminanceAlpha, "");
		pFont->SetAtlasMargins(0, 0, 0, 71);
		pManager = std::make_unique<UiTestManager>(pFont.get());
		Texture::Properties properties;
		atlas.Load("hud.png", properties);
		// The expected texture coordinates below divide by 256, so a different atlas has to stop
		// the test here.
		ASSERT_EQ(atlas.nWidth, 256);
		renderer().pCurrentTexture = &atlas;
		// The counter belongs to the singleton and keeps growing over the tests; DrawCalls()
		// subtracts this starting value.
		nDrawCallsBefore = renderer().nDrawCalls;
		MatrixStack_Reset();
	}
	void TearDown() override
	{
		// The renderer outlives the fixture, while the atlas is a member and a mask is a local of
		// its test. Both pointers must go before those textures do.
		renderer().pCurrentTexture = nullptr;
		renderer().pCurrentMask = nullptr;
		// The manager was given the raw font pointer, so it goes first.
		pManager.reset();
		pFont.reset();
		GLTest::TearDown();
	}

	static UiRenderer& renderer() { return UiRenderer::GetInstance(); }
	uint32_t DrawCalls() const { return renderer().nDrawCalls - nDrawCallsBefore; }

	// Draws the label once to queue its glyphs, rasterises them, and draws it again into an
	// empty glyph batch.
	void RenderWarm(UiControl& control)
	{
		control.Render();
		pFont->UpdateCache();
		pFont->nBatchVertices = 0;
		control.Render();
	}

	TempFolders temp;
	std::unique_ptr<UiFont> pFont;
	std::unique_ptr<UiTestManager> pManager;
	Texture atlas;
	uint32_t nDrawCallsBefore = 0;
};

TEST_F(UiLeafTest, ImageTakesItsSizeFromTheAtlasRectangleOnlyWhenAsked)
{
	// The size comes from the rectangle's edges: 240 - 224 = 16 wide and 32 - 0 = 32 high.
	UiControlImage image(UiPoint(5, 6), PackedImageCoords{224, 0, 240, 32});
	EXPECT_EQ(image.nWidth, 16);
	EXPECT_EQ(image.nHeight, 32);
	EXPECT_EQ(image.image, (UiTexture{1, 224, 0, 240, 32}));
	EXPECT_EQ(image.maskRegion, (UiTexture{1, 0, 0, 256, 81}));
	// A new texture changes the source rectangle and the pressed picture but keeps the old size of
	// 16. Only SetSizeFromTexture() takes over 64 x 64, from 64 - 0 and 192 - 128.
	image.SetTexture(UiTexture{1, 0, 128, 64, 192});
	EXPECT_EQ(image.nWidth, 16);
	EXPECT_EQ(image.sourceRect.width, 64);
	EXPECT_EQ(image.pressedImage, image.image);
	image.SetSizeFromTexture();
	EXPECT_EQ(image.nWidth, 64);
	EXPECT_EQ(image.nHeight, 64);
}

TEST_F(UiLeafTest, AtlasImagesShareTheBatchAndAnOwnTextureIsFlushedAround)
{
	Texture photo;
	MakeTexture(photo, 8, 200);
	UiControl screen;
	screen.SetSize(640, 960);
	UiControlImage first(UiPoint(0, 0), PackedImageCoords{0, 128, 64, 192});
	UiControlImage second(UiPoint(64, 0), PackedImageCoords{64, 128, 128, 192});
	UiControlImage own(UiPoint(128, 0), UiTexture{1, 0, 0, 8, 8});
	own.pOwnTexture = &photo;
	UiControlImage third(UiPoint(192, 0), PackedImageCoords{128, 128, 192, 192});
	screen.AddControl(first);
	screen.AddControl(second);

	// Only the two atlas images are children so far. They queue 2 x 4 = 8 vertices and nothing is
	// drawn yet.
	screen.Render();
	EXPECT_EQ(DrawCalls(), 0u);
	EXPECT_EQ(renderer().nQueuedVertices, 8u);

	screen.AddControl(own);
	screen.AddControl(third);
	// Empties the batch, so that the own texture finds nothing to flush and its single draw can be
	// counted alone.
	renderer().Flush(false);
	const uint32_t nBefore = DrawCalls();
	own.Render();
	EXPECT_EQ(DrawCalls() - nBefore, 1u);   // its own quad, drawn from its texture at once
	EXPECT_EQ(renderer().pCurrentTexture, &atlas);
	third.Render();
	EXPECT_EQ(DrawCalls() - nBefore, 1u);
	// The next atlas image samples the atlas again.
	const QuadVertex vertex = ReadVertex(0);
	EXPECT_FLOAT_EQ(vertex.u, 128.0f / 256.0f);
	EXPECT_FLOAT_EQ(vertex.v, 128.0f / 512.0f);
	renderer().Flush(false);

	// With something queued, the own texture flushes before its quad too.
	first.Render();
	own.Render();
	// The four draws are the own quad, the flush of the third image, the flush of the first image
	// forced by the own texture, and the own quad again.
	EXPECT_EQ(DrawCalls() - nBefore, 4u);
	renderer().Flush(false);
}

TEST_F(UiLeafTest, MaskedImageInAFadingPanelUsesTheMaskedFadeProgram)
{
	Texture mask;
	MakeTexture(mask, 16, 255);
	UiControl screen;
	screen.SetSize(640, 960);
	UiControlPanel panel(0, 100, 640, 300);
	panel.bVerticalFade = true;
	UiControlImage image(UiPoint(10, 10), PackedImageCoords{0, 128, 64, 192});
	image.pMaskTexture = &mask;
	struct Seen
	{
		UiShader* pShader = nullptr;
		Texture* pMask = nullptr;
	} seen;
	UiControl probe;
	probe.SetSize(10, 10);
	// The hook is a plain function pointer and can't capture, so the address of the result travels
	// in this unused pointer. It is only ever cast back to Seen, never used as a control.
	probe.pScrollListener = reinterpret_cast<UiControl*>(&seen);
	probe.pfnPreRender = [](UiControl* pControl, const UiRectangle&) {
		Seen* pSeen = reinterpret_cast<Seen*>(pControl->pScrollListener);
		pSeen->pShader = UiRenderer::GetInstance().pCurrentShader;
		pSeen->pMask = UiRenderer::GetInstance().pCurrentMask;
	};
	// The probe is added after the image, so its hook shows whether the masked image put the
	// panel's fade shader back and cleared its mask.
	panel.AddControl(image);
	panel.AddControl(probe);
	screen.AddControl(panel);

	const uint32_t nBefore = DrawCalls();
	screen.Render();
	EXPECT_EQ(seen.pShader, renderer().pFadeShader);
	EXPECT_EQ(seen.pMask, nullptr);
	EXPECT_EQ(renderer().pCurrentShader, renderer().pPlainShader);
	EXPECT_EQ(DrawCalls() - nBefore, 1u);
	GLfloat fTop = 0.0f, fBottom = 0.0f;
	// The limits are read back from the GL program itself, which need not be current for that.
	// They are screen positions: the panel's top at 100 and its bottom at 100 + 300 = 400.
	glGetUniformfv(renderer().pMaskedFadeShader->nProgram, renderer().pMaskedFadeShader->nTopLocation, &fTop);
	glGetUniformfv(renderer().pMaskedFadeShader->nProgram, renderer().pMaskedFadeShader->nBottomLocation, &fBottom);
	EXPECT_EQ(fTop, 100.0f);
	EXPECT_EQ(fBottom, 400.0f);
}

// Labels of the game's default style, measured with the real font.
class UiLabelTest : public UiLeafTest
{
protected:
	// Measures on one unwrapped line. The font is shared with the label under test, so the
	// horizontal scale is set back to 1 before returning.
	int Width(const wchar_t* szText, float fScale = 1.0f)
	{
		pFont->fScaleX = fScale;
		pFont->fScaleY = 1.0f;
		const int nWidth = pFont->GetTextRectangle(szText, -1).width;
		pFont->fScaleX = 1.0f;
		return nWidth;
	}
	// With these paddings the text has nWidth - 20 by nHeight - 38 units. A test may call this
	// twice: the label joins the screen only once, and a scale it has already shrunk to is not
	// reset.
	UiControlLabel& Make(const wchar_t* szText, int nWidth, int nHeight)
	{
		label.text = szText;
		label.SetSize(nWidth, nHeight);
		label.nPaddingX = 20;
		label.nPaddingY = 38;
		screen.SetSize(640, 960);
		if (!label.pParent)
			screen.AddControl(label);
		return label;
	}
	UiControl screen;
	UiControlLabel label;
};

TEST_F(UiLabelTest, TooWideTextShrinksHorizontallyOnceAndStaysShrunk)
{
	const wchar_t* szText = L"A caption far too long";
	const int nNatural = Width(szText);
	// Leaves exactly half the natural width after the padding, so the scale has to end near 0.5.
	Make(szText, 20 + nNatural / 2, 80);
	label.Render();
	EXPECT_LT(label.fScaleX, 0.55f);
	EXPECT_GT(label.fScaleX, 0.35f);
	EXPECT_EQ(label.fScaleY, 1.0f);
	EXPECT_LT(Width(szText, label.fScaleX), nNatural / 2);
	// The second draw starts from the shrunk scale; an exact match shows that it isn't applied a
	// second time.
	const float fKept = label.fScaleX;
	label.Render();
	EXPECT_EQ(label.fScaleX, fKept);
}

TEST_F(UiLabelTest, ExactFitAndNoRoomNeverShrink)
{
	const wchar_t* szText = L"Options";
	// The room equals the text width to the unit, so the fit test has to accept equality.
	Make(szText, 20 + Width(szText), 80);
	label.Render();
	EXPECT_EQ(label.fScaleX, 1.0f);
	Make(szText, 20, 80);   // W = 0
	label.Render();
	EXPECT_EQ(label.fScaleX, 1.0f);
}

TEST_F(UiLabelTest, WrappedTextShrinksBothScalesUntilItFitsTheHeight)
{
	const wchar_t* szText = L"Ride every park and land every trick to unlock the next one";
	Make(szText, 320, 120);
	label.bWrapped = 1;
	label.Render();
	EXPECT_LT(label.fScaleX, 1.0f);
	EXPECT_EQ(label.fScaleX, label.fScaleY);
	// The font measures with its own scales, so the label's must be set first. The room is 320 -
	// 20 = 300 wide and 120 - 38 = 82 high.
	pFont->fScaleX = label.fScaleX;
	pFont->fScaleY = label.fScaleY;
	const Font::Rect rect = pFont->GetTextRectangle(szText, 300);
	EXPECT_LE(rect.y + rect.height, 120 - 38);
	EXPECT_LE(rect.width, 300);
}

// The expected offset is a code and not a number, because the leftover depends on the text width
// measured at run time.
struct AlignCase
{
	const char* szName;
	uint8_t bCentred;
	uint8_t bRightAligned;
	int nExpectedOffset;   // -1 padding, -2 leftover, -3 half the leftover
};

class UiLabelAlign : public UiLabelTest, public ::testing::WithParamInterface<AlignCase> {};

TEST_P(UiLabelAlign, PlacesTheTextByItsFlags)
{
	const wchar_t* szText = L"Hi";
	Make(szText, 400, 80);
	label.SetPosition(30, 50);
	label.bCentred = GetParam().bCentred;
	label.bRightAligned = GetParam().bRightAligned;
	RenderWarm(label);
	std::vector<FontQuad> quads = FontQuads_Read(*pFont);
	ASSERT_FALSE(quads.empty());
	// The room is 400 - 20 = 380. A text 40 wide would leave 340: right-aligned it starts at 340,
	// centred at 170, and in neither case is the left padding added.
	const int nLeftover = 380 - Width(szText);
	const int nOffset = GetParam().nExpectedOffset == -1 ? 20 : (GetParam().nExpectedOffset == -2 ? nLeftover : int(nLeftover * 0.5f));
	// The first glyph quad (the test font draws no bands) starts at the pen plus the bearing.
	Font::Rect rect;
	// Drawing the same text directly gives the expected glyph position. The label's quads were
	// copied before, so this extra text can't disturb them.
	pFont->DrawString(UiPoint(30 + nOffset, 50 + 38), szText, 0, &rect, -1, 0);
	EXPECT_NEAR(quads[0].Left(), float(rect.x), 0.01f);
}

INSTANTIATE_TEST_SUITE_P(UiLabel, UiLabelAlign, ::testing::Values(
	AlignCase{"Left", 0, 0, -1}, AlignCase{"Centred", 1, 0, -3}, AlignCase{"Right", 0, 1, -2},
	AlignCase{"RightBeatsCentred", 1, 1, -2}),
	[](const auto& info) { return std::string(info.param.szName); });

TEST_F(UiLabelTest, ColourAlphaIsIgnoredAndControlAlphaDecides)
{
	Make(L"Go", 400, 80);
	label.colour = {1.0f, 0.0f, 0.0f, 0.0f};
	RenderWarm(label);
	std::vector<FontQuad> quads = FontQuads_Read(*pFont);
	ASSERT_FALSE(quads.empty());
	// Alpha is the top byte and red the lowest. The colour's alpha of 0 still gives 0xFF, while a
	// control alpha of 0.5 gives 127.5, cut to 0x7F.
	EXPECT_EQ(quads[0].pnColours[0], 0xFF0000FFu);

	label.fAlpha = 0.5f;
	pFont->nBatchVertices = 0;
	label.Render();
	quads = FontQuads_Read(*pFont);
	ASSERT_FALSE(quads.empty());
	EXPECT_EQ(quads[0].pnColours[0], 0x7F0000FFu);
}

TEST_F(UiLabelTest, ResizeHeightForTextMeasuresTheWrappedText)
{
	Make(L"", 400, 10);
	label.ResizeHeightForText();
	// Empty text adds no height, which leaves the padding of 38 plus 10.
	EXPECT_EQ(label.nHeight, 38 + 10);

	Make(L"One line\nand another", 400, 10);
	label.ResizeHeightForText();
	// Two lines must add more than 70 units to those 48, which a single line of this font would
	// not.
	EXPECT_GT(label.nHeight, 38 + 10 + 70);
	EXPECT_EQ(pFont->fScaleX, 1.0f);
}
