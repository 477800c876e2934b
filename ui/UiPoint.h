#pragma once

#include <cstdint>

// A point in UI units (640 across the screen, y downwards).
struct UiPoint
{
	UiPoint() = default;
	// Also makes sure the UI renderer exists, so that anything positioned in UI units finds the UI
	// size set up.
	UiPoint(int xIn, int yIn);

	int32_t x = 0;
	int32_t y = 0;
};
