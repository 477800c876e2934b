/*
 * Gives the base shape's defaults, which refuse streaming, draw nothing and report no line hit,
 * and the shared step that lets a nearer line hit replace the caller's.
 */
#include "engine/CollisionObject.h"

#include "engine/Collision.h"

namespace VL
{

bool CollisionObject::Serialise(Serialiser&, Version const&)
{
	return false;
}

void CollisionObject::Render(MFrame const&)
{
}

bool CollisionObject::TestLineForCollision(Vec3 const&, Vec3 const&, float, Collision&) const
{
	return false;
}

bool CollisionObject::OfferLineHit(Vec3 const& v3Start, Vec3 const& v3Direction, float fLength, Vec3 const& v3Point,
	Vec3 const& v3Normal, Collision& result) const
{
	float fDistance = (v3Point - v3Start).Dot(v3Direction);
	// Negated so that a NaN distance is refused too; on a tie the earlier hit stays.
	if (!(fDistance < result.fDistance))
		return false;
	result.v3Position = v3Point;
	result.v3Normal = v3Normal;
	result.fFraction = fDistance / fLength;
	result.fDistance = fDistance;
	// Assigned, not or-ed in as the mesh test does, so a replaced mesh hit's flag does not linger.
	result.nFlags = k_nCollisionLineHit;
	result.pCollisionObjectA = const_cast<CollisionObject*>(this);
	result.fFriction = 1.0f;
	result.v3AngularResponseA = k_v3Zero;
	result.fResponseA = 0.0f;
	result.v3AngularResponseB = k_v3Zero;
	result.fResponseB = 0.0f;
	result.pDynamicObjectA = nullptr;
	result.pDynamicObjectB = nullptr;
	result.pNextPoint = nullptr;
	result.fRestitution = 0.0f;
	result.fTargetSeparatingSpeed = 0.0f;
	result.fImpulse = 0.0f;
	result.nAttributeA = 0;
	result.nAttributeB = 0;
	return true;
}

} // namespace VL
