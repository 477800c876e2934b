#pragma once

#include <cstdint>

#include "engine/common/Vec3.h"
#include "world/World.h"

namespace VL
{
class DynamicObjectSkateboard;
}

// The questions the grind assists ask of the park's grind edges, and the truck classifier.

// Edge type bits the assists read.
inline constexpr uint32_t k_nGrindEdgeLip = 0x4000;          // with 0x20000: an edge the lock-on takes
inline constexpr uint32_t k_nGrindEdgeRail = 0x20000;
inline constexpr uint32_t k_nGrindEdgeLockable = 0x24000;
inline constexpr uint32_t k_nGrindEdgeLedge = 0x1000000;     // ledge-style slide lock
inline constexpr uint32_t k_nGrindEdgeNoPushOut = 0x2000000;
inline constexpr uint32_t k_nGrindEdgeCoping = 0x4000000;    // coping-style slide lock, dropping in
inline constexpr uint32_t k_nGrindEdgeLean = 0x5000000;      // ledge or coping: the truck leans

// The nearest park edge to a point within a squared distance, looked for in a box of half size
// fHalfSize around it; null when none (or the park has no edges).
World::GrindEdge* GrindEdge_FindClosest(const World* pWorld, const VL::Vec3& v3Point, float fHalfSize, float fLimitSqrd);

// The world point midway between the attachment points of the front (wheels 0, 1) or back (2, 3)
// truck's wheels.
VL::Vec3 Board_TruckPoint(const VL::DynamicObjectSkateboard& body, bool bBack);

// The kind of a grind on one truck (2 or 9 to 17; never 0), from the travel against the truck's
// facing and the board's tilt over the nearest edge. Moves v3TruckPoint to the truck (the board's
// position when it returns early) and sets the grind state's truck lean.
int FindFrontOrBackTruckGrind(bool bBack, VL::Vec3& v3TruckPoint);

// Bends v so that the point P approaching the edge line (unit direction d through p0) cannot cross
// it by more than fAllowance in one 1/60 s step, and slows a fast approach by a fifth first.
void GrindLockOn_LimitApproach(VL::Vec3& v, const VL::Vec3& P, const VL::Vec3& p0, const VL::Vec3& d,
	float fAllowance, float fGravityY);

// The physics world's gravity along y (the engine's default when no world runs).
float GrindLockOn_GravityY();
