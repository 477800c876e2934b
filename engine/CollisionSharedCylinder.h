#pragma once

#include "engine/common/Vec3.h"

// Closed-form helpers of the collision tests that meet a cylinder's rim: the rim swept by a sphere
// is a torus, so its time of impact is a root of a quartic.
namespace VL
{

// The largest float below 2^64: beyond it the solver's squares would overflow, so it takes
// first-order shortcuts instead.
extern float const k_fQuarticMax;
// The float nearest the square root of 3.
extern float const k_fSqrt3;

// Real roots of x^4 + a x^3 + b x^2 + c x + d = 0 into roots[0..3]. Returns 0, 2 or 4 (a double root
// counts twice). Roots come in two pairs, each ascending; the pairs are not ordered against each
// other, and a quadratic without real roots leaves its pair as zeros, the other pair in slots 0, 1.
// When the factorisation fails at once the array is not written at all.
int CollisionShared_SolveQuartic(float a, float b, float c, float d, float* roots);

// The first entry of a point moving from v3Start to v3End into the outer upper quarter of a torus:
// the points within fTubeRadius of the ring (radius fRingRadius round the unit v3Axis through
// v3Centre) that lie on the +v3Axis side of the ring's plane and farther from the axis than the ring.
// It is a sphere's centre sweeping against a cylinder's rim. On true: fFraction of the segment,
// v3Point there and v3Normal the unit vector from the nearest ring point to it. fFraction may be set
// to 1 even when false is returned.
bool CollisionShared_LineVsQuarterTorus(Vec3 const& v3Centre, Vec3 const& v3Start, Vec3 const& v3End,
	Vec3 const& v3Axis, float fRingRadius, float fTubeRadius, float& fFraction, Vec3& v3Point, Vec3& v3Normal);

// The unit axis (x, y or z) along which v3 has its smallest magnitude, ties going to the earlier
// axis: the helper axis the cylinder tests build a frame round v3 with.
Vec3 CollisionShared_SmallestAxis(Vec3 const& v3);

} // namespace VL
