#pragma once

// The system's idle timer (screen blanking): off while the game is active, so that a player
// steering with tilt alone is not blanked out; back on whenever the game loses focus.
void IdleTimer_SetDisabled(bool bDisabled);
