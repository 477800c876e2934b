#pragma once

#include <cstdint>

// The game's record of the five touch slots, in HUD units from the top-left corner, written by its
// touch operations and read by the HUD buttons, the board control and the touch trails in the
// following simulation steps. Each fixed step ends by copying the current position and pressed
// state into the previous ones.
struct TouchPanelEntry
{
	int32_t nX = 0;
	int32_t nY = 0;
	int32_t nPreviousX = 0;          // at the previous simulation step
	int32_t nPreviousY = 0;
	int32_t nPressX = 0;             // where the finger went down; the board control moves nPressY
	int32_t nPressY = 0;
	int32_t nPressed = 0;            // 1 while the slot's finger is down
	int32_t nPreviouslyPressed = 0;  // nPressed at the previous simulation step
	float fForce = -1.0f;            // 0 to 1; -1 without force sensing or once cleared
};

struct TouchPanel
{
	static constexpr int k_nEntries = 5;
	TouchPanelEntry entries[k_nEntries];
	// The HUD's size in whole units; start-up sets 640 wide and the height that keeps the
	// framebuffer's shape.
	int32_t nWidth = 320;
	int32_t nHeight = 480;

	// The previous-step fields take the current ones: the end of every fixed step.
	void HandOver()
	{
		for (TouchPanelEntry& entry : entries)
		{
			entry.nPreviousX = entry.nX;
			entry.nPreviousY = entry.nY;
			entry.nPreviouslyPressed = entry.nPressed;
		}
	}
};

extern TouchPanel g_touchPanel;
