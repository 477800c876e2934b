#pragma once

#include <cstdint>

// A rectangle in UI units: top-left corner and size.
struct UiRectangle
{
	int32_t x = 0;
	int32_t y = 0;
	int32_t width = 0;
	int32_t height = 0;
};
