#pragma once

#include <cstdint>

// A reference to one picture of a texture atlas: its kind (1 a rectangle of the UI atlas, 0 an
// empty reference) and its left, top, right, bottom pixels (right and bottom exclusive). The drawn
// region always comes from the coordinates; the kind is only carried along.
struct UiTexture
{
	uint32_t nKind = 0;
	int32_t nLeft = 0;
	int32_t nTop = 0;
	int32_t nRight = 0;
	int32_t nBottom = 0;
};
