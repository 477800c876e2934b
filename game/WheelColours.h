#pragma once

#include "engine/common/Vec3.h"

// The wheel colours a board slot can choose, red, green and blue in 0..1; the last is the default.
constexpr int k_nWheelColourCount = 14;
extern const VL::Vec3 g_pWheelColours[k_nWheelColourCount];
