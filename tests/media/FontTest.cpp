/*
 * Checks how a font turns text into quads, from the first request for a glyph to the pixels on the
 * target. A coloured draw queues the glyphs that are not yet in the atlas, UpdateCache rasterises
 * them, a later draw adds four vertices a glyph to the batch, and Flush draws and empties it.
 * Colour 0 only measures: it fills the rectangle and leaves the batch alone. Most tests warm the
 * atlas through DrawWarm, then read the batch back as quads and compare them with the glyph
 * metrics, so they must look before Flush.
 */
#include "FontFixture.h"

#include "media/Texture.h"
#include "media/VertexBuffer.h"
#include "support/FontQuads.h"

#include <cstring>
#include <string>

// Atlas pictures are sampled smoothly and repeating, with every mip level and no colour change;
// the LA conversion is the one thing a font adds, by its type.
TEST(FontAtlasPicture, LoadsLinearRepeatingAndWhole)
{
	// The settings are a static member, so this test needs neither a font nor the GL fixture.
	const Texture::Properties& properties = Font::s_TextureProperties;
	EXPECT_EQ(properties.nMinFilter, 0x2601u);   // GL_LINEAR
	EXPECT_EQ(properties.nMagFilter, 0x2601u);
	EXPECT_EQ(properties.nWrapS, 0x2901u);       // GL_REPEAT
	EXPECT_EQ(properties.nWrapT, 0x2901u);
	EXPECT_EQ(properties.nMaxLevel, 0x7FFFFFFF);
	EXPECT_EQ(properties.nLargestLevelWidth, -1);
	EXPECT_EQ(properties.fMaxAnisotropy, 1.0f);
	EXPECT_EQ(properties.nFlags, 0);
	for (int nMultiplier : properties.nColourMultipliers)
		EXPECT_EQ(nMultiplier, 256);
}

TEST_F(FontTest, SizeFiftyHasLineHeightSeventyAndWordBreakTwentyEight)
{
	auto pFont = Make();
	ASSERT_TRUE(pFont->IsLoaded());
	EXPECT_EQ(pFont->nLineHeight, 70);
	EXPECT_EQ(pFont->nWordBreakAdvance, 28);
	EXPECT_EQ(pFont->nLetterSpacing, 1);
	EXPECT_EQ(pFont->pAtlas->nWidth, 512);
	EXPECT_EQ(pFont->pAtlas->nHeight, 512);
}

TEST_F(FontTest, FirstColouredDrawOnlyQueuesAndTheNextFrameDraws)
{
	auto pFont = Make();
	pFont->DrawString(10, 20, "AB", 0xFFFFFFFFu, nullptr, 0, 0);
	// Nothing is drawn for a glyph whose texels are not in the atlas yet, so new text appears one
	// update late.
	EXPECT_EQ(pFont->nBatchVertices, 0);
	EXPECT_EQ(pFont->CountPending(), 2);
	EXPECT_EQ(pFont->nCacheGeneration, 0u);

	pFont->UpdateCache();
	EXPECT_EQ(pFont->CountPending(), 0);
	EXPECT_EQ(pFont->nCacheGeneration, 1u);
	pFont->DrawString(10, 20, "AB", 0xFFFFFFFFu, nullptr, 0, 0);
	EXPECT_EQ(pFont->nBatchVertices, 8);

	// An update with nothing queued is no generation.
	pFont->UpdateCache();
	EXPECT_EQ(pFont->nCacheGeneration, 1u);
	pFont->Flush();
	EXPECT_EQ(pFont->nBatchVertices, 0);
}

TEST_F(FontTest, MeasuresAtOnceFromTheGlyphMetrics)
{
	auto pFont = Make();
	Font::Rect rect;
	// A null colour asks for the bounds alone. The metrics are there at once, without an
	// UpdateCache, while the glyph itself stays out of the atlas.
	pFont->DrawString(0, 0, "A", 0, &rect, 0, 0);
	const FontGlyph* pA = pFont->FindGlyph('A');
	ASSERT_NE(pA, nullptr);
	EXPECT_FALSE(pA->bInAtlas);
	EXPECT_GT(pA->nWidth, 20);
	EXPECT_EQ(rect.x, pA->nBearingX);
	EXPECT_EQ(rect.y, pA->nTop);
	EXPECT_EQ(rect.width, pA->nWidth);
	EXPECT_EQ(rect.height, pA->nHeight);
	EXPECT_EQ(pFont->nBatchVertices, 0);

	// Two glyphs: the second starts one advance plus the letter spacing further on.
	pFont->DrawString(0, 0, "AA", 0, &rect, 0, 0);
	// The bounds run from the left edge of the first glyph to the right edge of the second. The
	// bearing shifts both edges alike and cancels out, leaving advance + 1 + width.
	EXPECT_EQ(rect.width, pA->nAdvance + 1 + pA->nWidth);
}

TEST_F(FontTest, EmptyOrBreakOnlyTextKeepsTheEmptyBounds)
{
	auto pFont = Make();
	for (const char* szText : {"", "\x03\x04"})
	{
		Font::Rect rect;
		pFont->DrawString(0, 0, szText, 0, &rect, 0, 0);
		// The empty bounds are inverted extremes, not zeros, so a caller must test for them before
		// using the numbers as a position or size.
		EXPECT_EQ(rect.x, INT32_MAX);
		EXPECT_EQ(rect.y, INT32_MAX);
		EXPECT_EQ(rect.width, INT32_MIN);
		EXPECT_EQ(rect.height, INT32_MIN);
	}
}

TEST_F(FontTest, ColourCodesSwitchAndRestoreTheTextColour)
{
	auto pFont = Make();
	const unsigned int nWhite = 0xFFFFFFFFu;
	// Code 1 takes the next four bytes as alpha, blue, green and red, and code 2 returns to the
	// colour passed to the draw. The literal is split because B and C are hex digits and would
	// otherwise join the escape before them.
	DrawWarm(*pFont, "A\x01\xF7\x57\x9D\xC8" "B\x02" "C", nWhite);
	const std::vector<FontQuad> quads = FontQuads_Read(*pFont);
	ASSERT_EQ(quads.size(), 3u);
	EXPECT_EQ(quads[0].pnColours[0], nWhite);
	// Red 200, green 157, blue 87, alpha 247.
	EXPECT_EQ(quads[1].pnColours[0], 0xF7579DC8u);
	EXPECT_EQ(quads[1].pnColours[3], 0xF7579DC8u);
	EXPECT_EQ(quads[2].pnColours[0], nWhite);
}

TEST_F(FontTest, ColourCodeCutShortByTheEndOfTheTextReadsNoFurther)
{
	auto pFont = Make();
	Font::Rect rect;
	pFont->DrawString(0, 0, "A\x01\xF7", 0, &rect, 0, 0);
	// Only one of the four colour bytes is present. The cut code adds neither a glyph nor an
	// advance, so the width is that of the A alone.
	EXPECT_EQ(rect.width, pFont->FindGlyph('A')->nWidth);
}

// Prepared codes may hold a 0 among a colour's four values; only the 0 after them ends the text.
TEST_F(FontTest, ColourWithAZeroChannelIsTakenWhole)
{
	auto pFont = Make();
	Font::Rect alone;
	Font::Rect both;
	pFont->DrawString(0, 0, "AB", 0, &both, 0, 0);
	pFont->DrawString(0, 0, "A", 0, &alone, 0, 0);
	// 0x80000001 is the prepared form of colour code 1. The values FF, 0, 40, 0 pack to
	// 0xFF004000, and the B after them shows whether reading went past the zeros.
	const unsigned int pnCodes[] = {'A', 0x80000001u, 0xFF, 0, 0x40, 0, 'B', 0};
	Font::Rect rect;
	pFont->DrawStringMain(0, 0, pnCodes, 0, &rect, 0, 0);
	// Without this difference the next check would also pass if the text had ended at the first
	// zero.
	EXPECT_GT(both.width, alone.width);
	EXPECT_EQ(rect.width, both.width);

	// Measuring has already made both glyphs, so one update is enough before the coloured draw.
	pFont->UpdateCache();
	pFont->DrawStringMain(0, 0, pnCodes, 0xFFFFFFFFu, nullptr, 0, 0);
	const std::vector<FontQuad> quads = FontQuads_Read(*pFont);
	ASSERT_EQ(quads.size(), 2u);
	EXPECT_EQ(quads[1].pnColours[0], 0xFF004000u);
}

struct WrapCase
{
	// The test looks up glyphs from the end of the text, so the last two characters must be
	// visible ones. Where a wrap is expected they must be the whole wrapped word.
	const char* szName;
	const char* szText;
	// 0 turns wrapping off.
	int nWrap;
	int nLastLine;   // line of the last glyph
};

class FontWrapping : public FontTest, public ::testing::WithParamInterface<WrapCase> {};

TEST_P(FontWrapping, BreaksOnlyAtWordBreakCodes)
{
	const WrapCase& c = GetParam();
	auto pFont = Make();
	DrawWarm(*pFont, c.szText, 0xFFFFFFFFu, c.nWrap);
	const std::vector<FontQuad> quads = FontQuads_Read(*pFont);
	ASSERT_GE(quads.size(), 2u);
	const FontGlyph* pFirst = pFont->FindGlyph(static_cast<unsigned char>(c.szText[0]));
	const FontGlyph* pLast = pFont->FindGlyph(static_cast<unsigned char>(c.szText[strlen(c.szText) - 1]));
	// Text is drawn at y 0, so taking the glyph's own offset from its quad leaves the top of its
	// line: 0 for the first line, 70 for the second.
	const float fLineTop = quads.back().Top() - float(pLast->nTop);
	EXPECT_FLOAT_EQ(fLineTop, float(c.nLastLine * pFont->nLineHeight));
	if (c.nLastLine > 0)
	{
		// The wrapped word starts at the start of the line.
		const float fWordLeft = quads[quads.size() - 2].Left() - float(pFont->FindGlyph(static_cast<unsigned char>(
			c.szText[strlen(c.szText) - 2]))->nBearingX);
		EXPECT_FLOAT_EQ(fWordLeft, 0.0f);
	}
	(void)pFirst;
}

// GoogleTest builds test names from szName, so each must be unique and hold only letters, digits
// or underscores. A new line code breaks even with wrapping off.
INSTANTIATE_TEST_SUITE_P(Font, FontWrapping, ::testing::Values(
	WrapCase{"SecondWordToTheNextLine", "AA\x03" "BB", 100, 1},
	WrapCase{"NoWrapWithoutWidth", "AA\x03" "BB", 0, 0},
	WrapCase{"FitsOnOneLine", "AA\x03" "BB", 400, 0},
	WrapCase{"ASpaceNeverWraps", "AAAA BBBB", 50, 0},
	WrapCase{"FirstWordIsNeverWrapped", "AAAAAABB", 50, 0},
	WrapCase{"NewLineCode", "AA\nBB", 0, 1}),
	[](const ::testing::TestParamInfo<WrapCase>& info) { return std::string(info.param.szName); });

TEST_F(FontTest, TheQuadAfterAFullBatchFlushesFirst)
{
	auto pFont = Make();
	const std::string sFull(Font::k_nMaxQuads, 'A');
	DrawWarm(*pFont, sFull.c_str(), 0xFFFFFFFFu);
	// A batch filled exactly to the limit waits; only a further quad forces it out.
	EXPECT_EQ(pFont->nBatchVertices, Font::k_nMaxVertices);
	EXPECT_FALSE(pFont->pQuadBuffer->nFlags & eVertexBufferFlag_Owner);

	// Dropping the vertices by hand avoids a flush. The owner flag is clear before any flush, set
	// after the first and clear after the second, so it shows that DrawString flushed once by
	// itself.
	pFont->nBatchVertices = 0;
	const std::string sOneMore(Font::k_nMaxQuads + 1, 'A');
	pFont->DrawString(0, 0, sOneMore.c_str(), 0xFFFFFFFFu, nullptr, 0, 0);
	EXPECT_EQ(pFont->nBatchVertices, 4);
	EXPECT_TRUE(pFont->pQuadBuffer->nFlags & eVertexBufferFlag_Owner);
	pFont->Flush();
	EXPECT_FALSE(pFont->pQuadBuffer->nFlags & eVertexBufferFlag_Owner);
}

TEST_F(FontTest, CodesSharingABucketAreBothFound)
{
	auto pFont = Make();
	// False means not ready to draw, yet the call has made the glyph, as the lookups below show.
	EXPECT_FALSE(pFont->ProcessHash(true, 0x041));
	EXPECT_FALSE(pFont->ProcessHash(true, 0x1041));
	const FontGlyph* pLow = pFont->FindGlyph(0x041);
	const FontGlyph* pHigh = pFont->FindGlyph(0x1041);
	ASSERT_NE(pLow, nullptr);
	ASSERT_NE(pHigh, nullptr);
	EXPECT_NE(pLow, pHigh);
	EXPECT_EQ(pLow->nCode, 0x041u);
	EXPECT_EQ(pHigh->nCode, 0x1041u);
	EXPECT_EQ(pLow->ppBucket, pHigh->ppBucket);
	EXPECT_EQ(pHigh->pPrevious, pLow);   // new glyphs go to the bucket's end
	EXPECT_EQ(pFont->CountGlyphs(), 2);

	pFont->UpdateCache();
	EXPECT_TRUE(pFont->ProcessHash(true, 0x041));
	EXPECT_TRUE(pFont->ProcessHash(true, 0x1041));
	// The same glyph was ready a moment ago; with false as the first argument the answer is false
	// regardless of the atlas.
	EXPECT_FALSE(pFont->ProcessHash(false, 0x041));
}

TEST_F(FontTest, BackgroundStripPrecedesColouredTextAndMeasuringAddsNothing)
{
	auto pFont = Make();
	pFont->nOptions |= Font::k_nOptionBackground;
	DrawWarm(*pFont, "AB", 0xFFFFFFFFu);
	const std::vector<FontQuad> quads = FontQuads_Read(*pFont);
	// Three quads of background come first, then one for each of the two letters.
	ASSERT_EQ(quads.size(), 5u);
	// The box is white at 170/256 of the text's alpha: 255 * 170 >> 8 is 169, giving 0xA9FFFFFF.
	const uint32_t nBox = 0x00FFFFFFu | (255u * 170u >> 8) << 24;
	EXPECT_EQ(nBox >> 24, 169u);
	// Middle, left end, right end.
	for (int n = 0; n < 4; ++n)
		EXPECT_EQ(quads[0].pnColours[n], nBox);
	EXPECT_EQ(quads[1].pnColours[0], nBox);
	// The outer edge keeps the white and drops only the alpha, so the strip fades out over the 10
	// units at each end.
	EXPECT_EQ(quads[1].pnColours[1], 0x00FFFFFFu);
	EXPECT_EQ(quads[2].pnColours[0], 0x00FFFFFFu);
	EXPECT_EQ(quads[2].pnColours[1], nBox);
	EXPECT_FLOAT_EQ(quads[0].Top(), 5.0f);
	EXPECT_FLOAT_EQ(quads[0].Bottom(), 71.0f);
	EXPECT_FLOAT_EQ(quads[1].pfX[1], quads[0].Left() - 10.0f);
	EXPECT_FLOAT_EQ(quads[2].pfX[0], quads[0].Right() + 10.0f);
	// In a 512-row atlas the strip samples from about row 440 down to 507, the band at the bottom
	// of the picture. Its U starts from the letter A, 65 / 256.
	EXPECT_NEAR(quads[0].pfV[0], 0.86f, 1e-6f);
	EXPECT_NEAR(quads[0].pfV[2], 1.0f - 5.0f / 512.0f, 1e-6f);
	EXPECT_NEAR(quads[0].pfU[1], float('A') / 256.0f, 1e-6f);
	// The strip spans the glyphs it lies under.
	EXPECT_FLOAT_EQ(quads[0].Left(), quads[3].Left());
	EXPECT_FLOAT_EQ(quads[0].Right(), quads[4].Right());

	pFont->nBatchVertices = 0;
	pFont->DrawString(0, 0, "AB", 0, nullptr, 0, 0);
	EXPECT_EQ(pFont->nBatchVertices, 0);
}

TEST_F(FontTest, AFontWithoutFaceDrawsAndMeasuresNothing)
{
	// One file is missing and the other exists but is no font; both must leave the font in the
	// same state.
	for (const char* szFile : {"no_such_font.ttf", "font_00.png"})
	{
		Font font("font_00.png", Font::eFontTexture_LuminanceAlpha);
		EXPECT_FALSE(font.LoadFontFile(szFile, 50));
		EXPECT_FALSE(font.IsLoaded());
		Font::Rect rect;
		font.DrawString(0, 0, "AB", 0xFFFFFFFFu, &rect, 100, 0);
		EXPECT_EQ(rect.width, INT32_MIN);
		EXPECT_FALSE(font.ProcessHash(true, 'A'));
		font.UpdateCache();
		font.Flush();
		EXPECT_EQ(font.CountGlyphs(), 0);
	}
}

TEST_F(FontTest, AGlyphLargerThanTheScratchImageGrowsIt)
{
	auto pFont = Make();
	// As if the font were tiny: every glyph's bordered image is larger than the scratch.
	delete[] pFont->pGlyphImage;
	pFont->pGlyphImage = new uint8_t[16];
	// The byte count has to change with the buffer, since it is what tells the font that the
	// scratch is too small.
	pFont->nGlyphImageBytes = 16;
	DrawWarm(*pFont, "W@", 0xFFFFFFFFu);
	EXPECT_EQ(pFont->nBatchVertices, 8);
	// The image has a one-texel border on every side and two bytes a texel: a 40 x 36 glyph would
	// need 42 * 38 * 2 = 3192 bytes.
	EXPECT_GE(pFont->nGlyphImageBytes, (pFont->FindGlyph('W')->nWidth + 2) * (pFont->FindGlyph('W')->nHeight + 2) * 2);
}

TEST_F(FontTest, FlushDrawsTheGlyphPixels)
{
	auto pFont = Make("LiberationSansRegular.ttf", "font_00.png", Font::eFontTexture_RGBA);
	SetPixelProjection(64, 64);
	Font::Rect rect;
	DrawWarm(*pFont, "I", 0xFFFFFFFFu);
	// This measures only, so the batch still holds just the one I.
	pFont->DrawString(0, 0, "I", 0, &rect, 0, 0);
	pFont->Flush();
	// The stem of the I, in GL's bottom-up rows.
	const int x = rect.x + rect.width / 2, y = rect.y + rect.height / 2;
	// The wide tolerance allows for smoothed edges on a thin stem; the point six pixels to the
	// right must still be background.
	EXPECT_TRUE(PixelNear(ReadPixel(x, 63 - y), Rgba{255, 255, 255, 255}, 40)) << x << ", " << y;
	EXPECT_TRUE(PixelNear(ReadPixel(rect.x + rect.width + 6, 63 - y), Rgba{0, 0, 0, 255}));
}
