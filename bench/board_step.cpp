// The fingers on the board, through the scenario harness on its generated park: a deck finger on a
// rolling board, an end hold and its pop, a finger turning the deck in the air, and the hand's
// catch. For each: the CPU time of the board-control step alone (target below 10 us), of the whole
// play step with its two physics half steps (target below 140 us, so that seven steps fit a 1 ms
// frame budget), and, in a build with a sanitizer runtime, the heap allocations per step.
//
// The trick detector on the same park: one air-tracking step; one evaluation that classifies a
// kickflip, scores it and lands the combo; the fingers and the detector together on the states of
// the named-trick touch scripts (target below 20 us a step); and the trick steps of a play step
// (recent-trick ageing, flow, detector) with and without a manual, a wall ride, a gap search and a
// flow run all active (the held tricks, gap and flow add at most 5 us a step).
#include "bench/support/BenchTarget.h"
#include "bench/BenchSupport.h"
#include "board/ComboState.h"
#include "board/DynamicObjectSkateboard.h"
#include "board/RecentTricks.h"
#include "board/TrickState.h"
#include "game/control/BoardControl.h"
#include "game/frame/Game.h"
#include "game/frame/GameFrame.h"
#include "game/frame/GameStep.h"
#include "game/progress/Stats.h"
#include "game/tricks/TrickFlow.h"
#include "support/HeapCounter.h"
#include "support/scenario/Scenario.h"
#include "support/scenario/ScenarioPark.h"
#include "world/WorldInfo.h"

#include <benchmark/benchmark.h>

#include <time.h>

#include <string>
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
	if (!BenchSupport_GLContext(state))
		return false;
	if (!scenario.Start())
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

double ThreadSeconds()
{
	timespec now;
	clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
	return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

constexpr float k_fTwoPi = 6.2831853f;

// One air-tracking step of a board thrown up and turning; the board is not stepped, so the detector
// tracks on.
void DetectorAirTracking(benchmark::State& state)
{
	Scenario scenario;
	if (!StartScript(state, scenario, {Flying(), VL::Vec3(), {}, 1, 1}))
		return;
	scenario.Run({}, 2);
	// Nose up, so that the heading is measured too.
	const float c = 0.95f, s = 0.31224990f;
	const VL::MFrame frame(VL::Mat33(VL::Vec3(-1.0f, 0.0f, 0.0f), VL::Vec3(0.0f, c, s), VL::Vec3(0.0f, s, -c)),
		scenario.Body().frame.v3Translation);
	scenario.PlaceBoard(frame, VL::Vec3(0.0f, 5.0f, -20.0f), VL::Vec3(0.0f, 3.0f, -10.0f));
	TrickState_Reset();
	g_eTrickStart = 1;
	g_nNumWheelsOnGround = 0;
	g_nWhichWheelsOnGround = 0;
	g_bCollisionOccured = false;
	for (int i = 0; i < 20; ++i)
		g_game.UpdateDurorBoardTrickDetector();
	HeapCounter_Start();
	for (auto _ : state)
		g_game.UpdateDurorBoardTrickDetector();
	ReportAllocations(state, HeapCounter_Stop(), state.iterations());
	state.counters["stunt_steps"] = double(g_nInAirStuntCounter);
}

// A kickflip's landing: the board down on four wheels after 40 air steps with a full flip, so that
// the step classifies, scores and lands the combo. The trick records are put back before each.
void DetectorEvaluation(benchmark::State& state)
{
	Scenario scenario;
	if (!StartScript(state, scenario, {Scenario::Standing(), Scenario::Rolling(20.0f), {}, 1, 1}))
		return;
	scenario.Run({}, 3);
	// A first landing would save the statistics.
	g_stats.abTrickLanded[0] = 1;
	int32_t nLanded = 0;
	for (auto _ : state)
	{
		TrickState_Reset();
		TrickFlow_Reset();
		g_game.nQueuedHighScores = 0;
		g_trickDetectorStatics.bFirst = true;
		g_eTrickStart = 1;
		g_nInAirStuntCounter = 40;
		s_nTrickTime = 40;
		g_flipTrickTracker.fFlipAngle = -k_fTwoPi;
		g_nNumWheelsOnGround = 4;
		g_nWhichWheelsOnGround = 0xf;
		g_bCollisionOccured = false;
		const int32_t nScore = g_nScore;
		const double fStart = ThreadSeconds();
		g_game.UpdateDurorBoardTrickDetector();
		state.SetIterationTime(ThreadSeconds() - fStart);
		nLanded += g_nScore > nScore ? 1 : 0;
	}
	state.counters["landed"] = benchmark::Counter(double(nLanded), benchmark::Counter::kAvgIterations);
}

// The fingers and the detector of one play step, on the states a named-trick script passes
// through: each sample plays the script from the start up to its frame, then the step's lead-in,
// then the two timed.
void ControlAndDetector(benchmark::State& state, const char* szScript)
{
	std::vector<ScenarioTouch> touches;
	std::string sError;
	if (!Scenario_ReadTouchScript(std::string(ZEMBRA_SOURCE_DIR "/tests/game/touches/") + szScript, &touches, &sError))
	{
		state.SkipWithError(sError.c_str());
		return;
	}
	constexpr int k_nFrames = 120;
	int nSample = 0;
	int nAllocations = 0;
	for (auto _ : state)
	{
		Scenario scenario;
		if (!StartScript(state, scenario, {Scenario::Standing(), Scenario::Rolling(20.0f), {}, 1, 1}))
			return;
		// Sampled evenly over the script.
		scenario.Run(touches, (nSample++ * 7) % k_nFrames);
		BoardControl_CountFingerFrames();
		++g_game.nPlayTick;
		Tricks_AgeRecentBuffer();
		TrickFlow_Update(0.016f);
		BoardControl_RestorePendingInertia();
		HeapCounter_Start();
		const double fStart = ThreadSeconds();
		g_game.UpdateDurorBoardTrickDetector();
		benchmark::DoNotOptimize(BoardControl());
		state.SetIterationTime(ThreadSeconds() - fStart);
		nAllocations += HeapCounter_Stop();
	}
	ReportAllocations(state, nAllocations, state.iterations());
}

// The trick steps of a play step on a board rolling on its back wheels: with bActive, a registered
// manual, a wall ride counting its steps off the wall, a gap search landing from 1_A into 1_B (a
// gap already known, so nothing is saved) and a flow run; without, none of them.
void TrickSteps(benchmark::State& state, bool bActive)
{
	Scenario scenario;
	if (!StartScript(state, scenario, {Scenario::Standing(), Scenario::Rolling(20.0f), {}, 1, 1}))
		return;
	scenario.Run({}, 3);
	g_eCurrentWorld = 0;
	g_pGapList = g_pWorldInfo[0].pGapList;
	g_nNumGaps = WorldInfo_CountGaps(g_pGapList);
	g_stats.Initialise();
	if (g_stats.aWorld[0].nGapCount > 0 && g_stats.aWorld[0].pnGapLanded)
		g_stats.aWorld[0].pnGapLanded[0] = 1;
	VL::MFrame takeOff = Scenario::Standing();
	takeOff.v3Translation = k_aScenarioVolumes[0].v3Centre;
	VL::MFrame landing = Scenario::Standing();
	landing.v3Translation = k_aScenarioVolumes[1].v3Centre;
	scenario.PlaceBoard(landing, Scenario::Rolling(20.0f));
	int nAllocations = 0;
	HeapCounter_Start();
	for (auto _ : state)
	{
		TrickState_Reset();
		TrickFlow_Reset();
		g_nNumWheelsOnGround = 2;
		g_nWhichWheelsOnGround = 0xc;
		g_bCollisionOccured = false;
		g_bLookingForGap = false;
		if (bActive)
		{
			s_nTrickTime = 60;
			g_manualState.nManualSteps = 40;
			g_manualState.nThreshold = 32;
			g_manualState.eManualPhase = 2;
			g_wallRideState.nWallSteps = 14;
			g_wallRideState.nWallOffSteps = 3;
			g_wallRideState.nWallQuality = 9;
			g_bLookingForGap = true;
			g_transformLookingForGapStart = takeOff;
			g_trickFlow.bActive = 1;
			g_trickFlow.fFlowTime = 5.0f;
			g_trickFlow.fMultiplier = 2.0f;
			g_trickFlow.nFlowScore = 500;
		}
		const double fStart = ThreadSeconds();
		Tricks_AgeRecentBuffer();
		TrickFlow_Update(0.016f);
		g_game.UpdateDurorBoardTrickDetector();
		state.SetIterationTime(ThreadSeconds() - fStart);
	}
	nAllocations = HeapCounter_Stop();
	ReportAllocations(state, nAllocations, state.iterations());
	g_pGapList = nullptr;
	g_nNumGaps = 0;
}

}

BENCHMARK(DetectorAirTracking)->Unit(benchmark::kMicrosecond);
BENCHMARK(DetectorEvaluation)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ControlAndDetector, Ollie, "ollie.txt")->UseManualTime()->Iterations(40)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ControlAndDetector, Nollie, "nollie.txt")->UseManualTime()->Iterations(40)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ControlAndDetector, PopShoveIt, "pop-shove-it.txt")->UseManualTime()->Iterations(40)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ControlAndDetector, Kickflip, "kickflip.txt")->UseManualTime()->Iterations(40)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ControlAndDetector, Heelflip, "heelflip.txt")->UseManualTime()->Iterations(40)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ControlAndDetector, NollieKickflip, "nollie-kickflip.txt")->UseManualTime()->Iterations(40)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(TrickSteps, Plain, false)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(TrickSteps, HeldTricksGapAndFlow, true)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ControlAlone, DeckFinger, DeckFinger)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ControlAlone, EndHoldAndPop, EndHoldAndPop)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ControlAlone, AirTurning, AirTurning)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ControlAlone, GrabCatch, GrabCatch)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(WholeStep, DeckFinger, DeckFinger)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(WholeStep, EndHoldAndPop, EndHoldAndPop)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(WholeStep, AirTurning, AirTurning)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(WholeStep, GrabCatch, GrabCatch)->Unit(benchmark::kMicrosecond);

// Each row with a stated target says whether it met it.
int main(int argc, char** argv)
{
	return BenchTimeTargets_Main(argc, argv,
		{{"ControlAlone", 10.0},
		{"WholeStep", 140.0},
		{"ControlAndDetector", 20.0, true}});
}
