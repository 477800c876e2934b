#pragma once

#include <cstdint>

// One picture of the UI image atlas (hud.png): left, top, right, bottom in atlas pixels, right and
// bottom exclusive. The named pictures are the g_packedImageCoords_ constants that imggen writes
// from content/ui/hud_atlas.txt into ui/PackedImageCoords.inc, so the picture and the code that
// addresses it come from one source; include that file where the names are needed.
struct PackedImageCoords
{
	int32_t nLeft = 0;
	int32_t nTop = 0;
	int32_t nRight = 0;
	int32_t nBottom = 0;

	int32_t GetWidth() const { return nRight - nLeft; }
	int32_t GetHeight() const { return nBottom - nTop; }
};

// A named picture, for lists of the whole atlas (g_packedImageCoordsAll).
struct PackedImageCoordsEntry
{
	const char* szName;
	PackedImageCoords coords;
};
