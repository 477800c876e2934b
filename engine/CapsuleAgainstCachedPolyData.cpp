#include "engine/CapsuleAgainstCachedPolyData.h"

#include "engine/CollisionObjectCachedPolyData.h"
#include "engine/CollisionObjectCachedPolyDataContacts.h"
#include "engine/CollisionObjectCapsule.h"
#include "engine/Geometry.h"
#include "engine/SphereAgainstCachedPolyData.h"

#include <cmath>

namespace VL
{

namespace
{

// Disallow lists of the capsule's parts.
constexpr int32_t k_nSideList = 0;
constexpr int32_t k_nEndAList = 1;

// The side of the capsule (its axis from P0 to Q0 at the start) against one polygon.
void SideAgainstPolygon(CollisionCallData* pCallData, CollisionObjectCachedPolyData::Polygon const* pPolygon,
	Vec3 const& P0, Vec3 const& Q0, Vec3 const& P1, Vec3 const& Q1, float r, MFrame const& frame0,
	MFrame const& frame1)
{
	int32_t nNumVertices = pPolygon->nNumVertices;
	CollisionObjectCachedPolyData::Vertex const* pVertices = pPolygon->GetVertices();
	Vec3 const& N = pPolygon->v3Normal;
	uint32_t w = pPolygon->nAttribute;
	auto v = [&](int32_t k) -> Vec3 const& { return pVertices[k == nNumVertices ? 0 : k].v3Position; };
	bool bMoving = pCallData->bMoving;

	// The axis pierces the polygon.
	float dP = N.Dot(P0 - v(0));
	float dQ = N.Dot(Q0 - v(0));
	if (std::signbit(dP) != std::signbit(dQ) && dP != dQ)
	{
		Vec3 X = P0 + (Q0 - P0) * (dP / (dP - dQ));
		bool bInside = true;
		for (int32_t k = 0; k < nNumVertices && bInside; ++k)
			bInside = pVertices[k].v3EdgeNormal.Dot(X - v(k)) >= 0.0f;
		if (bInside)
			CollisionShared_NewContactWithComplex(pCallData, X, N, r, 0.0f, w);
	}

	// The side against the polygon's edges.
	for (int32_t k = 0; k < nNumVertices; ++k)
	{
		Vec3 const& en = pVertices[k].v3EdgeNormal;
		Vec3 v3Point;
		Vec3 v3Normal;
		float fDepth = 0.0f;
		float fFraction = 0.0f;
		bool bContact = false;
		Vec3 a;
		Vec3 e;
		if (Geometry::FindClosestPointOnLineToLineUnClamped(v(k), v(k + 1), P0, Q0, a, e) && (a - e).LengthSqrd() < r * r)
		{
			float fDistSqrd = (a - e).LengthSqrd();
			float fDist = std::sqrt(fDistSqrd);
			v3Point = e;
			v3Normal = fDistSqrd <= 1.0000001e-6f ? N : (a - e) / fDist;
			fDepth = r - fDist;
			bContact = true;
		}
		else if (bMoving)
		{
			bContact = Geometry::TestLineMovementAgainstCapsule(P0, Q0, P1, Q1, v(k), v(k + 1), r, fFraction, v3Point,
				v3Normal);
		}
		if (!bContact)
			continue;
		if (en.Dot(v3Normal) >= 0.0f)
		{
			// The axis is on the polygon's side of the edge: a face contact, never a ridge.
			CollisionObjectCachedPolyData_DisallowEdgeCollision(v(k), v(k + 1), k_nSideList);
			if (N.Dot(v3Normal) > 0.95f)
				CollisionShared_NewContactWithComplex(pCallData, v3Point, N, fDepth, fFraction, w);
		}
		else
		{
			CollisionObjectCachedPolyData_AddEdgeCollision(fFraction, fDepth, w, v(k), v(k + 1), v3Point, v3Normal,
				k_nSideList);
		}
	}

	// The polygon's vertices against the side.
	Vec3 v3Axis = Q0 - P0;
	float fAxisLengthSqrd = v3Axis.LengthSqrd();
	for (int32_t k = 0; k < nNumVertices; ++k)
	{
		float u = (v(k) - P0).Dot(v3Axis) / fAxisLengthSqrd;
		if (u >= 0.0f && u <= 1.0f)
		{
			Vec3 C = P0 + v3Axis * u;
			float fDistSqrd = (C - v(k)).LengthSqrd();
			if (fDistSqrd < r * r)
			{
				float fDist = std::sqrt(fDistSqrd);
				// A vertex exactly on the axis has no direction of its own: it pushes along the face.
				Vec3 v3Normal = fDist > 0.0f ? (C - v(k)) / fDist : N;
				CollisionObjectCachedPolyData_AddPointCollision(0.0f, r - fDist, pPolygon, k, true, v(k), v(k), v3Normal);
				continue;
			}
		}
		if (!bMoving)
			continue;
		// The vertex's motion relative to the capsule, placed with the start frame.
		Vec3 v3End = frame0.Transform(frame1.InverseTransform(v(k)));
		float th;
		Vec3 q;
		Vec3 m;
		if (Geometry::TestSphereMovementAgainstLine(v(k), v3End, P0, Q0, r, th, q, m))
			CollisionObjectCachedPolyData_AddPointCollision(th, 0.0f, pPolygon, k, true, v(k), q + m * r, -m);
	}
}

float Larger(float a, float b)
{
	return a > b ? a : b;
}

float Smaller(float a, float b)
{
	return a < b ? a : b;
}

float LargestSize(Vec3 const& v)
{
	return Larger(std::fabs(v.x), Larger(std::fabs(v.y), std::fabs(v.z)));
}

// Whether the side can touch nothing of the polygon, judged by heights over its plane alone: the
// axis stays higher than every vertex by more than r at both ends of the step (so does the swept
// axis, which lies between them, against every edge point, which lies between two vertices), and
// every vertex's relative chord, from the vertex to frame0(frame1^-1(vertex)), stays lower than the
// start axis by more than r. The chord's far end has the height n'.(v - t1) + N.(t0 - v0), n' the
// normal turned by frame1 after frame0^-1, so no vertex is moved. fAllowance holds r, the side
// tests' own margin and the rounding of positions as large as the capsule's and the frames'; the
// polygon's own size is added here. A truck riding over the ground takes this way for the polygons
// near it.
bool SideIsClear(CollisionObjectCachedPolyData::Polygon const* pPolygon, Vec3 const* pv3Axis, float fAllowance,
	MFrame const& frame0, MFrame const& frame1, bool bMoving)
{
	CollisionObjectCachedPolyData::Vertex const* pVertices = pPolygon->GetVertices();
	Vec3 const& N = pPolygon->v3Normal;
	Vec3 const& v0 = pVertices[0].v3Position;
	float pfHeights[4];
	for (int32_t i = 0; i < 4; ++i)
		pfHeights[i] = N.Dot(pv3Axis[i] - v0);
	float fLowestAxis = Smaller(Smaller(pfHeights[0], pfHeights[1]), Smaller(pfHeights[2], pfHeights[3]));
	float fTop = fLowestAxis - fAllowance - 1e-5f * LargestSize(v0);
	// A height that is not a number (a broken frame) is never taken for clear.
	if (!(fTop > 0.0f) || std::isnan(pfHeights[0] + pfHeights[1] + pfHeights[2] + pfHeights[3]))
		return false;
	Vec3 v3Turned;
	float fOffset = 0.0f;
	if (bMoving)
	{
		v3Turned = frame1.Rotate(frame0.InverseRotate(N));
		fOffset = N.Dot(frame0.v3Translation - v0);
	}
	for (int32_t k = 0; k < pPolygon->nNumVertices; ++k)
	{
		Vec3 const& v = pVertices[k].v3Position;
		if (!(N.Dot(v - v0) < fTop))
			return false;
		if (bMoving && !(v3Turned.Dot(v - frame1.v3Translation) + fOffset < fTop))
			return false;
	}
	return true;
}

// The reach of the side. Its piercing, edge and static vertex contacts lie within r of the axis at
// its start or along its straight sweep to the end. The swept vertex test is looser: it moves each
// vertex v on the chord to M v = frame0(frame1^-1(v)), which under a turn passes closer to the axis
// than the vertex ever comes. With c the axis' middle, h its half length and rho >= |rotation of M
// - I|: |M v - v| <= |M c - c| + rho |v - c|, and a hit needs a chord point within r of the axis, so
// |v - c| <= (h + r + |M c - c|) / (1 - rho) =: R, and v lies within r + |M c - c| + rho R of the
// axis. Beyond a sixth of a turn nothing is culled.
CachedPolyDataReach SideReach(Vec3 const& P0, Vec3 const& Q0, Vec3 const& P1, Vec3 const& Q1, float r,
	MFrame const& frame0, MFrame const& frame1, bool bMoving)
{
	// The box of P0, Q0, P1 and Q1, taken in that order.
	CachedPolyDataReach reach = CachedPolyDataReach_Grown(Min(Min(Min(P0, Q0), P1), Q1), Max(Max(Max(P0, Q0), P1), Q1), r);
	if (!bMoving)
		return reach;
	Vec3 c = (P0 + Q0) * 0.5f;
	float h = (Q0 - P0).Length() * 0.5f;
	float fShift = (frame0.Transform(frame1.InverseTransform(c)) - c).Length();
	// The Frobenius norm bounds the spectral norm of the rotation's difference from identity.
	float fRhoSqrd = 0.0f;
	for (Vec3 const& v3Axis : {k_v3UnitX, k_v3UnitY, k_v3UnitZ})
		fRhoSqrd += (frame0.Rotate(frame1.InverseRotate(v3Axis)) - v3Axis).LengthSqrd();
	float fRho = std::sqrt(fRhoSqrd);
	if (!(fRho <= 0.5f) || !std::isfinite(fShift) || !std::isfinite(h))
		return CachedPolyDataReach_Everything();
	// A hit's own rounding is far below the reach's margin, which is doubled here against the
	// division.
	float fFarthest = (h + r + fShift + 0.01f) / (1.0f - fRho);
	CachedPolyDataReach chord = CachedPolyDataReach_Of(P0, Q0, r + fShift + fRho * fFarthest + 0.01f);
	reach.v3Min = Min(reach.v3Min, chord.v3Min);
	reach.v3Max = Max(reach.v3Max, chord.v3Max);
	return reach;
}

} // namespace

void TestCapsuleAgainstCachedPolyData(MFrame const& frame0, MFrame const& frame1, CollisionCallData* pCallData)
{
	CollisionObjectCapsule const& capsule = *static_cast<CollisionObjectCapsule const*>(pCallData->pCollisionObjectA);
	CollisionObjectCachedPolyData const& cache =
		*static_cast<CollisionObjectCachedPolyData const*>(pCallData->pCollisionObjectB);
	float r = capsule.fRadius;
	Vec3 P0 = frame0.Transform(capsule.v3PointA);
	Vec3 Q0 = frame0.Transform(capsule.v3PointB);
	Vec3 P1 = frame1.Transform(capsule.v3PointA);
	Vec3 Q1 = frame1.Transform(capsule.v3PointB);

	CachedPolyDataReach reachA = CachedPolyDataReach_Of(P0, P1, r);
	CachedPolyDataReach reachB = CachedPolyDataReach_Of(Q0, Q1, r);
	CachedPolyDataReach sideReach = SideReach(P0, Q0, P1, Q1, r, frame0, frame1, pCallData->bMoving);
	Vec3 const pv3Axis[4] = {P0, Q0, P1, Q1};
	float fScale = Larger(LargestSize(frame0.v3Translation), LargestSize(frame1.v3Translation));
	for (Vec3 const& v : pv3Axis)
		fScale = Larger(fScale, LargestSize(v));
	float fAllowance = r + 0.01f + 1e-5f * fScale;

	CollisionObjectCachedPolyData_ResetCollisionLists();
	auto test = [&](CollisionObjectCachedPolyData::Polygon const* pPolygon, CollisionObjectCachedPolyData::Box const& box) {
		if (CachedPolyDataReach_Meets(reachA, box))
			SphereAgainstCachedPolygon(pCallData, pPolygon, P0, P1, r, k_nEndAList, &Q0, reachA);
		if (CachedPolyDataReach_Meets(reachB, box))
			SphereAgainstCachedPolygon(pCallData, pPolygon, Q0, Q1, r, k_nEndAList + 1, &P0, reachB);
		if (CachedPolyDataReach_Meets(sideReach, box) &&
			!(g_bCachedPolyDataCull && SideIsClear(pPolygon, pv3Axis, fAllowance, frame0, frame1, pCallData->bMoving)))
			SideAgainstPolygon(pCallData, pPolygon, P0, Q0, P1, Q1, r, frame0, frame1);
	};
	CachedPolyDataReach anyReach = CachedPolyDataReach_Covering(CachedPolyDataReach_Covering(reachA, reachB), sideReach);
	if (!CachedPolyDataReach_VisitMeeting(cache, anyReach, test))
	{
		for (int32_t i = 0; i < cache.GetNumPolygons(); ++i)
		{
			CollisionObjectCachedPolyData::Polygon const* pPolygon = cache.GetPolygon(i);
			if (pPolygon->nNumVertices < 3 || pPolygon->nNumVertices > CollisionObjectCachedPolyData::k_nMaxPolygonVertices)
			{
				++g_narrowPhaseDrops.nSkippedShapes;
				continue;
			}
			test(pPolygon, cache.GetBox(i));
		}
	}
	CollisionObjectCachedPolyData_ProcessPointAndEdgeCollisions(pCallData);
}

} // namespace VL
