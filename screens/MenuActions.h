#pragma once

#include <cstdint>

// The small actions that several menu screens share. Each has this one implementation, so the
// main menu, the mission screens and the park list cannot drift apart.

// A tutorial mission counts as passed from bronze (rank 4) up; skipped or settled tutorials get
// gold (rank 6).
constexpr int32_t k_nTutorialPassedRank = 4;
constexpr int32_t k_nTutorialSettledRank = 6;
constexpr int32_t k_nNoTutorialLock = -1;

// Back to free skate from a mission: game type 0, the trick detector's current combo forgotten, the
// free-skate HUD buttons, and every screen closed with play resuming (no fade).
void MenuActions_LeaveMission();

// Every tutorial mission of the first park below a pass gets gold, and the progress is saved to
// its next revision file. No StarCredits are paid for them.
void MenuActions_SkipTutorials();

// The first park's tutorial walk: a tutorial below a pass under g_nNextTutorial gets gold (in
// memory only), and the walk stops at the first one not passed at or after it. Returns that
// index, or k_nNoTutorialLock when every tutorial is passed, in any other park, or when the park
// has none. g_bTutorialCompleteThisRun is the caller's to set.
int32_t MenuActions_WalkTutorials();

// Puts the player's respawn marker where the board stands: the board body's frame standing up
// straight (its up row replaced by the world's up axis, its heading rows kept) and the camera's
// eye. Nothing happens without a board body.
void MenuActions_SetSessionMarker();

// A custom marker is set and the board stands exactly on it, in all three coordinates: any
// movement at all makes a new marker worth setting. False without a board body.
bool MenuActions_IsBoardOnSessionMarker();
