#pragma once

#include "engine/common/Matrix.h"
#include "engine/common/Vec3.h"

namespace VL
{

struct CollisionCallData;

// Cylinder (shape A) against cylinder (shape B). The frames place A in B's space at the start and
// the end of the step; contacts go out in B's space with normals from B towards A. Resting contacts
// at the start come first (ends against ends, ends against sides, then side against side); only when
// none is found and the pair moves are the ends and the axis swept through the step.
void TestCylinderAgainstCylinder(MFrame const& start, MFrame const& end, CollisionCallData* pData);

// An end is given by its centre, its inward axis (the unit vector from the end into its own
// cylinder) and its radius.

// One end disc against another. Returns the depth of the contact it writes (>= 0), or a negative value
// when there is none; the normal points from B's end towards A's.
float TestCylinderAgainstCylinder_EndVsEnd(Vec3 const& v3AxisA, Vec3 const& v3EndA, float fRadiusA,
	Vec3 const& v3AxisB, Vec3 const& v3EndB, float fRadiusB, Vec3& v3Point, Vec3& v3Normal);

// An end disc against the side of a cylinder from v3S0 to v3S1 (unit axis v3AxisS from v3S0 to v3S1).
// Returns the depth (> 0) or -1; the normal points from the side's cylinder towards the end's.
float TestCylinderAgainstCylinder_EndVsMiddle(Vec3 const& v3AxisE, Vec3 const& v3EndE, float fRadiusE,
	Vec3 const& v3AxisS, Vec3 const& v3S0, Vec3 const& v3S1, float fRadiusS, Vec3& v3Point, Vec3& v3Normal);

// Two facing ends of nearly parallel cylinders: up to four contacts across the overlap of the discs,
// reported through pData, each with normal v3AxisA.
void TestCylinderAgainstCylinder_EndVsEndCloseToParallel(Vec3 const& v3EndA, Vec3 const& v3AxisA, float fRadiusA,
	Vec3 const& v3EndB, Vec3 const& v3AxisB, float fRadiusB, CollisionCallData* pData);

// An end (axis v3AxisE, either sense, radius fRadiusE) moving from v3EndStart to v3EndEnd against a
// cylinder standing still (ends v3O0, v3O1, unit axis v3AxisO from v3O0 to v3O1, radius fRadiusO).
// Reports at most one swept contact, its normal multiplied by fSign. Without bTestEnds only the
// other cylinder's side (a capsule's axis) is tested.
void TestCylinderAgainstCylinder_CylinderEndMovementVsCylinder(Vec3 const& v3EndStart, Vec3 const& v3EndEnd,
	Vec3 const& v3O0, Vec3 const& v3O1, Vec3 const& v3AxisO, Vec3 const& v3AxisE, float fRadiusE, float fRadiusO,
	float fSign, bool bTestEnds, CollisionCallData* pData);

// Moves v3End back to where the segment from v3Start (unit direction v3Direction) leaves the infinite
// cylinder round the line through v3AxisPoint along the unit v3Axis.
void TestCylinderAgainstCylinder_ClipLineToCylinder(Vec3 const& v3Start, Vec3& v3End, Vec3 const& v3Direction,
	Vec3 const& v3AxisPoint, Vec3 const& v3Axis, float fRadius);

} // namespace VL
