#pragma once

#include <cstdint>

// The physics factors that the realistic option swaps, with the per-jump state of the realism
// boost. Plain values, read every step by the board control and the trick detector.
struct Realism
{
	float fPopScale = 1.0f;        // 0.7 with the realistic option
	float fGrindPopScale = 1.0f;   // follows the pop scale
	float fSpinScale = 1.35f;      // 1.8 with the realistic option
	float fBoostTotal = 0.0f;      // upward speed the boost has added during this time in the air
	uint8_t bEnabled = 1;
	uint8_t bRealistic = 0;        // the realistic option
	uint8_t bBoostAdded = 0;       // a boost was added in this step
};

extern Realism g_realism;
