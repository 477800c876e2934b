/*
 * Turns the contacts that a pair test finds into stored records ready for the solvers.
 * NewCollision completes and filters a record, wakes the bodies it touches during the first pass's
 * search, and copies it into records from the group manager. It then calls
 * PreCalculateSeparatingSpeed on each copy, which needs world-space points and the combined
 * restitution already in place. AddNormal stands apart: it reduces a stream of contact normals to
 * three at most and detects when they close in from opposing sides.
 */
#include "engine/Physics.h"

#include <cmath>

#include "engine/Collision.h"
#include "engine/CollisionGroupMgr.h"
#include "engine/CollisionObject.h"
#include "engine/DynamicObject.h"

namespace VL
{

namespace
{

constexpr std::uint32_t k_nStillBodyFlags = DynamicObject::k_nStatic | DynamicObject::k_nInfiniteMass;
constexpr float k_fSlowContactSpeedSqrd = 0.2f;

// The surface table entry for an attribute index, whatever shape the index came from.
SurfaceAttribute const& Surface(Physics const& world, int nAttribute)
{
	// A negative or too large index is legal input and selects the default surface.
	if (nAttribute >= 0 && nAttribute < world.surfaceAttributeList.GetCount())
		return world.surfaceAttributeList[nAttribute];
	return world.defaultSurfaceAttribute;
}

// Only a mesh takes its restitution from the surface table by polygon attribute; other shapes, or
// a body without a shape, use the body's own value.
float SideRestitution(Physics const& world, DynamicObject const* pBody, int nAttribute)
{
	if (pBody->pCollisionObject && pBody->pCollisionObject->GetType() == CollisionObject::eTypeAABBMesh)
		return Surface(world, nAttribute).fRestitution;
	return pBody->fRestitution;
}

bool AllSlow(DynamicObject const* pA, DynamicObject const* pB)
{
	// The limit is on squared speeds, so 0.2 means about 0.45 in linear and angular speed alike.
	return pA->v3Velocity.LengthSqrd() < k_fSlowContactSpeedSqrd && pA->v3AngularVelocity.LengthSqrd() < k_fSlowContactSpeedSqrd
		&& pB->v3Velocity.LengthSqrd() < k_fSlowContactSpeedSqrd && pB->v3AngularVelocity.LengthSqrd() < k_fSlowContactSpeedSqrd;
}

// A body touched by a new contact during the first pass's search joins the next wave of tests.
void Wake(Physics& world, DynamicObject* pBody, DynamicObject const* pOther)
{
	if (pBody->nFlags & k_nStillBodyFlags)
		return;
	// Activity is raised to 5% of the other body's even when the body is already moving, so this
	// comes before the list checks below.
	if (pBody->fActivity < 0.05f * pOther->fActivity)
		pBody->fActivity = 0.05f * pOther->fActivity;
	// The step stamp and the list flag keep a body from being linked twice through its single
	// pNextInList.
	if ((pBody->nFlags & DynamicObject::k_nInStepList) || pBody->pMovingListEntry
		|| pBody->nTestedStep == int(world.nStepCount))
		return;
	pBody->pNextInList = world.pWakeList;
	world.pWakeList = pBody;
	pBody->nFlags |= DynamicObject::k_nInStepList;
	pBody->nTestedStep = int(world.nStepCount);
}

// The list links belong to the target record, so they survive the copy. pNextPoint is copied from
// the source, so callers must set it afterwards.
void CopyRecord(Collision& to, Collision const& from)
{
	Collision* pNext = to.pNext;
	Collision** ppPrevNext = to.ppPrevNext;
	to = from;
	to.pNext = pNext;
	to.ppPrevNext = ppPrevNext;
}

void PushContact(DynamicObjectPair& pair, Collision* pRecord)
{
	pRecord->pNext = pair.pCollisionList;
	// ppPrevNext holds the address of whichever pointer leads to this record, so a record can be
	// unlinked without searching for its predecessor.
	pRecord->ppPrevNext = &pair.pCollisionList;
	if (pair.pCollisionList)
		pair.pCollisionList->ppPrevNext = &pRecord->pNext;
	pair.pCollisionList = pRecord;
}

Vec3 PointVelocity(DynamicObject const* pBody, Vec3 const& v3Point)
{
	return pBody->v3Velocity + pBody->v3AngularVelocity.Cross(v3Point - pBody->v3WorldCentreOfMass);
}

}

// True does not promise a stored contact: an ordinary contact refused by the callback, or one for
// which no record could be allocated, also returns true. The caller's record is modified in place
// before it is copied.
bool Physics::NewCollision(Collision& c, void* pUser)
{
	PairCallData const& data = *static_cast<PairCallData const*>(pUser);
	Physics& world = *data.pPhysics;
	for (Collision* pRecord = &c; pRecord; pRecord = pRecord->pNextPoint)
	{
		pRecord->pDynamicObjectA = data.pFirst;
		pRecord->pDynamicObjectB = data.pSecond;
	}

	if ((c.nFlags & k_nCollisionKindMask) == k_nCollisionKindLineListHit)
	{
		if (c.pCollisionObjectB && c.pCollisionObjectB->GetType() == CollisionObject::eTypeLineList)
		{
			// The rays belong to the second body: turn the record so that their body comes first. The
			// point is already in that body's space, and the normal, seen from that side, is the hit
			// surface's own: turning the record reversed it, so it is reversed back. Either way round
			// the slot holds the surface normal facing the ray's start, as the host reads it.
			c.ExchangeSides();
			c.v3Normal = -c.pDynamicObjectA->frame.Rotate(c.v3Normal);
		}
		else
		{
			Vec3 v3World = c.pDynamicObjectB->frame.Transform(c.v3Position);
			c.v3Position = c.pDynamicObjectA->frame.InverseTransform(v3World);
			c.v3Normal = -c.pDynamicObjectB->frame.Rotate(c.v3Normal);
		}
		if (world.pfnPreCollisionCallBack && !world.pfnPreCollisionCallBack(c))
			return false;
		DynamicObject* pRays = c.pDynamicObjectA;
		DynamicObject* pHit = c.pDynamicObjectB;
		// Tested after the callback, so the host still sees a hit on a report-only body although
		// no line slot takes it.
		if ((pRays->nFlags | pHit->nFlags) & DynamicObject::k_nReportOnly)
			return false;
		// The callback may have rewritten the line index: a slot the body does not have takes nothing.
		if (c.nAttributeA < 0 || c.nAttributeA >= pRays->GetNumLineIntersections())
			return false;
		pRays->AddLineCollision(c.nAttributeA, pHit, c.pCollisionObjectB, std::uint32_t(c.nAttributeB), c.fDistance,
			c.v3Position, c.v3Normal);
		return true;
	}

	DynamicObject* pA = data.pFirst;
	DynamicObject* pB = data.pSecond;
	if (pA->nFlags & k_nStillBodyFlags)
		c.nFlags |= k_nCollisionImmovableA;
	if (pB->nFlags & k_nStillBodyFlags)
		c.nFlags |= k_nCollisionImmovableB;
	if ((c.nFlags & (k_nCollisionImmovableA | k_nCollisionImmovableB)) == (k_nCollisionImmovableA | k_nCollisionImmovableB))
		return false;

	std::uint32_t nBits = 0;
	if (((pA->nFlags | pB->nFlags) & DynamicObject::k_nSlowContacts) && AllSlow(pA, pB))
		nBits = k_nCollisionSlow;

	float fRestitutionSum = 0.0f;
	switch (c.nFlags & k_nCollisionKindMask)
	{
	// Joint rows skip the frame transforms below and leave the restitution sum at 0, so they never
	// bounce.
	case k_nCollisionKindJoint2:
		nBits |= k_nCollisionTwoSided | k_nCollisionJoint | k_nCollisionJointKind2;
		break;
	case k_nCollisionKindJoint3:
		nBits |= k_nCollisionJoint | k_nCollisionJointKind3;
		break;
	case k_nCollisionKindJoint4:
	case k_nCollisionKindJoint5:
		nBits |= k_nCollisionJoint | k_nCollisionAngularOnly;
		break;
	default:
	{
		fRestitutionSum = SideRestitution(world, pA, c.nAttributeA) + SideRestitution(world, pB, c.nAttributeB);
		for (Collision* pRecord = &c; pRecord; pRecord = pRecord->pNextPoint)
		{
			// Points and normals arrive in the second body's space. The speed calculation measures
			// from the world centre of mass, so they must be in world space first.
			pRecord->v3Position = pB->frame.Transform(pRecord->v3Position);
			pRecord->v3Normal = pB->frame.Rotate(pRecord->v3Normal);
		}
		if ((pA->nFlags | pB->nFlags) & DynamicObject::k_nReportOnly)
		{
			// Reported only: stored as it came, never solved.
			if (world.pfnPreCollisionCallBack && !world.pfnPreCollisionCallBack(c))
				return true;
			Collision* pStored = world.pCollisionGroupMgr->AllocateCollision();
			if (!pStored)
				return true;
			CopyRecord(*pStored, c);
			pStored->pNextPoint = nullptr;
			PushContact(*data.pPair, pStored);
			return true;
		}
		break;
	}
	}

	float f1 = Surface(world, c.nAttributeA).fFriction * pB->fFriction;
	float f2 = Surface(world, c.nAttributeB).fFriction * pA->fFriction;
	// The sum less the difference is twice the smaller value, so this gives 0.4 times the smaller:
	// 1.0 and 0.5 give 0.2 * (1.5 - 0.5) = 0.2.
	float fFriction = 0.2f * ((f1 + f2) - std::fabs(f2 - f1));
	float fRestitution = 0.5f * fRestitutionSum;
	fRestitution = fRestitution < 0.0f ? 0.0f : (fRestitution > 1.0f ? 1.0f : fRestitution);
	for (Collision* pRecord = &c; pRecord; pRecord = pRecord->pNextPoint)
	{
		pRecord->fRestitution = fRestitution;
		pRecord->fFriction = fFriction;
		pRecord->nFlags |= nBits;
	}

	if (world.pfnPreCollisionCallBack && !world.pfnPreCollisionCallBack(c))
		return true;
	// Checked again because the callback may have set the immovable flags.
	if ((c.nFlags & (k_nCollisionImmovableA | k_nCollisionImmovableB)) == (k_nCollisionImmovableA | k_nCollisionImmovableB))
		return true;

	if (world.nFlags & k_nFindingCollisions)
	{
		Wake(world, pA, pB);
		Wake(world, pB, pA);
	}

	float fDt = world.pGlobals->fDt;
	Collision* pHead = world.pCollisionGroupMgr->AllocateCollision();
	if (!pHead)
		return true;
	CopyRecord(*pHead, c);
	// The copied link still leads to the caller's records, so it is cleared before stored points
	// are chained on.
	pHead->pNextPoint = nullptr;
	PushContact(*data.pPair, pHead);
	world.PreCalculateSeparatingSpeed(fDt, *pHead);

	for (Collision const* pRecord = c.pNextPoint; pRecord; pRecord = pRecord->pNextPoint)
	{
		Collision* pStored = world.pCollisionGroupMgr->AllocateCollision();
		if (!pStored)
			break;
		CopyRecord(*pStored, *pRecord);
		// Further points hang from the head rather than the pair's list. Each goes in directly
		// after the head, so points 1, 2, 3 end up as 3, 2, 1.
		pStored->pNextPoint = pHead->pNextPoint;
		pHead->pNextPoint = pStored;
		world.PreCalculateSeparatingSpeed(fDt, *pStored);
	}
	return true;
}

// Positive distance means overlap, and a negative target lets the bodies keep closing. Disabled
// contacts, and slow ones that are not two-sided, keep a target of 0.
void Physics::PreCalculateSeparatingSpeed(float fDt, Collision& c)
{
	DynamicObject const* pA = c.pDynamicObjectA;
	DynamicObject const* pB = c.pDynamicObjectB;
	float fScale = pA->fScale < pB->fScale ? pA->fScale : pB->fScale;
	float d = c.fDistance;
	c.fTargetSeparatingSpeed = 0.0f;

	if (c.nFlags & k_nCollisionTwoSided)
	{
		if (c.nFlags & k_nCollisionDisabled)
			return;
		float x = d < -2.0f * fScale ? -2.0f * fScale : (d > 2.0f * fScale ? 2.0f * fScale : d);
		if (c.nFlags & k_nCollisionSlow)
		{
			c.fTargetSeparatingSpeed = 1.2f * x;
			return;
		}
		x *= 80.0f;
		c.fTargetSeparatingSpeed = x;
		float fSpeedA = pA->v3Velocity.Length();
		float fSpeedB = pB->v3Velocity.Length();
		float m = 2.0f * (fSpeedA > fSpeedB ? fSpeedA : fSpeedB) + 1.5f * fScale;
		if (x > 0.1f * fScale)
		{
			// Beyond 0.1 * fScale the slope drops to a tenth without a jump. With scale 1 and
			// bodies at rest, d = 0.01 gives x = 0.8 and a target of 0.17, while d = 2 gives
			// 16.09, cut to 1.5.
			float t = 0.1f * (x + 0.9f * fScale);
			c.fTargetSeparatingSpeed = t < m ? t : m;
		}
		else if (x < -0.1f * fScale)
		{
			float t = 0.1f * (x - 0.9f * fScale);
			c.fTargetSeparatingSpeed = t > -m ? t : -m;
		}
		return;
	}
	if (c.nFlags & (k_nCollisionDisabled | k_nCollisionSlow))
		return;
	if (c.nFlags & k_nCollisionJointKind3)
	{
		float u = d / fDt;
		if (d > 0.0f)
		{
			float fLimit = 0.5f * fScale;
			c.fTargetSeparatingSpeed = 0.25f * u < fLimit ? 0.25f * u : fLimit;
			c.nFlags |= k_nCollisionPushOut;
		}
		else
			c.fTargetSeparatingSpeed = 0.7f * u;
		return;
	}

	float vn = c.v3Normal.Dot(PointVelocity(pA, c.v3Position) - PointVelocity(pB, c.v3Position));
	// Up to this much overlap is allowed to stay, so resting contacts do not jitter.
	float e = 0.02f * fScale;
	if (d > 0.0f)
	{
		float fBounce = c.fRestitution * vn;
		// From here fRestitution holds a signed bounce speed, not a coefficient: 0.5 at vn = -4
		// becomes -2. Weak bounces become 0.
		c.fRestitution = fBounce < -0.1f * fScale ? fBounce : 0.0f;
		float fDepth = d - e;
		float fMaxDepth = 0.1f * fGravityMagnitude;
		if (fDepth > fMaxDepth)
			fDepth = fMaxDepth;
		// Overlap below the allowance may still deepen, by 70% of the remainder per step.
		if (fDepth < 0.0f)
			c.fTargetSeparatingSpeed = 0.7f * fDepth / fDt;
		else
		{
			c.nFlags |= k_nCollisionPushOut;
			float fPush = 50.0f * fDepth;
			// Deep overlap is pushed out gently: at scale 1, a depth of 0.03 past the allowance
			// gives fPush = 1.5 and a target of 0.2 + 0.02 * 1.3 = 0.226.
			c.fTargetSeparatingSpeed = fPush > 0.2f * fScale ? 0.2f * fScale + 0.02f * (fPush - 0.2f * fScale) : fPush;
		}
		return;
	}
	float t = c.fFraction;
	float q = e / fDt;
	// With restitution 0.5, vn = -10, t = 0.5 and q = 1, b is 0.5 * (15 - 1) = 7 and fApproach is
	// -4, so the target is 3.
	float b = c.fRestitution * (-vn * (t + 1.0f) - q);
	if (!(b >= 2.0f * fScale))
		b = 0.0f;
	float fApproach = t * vn + q;
	c.fTargetSeparatingSpeed = (fApproach < 0.0f ? fApproach : 0.0f) + b;
	// The bounce is already part of the target, so it must not be counted again.
	c.fRestitution = 0.0f;
}

// Expects unit normals, since the thresholds are compared with plain dot products. A count of 4 is
// final: later normals change nothing.
void AddNormal(Vec3* N, int& nCount, Vec3& P, Vec3 const& n)
{
	switch (nCount)
	{
	case 0:
		N[0] = n;
		nCount = 1;
		return;
	case 1:
		if (n.Dot(N[0]) >= 0.99f)
			return;
		N[1] = n;
		// Two nearly opposite normals already enclose the origin, so the count goes straight to 4.
		nCount = n.Dot(N[0]) < -0.98f ? 4 : 2;
		return;
	case 2:
	{
		if (n.Dot(N[0]) >= 0.99f || n.Dot(N[1]) >= 0.99f)
			return;
		N[2] = n;
		nCount = 3;
		P = (N[2] - N[0]).Cross(N[1] - N[0]).GetNormalised();
		if (P.Dot(N[2]) < 0.0f)
			P = -P;
		// P is the unit normal of the plane through the three tips, so this dot product is its
		// distance from the origin. The three axes give about 0.58 and stay open; an opposite pair
		// among the three gives about 0 and closes.
		if (P.Dot(N[2]) < 0.1f)
			nCount = 4;
		return;
	}
	case 3:
	{
		// A normal on the plane or beyond it, away from the origin, adds nothing to the three
		// kept.
		if (P.Dot(n - N[0]) >= -0.01f)
			return;
		auto Plane = [&P](Vec3 const& a, Vec3 const& b, Vec3 const& c) {
			Vec3 v3Plane = (b - a).Cross(c - a).GetNormalised();
			return v3Plane.Dot(P) < 0.0f ? -v3Plane : v3Plane;
		};
		Vec3 aPlaneWithout[3] = {Plane(N[1], N[2], n), Plane(N[0], N[2], n), Plane(N[0], N[1], n)};
		// Each value is negative when the left-out normal lies beyond the plane through the other
		// two and n. The smallest one marks the normal to replace.
		float e0 = (n - N[0]).Dot(aPlaneWithout[0]);
		float e1 = (n - N[1]).Dot(aPlaneWithout[1]);
		float e2 = (n - N[2]).Dot(aPlaneWithout[2]);
		int nDrop = 0;
		if (e2 >= e0)
			nDrop = e0 >= e1 ? 1 : 0;
		else
			nDrop = e2 >= e1 ? 1 : 2;
		N[nDrop] = n;
		P = aPlaneWithout[nDrop];
		// The new plane keeps the old one's facing, so one that has passed behind the origin gives
		// a negative distance and also closes the set.
		if (P.Dot(N[2]) < 0.1f)
			nCount = 4;
		return;
	}
	default:
		return;
	}
}

}
