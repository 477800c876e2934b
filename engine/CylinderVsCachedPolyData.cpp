/*
 * Finds contacts between one cylinder and the polygons of a cache, working in the mesh's space.
 * The entry function places the ends of the cylinder's axis by the start and end frames, then
 * gives each polygon a fresh copy of a context and runs the stages on it in order. The order
 * matters: early stages set flags that later ones read, and the moved corners filled in by stage 7
 * are read again by stage 8. Face contacts are reported at once, while corner and edge contacts
 * gather in lists that are reset before the first polygon and processed after the last.
 */
#include "engine/CylinderVsCachedPolyData.h"

#include "engine/CollisionObjectCachedPolyData.h"
#include "engine/CollisionObjectCachedPolyDataContacts.h"
#include "engine/CollisionObjectCylinder.h"
#include "engine/CollisionSharedCylinder.h"
#include "engine/Geometry.h"

#include <cmath>
#include <initializer_list>

namespace VL
{

namespace
{

// Sizes the one shared corner buffer; the entry function skips polygons with more corners, so
// stage 7 cannot write past its end.
constexpr int32_t k_nMaxPolygonVertices = 31;

// Corners moved into the start picture (stage 7), for the polygon being tested.
Vec3 pv3TransformedPolyVertices[k_nMaxPolygonVertices];

using Polygon = CollisionObjectCachedPolyData::Polygon;
using Vertex = CollisionObjectCachedPolyData::Vertex;

// Disallow lists of the edge contacts: the side, cap A, cap B.
constexpr int32_t k_nListSide = 0;
constexpr int32_t k_nListCapA = 1;
constexpr int32_t k_nListCapB = 2;

// One cylinder against one polygon; the cylinder's geometry in the mesh's space.
struct Context
{
	CollisionCallData* pData;
	Polygon const* pPolygon;
	Vertex const* pVertices;
	int32_t n;
	Vec3 N;        // polygon normal
	// Ends of the axis: A0 and B0 at the start of the step, A1 and B1 at its end.
	Vec3 A0, B0, A1, B1;
	Vec3 a;        // unit axis from the start positions
	float r;

	// Set by the early stages and read by the later ones. They start false for each polygon
	// because the context is copied afresh.
	bool bRimContact = false;
	bool bAxisThrough = false;
	bool bSteepContacts = false;

	Vec3 const& V(int32_t i) const { return pVertices[i].v3Position; }
	Vec3 const& EdgeNormal(int32_t i) const { return pVertices[i].v3EdgeNormal; }
	int32_t Next(int32_t i) const { return i + 1 == n ? 0 : i + 1; }
	int32_t Prev(int32_t i) const { return i == 0 ? n - 1 : i - 1; }
	float Height(Vec3 const& x) const { return N.Dot(x - V(0)); }
	// Edge normals point into the polygon, so a negative product means outside. A point exactly on
	// an edge counts as inside.
	bool Inside(Vec3 const& q) const
	{
		for (int32_t i = 0; i < n; ++i)
			if ((q - V(i)).Dot(EdgeNormal(i)) < 0.0f)
				return false;
		return true;
	}
	void Direct(Vec3 const& v3Point, float fDepth, float fFraction) const
	{
		CollisionShared_NewContactWithComplex(pData, v3Point, N, fDepth, fFraction, pPolygon->nAttribute);
	}

	// Clips the segment F-S to the polygon. The clipping edge of an end that was moved is returned in
	// nEdgeF / nEdgeS (-1: not clipped). False when the segment misses.
	bool Clip(Vec3& F, Vec3& S, int32_t& nEdgeF, int32_t& nEdgeS) const
	{
		nEdgeF = -1;
		nEdgeS = -1;
		for (int32_t i = 0; i < n; ++i)
		{
			// Positive values are distances outside this edge, the reverse of the sign used in
			// Inside.
			float gF = EdgeNormal(i).Dot(V(i) - F);
			float gS = EdgeNormal(i).Dot(V(i) - S);
			if (gF > 0.0f && gS > 0.0f)
				return false;
			if (gF > 0.0f)
			{
				// With gF = 1 and gS = -3 the end moves a quarter of the way to S, onto the edge.
				// A later edge may move it again, and then replaces the recorded index.
				F = F + (S - F) * (gF / (gF - gS));
				nEdgeF = i;
			}
			else if (gS > 0.0f)
			{
				S = S + (F - S) * (gS / (gS - gF));
				nEdgeS = i;
			}
		}
		return true;
	}
};

// Stage 1: a cap's rim crossing the polygon's plane inside the polygon.
void CapRim(Context& c, Vec3 const& K, int32_t nList)
{
	// The length is the sine of the angle between axis and normal. Near zero the cap is parallel
	// to the polygon and has no single lowest rim point, and the divisions by s below would break
	// down.
	Vec3 v3Across = c.N.Cross(c.a);
	float s = v3Across.Length();
	if (s < 0.01f)
		return;
	float d = c.Height(K);
	// A tilted disc reaches r * s above and below its centre, so outside this range it cannot
	// touch the plane.
	if (!(d >= -c.r * s && d <= c.r * s))
		return;
	Vec3 cu = v3Across / s;
	// Lies in the cap's disc, at right angles to the chord; after the flip it points to the rim
	// point furthest against the normal.
	Vec3 w = cu.Cross(c.a);
	if (w.Dot(c.N) > 0.0f)
		w = -w;
	// The chord the cap's disc cuts from the plane.
	Vec3 M = K + w * (d / s);
	// Half the chord's length by Pythagoras. The clamp keeps rounding at the disc's very edge from
	// giving a negative root.
	float fRatio = d / (c.r * s);
	float l = c.r * std::sqrt(std::fmax(1.0f - fRatio * fRatio, 0.0f));
	Vec3 F = M + cu * l;
	Vec3 S = M - cu * l;
	int32_t nEdgeF, nEdgeS;
	if (!c.Clip(F, S, nEdgeF, nEdgeS))
		return;
	// A chord cut by an edge that the cap's centre lies beyond gives no face contact.
	for (int32_t j : {nEdgeF, nEdgeS})
		if (j >= 0 && (K - c.V(j)).Dot(c.EdgeNormal(j)) < 0.0f)
			return;
	for (int32_t j : {nEdgeF, nEdgeS})
		if (j >= 0)
			CollisionObjectCachedPolyData_DisallowEdgeCollision(c.V(j), c.V(c.Next(j)), nList);
	// The lowest rim point and how far it is below the plane. With r = 1, s = 0.6 and d = 0.2 it
	// is at height -0.4, so the depth is 0.4.
	c.Direct(K + w * c.r, c.r * s - d, 0.0f);
	c.bRimContact = true;
}

// Stage 2: the axis segment through the polygon.
void AxisThrough(Context& c, float hA, float hB)
{
	// Zero and minus zero differ in sign bit yet compare equal, so the last test prevents a
	// division by zero below.
	if (c.bRimContact || std::signbit(hA) == std::signbit(hB) || hA == hB)
		return;
	Vec3 X = c.A0 + (c.B0 - c.A0) * (hA / (hA - hB));
	if (!c.Inside(X))
		return;
	// With the axis 45 degrees or more from the normal, one contact at the crossing will do. A
	// steeper axis is left to stage 5.
	if (std::fabs(c.N.Dot(c.a)) <= 0.707f)
		c.Direct(X, c.r, 0.0f);
	else
		c.bSteepContacts = true;
	// From here stages 3 and 4 add no contacts for this polygon; they just disallow the corners
	// and edges they find inside the cylinder.
	c.bAxisThrough = true;
}

// Stage 3: polygon corners inside the cylinder.
void CornersInside(Context& c)
{
	Vec3 v3Axis = c.B0 - c.A0;
	float fAxisSqrd = v3Axis.LengthSqrd();
	for (int32_t k = 0; k < c.n; ++k)
	{
		Vec3 const& v = c.V(k);
		float h0 = c.a.Dot(v - c.A0);
		float h1 = c.a.Dot(c.B0 - v);
		if (h0 < 0.0f || h1 < 0.0f)
			continue;
		float t = (v - c.A0).Dot(v3Axis) / fAxisSqrd;
		if (!(t >= 0.0f && t <= 1.0f))
			continue;
		Vec3 Q = c.A0 + v3Axis * t;
		Vec3 D = Q - v;
		float fDSqrd = D.LengthSqrd();
		// A corner almost on the axis is left out, since D would give no usable direction.
		if (!(fDSqrd > 1e-6f && fDSqrd < c.r * c.r))
			continue;
		if (c.bAxisThrough)
		{
			CollisionObjectCachedPolyData_DisallowPointCollision(v);
			continue;
		}
		float fD = std::sqrt(fDSqrd);
		float fRadial = c.r - fD;
		bool bRadial;
		Vec3 v3Normal;
		float fDepth;
		// Pushes the cylinder along its axis so that the nearer cap clears the corner. With r = 1,
		// a corner 0.7 from the axis and 0.2 inside cap A has a radial depth of 0.3, so the axial
		// way out, 0.2, wins.
		Vec3 v3Axial = h0 < h1 ? c.a : -c.a;
		float fAxial = h0 < h1 ? h0 : h1;
		if (fRadial <= fAxial)
		{
			bRadial = true;
			v3Normal = D / fD;
			fDepth = fRadial;
		}
		else
		{
			bRadial = false;
			v3Normal = v3Axial;
			fDepth = fAxial;
		}
		// The two edges that meet at corner k are the one before it and edge k itself.
		if (c.EdgeNormal(c.Prev(k)).Dot(v3Normal) > 0.0f || c.EdgeNormal(k).Dot(v3Normal) > 0.0f)
		{
			// Pushing out across one of the corner's edges: the polygon's face takes the contact.
			CollisionObjectCachedPolyData_DisallowPointCollision(v);
			if (bRadial)
				c.Direct(Q, fDepth, 0.0f);
			continue;
		}
		CollisionObjectCachedPolyData_AddPointCollision(0.0f, fDepth, c.pPolygon, k, true, v, v, v3Normal);
	}
}

// Stage 4: polygon edges passing inside the cylinder.
void EdgesInside(Context& c)
{
	float fRadiusSqrd = c.r * c.r;
	for (int32_t k = 0; k < c.n; ++k)
	{
		Vec3 const& v0 = c.V(k);
		Vec3 const& v1 = c.V(c.Next(k));
		Vec3 p, q;  // on the axis, on the edge
		if (!Geometry::FindClosestPointOnLineToLineUnClamped(c.A0, c.B0, v0, v1, q, p))
			continue;
		Vec3 D = p - q;
		float fDSqrd = D.LengthSqrd();
		if (fDSqrd >= fRadiusSqrd)
			continue;
		if (c.bAxisThrough)
		{
			CollisionObjectCachedPolyData_DisallowEdgeCollision(v0, v1, k_nListSide);
			continue;
		}
		// Edges further out than about 0.995 of the radius barely graze the side and are ignored
		// here, though the branch above still disallows them.
		if (fDSqrd >= 0.99f * fRadiusSqrd)
			continue;
		float fD = std::sqrt(fDSqrd);
		float fRadial = c.r - fD;
		// An edge that meets the axis has no direction from edge to axis, so the polygon's normal
		// stands in.
		Vec3 v3RadialNormal = fDSqrd <= 1e-6f ? c.N : D / fD;
		float t0 = c.a.Dot(q - c.A0);
		float t1 = c.a.Dot(c.B0 - q);
		Vec3 v3Axial = t1 < t0 ? -c.a : c.a;
		float fAxial = t1 < t0 ? t1 : t0;
		bool bRadial = fRadial <= fAxial;
		Vec3 v3Normal = bRadial ? v3RadialNormal : v3Axial;
		float fDepth = bRadial ? fRadial : fAxial;
		// The push points in over the polygon, so the face takes over: directly for a radial push,
		// through stage 5 for an axial one.
		if (c.EdgeNormal(k).Dot(v3Normal) > 0.0f)
		{
			CollisionObjectCachedPolyData_DisallowEdgeCollision(v0, v1, k_nListSide);
			if (bRadial)
				c.Direct(q, fDepth, 0.0f);
			else
				c.bSteepContacts = true;
			continue;
		}
		CollisionObjectCachedPolyData_AddEdgeCollision(0.0f, fDepth, c.pPolygon->nAttribute, v0, v1, q, v3Normal,
			k_nListSide);
	}
}

// Stage 5: a steep cylinder through the polygon rests on three points of its cross-section.
void SteepContacts(Context& c, float hA, float hB)
{
	float fCos = c.N.Dot(c.a);
	if (!c.bSteepContacts || !(std::fabs(fCos) > 0.707f) || hA == hB)
		return;
	Vec3 X = c.A0 + (c.B0 - c.A0) * (hA / (hA - hB));
	// A slanted cut through a cylinder is an ellipse. Its half-width stays r across the slope and
	// grows to r / cos along it: r = 1 and a cosine of 0.8 give 1.25.
	float R = c.r / std::fabs(fCos);
	float fSigma;
	Vec3 cu, W;
	if (std::fabs(fCos) <= 0.999f)
	{
		Vec3 v3Across = c.N.Cross(c.a);
		fSigma = v3Across.Length();
		cu = v3Across / fSigma;
		W = fCos <= 0.0f ? c.N.Cross(cu) : -c.N.Cross(cu);
	}
	else
	{
		// The axis is almost along the normal, so the cross product is too short to trust. The
		// section is nearly a circle and any direction in the plane serves.
		fSigma = 0.0f;
		cu = c.N.Cross(CollisionShared_SmallestAxis(c.N)).GetNormalised();
		W = c.N.Cross(cu);
	}
	// An equilateral triangle stretched onto that ellipse, with one corner at the end of its long
	// axis.
	Vec3 P[3] = {X + W * R, X - W * (0.5000007f * R) + cu * (0.866025f * c.r),
		X - W * (0.5000007f * R) - cu * (0.866025f * c.r)};
	Vec3 ring[6];
	bool kept[6];
	for (int32_t i = 0; i < 3; ++i)
	{
		ring[2 * i] = P[i];
		ring[2 * i + 1] = P[(i + 1) % 3];
		int32_t nEdgeF, nEdgeS;
		// Each side of the triangle is clipped on its own, so up to six ends can survive.
		kept[2 * i] = kept[2 * i + 1] = c.Clip(ring[2 * i], ring[2 * i + 1], nEdgeF, nEdgeS);
	}
	float fDelta = hA < 0.0f ? hA : hB;
	for (int32_t i = 0; i < 6; ++i)
	{
		if (!kept[i])
			continue;
		int32_t nNext = (i + 1) % 6;
		// A corner the clip left alone ends one side and starts the next: once is enough.
		if (kept[nNext] && ring[nNext] == ring[i])
			continue;
		c.Direct(ring[i], 0.5000007f * fSigma * c.r * (ring[i] - c.A0).Dot(W) - fDelta, 0.0f);
	}
}

// Stage 6: a cap's centre or lowest rim point passing through the polygon during the step.
void CapsThroughPlane(Context const& c)
{
	struct Cap
	{
		Vec3 C0, C1, O0, O1;
	} const caps[2] = {{c.A0, c.A1, c.B0, c.B1}, {c.B0, c.B1, c.A0, c.A1}};
	for (Cap const& cap : caps)
	{
		auto Crossing = [&](Vec3 const& x0, Vec3 const& x1) {
			float h0 = c.Height(x0);
			float h1 = c.Height(x1);
			// Counts just for points that start in front of the plane and finish behind it; a
			// point already on or below it at the start is left out.
			if (!(h0 > 0.0f && h1 < 0.0f))
				return;
			// Heights of 0.3 and then -0.1 give t = 0.75.
			float t = h0 / (h0 - h1);
			Vec3 x = x0 + (x1 - x0) * t;
			if (c.Inside(x))
				c.Direct(x, 0.0f, t);
		};
		Crossing(cap.C0, cap.C1);
		// The rim point across the cap away from the normal.
		auto Lowest = [&](Vec3 const& C, Vec3 const& O) {
			Vec3 m = O - C;
			// The part of the reversed normal at right angles to the axis. It vanishes when the
			// axis is along the normal, and the cap's centre is used instead.
			Vec3 v = c.N.Cross(m).Cross(m);
			float fLength = v.Length();
			return fLength > 1e-8f ? C + v * (c.r / fLength) : C;
		};
		Crossing(Lowest(cap.C0, cap.O0), Lowest(cap.C1, cap.O1));
	}
}

// The trace a polygon edge, moving from p-q to p'-q', leaves on a cap's plane (g: distance beyond it).
bool EdgeTrace(float gp, float gq, float gpm, float gqm, Vec3 const& p, Vec3 const& q, Vec3 const& pm,
	Vec3 const& qm, Vec3& T0, float& fTau0, Vec3& T1, float& fTau1)
{
	// The trace can end in four ways: at the crossing of either corner, on the edge as it lies at
	// the start (fraction 0), or on the edge as it lies at the end (fraction 1).
	auto PCrossing = [&](Vec3& T, float& fTau) {
		fTau = gp / (gp - gpm);
		T = p + (pm - p) * fTau;
	};
	auto QCrossing = [&](Vec3& T, float& fTau) {
		fTau = gq / (gq - gqm);
		T = q + (qm - q) * fTau;
	};
	auto StartEdge = [&](Vec3& T, float& fTau) {
		fTau = 0.0f;
		T = p + (q - p) * (gp / (gp - gq));
	};
	auto MovedEdge = [&](Vec3& T, float& fTau) {
		fTau = 1.0f;
		T = pm + (qm - pm) * (gpm / (gpm - gqm));
	};
	// A trace needs some part of the edge to start on or beyond the cap's plane and some part to
	// finish inside it, which also keeps the divisors above from being zero.
	if (gpm < 0.0f && gqm < 0.0f)
	{
		if (gq >= 0.0f)
		{
			if (gp >= 0.0f)
				PCrossing(T0, fTau0);
			else
				StartEdge(T0, fTau0);
			QCrossing(T1, fTau1);
			return true;
		}
		if (gp >= 0.0f)
		{
			StartEdge(T0, fTau0);
			PCrossing(T1, fTau1);
			return true;
		}
		return false;
	}
	if (gpm < 0.0f)
	{
		if (gp >= 0.0f)
			PCrossing(T0, fTau0);
		else if (gq >= 0.0f)
			StartEdge(T0, fTau0);
		else
			return false;
		MovedEdge(T1, fTau1);
		return true;
	}
	if (gqm < 0.0f)
	{
		if (gq >= 0.0f)
			QCrossing(T0, fTau0);
		else if (gp >= 0.0f)
			StartEdge(T0, fTau0);
		else
			return false;
		MovedEdge(T1, fTau1);
		return true;
	}
	return false;
}

// Stage 7: corners and edges passing through the cap faces, the cylinder held at its start position.
void CornersAndEdgesThroughCaps(Context const& c, MFrame const& frame0, MFrame const& frame1)
{
	// Taking a corner back through the end frame and out through the start frame gives the
	// cylinder's motion to the mesh instead. Stage 8 reads the same buffer, so this must run first
	// for each polygon.
	Vec3* pMoved = pv3TransformedPolyVertices;
	for (int32_t i = 0; i < c.n; ++i)
		pMoved[i] = frame0.Transform(frame1.InverseTransform(c.V(i)));

	struct Cap
	{
		Vec3 K, m;
		int32_t nList;
	} const caps[2] = {{c.A0, c.a, k_nListCapA}, {c.B0, -c.a, k_nListCapB}};
	for (Cap const& cap : caps)
	{
		// Points out of the cylinder, so g is positive beyond the cap and negative on the
		// cylinder's side of it.
		Vec3 o = -cap.m;
		auto g = [&](Vec3 const& x) { return o.Dot(x - cap.K); };
		for (int32_t k = 0; k < c.n; ++k)
		{
			Vec3 const& p = c.V(k);
			Vec3 const& pm = pMoved[k];
			float gp = g(p), gpm = g(pm);
			if (gp > 0.0f && gpm < 0.0f)
			{
				float t = gp / (gp - gpm);
				if (((p - cap.K) + (pm - p) * t).LengthSqrd() < c.r * c.r)
					CollisionObjectCachedPolyData_AddPointCollision(t, 0.0f, c.pPolygon, k, true, p, p, cap.m);
			}

			int32_t k1 = c.Next(k);
			Vec3 const& q = c.V(k1);
			Vec3 const& qm = pMoved[k1];
			Vec3 T0, T1;
			float fTau0 = 0.0f, fTau1 = 0.0f;
			if (!EdgeTrace(gp, g(q), gpm, g(qm), p, q, pm, qm, T0, fTau0, T1, fTau1))
				continue;
			Vec3 L = T1 - T0;
			float fLSqrd = L.LengthSqrd();
			if (fLSqrd <= 1e-4f)
				continue;
			float fL = std::sqrt(fLSqrd);
			float fAlong = (cap.K - T0).Dot(L);
			// Squared distance from the cap's centre to the line of the trace. With r = 1 and a
			// distance of 0.6, the half chord below is 0.8.
			float fRhoSqrd = (T0 + L * (fAlong / fLSqrd) - cap.K).LengthSqrd();
			if (fRhoSqrd >= c.r * c.r)
				continue;
			float fMid = fAlong / fL;
			float fHalf = std::sqrt(c.r * c.r - fRhoSqrd);
			// Where the trace enters the cap's disc, then where it leaves.
			for (float fMu : {fMid - fHalf, fMid + fHalf})
			{
				// Keeps crossings strictly within the trace; one that lies wholly inside the disc
				// gives none.
				if (!(fMu > 0.0f && fMu < fL))
					continue;
				Vec3 X = T0 + L * (fMu / fL);
				float fTau = fTau0 + (fTau1 - fTau0) * (fMu / fL);
				Vec3 Ds = q - p;
				Vec3 De = qm - pm;
				Vec3 v3Cross = Ds.Cross(De);
				// The edge turns during the step, so the fraction interpolated along the trace is
				// inexact. A short segment through X, at right angles to both edge directions, is
				// tested to refine it.
				if (v3Cross.Length() > 1e-4f)
				{
					Vec3 j = v3Cross.GetNormalised() * Ds.Length();
					float t;
					Vec3 v3Point, v3Normal;
					if (Geometry::TestEdgeMovementAgainstEdge(p, q, pm, qm, X + j, X - j, t, v3Point, v3Normal))
						fTau = t;
				}
				// Tangent of the rim at X. Its cross product with the edge is at right angles to
				// both, and is then turned to the polygon's front.
				Vec3 y = (cap.K - X).GetNormalised().Cross(o);
				Vec3 nrm = y.Cross(Ds);
				if (nrm.Dot(c.N) < 0.0f)
					nrm = -nrm;
				float fLength = nrm.Length();
				nrm = fLength > 1e-12f ? nrm / fLength : c.N;
				if (c.EdgeNormal(k).Dot(nrm) > 0.0f)
				{
					CollisionObjectCachedPolyData_DisallowEdgeCollision(p, q, cap.nList);
					c.Direct(X, 0.0f, fTau);
				}
				else
					CollisionObjectCachedPolyData_AddEdgeCollision(fTau, 0.0f, c.pPolygon->nAttribute, p, q, X, nrm,
						cap.nList);
			}
		}
	}
}

// Stage 8: the side swept against the polygon's edges, and its corners swept against the side.
void SideSwept(Context const& c)
{
	for (int32_t k = 0; k < c.n; ++k)
	{
		Vec3 const& v0 = c.V(k);
		Vec3 const& v1 = c.V(c.Next(k));
		float f = 0.0f;
		Vec3 v3Point, v3Normal;
		if (!Geometry::TestLineMovementAgainstCapsule(c.A0, c.B0, c.A1, c.B1, v0, v1, c.r, f, v3Point, v3Normal))
			continue;
		if (c.EdgeNormal(k).Dot(v3Normal) < 0.0f)
			CollisionObjectCachedPolyData_AddEdgeCollision(f, 0.0f, c.pPolygon->nAttribute, v0, v1, v3Point, v3Normal,
				k_nListSide);
		else
		{
			CollisionObjectCachedPolyData_DisallowEdgeCollision(v0, v1, k_nListSide);
			// The face takes the hit if the normal is within about 18 degrees of its own;
			// otherwise the edge is disallowed and nothing is reported.
			if (c.N.Dot(v3Normal) > 0.95f)
				c.Direct(v3Point, 0.0f, f);
		}
	}
	for (int32_t k = 0; k < c.n; ++k)
	{
		float f = 0.0f;
		Vec3 v3Point, v3Normal;
		// Here the corner moves and the side stands still, so the hit's normal is reversed to
		// point towards the cylinder, and the contact is put on the side's surface.
		if (Geometry::TestSphereMovementAgainstLine(c.V(k), pv3TransformedPolyVertices[k], c.A0, c.B0, c.r, f,
				v3Point, v3Normal))
			CollisionObjectCachedPolyData_AddPointCollision(f, 0.0f, c.pPolygon, k, true, c.V(k),
				v3Point + v3Normal * c.r, -v3Normal);
	}
}

} // namespace

void TestCylinderAgainstCachedPolyData(MFrame const& frame0, MFrame const& frame1, CollisionCallData* pCallData)
{
	auto const* pCylinder = static_cast<CollisionObjectCylinder const*>(pCallData->pCollisionObjectA);
	auto const* pCache = static_cast<CollisionObjectCachedPolyData const*>(pCallData->pCollisionObjectB);
	CollisionObjectCachedPolyData_ResetCollisionLists();
	if (pCylinder->IsValid())
	{
		Context base;
		base.pData = pCallData;
		base.A0 = frame0.Transform(pCylinder->v3PointA);
		base.B0 = frame0.Transform(pCylinder->v3PointB);
		base.A1 = frame1.Transform(pCylinder->v3PointA);
		base.B1 = frame1.Transform(pCylinder->v3PointB);
		base.a = (base.B0 - base.A0).GetNormalised();
		base.r = pCylinder->fRadius;
		for (int32_t nPolygon = 0; nPolygon < pCache->GetNumPolygons(); ++nPolygon)
		{
			Polygon const* pPolygon = pCache->GetPolygon(nPolygon);
			if (pPolygon->nNumVertices < 3 || pPolygon->nNumVertices > k_nMaxPolygonVertices)
			{
				++g_narrowPhaseDrops.nSkippedShapes;
				continue;
			}
			Context c = base;
			c.pPolygon = pPolygon;
			c.pVertices = pPolygon->GetVertices();
			c.n = pPolygon->nNumVertices;
			c.N = pPolygon->v3Normal;
			CapRim(c, c.A0, k_nListCapA);
			CapRim(c, c.B0, k_nListCapB);
			float hA = c.Height(c.A0);
			float hB = c.Height(c.B0);
			AxisThrough(c, hA, hB);
			CornersInside(c);
			EdgesInside(c);
			SteepContacts(c, hA, hB);
			// The stages above look at the start position alone; those below need motion.
			if (!pCallData->bMoving)
				continue;
			CapsThroughPlane(c);
			CornersAndEdgesThroughCaps(c, frame0, frame1);
			SideSwept(c);
		}
	}
	// Runs after every polygon has been seen, since a contact added for one may be disallowed by
	// another.
	CollisionObjectCachedPolyData_ProcessPointAndEdgeCollisions(pCallData);
}

} // namespace VL
