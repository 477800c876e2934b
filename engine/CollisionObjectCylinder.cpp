/*
 * Keeps, streams, line tests and weighs a solid cylinder given by two end centres and a radius.
 * Set and loading both pass the geometry through IsValidGeometry before the cached box is
 * refreshed, and the line test checks again, since the public fields can be changed without Set.
 * That test offers up to three candidates to the same result: the two flat ends and the curved
 * side.
 */
#include "engine/CollisionObjectCylinder.h"

#include "engine/Collision.h"
#include "engine/CollisionSharedCylinder.h"
#include "engine/Geometry.h"
#include "engine/ShapeStream.h"

#include <cmath>

namespace VL
{

CollisionObjectCylinder::~CollisionObjectCylinder()
{
	fRadius = 0.0f;
	v3PointA = k_v3Zero;
	v3PointB = k_v3Zero;
}

// Squared lengths are compared, so no root is needed: the limit of 1e-4 becomes 1e-8. The finite
// checks also refuse ends so far apart that the squared length overflows.
bool CollisionObjectCylinder::IsValidGeometry(Vec3 const& v3A, Vec3 const& v3B, float fR)
{
	// Written so that NaNs fail too.
	return fR > 0.0f && std::isfinite(fR) && (v3B - v3A).LengthSqrd() >= k_fMinAxisLength * k_fMinAxisLength &&
		   std::isfinite((v3B - v3A).LengthSqrd());
}

bool CollisionObjectCylinder::Set(Vec3 const& v3NewPointA, Vec3 const& v3NewPointB, float fNewRadius)
{
	if (!IsValidGeometry(v3NewPointA, v3NewPointB, fNewRadius))
		return false;
	v3PointA = v3NewPointA;
	v3PointB = v3NewPointB;
	fRadius = fNewRadius;
	// The box is derived from all three fields, so it is refreshed only once they are written.
	UpdateBoundingBox();
	return true;
}

bool CollisionObjectCylinder::Serialise(Serialiser& serialiser, Version const&)
{
	if (ShapeStream_Value(serialiser, v3PointA) && ShapeStream_Value(serialiser, v3PointB) &&
		ShapeStream_Value(serialiser, fRadius))
	{
		// Saving does not check the geometry: a default cylinder with radius 0 is written, yet
		// would be refused on loading.
		if (!serialiser.IsLoading())
			return true;
		if (IsValid())
		{
			UpdateBoundingBox();
			return true;
		}
	}
	if (serialiser.IsLoading())
	{
		// A failed load may have overwritten some of the fields, so all of them go back to an
		// empty state that IsValid rejects.
		fRadius = 0.0f;
		v3PointA = k_v3Zero;
		v3PointB = k_v3Zero;
		aabb = AABB(k_v3Zero, k_v3Zero);
	}
	return false;
}

bool CollisionObjectCylinder::TestLineForCollision(Vec3 const& v3Start, Vec3 const& v3Direction, float fLength,
	Collision& result) const
{
	if (!IsValid())
		return false;
	Vec3 v3End = v3Start + v3Direction * fLength;
	Vec3 s = v3PointB - v3PointA;
	Vec3 v3Axis = s.GetNormalised();
	float fRadiusSqrd = fRadius * fRadius;
	// The |= below still makes each call after an earlier candidate was taken.
	bool bReplaced = false;

	// The flat ends count only when the line crosses their plane from outside to inside.
	float h0 = (v3Start - v3PointB).Dot(s);
	float h1 = (v3End - v3PointB).Dot(s);
	if (h0 > 0.0f && h1 < 0.0f)
	{
		// The plane distance changes linearly along the segment: h0 = 3 and h1 = -1 put the
		// crossing at 3/4 of fLength. Both carry the factor |s|, which cancels in the ratio.
		Vec3 v3Point = v3Start + v3Direction * (fLength * (h0 / (h0 - h1)));
		if ((v3Point - v3PointB).LengthSqrd() < fRadiusSqrd)
			bReplaced |= OfferLineHit(v3Start, v3Direction, fLength, v3Point, v3Axis, result);
	}
	h0 = (v3Start - v3PointA).Dot(s);
	h1 = (v3End - v3PointA).Dot(s);
	if (h0 < 0.0f && h1 > 0.0f)
	{
		Vec3 v3Point = v3Start + v3Direction * (fLength * (h0 / (h0 - h1)));
		if ((v3Point - v3PointA).LengthSqrd() < fRadiusSqrd)
			bReplaced |= OfferLineHit(v3Start, v3Direction, fLength, v3Point, -v3Axis, result);
	}

	float t;
	Vec3 v3Point, v3Normal;
	// The side is found as a sphere of fRadius moving along the segment until it touches the axis,
	// so the touch point is pushed out by the radius to reach the surface.
	if (Geometry::TestSphereMovementAgainstLine(v3Start, v3End, v3PointA, v3PointB, fRadius, t, v3Point, v3Normal))
		bReplaced |= OfferLineHit(v3Start, v3Direction, fLength, v3Point + v3Normal * fRadius, v3Normal, result);
	return bReplaced;
}

// For A at the origin, B at (0, 4, 0) and radius 1, the centre is (0, 2, 0) and the half extents
// are (1, 2, 1).
AABB CollisionObjectCylinder::CalculateBoundingBox() const
{
	Vec3 s = v3PointB - v3PointA;
	float fLength = s.Length();
	Vec3 a = fLength > 0.0f ? s / fLength : k_v3Zero;
	// Each end disc reaches r sin(angle between the axis and the box axis) to either side.
	Vec3 v3Half = Abs(s) * 0.5f + Vec3(fRadius * std::sqrt(a.y * a.y + a.z * a.z),
									  fRadius * std::sqrt(a.x * a.x + a.z * a.z),
									  fRadius * std::sqrt(a.x * a.x + a.y * a.y));
	return AABB((v3PointA + v3PointB) * 0.5f, v3Half);
}

void CollisionObjectCylinder::CalculateMass(float fDensity, float& fMass, Vec3& v3CentreOfMass,
	Mat33& m33Inertia) const
{
	v3CentreOfMass = (v3PointA + v3PointB) * 0.5f;
	Vec3 v3Axis = v3PointB - v3PointA;
	float fLength = v3Axis.Length();
	float r = fRadius;
	fMass = r * r * (fDensity * 3.14159f) * fLength;
	// Too short an axis, or a NaN length, gives no direction to divide by; mass and centre are
	// already set by then.
	if (!(fLength >= k_fMinAxisLength))
	{
		m33Inertia = Mat33(k_v3Zero, k_v3Zero, k_v3Zero);
		return;
	}

	// In the cylinder's own axes (z along the axis) the tensor is diagonal.
	float fSide = fMass * (0.25f * r * r + 0.083333336f * fLength * fLength);
	// With mass 12, radius 1 and length 2, fSide is 7 and fAxial is 6.
	float fAxial = 0.5f * fMass * r * r;
	Vec3 a = v3Axis / fLength;
	Vec3 v = a.Cross(CollisionShared_SmallestAxis(a)).GetNormalised();
	// Already unit length, as a and v are perpendicular unit vectors.
	Vec3 w = a.Cross(v);
	// Columns v, w, a: takes the cylinder's own axes into shape axes.
	Mat33 m33Axes(Vec3(v.x, w.x, a.x), Vec3(v.y, w.y, a.y), Vec3(v.z, w.z, a.z));
	Mat33 m33Diagonal(Vec3(fSide, 0.0f, 0.0f), Vec3(0.0f, fSide, 0.0f), Vec3(0.0f, 0.0f, fAxial));
	Mat33 m33Half;
	Mat33::Mul(m33Axes, m33Diagonal, m33Half);
	// The result is taken about the centre of mass, not the shape's origin.
	Mat33::Mul(m33Half, m33Axes.GetTranspose(), m33Inertia);
}

} // namespace VL
