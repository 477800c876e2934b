// The fingers on the board, through the scenario harness on its generated park: a deck finger on a
// rolling board, an end hold and its pop, a finger turning the deck in the air, and the hand's
// catch. For each: the CPU time of the board-control step alone (target below 10 us), of the whole
// play step with its two physics half steps (target below 140 us, so that seven steps fit a 1 ms
// frame budget), and, in a build with a sanitizer runtime, the heap allocations per step.
#include "board/DynamicObjectSkateboard.h"
#include "game/BoardControl.h"
#include "game/Game.h"
#include "platform/HeadlessGLContext.h"
#include "support/HeapCounter.h"
#include "support/scenario/Scenario.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{

constexpr ScenarioAction k_press = ScenarioAction::ePress;
constexpr ScenarioAction k_move = ScenarioAction::eMove;

struct Script
{
	VL::MFrame frame;
	VL::Vec3 v3Velocity;
	std::vector<ScenarioTouch> touches;
	int nFrames;        // frames the script runs before it starts again
	int nWarmFrames;    // frames before the step measured alone
};

VL::MFrame Flying()
{
	VL::MFrame frame = Scenario::Standing();
	frame.v3Translation.y = 40.0f;
	return frame;
}

Script DeckFinger()
{
	return {Scenario::Standing(), Scenario::Rolling(20.0f),
		{{2, 0, k_press, ScenarioTarget::Board(VL::Vec3(0.0f, -0.4f, 0.5f))},
			{30, 0, k_move, ScenarioTarget::Board(VL::Vec3(0.0f, -0.4f, 0.5f), VL::Vec2(40.0f, 0.0f))}},
		60, 10};
}

Script EndHoldAndPop()
{
	return {Scenario::Standing(), Scenario::Rolling(20.0f),
		{{2, 0, k_press, ScenarioTarget::Board(k_v3Tail)}, {8, 0, k_move, ScenarioTarget::Here()},
			{10, 0, k_move, ScenarioTarget::Board(k_v3Tail, VL::Vec2(0.0f, 300.0f))}},
		40, 6};
}

Script AirTurning()
{
	Script script{Flying(), VL::Vec3(), {{1, 0, k_press, ScenarioTarget::Board(VL::Vec3(0.0f, -0.4f, 1.0f))}}, 60, 12};
	for (int i = 0; i < 8; ++i)
		script.touches.push_back({4 + 6 * i, 0, k_move,
			ScenarioTarget::Board(VL::Vec3(), VL::Vec2(i % 2 ? 30.0f : -30.0f, i % 4 < 2 ? 30.0f : -30.0f))});
	return script;
}

Script GrabCatch()
{
	return {Flying(), VL::Vec3(),
		{{1, 0, k_press, ScenarioTarget::Board(VL::Vec3(), VL::Vec2(-250.0f, 50.0f))},
			{5, 0, k_move, ScenarioTarget::Board(VL::Vec3(), VL::Vec2(150.0f, 50.0f))}},
		40, 6};
}

bool StartScript(benchmark::State& state, Scenario& scenario, const Script& script)
{
	static HeadlessGLContext s_context;
	static const bool s_bContext = s_context.Initialise();
	if (!s_bContext || !s_context.MakeCurrent() || !scenario.Start())
	{
		state.SkipWithError("the scenario could not start");
		return false;
	}
	scenario.PlaceBoard(script.frame, script.v3Velocity);
	scenario.PlaceCamera();
	return true;
}

void ReportAllocations(benchmark::State& state, int nAllocations, int64_t nSteps)
{
	if (HeapCounter_Available() && nSteps > 0)
		state.counters["allocations_per_step"] = double(nAllocations) / double(nSteps);
}

// The board-control step alone, over the state the script has reached.
void ControlAlone(benchmark::State& state, Script (*pfnScript)())
{
	const Script script = pfnScript();
	Scenario scenario;
	if (!StartScript(state, scenario, script))
		return;
	scenario.Run(script.touches, script.nWarmFrames);
	HeapCounter_Start();
	for (auto _ : state)
	{
		BoardControl_RestorePendingInertia();
		benchmark::DoNotOptimize(BoardControl());
	}
	ReportAllocations(state, HeapCounter_Stop(), state.iterations());
}

// The whole play step: the script runs frame by frame and starts again at its end.
void WholeStep(benchmark::State& state, Script (*pfnScript)())
{
	const Script script = pfnScript();
	Scenario scenario;
	if (!StartScript(state, scenario, script))
		return;
	int nAllocations = 0;
	for (auto _ : state)
	{
		if (scenario.FrameCount() >= script.nFrames)
		{
			state.PauseTiming();
			nAllocations += HeapCounter_Stop();
			StartScript(state, scenario, script);
			state.ResumeTiming();
		}
		if (scenario.FrameCount() == 1)
			HeapCounter_Start();
		scenario.Frame(script.touches);
	}
	nAllocations += HeapCounter_Stop();
	ReportAllocations(state, nAllocations, state.iterations());
}

}

BENCHMARK_CAPTURE(ControlAlone, DeckFinger, DeckFinger)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ControlAlone, EndHoldAndPop, EndHoldAndPop)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ControlAlone, AirTurning, AirTurning)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ControlAlone, GrabCatch, GrabCatch)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(WholeStep, DeckFinger, DeckFinger)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(WholeStep, EndHoldAndPop, EndHoldAndPop)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(WholeStep, AirTurning, AirTurning)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(WholeStep, GrabCatch, GrabCatch)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
