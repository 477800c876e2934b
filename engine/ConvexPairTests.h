#pragma once

#include "engine/CollisionObjectConvex.h"
#include "engine/CollisionShared.h"

namespace VL
{

// Tests of a moving shape A against a convex hull B, run when two compounds meet. Only one face
// pair (or one face for a sphere or capsule) is tested: the one that separates the two best at the
// start. Contacts go out at once, in B's space, with the normal from B towards A.

// Hull A against hull B.
void TestConvexObjectMovementAgainstConvexObject(MFrame const& frame0, MFrame const& frame1, CollisionCallData* pCallData);
// Sphere A against hull B.
void TestSphereAgainstConvexObject(MFrame const& frame0, MFrame const& frame1, CollisionCallData* pCallData);
// Line list A, placed at the start, against hull B: one hit per face a line enters.
void TestLineListAgainstConvexObject(MFrame const& frame0, MFrame const& frame1, CollisionCallData* pCallData);
// Capsule A against hull B.
void TestCapsuleAgainstConvexObject(MFrame const& frame0, MFrame const& frame1, CollisionCallData* pCallData);

// Points moving in a straight line from pv3Start[i] to pv3End[i] (in the hull's space) against one of
// its faces: a contact for each point inside the face at the start, or crossing into it during the
// step when the pair moves. Contacts are turned into the call's B space by frame, normals by its
// rotation and fNormalScale.
void CollisionObjectConvex_TestPointListAgainstPolygon(CollisionObjectConvex const& hull, int32_t nNumPoints,
	Vec3 const* pv3Start, Vec3 const* pv3End, CollisionObjectConvex::Polygon const& polygon,
	CollisionCallData* pCallData, MFrame const& frame, float fNormalScale);

} // namespace VL
