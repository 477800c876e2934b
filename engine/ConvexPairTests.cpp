/*
 * Finds the contacts of a convex hull with another hull, a sphere, a capsule or a list of lines,
 * working in shape B's space, where frame0 and frame1 place shape A at the start and end of the
 * step. The first three tests settle on the best separating face at the start and look for
 * contacts around it; the line test walks through every face. Overlaps at the start are reported
 * with fraction 0 and a depth, touches during the step with depth 0 and the fraction at which they
 * happen. Contacts go out through CollisionShared_NewCollision. The hull pair test keeps its moved
 * vertices in file-wide arrays, so two such tests must not run at the same time.
 */
#include "engine/ConvexPairTests.h"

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

using Polygon = CollisionObjectConvex::Polygon;
using Corner = CollisionObjectConvex::Corner;

// Sizes the scratch arrays below. UsableData turns away larger hulls, which is what keeps the fill
// loops within bounds.
constexpr int32_t k_nMaxVertices = CollisionObjectConvex::k_nMaxVertices;

// Hull A's vertices in B's space at the start and the end of the step, and hull B's in A's space.
Vec3 s_pv3TransformedPositionListA[k_nMaxVertices];
Vec3 s_pv3EndTransformedPositionListA[k_nMaxVertices];
Vec3 s_pv3TransformedPositionListB[k_nMaxVertices];
Vec3 s_pv3EndTransformedPositionListB[k_nMaxVertices];

// Edge contacts need a real penetration and a usable normal.
constexpr float k_fEdgeTolerance = 0.00001f;

// The point and normal must already be in B's space, with the normal pointing towards shape A. The
// result is that of CollisionShared_NewCollision: the edge loop of the hull pair test stops on
// false, while the other callers carry on regardless.
bool HandOver(CollisionCallData* pCallData, Vec3 const& v3Point, Vec3 const& v3Normal, float fDepth, float fFraction)
{
	Collision contact;
	contact.v3Position = v3Point;
	contact.v3Normal = v3Normal;
	contact.nFlags = k_nCollisionKindContact;
	contact.fFraction = fFraction;
	// Holds the penetration depth here, whereas the line test stores the fraction along the line
	// in the same field.
	contact.fDistance = fDepth;
	contact.fFriction = 1.0f;
	return CollisionShared_NewCollision(contact, pCallData);
}

// Usable hulls: a data block with at least one face and no more vertices than the scratch holds.
CollisionObjectConvex::Data const* UsableData(CollisionObject const* pShape)
{
	CollisionObjectConvex::Data const* pData = static_cast<CollisionObjectConvex const*>(pShape)->GetData();
	if (!pData || pData->GetNumPolygons() < 1 || pData->vertices.GetCount() > k_nMaxVertices)
		return nullptr;
	return pData;
}

// Accepts i equal to the corner count and wraps it to corner 0, so a loop over edges can ask for i
// + 1 without a check. Larger values are not wrapped.
Vec3 const& CornerPosition(CollisionObjectConvex::Data const& data, Polygon const& polygon, int32_t i)
{
	return data.vertices[polygon.GetCorners()[i == polygon.nNumCorners ? 0 : i].nVertex];
}

// Edge normals point into the face, so a negative distance from any edge means outside. A point
// exactly on an edge counts as inside, and a face without corners accepts every point. Distance
// from the plane is not looked at, so callers pass a point on the plane or accept the whole prism
// behind it.
bool InsideFace(CollisionObjectConvex::Data const& data, Polygon const& polygon, Vec3 const& q)
{
	Corner const* pCorners = polygon.GetCorners();
	for (int32_t i = 0; i < polygon.nNumCorners; ++i)
		if (pCorners[i].v3EdgeNormal.Dot(q - data.vertices[pCorners[i].nVertex]) < 0.0f)
			return false;
	return true;
}

// The face whose plane the points lie furthest in front of at worst: the best separating face.
int32_t BestFace(CollisionObjectConvex::Data const& data, Vec3 const* pv3Points, int32_t nNumPoints, float& fBest, int32_t& nBestPoint)
{
	int32_t nBestFace = 0;
	fBest = 0.0f;
	nBestPoint = 0;
	for (int32_t f = 0; f < data.GetNumPolygons(); ++f)
	{
		Polygon const& polygon = *data.GetPolygon(f);
		float fMin = 0.0f;
		int32_t nMinPoint = 0;
		for (int32_t i = 0; i < nNumPoints; ++i)
		{
			float s = polygon.v3Normal.Dot(pv3Points[i]) - polygon.fD;
			if (i == 0 || s < fMin)
			{
				fMin = s;
				nMinPoint = i;
			}
		}
		// The first face is taken whatever its value, because for overlapping hulls every minimum
		// is negative and would never beat the starting 0. Minima of -3, -0.5 and -2 give face 1
		// with fBest -0.5, the shallowest penetration.
		if (f == 0 || fMin > fBest)
		{
			fBest = fMin;
			nBestFace = f;
			nBestPoint = nMinPoint;
		}
	}
	return nBestFace;
}

// The face whose normal (turned by m33) points most against v3Normal.
int32_t MostOpposedFace(CollisionObjectConvex::Data const& data, Mat33 const& m33, Vec3 const& v3Normal)
{
	int32_t nBest = 0;
	float fBest = 0.0f;
	for (int32_t f = 0; f < data.GetNumPolygons(); ++f)
	{
		// Only directions matter here, so the normal is rotated and the plane's distance is left
		// out.
		float fDot = m33.Rotate(data.GetPolygon(f)->v3Normal).Dot(v3Normal);
		if (f == 0 || fDot < fBest)
		{
			fBest = fDot;
			nBest = f;
		}
	}
	return nBest;
}

// i must be below 32, the width of the mask; the sphere and capsule tests give up on faces with
// more corners for this reason.
bool IsMarked(uint32_t nMask, int32_t i)
{
	return (nMask & (1u << i)) != 0;
}

// Edge i runs from corner i to corner i + 1, so a corner touches edges i and i - 1. In a face of
// four corners, corner 0 touches edges 0 and 3.
bool IsEdgeMarkedAtCorner(uint32_t nEdges, int32_t i, int32_t nNumCorners)
{
	return IsMarked(nEdges, i) || IsMarked(nEdges, i == 0 ? nNumCorners - 1 : i - 1);
}

// The sphere's (or a capsule end's) contacts with one face at the start, as the sphere and the
// capsule tests share them. With pv3OtherEnd only corners on this end's side of the capsule count,
// and edges the centre lies inside of are marked too.
struct RoundEndMarks
{
	uint32_t nEdges = 0;
	// A marked corner has been dealt with and is skipped by the later passes, even if it got no
	// contact of its own because an edge or the face had taken it.
	uint32_t nCorners = 0;
	bool bFace = false;
};

// Goes through edges, then corners, then the face, since each stage depends on what the earlier
// ones found: a corner next to a marked edge adds nothing, and the face gets a contact only when
// the centre lies inside all edges.
void RoundEndAtStart(CollisionCallData* pCallData, CollisionObjectConvex::Data const& data, Polygon const& polygon,
	Vec3 const& c, float r, Vec3 const* pv3OtherEnd, RoundEndMarks& marks)
{
	Vec3 const& N = polygon.v3Normal;
	float sep = N.Dot(c) - polygon.fD;
	// Written as a negated range so that a distance that is not a number also leaves here.
	if (!(-r <= sep && sep <= r))
		return;
	// The depth grows beyond r once the centre is behind the plane: with r = 1 and sep = -0.25 it
	// is 1.25.
	auto FaceContact = [&]() {
		HandOver(pCallData, c - N * sep, N, r - sep, 0.0f);
		marks.bFace = true;
	};
	int32_t n = polygon.nNumCorners;
	// Without corners there are no edges to bound the face, so it acts as an endless plane.
	if (n == 0)
	{
		FaceContact();
		return;
	}
	Corner const* pCorners = polygon.GetCorners();
	// Squared radius of the circle in which the sphere cuts the face's plane. With r = 5 and sep =
	// 3 it is 25 - 9 = 16, a circle of radius 4.
	float fRhoSqrd = r * r - sep * sep;
	bool bAllInside = true;
	for (int32_t i = 0; i < n; ++i)
	{
		Vec3 const& e = pCorners[i].v3EdgeNormal;
		Vec3 const& v = CornerPosition(data, polygon, i);
		Vec3 const& vNext = CornerPosition(data, polygon, i + 1);
		// How far the centre lies outside this edge; negative when inside.
		float w = e.Dot(v - c);
		// Squaring with the sign kept stops a centre deep inside from looking far outside. With a
		// circle of squared radius 16, w = 5 gives 25 and ends the test, while w = -5 gives -25
		// and passes.
		if (w * std::fabs(w) > fRhoSqrd)
			return;
		Vec3 D = v - vNext;
		// True when the centre projects onto the edge between its two corners, ends included.
		bool bFootOnEdge = (vNext - c).Dot(D) <= 0.0f && D.Dot(v - c) >= 0.0f;
		if (w < 0.0f)
		{
			// For a capsule end this mark keeps the edge's two corners from handing over contacts
			// of their own in the loop below.
			if (pv3OtherEnd && bFootOnEdge)
				marks.nEdges |= 1u << i;
			continue;
		}
		bAllInside = false;
		if (bFootOnEdge)
		{
			// The centre dropped onto the plane and then moved by w along the inward normal lands
			// on the edge. When the centre is practically on the edge, the difference gives no
			// direction and the face normal stands in.
			Vec3 p = c - N * sep + e * w;
			float fDistance = (c - p).Length();
			HandOver(pCallData, p, fDistance > 0.0001f ? (c - p) / fDistance : N, r - fDistance, 0.0f);
			marks.nEdges |= 1u << i;
		}
	}
	for (int32_t i = 0; i < n; ++i)
	{
		Vec3 const& v = CornerPosition(data, polygon, i);
		if ((c - v).LengthSqrd() > r * r)
			continue;
		// This corner lies back towards the other end, alongside the capsule's body, so it stays
		// unmarked for the axis pass.
		if (pv3OtherEnd && (c - *pv3OtherEnd).Dot(c - v) > 0.0f)
			continue;
		if (!bAllInside && !IsEdgeMarkedAtCorner(marks.nEdges, i, n))
		{
			float fDistance = (c - v).Length();
			HandOver(pCallData, v, fDistance > 0.0001f ? (c - v) / fDistance : N, r - fDistance, 0.0f);
		}
		// Marked even when nothing was handed over, so that no later pass reports the same corner
		// again.
		marks.nCorners |= 1u << i;
	}
	if (bAllInside)
		FaceContact();
}

// The face's edges against the sphere moving from c0 to c1, crossing the face's plane at ct.
// Returns whether the face itself may still take the contact.
bool RoundEndEdgesDuringStep(CollisionCallData* pCallData, CollisionObjectConvex::Data const& data, Polygon const& polygon,
	Vec3 const& c0, Vec3 const& c1, Vec3 const& ct, float r, RoundEndMarks& marks, bool bFaceAllowed)
{
	int32_t n = polygon.nNumCorners;
	Corner const* pCorners = polygon.GetCorners();
	for (int32_t i = 0; i < n; ++i)
	{
		Vec3 const& v = CornerPosition(data, polygon, i);
		// Positive when the centre crosses the plane outside this edge, in which case the face
		// cannot be what the sphere hits.
		float g = pCorners[i].v3EdgeNormal.Dot(v - ct);
		if (IsMarked(marks.nEdges, i))
		{
			if (g > 0.0f)
				bFaceAllowed = false;
			continue;
		}
		float s;
		Vec3 y, k;
		// An edge the sphere passes inside of is widened a little, so a slide across a seam is seen.
		if (Geometry::TestSphereMovementAgainstLine(c0, c1, v, CornerPosition(data, polygon, i + 1), g < 0.0f ? r + 0.001f : r, s, y, k))
		{
			marks.nEdges |= 1u << i;
			// An edge that was reached only with the centre crossing inside it is marked but gives
			// no contact; the mark still silences its corners afterwards.
			if (g >= 0.0f)
			{
				HandOver(pCallData, c0 - k * r, k, 0.0f, s);
				bFaceAllowed = false;
			}
		}
		else if (g > 0.0f)
			bFaceAllowed = false;
	}
	return bFaceAllowed;
}

} // namespace

// Points and polygon must both be in the hull's own space. frame and fNormalScale bring the result
// into B's space: identity and 1 for a face of B, frame0 and -1 for a face of A, whose outward
// normal has to be turned round to point at A.
void CollisionObjectConvex_TestPointListAgainstPolygon(CollisionObjectConvex const& hull, int32_t nNumPoints,
	Vec3 const* pv3Start, Vec3 const* pv3End, Polygon const& polygon, CollisionCallData* pCallData, MFrame const& frame,
	float fNormalScale)
{
	CollisionObjectConvex::Data const& data = *hull.GetData();
	Vec3 const& N = polygon.v3Normal;
	for (int32_t i = 0; i < nNumPoints; ++i)
	{
		Vec3 const& p0 = pv3Start[i];
		Vec3 const& p1 = pv3End[i];
		float h0 = N.Dot(p0) - polygon.fD;
		Vec3 q;
		float fFraction = 0.0f;
		float fDepth = 0.0f;
		if (h0 > 0.0f)
		{
			if (N.Dot(p1) - polygon.fD > 0.0f || !pCallData->bMoving)
				continue;
			// The divisor is positive, since the point starts in front and ends on or behind the
			// plane. Heights of 2 and -6 give 2 / 8 = 0.25.
			fFraction = h0 / (N.Dot(p0) - N.Dot(p1));
			q = p0 + (p1 - p0) * fFraction;
		}
		else
		{
			// A point already on or behind the plane is reported where it starts, and its motion
			// is ignored.
			q = p0;
			fDepth = -h0;
		}
		if (InsideFace(data, polygon, q))
			HandOver(pCallData, frame.Transform(q), frame.Rotate(N) * fNormalScale, fDepth, fFraction);
	}
}

// Rules out separated hulls first, then picks one face from each hull, tests each hull's vertices
// against the other's face, and last tests the edges of the two faces against each other.
void TestConvexObjectMovementAgainstConvexObject(MFrame const& frame0, MFrame const& frame1, CollisionCallData* pCallData)
{
	CollisionObjectConvex const& hullA = *static_cast<CollisionObjectConvex const*>(pCallData->pCollisionObjectA);
	CollisionObjectConvex const& hullB = *static_cast<CollisionObjectConvex const*>(pCallData->pCollisionObjectB);
	CollisionObjectConvex::Data const* pDataA = UsableData(&hullA);
	CollisionObjectConvex::Data const* pDataB = UsableData(&hullB);
	if (!pDataA || !pDataB)
		return;
	int32_t nNumA = pDataA->vertices.GetCount();
	int32_t nNumB = pDataB->vertices.GetCount();
	MFrame inverse0 = frame0.GetInverse();
	for (int32_t i = 0; i < nNumA; ++i)
		s_pv3TransformedPositionListA[i] = frame0.Transform(pDataA->vertices[i]);
	for (int32_t i = 0; i < nNumB; ++i)
		s_pv3TransformedPositionListB[i] = inverse0.Transform(pDataB->vertices[i]);

	// Separated at the start and still at the end by the deepest vertex: separated throughout.
	float sB, sA;
	int32_t vB, wA;
	int32_t fB = BestFace(*pDataB, s_pv3TransformedPositionListA, nNumA, sB, vB);
	Polygon const& faceB = *pDataB->GetPolygon(fB);
	if (sB > 0.0f && faceB.v3Normal.Dot(frame1.Transform(pDataA->vertices[vB])) > faceB.fD)
		return;
	// The same check with the roles swapped, made in A's space so that A's planes can be used as
	// stored.
	int32_t fA = BestFace(*pDataA, s_pv3TransformedPositionListB, nNumB, sA, wA);
	Polygon const& faceA = *pDataA->GetPolygon(fA);
	if (sA > 0.0f && faceA.v3Normal.Dot(frame1.InverseTransform(pDataB->vertices[wA])) > faceA.fD)
		return;

	Polygon const* pFaceA;
	Polygon const* pFaceB;
	// The face with the greater separation, or the shallower penetration, leads, and the other
	// hull supplies the face turned most against it. With sB = -0.2 and sA = -0.5, B's face leads;
	// a tie also goes to B.
	if (sB >= sA)
	{
		pFaceB = &faceB;
		pFaceA = pDataA->GetPolygon(MostOpposedFace(*pDataA, frame0.m33Rotation, faceB.v3Normal));
	}
	else
	{
		pFaceA = &faceA;
		// A's normal is turned into B's space here, so B's own normals need no rotation.
		pFaceB = pDataB->GetPolygon(MostOpposedFace(*pDataB, k_m33Identity, frame0.Rotate(faceA.v3Normal)));
	}

	// Left until both early exits are passed. The whole list is needed, as the edge loop below
	// also reads it by vertex index.
	for (int32_t i = 0; i < nNumA; ++i)
		s_pv3EndTransformedPositionListA[i] = frame1.Transform(pDataA->vertices[i]);
	CollisionObjectConvex_TestPointListAgainstPolygon(hullB, nNumA, s_pv3TransformedPositionListA,
		s_pv3EndTransformedPositionListA, *pFaceB, pCallData, k_mFrameIdentity, 1.0f);
	for (int32_t i = 0; i < nNumB; ++i)
		s_pv3EndTransformedPositionListB[i] = frame1.InverseTransform(pDataB->vertices[i]);
	CollisionObjectConvex_TestPointListAgainstPolygon(hullA, nNumB, s_pv3TransformedPositionListB,
		s_pv3EndTransformedPositionListB, *pFaceA, pCallData, frame0, -1.0f);

	Vec3 const& NB = pFaceB->v3Normal;
	Corner const* pCornersA = pFaceA->GetCorners();
	Corner const* pCornersB = pFaceB->GetCorners();
	for (int32_t i = 0; i < pFaceA->nNumCorners; ++i)
	{
		int32_t nA0 = pCornersA[i].nVertex;
		int32_t nA1 = pCornersA[i + 1 == pFaceA->nNumCorners ? 0 : i + 1].nVertex;
		Vec3 const& a0 = s_pv3TransformedPositionListA[nA0];
		Vec3 const& a1 = s_pv3TransformedPositionListA[nA1];
		for (int32_t j = 0; j < pFaceB->nNumCorners; ++j)
		{
			Vec3 const& b0 = pDataB->vertices[pCornersB[j].nVertex];
			Vec3 const& b1 = pDataB->vertices[pCornersB[j + 1 == pFaceB->nNumCorners ? 0 : j + 1].nVertex];
			Vec3 pA, pB;
			bool bContact = false;
			bool bKept = true;
			// The point on A's edge must be behind B's face, and the two points must be far enough
			// apart for their difference to be divided by its length.
			if (Geometry::FindClosestPointOnLineToLineUnClamped(a0, a1, b0, b1, pB, pA)
				&& NB.Dot(pA) - pFaceB->fD < -k_fEdgeTolerance && (pB - pA).Length() > k_fEdgeTolerance)
			{
				bContact = true;
				float fLength = (pB - pA).Length();
				// The normal runs from A's edge to B's, the way out for A, but the depth is
				// measured along the normal of B's face.
				bKept = HandOver(pCallData, pA, (pB - pA) / fLength, pFaceB->fD - NB.Dot(pA), 0.0f);
			}
			else if (pCallData->bMoving)
			{
				float s;
				Vec3 y, k;
				if (Geometry::TestEdgeMovementAgainstEdge(a0, a1, s_pv3EndTransformedPositionListA[nA0],
					s_pv3EndTransformedPositionListA[nA1], b0, b1, s, y, k))
				{
					// The sweep's normal may point either way; it is turned to the outer side of
					// B's face, towards A.
					if (NB.Dot(k) < 0.0f)
						k = -k;
					bContact = true;
					bKept = HandOver(pCallData, y, k, 0.0f, s);
				}
			}
			if (bContact && !bKept)
				return;
		}
	}
}

// Handles the overlap at the start, then sweeps the sphere against the edges, the face and the
// corners of the chosen face, in that order, because an edge can take the contact from the face
// and either can take it from a corner.
void TestSphereAgainstConvexObject(MFrame const& frame0, MFrame const& frame1, CollisionCallData* pCallData)
{
	CollisionObjectSphere const& sphere = *static_cast<CollisionObjectSphere const*>(pCallData->pCollisionObjectA);
	CollisionObjectConvex::Data const* pData = UsableData(pCallData->pCollisionObjectB);
	if (!pData)
		return;
	Vec3 c = frame0.Transform(sphere.v3Centre);
	float r = sphere.fRadius;

	int32_t nFace = 0;
	float fBest = 0.0f;
	for (int32_t f = 0; f < pData->GetNumPolygons(); ++f)
	{
		Polygon const& polygon = *pData->GetPolygon(f);
		float s = polygon.v3Normal.Dot(c) - polygon.fD;
		if (f == 0 || s > fBest)
		{
			fBest = s;
			nFace = f;
		}
	}
	Polygon const& polygon = *pData->GetPolygon(nFace);
	if (polygon.nNumCorners > 32)
		return;
	Vec3 const& N = polygon.v3Normal;
	RoundEndMarks marks;
	RoundEndAtStart(pCallData, *pData, polygon, c, r, nullptr, marks);

	if (!pCallData->bMoving)
		return;
	Vec3 c1 = frame1.Transform(sphere.v3Centre);
	float h0 = N.Dot(c) - polygon.fD - r;
	float h1 = N.Dot(c1) - polygon.fD - r;
	// Without motion along the normal the division below would be by zero.
	if (h1 == h0)
		return;
	// May fall outside 0 to 1: h0 = 3 and h1 = 1 give 1.5, a crossing beyond the end of the step.
	// The signs of h0 and h1 are therefore checked before the face takes a contact.
	float t = h0 / (h0 - h1);
	Vec3 ct = c + (c1 - c) * t;
	// Whatever was found at the start already stands for this face, so the sweep must not add a
	// second face contact.
	bool bFaceAllowed = marks.nEdges == 0 && marks.nCorners == 0 && !marks.bFace;
	bFaceAllowed = RoundEndEdgesDuringStep(pCallData, *pData, polygon, c, c1, ct, r, marks, bFaceAllowed);
	if (h0 > 0.0f && h1 < 0.0f && bFaceAllowed)
	{
		HandOver(pCallData, c - N * r, N, 0.0f, t);
		marks.bFace = true;
	}
	if (marks.bFace)
		return;
	for (int32_t i = 0; i < polygon.nNumCorners; ++i)
	{
		if (IsMarked(marks.nCorners, i))
			continue;
		float s;
		Vec3 y, k;
		if (Geometry::TestPointMovementAgainstSphere(c, c1, CornerPosition(*pData, polygon, i), r, s, y, k)
			&& !IsEdgeMarkedAtCorner(marks.nEdges, i, polygon.nNumCorners))
			HandOver(pCallData, c - k * r, k, 0.0f, s);
	}
}

// Uses the start frame alone, as lines are tested where they stand and not swept. Each hit is a
// place where a line enters the hull through the front of a face.
void TestLineListAgainstConvexObject(MFrame const& frame0, MFrame const&, CollisionCallData* pCallData)
{
	CollisionObjectLineList const& lineList = *static_cast<CollisionObjectLineList const*>(pCallData->pCollisionObjectA);
	CollisionObjectConvex::Data const* pData = UsableData(pCallData->pCollisionObjectB);
	if (!pData)
		return;
	for (int32_t i = 0; i < lineList.lines.GetCount(); ++i)
	{
		Vec3 s = frame0.Transform(lineList.lines[i].v3Start);
		Vec3 e = frame0.Transform(lineList.lines[i].v3End);
		for (int32_t f = 0; f < pData->GetNumPolygons(); ++f)
		{
			Polygon const& polygon = *pData->GetPolygon(f);
			float hs = polygon.v3Normal.Dot(s) - polygon.fD;
			float he = polygon.v3Normal.Dot(e) - polygon.fD;
			// The line must start on or in front of the plane and end behind it, so faces through
			// which it leaves are passed over. This also keeps the divisor below positive: hs = 1
			// and he = -3 give t = 0.25.
			if (!(hs >= 0.0f && he < 0.0f))
				continue;
			float t = hs / (hs - he);
			Vec3 x = s + (e - s) * t;
			if (!InsideFace(*pData, polygon, x))
				continue;
			Collision contact;
			contact.v3Position = x;
			// Points into the hull, along the line's direction of travel, unlike the normals of
			// the other tests.
			contact.v3Normal = -polygon.v3Normal;
			contact.nFlags = k_nCollisionKindLineListHit;
			contact.fFriction = 1.0f;
			contact.fDistance = t;
			// Lets the receiver tell which line was hit.
			contact.nAttributeA = i;
			contact.nAttributeB = pCallData->bSwapped ? 0 : 1;
			if (!CollisionShared_NewCollision(contact, pCallData))
				return;
		}
	}
}

// Treats the capsule as two end spheres and an axis of radius r. The ends go first and mark the
// corners they deal with; the axis is then tested through the face, against its edges and against
// the corners left over.
void TestCapsuleAgainstConvexObject(MFrame const& frame0, MFrame const& frame1, CollisionCallData* pCallData)
{
	CollisionObjectCapsule const& capsule = *static_cast<CollisionObjectCapsule const*>(pCallData->pCollisionObjectA);
	CollisionObjectConvex::Data const* pData = UsableData(pCallData->pCollisionObjectB);
	if (!pData)
		return;
	float r = capsule.fRadius;
	Vec3 a0 = frame0.Transform(capsule.v3PointA);
	Vec3 b0 = frame0.Transform(capsule.v3PointB);
	Vec3 a1 = frame1.Transform(capsule.v3PointA);
	Vec3 b1 = frame1.Transform(capsule.v3PointB);
	Vec3 D = b0 - a0;

	int32_t nFace = 0;
	float fBest = 0.0f;
	for (int32_t f = 0; f < pData->GetNumPolygons(); ++f)
	{
		Polygon const& candidate = *pData->GetPolygon(f);
		// The lower end decides how separated the capsule is: ends at 2 and -1 count as -1.
		float s = std::fmin(candidate.v3Normal.Dot(a0), candidate.v3Normal.Dot(b0)) - candidate.fD;
		if (f == 0 || s > fBest)
		{
			fBest = s;
			nFace = f;
		}
	}
	Polygon const& polygon = *pData->GetPolygon(nFace);
	int32_t n = polygon.nNumCorners;
	if (n > 32)
		return;
	Vec3 const& N = polygon.v3Normal;
	Corner const* pCorners = polygon.GetCorners();
	bool bMoving = pCallData->bMoving;

	// The two end spheres, each kept to its own side of the capsule for corners.
	RoundEndMarks ends[2];
	for (int32_t k = 0; k < 2; ++k)
	{
		Vec3 const& p = k == 0 ? a0 : b0;
		Vec3 const& p1 = k == 0 ? a1 : b1;
		Vec3 const& q = k == 0 ? b0 : a0;
		RoundEndMarks& marks = ends[k];
		RoundEndAtStart(pCallData, *pData, polygon, p, r, &q, marks);

		float h0 = N.Dot(p) - polygon.fD - r;
		float h1 = N.Dot(p1) - polygon.fD - r;
		// An end is swept only if it starts wholly in front of the plane and its surface finishes
		// behind it. Such an end was out of reach at the start, so its marks are still empty.
		if (!bMoving || !(h0 > 0.0f) || !(h1 < 0.0f))
			continue;
		float t = h0 / (N.Dot(p) - N.Dot(p1));
		Vec3 pt = p + (p1 - p) * t;
		bool bFaceAllowed = marks.nEdges == 0 && !marks.bFace && marks.nCorners == 0;
		bFaceAllowed = RoundEndEdgesDuringStep(pCallData, *pData, polygon, p, p1, pt, r, marks, bFaceAllowed);
		if (bFaceAllowed)
		{
			HandOver(pCallData, p - N * r, N, 0.0f, t);
			marks.bFace = true;
		}
		for (int32_t i = 0; i < n; ++i)
		{
			if (IsMarked(marks.nCorners, i))
				continue;
			float s;
			Vec3 y, kn;
			// As at the start, an end sphere takes only the corners beyond its tip: a corner that
			// meets it from the body's side has met the body first and is the axis's to sweep.
			if (!Geometry::TestPointMovementAgainstSphere(p, p1, CornerPosition(*pData, polygon, i), r, s, y, kn)
				|| kn.Dot(p - q) > 0.0f)
				continue;
			// Marked before the check below, so that the axis pass leaves the corner alone even
			// when an edge or the face already has the contact.
			marks.nCorners |= 1u << i;
			if (!marks.bFace && !IsEdgeMarkedAtCorner(marks.nEdges, i, n))
				HandOver(pCallData, p - kn * r, kn, 0.0f, s);
		}
	}

	// The axis through the face at the start.
	float ha = N.Dot(a0) - polygon.fD;
	float hb = N.Dot(b0) - polygon.fD;
	if (std::signbit(ha) != std::signbit(hb))
	{
		// Ends at heights 3 and -1 put the crossing 3 / 4 of the way from a0 to b0. The axis
		// itself is on the face there, so the depth is the full radius.
		Vec3 x = a0 + D * (ha / (ha - hb));
		if (InsideFace(*pData, polygon, x))
			HandOver(pCallData, x, N, r, 0.0f);
	}

	// The axis against the face's edges: only normals that lean out across the edge, or lie close
	// to the face's own, are taken.
	for (int32_t i = 0; i < n; ++i)
	{
		Vec3 const& v = CornerPosition(*pData, polygon, i);
		Vec3 const& vNext = CornerPosition(*pData, polygon, i + 1);
		Vec3 pE, pC, nEdge;
		float fDepth = 0.0f;
		float fFraction = 0.0f;
		Vec3 v3Point;
		bool bFound = false;
		if (Geometry::FindClosestPointOnLineToLineUnClamped(v, vNext, a0, b0, pC, pE) && (pC - pE).LengthSqrd() < r * r)
		{
			float fDistanceSqrd = (pC - pE).LengthSqrd();
			float fDistance = std::sqrt(fDistanceSqrd);
			// The limit applies to the squared distance, so it amounts to 0.001. Below it, axis
			// and edge practically meet and the face normal is used.
			nEdge = fDistanceSqrd > 0.000001f ? (pC - pE) / fDistance : N;
			v3Point = pE;
			fDepth = r - fDistance;
			bFound = true;
		}
		else if (bMoving && Geometry::TestLineMovementAgainstCapsule(a0, b0, a1, b1, v, vNext, r, fFraction, v3Point, nEdge))
			bFound = true;
		if (!bFound)
			continue;
		if (N.Dot(nEdge) < 0.0f)
			nEdge = -nEdge;
		// Edge normals point inwards, so a negative value means the contact normal leans out over
		// the edge. One leaning inwards is dropped unless it is within about 18 degrees of the
		// face normal, which then replaces it.
		if (pCorners[i].v3EdgeNormal.Dot(nEdge) < 0.0f)
			HandOver(pCallData, v3Point, nEdge, fDepth, fFraction);
		else if (N.Dot(nEdge) > 0.95f)
			HandOver(pCallData, v3Point, N, fDepth, fFraction);
	}

	// The axis against the corners the end spheres have not dealt with.
	uint32_t nCornersDone = ends[0].nCorners | ends[1].nCorners;
	MFrame inverse1 = frame1.GetInverse();
	for (int32_t i = 0; i < n; ++i)
	{
		if (IsMarked(nCornersDone, i))
			continue;
		Vec3 const& v = CornerPosition(*pData, polygon, i);
		float fBefore = (v - a0).Dot(D);
		// The two parts add up to the squared axis length, so u is the corner's place along the
		// axis: 1 along an axis of length 4 gives 4 / (4 + 12) = 0.25. A zero-length axis gives no
		// number, and the range check then fails.
		float u = fBefore / (fBefore + (b0 - v).Dot(D));
		if (u >= 0.0f && u <= 1.0f)
		{
			Vec3 f = a0 + D * u;
			float fDistanceSqrd = (f - v).LengthSqrd();
			if (fDistanceSqrd < r * r)
			{
				float fDistance = std::sqrt(fDistanceSqrd);
				// A corner on the axis itself has no direction of its own: the face's is taken.
				HandOver(pCallData, v, fDistance > 0.0001f ? (f - v) / fDistance : N, r - fDistance, 0.0f);
				// A corner that overlaps at the start needs no sweep.
				continue;
			}
		}
		if (!bMoving)
			continue;
		// The corner as the capsule sees it move: carried back by the relative motion.
		Vec3 vMoved = frame0.Transform(inverse1.Transform(v));
		float s;
		Vec3 y, k;
		// The corner plays the moving sphere against a resting axis, so the normal is reversed to
		// point at the capsule again. A capsule moving by +2 along x sees the corner move by -2.
		if (Geometry::TestSphereMovementAgainstLine(v, vMoved, a0, b0, r, s, y, k))
			HandOver(pCallData, y + k * r, -k, 0.0f, s);
	}
}

} // namespace VL
