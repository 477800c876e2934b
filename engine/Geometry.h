#pragma once

#include "engine/common/Vec3.h"

#include <cmath>

// Swept contact and closest-point tests shared by the pair tests. A movement runs from its start
// (t = 0) to its end (t = 1) in a straight line; segments run from parameter 0 at their first end to 1
// at their second. The swept tests report a hit only for 0 <= t <= 1, write their outputs only on a
// hit, and give a unit normal pointing from the fixed primitive towards the moving one. Something
// that already overlaps at the start is not a hit.
namespace VL::Geometry
{

// A point moving from v3Start to v3End against a sphere (or, the same test, a sphere of radius
// fRadius whose centre moves against the fixed point v3Centre; v3Point is then the centre at contact).
bool TestPointMovementAgainstSphere(Vec3 const& v3Start, Vec3 const& v3End, Vec3 const& v3Centre, float fRadius,
	float& t, Vec3& v3Point, Vec3& v3Normal);

// The sweep's first step: M lies across the segment in the plane of the motion and the segment, and
// a and b are the motion's start and end along M.
struct MovementAcrossLine
{
	Vec3 v3M;
	float a;
	float b;
};

inline MovementAcrossLine MovementAcross(Vec3 const& v3Start, Vec3 const& v3End, Vec3 const& v3L0, Vec3 const& v3L1)
{
	Vec3 v3M = (v3End - v3Start).Cross(v3L1 - v3L0).Cross(v3L1 - v3L0);
	return {v3M, v3M.Dot(v3Start - v3L0), v3M.Dot(v3End - v3L0)};
}

// True when TestSphereMovementAgainstLine of this motion and segment gives up at its first check:
// the motion is too short, or too near the segment's direction, for a hit time to be worked out.
// Inline, so that callers sweeping many edges can skip the call.
inline bool IsMovementAlongLine(MovementAcrossLine const& across)
{
	return std::fabs(across.b - across.a) < 0.0001f;
}

inline bool IsMovementAlongLine(Vec3 const& v3Start, Vec3 const& v3End, Vec3 const& v3L0, Vec3 const& v3L1)
{
	return IsMovementAlongLine(MovementAcross(v3Start, v3End, v3L0, v3L1));
}

// The axis along which the fixed edge's direction K is largest (the later one of a tie, z before y).
inline int EdgeMovementSolvingAxis(Vec3 const& K)
{
	Vec3 v3AbsK = Abs(K);
	if (v3AbsK.x > v3AbsK.y && v3AbsK.x > v3AbsK.z)
		return 0;
	if (v3AbsK.y > v3AbsK.z)
		return 1;
	return 2;
}

// A sphere moving from v3Start to v3End against the segment v3L0-v3L1. Contacts beyond the segment's
// ends are left to the callers' end-point tests. v3Point lies on the segment.
bool TestSphereMovementAgainstLine(Vec3 const& v3Start, Vec3 const& v3End, Vec3 const& v3L0, Vec3 const& v3L1,
	float fRadius, float& t, Vec3& v3Point, Vec3& v3Normal);

// An edge moving from v3P0-v3P1 (start) to v3Q0-v3Q1 (end) against the fixed edge v3E0-v3E1.
// v3Point lies on the moving edge at its start position.
// The fixed edge's own parameter is solved for along EdgeMovementSolvingAxis(v3E0 - v3E1) alone, so
// a hit lies, along that axis, both within the fixed edge's extent and within the extent of the
// moving edge's four corners (up to rounding): callers sweeping many pairs skip those apart along it.
bool TestEdgeMovementAgainstEdge(Vec3 const& v3P0, Vec3 const& v3P1, Vec3 const& v3Q0, Vec3 const& v3Q1,
	Vec3 const& v3E0, Vec3 const& v3E1, float& t, Vec3& v3Point, Vec3& v3Normal);

// A segment moving from v3LS0-v3LS1 (start) to v3LE0-v3LE1 (end) against the capsule round the axis
// v3C0-v3C1: the segment pushed out by fRadius towards the axis, tested against the axis.
bool TestLineMovementAgainstCapsule(Vec3 const& v3LS0, Vec3 const& v3LS1, Vec3 const& v3LE0, Vec3 const& v3LE1,
	Vec3 const& v3C0, Vec3 const& v3C1, float fRadius, float& t, Vec3& v3Point, Vec3& v3Normal);

// Closest points of the segments a0-a1 and b0-b1, clamped to both. Overlapping parallel segments
// give the middle of the overlap on b.
void FindClosestPointOnLineToLine(Vec3 const& v3A0, Vec3 const& v3A1, Vec3 const& v3B0, Vec3 const& v3B1,
	Vec3& v3OnA, Vec3& v3OnB);

// Closest points of the segments e0-e1 and f0-f1 without clamping: false when the segments are
// parallel or a closest point falls beyond a segment's ends (v3OnF may already be written then).
bool FindClosestPointOnLineToLineUnClamped(Vec3 const& v3E0, Vec3 const& v3E1, Vec3 const& v3F0,
	Vec3 const& v3F1, Vec3& v3OnF, Vec3& v3OnE);

// Squared distance from a point to the segment s0-s1; a degenerate segment measures from s0.
float FindShortestDistanceToLineSqrd(Vec3 const& v3Point, Vec3 const& v3S0, Vec3 const& v3S1);

} // namespace VL::Geometry
