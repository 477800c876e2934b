#pragma once

#include "engine/CollisionShared.h"

#include <cstdint>

namespace VL
{

// A convex hull child of a compound against the polygon cache: resting vertex contacts (a vertex
// already below a polygon), swept vertex contacts (a vertex passing down through it) and edge
// contacts (a hull edge crossing a polygon edge, reported only once a second polygon detects the
// same crossing). Hulls flagged as boxes take a separating-axis path. Hulls of more than
// CollisionObjectConvex::k_nMaxVertices vertices are skipped (and counted).
void TestConvexObjectAgainstCachedPolyData(MFrame const& frame0, MFrame const& frame1, CollisionCallData* pCallData);

// Edge detections still waiting for a partner; 0 between tests.
int32_t CollisionObjectConvex_GetNumPendingEdgeCollisions();

} // namespace VL
