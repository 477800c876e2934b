#pragma once

#include "ui/PackedImageCoords.h"

#include <cstdint>

// A reference to one picture of a texture atlas: its kind (1 a rectangle of the UI atlas, 0 an
// empty reference) and its left, top, right, bottom pixels (right and bottom exclusive). The drawn
// region always comes from the coordinates; the kind is only carried along.
struct UiTexture
{
	static constexpr uint32_t k_nKindNone = 0;
	static constexpr uint32_t k_nKindAtlas = 1;

	uint32_t nKind = 0;
	int32_t nLeft = 0;
	int32_t nTop = 0;
	int32_t nRight = 0;
	int32_t nBottom = 0;

	// An atlas picture: kind 1 with its coordinates.
	static UiTexture FromAtlas(const PackedImageCoords& image)
	{
		return UiTexture{k_nKindAtlas, image.nLeft, image.nTop, image.nRight, image.nBottom};
	}

	bool operator==(const UiTexture&) const = default;
};
