// The game's frame in play with the board rolling on a flat park: one frame of one fixed step, a
// long frame of the most steps one frame runs (7), and the board's half of a step alone. Reports
// CPU time and, in a build with a sanitizer runtime, the heap allocations, which must be none.
// Target: below 0.5 ms per step.
#include "board/DynamicObjectSkateboard.h"
#include "board/Skateboard.h"
#include "engine/Physics.h"
#include "engine/StaticObject.h"
#include "game/BoardContactCallback.h"
#include "game/Game.h"
#include "game/GameFrame.h"
#include "game/LoadScreen.h"
#include "game/TouchEffect.h"
#include "platform/HeadlessGLContext.h"
#include "support/GameWorld.h"
#include "support/HeapCounter.h"

#include <benchmark/benchmark.h>

namespace
{

// Half the side of the flat park; the board is put back to its start before it reaches the edge.
constexpr float k_fParkHalf = 1400.0f;
constexpr float k_fRollSpeed = 10.0f;

// The game's world with a flat park and the built-in board rolling across it, in play.
class FlatParkPlay
{
public:
	bool Initialise(benchmark::State& state)
	{
		static HeadlessGLContext s_context;
		static const bool s_bContext = s_context.Initialise();
		if (!s_bContext)
		{
			state.SkipWithError("no headless GL context");
			return false;
		}
		GameWorld_Create(Game_PreProcessCollisionCallBack);
		pGround = GameWorld_MakeGround(k_fParkHalf, 1);
		VL::Physics::s_pPhysics->AddStaticObject(pGround);
		if (!g_game.ReCreateSkateboard("") || !g_pSkateboard->IsComplete())
		{
			state.SkipWithError("the built-in board did not load");
			return false;
		}
		start.v3Translation = VL::Vec3(0.0f, 1.5f, -(k_fParkHalf - 100.0f));
		g_pDynamicObjectSkateboard->SetFrame(start);

		g_nFirstUpdate = 0;
		g_eGameMode = eGameModePlay;
		g_eGameType = eGameTypeFreeSkate;
		g_loadScreen.fAlpha = 0.0f;
		g_gameFrameTimes = GameFrameTimes();
		g_game.pTouchEffect = &effect;
		// Settled on its wheels before anything is measured.
		for (int n = 0; n < 125; ++n)
			g_game.StepAfterBoardControl(0.0f);
		return true;
	}

	~FlatParkPlay()
	{
		g_game.pTouchEffect = nullptr;
		if (VL::Physics* pWorld = VL::Physics::s_pPhysics)
		{
			if (g_pDynamicObjectSkateboard)
			{
				pWorld->RemoveDynamicObject(g_pDynamicObjectSkateboard);
				g_pDynamicObjectSkateboard->Release();
				g_pDynamicObjectSkateboard = nullptr;
			}
			if (pGround)
			{
				pWorld->RemoveStaticObject(pGround);
				pGround->Release();
			}
		}
		delete g_pSkateboard;
		g_pSkateboard = nullptr;
		GameWorld_Destroy();
	}

	// Keeps the board rolling at a steady speed inside the park.
	void KeepRolling(benchmark::State& state)
	{
		VL::DynamicObjectSkateboard* pBody = g_pDynamicObjectSkateboard;
		if (pBody->frame.v3Translation.z > k_fParkHalf - 100.0f)
		{
			state.PauseTiming();
			pBody->SetFrame(start);
			state.ResumeTiming();
		}
		pBody->v3Velocity.z = k_fRollSpeed;
	}

private:
	TouchEffect effect;
	VL::StaticObject* pGround = nullptr;
	VL::MFrame start;
};

void ReportCounts(benchmark::State& state, int32_t nSteps, int nAllocations)
{
	state.counters["steps/iteration"] = benchmark::Counter(double(nSteps), benchmark::Counter::kAvgIterations);
	if (HeapCounter_Available())
		state.counters["allocs/iteration"] = benchmark::Counter(double(nAllocations), benchmark::Counter::kAvgIterations);
	state.counters["wheels_on_ground"] = g_pDynamicObjectSkateboard ? g_pDynamicObjectSkateboard->nWheelsOnGround : 0;
}

void RunFrames(benchmark::State& state, int nMilliseconds)
{
	FlatParkPlay play;
	if (!play.Initialise(state))
		return;
	const int32_t nFirstTick = g_game.nPlayTick;
	HeapCounter_Start();
	for (auto _ : state)
	{
		play.KeepRolling(state);
		g_game.Update(nMilliseconds);
		benchmark::ClobberMemory();
	}
	const int nAllocations = HeapCounter_Stop();
	ReportCounts(state, g_game.nPlayTick - nFirstTick, nAllocations);
}

// 16 ms frames: one fixed step each.
void OneStepFrame(benchmark::State& state)
{
	RunFrames(state, 16);
}

// A frame capped at 0.128 s: seven fixed steps.
void SevenStepFrame(benchmark::State& state)
{
	RunFrames(state, 200);
}

// The board's half of a step: steering, the two half steps of the physics world, the clocks.
void BoardStep(benchmark::State& state)
{
	FlatParkPlay play;
	if (!play.Initialise(state))
		return;
	int32_t nSteps = 0;
	HeapCounter_Start();
	for (auto _ : state)
	{
		play.KeepRolling(state);
		g_game.StepAfterBoardControl(0.3f);
		++nSteps;
	}
	const int nAllocations = HeapCounter_Stop();
	ReportCounts(state, nSteps, nAllocations);
}

}

BENCHMARK(OneStepFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(SevenStepFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BoardStep)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
