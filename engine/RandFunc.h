#pragma once

#include <cstdint>

namespace VL
{

// The two seeds of the engine's pseudo-random function. Setting both to the same values replays the
// same sequence (the game zeroes them before building the board's hulls so the board is always the
// same).
extern uint32_t s_nRandFuncSeed;
extern uint32_t s_nRandFuncSeed2;
// Fixed values mixed into every draw.
extern uint32_t const s_pTrulyRandomData[64];

// Amounts the two seeds advance by per draw; a caller may add n times these to skip n draws.
inline constexpr uint32_t k_nRandFuncSeedStep = 203693491u;
inline constexpr uint32_t k_nRandFuncSeed2Step = 30031u;

// A float in [-1, 1]; advances both seeds. Inline: the solver draws three for every group it
// sorts, twice a step, and the call cost more than the draw.
inline float RandFunc()
{
	uint32_t v = s_pTrulyRandomData[s_nRandFuncSeed & 63] + s_nRandFuncSeed + s_nRandFuncSeed2 +
		s_pTrulyRandomData[s_nRandFuncSeed2 & 63];
	s_nRandFuncSeed += k_nRandFuncSeedStep;
	s_nRandFuncSeed2 += k_nRandFuncSeed2Step;
	return (float)v * (1.0f / 2147483648.0f) - 1.0f;
}

} // namespace VL
