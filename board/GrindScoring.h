#pragma once

#include <cstdint>

// What one step of a grind earns. A grind pays per unit of distance at a rate that falls once it
// has run 4 units, and keeps its points in steps of its unit / 256, the grain of the replay's
// quality word.

// The repeat factor of a grind of nKind: the recent-buffer multiplier of that kind, halved for each
// other recent grind of its family, and halved again near the line's earlier path.
float Grind_RepeatFactor(int32_t nKind, bool bNearPath);

// Points per unit length at fDistance into the segment (at least 2) with the repeat factor fFactor.
int32_t Grind_StepRate(int32_t nKind, float fDistance, float fFactor);

// fPoints after earning nRate x fLength, kept in steps of nUnit / 256 (unchanged for a unit of 0).
float Grind_AddPoints(float fPoints, int32_t nRate, float fLength, int32_t nUnit);
