// The staged start-up as the game runs it on the first park: Game::Initialise, then one
// Game::InitialiseUpdate a frame until play. Reports the CPU time of each state (the longest call of
// the state and, for the park-loading state, the sum of its steps), the calls each state took, and
// the time of each batch of the samples state. Target: every call of every state, park-loading steps
// included, at most 33 ms (a frame at 30 Hz); the row says whether the run met it.
//
// The first start-up of the process is also reported on its own (stateN_cold_ms, thread CPU,
// stateN_cold_wall_ms, and stateN_cold_faults, the most page faults of one call: first touches of
// memory, what a busy machine makes dearest): it alone meets the driver's first compiles and the process's fresh pages, as
// a player's start does; a row's cold figures are a player's only when it runs first or alone
// (--benchmark_filter). The rows: the device's language, and Japanese (japanese:1), whose UI font
// is the CJK one. The park-loading calls that compiled a program (the park's shader variants)
// are reported apart (compile_longest_ms, cold). Cold compiles need the driver's own disk cache off:
// the program turns it off unless MESA_SHADER_CACHE_DIR or MESA_SHADER_CACHE_DISABLE is set. For
// timing runs, pin it to a core the other work leaves alone (taskset -c 1) and note the load average.
//
// With ZEMBRA_STARTUP_CALLS set, every call of the first start-up is listed on stderr (state, its
// step, thread CPU, wall time, page faults), to find which call of a state is the long one.
//
// Runs from the build folder, whose res/ is the bundle; the documents folder is a private one.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include <sys/resource.h>

#include "bench/BenchSupport.h"
#include "bench/support/BenchTarget.h"
#include "game/frame/Game.h"
#include "game/frame/GameFrame.h"
#include "media/Shader.h"
#include "platform/Folders.h"

#include <benchmark/benchmark.h>

namespace
{

double WallMs()
{
	return BenchSupport_ClockMs(CLOCK_MONOTONIC);
}

long ThreadFaults()
{
	rusage usage{};
	getrusage(RUSAGE_THREAD, &usage);
	return usage.ru_minflt + usage.ru_majflt;
}

// A private documents folder and the build's resources; the game at 640 x 960 without sound.
class StartUpBench
{
public:
	bool Initialise(benchmark::State& state)
	{
		if (!BenchSupport_GLContext(state))
			return false;
		if (!std::filesystem::exists("res/skatepark.bin"))
		{
			state.SkipWithError("run from the build folder: res/skatepark.bin not found");
			return false;
		}
		setenv("SDL_AUDIODRIVER", "dummy", 0);
		if (!folders.Initialise(state))
			return false;
		g_game.nFramebufferWidth = 640;
		g_game.nFramebufferHeight = 960;
		return true;
	}

	BenchFolders folders;
};

// The language the player's device gives the game, for the UI font: a row's argument 1 asks for
// Japanese (the CJK font, two large atlas pictures and a fallback face), 0 leaves the device's.
class DeviceLanguage
{
public:
	explicit DeviceLanguage(bool bJapanese)
	{
		if (const char* szBefore = std::getenv("LANGUAGE"))
		{
			sBefore = szBefore;
			bHadOne = true;
		}
		if (bJapanese)
			setenv("LANGUAGE", "ja", 1);
	}
	~DeviceLanguage()
	{
		if (bHadOne)
			setenv("LANGUAGE", sBefore.c_str(), 1);
		else
			unsetenv("LANGUAGE");
	}
	DeviceLanguage(const DeviceLanguage&) = delete;
	DeviceLanguage& operator=(const DeviceLanguage&) = delete;

private:
	std::string sBefore;
	bool bHadOne = false;
};

void BM_StartUpStates(benchmark::State& state)
{
	StartUpBench bench;
	if (!bench.Initialise(state))
		return;
	const DeviceLanguage language(state.range(0) == 1);
	double afLongestMs[k_nStartUpStates + 1] = {};
	double afColdMs[k_nStartUpStates + 1] = {};
	double afColdWallMs[k_nStartUpStates + 1] = {};
	long anColdFaults[k_nStartUpStates + 1] = {};
	double fCompileMs = 0.0;
	int nCompileCalls = 0;
	int anCalls[k_nStartUpStates + 1] = {};
	double fLoadingMs = 0.0;
	double afBatchMs[5] = {};
	int nLoadingSteps = 0;
	int nRuns = 0;
	const bool bListCalls = std::getenv("ZEMBRA_STARTUP_CALLS") != nullptr;
	for (auto _ : state)
	{
		state.PauseTiming();
		g_startUpStates = StartUpStates();
		g_game.Initialise();
		state.ResumeTiming();
		for (int nCall = 0; nCall < 100000; ++nCall)
		{
			const int32_t nState = g_startUpStates.s_nInitialiseUpdateState;
			const int32_t nBatch = g_startUpStates.s_nSoundsInitialiseState;
			const int32_t nStep = g_startUpStates.nStepInState;
			const int nProgramsBefore = Shader_GetCacheCounts().nPrograms;
			const long nFaultsBefore = ThreadFaults();
			const double fStartWall = WallMs();
			const double fStart = BenchSupport_ThreadCpuMs();
			const bool bDone = g_game.InitialiseUpdate();
			const double fMs = BenchSupport_ThreadCpuMs() - fStart;
			const double fWallMs = WallMs() - fStartWall;
			const long nFaults = ThreadFaults() - nFaultsBefore;
			if (bListCalls && nRuns == 0)
				std::fprintf(stderr, "call %d state %d step %d: %.2f ms cpu %.2f ms wall %ld faults\n", nCall, nState,
					nStep, fMs, fWallMs, nFaults);
			if (nState >= 1 && nState <= k_nStartUpStates)
			{
				++anCalls[nState];
				afLongestMs[nState] = std::max(afLongestMs[nState], fMs);
				if (nRuns == 0)
				{
					afColdMs[nState] = std::max(afColdMs[nState], fMs);
					afColdWallMs[nState] = std::max(afColdWallMs[nState], fWallMs);
					anColdFaults[nState] = std::max(anColdFaults[nState], nFaults);
				}
			}
			if (nRuns == 0 && nState == 10 && Shader_GetCacheCounts().nPrograms != nProgramsBefore)
			{
				fCompileMs = std::max(fCompileMs, fMs);
				++nCompileCalls;
			}
			if (nState == 2 && nBatch >= 0 && nBatch < 5)
				afBatchMs[nBatch] += fMs;
			if (nState == 10)
			{
				fLoadingMs += fMs;
				++nLoadingSteps;
			}
			if (bDone || g_startUpStates.bFirstParkFailed)
				break;
		}
		++nRuns;
		state.PauseTiming();
		g_game.Finalise();
		state.ResumeTiming();
	}
	if (nRuns == 0)
		return;
	double fLongest = 0.0;
	for (int32_t n = 1; n <= k_nStartUpStates; ++n)
	{
		state.counters["state" + std::to_string(n) + "_longest_ms"] = afLongestMs[n];
		state.counters["state" + std::to_string(n) + "_calls"] = double(anCalls[n]) / nRuns;
		state.counters["state" + std::to_string(n) + "_cold_ms"] = afColdMs[n];
		state.counters["state" + std::to_string(n) + "_cold_wall_ms"] = afColdWallMs[n];
		state.counters["state" + std::to_string(n) + "_cold_faults"] = double(anColdFaults[n]);
		fLongest = afLongestMs[n] > fLongest ? afLongestMs[n] : fLongest;
	}
	BenchTarget target;
	target.AtMost("longest call ms (park loading included)", fLongest, 33.0);
	target.Report(state);
	for (int n = 0; n < 4; ++n)
		state.counters["samples_batch" + std::to_string(n) + "_ms"] = afBatchMs[n] / nRuns;
	state.counters["park_loading_ms"] = fLoadingMs / nRuns;
	state.counters["park_loading_steps"] = double(nLoadingSteps) / nRuns;
	state.counters["compile_longest_ms"] = fCompileMs;
	state.counters["compile_calls"] = nCompileCalls;
}
BENCHMARK(BM_StartUpStates)->ArgName("japanese")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}

int main(int argc, char** argv)
{
	return BenchSupport_RunWithColdShaders(argc, argv);
}
