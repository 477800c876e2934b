#pragma once

#include <cstdint>

// The in-play tips. The player can turn them off on the options screen; the options file keeps
// the choice.
struct Tips
{
	uint8_t bEnabled = 1;
};

extern Tips g_tips;
