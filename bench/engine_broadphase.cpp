// Octree broad-phase rates with the game's settings: adding, moving, removing and querying bodies.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "engine/CollisionOctree.h"

namespace
{

// A body whose single box answers the position, world box and local box queries alike. The getters
// return references into the item, and the benchmarks hand the items themselves to the octree, so
// the vector that owns them must not grow or move while they are in it.
struct BenchItem : VL::SpaceDivisionObject
{
	VL::AABB box;

	VL::Vec3 const& GetCollisionGridWorldPos() const override { return box.v3Centre; }
	VL::AABB const& GetCollisionGridWorldAABB() const override { return box; }
	VL::AABB const& GetCollisionGridGetLocalAABB() const override { return box; }
	void* GetSpaceDivisionNodeMemory() override { return nullptr; }
	int GetSpaceDivisionNodeMemorySize() override { return 0; }
};

// Bodies about the board's size, spread over a park-sized area near the ground.
std::vector<BenchItem> MakeItems(int nCount)
{
	// The seed is fixed so that repeated runs of one build measure the same layout. The draws are
	// function arguments, whose order of evaluation the language leaves open, so another compiler
	// may place the bodies differently.
	std::mt19937 random(99);
	std::uniform_real_distribution<float> across(-300.0f, 300.0f), up(0.0f, 20.0f), size(0.2f, 1.0f);
	std::vector<BenchItem> items(static_cast<size_t>(nCount));
	for (BenchItem& item : items)
		item.box = VL::AABB(VL::Vec3(across(random), up(random), across(random)), VL::Vec3(size(random), size(random) * 0.3f, size(random)));
	return items;
}

VL::CollisionOctree* MakeOctree()
{
	// The same numbers as the world settings in the solver benchmark: half extent 1500, cell size
	// 1 and 262144 for the memory. The caller deletes the octree.
	return new VL::CollisionOctree(VL::Vec3(0, 0, 0), VL::Vec3(1500, 1500, 1500), 1.0f, 262144);
}

void CountCandidate(VL::SpaceDivisionObject&, void* pUser)
{
	++*static_cast<int*>(pUser);
}

void BM_AddRemove(benchmark::State& state)
{
	std::vector<BenchItem> items = MakeItems(int(state.range(0)));
	VL::CollisionOctree* pOctree = MakeOctree();
	// Each round fills the octree and empties it again, so the next round starts from the same
	// state and nothing is left inside at the delete.
	for (auto _ : state)
	{
		for (BenchItem& item : items)
			pOctree->Add(item);
		for (BenchItem& item : items)
			pOctree->Remove(item);
	}
	// Adding and removing count separately: 1000 bodies make 2000 items per round.
	state.SetItemsProcessed(state.iterations() * int64_t(items.size()) * 2);
	delete pOctree;
}

void BM_Move(benchmark::State& state)
{
	std::vector<BenchItem> items = MakeItems(int(state.range(0)));
	VL::CollisionOctree* pOctree = MakeOctree();
	for (BenchItem& item : items)
		pOctree->Add(item);
	float fStep = 0.05f;
	for (auto _ : state)
	{
		// One simulation step of motion: every body moves a little and is added again.
		for (BenchItem& item : items)
		{
			item.box.v3Centre.x += fStep;
			// There is no Remove first: the body is still in the octree, and this call with its
			// changed box is the move being measured.
			pOctree->Add(item);
		}
		// Reversing the step keeps the bodies from drifting out of their area: a body at x = 10
		// goes to 10.05, then back to about 10, however many rounds run.
		fStep = -fStep;
	}
	state.SetItemsProcessed(state.iterations() * int64_t(items.size()));
	for (BenchItem& item : items)
		pOctree->Remove(item);
	delete pOctree;
}

void BM_BoxQuery(benchmark::State& state)
{
	std::vector<BenchItem> items = MakeItems(int(state.range(0)));
	VL::CollisionOctree* pOctree = MakeOctree();
	for (BenchItem& item : items)
		pOctree->Add(item);
	int nCandidates = 0;
	size_t n = 0;
	for (auto _ : state)
	{
		// Querying with the boxes of bodies already in the octree aims the queries at occupied
		// places instead of empty space.
		pOctree->ForAllIntersections(items[n].box, CountCandidate, &nCandidates);
		n = (n + 1) % items.size();
	}
	benchmark::DoNotOptimize(nCandidates);
	state.SetItemsProcessed(state.iterations());
	// The count runs over all rounds, so this is the average per query: 3000 candidates in 1000
	// rounds give 3.
	state.counters["candidates"] = benchmark::Counter(double(nCandidates) / double(state.iterations()));
	for (BenchItem& item : items)
		pOctree->Remove(item);
	delete pOctree;
}

void BM_SegmentQuery(benchmark::State& state)
{
	std::vector<BenchItem> items = MakeItems(int(state.range(0)));
	VL::CollisionOctree* pOctree = MakeOctree();
	for (BenchItem& item : items)
		pOctree->Add(item);
	int nCandidates = 0;
	size_t n = 0;
	for (auto _ : state)
	{
		// A camera ray: from above a body down through it.
		VL::Vec3 v3Target = items[n].box.v3Centre;
		// The offset (3, 8, 3) makes a steep segment about 9.06 long, the root of 82, ending at
		// the body's centre.
		pOctree->ForAllIntersectionsWithLineSegment(v3Target + VL::Vec3(3, 8, 3), v3Target, CountCandidate, &nCandidates);
		n = (n + 1) % items.size();
	}
	benchmark::DoNotOptimize(nCandidates);
	state.SetItemsProcessed(state.iterations());
	for (BenchItem& item : items)
		pOctree->Remove(item);
	delete pOctree;
}

}

BENCHMARK(BM_AddRemove)->Arg(1000)->Arg(10000);
BENCHMARK(BM_Move)->Arg(1000)->Arg(10000);
BENCHMARK(BM_BoxQuery)->Arg(1000)->Arg(10000);
BENCHMARK(BM_SegmentQuery)->Arg(1000)->Arg(10000);
BENCHMARK_MAIN();
