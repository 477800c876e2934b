/*
 * Finds contacts of a sphere against a capped cylinder and of a cylinder against line segments. A
 * sphere is brought into the cylinder's space and tried for overlap at the start of the step; its
 * path is swept only when there is no overlap and the pair moves. The sweep tries the flat ends,
 * then the side, then one rim, and stops at the first hit. Segments are tried against the ends
 * before the side too, with the cylinder moved into their space instead.
 */
#include "engine/CylinderVsSphere.h"

#include "engine/Collision.h"
#include "engine/CollisionObjectCylinder.h"
#include "engine/CollisionObjectLineList.h"
#include "engine/CollisionObjectSphere.h"
#include "engine/CollisionShared.h"
#include "engine/CollisionSharedCylinder.h"
#include "engine/Geometry.h"

#include <cmath>

namespace VL
{

namespace
{

// The resting contact of a sphere at c against the cylinder; false when there is none.
bool RestingContact(Vec3 const& c, float rs, Vec3 const& A, Vec3 const& B, float rc, Vec3& v3Point,
	Vec3& v3Normal, float& fDepth)
{
	Vec3 dv = B - A;
	float fLengthSqrd = dv.LengthSqrd();
	float L = std::sqrt(fLengthSqrd);
	Vec3 a = dv / L;
	float fAlpha = (c - A).Dot(dv);
	float fBeta = (c - B).Dot(dv);
	// fAlpha carries a factor of L because dv is not normalised, so dividing by L squared gives
	// the fraction along the axis. Q may lie past either end, as the axis is taken as endless
	// here.
	Vec3 Q = A + dv * (fAlpha / fLengthSqrd);
	Vec3 w = c - Q;
	float fDistSqrd = w.LengthSqrd();
	if (fDistSqrd >= (rs + rc) * (rs + rc))
		return false;
	float fDist = std::sqrt(fDistSqrd);
	// How far c lies beyond each end plane and outside the side (negative: inside).
	float sA = -fAlpha / L;
	float sB = fBeta / L;
	float sS = fDist - rc;

	// An end is chosen when c is beyond its plane, or nearer to it than to the side; end A first.
	auto End = [&](Vec3 const& E, Vec3 const& n, float s) {
		if (s >= rs)
			return false;
		// Within the radius the flat face is touched. With rs = 1, a centre 0.25 outside the plane
		// gives depth 0.75, and one 0.5 inside gives 1.5.
		if (fDist < rc)
		{
			v3Point = c - n * s;
			v3Normal = n;
			fDepth = rs - s;
			return true;
		}
		// Outside the radius the nearest point is on the rim, found by stretching w to length rc
		// from the end's centre.
		Vec3 R = E + w * (rc / fDist);
		Vec3 v = c - R;
		float fVSqrd = v.LengthSqrd();
		if (fVSqrd >= rs * rs)
			return false;
		float fV = std::sqrt(fVSqrd);
		v3Point = R;
		v3Normal = v / fV;
		fDepth = rs - fV;
		return true;
	};
	if (sA > 0.0f || sA > sS)
		return End(A, -a, sA);
	if (sB > 0.0f || sB > sS)
		return End(B, a, sB);
	// On the axis w has no usable direction, so no side normal can be formed.
	if (fDist <= 1e-4f)
		return false;
	Vec3 wu = w / fDist;
	v3Point = Q + wu * rc;
	v3Normal = wu;
	fDepth = (rs + rc) - fDist;
	return true;
}

// The first swept contact of a sphere moving from c to c1; false when there is none.
bool SweptContact(Vec3 const& c, Vec3 const& c1, float rs, Vec3 const& A, Vec3 const& B, float rc, Vec3& v3Point,
	Vec3& v3Normal, float& fFraction)
{
	Vec3 a = (B - A).GetNormalised();
	Vec3 m = c1 - c;

	struct EndFace
	{
		Vec3 n, P;
	} const ends[2] = {{a, B}, {-a, A}};
	for (EndFace const& e : ends)
	{
		float h0 = e.n.Dot(c - e.P);
		float h1 = e.n.Dot(c1 - e.P);
		// The sphere must start clear of the face and finish through it. With rs = 1, h0 = 3 and
		// h1 = -1 the fraction is 2 / 4 = 0.5, where the centre stands at height 1.
		if (h0 - rs > 1e-4f && h1 - rs < -1e-4f)
		{
			float t = (h0 - rs) / (h0 - h1);
			Vec3 X = c + m * t - e.n * rs;
			if ((X - e.P).LengthSqrd() < rc * rc)
			{
				v3Point = X;
				v3Normal = e.n;
				fFraction = t;
				return true;
			}
		}
	}

	float t;
	Vec3 v3OnAxis, n;
	// Adding rs to the radius lets the centre's path stand for the whole sphere; the contact point
	// is then only rc out from the axis.
	if (Geometry::TestSphereMovementAgainstLine(c, c1, A, B, rs + rc, t, v3OnAxis, n))
	{
		v3Point = v3OnAxis + n * rc;
		v3Normal = n;
		fFraction = t;
		return true;
	}

	// The rim of the end the sphere moves towards.
	float fAlong = m.Dot(a);
	Vec3 X;
	bool bHit = false;
	if (fAlong < 0.0f)
		bHit = CollisionShared_LineVsQuarterTorus(B, c, c1, a, rc, rs, t, X, n);
	else if (fAlong > 0.0f)
		bHit = CollisionShared_LineVsQuarterTorus(A, c, c1, -a, rc, rs, t, X, n);
	if (!bHit)
		return false;
	v3Point = X - n * rs;
	v3Normal = n;
	fFraction = t;
	return true;
}

} // namespace

void TestSphereAgainstCylinder_Centres(Vec3 const& c, Vec3 const& c1, float rs, CollisionObjectCylinder const& cylinder,
	bool bMoving, CollisionCallData* pData)
{
	if (!cylinder.IsValid())
		return;
	Vec3 v3Point, v3Normal;
	float fValue;
	// fValue is a depth from the first test and a step fraction from the second, so it goes to
	// different arguments of CollisionShared_NewContact.
	if (RestingContact(c, rs, cylinder.v3PointA, cylinder.v3PointB, cylinder.fRadius, v3Point, v3Normal, fValue))
	{
		CollisionShared_NewContact(pData, v3Point, v3Normal, fValue, 0.0f);
		return;
	}
	if (bMoving &&
		SweptContact(c, c1, rs, cylinder.v3PointA, cylinder.v3PointB, cylinder.fRadius, v3Point, v3Normal, fValue))
		CollisionShared_NewContact(pData, v3Point, v3Normal, 0.0f, fValue);
}

void TestSphereAgainstCylinder(MFrame const& start, MFrame const& end, CollisionCallData* pData)
{
	auto const* pSphere = static_cast<CollisionObjectSphere const*>(pData->pCollisionObjectA);
	auto const* pCylinder = static_cast<CollisionObjectCylinder const*>(pData->pCollisionObjectB);
	TestSphereAgainstCylinder_Centres(start.Transform(pSphere->v3Centre), end.Transform(pSphere->v3Centre),
		pSphere->fRadius, *pCylinder, pData->bMoving, pData);
}

void TestCylinderAgainstLineList(MFrame const& start, MFrame const&, CollisionCallData* pData)
{
	auto const* pCylinder = static_cast<CollisionObjectCylinder const*>(pData->pCollisionObjectA);
	auto const* pLineList = static_cast<CollisionObjectLineList const*>(pData->pCollisionObjectB);
	if (!pCylinder->IsValid())
		return;
	Vec3 A = start.Transform(pCylinder->v3PointA);
	Vec3 B = start.Transform(pCylinder->v3PointB);
	Vec3 s = B - A;
	Vec3 su = s.GetNormalised();
	float r = pCylinder->fRadius;

	for (int32_t i = 0; i < pLineList->lines.GetCount(); ++i)
	{
		Vec3 const& S = pLineList->lines[i].v3Start;
		Vec3 const& E = pLineList->lines[i].v3End;
		Vec3 X, n;
		float t = 0.0f;
		bool bHit = false;
		// Only entries count: through end B's disc, else end A's, else the side.
		float h0 = (S - B).Dot(s);
		float h1 = (E - B).Dot(s);
		if (h0 > 0.0f && h1 < 0.0f)
		{
			// Both heights carry the length of s, which cancels: 2 and -6 give 0.25. For end A
			// both signs are reversed and the same formula holds.
			t = h0 / (h0 - h1);
			X = S + (E - S) * t;
			n = su;
			bHit = (X - B).LengthSqrd() < r * r;
		}
		if (!bHit)
		{
			h0 = (S - A).Dot(s);
			h1 = (E - A).Dot(s);
			if (h0 < 0.0f && h1 > 0.0f)
			{
				t = h0 / (h0 - h1);
				X = S + (E - S) * t;
				n = -su;
				bHit = (X - A).LengthSqrd() < r * r;
			}
		}
		if (!bHit)
		{
			Vec3 v3OnAxis;
			bHit = Geometry::TestSphereMovementAgainstLine(S, E, A, B, r, t, v3OnAxis, n);
			if (bHit)
				X = v3OnAxis + n * r;
		}
		if (!bHit)
			continue;

		Collision hit;
		hit.v3Position = X;
		hit.v3Normal = n;
		hit.nFlags = k_nCollisionKindLineListHit;
		hit.fFriction = 1.0f;
		// This is the fraction along the segment from S, not a length.
		hit.fDistance = t;
		hit.nAttributeA = pData->bSwapped ? 1 : 0;
		hit.nAttributeB = i;
		// A refusal ends the loop, so later segments go unreported.
		if (!CollisionShared_NewCollision(hit, pData))
			return;
	}
}

} // namespace VL
