#pragma once

#include <cstdint>

// The game-service login pause. While it is set the frame tick runs neither the update nor the
// render, shows the last image again and counts the tick in g_nNumTicksPaused. Set while the
// game-service login view is shown; cleared when the login ends, when the application enters the
// background, and by a touch press once enough ticks have been paused since launch (a login view
// that never finishes must not lock the player out).
extern uint8_t g_bPauseForGameCenterAuthentication;

// Ticks skipped under the login pause since launch; never reset, so once the threshold is
// reached every later pause ends at the next press.
extern uint32_t g_nNumTicksPaused;

// Paused ticks after which a touch press ends the login pause (about ten seconds at 60 Hz).
constexpr uint32_t k_nTicksPausedBeforeTouchEndsPause = 601;
