#pragma once

#include "engine/common/Matrix.h"

namespace VL
{

struct CollisionCallData;
class CollisionObjectCylinder;

// Sphere (shape A) against cylinder (shape B): one resting contact at the start of the step or, when
// there is none and the pair moves, the first swept contact of the end faces, the side and the rims.
void TestSphereAgainstCylinder(MFrame const& start, MFrame const& end, CollisionCallData* pData);

// The same for a sphere of radius fRadius whose centre moves from v3Start to v3End in the cylinder's
// space: also used for a capsule whose ends coincide.
void TestSphereAgainstCylinder_Centres(Vec3 const& v3Start, Vec3 const& v3End, float fRadius,
	CollisionObjectCylinder const& cylinder, bool bMoving, CollisionCallData* pData);

// Cylinder (shape A) against the segments of a line list (shape B), at the start of the step only:
// at most one line-list hit per segment where it enters the cylinder.
void TestCylinderAgainstLineList(MFrame const& start, MFrame const& end, CollisionCallData* pData);

} // namespace VL
