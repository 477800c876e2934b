#pragma once

#include "engine/common/Matrix.h"

namespace VL
{

struct CollisionCallData;

// Cylinder (shape A) against convex hull (shape B), against the one hull face whose plane the
// cylinder's axis lies furthest outside of. Resting contacts come from the end discs, the axis, the
// face's corners and edges and, for a steep cylinder, its cross-section; when the pair moves, swept
// contacts are added whatever the resting part found.
void TestCylinderAgainstConvexObject(MFrame const& start, MFrame const& end, CollisionCallData* pData);

} // namespace VL
