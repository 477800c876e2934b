#pragma once

#include <cstdint>

#include "engine/AABBTree.h"
#include "engine/common/Vec3.h"
#include "world/World.h"

struct GapInfo;

// The questions the tricks and the board ask of the loaded park. Each query record is filled by the
// caller and read back after the park's box tree has run one of the visitors below over it.

// The nearest candidate edge: fill the mask, the squared search radius, the point and a null edge,
// then parse the grind edge tree with a box around the point and FindClosestEdgeAABBTreeCallBack.
struct ClosestEdgeQuery
{
	uint32_t nEdgeMask = 0xFFFFFFFF;   // an edge counts only when its type shares a bit with this
	float fBestDistance = 0.0f;        // squared: the limit on entry, the best found on return
	VL::Vec3 v3Point;
	World::GrindEdge* pBestEdge = nullptr;
};

// Every edge whose box meets the query box, handed to the caller's callback in the tree's order.
struct NearByGrindEdgesQuery
{
	World* pWorld = nullptr;
	void (*pfnCallback)(World::GrindEdge* pEdge, void* pUser) = nullptr;
	void* pUser = nullptr;
};

// Whether a jump went between two named volumes that form a listed gap: fill it (result -1, start
// volume null), then parse the volume tree with a box around the take-off points and
// WasGapJumpedStartCallBack. A result of 0 or more is the gap's index in the gap list.
struct GapJumpQuery
{
	VL::AABBTree* pVolumeTree = nullptr;
	const GapInfo* pGapList = nullptr;
	int nResult = -1;
	uint8_t bTakeOffFromGrind = 0;
	uint8_t bLandedOnBothTrucks = 0;
	uint8_t bGrindingNow = 0;
	World::Volume* pStartVolume = nullptr;
	VL::Vec3 pv3TakeOffPoints[2];
	VL::Vec3 pv3LandingPoints[2];
	VL::Vec3 v3TakeOffGroundNormal;
};

void FindClosestEdgeAABBTreeCallBack(VL::AABBTree::Item* pItem, void* pQuery);
void GrindEdgesParseAABBTreeCallBack(VL::AABBTree::Item* pItem, void* pQuery);
void WasGapJumpedStartCallBack(VL::AABBTree::Item* pItem, void* pQuery);
void WasGapJumpedEndCallBack(VL::AABBTree::Item* pItem, void* pQuery);

// A volume's inverse frame from its position and three half axes (rows of m33Axes; they need be
// neither unit nor orthogonal: the general inverse).
void World_SetVolumeFrame(World::Volume& volume, const VL::Vec3& v3Position, const VL::Mat33& m33Axes);

// Whether a park point lies inside a volume, each local coordinate within fTolerance.
bool World_IsInsideVolume(const World::Volume& volume, const VL::Vec3& v3Point, float fTolerance);
