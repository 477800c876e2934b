#pragma once

#include "engine/CollisionObject.h"

namespace VL
{

// A solid circular cylinder with flat ends: every point whose projection onto the line from
// v3PointA to v3PointB falls between the two and lies within fRadius of that line. The end at A faces
// away from B. The axis must have a length: every cylinder formula divides by it.
class CollisionObjectCylinder : public CollisionObjectSimple
{
public:
	// Below this axis length a cylinder has no usable axis direction and is refused.
	static constexpr float k_fMinAxisLength = 1e-4f;

	CollisionObjectCylinder() : CollisionObjectSimple(eTypeCylinder) {}
	~CollisionObjectCylinder() override;

	// Sets the geometry and the local box. Refuses (returns false and changes nothing) a radius that
	// is not positive or ends closer than k_fMinAxisLength.
	bool Set(Vec3 const& v3NewPointA, Vec3 const& v3NewPointB, float fNewRadius);
	// Whether the geometry is one Set would accept; the pair tests skip a cylinder that is not.
	bool IsValid() const { return IsValidGeometry(v3PointA, v3PointB, fRadius); }
	static bool IsValidGeometry(Vec3 const& v3A, Vec3 const& v3B, float fR);

	bool Serialise(Serialiser& serialiser, Version const& version) override;
	bool Serialisable() const override { return true; }
	bool TestLineForCollision(Vec3 const& v3Start, Vec3 const& v3Direction, float fLength,
		Collision& result) const override;
	char const* GetFileHeaderString() const override { return "VLColObjCylinder"; }
	AABB CalculateBoundingBox() const override;
	void CalculateMass(float fDensity, float& fMass, Vec3& v3CentreOfMass, Mat33& m33Inertia) const override;

	float fRadius = 0.0f;
	Vec3 v3PointA;  // centre of the first flat end
	Vec3 v3PointB;  // centre of the second flat end
};

} // namespace VL
