#pragma once

#include "engine/common/Vec3.h"

// What the board's contacts of the last physics step say, scanned once per play step while the
// board sounds run: the most up-facing contact normal and whether anything pushed the board.

// The contact normal (towards the board) with the largest y of the step; (0, -1, 0) when none.
extern VL::Vec3 g_v3MostUpFacingNormal;

// Scans the board body's contacts; true when a contact other than a wheel's carried an impulse.
bool ContactScan_Scan();
