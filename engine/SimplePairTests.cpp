/*
 * Tests pairs of spheres, capsules and line lists, with the frames carrying shape A into the space
 * of B's stored points. A volume test first tries StartContact on the nearest points of the two
 * cores; if that reports nothing and the pair moves, it sweeps A's core from frame0 to frame1
 * against B grown by both radii. The line-list tests swap the roles and sweep each line as a point
 * against the still shape A. Contacts leave through the two HandOver helpers.
 */
#include "engine/SimplePairTests.h"

#include <cmath>

#include "engine/Collision.h"
#include "engine/CollisionObjectCapsule.h"
#include "engine/CollisionObjectLineList.h"
#include "engine/CollisionObjectSphere.h"
#include "engine/Geometry.h"

namespace VL
{

namespace
{

// Cores closer than this (squared) give no usable normal at the start; the swept test decides.
constexpr float k_fCoincidentSqrd = 0.0001f;

// fDepth is the overlap at the start and 0 for a swept touch; fFraction is 0 at the start, else
// the touch's place in the step.
void HandOverVolumeContact(CollisionCallData* pCallData, Vec3 const& v3Point, Vec3 const& v3Normal, float fDepth, float fFraction)
{
	Collision contact;
	contact.v3Position = v3Point;
	contact.v3Normal = v3Normal;
	contact.nFlags = k_nCollisionKindContact;
	contact.fFraction = fFraction;
	contact.fDistance = fDepth;
	contact.fFriction = 1.0f;
	CollisionShared_NewCollision(contact, pCallData);
}

// Returns the answer of CollisionShared_NewCollision; false makes the line loops stop. fDistance
// carries the fraction along the line, not a length.
bool HandOverRayContact(CollisionCallData* pCallData, Vec3 const& v3Point, Vec3 const& v3Normal, float fAlongLine, int32_t nLine)
{
	Collision contact;
	contact.v3Position = v3Point;
	contact.v3Normal = v3Normal;
	contact.nFlags = k_nCollisionKindLineListHit;
	contact.fDistance = fAlongLine;
	contact.nAttributeB = nLine;
	contact.nAttributeA = pCallData->bSwapped ? 1 : 0;
	contact.fFriction = 1.0f;
	return CollisionShared_NewCollision(contact, pCallData);
}

// The start contact of two cores x (on A) and y (on B) grown by fRadii; false when there is none.
bool StartContact(CollisionCallData* pCallData, Vec3 const& x, Vec3 const& y, float fRadii)
{
	float fDistanceSqrd = (x - y).LengthSqrd();
	// Negated tests, so that a NaN distance also gives no contact. Cores exactly fRadii apart do
	// not count, and those within 0.01 are left to the sweep.
	if (!(fDistanceSqrd < fRadii * fRadii) || !(fDistanceSqrd > k_fCoincidentSqrd))
		return false;
	float fDistance = std::sqrt(fDistanceSqrd);
	// Radii adding up to 1.5 with cores 1.2 apart give a depth of 0.3. The normal points from B to
	// A; the position is midway between the cores.
	HandOverVolumeContact(pCallData, (x + y) * 0.5f, (x - y) / fDistance, fRadii - fDistance, 0.0f);
	return true;
}

// The nearest point of the segment P-Q to c, by the two halves of the projection so that a
// degenerate segment and a point beyond Q both give Q.
Vec3 NearestOnSegment(Vec3 const& c, Vec3 const& P, Vec3 const& Q)
{
	Vec3 D = Q - P;
	float fBefore = (c - P).Dot(D);
	float fAfter = (Q - c).Dot(D);
	// The two parts add up to D's squared length: with P at 0, Q at 4 and c at 1 this is 4 / (4 +
	// 12) = 0.25, the point 1.
	float u = fBefore / (fBefore + fAfter);
	// A zero-length segment gives 0 / 0, a NaN, which only the negated form catches; u > 1.0f
	// would let it through.
	if (!(u <= 1.0f))
		u = 1.0f;
	else if (u < 0.0f)
		u = 0.0f;
	return P + D * u;
}

} // namespace

void TestSphereAgainstSphere(MFrame const& frame0, MFrame const& frame1, CollisionCallData* pCallData)
{
	CollisionObjectSphere const& a = *static_cast<CollisionObjectSphere const*>(pCallData->pCollisionObjectA);
	CollisionObjectSphere const& b = *static_cast<CollisionObjectSphere const*>(pCallData->pCollisionObjectB);
	float fRadii = a.fRadius + b.fRadius;
	Vec3 c0 = frame0.Transform(a.v3Centre);
	if (StartContact(pCallData, c0, b.v3Centre, fRadii) || !pCallData->bMoving)
		return;
	float t;
	Vec3 p, n;
	if (Geometry::TestPointMovementAgainstSphere(c0, frame1.Transform(a.v3Centre), b.v3Centre, fRadii, t, p, n))
		HandOverVolumeContact(pCallData, b.v3Centre + n * b.fRadius, n, 0.0f, t);
}

void TestSphereAgainstCapsule(MFrame const& frame0, MFrame const& frame1, CollisionCallData* pCallData)
{
	CollisionObjectSphere const& a = *static_cast<CollisionObjectSphere const*>(pCallData->pCollisionObjectA);
	CollisionObjectCapsule const& b = *static_cast<CollisionObjectCapsule const*>(pCallData->pCollisionObjectB);
	float fRadii = a.fRadius + b.fRadius;
	Vec3 const& P = b.v3PointA;
	Vec3 const& Q = b.v3PointB;
	Vec3 c0 = frame0.Transform(a.v3Centre);
	if (StartContact(pCallData, c0, NearestOnSegment(c0, P, Q), fRadii) || !pCallData->bMoving)
		return;

	Vec3 c1 = frame1.Transform(a.v3Centre);
	// Shared by the three sweeps below: a cap hit rejected for its side is overwritten by the next
	// successful test, so the branch taken hands over its own values.
	float t;
	Vec3 p, n;
	// The caps first, each only on its own side of the axis; then the side.
	if (Geometry::TestPointMovementAgainstSphere(c0, c1, P, fRadii, t, p, n) && n.Dot(P - Q) > 0.0f)
		HandOverVolumeContact(pCallData, P + n * b.fRadius, n, 0.0f, t);
	else if (Geometry::TestPointMovementAgainstSphere(c0, c1, Q, fRadii, t, p, n) && n.Dot(Q - P) > 0.0f)
		HandOverVolumeContact(pCallData, Q + n * b.fRadius, n, 0.0f, t);
	else if (Geometry::TestSphereMovementAgainstLine(c0, c1, P, Q, fRadii, t, p, n))
		HandOverVolumeContact(pCallData, p + n * b.fRadius, n, 0.0f, t);
}

void TestCapsuleAgainstCapsule(MFrame const& frame0, MFrame const& frame1, CollisionCallData* pCallData)
{
	CollisionObjectCapsule const& a = *static_cast<CollisionObjectCapsule const*>(pCallData->pCollisionObjectA);
	CollisionObjectCapsule const& b = *static_cast<CollisionObjectCapsule const*>(pCallData->pCollisionObjectB);
	float fRadii = a.fRadius + b.fRadius;
	Vec3 a0 = frame0.Transform(a.v3PointA);
	Vec3 b0 = frame0.Transform(a.v3PointB);
	Vec3 x, y;
	Geometry::FindClosestPointOnLineToLine(a0, b0, b.v3PointA, b.v3PointB, x, y);
	if (StartContact(pCallData, x, y, fRadii) || !pCallData->bMoving)
		return;
	float t;
	Vec3 p, n;
	if (Geometry::TestLineMovementAgainstCapsule(a0, b0, frame1.Transform(a.v3PointA), frame1.Transform(a.v3PointB),
		b.v3PointA, b.v3PointB, fRadii, t, p, n))
		HandOverVolumeContact(pCallData, p, n, 0.0f, t);
}

void TestSphereAgainstLineList(MFrame const& frame0, MFrame const&, CollisionCallData* pCallData)
{
	CollisionObjectSphere const& a = *static_cast<CollisionObjectSphere const*>(pCallData->pCollisionObjectA);
	CollisionObjectLineList const& b = *static_cast<CollisionObjectLineList const*>(pCallData->pCollisionObjectB);
	Vec3 c = frame0.Transform(a.v3Centre);
	for (int32_t i = 0; i < b.lines.GetCount(); ++i)
	{
		float t;
		Vec3 p, n;
		// Only the sphere's own radius counts, as a line has no thickness. A miss goes on to the
		// next line; a refused contact ends the loop.
		if (Geometry::TestPointMovementAgainstSphere(b.lines[i].v3Start, b.lines[i].v3End, c, a.fRadius, t, p, n)
			&& !HandOverRayContact(pCallData, p, n, t, i))
			return;
	}
}

void TestCapsuleAgainstLineList(MFrame const& frame0, MFrame const&, CollisionCallData* pCallData)
{
	CollisionObjectCapsule const& a = *static_cast<CollisionObjectCapsule const*>(pCallData->pCollisionObjectA);
	CollisionObjectLineList const& b = *static_cast<CollisionObjectLineList const*>(pCallData->pCollisionObjectB);
	Vec3 P = frame0.Transform(a.v3PointA);
	Vec3 Q = frame0.Transform(a.v3PointB);
	float r = a.fRadius;
	for (int32_t i = 0; i < b.lines.GetCount(); ++i)
	{
		Vec3 const& s = b.lines[i].v3Start;
		Vec3 const& e = b.lines[i].v3End;
		float t;
		Vec3 p, n;
		// n points away from P, so a negative product puts the hit beyond the P end. The ball's
		// inner half lies within the capsule, so a hit there is left to the tests below.
		bool bHit = Geometry::TestPointMovementAgainstSphere(s, e, P, r, t, p, n) && n.Dot(Q - P) < 0.0f;
		if (!bHit)
			bHit = Geometry::TestPointMovementAgainstSphere(s, e, Q, r, t, p, n) && n.Dot(P - Q) < 0.0f;
		if (!bHit && Geometry::TestSphereMovementAgainstLine(s, e, P, Q, r, t, p, n))
		{
			// The side test's point lies on the axis, so it is moved out by the radius; cap points
			// are used as they come.
			p += n * r;
			bHit = true;
		}
		if (bHit && !HandOverRayContact(pCallData, p, n, t, i))
			return;
	}
}

} // namespace VL
