/*
 * Finds the contacts between a cylinder and a single face of a convex hull, working in the hull's
 * space throughout. The entry function picks that face and wraps it in a small record whose clip
 * and containment helpers serve the later passes. The resting passes depend on their order because
 * flags link them: a disc contact rules out the axis test, an axis hit rules out the corner and
 * edge passes, and the axis or an edge can call for the cross-section. The swept part keeps the
 * moved corners in one file-level buffer, so two calls must not run through it at once.
 */
#include "engine/CylinderVsConvex.h"

#include "engine/Collision.h"
#include "engine/CollisionObjectConvex.h"
#include "engine/CollisionObjectCylinder.h"
#include "engine/CollisionShared.h"
#include "engine/CollisionSharedCylinder.h"
#include "engine/Geometry.h"

#include <cmath>
#include <initializer_list>

namespace VL
{

namespace
{

constexpr int32_t k_nMaxFaceCorners = CollisionObjectConvex::k_nMaxFaceCorners;

// The reference face's corners moved into the start picture (swept part).
Vec3 pv3TransformedPolyVertices[k_nMaxFaceCorners];

// The reference face and the cylinder in the hull's space.
struct Face
{
	CollisionCallData* pData;
	CollisionObjectConvex::Data const* pHull;
	CollisionObjectConvex::Polygon const* pFace;
	CollisionObjectConvex::Corner const* pCorners;
	int32_t n;
	Vec3 N;
	float d;

	Vec3 const& V(int32_t i) const { return pHull->vertices[pCorners[i].nVertex]; }
	Vec3 const& EdgeNormal(int32_t i) const { return pCorners[i].v3EdgeNormal; }
	int32_t Next(int32_t i) const { return i + 1 == n ? 0 : i + 1; }
	int32_t Prev(int32_t i) const { return i == 0 ? n - 1 : i - 1; }
	float Height(Vec3 const& x) const { return N.Dot(x) - d; }
	bool Inside(Vec3 const& q) const
	{
		// Edge normals point into the face, so one negative product puts q outside; a point
		// exactly on an edge counts as inside.
		for (int32_t i = 0; i < n; ++i)
			if ((q - V(i)).Dot(EdgeNormal(i)) < 0.0f)
				return false;
		return true;
	}
	// Clips P-Q to the face; the clipping edge of a moved end is returned (-1: not moved).
	bool Clip(Vec3& P, Vec3& Q, int32_t& nEdgeP, int32_t& nEdgeQ) const
	{
		// Each edge cuts what the earlier ones left, so the last edge to move an end is the one
		// recorded. On a false return P and Q may already have been changed.
		nEdgeP = -1;
		nEdgeQ = -1;
		for (int32_t i = 0; i < n; ++i)
		{
			// Positive means beyond edge i. With sP = -1 and sQ = 3, Q moves 3/4 of the way back
			// to P, onto the edge.
			float sP = (V(i) - P).Dot(EdgeNormal(i));
			float sQ = (V(i) - Q).Dot(EdgeNormal(i));
			if (sP > 0.0f && sQ > 0.0f)
				return false;
			if (sP <= 0.0f && sQ > 0.0f)
			{
				Q = Q + (P - Q) * (sQ / (sQ - sP));
				nEdgeQ = i;
			}
			else if (sP > 0.0f)
			{
				P = P + (Q - P) * (sP / (sP - sQ));
				nEdgeP = i;
			}
		}
		return true;
	}
};

// The point at which corner or edge traces cross an end plane (swept part): where the
// swept quadrilateral of edge i meets the plane, from Q1 at time t1 to Q2 at time t2.
bool EdgeCrossing(float a, float b, float c, float dd, Vec3 const& vi, Vec3 const& vj, Vec3 const& vim,
	Vec3 const& vjm, Vec3& Q1, float& t1, Vec3& Q2, float& t2)
{
	// a and b are corner i's heights over the plane before and after the move, c and dd corner
	// j's. Each helper is reached only with the first height at least zero and the second below
	// zero, so its divisor is positive.
	auto PathI = [&](Vec3& Q, float& t) {
		t = a / (a - b);
		Q = vi + (vim - vi) * t;
	};
	auto PathJ = [&](Vec3& Q, float& t) {
		t = c / (c - dd);
		Q = vj + (vjm - vj) * t;
	};
	if (b >= 0.0f && dd >= 0.0f)
		return false;
	if (b >= 0.0f)
	{
		// dd < 0: the moved edge crosses from its second corner towards its first.
		if (c >= 0.0f)
			PathJ(Q1, t1);
		else if (a >= 0.0f)
		{
			// Corner j starts behind the plane and corner i in front, so the trace begins on the
			// unmoved edge at time 0. With c = -1 and a = 3 it begins a quarter of the way from j
			// to i.
			Q1 = vj + (vi - vj) * (c / (c - a));
			t1 = 0.0f;
		}
		else
			return false;
		Q2 = vjm + (vim - vjm) * (dd / (dd - b));
		t2 = 1.0f;
		return true;
	}
	if (dd >= 0.0f)
	{
		if (a >= 0.0f)
			PathI(Q1, t1);
		else if (c >= 0.0f)
		{
			Q1 = vi + (vj - vi) * (a / (a - c));
			t1 = 0.0f;
		}
		else
			return false;
		Q2 = vim + (vjm - vim) * (b / (b - dd));
		t2 = 1.0f;
		return true;
	}
	// Both moved corners beyond the plane.
	if (c >= 0.0f && a < 0.0f)
	{
		Q1 = vj + (vi - vj) * (c / (c - a));
		t1 = 0.0f;
		PathJ(Q2, t2);
		return true;
	}
	if (c >= 0.0f)
	{
		PathI(Q1, t1);
		PathJ(Q2, t2);
		return true;
	}
	if (a >= 0.0f)
	{
		Q1 = vi + (vj - vi) * (a / (a - c));
		t1 = 0.0f;
		PathI(Q2, t2);
		return true;
	}
	return false;
}

} // namespace

void TestCylinderAgainstConvexObject(MFrame const& start, MFrame const& end, CollisionCallData* pData)
{
	auto const* pCylinder = static_cast<CollisionObjectCylinder const*>(pData->pCollisionObjectA);
	auto const* pConvex = static_cast<CollisionObjectConvex const*>(pData->pCollisionObjectB);
	CollisionObjectConvex::Data const* pHull = pConvex->GetData();
	if (!pCylinder->IsValid() || pHull == nullptr || pHull->GetNumPolygons() == 0)
		return;

	float rc = pCylinder->fRadius;
	Vec3 a0 = start.Transform(pCylinder->v3PointA);
	Vec3 a1 = start.Transform(pCylinder->v3PointB);
	Vec3 a0End = end.Transform(pCylinder->v3PointA);
	Vec3 a1End = end.Transform(pCylinder->v3PointB);
	Vec3 au = (a1 - a0).GetNormalised();

	// The reference face: the one whose plane the axis lies furthest outside of.
	int32_t nBest = 0;
	float fBest = 0.0f;
	for (int32_t i = 0; i < pHull->GetNumPolygons(); ++i)
	{
		CollisionObjectConvex::Polygon const* p = pHull->GetPolygon(i);
		// A face scores by the axis end that is lower over it: heights 3 and 1 score 1 and lose to
		// 2 and 2. The first face is taken unconditionally so that negative scores can win too.
		float fValue = std::fmin(p->v3Normal.Dot(a0) - p->fD, p->v3Normal.Dot(a1) - p->fD);
		if (i == 0 || fValue > fBest)
		{
			nBest = i;
			fBest = fValue;
		}
	}
	Face f;
	f.pData = pData;
	f.pHull = pHull;
	f.pFace = pHull->GetPolygon(nBest);
	f.pCorners = f.pFace->GetCorners();
	f.n = f.pFace->nNumCorners;
	f.N = f.pFace->v3Normal;
	f.d = f.pFace->fD;
	// The upper limit is also the size of the moved-corner buffer, which gets one entry per corner
	// in the swept part.
	if (f.n < 3 || f.n > k_nMaxFaceCorners)
	{
		++g_narrowPhaseDrops.nSkippedShapes;
		return;
	}
	Vec3 const& n = f.N;
	float h0 = f.Height(a0);
	float h1 = f.Height(a1);

	bool bDiscContact = false;
	bool bAxisThrough = false;
	bool bCrossSection = false;

	// End discs whose rim reaches the face.
	for (Vec3 const& e : {a0, a1})
	{
		Vec3 c = n.Cross(au);
		// fC is the sine of the angle between axis and face normal. Near zero the disc is almost
		// parallel to the face and the line where their planes meet is ill-defined.
		float fC = c.Length();
		if (fC < 0.01f)
			continue;
		float h = f.Height(e);
		if (!(h >= -rc * fC && h <= rc * fC))
			continue;
		Vec3 cu = c / fC;
		Vec3 g = cu.Cross(au);
		if (g.Dot(n) > 0.0f)
			g = -g;
		// K is the middle of the chord the disc cuts from the face's plane, w half its length. For
		// rc = 1, fC = 0.6 and h = 0.3 the ratio is 0.5, w is about 0.87 and the lowest rim point
		// is 0.3 deep.
		float fRatio = h / (rc * fC);
		float w = rc * std::sqrt(std::fmax(1.0f - fRatio * fRatio, 0.0f));
		Vec3 K = e + g * (h / fC);
		Vec3 P = K - cu * w;
		Vec3 Q = K + cu * w;
		int32_t nEdgeP, nEdgeQ;
		if (!f.Clip(P, Q, nEdgeP, nEdgeQ))
			continue;
		// If an edge cut the chord, the disc's centre must be on the inner side of that edge, or
		// this disc gives no contact.
		bool bOutside = false;
		for (int32_t j : {nEdgeP, nEdgeQ})
			bOutside |= j >= 0 && (e - f.V(j)).Dot(f.EdgeNormal(j)) < 0.0f;
		if (bOutside)
			continue;
		CollisionShared_NewContact(pData, e + g * rc, n, rc * fC - h, 0.0f);
		bDiscContact = true;
	}

	// The axis through the face.
	if (!bDiscContact && std::signbit(h0) != std::signbit(h1) && h0 != h1)
	{
		// The extra h0 != h1 test matters because 0 and -0 differ in sign bit yet would divide by
		// zero here. Heights 2 and -1 put X two thirds of the way to a1.
		Vec3 X = a0 + (a1 - a0) * (h0 / (h0 - h1));
		if (f.Inside(X))
		{
			// 0.707 is the cosine of 45 degrees: a flatter cylinder gets one contact as deep as
			// its radius, a steeper one goes on to the cross-section.
			if (std::fabs(n.Dot(au)) <= 0.707f)
				CollisionShared_NewContact(pData, X, n, rc, 0.0f);
			else
				bCrossSection = true;
			bAxisThrough = true;
		}
	}

	if (!bAxisThrough)
	{
		// Face corners inside the cylinder.
		for (int32_t i = 0; i < f.n; ++i)
		{
			Vec3 const& v = f.V(i);
			float fAlpha = (v - a0).Dot(au);
			float fBeta = (a1 - v).Dot(au);
			if (fAlpha < 0.0f || fBeta < 0.0f)
				continue;
			Vec3 Q = a0 + au * fAlpha;
			Vec3 w = Q - v;
			float fWSqrd = w.LengthSqrd();
			if (!(fWSqrd > 1.0000001e-06f && fWSqrd < rc * rc))
				continue;
			float fW = std::sqrt(fWSqrd);
			float fSide = rc - fW;
			float fAxial = fAlpha < fBeta ? fAlpha : fBeta;
			// The shorter way out wins, the side on a tie. With rc = 1, a corner 0.8 from the axis
			// and 0.5 from the nearer end leaves through the side at depth 0.2.
			bool bSide = fSide <= fAxial;
			Vec3 v3Normal = bSide ? w / fW : (fAlpha < fBeta ? au : -au);
			float fDepth = bSide ? fSide : fAxial;
			// Edges Prev(i) and i meet at this corner. A normal that leans inwards over the face
			// from either is not used: a sideways one gives way to the face normal, an axial one
			// is dropped.
			if (f.EdgeNormal(f.Prev(i)).Dot(v3Normal) <= 0.0f && f.EdgeNormal(i).Dot(v3Normal) <= 0.0f)
				CollisionShared_NewContact(pData, v, v3Normal, fDepth, 0.0f);
			else if (bSide)
				CollisionShared_NewContact(pData, Q, n, fDepth, 0.0f);
		}

		// Face edges inside the cylinder.
		for (int32_t i = 0; i < f.n; ++i)
		{
			Vec3 p, q;  // on the axis, on the edge
			if (!Geometry::FindClosestPointOnLineToLineUnClamped(a0, a1, f.V(i), f.V(f.Next(i)), q, p))
				continue;
			Vec3 w = p - q;
			float fWSqrd = w.LengthSqrd();
			if (!(fWSqrd < 0.99f * rc * rc))
				continue;
			float fW = std::sqrt(fWSqrd);
			Vec3 v3Side = fWSqrd <= 1.0000001e-06f ? n : w / fW;
			float fSide = rc - fW;
			float fAlpha = (q - a0).Dot(au);
			float fBeta = (a1 - q).Dot(au);
			Vec3 v3Normal = v3Side;
			float fDepth = fSide;
			bool bSide = true;
			if (fAlpha < fDepth)
			{
				v3Normal = au;
				fDepth = fAlpha;
				bSide = false;
			}
			if (fBeta < fDepth)
			{
				v3Normal = -au;
				fDepth = fBeta;
				bSide = false;
			}
			// A normal leaning inwards would push the cylinder across the face. An end normal of
			// that kind asks for the cross-section instead; a side normal becomes the face normal.
			if (f.EdgeNormal(i).Dot(v3Normal) > 0.0f)
			{
				if (!bSide)
				{
					bCrossSection = true;
					continue;
				}
				v3Normal = n;
			}
			CollisionShared_NewContact(pData, q, v3Normal, fDepth, 0.0f);
		}
	}

	// A steep cylinder rests on three points of its cross-section with the face's plane.
	float fCos = n.Dot(au);
	if (bCrossSection && std::fabs(fCos) > 0.707f && h0 != h1)
	{
		Vec3 X = a0 + (a1 - a0) * (h0 / (h0 - h1));
		float fLow = h0 < 0.0f ? h0 : h1;
		float s;
		Vec3 u1, u2;
		if (std::fabs(fCos) <= 0.999f)
		{
			s = n.Cross(au).Length();
			u1 = n.Cross(au) / s;
			u2 = n.Cross(u1).GetNormalised();
			if (fCos > 0.0f)
				u2 = -u2;
		}
		else
		{
			s = 0.0f;
			u1 = CollisionShared_SmallestAxis(n).Cross(n).GetNormalised();
			u2 = n.Cross(u1);
		}
		// The section is an ellipse with half axes rc along u1 and fA along u2, and the points are
		// 120 degrees apart on a circle stretched to fit. For rc = 1 and a cosine of 0.8 they lie
		// at 1.25, -0.625 and -0.625 along u2.
		float fA = rc / std::fabs(fCos);
		Vec3 P[3] = {X + u2 * fA, X - u2 * (0.5000007f * fA) + u1 * (0.86602503f * rc),
			X - u2 * (0.5000007f * fA) - u1 * (0.86602503f * rc)};
		Vec3 slots[6];
		bool marked[6];
		for (int32_t i = 0; i < 3; ++i)
		{
			slots[2 * i] = P[i];
			slots[2 * i + 1] = P[(i + 1) % 3];
			int32_t nEdgeP, nEdgeQ;
			marked[2 * i] = marked[2 * i + 1] = f.Clip(slots[2 * i], slots[2 * i + 1], nEdgeP, nEdgeQ);
		}
		for (int32_t k = 0; k < 6; ++k)
		{
			int32_t nNext = (k + 1) % 6;
			// Neighbouring triangle sides share a corner, so the first of two equal slots is
			// dropped, slot 0 following slot 5. With nothing clipped, slots 0, 2 and 4 remain.
			if (!marked[k] || (marked[nNext] && slots[nNext] == slots[k]))
				continue;
			CollisionShared_NewContact(pData, slots[k], n, 0.5000007f * s * rc * (slots[k] - a0).Dot(u2) - fLow, 0.0f);
		}
	}

	if (!pData->bMoving)
		return;

	// End centres and the discs' lowest rim points through the face's plane.
	auto Crossing = [&](Vec3 const& x0, Vec3 const& x1) {
		float g0 = f.Height(x0);
		float g1 = f.Height(x1);
		if (!(g0 > 0.0f && g1 < 0.0f))
			return;
		float t = g0 / (g0 - g1);
		Vec3 X = x0 + (x1 - x0) * t;
		if (f.Inside(X))
			CollisionShared_NewContact(pData, X, n, 0.0f, t);
	};
	auto RimPoint = [&](Vec3 const& e, Vec3 const& other) {
		Vec3 m = other - e;
		// k is the part of n across the axis, reversed and scaled, so it points to the lowest rim
		// point. With the axis along n the rim is level and the centre stands in.
		Vec3 k = n.Cross(m).Cross(m);
		float fK = k.Length();
		return fK > 9.999999e-09f ? e + k * (rc / fK) : e;
	};
	Crossing(a0, a0End);
	Crossing(RimPoint(a0, a1), RimPoint(a0End, a1End));
	Crossing(a1, a1End);
	Crossing(RimPoint(a1, a0), RimPoint(a1End, a0End));

	// The face's corners and edges through the end discs, the cylinder held at its start position.
	Vec3* pMoved = pv3TransformedPolyVertices;
	// The inverse of the end frame gives the corner as the cylinder sees it after the step; the
	// start frame brings that back to the hull's space.
	for (int32_t i = 0; i < f.n; ++i)
		pMoved[i] = start.Transform(end.InverseTransform(f.V(i)));
	struct EndDisc
	{
		Vec3 e, ne, m;
	} const discs[2] = {{a0, -au, au}, {a1, au, -au}};
	for (EndDisc const& disc : discs)
	{
		auto S = [&](Vec3 const& x) { return (x - disc.e).Dot(disc.ne); };
		for (int32_t i = 0; i < f.n; ++i)
		{
			Vec3 const& vi = f.V(i);
			float s0 = S(vi), s1 = S(pMoved[i]);
			if (s0 > 0.0f && s1 < 0.0f)
			{
				float t = s0 / (s0 - s1);
				// The crossing point serves only the rim test. The contact goes at vi, where the
				// corner stands in the hull's space.
				if (((vi - disc.e) + (pMoved[i] - vi) * t).LengthSqrd() < rc * rc)
					CollisionShared_NewContact(pData, vi, disc.m, 0.0f, t);
			}
		}
		for (int32_t i = 0; i < f.n; ++i)
		{
			int32_t j = f.Next(i);
			Vec3 const& vi = f.V(i);
			Vec3 const& vj = f.V(j);
			Vec3 Q1, Q2;
			float t1 = 0.0f, t2 = 0.0f;
			if (!EdgeCrossing(S(vi), S(pMoved[i]), S(vj), S(pMoved[j]), vi, vj, pMoved[i], pMoved[j], Q1, t1, Q2, t2))
				continue;
			Vec3 D = Q2 - Q1;
			float fDSqrd = D.LengthSqrd();
			if (!(fDSqrd > 0.0001f))
				continue;
			float fD = std::sqrt(fDSqrd);
			Vec3 Du = D / fD;
			// The trace crosses the rim fHalf before and after fMu. With rc = 1, fMu = 1.5 and a
			// squared distance of 0.36, that is at 0.7 and 2.3.
			float fMu = (disc.e - Q1).Dot(Du);
			float fDistSqrd = (disc.e - Q1).LengthSqrd() - fMu * fMu;
			if (!(fDistSqrd < rc * rc))
				continue;
			float fHalf = std::sqrt(rc * rc - fDistSqrd);
			for (float fSigma : {fMu - fHalf, fMu + fHalf})
			{
				if (!(fSigma > 0.0f && fSigma < fD))
					continue;
				Vec3 X = Q1 + Du * fSigma;
				float t = t1 + (t2 - t1) * fSigma / fD;
				Vec3 E = vj - vi;
				Vec3 Em = pMoved[j] - pMoved[i];
				Vec3 v3Cross = Em.Cross(E);
				float fCross = v3Cross.Length();
				if (fCross > 0.0001f)
				{
					// Time interpolated along the trace is only an estimate once the edge turns. A
					// line through X, square to both edge positions, is then tested against the
					// moving edge and its time used on a hit.
					Vec3 v3Half = v3Cross * (E.Length() / fCross);
					float tEdge;
					Vec3 v3Point, v3Normal;
					if (Geometry::TestEdgeMovementAgainstEdge(vi, vj, pMoved[i], pMoved[j], X + v3Half, X - v3Half, tEdge,
							v3Point, v3Normal))
						t = tEdge;
				}
				Vec3 w = (disc.e - X).GetNormalised();
				// The first product runs along the rim at X, so N is square to both rim and edge.
				// The face normal replaces it when those are almost parallel or N leans inwards.
				Vec3 N = w.Cross(disc.ne).Cross(E);
				if (N.Dot(n) < 0.0f)
					N = -N;
				float fN = N.Length();
				N = fN > 9.999999e-13f ? N / fN : n;
				if (f.EdgeNormal(i).Dot(N) > 0.0f)
					N = n;
				CollisionShared_NewContact(pData, X, N, 0.0f, t);
			}
		}
	}

	// The axis against the face's edges, and the face's corners against the side.
	for (int32_t i = 0; i < f.n; ++i)
	{
		float t;
		Vec3 v3Point, N;
		if (!Geometry::TestLineMovementAgainstCapsule(a0, a1, a0End, a1End, f.V(i), f.V(f.Next(i)), rc, t, v3Point, N))
			continue;
		if (N.Dot(n) < 0.0f)
			N = -N;
		// A normal leaning out past this edge is kept. Otherwise it counts only within about 18
		// degrees of n, and then as n itself.
		if (f.EdgeNormal(i).Dot(N) < 0.0f)
			CollisionShared_NewContact(pData, v3Point, N, 0.0f, t);
		else if (n.Dot(N) > 0.95f)
			CollisionShared_NewContact(pData, v3Point, n, 0.0f, t);
	}
	for (int32_t i = 0; i < f.n; ++i)
	{
		float t;
		Vec3 v3Point, v3Normal;
		// The corner moves as a point against the axis thickened by rc. Stepping rc along the
		// normal reaches the side, and the flip makes it run from hull to cylinder.
		if (Geometry::TestSphereMovementAgainstLine(f.V(i), pMoved[i], a0, a1, rc, t, v3Point, v3Normal))
			CollisionShared_NewContact(pData, v3Point + v3Normal * rc, -v3Normal, 0.0f, t);
	}
}

} // namespace VL
