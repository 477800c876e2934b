#pragma once

#include "engine/CollisionShared.h"

namespace VL
{

// A cylinder child of a compound against the polygon cache, polygon by polygon: at the start of the
// step the caps' rims, the axis, the polygon's corners and edges inside the cylinder and, for a steep
// cylinder, points of its cross-section; when the pair moves, the caps, corners, edges and side swept
// through the step. Face contacts go out at once with the polygon's normal; corner and edge contacts
// are weighed against their neighbours before they go out. The polygon attribute mask is not consulted.
void TestCylinderAgainstCachedPolyData(MFrame const& frame0, MFrame const& frame1, CollisionCallData* pCallData);

} // namespace VL
