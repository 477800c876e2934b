// Box tree and static mesh speeds: building a tree of 100,000 boxes, box and segment queries against
// it, and line tests against a 100 x 100 quad height field (20,000 triangles).
#include "engine/AABBTree.h"
#include "engine/Collision.h"
#include "engine/CollisionObjectAABBMesh.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{

using VL::AABB;
using VL::AABBTree;
using VL::Vec3;

// Spread through a cube 1000 m wide, this leaves 10,000 cubic metres per box. A 20 m query box
// covers 8000, so on average it holds less than one box centre.
constexpr int k_nBoxes = 100000;
constexpr float k_fWorld = 500.0f;  // boxes lie in [-k_fWorld, k_fWorld] on every axis

std::vector<AABB> MakeBoxes()
{
	std::mt19937 random(7);
	std::uniform_real_distribution<float> position(-k_fWorld, k_fWorld);
	std::uniform_real_distribution<float> size(0.2f, 3.0f);
	std::vector<AABB> boxes;
	boxes.reserve(k_nBoxes);
	for (int i = 0; i < k_nBoxes; ++i)
		boxes.push_back(AABB(Vec3(position(random), position(random), position(random)),
			Vec3(size(random), size(random), size(random))));
	return boxes;
}

void BuildTree(AABBTree& tree, std::vector<AABB> const& boxes)
{
	// The order matters: Initialise gets the item count, the items are added, and BuildTree then
	// makes the tree that the queries walk.
	tree.Initialise((int32_t)boxes.size());
	// Each item carries the address of its box in the caller's vector, so the vector must stay
	// unchanged while the tree is in use. The cast is there because AddItem takes a non-const
	// pointer; nothing here writes through it.
	for (size_t i = 0; i < boxes.size(); ++i)
		tree.AddItem(const_cast<AABB*>(&boxes[i]), boxes[i]);
	tree.BuildTree();
}

void CountCallback(AABBTree::Item*, void* pUser)
{
	++*static_cast<int64_t*>(pUser);
}

void BM_TreeBuild(benchmark::State& state)
{
	std::vector<AABB> boxes = MakeBoxes();
	for (auto _ : state)
	{
		// The tree lives inside the loop, so the time covers initialising, inserting, building and
		// destroying it. The boxes are made once, outside the timing.
		AABBTree tree;
		BuildTree(tree, boxes);
		benchmark::DoNotOptimize(tree.nRoot);
	}
	state.SetItemsProcessed(state.iterations() * k_nBoxes);
	state.SetLabel("items: boxes inserted");
}
BENCHMARK(BM_TreeBuild)->Unit(benchmark::kMillisecond);

void BM_TreeBoxQuery(benchmark::State& state)
{
	std::vector<AABB> boxes = MakeBoxes();
	AABBTree tree;
	BuildTree(tree, boxes);
	std::mt19937 random(11);
	std::uniform_real_distribution<float> position(-k_fWorld, k_fWorld);
	// Queries are drawn beforehand to keep random number generation out of the measured loop.
	std::vector<AABB> queries;
	for (int i = 0; i < 1024; ++i)
		queries.push_back(AABB(Vec3(position(random), position(random), position(random)), Vec3(10, 10, 10)));
	int64_t nFound = 0;
	size_t n = 0;
	for (auto _ : state)
	{
		// The mask works because there are 1024 queries, a power of two: n = 1023 takes the last
		// and n = 1024 wraps to 0. Change the count and the mask together.
		tree.ParseAABBTree(queries[n++ & 1023], CountCallback, &nFound);
	}
	state.SetItemsProcessed(state.iterations());
	state.counters["found per query"] = (double)nFound / (double)state.iterations();
	state.SetLabel("items: queries (20 m boxes)");
}
BENCHMARK(BM_TreeBoxQuery);

void BM_TreeSegmentQuery(benchmark::State& state)
{
	std::vector<AABB> boxes = MakeBoxes();
	AABBTree tree;
	BuildTree(tree, boxes);
	std::mt19937 random(13);
	std::uniform_real_distribution<float> position(-k_fWorld, k_fWorld);
	std::uniform_real_distribution<float> component(-1.0f, 1.0f);
	struct Segment
	{
		Vec3 v3Start;
		Vec3 v3Direction;
	};
	std::vector<Segment> segments;
	for (int i = 0; i < 1024; ++i)
	{
		Vec3 v3Direction(component(random), component(random), component(random));
		// The length is passed to the query separately, so the direction must be a unit vector for
		// the benchmark's argument to mean metres.
		v3Direction.Normalise();
		segments.push_back({Vec3(position(random), position(random), position(random)), v3Direction});
	}
	float fLength = (float)state.range(0);
	int64_t nFound = 0;
	size_t n = 0;
	for (auto _ : state)
	{
		Segment const& s = segments[n++ & 1023];
		tree.ParseAABBTreeLine(s.v3Start, s.v3Direction, fLength, CountCallback, &nFound);
	}
	state.SetItemsProcessed(state.iterations());
	state.counters["found per query"] = (double)nFound / (double)state.iterations();
	state.SetLabel("items: queries (segment length in m as argument)");
}
BENCHMARK(BM_TreeSegmentQuery)->Arg(10)->Arg(100);

void BuildHeightField(VL::CollisionObjectAABBMesh& mesh)
{
	constexpr int k_nCells = 100;
	constexpr int k_nSide = k_nCells + 1;
	// That is 10,201 vertices, 20,000 triangles and 60,000 polygon indices.
	mesh.Initialise(k_nSide * k_nSide, 2 * k_nCells * k_nCells, 6 * k_nCells * k_nCells);
	for (int j = 0; j < k_nSide; ++j)
	{
		for (int i = 0; i < k_nSide; ++i)
		{
			// Heights stay within -0.5 and 0.5, well below the height of 5 where the line tests
			// start.
			float fHeight = 0.5f * std::sin(0.3f * (float)i) * std::cos(0.2f * (float)j);
			mesh.AddVertex(Vec3((float)i, fHeight, (float)j));
		}
	}
	for (int j = 0; j < k_nCells; ++j)
	{
		for (int i = 0; i < k_nCells; ++i)
		{
			// Vertices were added row by row along i, so the cell i = 2, j = 1 has v00 = 103, v10
			// = 104, v01 = 204 and v11 = 205. Both triangles share the edge v10-v01 and wind the
			// same way.
			int v00 = j * k_nSide + i, v10 = v00 + 1, v01 = v00 + k_nSide, v11 = v01 + 1;
			int first[3] = {v00, v10, v01};
			int second[3] = {v10, v11, v01};
			mesh.AddPolygon(3, first, 1);
			mesh.AddPolygon(3, second, 1);
		}
	}
	mesh.BuildTree();
}

// Argument 0: vertical segments (the box query); 1: slanted ones (the tree walk).
void BM_MeshLineTest(benchmark::State& state)
{
	VL::CollisionObjectAABBMesh* pMesh = new VL::CollisionObjectAABBMesh();
	BuildHeightField(*pMesh);
	std::mt19937 random(17);
	// The margin of 5 keeps slanted segments over the mesh, which spans 0 to 100: falling from 5
	// to -0.5 moves them sideways by at most 5.5 x 0.6 = 3.3 on an axis.
	std::uniform_real_distribution<float> position(5.0f, 95.0f);
	std::uniform_real_distribution<float> component(-0.6f, 0.6f);
	struct Segment
	{
		Vec3 v3Start;
		Vec3 v3Direction;
	};
	std::vector<Segment> segments;
	for (int i = 0; i < 1024; ++i)
	{
		Vec3 v3Direction(0, -1, 0);
		if (state.range(0) == 1)
			v3Direction = Vec3(component(random), -1.0f, component(random)).GetNormalised();
		segments.push_back({Vec3(position(random), 5.0f, position(random)), v3Direction});
	}
	int64_t nHits = 0;
	size_t n = 0;
	for (auto _ : state)
	{
		Segment const& s = segments[n++ & 1023];
		// A new result per test, with the fraction at 1 for the full length, keeps one segment's
		// hit from affecting the next.
		VL::Collision result;
		result.fFraction = 1.0f;
		// Length 10 is enough for the steepest slant too: with both components at 0.6 the segment
		// still drops about 7.6, more than the 5.5 down to the lowest ground.
		nHits += pMesh->TestLineForCollision(s.v3Start, s.v3Direction, 10.0f, result) ? 1 : 0;
	}
	state.SetItemsProcessed(state.iterations());
	state.counters["hit ratio"] = (double)nHits / (double)state.iterations();
	state.SetLabel(state.range(0) == 0 ? "items: vertical line tests" : "items: slanted line tests");
	pMesh->Release();
}
BENCHMARK(BM_MeshLineTest)->Arg(0)->Arg(1);

} // namespace

BENCHMARK_MAIN();
