#pragma once

#include "engine/common/Vec3.h"
#include "world/World.h"

// The first park grind edge a path crosses in plan view (x, z). Edges are crossed from one side
// only: the path must start on the side away from the edge's normal (-d.z, 0, d.x), d = end - start.
struct GrindEdgeCrossing
{
	World::GrindEdge* pEdge = nullptr;   // null when no edge is crossed
	VL::Vec3 v3PathPoint;                // the crossing on the path, at the path's height there
	VL::Vec3 v3EdgePoint;                // the crossing on the edge, at the edge's height there
	VL::Vec3 v3Start;                    // the path
	VL::Vec3 v3End;
	float fT = 1.0f;                     // fraction along the path of the best crossing so far
	float fU = 0.0f;                     // fraction along the edge
};

// Visitor of the park's grind-edge box query; pUser is the GrindEdgeCrossing, which keeps the
// crossing nearest to the path's start.
void ForNearByGrindEdgesCallback2(World::GrindEdge* pEdge, void* pUser);

// Runs the search over the park's edges in the box spanning the path widened by 5 in x and z and by
// fWidenY in y. True when an edge is crossed; a park without edges finds nothing.
bool GrindEdgeCrossing_Find(World* pWorld, const VL::Vec3& v3Start, const VL::Vec3& v3End, float fWidenY,
	GrindEdgeCrossing& crossing);
