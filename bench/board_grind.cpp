// The grind code of one play step while the board rides a rail: the detector's grind step, the lip
// lock-on for two fingers, the coping assist and the grind-edge hold of a finger. On a park of one
// rail and on a park of 10,000 edges of 2 units on a grid around the board (target: 20 us per step
// or less there), with the heap allocations per step in a build with a sanitizer runtime; and the
// nearest-edge query alone for box half sizes 1, 2, 4 and 5 on the grid.
#include "bench/support/BenchTarget.h"
#include "board/BoardContactRecords.h"
#include "board/DurorTouch.h"
#include "board/GrindLockOn.h"
#include "board/TrickState.h"
#include "game/control/BoardHooks.h"
#include "game/frame/Game.h"
#include "support/GrindScene.h"
#include "support/HeapCounter.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{

std::vector<World::GrindEdge> Rail()
{
	return {{0x1020000, VL::Vec3(0.0f, 0.0f, -5000.0f), VL::Vec3(0.0f, 0.0f, 5000.0f)}};
}

// 100 x 100 edges along x, 2 units long, 2 apart, centred on the board; the rail among them.
std::vector<World::GrindEdge> Grid()
{
	std::vector<World::GrindEdge> edges = Rail();
	for (int i = 0; i < 100; ++i)
		for (int j = 0; j < 100 && edges.size() < 10000; ++j)
		{
			const float x = -100.0f + 2.0f * float(i);
			const float z = -99.0f + 2.0f * float(j);
			edges.push_back({0x4000, VL::Vec3(x, 0.0f, z), VL::Vec3(x + 2.0f, 0.0f, z)});
		}
	return edges;
}

void GrindStep(benchmark::State& state, const std::vector<World::GrindEdge>& edges)
{
	GrindScene scene;
	scene.Edges(edges);
	GrindScene::Press(g_durorTouchPosFirst, 0, VL::Vec3(0.0f, 0.0f, 1.0f));
	GrindScene::Press(g_durorTouchPosSecond, 1, VL::Vec3(0.0f, 0.0f, -1.0f));
	g_game.nPlayTick = 1000;
	int nAllocations = 0;
	int nSteps = 0;
	for (auto _ : state)
	{
		state.PauseTiming();
		scene.Place(VL::Vec3(0.2f, 0.0f, 0.0f), VL::Vec3(0.0f, 0.0f, 15.0f));
		g_pnCollidedBottom[k_nBoardPartTruck0] = 0x80000100u;
		g_pnCollidedBottom[k_nBoardPartTruck1] = 0x80000100u;
		g_pnCollidedCount[k_nBoardPartTruck1] = 1;
		g_pv3CollidedPos[k_nBoardPartTruck1] = VL::Vec3(0.0f, -0.5f, -1.85f);
		g_pbCollided[k_nBoardPartWheel0 + 2] = true;
		++g_game.nPlayTick;
		const bool bCount = HeapCounter_Available();
		if (bCount)
			HeapCounter_Start();
		state.ResumeTiming();

		g_game.UpdateGrind();
		DoLipGrindLockOn(&g_durorTouchPosFirst, 1.0f);
		DoLipGrindLockOn(&g_durorTouchPosSecond, 1.0f);
		g_game.UpdateCopingGrindHack();
		VL::Vec3 w;
		VL::Vec3 T;
		benchmark::DoNotOptimize(BoardControl_GrindEdgeHold(g_durorTouchPosFirst, 0.01f, 0.02f, w, T));

		state.PauseTiming();
		if (bCount)
			nAllocations += HeapCounter_Stop();
		++nSteps;
		state.ResumeTiming();
	}
	state.counters["allocations_per_step"] = nSteps ? double(nAllocations) / nSteps : 0.0;
	state.counters["grind"] = g_grindState.eGrind;
}

void BM_GrindStepOnARail(benchmark::State& state)
{
	GrindStep(state, Rail());
}

void BM_GrindStepAmong10000Edges(benchmark::State& state)
{
	GrindStep(state, Grid());
}

void BM_NearestEdgeQuery(benchmark::State& state)
{
	GrindScene scene;
	scene.Edges(Grid());
	const float fHalf = float(state.range(0));
	int nFound = 0;
	float x = 0.0f;
	for (auto _ : state)
	{
		x = x > 50.0f ? -50.0f : x + 0.37f;
		nFound += GrindEdge_FindClosest(&scene.park, VL::Vec3(x, 0.3f, 0.5f * x), fHalf, fHalf * fHalf) != nullptr;
	}
	benchmark::DoNotOptimize(nFound);
}

}   // namespace

BENCHMARK(BM_GrindStepOnARail);
BENCHMARK(BM_GrindStepAmong10000Edges);
BENCHMARK(BM_NearestEdgeQuery)->Arg(1)->Arg(2)->Arg(4)->Arg(5);

// Each row with a stated target says whether it met it.
int main(int argc, char** argv)
{
	return BenchTimeTargets_Main(argc, argv,
		{{"BM_GrindStepOnARail", 20.0},
		{"BM_GrindStepAmong10000Edges", 20.0}});
}
