/*
 * Declares a solid sphere shape held as a centre and a radius, with its box, line test, mass and
 * streaming worked out from those two values.
 */
#pragma once

#include "engine/CollisionObject.h"

namespace VL
{

class CollisionObjectSphere : public CollisionObjectSimple
{
public:
	CollisionObjectSphere() : CollisionObjectSimple(eTypeSphere) {}
	~CollisionObjectSphere() override;

	// Sets the geometry and the local box.
	void Set(Vec3 const& v3NewCentre, float fNewRadius);

	bool Serialise(Serialiser& serialiser, Version const& version) override;
	bool Serialisable() const override { return true; }
	bool TestLineForCollision(Vec3 const& v3Start, Vec3 const& v3Direction, float fLength,
		Collision& result) const override;
	char const* GetFileHeaderString() const override { return "VLColObjSphere"; }
	AABB CalculateBoundingBox() const override;
	void CalculateMass(float fDensity, float& fMass, Vec3& v3CentreOfMass, Mat33& m33Inertia) const override;

	// Writing fRadius or v3Centre directly leaves the cached box as it was; Set updates all three.
	float fRadius = 0.0f;
	Vec3 v3Centre;
};

} // namespace VL
