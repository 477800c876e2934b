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

// The checks a hull edge's sweep goes through before any contact is worked out, four edges at once:
// bit n is set when Geometry::TestEdgeMovementAgainstEdge(pv3P0[n], pv3P1[n], pv3Q0[n], pv3Q1[n],
// v3E0, v3E1) passes its checks of u, t and v (it then returns true unless its normal is too short).
// The hull's path skips the test for a pair whose bit is clear.
uint32_t CollisionObjectConvex_SweptEdgeChecks4(Vec3 const* pv3P0, Vec3 const* pv3P1, Vec3 const* pv3Q0, Vec3 const* pv3Q1,
	Vec3 const& v3E0, Vec3 const& v3E1);

} // namespace VL
