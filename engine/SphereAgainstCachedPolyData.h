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

// Every cached polygon used to go through every test of a sphere or capsule. Most of them are far
// from the child, so the tests first compare the polygon's box with a box around the child's motion
// (its reach) and skip the parts that can only hand on something near it. The cut is exact: what is
// skipped would have added nothing, not even a disallowed edge, so contacts and their order stay
// the same. Tests clear this flag to compare the two.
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
// True when the polygon's box meets the reach (touching counts).
bool CachedPolyDataReach_Meets(CachedPolyDataReach const& reach, CollisionObjectCachedPolyData::Polygon const* pPolygon);

// The sphere procedure for one polygon: a sphere of radius fRadius from c0 to c1, its candidates in
// disallow list nList. With a capsule's other end (pv3OtherEnd not null) only vertices in this end's
// outer half count. Face contacts are handed over at once. sweptReach holds the sphere's motion (see
// CachedPolyDataReach_Of): the swept pass is skipped for a polygon out of it. The static pass is
// never skipped: it may disallow an edge of a polygon far from the centre, and a disallow list that
// fills up changes what later entries do.
void SphereAgainstCachedPolygon(CollisionCallData* pCallData, CollisionObjectCachedPolyData::Polygon const* pPolygon,
	Vec3 const& c0, Vec3 const& c1, float fRadius, int32_t nList, Vec3 const* pv3OtherEnd,
	CachedPolyDataReach const& sweptReach);

} // namespace VL
