/*
 * Finds where a path first crosses a grind edge in plan view. The search gives the world's edge
 * query a box around the path, and the visitor keeps the crossing with the smallest path fraction
 * in the shared record. Height plays no part in the crossing test, only in the box and the stored
 * points.
 */
#include "board/GrindEdgeCrossing.h"

#include <cmath>

#include "engine/AABBTree.h"
#include "engine/common/AABB.h"
#include "world/WorldQueries.h"

namespace
{

// Plan-view side of Q to the edge line: positive on the side of (-d.z, d.x).
float Side(const World::GrindEdge& edge, const VL::Vec3& Q)
{
	return (Q.z - edge.v3Start.z) * (edge.v3End.x - edge.v3Start.x) - (Q.x - edge.v3Start.x) * (edge.v3End.z - edge.v3Start.z);
}

}

void ForNearByGrindEdgesCallback2(World::GrindEdge* pEdge, void* pUser)
{
	GrindEdgeCrossing& crossing = *static_cast<GrindEdgeCrossing*>(pUser);
	const VL::Vec3& S = crossing.v3Start;
	const VL::Vec3& E = crossing.v3End;
	const float fSideStart = Side(*pEdge, S);
	const float fSideEnd = Side(*pEdge, E);
	// Nearly equal sides mean a path parallel to the edge, where the division below would blow up.
	if (fSideStart > 0.0f || std::fabs(fSideEnd - fSideStart) < 0.0001f)
		return;
	// Sides of -2 at the start and 6 at the end give t = -2 / -8 = 0.25; an end still on the
	// start's side gives a t below 0 or above 1.
	const float t = fSideStart / (fSideStart - fSideEnd);
	if (t < 0.0f || t > 1.0f || t > crossing.fT)
		return;
	const VL::Vec3 K = S + (E - S) * t;
	const float fEdgeX = pEdge->v3End.x - pEdge->v3Start.x;
	const float fEdgeZ = pEdge->v3End.z - pEdge->v3Start.z;
	const float fLengthSqrd = fEdgeX * fEdgeX + fEdgeZ * fEdgeZ;
	if (fLengthSqrd < 0.0001f)
		return;
	const float u = ((K.x - pEdge->v3Start.x) * fEdgeX + (K.z - pEdge->v3Start.z) * fEdgeZ) / fLengthSqrd;
	if (u < 0.0f || u > 1.0f)
		return;
	crossing.v3PathPoint = VL::Vec3(K.x, S.y + (E.y - S.y) * t, K.z);
	crossing.v3EdgePoint = pEdge->v3Start + (pEdge->v3End - pEdge->v3Start) * u;
	crossing.fT = t;
	crossing.fU = u;
	crossing.pEdge = pEdge;
}

bool GrindEdgeCrossing_Find(World* pWorld, const VL::Vec3& v3Start, const VL::Vec3& v3End, float fWidenY,
	GrindEdgeCrossing& crossing)
{
	// The reset puts fT back to 1 and pEdge to null, so an earlier search's result cannot shut out
	// or stand in for a hit of this one.
	crossing = GrindEdgeCrossing();
	crossing.v3Start = v3Start;
	crossing.v3End = v3End;
	if (!pWorld || !pWorld->pGrindEdgeTree)
		return false;
	const VL::Vec3 v3Widen(5.0f, fWidenY, 5.0f);
	const VL::AABB box = VL::AABB::FromMinMax(VL::Min(v3Start, v3End) - v3Widen, VL::Max(v3Start, v3End) + v3Widen);
	NearByGrindEdgesQuery query;
	query.pWorld = pWorld;
	query.pfnCallback = ForNearByGrindEdgesCallback2;
	query.pUser = &crossing;
	pWorld->ParseGrindEdges(box, GrindEdgesParseAABBTreeCallBack, &query);
	return crossing.pEdge != nullptr;
}
