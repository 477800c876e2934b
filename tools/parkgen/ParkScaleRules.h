#pragma once

#include <string>
#include <vector>

#include "ParkGeometry.h"
#include "ParkScene.h"

// The board's scale, as content/parks/README.md gives it: rails and ledges a pushed board's ollie
// lands on and grinds for a second or more, stair sets it clears. A scene marked "scaleRules" is
// held to them; each rail, ledge or stair set outside them adds one line to the messages.

// A grind line's top above the ground beside it.
constexpr float k_fScaleEdgeLowest = 1.0f;
constexpr float k_fScaleEdgeHighest = 5.0f;
// A grind line's length, joined pieces (a kinked rail) counted together.
constexpr float k_fScaleEdgeShortest = 24.0f;
// A flight of stairs.
constexpr int k_nScaleStairsFewest = 2;
constexpr int k_nScaleStairsMost = 8;
constexpr float k_fScaleStairsHighest = 6.0f;
constexpr float k_fScaleStairsLongest = 14.0f;
constexpr float k_fScaleStepLowest = 0.5f;
constexpr float k_fScaleStepHighest = 1.6f;

void ParkScaleRules_Check(const ParkScene& scene, const ParkGeometry& geometry, std::vector<std::string>& messages);
