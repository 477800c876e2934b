#pragma once

#include "engine/CollisionObject.h"

namespace VL
{

// Every point within fRadius of the segment from v3PointA to v3PointB. With both ends equal it is a
// sphere, and its mass and line test are the sphere's.
class CollisionObjectCapsule : public CollisionObjectSimple
{
public:
	CollisionObjectCapsule() : CollisionObjectSimple(eTypeCapsule) {}
	~CollisionObjectCapsule() override;

	// Sets the geometry and the local box.
	void Set(Vec3 const& v3NewPointA, Vec3 const& v3NewPointB, float fNewRadius);

	bool Serialise(Serialiser& serialiser, Version const& version) override;
	bool Serialisable() const override { return true; }
	bool TestLineForCollision(Vec3 const& v3Start, Vec3 const& v3Direction, float fLength,
		Collision& result) const override;
	char const* GetFileHeaderString() const override { return "VLColObjCapsule"; }
	AABB CalculateBoundingBox() const override;
	void CalculateMass(float fDensity, float& fMass, Vec3& v3CentreOfMass, Mat33& m33Inertia) const override;

	float fRadius = 0.0f;
	Vec3 v3PointA;
	Vec3 v3PointB;
};

} // namespace VL
