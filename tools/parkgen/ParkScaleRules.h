#pragma once

#include <string>
#include <vector>

#include "ParkGeometry.h"
#include "ParkScene.h"

// The board's scale, as content/parks/README.md gives it: rails and ledges a pushed board's ollie
// lands on and grinds for a second or more, stair sets it clears, curves and banks it rolls up
// keeping its speed. A scene marked "scaleRules" is held to the first two, one marked
// "transitionRules" to the last; each feature outside them adds one line to the messages.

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

// Transitions, for a scene marked "transitionRules": the board has no suspension, so every joint
// between two faces it rolls across costs each axle about 1 - cos of the joint's angle, and a curve
// tighter than about 7.5 (or a joint sharper than about 24 degrees) puts the deck's nose into the
// surface before the front wheels, and the board drags to a stop. Measured with the game's board
// rolled at 20 up a wall and back out (`Parkgen/TransitionRides.*` in tools_tests): curves of radius
// 6 and 7 stop it; radius 8 keeps 87 % of its speed in facets of 4 degrees, 72-75 % in facets of 7.5
// to 18; radius 10 to 12 keeps 87-88 % in facets of 4, 80-85 % in 7.5 to 15, 78-79 % in 18; a bank's
// sharp foot of 18 degrees 81 %, 20 79 %, 24 73 %, 26 64 %, 28 36 %, 31 or more stops it; a bank of
// 30 degrees on a foot curve of radius 12 89 %.
constexpr float k_fScaleCurveTightest = 8.0f;        // radius of a curve a board rolls up
constexpr float k_fScaleCurveFine = 10.0f;           // under this radius, a curve's facets are fine
constexpr float k_fScaleFineFacetMost = 4.0f;        // degrees from one facet to the next, fine
constexpr float k_fScaleFacetMost = 15.0f;           // degrees from one facet to the next, any curve
constexpr float k_fScaleSharpJointMost = 20.0f;      // degrees a lone joint (a bank's foot) turns
constexpr float k_fScaleAxleSpacing = 3.7f;          // a lone joint has no other within this along it

void ParkScaleRules_Check(const ParkScene& scene, const ParkGeometry& geometry, std::vector<std::string>& messages);
