#pragma once

#include "engine/CollisionObjectCachedPolyData.h"
#include "engine/CollisionShared.h"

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
// outside one), and a hull that stays above a polygon's plane. Tests clear it to compare the two.
extern bool g_bCachedPolyDataCull;

// Mesh-space box of everything a child's test can touch, as min and max corners.
struct CachedPolyDataReach
{
	Vec3 v3Min;
	Vec3 v3Max;
};

// The reach of points moving on straight lines (all listed ends) grown by fGrow; the tests' own
// tolerances and a margin for rounding are added here.
CachedPolyDataReach CachedPolyDataReach_Of(Vec3 const* pv3Points, int32_t nNumPoints, float fGrow);
// The reach of everything (never culls).
CachedPolyDataReach CachedPolyDataReach_Everything();
// The box holding both reaches.
CachedPolyDataReach CachedPolyDataReach_Union(CachedPolyDataReach const& a, CachedPolyDataReach const& b);
// True when the polygon's box meets the reach (touching counts), and always with the cull off.
inline bool CachedPolyDataReach_Meets(CachedPolyDataReach const& reach, CollisionObjectCachedPolyData::Box const& box)
{
	if (!g_bCachedPolyDataCull)
		return true;
	return box.v3Min.x <= reach.v3Max.x && box.v3Min.y <= reach.v3Max.y && box.v3Min.z <= reach.v3Max.z &&
		reach.v3Min.x <= box.v3Max.x && reach.v3Min.y <= box.v3Max.y && reach.v3Min.z <= box.v3Max.z;
}

// The sphere procedure for one polygon: a sphere of radius fRadius from c0 to c1, its candidates in
// disallow list nList. With a capsule's other end (pv3OtherEnd not null) only vertices in this end's
// outer half count. Face contacts are handed over at once. The caller skips polygons out of the
// sphere's reach (see CachedPolyDataReach_Of, grown by the radius), which also bounds the swept pass.
void SphereAgainstCachedPolygon(CollisionCallData* pCallData, CollisionObjectCachedPolyData::Polygon const* pPolygon,
	Vec3 const& c0, Vec3 const& c1, float fRadius, int32_t nList, Vec3 const* pv3OtherEnd);

} // namespace VL
