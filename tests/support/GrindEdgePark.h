#pragma once

#include <vector>

#include "engine/AABBTree.h"
#include "world/World.h"

// Gives a park (one made without a park file) the grind edges and their box tree, as the park
// loader builds them. The park frees both when it is destroyed.
inline void GrindEdgePark_Set(World& park, const std::vector<World::GrindEdge>& edges)
{
	delete park.pGrindEdgeTree;
	delete[] park.pGrindEdges;
	park.nGrindEdgeCount = int(edges.size());
	park.pGrindEdges = new World::GrindEdge[edges.size()];
	park.pGrindEdgeTree = new VL::AABBTree();
	park.pGrindEdgeTree->Initialise(int32_t(edges.size()));
	for (size_t i = 0; i < edges.size(); ++i)
	{
		park.pGrindEdges[i] = edges[i];
		park.pGrindEdgeTree->AddItem(&park.pGrindEdges[i],
			VL::AABB((edges[i].v3Start + edges[i].v3End) * 0.5f, VL::Abs(edges[i].v3End - edges[i].v3Start) * 0.5f));
	}
	park.pGrindEdgeTree->BuildTree();
}
