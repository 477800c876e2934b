#pragma once

#include "engine/CollisionObjectCachedPolyData.h"
#include "engine/CollisionShared.h"

#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

namespace VL
{

// A sphere child of a compound against the polygon cache: face contacts at once, vertex and edge
// candidates through the cache's candidate lists. Also the procedure each end of a capsule runs.
void TestSphereAgainstCachedPolyData(MFrame const& frame0, MFrame const& frame1, CollisionCallData* pCallData);
// A line list (the wheel rays) against the polygon cache, at the start frame only: one ray contact
// per polygon a line crosses from front to back, with the fraction of the line in fDistance and the
// line's index on the line list's side.
void TestLineListAgainstCachedPolyData(MFrame const& frame0, MFrame const& frame1, CollisionCallData* pCallData);

// Every cached polygon used to go through every test of every child of a compound. Most of them are
// far from the child, so each child's test first compares the polygon's box (kept with the cached
// polygon) with a box around the child's own motion (its reach) and skips polygons out of it, as if
// it had its own list of the polygons near it. What a skipped polygon would have added is nothing
// for the ray, hull and swept tests. For a sphere's static pass it is at most a disallowed edge of
// that polygon, which no candidate of the child can match (every candidate lies within the reach):
// contacts and their order stay the same as long as a disallow list does not fill up (32 entries,
// counted in g_narrowPhaseDrops when it does). The same flag switches the cuts within a child: each
// wheel ray's own reach, a swept sphere's early accept and reject (well inside every edge, well
// outside one), a hull that stays above a polygon's plane, and a hull edge's tests against polygon
// edges that lie apart from it. Tests clear it to compare the two.
extern bool g_bCachedPolyDataCull;

// Mesh-space box of everything a child's test can touch, as min and max corners.
struct CachedPolyDataReach
{
	Vec3 v3Min;
	Vec3 v3Max;
};

// Added to every reach: five times the widest tolerance of the tests (the inside-edge margin of the
// sphere's swept edge test), room to spare for the rounding of the swept tests, whose hits lie within
// their radius of the motion. It is kept small: a truck capsule rides only a few of its radii above
// the ground.
constexpr float k_fCachedPolyDataReachMargin = 0.005f;

// The reach of the box from v3Low to v3High grown by fGrow; the tests' own tolerances and a margin
// for rounding are added here. The box of several points is taken with Min and Max from the first
// point to the last, as the points are made: copied to an array and read back as whole vectors, they
// would wait for their parts to be stored.
inline CachedPolyDataReach CachedPolyDataReach_Grown(Vec3 const& v3Low, Vec3 const& v3High, float fGrow)
{
	float fMargin = fGrow + k_fCachedPolyDataReachMargin;
	return CachedPolyDataReach{v3Low - Vec3(fMargin, fMargin, fMargin), v3High + Vec3(fMargin, fMargin, fMargin)};
}

// The reach of a point moving on a straight line from a to b, grown by fGrow.
inline CachedPolyDataReach CachedPolyDataReach_Of(Vec3 const& a, Vec3 const& b, float fGrow)
{
	return CachedPolyDataReach_Grown(Min(a, b), Max(a, b), fGrow);
}
// A child's point placed by a frame, as MFrame::Transform places it (each coordinate's products
// summed in the same order, so the same point to the bit), worked out on whole vectors and written
// whole with its fourth word zero: a reach made of placed points reads them back as vectors, which,
// written a coordinate at a time, had to wait for the parts to be stored.
inline void CachedPolyData_Place(MFrame const& frame, Vec3 const& v3Local, Vec3& v3Placed)
{
#if defined(__SSE2__)
	static_assert(sizeof(Vec3) == 16 && offsetof(Vec3, x) == 0, "a point loads as four floats");
	__m128 vLocal = _mm_loadu_ps(&v3Local.x);
	__m128 vX = _mm_mul_ps(_mm_loadu_ps(&frame.m33Rotation.row[0].x), _mm_shuffle_ps(vLocal, vLocal, _MM_SHUFFLE(0, 0, 0, 0)));
	__m128 vY = _mm_mul_ps(_mm_loadu_ps(&frame.m33Rotation.row[1].x), _mm_shuffle_ps(vLocal, vLocal, _MM_SHUFFLE(1, 1, 1, 1)));
	__m128 vZ = _mm_mul_ps(_mm_loadu_ps(&frame.m33Rotation.row[2].x), _mm_shuffle_ps(vLocal, vLocal, _MM_SHUFFLE(2, 2, 2, 2)));
	__m128 vSum = _mm_add_ps(_mm_add_ps(_mm_add_ps(vX, vY), vZ), _mm_loadu_ps(&frame.v3Translation.x));
	_mm_storeu_ps(&v3Placed.x, _mm_and_ps(vSum, _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1))));
#else
	v3Placed = frame.Transform(v3Local);
#endif
}

// The same reach with each corner written in one store (its fourth word zero): the walk of the
// cache's boxes reads a reach back as vectors as soon as it starts, and a reach worked out a
// coordinate at a time would make it wait for every part to be stored.
inline CachedPolyDataReach CachedPolyDataReach_Whole(CachedPolyDataReach const& reach)
{
#if defined(__SSE2__)
	static_assert(sizeof(Vec3) == 16 && offsetof(Vec3, x) == 0, "a corner stores as four floats");
	CachedPolyDataReach whole;
	_mm_storeu_ps(&whole.v3Min.x, _mm_set_ps(0.0f, reach.v3Min.z, reach.v3Min.y, reach.v3Min.x));
	_mm_storeu_ps(&whole.v3Max.x, _mm_set_ps(0.0f, reach.v3Max.z, reach.v3Max.y, reach.v3Max.x));
	return whole;
#else
	return reach;
#endif
}

// The reach of everything (never culls).
CachedPolyDataReach CachedPolyDataReach_Everything();
// The box holding both reaches.
CachedPolyDataReach CachedPolyDataReach_Union(CachedPolyDataReach const& a, CachedPolyDataReach const& b);

// True when the polygon's box meets the reach (touching counts), with the cull on or off.
inline bool CachedPolyDataReach_BoxMeets(CachedPolyDataReach const& reach, CollisionObjectCachedPolyData::Box const& box)
{
#if defined(__SSE2__)
	// The six comparisons below, three lanes at a time (a lane compares false when either side is
	// not a number, as the scalar test does); the fourth lane is ignored.
	static_assert(sizeof(Vec3) == 16 && offsetof(Vec3, x) == 0, "a corner loads as four floats");
	__m128 vLow = _mm_cmple_ps(_mm_loadu_ps(&box.v3Min.x), _mm_loadu_ps(&reach.v3Max.x));
	__m128 vHigh = _mm_cmple_ps(_mm_loadu_ps(&reach.v3Min.x), _mm_loadu_ps(&box.v3Max.x));
	return (_mm_movemask_ps(_mm_and_ps(vLow, vHigh)) & 7) == 7;
#else
	return box.v3Min.x <= reach.v3Max.x && box.v3Min.y <= reach.v3Max.y && box.v3Min.z <= reach.v3Max.z &&
		reach.v3Min.x <= box.v3Max.x && reach.v3Min.y <= box.v3Max.y && reach.v3Min.z <= box.v3Max.z;
#endif
}

// True when the box of the segment a-b (a point when they are the same) meets the reach, with the
// cull on or off: CachedPolyDataReach_BoxMeets of the box of Min(a, b) and Max(a, b).
inline bool CachedPolyDataReach_SegmentMeets(CachedPolyDataReach const& reach, Vec3 const& a, Vec3 const& b)
{
#if defined(__SSE2__)
	// A lane's minimum and maximum pick as Min and Max do (the second vector when either is not a
	// number).
	__m128 vA = _mm_loadu_ps(&a.x);
	__m128 vB = _mm_loadu_ps(&b.x);
	__m128 vLow = _mm_cmple_ps(_mm_min_ps(vA, vB), _mm_loadu_ps(&reach.v3Max.x));
	__m128 vHigh = _mm_cmple_ps(_mm_loadu_ps(&reach.v3Min.x), _mm_max_ps(vA, vB));
	return (_mm_movemask_ps(_mm_and_ps(vLow, vHigh)) & 7) == 7;
#else
	return CachedPolyDataReach_BoxMeets(reach, CollisionObjectCachedPolyData::Box{Min(a, b), Max(a, b)});
#endif
}

// True when the polygon's box meets the reach (touching counts), and always with the cull off.
inline bool CachedPolyDataReach_Meets(CachedPolyDataReach const& reach, CollisionObjectCachedPolyData::Box const& box)
{
	return !g_bCachedPolyDataCull || CachedPolyDataReach_BoxMeets(reach, box);
}

// A box that meets every box either reach meets. A reach with a coordinate that is not a number
// meets nothing, so it adds nothing; the result is then the other one.
CachedPolyDataReach CachedPolyDataReach_Covering(CachedPolyDataReach const& a, CachedPolyDataReach const& b);

// Calls visit(pPolygon, box) for every cached polygon whose box meets the reach, in cache order,
// reading only the cache's table of boxes for the others, and returns true. With the cull off, or with a
// polygon in the cache that the pair tests skip and count as they pass it, it visits nothing and
// returns false: the caller then walks every polygon itself.
template <class Visit>
inline bool CachedPolyDataReach_VisitMeeting(CollisionObjectCachedPolyData const& cache, CachedPolyDataReach const& reach,
	Visit&& visit)
{
	if (!g_bCachedPolyDataCull || cache.GetNumOddPolygons() != 0)
		return false;
	CollisionObjectCachedPolyData::Box const* pBoxes = cache.GetBoxes();
	int32_t nNumPolygons = cache.GetNumPolygons();
	for (int32_t i = 0; i < nNumPolygons; ++i)
	{
		if (CachedPolyDataReach_BoxMeets(reach, pBoxes[i]))
			visit(cache.GetPolygon(i), pBoxes[i]);
	}
	return true;
}

// Calls visit(pPolygon, box) for every cached polygon a child tests against its reach: through the table
// of boxes when it can serve, else by walking the cache, passing polygons of the masked attributes,
// counting (and passing) those of fewer or more vertices than the pair tests take, and those whose
// box misses the reach.
template <class Visit>
inline void CachedPolyDataReach_VisitEach(CollisionObjectCachedPolyData const& cache, CachedPolyDataReach const& reach,
	uint32_t nAttributeMask, Visit&& visit)
{
	if (CachedPolyDataReach_VisitMeeting(cache, reach, visit))
		return;
	for (int32_t i = 0; i < cache.GetNumPolygons(); ++i)
	{
		CollisionObjectCachedPolyData::Polygon const* pPolygon = cache.GetPolygon(i);
		if ((pPolygon->nAttribute & nAttributeMask) != 0)
			continue;
		if (pPolygon->nNumVertices < 3 || pPolygon->nNumVertices > CollisionObjectCachedPolyData::k_nMaxPolygonVertices)
		{
			++g_narrowPhaseDrops.nSkippedShapes;
			continue;
		}
		if (CachedPolyDataReach_Meets(reach, cache.GetBox(i)))
			visit(pPolygon, cache.GetBox(i));
	}
}

// The sphere procedure for one polygon: a sphere of radius fRadius from c0 to c1, its candidates in
// disallow list nList. With a capsule's other end (pv3OtherEnd not null) only vertices in this end's
// outer half count. Face contacts are handed over at once. The caller skips polygons out of the
// sphere's reach (CachedPolyDataReach_Of its path, grown by the radius), which also bounds the swept
// pass: with the cull on, its edge and vertex sweeps skip edges and vertices out of that reach.
void SphereAgainstCachedPolygon(CollisionCallData* pCallData, CollisionObjectCachedPolyData::Polygon const* pPolygon,
	Vec3 const& c0, Vec3 const& c1, float fRadius, int32_t nList, Vec3 const* pv3OtherEnd,
	CachedPolyDataReach const& reach);

} // namespace VL
