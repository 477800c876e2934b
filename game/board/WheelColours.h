#pragma once

#include "engine/common/Vec3.h"

#include <cstdint>

// The wheel colours a board slot can choose, red, green and blue in 0..1; the last is the default.
constexpr int k_nWheelColourCount = 14;
extern const VL::Vec3 g_pWheelColours[k_nWheelColourCount];

// A slot's stored colour index (above 13, negative numbers included, read as 13) as the colour of
// the board's wheels; nothing without a board.
void WheelColours_ShowStoredColour(uint32_t nStoredIndex);
