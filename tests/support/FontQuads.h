#pragma once

// Reading back what a font has queued in its glyph batch, for tests of Font and UiFont.
//
//   std::vector<FontQuad> quads = FontQuads_Read(font);
//   EXPECT_EQ(quads[0].pnColours[0], 0xFFFFFFFFu);
//
// Corners are in the batch's order: top-right, top-left, bottom-left, bottom-right.

#include "media/Font.h"

#include <cstdint>
#include <vector>

struct FontQuad
{
	float pfX[4] = {};
	float pfY[4] = {};
	float pfU[4] = {};
	float pfV[4] = {};
	uint32_t pnColours[4] = {};

	float Left() const { return pfX[1]; }
	float Right() const { return pfX[0]; }
	float Top() const { return pfY[0]; }
	float Bottom() const { return pfY[2]; }
};

// The quads written since the font's last flush.
std::vector<FontQuad> FontQuads_Read(const Font& font);
