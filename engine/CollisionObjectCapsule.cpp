/*
 * Implements the capsule as two end spheres joined by a cylinder, and derives its line hits, local
 * box and mass from the two end points and the radius. The box is cached, so Set and a successful
 * load both refresh it; code that writes the public fields directly must call UpdateBoundingBox
 * itself.
 */
#include "engine/CollisionObjectCapsule.h"

#include "engine/Collision.h"
#include "engine/Geometry.h"
#include "engine/ShapeStream.h"

#include <cmath>

namespace VL
{

namespace
{

// Below this axis length the capsule's axis has no usable direction: it is treated as a sphere.
constexpr float k_fMinAxisLength = 1e-6f;

} // namespace

CollisionObjectCapsule::~CollisionObjectCapsule()
{
	fRadius = 0.0f;
	v3PointA = k_v3Zero;
	v3PointB = k_v3Zero;
}

void CollisionObjectCapsule::Set(Vec3 const& v3NewPointA, Vec3 const& v3NewPointB, float fNewRadius)
{
	v3PointA = v3NewPointA;
	v3PointB = v3NewPointB;
	fRadius = fNewRadius;
	UpdateBoundingBox();
}

bool CollisionObjectCapsule::Serialise(Serialiser& serialiser, Version const&)
{
	// The stream order is point A, point B, radius. A failed load resets the shape to zero size,
	// while a failed save leaves it untouched.
	if (ShapeStream_Value(serialiser, v3PointA) && ShapeStream_Value(serialiser, v3PointB) &&
		ShapeStream_Value(serialiser, fRadius))
	{
		if (serialiser.IsLoading())
			UpdateBoundingBox();
		return true;
	}
	if (serialiser.IsLoading())
		Set(k_v3Zero, k_v3Zero, 0.0f);
	return false;
}

bool CollisionObjectCapsule::TestLineForCollision(Vec3 const& v3Start, Vec3 const& v3Direction, float fLength,
	Collision& result) const
{
	Vec3 v3End = v3Start + v3Direction * fLength;
	Vec3 v3Axis = v3PointB - v3PointA;
	bool bReplaced = false;
	float t;
	Vec3 v3Point, v3Normal;

	// An end sphere only counts on its outer half; its inner half is inside the side.
	if (Geometry::TestPointMovementAgainstSphere(v3Start, v3End, v3PointA, fRadius, t, v3Point, v3Normal) &&
		v3Normal.Dot(v3Axis) < 0.001f)
		bReplaced |= OfferLineHit(v3Start, v3Direction, fLength, v3Point, v3Normal, result);
	// The axis is negated because the outer half of this end faces the other way. With equal end
	// points the axis is zero, so both sphere tests pass this condition.
	if (Geometry::TestPointMovementAgainstSphere(v3Start, v3End, v3PointB, fRadius, t, v3Point, v3Normal) &&
		v3Normal.Dot(-v3Axis) < 0.001f)
		bReplaced |= OfferLineHit(v3Start, v3Direction, fLength, v3Point, v3Normal, result);
	// A point moving against a thick side is the same as a sphere of that radius moving against
	// the bare segment. The hit is then shifted by the radius along the normal to lie on the
	// surface.
	if (Geometry::TestSphereMovementAgainstLine(v3Start, v3End, v3PointA, v3PointB, fRadius, t, v3Point, v3Normal))
		bReplaced |= OfferLineHit(v3Start, v3Direction, fLength, v3Point + v3Normal * fRadius, v3Normal, result);
	return bReplaced;
}

AABB CollisionObjectCapsule::CalculateBoundingBox() const
{
	// For ends (0, 0, 0) and (4, 0, 0) with radius 1, the half extents are (3, 1, 1) around (2, 0,
	// 0).
	Vec3 v3Half = Abs(v3PointA - v3PointB) * 0.5f + Vec3(fRadius, fRadius, fRadius);
	return AABB((v3PointA + v3PointB) * 0.5f, v3Half);
}

void CollisionObjectCapsule::CalculateMass(float fDensity, float& fMass, Vec3& v3CentreOfMass, Mat33& m33Inertia) const
{
	v3CentreOfMass = (v3PointA + v3PointB) * 0.5f;
	Vec3 v3Axis = v3PointB - v3PointA;
	float fLength = v3Axis.Length();
	float r = fRadius;
	float fSphereVolume = r * 4.188787f * r * r;
	// Written as a negated comparison so that a NaN length also takes the sphere branch, before
	// the division by fLength.
	if (!(fLength >= k_fMinAxisLength))
	{
		fMass = fSphereVolume * fDensity;
		float fMoment = 0.4f * fMass * r * r;
		m33Inertia = Mat33(Vec3(fMoment, 0.0f, 0.0f), Vec3(0.0f, fMoment, 0.0f), Vec3(0.0f, 0.0f, fMoment));
		return;
	}

	float fCylinderVolume = r * r * 3.14159f * fLength;
	float fCylinderMass = fCylinderVolume * fDensity;
	fMass = (fCylinderVolume + fSphereVolume) * fDensity;
	// In the capsule's own axes (z along the axis) the end caps enter the axial moment only.
	float fSide = fCylinderMass * (0.25f * r * r + 0.083333336f * fLength * fLength);
	float fAxial = r * r * (0.5f * fCylinderMass + 0.4f * fDensity * fSphereVolume);

	Vec3 a = v3Axis / fLength;
	float ax = std::fabs(a.x), ay = std::fabs(a.y), az = std::fabs(a.z);
	// Picks the unit axis along which a is smallest, keeping the cross product well away from
	// zero. For a = (0, 0, 1) it is x, giving v = (0, 1, 0) and w = (-1, 0, 0).
	Vec3 u;
	if (ax > ay)
	{
		if (ax > az)
			u = ay > az ? k_v3UnitZ : k_v3UnitY;
		else
			u = k_v3UnitY;
	}
	else
	{
		if (ay > az)
			u = ax > az ? k_v3UnitZ : k_v3UnitX;
		else
			u = k_v3UnitX;
	}
	Vec3 v = a.Cross(u).GetNormalised();
	Vec3 w = a.Cross(v);
	// Columns v, w, a: takes the capsule's own axes into shape axes.
	Mat33 m33Axes(Vec3(v.x, w.x, a.x), Vec3(v.y, w.y, a.y), Vec3(v.z, w.z, a.z));
	// Both side moments are equal, so which perpendicular pair v and w was chosen does not affect
	// the result.
	Mat33 m33Diagonal(Vec3(fSide, 0.0f, 0.0f), Vec3(0.0f, fSide, 0.0f), Vec3(0.0f, 0.0f, fAxial));
	Mat33 m33Half;
	Mat33::Mul(m33Axes, m33Diagonal, m33Half);
	Mat33::Mul(m33Half, m33Axes.GetTranspose(), m33Inertia);
}

} // namespace VL
