#include "engine/ConvexAgainstCachedPolyData.h"

#include "engine/CollisionObjectCachedPolyData.h"
#include "engine/CollisionObjectConvex.h"
#include "engine/Geometry.h"
#include "engine/SphereAgainstCachedPolyData.h"

#include <cmath>
#include <cstdint>
#include <limits>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

// The four-lane pre-check below turns a pair down only where the scalar edge test would, which holds
// while every lane rounds each multiply and each add on its own as the test does. A compiler that
// fused some of them into one instruction (GCC does by default wherever the processor has FMA,
// clang within an expression) would round either side otherwise, and the cull would drop contacts
// the test finds. The build turns contraction off everywhere; this keeps it off here in a tree that
// does not, as Geometry.cpp does for the test.
#if defined(__clang__)
#pragma float_control(push)
#pragma clang fp contract(off)
#elif defined(__GNUC__)
#pragma GCC push_options
#pragma GCC optimize("fp-contract=off")
#endif

namespace VL
{

namespace
{

constexpr int32_t k_nMaxVertices = CollisionObjectConvex::k_nMaxVertices;
constexpr int32_t k_nMaxPendingEdges = 32;
// Added to the hull's reach: twenty times the widest tolerance of its tests.
constexpr float k_fHullReachGrow = 0.002f;

struct PendingEdge
{
	Vec3 v3Point;
	Vec3 v3Normal;
	Vec3 v3PolygonNormal;
	Vec3 v3PolygonEdgeNormal;
	int32_t nHullEdge;   // -1 once consumed
};

using CachedPolygon = CollisionObjectCachedPolyData::Polygon;

void NewContact(CollisionCallData* pCallData, Vec3 const& v3Point, Vec3 const& v3Normal, float fFraction,
	float fDepth, uint32_t nAttribute)
{
	CollisionShared_NewContactWithComplex(pCallData, v3Point, v3Normal, fDepth, fFraction, nAttribute);
}

bool IsInsidePolygon(CachedPolygon const* pPolygon, Vec3 const& x, float fMargin)
{
	CollisionObjectCachedPolyData::Vertex const* pVertices = pPolygon->GetVertices();
	for (int32_t j = 0; j < pPolygon->nNumVertices; ++j)
	{
		if (!((x - pVertices[j].v3Position).Dot(pVertices[j].v3EdgeNormal) >= fMargin))
			return false;
	}
	return true;
}

float Larger(float a, float b)
{
	return a > b ? a : b;
}

float LargestSize(Vec3 const& v)
{
	return Larger(std::fabs(v.x), Larger(std::fabs(v.y), std::fabs(v.z)));
}

float Lesser(float a, float b)
{
	return a < b ? a : b;
}

// What the edge tests take from a hull edge that is the same for every polygon of one call: the
// plane through the hull's centre O and the edge (normal m), the triangle O-a-b's sides within that
// plane, and two boxes: the triangle's and the one the edge sweeps over the step.
struct PathEdge
{
	Vec3 m;
	Vec3 v3AcrossO;   // (a - O) x m
	Vec3 v3AcrossAB;  // (b - a) x m
	Vec3 v3AcrossB;   // (O - b) x m
	Vec3 v3TriangleMin;
	Vec3 v3TriangleMax;
	Vec3 v3SweptMin;
	Vec3 v3SweptMax;
	// A crossing of a polygon edge with the triangle can only lie in its box, grown for rounding;
	// false for a sliver of a triangle, whose plane is too uncertain for that.
	bool bTriangleBounds;
};

// Room for every edge of the largest hull the tests take (a convex hull of n vertices has at most
// 3n - 6 edges); a hull listing more edges works each out per polygon.
constexpr int32_t k_nMaxKeptEdges = 3 * k_nMaxVertices;

// The hull edges one polygon sweeps against, a lane each, one coordinate of one vector a row: the
// start a (rows 0-2), F (3-5), G (6-8) and H (9-11). Lanes past the last edge are left as they are
// and their results ignored.
constexpr int32_t k_nMaxSweptLanes = 64;
struct SweptLanes
{
	alignas(16) float pf[12][k_nMaxSweptLanes];
};

// An array whose entries stay unset until written. A call writes every entry it reads; setting the
// tens of kilobytes of its scratch to zero first took longer than the call's own work.
template <class T, int32_t N>
union UnsetArray
{
	UnsetArray() {}
	T& operator[](int32_t n) { return a[n]; }
	T const& operator[](int32_t n) const { return a[n]; }
	T a[N];
};

// What one call of a hull against the cache works with, handed down to its polygons' tests: the
// hull where the call's frames put it, what every polygon's edge tests share, and the current
// polygon's own values. Nothing of it outlives the call.
struct HullScratch
{
	UnsetArray<Vec3, k_nMaxVertices> pv3Start;   // the hull's vertices at the step's start
	UnsetArray<Vec3, k_nMaxVertices> pv3End;     // and at its end
	// Per hull vertex, its side of the current polygon's plane over the step: 1 on or above at both
	// ends, -1 on or below at both (below at one at least), 0 crossing downwards.
	int32_t pnSide[k_nMaxVertices];
	// Edge detections waiting for their partner from a neighbouring polygon.
	UnsetArray<PendingEdge, k_nMaxPendingEdges> pendingEdges;
	int32_t nPendingEdges = 0;
	// Every hull edge's PathEdge, worked out at the first polygon that tries the edges (they depend
	// on the call's start frame alone), when the hull has at most k_nMaxKeptEdges edges.
	UnsetArray<PathEdge, k_nMaxKeptEdges> keptEdges;
	bool bEdgesKept = false;
	// The largest coordinate of the hull at both ends of the step and of its centre, for the rounding
	// allowances (infinite when a vertex is not a finite point: nothing is then skipped).
	float fHullScale = 0.0f;
	// Per edge of the current polygon: the axis its swept-edge test solves along and its extent there,
	// grown by the allowance; and per vertex its side of the current hull edge's plane.
	int32_t pnPolygonEdgeAxis[CollisionObjectCachedPolyData::k_nMaxPolygonVertices];
	float pfPolygonEdgeLow[CollisionObjectCachedPolyData::k_nMaxPolygonVertices];
	float pfPolygonEdgeHigh[CollisionObjectCachedPolyData::k_nMaxPolygonVertices];
	float pfAcross[CollisionObjectCachedPolyData::k_nMaxPolygonVertices + 1];
	SweptLanes swept;
	// Per edge of the current polygon, one bit per lane: the swept-edge test's checks of u, t and v pass.
	uint64_t pnSweptPasses[CollisionObjectCachedPolyData::k_nMaxPolygonVertices];
};

PathEdge PathEdge_Of(HullScratch const& scratch, CollisionObjectConvex::Edge const& hullEdge, Vec3 const& O)
{
	Vec3 const& a = scratch.pv3Start[hullEdge.nVertexB];
	Vec3 const& b = scratch.pv3Start[hullEdge.nVertexA];
	Vec3 const& aEnd = scratch.pv3End[hullEdge.nVertexB];
	Vec3 const& bEnd = scratch.pv3End[hullEdge.nVertexA];
	PathEdge edge;
	edge.m = (b - O).Cross(a - O);
	edge.v3AcrossO = (a - O).Cross(edge.m);
	edge.v3AcrossAB = (b - a).Cross(edge.m);
	edge.v3AcrossB = (O - b).Cross(edge.m);
	edge.v3SweptMin = Min(Min(a, b), Min(aEnd, bEnd));
	edge.v3SweptMax = Max(Max(a, b), Max(aEnd, bEnd));
	// The triangle's plane is known to a few float steps of its sides' lengths divided by the sine of
	// its angle at O; at a sine of 1e-3 or more a thousandth of its reach is ample room.
	float fLengthA = (a - O).LengthSqrd();
	float fLengthB = (b - O).LengthSqrd();
	float fArea = edge.m.LengthSqrd();
	edge.bTriangleBounds = fArea > 1e-30f && fArea >= 1e-6f * fLengthA * fLengthB;
	float fGrow = 1e-3f * Larger(LargestSize(a - O), LargestSize(b - O));
	Vec3 v3Grow(fGrow, fGrow, fGrow);
	edge.v3TriangleMin = Min(Min(a, b), O) - v3Grow;
	edge.v3TriangleMax = Max(Max(a, b), O) + v3Grow;
	return edge;
}

// True when no crossing of the polygon's edges with the edge's triangle can be found: the polygon's
// box and the triangle's are apart by more than fAllowance.
bool PathEdge_MissesBox(PathEdge const& edge, CollisionObjectCachedPolyData::Box const& box, float fAllowance)
{
	return edge.bTriangleBounds &&
		(edge.v3TriangleMin.x > box.v3Max.x + fAllowance || edge.v3TriangleMin.y > box.v3Max.y + fAllowance ||
			edge.v3TriangleMin.z > box.v3Max.z + fAllowance || box.v3Min.x > edge.v3TriangleMax.x + fAllowance ||
			box.v3Min.y > edge.v3TriangleMax.y + fAllowance || box.v3Min.z > edge.v3TriangleMax.z + fAllowance);
}

// Puts the edge moving from a-b to aEnd-bEnd in a lane, as TestEdgeMovementAgainstEdge(a, b, aEnd,
// bEnd, ...) forms its sweep: F = b - a, G = aEnd - a, H = (bEnd - aEnd) - F.
void SweptLane_Set(SweptLanes& lanes, int32_t nLane, Vec3 const& a, Vec3 const& b, Vec3 const& aEnd, Vec3 const& bEnd)
{
	Vec3 F = b - a;
	Vec3 G = aEnd - a;
	Vec3 H = (bEnd - aEnd) - F;
	for (int32_t c = 0; c < 3; ++c)
	{
		lanes.pf[c][nLane] = a[c];
		lanes.pf[3 + c][nLane] = F[c];
		lanes.pf[6 + c][nLane] = G[c];
		lanes.pf[9 + c][nLane] = H[c];
	}
}

#if defined(__SSE2__)
__m128 AbsLanes(__m128 v)
{
	return _mm_andnot_ps(_mm_set1_ps(-0.0f), v);
}

__m128 InUnitRangeLanes(__m128 v)
{
	return _mm_and_ps(_mm_cmpge_ps(v, _mm_setzero_ps()), _mm_cmple_ps(v, _mm_set1_ps(1.0f)));
}

// Four lanes from nFirst of TestEdgeMovementAgainstEdge against the fixed edge E0-E1, as far as its
// checks of u, t and v: every lane forms the same values with the same operations in the same order
// (an SSE lane rounds as the scalar instruction does), so a lane whose bit is clear is a pair the
// test turns down. Returns the four bits.
uint32_t SweptLanesPassingChecks(SweptLanes const& swept, int32_t nFirst, Vec3 const& E0, Vec3 const& E1)
{
	// The axes as the test picks them (a test compares the two functions pair by pair).
	Vec3 K = E0 - E1;
	Vec3 v3AbsK = Abs(K);
	int k = Geometry::EdgeMovementSolvingAxis(K);
	int nLow = k == 0 ? 1 : 0;
	int nHigh = k == 2 ? 1 : 2;
	int i = v3AbsK[nHigh] >= v3AbsK[nLow] ? nHigh : nLow;
	int j = i == nHigh ? nLow : nHigh;
	auto lanes = [&](int nRow) { return _mm_load_ps(&swept.pf[nRow][nFirst]); };
	__m128 Kk = _mm_set1_ps(K[k]);
	__m128 Ki = _mm_set1_ps(K[i]);
	__m128 Kj = _mm_set1_ps(K[j]);
	auto prime = [&](__m128 Xk, __m128 Xi) { return _mm_sub_ps(_mm_mul_ps(Xk, Ki), _mm_mul_ps(Xi, Kk)); };
	auto second = [&](__m128 Xk, __m128 Xj) { return _mm_sub_ps(_mm_mul_ps(Xk, Kj), _mm_mul_ps(Xj, Kk)); };
	__m128 Fk = lanes(3 + k);
	__m128 Gk = lanes(6 + k);
	__m128 Hk = lanes(9 + k);
	__m128 F1 = prime(Fk, lanes(3 + i));
	__m128 F2 = second(Fk, lanes(3 + j));
	__m128 G1 = prime(Gk, lanes(6 + i));
	__m128 G2 = second(Gk, lanes(6 + j));
	__m128 H1 = prime(Hk, lanes(9 + i));
	__m128 H2 = second(Hk, lanes(9 + j));
	// R = E0 - a
	__m128 Rk = _mm_sub_ps(_mm_set1_ps(E0[k]), lanes(k));
	__m128 R1 = prime(Rk, _mm_sub_ps(_mm_set1_ps(E0[i]), lanes(i)));
	__m128 R2 = second(Rk, _mm_sub_ps(_mm_set1_ps(E0[j]), lanes(j)));

	__m128 qa = _mm_sub_ps(_mm_mul_ps(H1, F2), _mm_mul_ps(H2, F1));
	__m128 qb = _mm_sub_ps(_mm_add_ps(_mm_sub_ps(_mm_mul_ps(H2, R1), _mm_mul_ps(H1, R2)), _mm_mul_ps(F2, G1)),
		_mm_mul_ps(F1, G2));
	__m128 qc = _mm_sub_ps(_mm_mul_ps(G2, R1), _mm_mul_ps(G1, R2));
	__m128 vZero = _mm_setzero_ps();
	__m128 bQuadratic = _mm_cmpge_ps(AbsLanes(qa), _mm_set1_ps(0.00001f));
	// The quadratic: no real root, else the root the test picks.
	__m128 fDiscriminant = _mm_sub_ps(_mm_mul_ps(qb, qb), _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(4.0f), qa), qc));
	__m128 bFails = _mm_and_ps(bQuadratic, _mm_cmplt_ps(fDiscriminant, vZero));
	__m128 fRoot = _mm_sqrt_ps(fDiscriminant);
	__m128 q = _mm_div_ps(_mm_set1_ps(0.5f), qa);
	__m128 vNegQb = _mm_xor_ps(qb, _mm_set1_ps(-0.0f));
	__m128 r1 = _mm_mul_ps(_mm_sub_ps(vNegQb, fRoot), q);
	__m128 r2 = _mm_mul_ps(_mm_sub_ps(fRoot, qb), q);
	__m128 bSecond = _mm_and_ps(_mm_cmpgt_ps(r2, vZero), _mm_or_ps(_mm_cmplt_ps(r1, vZero), _mm_cmpgt_ps(r1, r2)));
	__m128 uQuadratic = _mm_or_ps(_mm_and_ps(bSecond, r2), _mm_andnot_ps(bSecond, r1));
	// Linear: too flat, else its one root.
	bFails = _mm_or_ps(bFails, _mm_andnot_ps(bQuadratic, _mm_cmplt_ps(AbsLanes(qb), _mm_set1_ps(0.00099999993f))));
	__m128 uLinear = _mm_div_ps(_mm_xor_ps(qc, _mm_set1_ps(-0.0f)), qb);
	__m128 u = _mm_or_ps(_mm_and_ps(bQuadratic, uQuadratic), _mm_andnot_ps(bQuadratic, uLinear));
	__m128 bPasses = _mm_andnot_ps(bFails, InUnitRangeLanes(u));

	// t from the better conditioned equation.
	__m128 fDen1 = _mm_add_ps(G1, _mm_mul_ps(u, H1));
	__m128 fDen2 = _mm_add_ps(G2, _mm_mul_ps(u, H2));
	__m128 bUseSecond = _mm_cmpgt_ps(AbsLanes(fDen2), AbsLanes(fDen1));
	bPasses = _mm_andnot_ps(_mm_andnot_ps(bUseSecond, _mm_cmplt_ps(AbsLanes(fDen1), _mm_set1_ps(1e-8f))), bPasses);
	__m128 tSecond = _mm_div_ps(_mm_sub_ps(R2, _mm_mul_ps(u, F2)), fDen2);
	__m128 tFirst = _mm_div_ps(_mm_sub_ps(R1, _mm_mul_ps(u, F1)), fDen1);
	__m128 fT = _mm_or_ps(_mm_and_ps(bUseSecond, tSecond), _mm_andnot_ps(bUseSecond, tFirst));
	bPasses = _mm_and_ps(bPasses, InUnitRangeLanes(fT));

	__m128 v = _mm_div_ps(_mm_sub_ps(_mm_sub_ps(_mm_sub_ps(Rk, _mm_mul_ps(u, Fk)), _mm_mul_ps(fT, Gk)),
		_mm_mul_ps(_mm_mul_ps(u, fT), Hk)), Kk);
	bPasses = _mm_and_ps(bPasses, InUnitRangeLanes(v));
	return uint32_t(_mm_movemask_ps(bPasses));
}
#endif

// Pairs a hull edge's detection with an earlier one of the same crossing (from the neighbouring
// polygon) and reports the contact with a normal chosen from both; an unpaired one waits.
void CollisionObjectConvex_AddEdgeCollision(HullScratch& scratch, CollisionCallData* pCallData, int32_t nHullEdge,
	uint32_t nAttribute,
	float fFraction, float fDepth, Vec3 const& P, Vec3 const& N, Vec3 const& A, Vec3 const& B, Vec3 const& O)
{
	PendingEdge* pEntry = nullptr;
	for (int32_t n = 0; n < scratch.nPendingEdges && pEntry == nullptr; ++n)
	{
		PendingEdge& entry = scratch.pendingEdges[n];
		if (entry.nHullEdge == nHullEdge && (P - entry.v3Point).Length() < 0.0001f &&
			(N - entry.v3Normal).LengthSqrd() <= 0.01f)
			pEntry = &entry;
	}
	if (pEntry == nullptr)
	{
		if (scratch.nPendingEdges >= k_nMaxPendingEdges)
		{
			++g_narrowPhaseDrops.nPendingEdges;
			return;
		}
		scratch.pendingEdges[scratch.nPendingEdges++] = PendingEdge{P, N, A, B, nHullEdge};
		return;
	}

	Vec3 n = N;
	if (A.Dot(N) < 0.0f && pEntry->v3PolygonNormal.Dot(N) < 0.0f)
		n = -N;
	if (B.Dot(n) > 0.0f)
	{
		if (pEntry->v3PolygonEdgeNormal.Dot(A) > -0.01f)
		{
			pEntry->nHullEdge = -1;
			return;
		}
		n = A;
	}
	else if (pEntry->v3PolygonEdgeNormal.Dot(n) > -0.01f)
	{
		n = pEntry->v3PolygonNormal;
		if (pEntry->v3PolygonNormal.Dot(B) > 0.0f)
		{
			pEntry->nHullEdge = -1;
			return;
		}
	}
	if ((P - O).Dot(n) > 0.0f)
		return;
	NewContact(pCallData, P, n, fFraction, std::fabs(N.Dot(n)) * fDepth, nAttribute);
	pEntry->nHullEdge = -1;
}

void GeneralPathPolygon(HullScratch& scratch, CollisionCallData* pCallData, CollisionObjectConvex::Data const& data,
	CachedPolygon const* pPolygon, CollisionObjectCachedPolyData::Box const& polygonBox, Vec3 const& O)
{
	int32_t nNumVertices = data.vertices.GetCount();
	CollisionObjectCachedPolyData::Vertex const* pVertices = pPolygon->GetVertices();
	Vec3 const& Np = pPolygon->v3Normal;
	Vec3 const& v0 = pVertices[0].v3Position;
	uint32_t w = pPolygon->nAttribute;
	auto h = [&](Vec3 const& x) { return Np.Dot(x - v0); };
	float hO = h(O);

	// Vertices already below the polygon, seen from the centre.
	if (hO > 0.0f)
	{
		for (int32_t i = 0; i < nNumVertices; ++i)
		{
			Vec3 const& p = scratch.pv3Start[i];
			float hp = h(p);
			if (hp >= 0.0f)
				continue;
			Vec3 q = O + (p - O) * (hO / (hO - hp));
			if (!IsInsidePolygon(pPolygon, q, 0.0f))
				continue;
			bool bOnCentreLine = (data.nFlags & CollisionObjectConvex::k_nDataFlagRestOnCentreLine) != 0;
			NewContact(pCallData, bOnCentreLine ? q : p, Np, 0.0f, Np.Dot(q - p), w);
		}
	}

	// Vertices passing down through the polygon, and every vertex's side.
	int32_t nAbove = 0;
	int32_t nBelow = 0;
	for (int32_t i = 0; i < nNumVertices; ++i)
	{
		Vec3 const& p0 = scratch.pv3Start[i];
		Vec3 const& p1 = scratch.pv3End[i];
		float h0 = h(p0);
		float h1 = h(p1);
		scratch.pnSide[i] = 0;
		if (h0 >= 0.0f && h1 >= 0.0f)
		{
			scratch.pnSide[i] = 1;
			++nAbove;
		}
		else if (h0 > 0.0f)
		{
			if (Np.Dot(p0 - O) > 0.0f)
				continue;
			float t = h0 / (h0 - h1);
			Vec3 x = p0 + (p1 - p0) * t;
			if (IsInsidePolygon(pPolygon, x, 0.0001f))
				NewContact(pCallData, p0, Np, t, 0.0f, w);
		}
		else
		{
			if (h1 <= 0.0f)
				scratch.pnSide[i] = -1;
			++nBelow;
		}
	}

	// Hull edges crossing polygon edges.
	int32_t nNumEdges = data.edges.GetCount();
	if (nAbove == nNumVertices || nBelow == nNumVertices || nNumEdges == 0)
		return;
	int32_t nNumPolygonVertices = pPolygon->nNumVertices;
	bool const bCull = g_bCachedPolyDataCull;
	bool const bKeptEdges = bCull && nNumEdges <= k_nMaxKeptEdges;
	if (bKeptEdges && !scratch.bEdgesKept)
	{
		for (int32_t k = 0; k < nNumEdges; ++k)
			scratch.keptEdges[k] = PathEdge_Of(scratch, data.edges[k], O);
		scratch.bEdgesKept = true;
	}
	float fAllowance = 0.0f;
	if (bCull)
	{
		fAllowance = k_fHullReachGrow +
			1e-5f * Larger(scratch.fHullScale, Larger(LargestSize(polygonBox.v3Min), LargestSize(polygonBox.v3Max)));
		for (int32_t j = 0; j < nNumPolygonVertices; ++j)
		{
			Vec3 const& vj = pVertices[j].v3Position;
			Vec3 const& vNext = pVertices[j + 1 == nNumPolygonVertices ? 0 : j + 1].v3Position;
			int32_t nAxis = Geometry::EdgeMovementSolvingAxis(vj - vNext);
			scratch.pnPolygonEdgeAxis[j] = nAxis;
			scratch.pfPolygonEdgeLow[j] = Lesser(vj[nAxis], vNext[nAxis]) - fAllowance;
			scratch.pfPolygonEdgeHigh[j] = Larger(vj[nAxis], vNext[nAxis]) + fAllowance;
		}
	}
	// The swept-edge tests' own checks, four hull edges at a time, for every pair of a hull edge that
	// sweeps and an edge of the polygon, before the pairs are gone through in their order.
	bool bSweptLanes = false;
#if defined(__SSE2__)
	if (bKeptEdges && pCallData->bMoving)
	{
		int32_t nLanes = 0;
		for (int32_t k = 0; k < nNumEdges && nLanes <= k_nMaxSweptLanes; ++k)
		{
			int32_t u0 = data.edges[k].nVertexA;
			int32_t u1 = data.edges[k].nVertexB;
			if (!(scratch.pnSide[u0] == 0 || scratch.pnSide[u0] != scratch.pnSide[u1]))
				continue;
			if (nLanes < k_nMaxSweptLanes)
				SweptLane_Set(scratch.swept, nLanes, scratch.pv3Start[u1], scratch.pv3Start[u0],
					scratch.pv3End[u1], scratch.pv3End[u0]);
			++nLanes;
		}
		bSweptLanes = nLanes <= k_nMaxSweptLanes;
		for (int32_t j = 0; j < nNumPolygonVertices && bSweptLanes; ++j)
		{
			Vec3 const& vj = pVertices[j].v3Position;
			Vec3 const& vNext = pVertices[j + 1 == nNumPolygonVertices ? 0 : j + 1].v3Position;
			uint64_t nPasses = 0;
			for (int32_t nFirst = 0; nFirst < nLanes; nFirst += 4)
				nPasses |= uint64_t(SweptLanesPassingChecks(scratch.swept, nFirst, vj, vNext)) << nFirst;
			scratch.pnSweptPasses[j] = nPasses;
		}
	}
#endif
	int32_t nLane = 0;
	for (int32_t k = 0; k < nNumEdges; ++k)
	{
		int32_t u0 = data.edges[k].nVertexA;
		int32_t u1 = data.edges[k].nVertexB;
		Vec3 const& a = scratch.pv3Start[u1];
		Vec3 const& b = scratch.pv3Start[u0];
		Vec3 const& aEnd = scratch.pv3End[u1];
		Vec3 const& bEnd = scratch.pv3End[u0];
		PathEdge edgeHere;
		if (!bKeptEdges)
			edgeHere = PathEdge_Of(scratch, data.edges[k], O);
		PathEdge const& edge = bKeptEdges ? scratch.keptEdges[k] : edgeHere;
		Vec3 const& m = edge.m;
		bool bTrySwept = pCallData->bMoving && (scratch.pnSide[u0] == 0 || scratch.pnSide[u0] != scratch.pnSide[u1]);
		int32_t nThisLane = nLane;
		nLane += bTrySwept ? 1 : 0;
		bool bTryCrossing = !(bCull && PathEdge_MissesBox(edge, polygonBox, fAllowance));
		if (!bTryCrossing && !bTrySwept)
			continue;
		// Each polygon vertex's side of the plane through the centre and the hull edge, once per vertex
		// rather than once for each of its two edges.
		if (bTryCrossing)
		{
			for (int32_t j = 0; j < nNumPolygonVertices; ++j)
				scratch.pfAcross[j] = (pVertices[j].v3Position - O).Dot(m);
			scratch.pfAcross[nNumPolygonVertices] = scratch.pfAcross[0];
		}
		for (int32_t j = 0; j < nNumPolygonVertices; ++j)
		{
			Vec3 const& vj = pVertices[j].v3Position;
			Vec3 const& vNext = pVertices[j + 1 == nNumPolygonVertices ? 0 : j + 1].v3Position;
			Vec3 const& ej = pVertices[j].v3EdgeNormal;
			float d0 = scratch.pfAcross[j];
			float d1 = scratch.pfAcross[j + 1];
			if (bTryCrossing && ((d0 < -0.0001f && d1 > 0.0001f) || (d0 > 0.0001f && d1 < -0.0001f)))
			{
				Vec3 x = vj + (vNext - vj) * (d0 / (d0 - d1));
				Vec3 kn = (vNext - vj).Cross(b - a);
				if ((x - O).Dot(edge.v3AcrossO) >= 0.0f && (x - a).Dot(edge.v3AcrossAB) >= 0.0f &&
					(x - b).Dot(edge.v3AcrossB) >= 0.0f && kn.Length() > 0.0001f)
				{
					kn.Normalise();
					if (kn.Dot(x - O) < 0.0f)
						kn = -kn;
					Vec3 const& wv = edge.v3AcrossAB;
					float fDepth = std::fabs(kn.Dot(wv) * (x - a).Dot(wv) / wv.Dot(wv));
					CollisionObjectConvex_AddEdgeCollision(scratch, pCallData, k, w, 0.0f, fDepth, x, kn, Np, ej, O);
					continue;
				}
			}
			if (!bTrySwept)
				continue;
			if (bCull)
			{
				// Apart along the axis the sweep solves on: no hit (see TestEdgeMovementAgainstEdge).
				int32_t nAxis = scratch.pnPolygonEdgeAxis[j];
				if (edge.v3SweptMin[nAxis] > scratch.pfPolygonEdgeHigh[j] || edge.v3SweptMax[nAxis] < scratch.pfPolygonEdgeLow[j])
					continue;
			}
			if (bSweptLanes && ((scratch.pnSweptPasses[j] >> nThisLane) & 1u) == 0)
				continue;
			float s;
			Vec3 y;
			Vec3 ks;
			if (Geometry::TestEdgeMovementAgainstEdge(a, b, aEnd, bEnd, vj, vNext, s, y, ks) && ks.Dot(y - O) <= 0.0f)
				CollisionObjectConvex_AddEdgeCollision(scratch, pCallData, k, w, s, 0.0f, y, ks, Np, ej, O);
		}
	}
}

// The box face whose outward normal is nearest to -n, by the rows of a rotation.
int32_t BoxFaceFacing(Vec3 const& n, Mat33 const& m33)
{
	float c[3] = {m33[0].Dot(n), m33[1].Dot(n), m33[2].Dot(n)};
	int32_t nAxis = 2;
	if (std::fabs(c[1]) > std::fabs(c[2]))
		nAxis = 1;
	if (std::fabs(c[0]) > std::fabs(c[nAxis]))
		nAxis = 0;
	int32_t const pnPositive[3] = {CollisionObjectConvex::eBoxFaceMinusX, CollisionObjectConvex::eBoxFaceMinusY,
		CollisionObjectConvex::eBoxFaceMinusZ};
	int32_t const pnOther[3] = {CollisionObjectConvex::eBoxFacePlusX, CollisionObjectConvex::eBoxFacePlusY,
		CollisionObjectConvex::eBoxFacePlusZ};
	return c[nAxis] > 0.0f ? pnPositive[nAxis] : pnOther[nAxis];
}

float ProjectedRadius(Vec3 const& L, Mat33 const& m33, Vec3 const& v3HalfExtent)
{
	return v3HalfExtent.x * std::fabs(L.Dot(m33[0])) + v3HalfExtent.y * std::fabs(L.Dot(m33[1])) +
		v3HalfExtent.z * std::fabs(L.Dot(m33[2]));
}

// How far the polygon lies from O along L on either side: fLow the nearest corner's distance on the
// +L side, fHigh on the -L side (negative when corners lie on both sides).
void PolygonGaps(CachedPolygon const* pPolygon, Vec3 const& L, Vec3 const& O, float& fLow, float& fHigh)
{
	CollisionObjectCachedPolyData::Vertex const* pVertices = pPolygon->GetVertices();
	fLow = 3.4028235e38f;
	fHigh = 3.4028235e38f;
	for (int32_t j = 0; j < pPolygon->nNumVertices; ++j)
	{
		float fAlong = L.Dot(pVertices[j].v3Position - O);
		fLow = std::fmin(fLow, fAlong);
		fHigh = std::fmin(fHigh, -fAlong);
	}
}

void BoxPathPolygon(HullScratch const& scratch, CollisionCallData* pCallData, CollisionObjectConvex::Data const& data,
	CachedPolygon const* pPolygon, Vec3 const& O, Vec3 const& OEnd, Mat33 const& m33Start, Mat33 const& m33End)
{
	CollisionObjectCachedPolyData::Vertex const* pVertices = pPolygon->GetVertices();
	int32_t nNumPolygonVertices = pPolygon->nNumVertices;
	Vec3 const& Np = pPolygon->v3Normal;
	Vec3 const& v0 = pVertices[0].v3Position;
	uint32_t w = pPolygon->nAttribute;
	Vec3 const& e = data.box.v3HalfExtent;
	auto h = [&](Vec3 const& x) { return Np.Dot(x - v0); };
	float hO = h(O);
	if (hO < 0.0f)
		return;

	auto faceCorners = [&](int32_t nFace) {
		return data.GetPolygon(nFace)->GetCorners();
	};

	float fBest = std::fabs(Np.Dot(v0 - O)) - ProjectedRadius(Np, m33Start, e);
	Vec3 n = Np;
	bool bSeparated = fBest >= 0.0f;
	if (!bSeparated)
	{
		// The box's own axes: y, x, z.
		int32_t const pnAxes[3] = {1, 0, 2};
		for (int32_t nAxis : pnAxes)
		{
			Vec3 const& R = m33Start[nAxis];
			float fLow;
			float fHigh;
			PolygonGaps(pPolygon, R, O, fLow, fHigh);
			fLow -= e[nAxis];
			fHigh -= e[nAxis];
			if (fLow > 0.0f || fHigh > 0.0f)
			{
				bSeparated = true;
				break;
			}
			// lo: the polygon lies on the +R side, so the box leaves it along -R; hi the other way.
			if (fLow > fBest)
			{
				fBest = fLow;
				n = -R;
			}
			if (fHigh > fBest)
			{
				fBest = fHigh;
				n = R;
			}
		}
	}
	for (int32_t j = 0; j < nNumPolygonVertices && !bSeparated; ++j)
	{
		Vec3 const& vj = pVertices[j].v3Position;
		Vec3 d = pVertices[j + 1 == nNumPolygonVertices ? 0 : j + 1].v3Position - vj;
		for (int32_t nAxis = 0; nAxis < 3; ++nAxis)
		{
			Vec3 L = d.Cross(m33Start[nAxis]);
			if (pVertices[j].v3EdgeNormal.Dot(L) >= 0.0f)
				L = -L;
			float fSep = (O - vj).Dot(L) - ProjectedRadius(L, m33Start, e);
			if (fSep > 0.0f)
			{
				bSeparated = true;
				break;
			}
			float fLength = L.Length();
			if (fSep > fBest * fLength)
			{
				fBest = fSep / fLength;
				n = L / fLength;
			}
		}
	}
	if (!bSeparated)
	{
		CollisionObjectConvex::Corner const* pCorners = faceCorners(BoxFaceFacing(n, m33Start));
		for (int32_t c = 0; c < 4; ++c)
		{
			Vec3 const& p = scratch.pv3Start[pCorners[c].nVertex];
			float hp = h(p);
			if (!(hO > 0.0f && hp < 0.0f))
				continue;
			Vec3 q = O + (p - O) * (hO / (hO - hp));
			if (IsInsidePolygon(pPolygon, q, 0.0f))
				NewContact(pCallData, p, Np, 0.0f, Np.Dot(q - p), w);
		}
	}

	if (!pCallData->bMoving)
		return;
	// The polygon is out of reach only when it stays clear of the box all through the step: judged
	// from the start centre alone, a box that starts clear of a face could never sweep into it.
	float fRadiusEnd = ProjectedRadius(n, m33End, e);
	float fLow;
	float fHigh;
	PolygonGaps(pPolygon, n, O, fLow, fHigh);
	float fLowEnd;
	float fHighEnd;
	PolygonGaps(pPolygon, n, OEnd, fLowEnd, fHighEnd);
	fLow = std::fmin(fLow, fLowEnd);
	fHigh = std::fmin(fHigh, fHighEnd);
	if (fLow - fRadiusEnd > 0.0f || fHigh - fRadiusEnd > 0.0f)
		return;
	CollisionObjectConvex::Corner const* pCorners = faceCorners(BoxFaceFacing(n, m33Start));
	for (int32_t c = 0; c < 4; ++c)
	{
		Vec3 const& p0 = scratch.pv3Start[pCorners[c].nVertex];
		Vec3 const& p1 = scratch.pv3End[pCorners[c].nVertex];
		float h0 = h(p0);
		float h1 = h(p1);
		if (!(h0 > 0.0f && h1 < 0.0f))
			continue;
		float t = h0 / (h0 - h1);
		Vec3 x = p0 + (p1 - p0) * t;
		if (IsInsidePolygon(pPolygon, x, 0.0f))
			NewContact(pCallData, p0, Np, t, 0.0f, w);
	}
}


// The box of the hull's vertices at both ends of the step, exactly as transformed.
struct HullSpan
{
	Vec3 v3Centre;
	Vec3 v3HalfExtent;
	float fScale;  // the largest coordinate's size, for the rounding allowance
	bool bFinite;  // false when a vertex is not a finite point: nothing is then judged from the box
};

HullSpan HullSpan_Of(HullScratch const& scratch, int32_t nNumVertices)
{
	Vec3 v3Low = scratch.pv3Start[0];
	Vec3 v3High = v3Low;
	float fCheck = 0.0f;
	for (Vec3 const* pList : {scratch.pv3Start.a, scratch.pv3End.a})
	{
		for (int32_t i = 0; i < nNumVertices; ++i)
		{
			v3Low = Min(v3Low, pList[i]);
			v3High = Max(v3High, pList[i]);
			fCheck += (pList[i].x + pList[i].y + pList[i].z) * 0.0f;
		}
	}
	HullSpan span;
	span.v3Centre = (v3Low + v3High) * 0.5f;
	span.v3HalfExtent = (v3High - v3Low) * 0.5f;
	span.fScale = Larger(LargestSize(v3Low), LargestSize(v3High));
	span.bFinite = fCheck == 0.0f;
	return span;
}

// Whether every hull vertex stays above the polygon's plane at both ends of the step, judged from
// their box with room for the rounding of both sides. The general path then finds nothing: no vertex
// below or passing through, every vertex on the upper side, so no edge is tried. A deck riding over
// the ground polygons around it takes this way.
bool HullSpan_IsAbove(HullSpan const& span, CachedPolygon const* pPolygon)
{
	Vec3 const& Np = pPolygon->v3Normal;
	Vec3 const& v0 = pPolygon->GetVertices()[0].v3Position;
	float fLowest = Np.Dot(span.v3Centre - v0) - (std::fabs(Np.x) * span.v3HalfExtent.x +
		std::fabs(Np.y) * span.v3HalfExtent.y + std::fabs(Np.z) * span.v3HalfExtent.z);
	float fAllowance = k_fHullReachGrow + 1e-5f * (span.fScale + LargestSize(v0));
	return span.bFinite && fLowest > fAllowance;
}

// A box-layout block really has the eight corners and six quads the box path reads.
bool HasBoxLayout(CollisionObjectConvex::Data const& data)
{
	uint32_t nBoxFlags = CollisionObjectConvex::k_nDataFlagBoxCentre | CollisionObjectConvex::k_nDataFlagBoxLayout;
	if ((data.nFlags & nBoxFlags) != nBoxFlags || data.vertices.GetCount() != 8 || data.GetNumPolygons() != 6)
		return false;
	for (int32_t f = 0; f < 6; ++f)
	{
		if (data.GetPolygon(f)->nNumCorners != 4)
			return false;
	}
	return true;
}

} // namespace

uint32_t CollisionObjectConvex_SweptEdgeChecks4(Vec3 const* pv3P0, Vec3 const* pv3P1, Vec3 const* pv3Q0, Vec3 const* pv3Q1,
	Vec3 const& v3E0, Vec3 const& v3E1)
{
#if defined(__SSE2__)
	SweptLanes lanes;
	for (int32_t n = 0; n < 4; ++n)
		SweptLane_Set(lanes, n, pv3P0[n], pv3P1[n], pv3Q0[n], pv3Q1[n]);
	return SweptLanesPassingChecks(lanes, 0, v3E0, v3E1);
#else
	(void)pv3P0, (void)pv3P1, (void)pv3Q0, (void)pv3Q1, (void)v3E0, (void)v3E1;
	return 15u;
#endif
}

void TestConvexObjectAgainstCachedPolyData(MFrame const& frame0, MFrame const& frame1, CollisionCallData* pCallData)
{
	CollisionObjectConvex const& convex = *static_cast<CollisionObjectConvex const*>(pCallData->pCollisionObjectA);
	CollisionObjectCachedPolyData const& cache =
		*static_cast<CollisionObjectCachedPolyData const*>(pCallData->pCollisionObjectB);
	CollisionObjectConvex::Data const* pData = convex.GetData();
	if (pData == nullptr || pData->vertices.GetCount() == 0)
		return;
	if (pData->vertices.GetCount() > k_nMaxVertices)
	{
		++g_narrowPhaseDrops.nSkippedShapes;
		return;
	}
	CollisionObjectConvex::Data const& data = *pData;
	HullScratch scratch;
	// The boxes of the corners at both ends of the step, gathered as the corners are placed.
	Vec3 v3StartLow;
	Vec3 v3StartHigh;
	Vec3 v3EndLow;
	Vec3 v3EndHigh;
	for (int32_t i = 0; i < data.vertices.GetCount(); ++i)
	{
		Vec3 const v3Start = frame0.Transform(data.vertices[i]);
		Vec3 const v3End = frame1.Transform(data.vertices[i]);
		scratch.pv3Start[i] = v3Start;
		scratch.pv3End[i] = v3End;
		v3StartLow = i == 0 ? v3Start : Min(v3StartLow, v3Start);
		v3StartHigh = i == 0 ? v3Start : Max(v3StartHigh, v3Start);
		v3EndLow = i == 0 ? v3End : Min(v3EndLow, v3End);
		v3EndHigh = i == 0 ? v3End : Max(v3EndHigh, v3End);
	}

	bool bBoxPath = HasBoxLayout(data);
	Vec3 O = frame0.Transform(bBoxPath ? data.box.v3Centre : data.v3Centre);
	Vec3 OEnd = frame1.Transform(data.box.v3Centre);
	// Every contact and pending edge lies in the box of the hull's corners at both ends of the step
	// (and the centres the tests look from); a little more is added against the tests' tolerances.
	int32_t nNumHullVertices = data.vertices.GetCount();
	CachedPolyDataReach reach = CachedPolyDataReach_Union(
		CachedPolyDataReach_Union(CachedPolyDataReach_Grown(v3StartLow, v3StartHigh, k_fHullReachGrow),
			CachedPolyDataReach_Grown(v3EndLow, v3EndHigh, k_fHullReachGrow)),
		CachedPolyDataReach_Of(O, OEnd, k_fHullReachGrow));
	HullSpan span = HullSpan_Of(scratch, nNumHullVertices);
	scratch.fHullScale = span.bFinite ? Larger(span.fScale, LargestSize(O)) : std::numeric_limits<float>::infinity();
	auto test = [&](CachedPolygon const* pPolygon, CollisionObjectCachedPolyData::Box const& box) {
		if ((pPolygon->nAttribute & convex.nPolygonAttributeMask) != 0)
			return;
		if (bBoxPath)
			BoxPathPolygon(scratch, pCallData, data, pPolygon, O, OEnd, frame0.m33Rotation, frame1.m33Rotation);
		else if (!(g_bCachedPolyDataCull && HullSpan_IsAbove(span, pPolygon)))
			GeneralPathPolygon(scratch, pCallData, data, pPolygon, box, O);
	};
	CachedPolyDataReach_VisitEach(cache, reach, convex.nPolygonAttributeMask, test);
}

} // namespace VL

#if defined(__clang__)
#pragma float_control(pop)
#elif defined(__GNUC__)
#pragma GCC pop_options
#endif
