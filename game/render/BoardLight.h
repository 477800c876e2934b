#pragma once

#include <cstdint>

#include "engine/common/Matrix.h"

// The board's light: the park's radiance sampled around the board, and the board's light colour
// easing towards it, faster the faster the board goes.

// The four points around a board at frame (x across, z along) with ground normal v3Ground where the
// park's light is sampled.
void BoardLight_SamplePoints(const VL::MFrame& frame, const VL::Vec3& v3Ground, VL::Vec3 pv3Points[4]);

// The four packed colours averaged in pairs, byte by byte, each pair rounding its halves down.
uint32_t BoardLight_Average(const uint32_t pnColours[4]);

// The light the board eases towards: the colour's red, green and blue bytes (red the low byte) as
// 0..1, plus the park's ambient colour.
VL::Vec3 BoardLight_Target(uint32_t nColour, const float pfAmbient[3]);

// One step of the board's light v3Light towards v3Target for a board moving at fSpeed: taken at
// once while the snap counter runs (counted down), else eased by min(0.5, 1 - 100 / (speed + 101)).
void BoardLight_Step(int32_t& nSnapCounter, VL::Vec3& v3Light, const VL::Vec3& v3Target, float fSpeed);
