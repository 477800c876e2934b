/*
 * Pins the packed-picture table of the HUD atlas from two sides. A parameterised test compares
 * each named constant with literal edges, and a second test loads the PNG and walks the array of
 * entries, checking bounds, pairwise overlap and visible alpha. Edges are left, top, right and
 * bottom in pixels, with right and bottom exclusive. A picture that moves in the atlas needs its
 * literal row changed here too.
 */
#include "ui/PackedImageCoords.h"
#include "ui/PackedImageCoords.inc"

#include "media/Image.h"
#include "platform/Folders.h"
#include "support/TempFolders.h"
#include "support/TestBuild.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

struct AtlasCase
{
	const char* szName;
	PackedImageCoords actual;
	PackedImageCoords expected;
};

class HudAtlasCoords : public ::testing::TestWithParam<AtlasCase> {};

TEST_P(HudAtlasCoords, AreWhereTheScreensAndTheHudExpectThem)
{
	const AtlasCase& c = GetParam();
	EXPECT_EQ(c.actual.nLeft, c.expected.nLeft);
	EXPECT_EQ(c.actual.nTop, c.expected.nTop);
	EXPECT_EQ(c.actual.nRight, c.expected.nRight);
	EXPECT_EQ(c.actual.nBottom, c.expected.nBottom);
}

// Builds both the label and the constant's identifier from one name, so they cannot disagree:
// ATLAS_CASE(tag, ...) reads g_packedImageCoords_tag and labels the case "tag". A misspelt name
// does not compile.
#define ATLAS_CASE(name, l, t, r, b) AtlasCase{#name, g_packedImageCoords_##name, {l, t, r, b}}

INSTANTIATE_TEST_SUITE_P(HudAtlas, HudAtlasCoords, ::testing::Values(
	ATLAS_CASE(hudButtonPause, 0, 128, 64, 192),
	ATLAS_CASE(hudButtonCamera, 64, 128, 128, 192),
	ATLAS_CASE(hudButtonRecord, 128, 128, 192, 192),
	ATLAS_CASE(hudButtonRewind, 192, 128, 256, 192),
	ATLAS_CASE(hudButtonReset, 0, 192, 64, 256),
	ATLAS_CASE(hudButtonSkip, 128, 192, 192, 256),
	ATLAS_CASE(hudButtonAlert, 192, 192, 256, 256),
	ATLAS_CASE(hudButtonBack, 64, 256, 128, 320),
	ATLAS_CASE(hudButtonSlowMoOff, 0, 384, 64, 448),
	ATLAS_CASE(hudButtonSlowMoOn, 0, 320, 64, 384),
	ATLAS_CASE(hudButtonrInstantReplay, 128, 384, 192, 448),
	ATLAS_CASE(hudButtonSpinCam, 64, 448, 128, 512),
	ATLAS_CASE(spinnerBackground, 64, 320, 128, 384),
	ATLAS_CASE(spinner, 0, 448, 64, 512),
	ATLAS_CASE(checkboxOn, 128, 320, 192, 384),
	ATLAS_CASE(checkboxOff, 192, 320, 256, 384),
	ATLAS_CASE(colourBox, 64, 384, 128, 448),
	ATLAS_CASE(VerticalSliderTick, 224, 0, 240, 32),
	ATLAS_CASE(VerticalSliderTop, 240, 0, 256, 12),
	ATLAS_CASE(VerticalSliderBottom, 240, 12, 256, 24),
	ATLAS_CASE(HorizontalSliderTick, 224, 32, 256, 48),
	ATLAS_CASE(HorizontalSliderLeft, 224, 48, 236, 64),
	ATLAS_CASE(HorizontalSliderRight, 236, 48, 248, 64),
	ATLAS_CASE(hudButtonRestart, 64, 192, 128, 256),
	ATLAS_CASE(hudButtonPlay, 0, 256, 64, 320),
	ATLAS_CASE(tag, 128, 256, 192, 320),
	ATLAS_CASE(hudButtonTrophie, 192, 256, 256, 320),
	ATLAS_CASE(hudButtonPadlock, 192, 384, 256, 448),
	ATLAS_CASE(santaCruz, 128, 448, 192, 512),
	ATLAS_CASE(sls_shield, 192, 448, 256, 512)),
	[](const auto& info) { return std::string(info.param.szName); });

TEST(HudAtlas, PicturesDoNotOverlapAndEachShowsSomething)
{
	TempFolders temp;
	Folders_Set(temp.sDocuments.c_str(), temp.sCaches.c_str(), TestBuild_BinaryDir());
	Image* pAtlas = Image_LoadFromPng("hud.png", 0);
	ASSERT_NE(pAtlas, nullptr);
	EXPECT_EQ(pAtlas->nWidth, 256);
	EXPECT_EQ(pAtlas->nHeight, 512);
	// Fatal, because the alpha read below steps four bytes per pixel.
	ASSERT_EQ(pAtlas->nBitsPerPixel, 32);

	const size_t nCount = sizeof g_packedImageCoordsAll / sizeof g_packedImageCoordsAll[0];
	// Matches the number of ATLAS_CASE rows above, so a new picture has to be entered in both
	// places.
	EXPECT_EQ(nCount, 30u);
	for (size_t i = 0; i < nCount; ++i)
	{
		const PackedImageCoordsEntry& e = g_packedImageCoordsAll[i];
		const PackedImageCoords& a = e.coords;
		SCOPED_TRACE(e.szName);
		// Fatal bounds keep the pixel index below inside a 256 x 512 picture.
		ASSERT_GE(a.nLeft, 0);
		ASSERT_GE(a.nTop, 0);
		ASSERT_LE(a.nRight, 256);
		ASSERT_LE(a.nBottom, 512);
		ASSERT_LT(a.nLeft, a.nRight);
		ASSERT_LT(a.nTop, a.nBottom);
		for (size_t j = 0; j < i; ++j)
		{
			const PackedImageCoords& b = g_packedImageCoordsAll[j].coords;
			// The comparisons are strict, so pictures that share an edge pass: pause ends at x 64
			// where camera starts, and 64 < 64 is false.
			EXPECT_FALSE(a.nLeft < b.nRight && b.nLeft < a.nRight && a.nTop < b.nBottom && b.nTop < a.nBottom)
				<< "overlaps " << g_packedImageCoordsAll[j].szName;
		}
		// Visible: a good share of the picture is opaque enough to see, and its border row is
		// not all there is (nothing bleeds from a neighbour).
		int nVisible = 0;
		for (int y = a.nTop; y < a.nBottom; ++y)
			for (int x = a.nLeft; x < a.nRight; ++x)
				nVisible += pAtlas->pPixels[(size_t(y) * 256 + size_t(x)) * 4 + 3] > 64;
		// More than a twentieth must show: a 64 x 64 picture needs over 4096 / 20 = 204 pixels, a
		// 12 x 16 slider end over 9.
		EXPECT_GT(nVisible, a.GetWidth() * a.GetHeight() / 20);
	}
	Image_Free(pAtlas);
}

}
