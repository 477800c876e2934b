#pragma once

#include <cstdint>

// The game's record of the five touch slots, written by its touch operations and read by the HUD
// buttons, the board control and the touch trails in the following simulation steps.
struct TouchPanelEntry
{
	int32_t nX = 0;          // touch-panel units
	int32_t nY = 0;
	int32_t nPressed = 0;    // 1 while the slot's finger is down
	int32_t nPreviousX = 0;
	int32_t nPreviousY = 0;
	float fForce = -1.0f;    // -1 without force sensing or once cleared
};

struct TouchPanel
{
	static constexpr int k_nEntries = 5;
	TouchPanelEntry entries[k_nEntries];
};
