#pragma once

#include "engine/CollisionShared.h"

namespace VL
{

// The tests between two simple shapes of the round kinds, run when two compounds meet. The volume
// tests give at most one contact: at the start when the shapes overlap, else (when the pair moves)
// the first touch during the step. The line-list tests cast each line of shape B, placed at the
// start, as a ray at shape A, and stop at the first contact the callback refuses.

void TestSphereAgainstSphere(MFrame const& frame0, MFrame const& frame1, CollisionCallData* pCallData);
// A is the sphere, B the capsule.
void TestSphereAgainstCapsule(MFrame const& frame0, MFrame const& frame1, CollisionCallData* pCallData);
void TestCapsuleAgainstCapsule(MFrame const& frame0, MFrame const& frame1, CollisionCallData* pCallData);
// A is the sphere or capsule, B the line list.
void TestSphereAgainstLineList(MFrame const& frame0, MFrame const& frame1, CollisionCallData* pCallData);
void TestCapsuleAgainstLineList(MFrame const& frame0, MFrame const& frame1, CollisionCallData* pCallData);

} // namespace VL
