#include "FontFixture.h"

#include "media/Texture.h"
#include "support/TestBuild.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

// Draws the text with a colour, as a screen does every frame, and ends the frame's text.
void Frame(Font& font, const std::string& sText)
{
	font.DrawString(0, 0, sText.c_str(), 0xFFFFFFFFu, nullptr, 0, 0);
	font.nBatchVertices = 0;
	font.UpdateCache();
}

bool InAtlas(const Font& font, unsigned int nCode)
{
	const FontGlyph* pGlyph = font.FindGlyph(nCode);
	return pGlyph && pGlyph->bInAtlas && !pGlyph->bDropped;
}

int CountDropped(const Font& font)
{
	int nDropped = 0;
	for (const FontGlyph* pGlyph = font.pAtlasHead; pGlyph; pGlyph = pGlyph->pAtlasNext)
		nDropped += pGlyph->bDropped;
	return nDropped;
}

}

TEST_F(FontTest, GlyphsNeverTouchTheReservedBottomBand)
{
	auto pFont = Make("LiberationSansRegular.ttf", "font_00.png", Font::eFontTexture_RGBA);
	const int nBand = 71, nSide = 512;
	pFont->SetAtlasMargins(0, 0, 0, nBand);
	EXPECT_EQ(pFont->nPackerBottom, nSide - nBand);
	const std::vector<Rgba> before = GLTest_ReadTexture(pFont->pAtlas->nId, nSide, nSide);
	ASSERT_EQ(before.size(), size_t(nSide * nSide));

	// Every byte glyph, three times over: more than the atlas holds, so it is refilled.
	int nMostGlyphs = 0;
	for (int nRound = 0; nRound < 3; ++nRound)
	{
		for (int nCode = 33; nCode < 256; nCode += 16)
		{
			std::string sText;
			for (int c = nCode; c < nCode + 16 && c < 256; ++c)
				sText += char(c);
			Frame(*pFont, sText);
			nMostGlyphs = std::max(nMostGlyphs, pFont->CountGlyphs());
			for (const FontGlyph* pGlyph = pFont->pAtlasHead; pGlyph; pGlyph = pGlyph->pAtlasNext)
			{
				if (!pGlyph->bDropped)
				{
					ASSERT_LE(pGlyph->nAtlasY + pGlyph->nHeight + 1, nSide - nBand) << pGlyph->nCode;
				}
			}
		}
	}
	EXPECT_LT(pFont->CountGlyphs(), 223);   // glyphs were forgotten, so the atlas was refilled

	// Texture rows are the picture's rows from the top: the band is rows 441 to 511.
	const std::vector<Rgba> after = GLTest_ReadTexture(pFont->pAtlas->nId, nSide, nSide);
	ASSERT_EQ(after.size(), before.size());
	int nChanged = 0;
	for (int y = nSide - nBand; y < nSide; ++y)
		for (int x = 0; x < nSide; ++x)
			nChanged += !(after[size_t(y * nSide + x)] == before[size_t(y * nSide + x)]);
	EXPECT_EQ(nChanged, 0);
	// And the glyph area did receive glyphs.
	int nGlyphTexels = 0;
	for (int y = 0; y < nSide - nBand; ++y)
		for (int x = 0; x < nSide; ++x)
			nGlyphTexels += after[size_t(y * nSide + x)].a > 128;
	EXPECT_GT(nGlyphTexels, 1000);
}

TEST_F(FontTest, ARefillKeepsTheGlyphsOfTheLastThreeGenerations)
{
	auto pFont = Make();
	pFont->SetAtlasMargins(0, 0, 512 - 200, 512 - 200);   // a 200 x 200 atlas

	Frame(*pFont, "abcdefghijklmnopqrstuvwxyz");   // generation 0: fills most of the atlas
	ASSERT_EQ(CountDropped(*pFont), 0);
	ASSERT_TRUE(InAtlas(*pFont, 'a'));
	Frame(*pFont, "1");   // generation 1
	Frame(*pFont, "2");   // generation 2
	ASSERT_EQ(pFont->nCacheGeneration, 3u);
	ASSERT_TRUE(InAtlas(*pFont, 'a'));

	// Generation 3 does not fit beside the old glyphs: the atlas starts over.
	Frame(*pFont, "ABCDEFGHIJKLMN");
	EXPECT_EQ(pFont->FindGlyph('a'), nullptr);   // last drawn three generations ago
	EXPECT_EQ(pFont->FindGlyph('t'), nullptr);
	EXPECT_TRUE(InAtlas(*pFont, '1'));           // two generations ago
	EXPECT_TRUE(InAtlas(*pFont, '2'));
	for (char c = 'A'; c <= 'N'; ++c)
		EXPECT_TRUE(InAtlas(*pFont, c)) << c;
	EXPECT_EQ(CountDropped(*pFont), 0);
	EXPECT_EQ(pFont->CountPending(), 0);

	// A forgotten glyph is made again the next time it is drawn.
	EXPECT_FALSE(pFont->ProcessHash(true, 'a'));
	EXPECT_EQ(pFont->CountPending(), 1);

	// Kept glyphs no longer overlap the ones placed with them.
	const char* szPlaced = "12ABCDEFGHIJKLMN";
	for (const char* p = szPlaced; *p; ++p)
	{
		for (const char* q = szPlaced; q < p; ++q)
		{
			const FontGlyph* g = pFont->FindGlyph(static_cast<unsigned char>(*p));
			const FontGlyph* h = pFont->FindGlyph(static_cast<unsigned char>(*q));
			const bool bApart = g->nAtlasX + g->nWidth + 1 <= h->nAtlasX - 1 || h->nAtlasX + h->nWidth + 1 <= g->nAtlasX - 1 ||
				g->nAtlasY + g->nHeight + 1 <= h->nAtlasY - 1 || h->nAtlasY + h->nHeight + 1 <= g->nAtlasY - 1;
			EXPECT_TRUE(bApart) << *p << " overlaps " << *q;
		}
	}
}

TEST_F(FontTest, WhatCannotFitAnEmptyAtlasIsDroppedInsteadOfRefillingForever)
{
	auto pFont = Make();
	pFont->SetAtlasMargins(0, 0, 512 - 80, 512 - 80);   // room for a few glyphs only

	pFont->DrawString(0, 0, "ABCDEFGHIJ", 0xFFFFFFFFu, nullptr, 0, 0);
	pFont->UpdateCache();
	EXPECT_EQ(pFont->CountPending(), 0);
	const int nDropped = CountDropped(*pFont);
	EXPECT_GT(nDropped, 0);
	EXPECT_LT(nDropped, 10);

	// The text now draws, the dropped glyphs as nothing.
	pFont->DrawString(0, 0, "ABCDEFGHIJ", 0xFFFFFFFFu, nullptr, 0, 0);
	EXPECT_EQ(pFont->nBatchVertices, (10 - nDropped) * 4);
	pFont->Flush();
}

TEST_F(FontTest, AGlyphLargerThanTheAtlasIsDropped)
{
	auto pFont = Make();
	pFont->SetAtlasMargins(0, 0, 512 - 10, 512 - 10);
	Frame(*pFont, "W");
	const FontGlyph* pW = pFont->FindGlyph('W');
	ASSERT_NE(pW, nullptr);
	EXPECT_TRUE(pW->bDropped);
	EXPECT_EQ(pFont->nCacheGeneration, 1u);
	EXPECT_EQ(pFont->CountPending(), 0);
}

// The shipped face with the outline of one character replaced by a triangle 30,000 units across
// (several times the atlas at 50 pixels), as a damaged face could hold.
std::string FaceWithAGiantGlyph(unsigned int nCode)
{
	std::string sFace;
	{
		FILE* pFile = std::fopen((std::string(TestBuild_BinaryDir()) + "/res/LiberationSansRegular.ttf").c_str(), "rb");
		if (!pFile)
			return sFace;
		char buffer[65536];
		for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pFile)) > 0;)
			sFace.append(buffer, n);
		std::fclose(pFile);
	}
	auto U16 = [&](size_t n) { return size_t(uint8_t(sFace[n])) << 8 | uint8_t(sFace[n + 1]); };
	auto U32 = [&](size_t n) { return U16(n) << 16 | U16(n + 2); };
	auto Table = [&](const char* szTag) {
		for (size_t i = 0; i < U16(4); ++i)
			if (sFace.compare(12 + 16 * i, 4, szTag) == 0)
				return U32(12 + 16 * i + 8);
		return size_t(0);
	};
	Font font("font_00.png", Font::eFontTexture_LuminanceAlpha);
	font.LoadFontFile("LiberationSansRegular.ttf", 50);
	const size_t nGlyph = FT_Get_Char_Index(font.pFace, nCode);
	const bool bLongOffsets = U16(Table("head") + 50) != 0;
	const size_t nLoca = Table("loca");
	const size_t nAt = Table("glyf") + (bLongOffsets ? U32(nLoca + 4 * nGlyph) : 2 * U16(nLoca + 2 * nGlyph));
	// One contour of three on-curve points, coordinates as 16-bit deltas; no instructions.
	const uint8_t triangle[] = {0, 1, 0, 0, 0, 0, 0x75, 0x30, 0x75, 0x30, 0, 2, 0, 0, 1, 1, 1,
		0, 0, 0x75, 0x30, 0x8A, 0xD0, 0, 0, 0, 0, 0x75, 0x30};
	sFace.replace(nAt, sizeof triangle, reinterpret_cast<const char*>(triangle), sizeof triangle);
	return sFace;
}

TEST_F(FontTest, AGiantOutlineIsRefusedBeforeItIsRenderedAndNeverRenderedAgain)
{
	ASSERT_TRUE(temp.WriteDocument("Giant.ttf", FaceWithAGiantGlyph('B')));
	auto pFont = Make("Giant.ttf");
	Frame(*pFont, "B");
	const FontGlyph* pB = pFont->FindGlyph('B');
	ASSERT_NE(pB, nullptr);
	EXPECT_GT(pB->nWidth, 512);
	EXPECT_TRUE(pB->bDropped);
	EXPECT_TRUE(pB->bTooLarge);
	// Loaded and measured, never rendered: the slot holds no bitmap.
	EXPECT_EQ(pFont->pFace->glyph->bitmap.buffer, nullptr);

	// The other glyphs of the same text draw.
	Frame(*pFont, "ABC");
	EXPECT_TRUE(InAtlas(*pFont, 'A'));
	EXPECT_TRUE(InAtlas(*pFont, 'C'));
	pFont->DrawString(0, 0, "ABC", 0xFFFFFFFFu, nullptr, 0, 0);
	EXPECT_EQ(pFont->nBatchVertices, 2 * 4);
	pFont->Flush();
}

TEST_F(FontTest, ASpaceTakesATransparentTwoByTwoCell)
{
	auto pFont = Make("LiberationSansRegular.ttf", "font_00.png", Font::eFontTexture_RGBA);
	Frame(*pFont, " ");
	const FontGlyph* pSpace = pFont->FindGlyph(' ');
	ASSERT_NE(pSpace, nullptr);
	EXPECT_TRUE(pSpace->bInAtlas);
	EXPECT_FALSE(pSpace->bDropped);
	EXPECT_EQ(pSpace->nAtlasX, 1);
	EXPECT_EQ(pSpace->nAtlasY, 1);
	const std::vector<Rgba> texels = GLTest_ReadTexture(pFont->pAtlas->nId, 512, 512);
	for (int y = 0; y < 2; ++y)
		for (int x = 0; x < 2; ++x)
			EXPECT_EQ(texels[size_t(y * 512 + x)], (Rgba{255, 255, 255, 0}));
}

// A face and its fallback face share one atlas picture: while pictures are kept, the second font
// made on the same picture and type takes the first's texels, with the file gone (so nothing is
// decoded again), and has the same atlas; another type, or pictures no longer kept, read the file.
TEST_F(FontTest, AKeptAtlasPictureServesTheNextFontOfTheSamePictureAndType)
{
	namespace fs = std::filesystem;
	// A bundle of its own, whose picture can be taken away.
	const fs::path res = fs::path(temp.sBundle) / "res";
	fs::create_directories(res);
	Folders_Set(temp.sDocuments.c_str(), temp.sCaches.c_str(), temp.sBundle.c_str());
	for (const Font::FontTextureType eType : {Font::eFontTexture_RGBA, Font::eFontTexture_LuminanceAlpha})
	{
		const fs::path copy = res / "kept_atlas.png";
		fs::copy_file(fs::path(TestBuild_BinaryDir()) / "res" / "font_00.png", copy, fs::copy_options::overwrite_existing);
		Font::KeepAtlasPictures(true);
		const Font first("kept_atlas.png", eType);
		ASSERT_NE(first.pAtlas->nId, Texture::k_nNoTexture);
		fs::remove(copy);

		const Font second("kept_atlas.png", eType);
		ASSERT_NE(second.pAtlas->nId, Texture::k_nNoTexture) << "from the kept texels, type " << eType;
		EXPECT_NE(second.pAtlas->nId, first.pAtlas->nId);
		EXPECT_EQ(second.pAtlas->nWidth, 512);
		EXPECT_EQ(second.pAtlas->nHeight, 512);
		EXPECT_EQ(second.pAtlas->nFormat, first.pAtlas->nFormat);
		if (eType == Font::eFontTexture_RGBA)
		{
			EXPECT_EQ(GLTest_ReadTexture(second.pAtlas->nId, 512, 512), GLTest_ReadTexture(first.pAtlas->nId, 512, 512));
		}
		const Font::FontTextureType eOther =
			eType == Font::eFontTexture_RGBA ? Font::eFontTexture_LuminanceAlpha : Font::eFontTexture_RGBA;
		const Font otherType("kept_atlas.png", eOther);
		EXPECT_EQ(otherType.pAtlas->nId, Texture::k_nNoTexture);

		Font::KeepAtlasPictures(false);
		const Font notKept("kept_atlas.png", eType);
		EXPECT_EQ(notKept.pAtlas->nId, Texture::k_nNoTexture);
	}
}
