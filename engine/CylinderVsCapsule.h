#pragma once

#include "engine/common/Matrix.h"

namespace VL
{

struct CollisionCallData;

// Capsule (shape A) against cylinder (shape B). At the start of the step the capsule's axis is clipped
// to the cylinder grown by the capsule's radius and a contact is made at each end of the part inside
// (an end sphere sunk into the cylinder gives its own, deeper one). Only when there is none and the
// pair moves are the end spheres, the axis and the cylinder's ends swept through the step.
void TestCapsuleAgainstCylinder(MFrame const& start, MFrame const& end, CollisionCallData* pData);

} // namespace VL
