// The board: its own step with four wheel rays on the ground, one play step's two world steps with
// the board rolling on flat ground (with the game's contact callback), and building the board
// model. Target: the board under 200 ms to build. Allocations per step are reported as counters
// (heap allocations through new in this program, and live engine allocations).
#include "bench/support/BenchTarget.h"
#include "bench/BenchSupport.h"
#include "bench/support/CountingAllocator.h"
#include "board/BoardCollisionShape.h"
#include "board/BoardContactRecords.h"
#include "board/DynamicObjectSkateboard.h"
#include "board/Skateboard.h"
#include "engine/Allocation.h"
#include "engine/Physics.h"
#include "engine/StaticObject.h"
#include "game/control/BoardContactCallback.h"
#include "support/GameWorld.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace
{

// The shipped board's wheels (board space, game units) and its deck points.
void ShippedWheels(VL::Vec3 (&centres)[4], float (&radii)[4])
{
	const float x[4] = {0.9f, -0.9f, 0.9f, -0.9f};
	const float z[4] = {1.85f, 1.85f, -1.85f, -1.85f};
	for (int i = 0; i < 4; ++i)
	{
		centres[i] = VL::Vec3(x[i], -0.73f, z[i]);
		radii[i] = 0.27f;
	}
}

VL::DynamicObjectSkateboard* MakeBoard()
{
	VL::Vec3 centres[4];
	float radii[4];
	ShippedWheels(centres, radii);
	VL::Vec3 points[18];
	BoardCollisionShape_ReadPoints(nullptr, points);
	return DynamicObjectSkateboard_Create(centres, radii, points, 1.0f);
}

}


static void BM_BoardUpdateFourRays(benchmark::State& state)
{
	VL::DynamicObjectSkateboard* pBoard = MakeBoard();
	pBoard->v3Velocity = VL::Vec3(0.5f, 0.0f, 10.0f);
	pBoard->fSteerInput = 0.3f;
	for (auto _ : state)
	{
		for (int i = 0; i < 4; ++i)
		{
			VL::Vec3 v3Point = pBoard->wheels[i].v3Centre - VL::Vec3(0.0f, 0.27f, 0.0f);
			pBoard->AddLineCollision(i, nullptr, nullptr, 0, 0.65f, v3Point, VL::Vec3(0.0f, 1.0f, 0.0f));
		}
		pBoard->v3Velocity = VL::Vec3(0.5f, 0.0f, 10.0f);
		pBoard->Update(0.008f);
		benchmark::DoNotOptimize(pBoard->v3Velocity);
	}
	pBoard->Release();
}
BENCHMARK(BM_BoardUpdateFourRays);

static void BM_PlayStepRollingOnFlatGround(benchmark::State& state)
{
	VL::Physics* pWorld = GameWorld_Create(Game_PreProcessCollisionCallBack);
	VL::StaticObject* pGround = GameWorld_MakeGround(1400.0f, 1);
	pWorld->AddStaticObject(pGround);
	g_pDynamicObjectSkateboard = MakeBoard();
	VL::DynamicObjectSkateboard* pBoard = g_pDynamicObjectSkateboard;
	pWorld->AddDynamicObject(pBoard, true);
	pBoard->fFriction = 0.1f;
	pBoard->Clear();
	VL::MFrame frame;
	frame.v3Translation = VL::Vec3(0.0f, 1.0f, -1000.0f);
	pBoard->SetFrame(frame);
	for (int n = 0; n < 100; ++n)
		pWorld->Update(0.008f);

	uint64_t nNews = 0;
	long nEngine = 0;
	long nSteps = 0;
	for (auto _ : state)
	{
		// Keep it rolling at a steady speed inside the ground.
		if (pBoard->frame.v3Translation.z > 1000.0f)
		{
			state.PauseTiming();
			pBoard->SetFrame(frame);
			state.ResumeTiming();
		}
		pBoard->v3Velocity.z = 10.0f;
		const uint64_t nNewsBefore = CountingAllocator_Count();
		const int nEngineBefore = VL::s_nNumAllocationsUnFreed;
		BoardContactRecords_Clear();
		pWorld->Update(0.008f);
		pWorld->Update(0.008f);
		nNews += CountingAllocator_Count() - nNewsBefore;
		nEngine += VL::s_nNumAllocationsUnFreed - nEngineBefore;
		++nSteps;
	}
	state.counters["heap_allocations_per_step"] = nSteps ? double(nNews) / double(nSteps) : 0.0;
	state.counters["engine_allocations_per_step"] = nSteps ? double(nEngine) / double(nSteps) : 0.0;
	state.counters["wheels_on_ground"] = pBoard->nWheelsOnGround;

	pWorld->RemoveDynamicObject(pBoard);
	pBoard->Release();
	g_pDynamicObjectSkateboard = nullptr;
	pWorld->RemoveStaticObject(pGround);
	pGround->Release();
	GameWorld_Destroy();
}
BENCHMARK(BM_PlayStepRollingOnFlatGround);

// Twelve software PVRTC decodes of the surface textures dominate; then the shader compiles of the
// first board (cached afterwards) and the wear targets.
static void BM_BoardConstruction(benchmark::State& state)
{
	if (!BenchSupport_GLContext(state))
		return;
	for (auto _ : state)
	{
		Skateboard board(nullptr, 4);
		if (!board.IsComplete())
		{
			state.SkipWithError("the board's files are missing (build the content first)");
			break;
		}
	}
}
BENCHMARK(BM_BoardConstruction)->Unit(benchmark::kMillisecond);

// Each row with a stated target says whether it met it.
int main(int argc, char** argv)
{
	return BenchTimeTargets_Main(argc, argv,
		{{"BM_BoardConstruction", 200000.0}});
}
