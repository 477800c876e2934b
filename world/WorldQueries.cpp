/*
 * Answers questions about points in a park: the light stored in the octree, whether a point lies
 * in a volume, which edge is closest and which gap was jumped. The tree callbacks receive a query
 * record through pData that holds both input and result, so the caller must set its starting
 * values before the traversal. A gap is found in two stages: a volume holding a take-off point
 * starts a second traversal at the landing, whose callback looks up the two marker names in the
 * gap list.
 */
#include "world/WorldQueries.h"

#include <cmath>
#include <cstring>

#include "engine/Geometry.h"
#include "world/WorldInfo.h"

uint32_t World::GetOctreeRadianceAt(const VL::Vec3& v3Point) const
{
	if (!pOctreeRoot)
		return 0xFFCCCCCC;
	const OctreeNode* pNode = pOctreeRoot;
	VL::Vec3 v3Min = v3OctreeMin;
	VL::Vec3 v3Max = v3OctreeMax;
	for (;;)
	{
		const VL::Vec3 v3Centre = (v3Min + v3Max) * 0.5f;
		// A point on a centre plane belongs to the lower child.
		const int k = (v3Point.x > v3Centre.x ? 1 : 0) + (v3Point.y > v3Centre.y ? 2 : 0) + (v3Point.z > v3Centre.z ? 4 : 0);
		// Above the centre in x and z only gives child 1 + 4 = 5. A missing child ends the descent
		// and the present node's light counts. Points outside the bounds are not rejected; they
		// follow the outer children.
		const OctreeNode* pChild = pNode->pChildren[k];
		if (!pChild)
			break;
		(k & 1 ? v3Min.x : v3Max.x) = v3Centre.x;
		(k & 2 ? v3Min.y : v3Max.y) = v3Centre.y;
		(k & 4 ? v3Min.z : v3Max.z) = v3Centre.z;
		pNode = pChild;
	}
	const uint32_t v = pNode->nLight;
	// 3-3-2 bits, widened without filling the low bits: the brightest code is (224, 224, 192).
	const uint32_t nRed = (v & 7) * 32;
	const uint32_t nGreen = ((v >> 3) & 7) * 32;
	// Only the top two bits remain, provided nLight fits in 8 bits. The value 0x4A gives red 64,
	// green 32 and blue 64, packed as 0xFF402040.
	const uint32_t nBlue = (v >> 6) * 64;
	return nRed | (nGreen << 8) | (nBlue << 16) | 0xFF000000u;
}

void World_SetVolumeFrame(World::Volume& volume, const VL::Vec3& v3Position, const VL::Mat33& m33Axes)
{
	// Inverting once here makes each later test a single transform. The axes must be invertible;
	// their lengths are the half extents, so the volume becomes the cube from -1 to 1.
	const VL::Mat33 m33Inverse = m33Axes.GetInverse();
	volume.inverseFrame = VL::MFrame(m33Inverse, -m33Inverse.Rotate(v3Position));
}

// The tolerance counts in half extents, not park units: 1 is the volume itself, 1.5 reaches half
// as far again along each axis.
bool World_IsInsideVolume(const World::Volume& volume, const VL::Vec3& v3Point, float fTolerance)
{
	const VL::Vec3 v3Local = volume.inverseFrame.Transform(v3Point);
	return std::fabs(v3Local.x) <= fTolerance && std::fabs(v3Local.y) <= fTolerance && std::fabs(v3Local.z) <= fTolerance;
}

void FindClosestEdgeAABBTreeCallBack(VL::AABBTree::Item* pItem, void* pData)
{
	ClosestEdgeQuery& query = *static_cast<ClosestEdgeQuery*>(pData);
	World::GrindEdge* pEdge = static_cast<World::GrindEdge*>(pItem->pItem);
	// Distances are squared, so fBestDistance has to start as the square of the search radius. If
	// no edge qualifies, pBestEdge is left as it was.
	const float fDistance = VL::Geometry::FindShortestDistanceToLineSqrd(query.v3Point, pEdge->v3Start, pEdge->v3End);
	if (fDistance < query.fBestDistance && (pEdge->nType & query.nEdgeMask) != 0)
	{
		query.fBestDistance = fDistance;
		query.pBestEdge = pEdge;
	}
}

void GrindEdgesParseAABBTreeCallBack(VL::AABBTree::Item* pItem, void* pData)
{
	NearByGrindEdgesQuery& query = *static_cast<NearByGrindEdgesQuery*>(pData);
	if (query.pfnCallback)
		query.pfnCallback(static_cast<World::GrindEdge*>(pItem->pItem), query.pUser);
}

void WasGapJumpedStartCallBack(VL::AABBTree::Item* pItem, void* pData)
{
	GapJumpQuery& query = *static_cast<GapJumpQuery*>(pData);
	if (query.nResult != -1 || !query.pVolumeTree)
		return;
	World::Volume* pVolume = static_cast<World::Volume*>(pItem->pItem);
	// One take-off point inside is enough, whereas the landing needs both.
	if (!World_IsInsideVolume(*pVolume, query.pv3TakeOffPoints[0], 1.0f) &&
		!World_IsInsideVolume(*pVolume, query.pv3TakeOffPoints[1], 1.0f))
		return;
	// Replaced for each start volume that matches, so overlapping volumes are tried in turn until
	// one yields a gap.
	query.pStartVolume = pVolume;
	const VL::AABB box((query.pv3LandingPoints[0] + query.pv3LandingPoints[1]) * 0.5f, VL::Vec3(0.0f, 0.0f, 0.0f));
	query.pVolumeTree->ParseAABBTree(box, WasGapJumpedEndCallBack, &query);
}

void WasGapJumpedEndCallBack(VL::AABBTree::Item* pItem, void* pData)
{
	GapJumpQuery& query = *static_cast<GapJumpQuery*>(pData);
	if (query.nResult != -1 || !query.pStartVolume || !query.pGapList)
		return;
	const World::Volume& landing = *static_cast<World::Volume*>(pItem->pItem);

	// Grinding, the higher point (or both, when level) may be further out: the board sits on the edge.
	const VL::Vec3& v3First = query.pv3LandingPoints[0];
	const VL::Vec3& v3Second = query.pv3LandingPoints[1];
	float pfTolerance[2] = {1.0f, 1.0f};
	if (query.bGrindingNow)
	{
		// With heights 10 and 8 the rise is 2, so the first point gets 1.5 and the second keeps 1.
		const float fRise = v3First.y - v3Second.y;
		if (std::fabs(fRise) < 1.0f)
			pfTolerance[0] = pfTolerance[1] = 1.5f;
		else
			pfTolerance[fRise > 0.0f ? 0 : 1] = 1.5f;
	}
	if (!World_IsInsideVolume(landing, v3First, pfTolerance[0]) || !World_IsInsideVolume(landing, v3Second, pfTolerance[1]))
		return;

	const char* szStart = query.pStartVolume->szName;
	const char* szEnd = landing.szName;
	// The first fitting entry wins, and the result is its index, not its nId. g_nNumGaps must
	// count the same list as query.pGapList.
	for (int i = 0; i < g_nNumGaps; ++i)
	{
		const GapInfo& gap = query.pGapList[i];
		if (!gap.szStartMarker || !gap.szEndMarker || strcmp(gap.szStartMarker, szStart) != 0 ||
			strcmp(gap.szEndMarker, szEnd) != 0)
			continue;
		// With a limit of 0.9, flat ground (y = 1) fails and a slope with y = 0.8 passes. The
		// search goes on, since another entry may name the same markers.
		if (query.v3TakeOffGroundNormal.y > gap.fMaxTakeOffSlope)
			continue;
		const bool bGrindStart = strncmp(gap.szStartMarker, "G_", 2) == 0;
		if (bGrindStart != (query.bTakeOffFromGrind != 0))
			continue;
		const bool bGrindEnd = strncmp(gap.szEndMarker, "G_", 2) == 0;
		// A grind end requires grinding; any other end refuses it unless both trucks landed.
		if (bGrindEnd ? !query.bGrindingNow : (query.bGrindingNow && !query.bLandedOnBothTrucks))
			continue;
		query.nResult = i;
		return;
	}
}
