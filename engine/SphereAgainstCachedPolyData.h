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

// The sphere procedure for one polygon: a sphere of radius fRadius from c0 to c1, its candidates in
// disallow list nList. With a capsule's other end (pv3OtherEnd not null) only vertices in this end's
// outer half count. Face contacts are handed over at once.
void SphereAgainstCachedPolygon(CollisionCallData* pCallData, CollisionObjectCachedPolyData::Polygon const* pPolygon,
	Vec3 const& c0, Vec3 const& c1, float fRadius, int32_t nList, Vec3 const* pv3OtherEnd);

} // namespace VL
