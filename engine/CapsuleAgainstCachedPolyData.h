#pragma once

#include "engine/CollisionShared.h"

namespace VL
{

// A capsule child of a compound against the polygon cache: each end runs the sphere procedure on
// its own outer half, and the side adds contacts where the axis pierces a polygon, where the side
// touches a polygon edge and where a polygon vertex touches the side. The polygon attribute mask is
// not consulted.
void TestCapsuleAgainstCachedPolyData(MFrame const& frame0, MFrame const& frame1, CollisionCallData* pCallData);

} // namespace VL
