/*
 * Holds the wheel palette and puts a slot's stored choice on the current board.
 */
#include "game/board/WheelColours.h"

#include "board/Skateboard.h"

// Stored choices are positions in this table, so reordering it would recolour saved boards.
const VL::Vec3 g_pWheelColours[k_nWheelColourCount] = {
	VL::Vec3(0.8f, 0.2f, 0.2f),
	VL::Vec3(0.8f, 0.5f, 0.2f),
	VL::Vec3(0.2f, 0.7f, 0.2f),
	VL::Vec3(0.2f, 0.5f, 0.7f),
	VL::Vec3(0.5f, 0.2f, 0.7f),
	VL::Vec3(0.8f, 0.8f, 0.3f),
	VL::Vec3(0.9f, 0.5f, 0.7f),
	VL::Vec3(0.3f, 0.3f, 0.3f),
	VL::Vec3(0.1f, 0.1f, 0.1f),
	VL::Vec3(0.8f, 0.9f, 0.8f),
	VL::Vec3(0.7f, 0.85f, 1.0f),
	VL::Vec3(1.0f, 0.9f, 0.8f),
	VL::Vec3(1.0f, 1.0f, 0.8f),
	VL::Vec3(1.0f, 1.0f, 1.0f),
};

void WheelColours_ShowStoredColour(uint32_t nStoredIndex)
{
	if (g_pSkateboard == nullptr)
		return;
	// Unsigned comparison also catches negatives: -1 arrives as 4294967295 and gives entry 13.
	const uint32_t nLast = k_nWheelColourCount - 1;
	g_pSkateboard->v3WheelColour = g_pWheelColours[nStoredIndex > nLast ? nLast : nStoredIndex];
}
