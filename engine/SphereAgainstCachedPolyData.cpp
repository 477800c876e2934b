#include "engine/SphereAgainstCachedPolyData.h"

#include "engine/Collision.h"
#include "engine/CollisionObjectCachedPolyDataContacts.h"
#include "engine/CollisionObjectLineList.h"
#include "engine/CollisionObjectSphere.h"
#include "engine/Geometry.h"

#include <bit>
#include <cmath>
#include <limits>

namespace VL
{

bool g_bCachedPolyDataCull = true;

namespace
{

// A swept edge test against an edge the centre will pass inside of is widened a little, so that a
// sphere sliding onto a neighbouring polygon reports the seam as covered rather than missing it.
constexpr float k_fInsideEdgeMargin = 0.001f;

bool IsInOuterHalf(Vec3 const& c0, Vec3 const* pv3OtherEnd, Vec3 const& v3Vertex)
{
	return pv3OtherEnd == nullptr || (c0 - *pv3OtherEnd).Dot(c0 - v3Vertex) <= 0.0f;
}

// Whether no vertex of the polygon lies outside the line of its edge k by more than 0.001.
bool IsInsideEdge(CollisionObjectCachedPolyData::Vertex const* pVertices, int32_t nNumVertices, int32_t k)
{
	Vec3 const& en = pVertices[k].v3EdgeNormal;
	Vec3 const& v3Edge = pVertices[k].v3Position;
	for (int32_t j = 0; j < nNumVertices; ++j)
	{
		if (!(en.Dot(pVertices[j].v3Position - v3Edge) >= -0.001f))
			return false;
	}
	return true;
}

} // namespace

CachedPolyDataReach CachedPolyDataReach_Everything()
{
	float fBig = std::numeric_limits<float>::infinity();
	return CachedPolyDataReach{Vec3(-fBig, -fBig, -fBig), Vec3(fBig, fBig, fBig)};
}

CachedPolyDataReach CachedPolyDataReach_Union(CachedPolyDataReach const& a, CachedPolyDataReach const& b)
{
	return CachedPolyDataReach{Min(a.v3Min, b.v3Min), Max(a.v3Max, b.v3Max)};
}

CachedPolyDataReach CachedPolyDataReach_Covering(CachedPolyDataReach const& a, CachedPolyDataReach const& b)
{
	auto isNumber = [](CachedPolyDataReach const& reach) {
		return !(std::isnan(reach.v3Min.x) || std::isnan(reach.v3Min.y) || std::isnan(reach.v3Min.z) ||
			std::isnan(reach.v3Max.x) || std::isnan(reach.v3Max.y) || std::isnan(reach.v3Max.z));
	};
	if (!isNumber(a))
		return b;
	if (!isNumber(b))
		return a;
	return CachedPolyDataReach_Union(a, b);
}

void SphereAgainstCachedPolygon(CollisionCallData* pCallData, CollisionObjectCachedPolyData::Polygon const* pPolygon,
	Vec3 const& c0, Vec3 const& c1, float r, int32_t nList, Vec3 const* pv3OtherEnd, CachedPolyDataReach const& reach)
{
	int32_t nNumVertices = pPolygon->nNumVertices;
	CollisionObjectCachedPolyData::Vertex const* pVertices = pPolygon->GetVertices();
	Vec3 const& N = pPolygon->v3Normal;
	uint32_t w = pPolygon->nAttribute;
	auto v = [&](int32_t k) -> Vec3 const& { return pVertices[k == nNumVertices ? 0 : k].v3Position; };
	auto isEdgeSetAtVertex = [&](uint32_t nEdgeSet, int32_t k) {
		int32_t nPrevious = k == 0 ? nNumVertices - 1 : k - 1;
		return (nEdgeSet & (1u << k)) != 0 || (nEdgeSet & (1u << nPrevious)) != 0;
	};

	float d = N.Dot(c0 - v(0));
	uint32_t nEdgeSet = 0;
	uint32_t nVertexSet = 0;
	bool bFace = false;

	if (-r <= d && d <= r)
	{
		float rr = r * r - d * d;
		bool bInside = true;
		bool bOutsideAnEdge = false;
		for (int32_t k = 0; k < nNumVertices; ++k)
		{
			Vec3 const& en = pVertices[k].v3EdgeNormal;
			Vec3 v3Edge = v(k) - v(k + 1);
			float s = en.Dot(v(k) - c0);
			if (s * std::fabs(s) > rr)
			{
				bOutsideAnEdge = true;
				break;
			}
			bool bFacesEdge = (v(k + 1) - c0).Dot(v3Edge) <= 0.0f && (v(k) - c0).Dot(v3Edge) >= 0.0f;
			if (s >= 0.0f)
			{
				bInside = false;
				if (bFacesEdge)
				{
					Vec3 q = c0 - N * d + en * s;
					float fDist = (c0 - q).Length();
					Vec3 m = fDist > 0.0001f ? (c0 - q) / fDist : N;
					CollisionObjectCachedPolyData_AddEdgeCollision(0.0f, r - fDist, w, v(k), v(k + 1), q, m, nList);
					nEdgeSet |= 1u << k;
				}
			}
			else if (bFacesEdge)
			{
				CollisionObjectCachedPolyData_DisallowEdgeCollision(v(k), v(k + 1), nList);
				nEdgeSet |= 1u << k;
			}
		}
		if (!bOutsideAnEdge)
		{
			for (int32_t k = 0; k < nNumVertices; ++k)
			{
				float fDistSqrd = (c0 - v(k)).LengthSqrd();
				if (fDistSqrd > r * r || !IsInOuterHalf(c0, pv3OtherEnd, v(k)))
					continue;
				if (bInside || isEdgeSetAtVertex(nEdgeSet, k))
				{
					CollisionObjectCachedPolyData_DisallowPointCollision(v(k));
				}
				else
				{
					float fDist = std::sqrt(fDistSqrd);
					Vec3 m = fDist > 0.0001f ? (c0 - v(k)) / fDist : N;
					CollisionObjectCachedPolyData_AddPointCollision(0.0f, r - fDist, pPolygon, k, false, v(k), v(k), m);
				}
				nVertexSet |= 1u << k;
			}
			if (bInside)
			{
				CollisionShared_NewContactWithComplex(pCallData, c0 - N * d, N, r - d, 0.0f, w);
				bFace = true;
			}
		}
	}

	if (!pCallData->bMoving)
		return;
	float d0 = d - r;
	float d1 = N.Dot(c1 - v(0)) - r;
	if (!(d0 > 0.0f && d1 < 0.0f))
		return;
	float t = d0 / (d0 - d1);
	Vec3 ct = c0 + (c1 - c0) * t;
	// Early accept: a centre that stays inside every edge by more than the radius and the tests'
	// margins, at both ends of its path and so all along it, can hit no edge and no vertex (every
	// swept hit lies within r + 0.001 of the path): only the face is left. A wheel rolling on the
	// middle of a big ground polygon takes this way.
	// Early reject: a centre that stays outside one edge's line by more than that, at both ends,
	// is farther than r + 0.004 from every point of the polygon all along its path (when no vertex
	// lies outside that line, as in every convex polygon): no face, edge or vertex hit. Every
	// neighbour of the polygon under a wheel (on flat ground they share its plane, so the path
	// crosses their plane too) takes this way.
	// The same bound spares the sweeps of a single edge, and of its two vertices (which lie on its
	// line), that the centre stays inside of by more than that: on dense ground a wheel is near one
	// or two of a small polygon's edges, seldom all three.
	// The edges are classed first, without a branch per edge, and the rare outside ones checked after:
	// which outside edge rejects makes no difference, since a reject adds nothing.
	uint32_t nClearEdges = 0;
	if (g_bCachedPolyDataCull)
	{
		float fClear = r + k_fCachedPolyDataReachMargin;
		uint32_t nOutsideEdges = 0;
		for (int32_t k = 0; k < nNumVertices; ++k)
		{
			Vec3 const& en = pVertices[k].v3EdgeNormal;
			float s0 = en.Dot(v(k) - c0);
			float s1 = en.Dot(v(k) - c1);
			nOutsideEdges |= uint32_t(s0 > fClear && s1 > fClear) << k;
			nClearEdges |= uint32_t(s0 < -fClear && s1 < -fClear) << k;
		}
		for (uint32_t nLeft = nOutsideEdges; nLeft != 0; nLeft &= nLeft - 1)
		{
			if (IsInsideEdge(pVertices, nNumVertices, std::countr_zero(nLeft)))
				return;
		}
		if (nClearEdges == (1u << nNumVertices) - 1u)
		{
			CollisionShared_NewContactWithComplex(pCallData, c0 - N * r, N, 0.0f, t, w);
			return;
		}
	}
	// Every swept hit lies within r + 0.001 of the path, so within the reach: an edge whose box
	// misses the reach, or a vertex outside it, cannot be hit (a polygon under a wheel on dense
	// ground reaches past the wheel on all sides).
	bool const bCull = g_bCachedPolyDataCull;
	auto isOutOfReach = [&](Vec3 const& a, Vec3 const& b) {
		return bCull && !CachedPolyDataReach_SegmentMeets(reach, a, b);
	};
	bool bFaceCandidate = true;
	for (int32_t k = 0; k < nNumVertices; ++k)
	{
		float s = pVertices[k].v3EdgeNormal.Dot(v(k) - ct);
		bool bHit = false;
		// Most sweeps of a slow wheel end at the line test's first check, a motion too short or too
		// near the edge's direction to cross it; that check is made here, before the call.
		if (((nEdgeSet | nClearEdges) & (1u << k)) == 0 && !isOutOfReach(v(k), v(k + 1)) &&
			!Geometry::IsMovementAlongLine(c0, c1, v(k), v(k + 1)))
		{
			float th;
			Vec3 v3Point;
			Vec3 m;
			bHit = Geometry::TestSphereMovementAgainstLine(c0, c1, v(k), v(k + 1), s >= 0.0f ? r : r + k_fInsideEdgeMargin,
				th, v3Point, m);
			if (bHit)
			{
				nEdgeSet |= 1u << k;
				if (s >= 0.0f)
				{
					CollisionObjectCachedPolyData_AddEdgeCollision(th, 0.0f, w, v(k), v(k + 1), c0 - m * r, m, nList);
					bFaceCandidate = false;
				}
				else
				{
					CollisionObjectCachedPolyData_DisallowEdgeCollision(v(k), v(k + 1), nList);
				}
			}
		}
		if (!bHit && s > 0.0f)
			bFaceCandidate = false;
	}
	if (bFaceCandidate)
	{
		CollisionShared_NewContactWithComplex(pCallData, c0 - N * r, N, 0.0f, t, w);
		bFace = true;
	}
	for (int32_t k = 0; k < nNumVertices; ++k)
	{
		if ((nVertexSet & (1u << k)) != 0 || isEdgeSetAtVertex(nClearEdges, k) || isOutOfReach(v(k), v(k)))
			continue;
		float th;
		Vec3 v3Centre;
		Vec3 m;
		if (!Geometry::TestPointMovementAgainstSphere(c0, c1, v(k), r, th, v3Centre, m))
			continue;
		// A capsule end only answers for hits on its own side.
		if (pv3OtherEnd != nullptr && m.Dot(c0 - *pv3OtherEnd) < 0.0f)
			continue;
		if (pv3OtherEnd != nullptr)
			nVertexSet |= 1u << k;
		if (bFace || isEdgeSetAtVertex(nEdgeSet, k))
			CollisionObjectCachedPolyData_DisallowPointCollision(v(k));
		else
			CollisionObjectCachedPolyData_AddPointCollision(th, 0.0f, pPolygon, k, false, v(k), c0 - m * r, m);
	}
}

void TestSphereAgainstCachedPolyData(MFrame const& frame0, MFrame const& frame1, CollisionCallData* pCallData)
{
	CollisionObjectSphere const& sphere = *static_cast<CollisionObjectSphere const*>(pCallData->pCollisionObjectA);
	CollisionObjectCachedPolyData const& cache =
		*static_cast<CollisionObjectCachedPolyData const*>(pCallData->pCollisionObjectB);
	Vec3 c0 = frame0.Transform(sphere.v3Centre);
	Vec3 c1 = frame1.Transform(sphere.v3Centre);
	// Every contact, candidate and covered vertex of the sphere lies within its radius of its path.
	CachedPolyDataReach reach = CachedPolyDataReach_Whole(CachedPolyDataReach_Of(c0, c1, sphere.fRadius));

	CollisionObjectCachedPolyData_ResetCollisionLists();
	auto test = [&](CollisionObjectCachedPolyData::Polygon const* pPolygon, CollisionObjectCachedPolyData::Box const&) {
		if ((pPolygon->nAttribute & sphere.nPolygonAttributeMask) == 0)
			SphereAgainstCachedPolygon(pCallData, pPolygon, c0, c1, sphere.fRadius, 1, nullptr, reach);
	};
	CachedPolyDataReach_VisitEach(cache, reach, sphere.nPolygonAttributeMask, test);
	CollisionObjectCachedPolyData_ProcessPointAndEdgeCollisions(pCallData);
}

void TestLineListAgainstCachedPolyData(MFrame const& frame0, MFrame const&, CollisionCallData* pCallData)
{
	CollisionObjectLineList const& lineList = *static_cast<CollisionObjectLineList const*>(pCallData->pCollisionObjectA);
	CollisionObjectCachedPolyData const& cache =
		*static_cast<CollisionObjectCachedPolyData const*>(pCallData->pCollisionObjectB);
	int32_t nNumLines = lineList.lines.GetCount();
	if (nNumLines == 0)
		return;
	// The lines are placed once for the whole cache, not once per polygon: the board has a handful.
	// A longer list (none in the game) is placed per polygon, in the same order.
	constexpr int32_t k_nMaxPlaced = 16;
	bool bPlaced = nNumLines <= k_nMaxPlaced;
	// Left unset (a Vec3 array is cleared first, on every call, for the few ends a board has): only
	// the placed lines' ends are written and read.
	union PlacedEnds
	{
		PlacedEnds() {}
		Vec3 v3[2 * k_nMaxPlaced];
	} ends;
	// Each placed line's own reach, four lines at a time, one coordinate per vector (lanes past the
	// last line meet nothing): the board's rays stand under its four wheels, far apart next to the
	// polygons under one of them, so a polygon's box is compared with four of them at once and only
	// the lines it meets are tested, in order. The lanes are made on whole vectors and written whole,
	// as are the ends and the common reach: written a coordinate at a time, the vectors read back
	// from them had to wait for their parts.
	constexpr int32_t k_nGroups = k_nMaxPlaced / 4;
	float pfReaches[k_nGroups][6][4];
	int32_t nGroups = bPlaced ? (nNumLines + 3) / 4 : 0;
	CachedPolyDataReach reach = CachedPolyDataReach_Everything();
	if (bPlaced)
	{
#if defined(__SSE2__)
		// A hit lies on a line, inside its polygon: the reach of all the ends, gathered from the
		// first end to the last (a lane's minimum and maximum pick as Min and Max do).
		float const fBig = std::numeric_limits<float>::infinity();
		__m128 const vMargin = _mm_set1_ps(k_fCachedPolyDataReachMargin);
		__m128 vLow = _mm_setzero_ps();
		__m128 vHigh = _mm_setzero_ps();
		for (int32_t g = 0; g < nGroups; ++g)
		{
			__m128 pvLow[4];
			__m128 pvHigh[4];
			for (int32_t j = 0; j < 4; ++j)
			{
				int32_t i = 4 * g + j;
				if (i >= nNumLines)
				{
					pvLow[j] = _mm_set1_ps(fBig);
					pvHigh[j] = _mm_set1_ps(-fBig);
					continue;
				}
				CachedPolyData_Place(frame0, lineList.lines[i].v3Start, ends.v3[2 * i]);
				CachedPolyData_Place(frame0, lineList.lines[i].v3End, ends.v3[2 * i + 1]);
				__m128 vStart = _mm_loadu_ps(&ends.v3[2 * i].x);
				__m128 vEnd = _mm_loadu_ps(&ends.v3[2 * i + 1].x);
				vLow = i == 0 ? vStart : _mm_min_ps(vLow, vStart);
				vHigh = i == 0 ? vStart : _mm_max_ps(vHigh, vStart);
				vLow = _mm_min_ps(vLow, vEnd);
				vHigh = _mm_max_ps(vHigh, vEnd);
				// CachedPolyDataReach_Of the line, grown by nothing.
				pvLow[j] = _mm_sub_ps(_mm_min_ps(vStart, vEnd), vMargin);
				pvHigh[j] = _mm_add_ps(_mm_max_ps(vStart, vEnd), vMargin);
			}
			_MM_TRANSPOSE4_PS(pvLow[0], pvLow[1], pvLow[2], pvLow[3]);
			_MM_TRANSPOSE4_PS(pvHigh[0], pvHigh[1], pvHigh[2], pvHigh[3]);
			for (int32_t k = 0; k < 3; ++k)
			{
				_mm_storeu_ps(pfReaches[g][k], pvLow[k]);
				_mm_storeu_ps(pfReaches[g][3 + k], pvHigh[k]);
			}
		}
		__m128 const vKeep = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
		_mm_storeu_ps(&reach.v3Min.x, _mm_and_ps(_mm_sub_ps(vLow, vMargin), vKeep));
		_mm_storeu_ps(&reach.v3Max.x, _mm_and_ps(_mm_add_ps(vHigh, vMargin), vKeep));
#else
		// A hit lies on a line, inside its polygon: the reach of all the ends, gathered as they are
		// placed.
		Vec3 v3Low;
		Vec3 v3High;
		for (int32_t i = 0; i < nNumLines; ++i)
		{
			float(*pf)[4] = pfReaches[i / 4];
			int32_t j = i % 4;
			Vec3 const v3Start = frame0.Transform(lineList.lines[i].v3Start);
			Vec3 const v3End = frame0.Transform(lineList.lines[i].v3End);
			ends.v3[2 * i] = v3Start;
			ends.v3[2 * i + 1] = v3End;
			v3Low = i == 0 ? v3Start : Min(v3Low, v3Start);
			v3High = i == 0 ? v3Start : Max(v3High, v3Start);
			v3Low = Min(v3Low, v3End);
			v3High = Max(v3High, v3End);
			CachedPolyDataReach lineReach = CachedPolyDataReach_Of(v3Start, v3End, 0.0f);
			pf[0][j] = lineReach.v3Min.x;
			pf[1][j] = lineReach.v3Min.y;
			pf[2][j] = lineReach.v3Min.z;
			pf[3][j] = lineReach.v3Max.x;
			pf[4][j] = lineReach.v3Max.y;
			pf[5][j] = lineReach.v3Max.z;
		}
		float const fBig = std::numeric_limits<float>::infinity();
		for (int32_t i = nNumLines; i < 4 * nGroups; ++i)
		{
			float(*pf)[4] = pfReaches[i / 4];
			int32_t j = i % 4;
			pf[0][j] = pf[1][j] = pf[2][j] = fBig;
			pf[3][j] = pf[4][j] = pf[5][j] = -fBig;
		}
		reach = CachedPolyDataReach_Grown(v3Low, v3High, 0.0f);
#endif
	}
	// One bit per placed line whose reach the box meets (every line with the cull off).
	auto meetingLines = [&](CollisionObjectCachedPolyData::Box const& box) -> uint32_t {
		if (!g_bCachedPolyDataCull)
			return (1u << nNumLines) - 1u;
		uint32_t nMeets = 0;
		for (int32_t g = 0; g < nGroups; ++g)
		{
#if defined(__SSE2__)
			// As CachedPolyDataReach_BoxMeets, a lane per line (a lane compares false when either side
			// is not a number).
			__m128 vMin = _mm_loadu_ps(&box.v3Min.x);
			__m128 vMax = _mm_loadu_ps(&box.v3Max.x);
			float const (*pf)[4] = pfReaches[g];
			__m128 vX = _mm_and_ps(_mm_cmple_ps(_mm_shuffle_ps(vMin, vMin, _MM_SHUFFLE(0, 0, 0, 0)), _mm_loadu_ps(pf[3])),
				_mm_cmple_ps(_mm_loadu_ps(pf[0]), _mm_shuffle_ps(vMax, vMax, _MM_SHUFFLE(0, 0, 0, 0))));
			__m128 vY = _mm_and_ps(_mm_cmple_ps(_mm_shuffle_ps(vMin, vMin, _MM_SHUFFLE(1, 1, 1, 1)), _mm_loadu_ps(pf[4])),
				_mm_cmple_ps(_mm_loadu_ps(pf[1]), _mm_shuffle_ps(vMax, vMax, _MM_SHUFFLE(1, 1, 1, 1))));
			__m128 vZ = _mm_and_ps(_mm_cmple_ps(_mm_shuffle_ps(vMin, vMin, _MM_SHUFFLE(2, 2, 2, 2)), _mm_loadu_ps(pf[5])),
				_mm_cmple_ps(_mm_loadu_ps(pf[2]), _mm_shuffle_ps(vMax, vMax, _MM_SHUFFLE(2, 2, 2, 2))));
			nMeets |= uint32_t(_mm_movemask_ps(_mm_and_ps(_mm_and_ps(vX, vY), vZ))) << (4 * g);
#else
			for (int32_t j = 0; j < 4; ++j)
			{
				float const (*pf)[4] = pfReaches[g];
				CachedPolyDataReach lineReach{Vec3(pf[0][j], pf[1][j], pf[2][j]), Vec3(pf[3][j], pf[4][j], pf[5][j])};
				nMeets |= uint32_t(CachedPolyDataReach_BoxMeets(lineReach, box)) << (4 * g + j);
			}
#endif
		}
		return nMeets;
	};
	auto test = [&](CollisionObjectCachedPolyData::Polygon const* pPolygon, CollisionObjectCachedPolyData::Box const& box) {
		CollisionObjectCachedPolyData::Vertex const* pVertices = pPolygon->GetVertices();
		Vec3 const& N = pPolygon->v3Normal;
		auto testLine = [&](int32_t i) {
			Vec3 s = bPlaced ? ends.v3[2 * i] : frame0.Transform(lineList.lines[i].v3Start);
			Vec3 e = bPlaced ? ends.v3[2 * i + 1] : frame0.Transform(lineList.lines[i].v3End);
			float dE = N.Dot(e - pVertices[0].v3Position);
			if (dE >= 0.0f)
				return;
			float dS = N.Dot(s - pVertices[0].v3Position);
			if (dS <= 0.0f)
				return;
			float u = dS / (dS - dE);
			Vec3 h = s + (e - s) * u;
			bool bInside = true;
			for (int32_t k = 0; k < pPolygon->nNumVertices && bInside; ++k)
				bInside = pVertices[k].v3EdgeNormal.Dot(h - pVertices[k].v3Position) >= 0.0f;
			if (!bInside)
				return;
			Collision contact;
			contact.nFlags = k_nCollisionKindLineListHit;
			contact.fFriction = 1.0f;
			contact.v3Position = h;
			contact.v3Normal = -N;
			contact.fDistance = u;
			contact.nAttributeA = i;
			contact.nAttributeB = (int32_t)pPolygon->nAttribute;
			CollisionShared_NewCollisionWithComplex(contact, pCallData);
		};
		if (!bPlaced)
		{
			for (int32_t i = 0; i < nNumLines; ++i)
				testLine(i);
			return;
		}
		for (uint32_t nLeft = meetingLines(box); nLeft != 0; nLeft &= nLeft - 1)
			testLine(std::countr_zero(nLeft));
	};
	// Otherwise (the cut off, or odd polygons in the cache) every polygon is walked.
	if (CachedPolyDataReach_VisitMeeting(cache, reach, test))
		return;
	for (int32_t i = 0; i < cache.GetNumPolygons(); ++i)
	{
		if (CachedPolyDataReach_Meets(reach, cache.GetBox(i)))
			test(cache.GetPolygon(i), cache.GetBox(i));
	}
}

} // namespace VL
