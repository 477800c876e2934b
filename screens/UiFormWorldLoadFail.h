#pragma once

#include <cstdint>

// The screen that tells the player a park could not be loaded.
class UiFormWorldLoadFail
{
public:
	// The park table index of the park that failed, set before the screen is made.
	static int32_t s_nParkId;
};
