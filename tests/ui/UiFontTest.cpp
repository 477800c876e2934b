#include "ui/UiFont.h"

#include "media/LanguageFileFormat.h"
#include "media/LocalisationManager.h"
#include "media/MatrixStack.h"
#include "media/Texture.h"
#include "platform/Folders.h"
#include "support/FontQuads.h"
#include "support/GLTest.h"
#include "support/TempFolders.h"
#include "support/TestBuild.h"

#include <memory>
#include <string>
#include <vector>

// The game's UI fonts from the build's res/: Liberation Sans at size 50 on font_00.png, and the
// CJK font, Liberation Sans on font_01.png with Droid Sans Fallback behind it.
class UiFontTest : public GLTest
{
public:
	UiFontTest() : GLTest(128, 96) {}

protected:
	void SetUp() override
	{
		GLTest::SetUp();
		Folders_Set(temp.sDocuments.c_str(), temp.sCaches.c_str(), TestBuild_BinaryDir());
		ASSERT_TRUE(Font::InitialiseFreeType());
	}

	static std::unique_ptr<UiFont> MakeLatin()
	{
		auto pFont = std::make_unique<UiFont>("LiberationSansRegular.ttf", 50, "font_00.png", Font::eFontTexture_LuminanceAlpha, "");
		pFont->SetAtlasMargins(0, 0, 0, 71);
		return pFont;
	}

	static std::unique_ptr<UiFont> MakeCjk()
	{
		auto pFont = std::make_unique<UiFont>("LiberationSansRegular.ttf", 50, "font_01.png", Font::eFontTexture_LuminanceAlpha, "");
		pFont->pFallback = new UiFont("DroidSansFallback.ttf", 50, "font_01.png", Font::eFontTexture_LuminanceAlpha, "");
		pFont->SetAtlasMargins(0, 0, 0, 142);
		pFont->bLineBreak = 1;
		return pFont;
	}

	// Queues the glyphs, rasterises them, and draws the text into empty batches.
	static void DrawWarm(UiFont& font, const wchar_t* szText, unsigned int nColour, int nWrap = -1, UiPoint at = UiPoint(0, 0))
	{
		font.DrawString(at, szText, nColour, nullptr, nWrap, 0);
		font.UpdateCache();
		font.nBatchVertices = 0;
		if (font.pFallback)
			font.pFallback->nBatchVertices = 0;
		font.DrawString(at, szText, nColour, nullptr, nWrap, 0);
	}

	TempFolders temp;
};

TEST_F(UiFontTest, LiberationSansAtFiftyHasTheGameMetrics)
{
	auto pFont = MakeLatin();
	ASSERT_TRUE(pFont->IsLoaded());
	EXPECT_EQ(pFont->nLineHeight, 70);
	EXPECT_EQ(pFont->nWordBreakAdvance, 28);   // the ascender field
	EXPECT_EQ(pFont->nLetterSpacing, 1);
	EXPECT_EQ(pFont->pFallback, nullptr);
	EXPECT_EQ(pFont->nPackerBottom, 512 - 71);

	// One glyph measures as its box, placed around the middle of the line at y.
	Font::Rect rect;
	pFont->DrawString(UiPoint(100, 200), L"H", 0, &rect, -1, 0);
	const FontGlyph* pH = pFont->FindGlyph('H');
	ASSERT_NE(pH, nullptr);
	EXPECT_EQ(rect.x, 100 + pH->nBearingX);
	EXPECT_EQ(rect.y, 200 + 1 - 35 + pH->nTop);
	EXPECT_EQ(rect.width, pH->nWidth);
	EXPECT_EQ(rect.height, pH->nHeight);
	EXPECT_LT(rect.y, 200);
	EXPECT_GT(rect.y + rect.height, 200);
	EXPECT_EQ(pFont->GetTextWidth(L"HH"), pH->nAdvance + 1 + pH->nBearingX + pH->nWidth - pH->nBearingX);

	pFont->DrawString(UiPoint(100, 200), L"", 0, &rect, -1, 0);
	EXPECT_EQ(rect.x, 100);
	EXPECT_EQ(rect.y, 200);
	EXPECT_EQ(rect.width, 0);
	EXPECT_EQ(rect.height, 0);
}

TEST_F(UiFontTest, NewLinesAreSeventyUnitsApart)
{
	auto pFont = MakeLatin();
	for (const wchar_t* szText : {L"A\nB", L"A\rB"})
	{
		DrawWarm(*pFont, szText, 0xFFFFFFFFu);
		const std::vector<FontQuad> quads = FontQuads_Read(*pFont);
		ASSERT_EQ(quads.size(), 2u);
		const float fLineA = quads[0].Top() - float(pFont->FindGlyph('A')->nTop);
		const float fLineB = quads[1].Top() - float(pFont->FindGlyph('B')->nTop);
		EXPECT_FLOAT_EQ(fLineB - fLineA, 70.0f);
		EXPECT_FLOAT_EQ(quads[1].Left(), float(pFont->FindGlyph('B')->nBearingX));
		pFont->nBatchVertices = 0;
	}
}

TEST_F(UiFontTest, WrappingAtASpaceStartsANewLineAndDropsTheSpace)
{
	auto pFont = MakeLatin();
	DrawWarm(*pFont, L"ab cd", 0xFFFFFFFFu, -1);
	EXPECT_EQ(FontQuads_Read(*pFont).size(), 5u);   // unwrapped, the space is a (blank) glyph

	pFont->nBatchVertices = 0;
	pFont->DrawString(UiPoint(0, 0), L"ab cd", 0xFFFFFFFFu, nullptr, 100, 0);
	const std::vector<FontQuad> quads = FontQuads_Read(*pFont);
	ASSERT_EQ(quads.size(), 4u);
	EXPECT_FLOAT_EQ(quads[2].Top() - float(pFont->FindGlyph('c')->nTop), quads[0].Top() - float(pFont->FindGlyph('a')->nTop) + 70.0f);
	EXPECT_FLOAT_EQ(quads[2].Left(), float(pFont->FindGlyph('c')->nBearingX));

	// A wider wrap keeps one line.
	const Font::Rect wide = pFont->GetTextRectangle(L"ab cd", 400);
	const Font::Rect narrow = pFont->GetTextRectangle(L"ab cd", 100);
	EXPECT_LT(wide.height, 70);
	EXPECT_GT(narrow.height, 70);
}

TEST_F(UiFontTest, CjkTextBreaksWithoutSpacesAndLatinStaysWithTheFirstFace)
{
	auto pFont = MakeCjk();
	ASSERT_NE(pFont->pFallback, nullptr);
	ASSERT_TRUE(pFont->pFallback->IsLoaded());
	// Five ideographs of about 51 units each, broken at 120: two a line.
	const wchar_t* szText = L"\u6ED1\u677F\u516C\u56ED\u5927";
	DrawWarm(*pFont, szText, 0xFFFFFFFFu, 120);
	EXPECT_EQ(pFont->nBatchVertices, 0);
	const std::vector<FontQuad> quads = FontQuads_Read(*pFont->pFallback);
	ASSERT_EQ(quads.size(), 5u);
	const float fFirstTop = quads[0].Top() - float(pFont->pFallback->FindGlyph(0x6ED1)->nTop);
	const float fThirdTop = quads[2].Top() - float(pFont->pFallback->FindGlyph(0x516C)->nTop);
	const float fFifthTop = quads[4].Top() - float(pFont->pFallback->FindGlyph(0x5927)->nTop);
	EXPECT_FLOAT_EQ(fThirdTop - fFirstTop, 70.0f);
	EXPECT_FLOAT_EQ(fFifthTop - fFirstTop, 140.0f);
	EXPECT_LT(quads[2].Left(), 10.0f);

	// Without the line-break flag the same text stays on one line.
	pFont->bLineBreak = 0;
	EXPECT_LT(pFont->GetTextRectangle(szText, 120).height, 70);

	// Per character: Latin from Liberation, ideographs from Droid.
	pFont->pFallback->nBatchVertices = 0;
	DrawWarm(*pFont, L"A\u677FB", 0xFFFFFFFFu);
	EXPECT_EQ(pFont->nBatchVertices, 8);
	EXPECT_EQ(pFont->pFallback->nBatchVertices, 4);
	EXPECT_NE(pFont->FindGlyph('A'), nullptr);
	EXPECT_EQ(pFont->FindGlyph(0x677F), nullptr);
	const std::vector<FontQuad> mixed = FontQuads_Read(*pFont);
	const std::vector<FontQuad> ideograph = FontQuads_Read(*pFont->pFallback);
	EXPECT_LT(mixed[0].Right(), ideograph[0].Left());
	EXPECT_LT(ideograph[0].Right(), mixed[1].Left());
	pFont->End();
	EXPECT_EQ(pFont->nBatchVertices, 0);
	EXPECT_EQ(pFont->pFallback->nBatchVertices, 0);
}

struct DecodeCase
{
	const char* szName;
	std::vector<wchar_t> text;   // without the terminating 0
	std::vector<unsigned int> codes;
};

class UiFontCodes : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(UiFontCodes, ComeFromTheWideText)
{
	const DecodeCase& c = GetParam();
	std::vector<wchar_t> text = c.text;
	text.push_back(0);
	unsigned int pnCodes[16];
	const size_t nCount = UiFont::PrepareCodes(text.data(), pnCodes, 16);
	ASSERT_EQ(nCount, c.codes.size());
	EXPECT_EQ(std::vector<unsigned int>(pnCodes, pnCodes + nCount), c.codes);
	EXPECT_EQ(pnCodes[nCount], 0u);
}

INSTANTIATE_TEST_SUITE_P(UiFont, UiFontCodes, ::testing::Values(
	DecodeCase{"Characters", {L'A', 0x677F}, {'A', 0x677F}},
	DecodeCase{"SurrogatePair", {0xD83D, 0xDE00}, {0x1F600}},
	DecodeCase{"LoneHighSurrogateThenA", {0xD800, L'A'}, {0xFFFD, 'A'}},
	DecodeCase{"HighSurrogateAtTheEnd", {L'A', 0xDBFF}, {'A', 0xFFFD}},
	DecodeCase{"LoneLowSurrogate", {0xDC00, 0xD800, 0xDC01}, {0xFFFD, 0x10001}},
	DecodeCase{"ControlCodes", {2, 10, 13, 9}, {0x80000002u, 0x8000000Au, 0x8000000Du, 0x80000009u}},
	DecodeCase{"ColourValuesAreTakenAsTheyAre", {1, 128, 1, 7, 255, L'A'}, {0x80000001u, 128, 1, 7, 255, 'A'}},
	// A 0 is the text's end even inside a colour code: nothing after it is read.
	DecodeCase{"AZeroInAColourCodeEndsTheText", {1, 128, 0, 9, 255, L'A'}, {0x80000001u, 128, 0, 0, 0}},
	DecodeCase{"AColourCodeCutOffByTheEnd", {L'B', 1}, {'B', 0x80000001u, 0, 0, 0, 0}},
	DecodeCase{"AColourCodeCutOffAfterOneValue", {1, 200}, {0x80000001u, 200, 0, 0, 0}},
	// Units are 16-bit: what lies above is not read, so that a unit decodes as its low half does.
	DecodeCase{"OnlyTheLowSixteenBitsCount", {0x1F600, 0x10041, 0x1000A, 0x1D83D, 0x2DE00}, {0xF600, 'A', 0x8000000Au, 0x1F600}}),
	[](const ::testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.szName); });

// A damaged table whose last text ends in a colour code: the font reads the code's four values and
// the unit after them, which must still be inside the table (AddressSanitizer checks the reads).
TEST(UiFontTable, ALastTextEndingInAColourCodeStaysReadable)
{
	// "Gold", "Silver\x01": each unit the difference from the one before, from the start value.
	const std::wstring texts[] = {L"Gold", L"Silver\x01"};
	std::string file;
	auto put16 = [&file](uint32_t n) {
		file += char(n & 0xFF);
		file += char((n >> 8) & 0xFF);
	};
	const uint32_t nCountWord = 2 + k_nLanguageFileStartValue;
	put16(nCountWord);
	put16(nCountWord >> 16);
	uint32_t nSum = k_nLanguageFileStartValue;
	for (const std::wstring& sText : texts)
		for (size_t i = 0; i <= sText.size(); ++i)
			put16(nSum = (nSum + uint32_t(i < sText.size() ? sText[i] : 0)) & 0xFFFF);
	TempFolders folders;
	ASSERT_TRUE(folders.WriteBundle("res/text/english.bin", file));
	LocalisationManager manager;
	manager.SetFileName(LocalisationManager::eLanguageEnglish, "text/english.bin");
	manager.SetLanguage(LocalisationManager::eLanguageEnglish);
	ASSERT_EQ(manager.nCount, 2);
	unsigned int pnCodes[16];
	const size_t nCount = UiFont::PrepareCodes(manager.GetText(1).GetChars(), pnCodes, 16);
	ASSERT_EQ(nCount, 11u);   // six letters, the code and its four values, all zero past the end
	EXPECT_EQ(pnCodes[6], 0x80000001u);
	EXPECT_EQ(std::vector<unsigned int>(pnCodes + 7, pnCodes + 11), std::vector<unsigned int>(4, 0u));
}

TEST_F(UiFontTest, LongTextsArePreparedOnTheHeap)
{
	auto pFont = MakeLatin();
	const std::wstring sLong(3000, L'e');
	Font::Rect rect;
	pFont->DrawString(UiPoint(0, 0), sLong.c_str(), 0, &rect, -1, 0);
	const FontGlyph* pE = pFont->FindGlyph('e');
	EXPECT_EQ(rect.width, 2999 * (pE->nAdvance + 1) + pE->nWidth);
}

TEST_F(UiFontTest, ColourCodesScaleTheAlphaAndSetTheChannels)
{
	auto pFont = MakeLatin();
	// A 0 ends a wide text wherever it stands, so the colour values of a text are never 0.
	const wchar_t szText[] = {L'A', 1, 128, 1, 2, 255, L'B', 2, L'C', 0};
	DrawWarm(*pFont, szText, 0xFFFFFFFFu);
	const std::vector<FontQuad> quads = FontQuads_Read(*pFont);
	ASSERT_EQ(quads.size(), 3u);
	EXPECT_EQ(quads[0].pnColours[0], 0xFFFFFFFFu);
	EXPECT_EQ(quads[1].pnColours[0], 0x7F0102FFu);   // red (with a trace of green and blue) at half alpha
	EXPECT_EQ(quads[2].pnColours[0], 0xFFFFFFFFu);
}

TEST_F(UiFontTest, BackgroundBandUnderlaysEachLineWithSoftCaps)
{
	auto pFont = MakeLatin();
	pFont->nOptions |= Font::k_nOptionBackground;
	DrawWarm(*pFont, L"AB\nC", 0xFFFFFFFFu, -1, UiPoint(20, 100));
	const std::vector<FontQuad> quads = FontQuads_Read(*pFont);
	// Two lines of bands (three quads each), then the three glyphs.
	ASSERT_EQ(quads.size(), 9u);
	const uint32_t nBox = 0x00FFFFFFu | 169u << 24;
	for (int n = 0; n < 4; ++n)
		EXPECT_EQ(quads[0].pnColours[n], nBox);
	EXPECT_EQ(quads[1].pnColours[0], nBox);
	EXPECT_EQ(quads[1].pnColours[1], 0x00FFFFFFu);
	EXPECT_EQ(quads[2].pnColours[0], 0x00FFFFFFu);
	EXPECT_EQ(quads[2].pnColours[1], nBox);
	EXPECT_FLOAT_EQ(quads[0].Left(), 20.0f);
	EXPECT_FLOAT_EQ(quads[1].pfX[1], 10.0f);
	const FontGlyph* pA = pFont->FindGlyph('A');
	const FontGlyph* pB = pFont->FindGlyph('B');
	EXPECT_FLOAT_EQ(quads[0].Right(), 20.0f + float(pA->nAdvance + 1 + pB->nAdvance + 1));
	EXPECT_FLOAT_EQ(quads[2].pfX[0], quads[0].Right() + 10.0f);
	EXPECT_FLOAT_EQ(quads[0].Top(), 100.0f + 6.0f - 35.0f);
	EXPECT_FLOAT_EQ(quads[0].Bottom(), quads[0].Top() + 66.0f);
	EXPECT_FLOAT_EQ(quads[3].Top(), quads[0].Top() + 70.0f);
	EXPECT_NEAR(quads[0].pfU[1], float('A') / 256.0f, 1e-6f);

	// Measuring adds no band.
	pFont->nBatchVertices = 0;
	pFont->DrawString(UiPoint(20, 100), L"AB", 0, nullptr, -1, 0);
	EXPECT_EQ(pFont->nBatchVertices, 0);
}

// The fifth argument names a picture: the fallback is the same face on it, as an RGBA atlas.
TEST_F(UiFontTest, AFallbackPictureGivesTheSameFaceOnItsOwnAtlas)
{
	UiFont font("LiberationSansRegular.ttf", 50, "font_00.png", Font::eFontTexture_LuminanceAlpha, "font_01.png");
	ASSERT_TRUE(font.IsLoaded());
	ASSERT_NE(font.pFallback, nullptr);
	const UiFont& fallback = *font.pFallback;
	EXPECT_TRUE(fallback.IsLoaded());
	EXPECT_EQ(fallback.pFallback, nullptr);
	EXPECT_EQ(fallback.eAtlasType, Font::eFontTexture_RGBA);
	EXPECT_EQ(fallback.pAtlas->nWidth, 1024);
	EXPECT_EQ(font.pAtlas->nWidth, 512);
	EXPECT_EQ(fallback.nLineHeight, font.nLineHeight);
	EXPECT_TRUE(fallback.HasCharacter('A'));
}

TEST_F(UiFontTest, AFontWithoutFaceDrawsNothingAndMeasuresEmpty)
{
	UiFont font("no_such_font.ttf", 50, "font_00.png", Font::eFontTexture_LuminanceAlpha, "no_such_atlas.png");
	EXPECT_FALSE(font.IsLoaded());
	ASSERT_NE(font.pFallback, nullptr);
	Font::Rect rect;
	font.DrawString(UiPoint(5, 6), L"AB", 0xFFFFFFFFu, &rect, 100, 0);
	font.DrawString(UiPoint(5, 6), L"AB", 0, &rect, 100, 0);
	EXPECT_EQ(rect.x, 5);
	EXPECT_EQ(rect.y, 6);
	EXPECT_EQ(rect.width, 0);
	font.UpdateCache();
	font.End();
	EXPECT_EQ(font.CountGlyphs(), 0);
}

TEST_F(UiFontTest, ADrawnStringShowsItsGlyphsInTheTarget)
{
	// UI units onto the 128 x 96 target's pixels, y downwards.
	MatrixStack_Reset();
	MatrixStack_MatrixMode(k_nMatrixModeProjection);
	MatrixStack_Orthof(0.0f, 128.0f, 96.0f, 0.0f, -1.0f, 1.0f);
	MatrixStack_MatrixMode(k_nMatrixModeModelView);

	auto pFont = MakeCjk();
	const UiPoint at(10, 48);
	pFont->DrawString(at, L"I\u4E00", 0xFFFFFFFFu, nullptr, -1, 0);
	pFont->UpdateCache();
	pFont->DrawString(at, L"I\u4E00", 0xFFFFFFFFu, nullptr, -1, 0);
	Font::Rect stem, bar;
	pFont->DrawString(at, L"I", 0, &stem, -1, 0);
	const FontGlyph* pI = pFont->FindGlyph('I');
	pFont->DrawString(UiPoint(at.x + pI->nAdvance + 1, at.y), L"\u4E00", 0, &bar, -1, 0);
	pFont->End();

	// The middle of the I's stem and of the ideograph's one stroke are lit, rows in GL's order.
	const Rgba white = {255, 255, 255, 255}, black = {0, 0, 0, 255};
	EXPECT_TRUE(PixelNear(ReadPixel(stem.x + stem.width / 2, 95 - (stem.y + stem.height / 2)), white, 40));
	EXPECT_TRUE(PixelNear(ReadPixel(bar.x + bar.width / 2, 95 - (bar.y + bar.height / 2)), white, 60));
	// Beside the stem and above the stroke there is nothing.
	EXPECT_TRUE(PixelNear(ReadPixel(stem.x - 3, 95 - (stem.y + stem.height / 2)), black));
	EXPECT_TRUE(PixelNear(ReadPixel(bar.x + bar.width / 2, 95 - (bar.y - 6)), black));
}
