#pragma once

#include <cstdint>

class Game;

// The rewind button: while it is held the board, its velocities and the camera walk back through
// the rewind ring (g_pRewindNodes), two nodes per 0.016 s; its release freezes play for a moment.

// Ticks after a rewind press or release in which play stands still.
constexpr int32_t k_nRewindFrozenTicks = 30;

// What the trick detector is building is forgotten: the score, the grind, the trick buffer and
// path, the air counters, the flip tracker, the gap search, the heights and the trick start.
void GameRewind_ResetTrickState();

// The rewind button's press starts rewinding, its release ends it (unless g_bDisableRewind).
void GameRewind_UpdateButton(Game& game);

// The play frame while rewinding or frozen after a press or release: true when it ran and the
// frame ends there.
bool GameRewind_RunFrame(Game& game);

// Moves the board, the camera and the board's counters to the node before the current one; a ring
// that holds no older node leaves everything where it is.
void GameRewind_StepBack(Game& game);
