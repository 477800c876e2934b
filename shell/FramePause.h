#pragma once

#include "game/frame/GameBase.h"

#include <cstdint>

// The game-service login pause itself (g_bPauseForGameCenterAuthentication) lives with the game's
// shell-facing fields in game/GameBase.h: the game-service glue raises it.

// Ticks skipped under the login pause since launch; never reset, so once the threshold is
// reached every later pause ends at the next press.
extern uint32_t g_nNumTicksPaused;

// Paused ticks after which a touch press ends the login pause (about ten seconds at 60 Hz).
constexpr uint32_t k_nTicksPausedBeforeTouchEndsPause = 601;
