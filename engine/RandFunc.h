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

// A float in [-1, 1]; advances both seeds.
float RandFunc();

} // namespace VL
