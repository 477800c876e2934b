// Reading a park-sized collision mesh and a board-like compound back from their streams: what a
// park load or a board change pays for the shape reader's checks.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "engine/CollisionObjectAABBMesh.h"
#include "engine/CollisionObjectCapsule.h"
#include "engine/CollisionObjectCombo.h"
#include "engine/CollisionObjectSphere.h"
#include "media/MemorySerialiser.h"

namespace
{

// Saving and loading both pass this version, so the reader expects the layout that the writer
// produced.
VL::Version const k_current{VL::k_nShapeStreamVersion};

// A rolling height field of n x n quads, two triangles each.
VL::CollisionObjectAABBMesh* MakeTerrain(int n)
{
	auto* pMesh = new VL::CollisionObjectAABBMesh();
	const int nSide = n + 1;
	// Room for exactly what the loops add: n = 100 gives 101 x 101 = 10,201 vertices, 20,000
	// triangles and 60,000 polygon indices.
	pMesh->Initialise(nSide * nSide, 2 * n * n, 2 * n * n * 3);
	// Vertices go in row by row along x, which the index formula below depends on. Heights step
	// from 0 to 0.8: x = 1, z = 0 gives 7 % 5 = 2, so 0.4.
	for (int z = 0; z < nSide; ++z)
		for (int x = 0; x < nSide; ++x)
			pMesh->AddVertex(VL::Vec3(float(x), float((x * 7 + z * 3) % 5) * 0.2f, float(z)));
	for (int z = 0; z < n; ++z)
		for (int x = 0; x < n; ++x)
		{
			// With n = 100, the quad at x = 2, z = 1 has a = 103, so its triangles are 103, 104,
			// 204 and 104, 205, 204. They share the edge 104-204 and wind the same way round.
			const int a = z * nSide + x;
			int first[3] = {a, a + 1, a + nSide};
			int second[3] = {a + 1, a + nSide + 1, a + nSide};
			pMesh->AddPolygon(3, first, 0);
			pMesh->AddPolygon(3, second, 0);
		}
	pMesh->BuildTree();
	return pMesh;
}

std::vector<uint8_t> Save(VL::CollisionObject& shape)
{
	// A serialiser made without data collects what the shape writes; the load loops make theirs
	// over existing bytes to read instead. The bytes are returned by value and so outlive this
	// one.
	MemorySerialiser serialiser;
	shape.Serialise(serialiser, k_current);
	return serialiser.GetBytes();
}

void BM_LoadMesh(benchmark::State& state)
{
	VL::CollisionObjectAABBMesh* pMesh = MakeTerrain(int(state.range(0)));
	const std::vector<uint8_t> bytes = Save(*pMesh);
	pMesh->Release();
	for (auto _ : state)
	{
		// A new shape per round keeps loads independent, so the time includes creating and
		// releasing the shape as well as reading it.
		auto* pLoaded = new VL::CollisionObjectAABBMesh();
		MemorySerialiser serialiser(bytes.data(), bytes.size());
		benchmark::DoNotOptimize(pLoaded->Serialise(serialiser, k_current));
		pLoaded->Release();
	}
	state.counters["triangles"] = double(2 * state.range(0) * state.range(0));
}
BENCHMARK(BM_LoadMesh)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);

void BM_LoadCompound(benchmark::State& state)
{
	auto* pCombo = new VL::CollisionObjectCombo();
	for (int i = 0; i < 6; ++i)
	{
		VL::CollisionObjectSimple* pChild;
		// Odd i makes a sphere and even i a capsule, so the compound gets three of each and the
		// reader has to switch between child types.
		if (i % 2)
		{
			auto* pSphere = new VL::CollisionObjectSphere();
			pSphere->Set(VL::Vec3(float(i), 0, 0), 0.3f);
			pChild = pSphere;
		}
		else
		{
			auto* pCapsule = new VL::CollisionObjectCapsule();
			pCapsule->Set(VL::Vec3(-1, 0, float(i)), VL::Vec3(1, 0, float(i)), 0.2f);
			pChild = pCapsule;
		}
		pCombo->AddCollisionObject(pChild);
		// Drops the creator's reference; the compound keeps the child alive from here on.
		pChild->Release();
	}
	const std::vector<uint8_t> bytes = Save(*pCombo);
	pCombo->Release();
	for (auto _ : state)
	{
		auto* pLoaded = new VL::CollisionObjectCombo();
		MemorySerialiser serialiser(bytes.data(), bytes.size());
		benchmark::DoNotOptimize(pLoaded->Serialise(serialiser, k_current));
		pLoaded->Release();
	}
}
BENCHMARK(BM_LoadCompound);

}

BENCHMARK_MAIN();
