// The game's frame in play: one frame of one fixed step, and a long frame of the most steps one
// frame runs (7). Reports CPU time per frame and, in a build with a sanitizer runtime, the heap
// allocations per frame, which must be none.
#include "game/Game.h"
#include "game/GameFrame.h"
#include "game/LoadScreen.h"
#include "game/TouchEffect.h"
#include "support/HeapCounter.h"

#include <benchmark/benchmark.h>

namespace
{

void StartPlay(TouchEffect& effect)
{
	g_nFirstUpdate = 0;
	g_eGameMode = eGameModePlay;
	g_eGameType = eGameTypeFreeSkate;
	g_loadScreen.fAlpha = 0.0f;
	g_gameFrameTimes = GameFrameTimes();
	g_game.pTouchEffect = &effect;
}

void RunFrames(benchmark::State& state, int nMilliseconds)
{
	TouchEffect effect;
	StartPlay(effect);
	const int32_t nFirstTick = g_game.nPlayTick;
	HeapCounter_Start();
	for (auto _ : state)
	{
		g_game.Update(nMilliseconds);
		benchmark::ClobberMemory();
	}
	const int nAllocations = HeapCounter_Stop();
	state.counters["steps/frame"] =
		benchmark::Counter(double(g_game.nPlayTick - nFirstTick), benchmark::Counter::kAvgIterations);
	if (HeapCounter_Available())
		state.counters["allocs/frame"] = benchmark::Counter(double(nAllocations), benchmark::Counter::kAvgIterations);
	g_game.pTouchEffect = nullptr;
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

}

BENCHMARK(OneStepFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(SevenStepFrame)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
