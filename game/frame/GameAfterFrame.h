#pragma once

#include <cstdint>

// The once-a-frame tasks after the fixed steps of a play frame (GameAfterFrame.cpp): random wheel
// wear (a draw per 60 Hz refresh of the frame's real time), trick-path sampling, the play-session
// file's upkeep, the signage refresh, a waiting error text, a pending language change. Run by
// Game::UpdateAfterFrame.

// The random source of the wheel wear (std::rand in the game; tests put their own in).
extern int (*g_pfnAfterFrameRand)();

// A wheel wears one step at this many draws of the random source or fewer (about 1 in 64 of its
// range): random numbers above it leave the wheels as they are.
constexpr int k_nWheelWearDraw = 0x1FFFFFE;
