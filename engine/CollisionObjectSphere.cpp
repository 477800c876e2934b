/*
 * Derives a sphere's box, line hits and mass from its centre and radius, with Set also serving as
 * the reset after a failed load.
 */
#include "engine/CollisionObjectSphere.h"

#include "engine/Collision.h"
#include "engine/Geometry.h"
#include "engine/ShapeStream.h"

namespace VL
{

CollisionObjectSphere::~CollisionObjectSphere()
{
	fRadius = 0.0f;
	v3Centre = k_v3Zero;
}

void CollisionObjectSphere::Set(Vec3 const& v3NewCentre, float fNewRadius)
{
	v3Centre = v3NewCentre;
	fRadius = fNewRadius;
	UpdateBoundingBox();
}

bool CollisionObjectSphere::Serialise(Serialiser& serialiser, Version const&)
{
	if (ShapeStream_Value(serialiser, v3Centre) && ShapeStream_Value(serialiser, fRadius))
	{
		if (serialiser.IsLoading())
			UpdateBoundingBox();
		return true;
	}
	// The centre may have been read before the radius failed, so both are cleared together and the
	// box follows.
	if (serialiser.IsLoading())
		Set(k_v3Zero, 0.0f);
	return false;
}

bool CollisionObjectSphere::TestLineForCollision(Vec3 const& v3Start, Vec3 const& v3Direction, float fLength,
	Collision& result) const
{
	float t;
	Vec3 v3Point, v3Normal;
	if (!Geometry::TestPointMovementAgainstSphere(v3Start, v3Start + v3Direction * fLength, v3Centre, fRadius, t,
			v3Point, v3Normal))
		return false;
	return OfferLineHit(v3Start, v3Direction, fLength, v3Point, v3Normal, result);
}

AABB CollisionObjectSphere::CalculateBoundingBox() const
{
	return AABB(v3Centre, Vec3(fRadius, fRadius, fRadius));
}

void CollisionObjectSphere::CalculateMass(float fDensity, float& fMass, Vec3& v3CentreOfMass, Mat33& m33Inertia) const
{
	// The factor is 4/3 pi: radius 2 at density 1 gives a mass of about 33.5.
	fMass = fDensity * 4.188787f * fRadius * fRadius * fRadius;
	v3CentreOfMass = v3Centre;
	// A solid sphere has the same moment, 2/5 m r squared, about every axis through its centre, so
	// the tensor needs no rotation.
	float fMoment = 0.4f * fMass * fRadius * fRadius;
	m33Inertia = Mat33(Vec3(fMoment, 0.0f, 0.0f), Vec3(0.0f, fMoment, 0.0f), Vec3(0.0f, 0.0f, fMoment));
}

} // namespace VL
