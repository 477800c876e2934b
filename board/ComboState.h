#pragma once

#include <cstdint>

#include "engine/common/Matrix.h"
#include "engine/common/Vec3.h"

// Values the trick detector's held tricks, gap search, combo message and the flow keep from one
// step to the next. They belong to the detector's steps, not to a run: the per-run reset leaves
// them alone.
struct ComboStatics
{
	VL::Vec3 v3PreviousVelocity;     // the board's linear velocity at the end of the last step
	int32_t nLastWheelsOnGround = 0; // the last non-zero wheel mask seen during a manual
	int32_t nGapFailTime = 0;        // contacts counted while looking for a gap's landing
	int32_t nMessageRef = 0;         // HUD group of the running combo's message
};

extern ComboStatics g_comboStatics;

// The gap search: the board is in the air since the saved take-off, which may have been a grind.
extern bool g_bLookingForGap;
extern bool g_bGapStartWasGrind;
extern VL::MFrame g_transformLookingForGapStart;
extern VL::Vec3 g_v3LookingForGapGroundNomral;
