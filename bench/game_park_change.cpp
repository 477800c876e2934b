// The first park change of a process, cold, as a new player meets it: the game started on the first
// park frame by frame (Game::Update and Game::Render, as the GL view runs them), a second of play,
// then Game::ChangeWorld to park 1 (its pack installed, as a download leaves it) and frames until
// play again. The change's own call makes the load-screen picture (decoded and handed to the
// driver), which the heap pages start-up freed are kept for; every later update and render of the
// change is timed too.
//
// Reported in thread CPU time and wall time: the change's call (change_ms, change_wall_ms), the
// longest update and the longest render while the park loads, and their counts; the page faults of
// the change's call and the most of any update (change_faults, update_most_faults). Target: every call
// at most 33 ms of CPU (a frame at 30 Hz); the row says whether the run met it.
//
// A process meets its first park change once: the row runs once, and repeats are runs of the
// program. Cold also means the driver's compiles: its disk cache is off unless MESA_SHADER_CACHE_DIR
// or MESA_SHADER_CACHE_DISABLE is set. For timing runs pin it to a core the other work leaves alone
// (taskset -c 1) and note the load average.
//
// Runs from the build folder, whose res/ is the bundle and pack_files/ the packs' files; the
// documents folder is a private one.
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include <sys/resource.h>

#include "bench/BenchSupport.h"
#include "bench/support/BenchTarget.h"
#include "game/frame/Game.h"
#include "game/frame/GameFrame.h"
#include "game/hud/LoadScreen.h"
#include "world/World.h"
#include "world/WorldInfo.h"

#include <benchmark/benchmark.h>

namespace
{

// The first downloadable park: its load-screen picture ships with the game, its park with its pack.
constexpr int k_nPark = 1;
constexpr int k_nFrameMs = 33;
// A second of play after start-up, the load screen's fade included.
constexpr int k_nPlayFrames = 30;
// Enough for any park's load at a step a frame; a load that takes more has stopped.
constexpr int k_nMostFrames = 5000;

// The longest of a kind of call, in thread CPU and wall time, and how many there were; the most
// page faults one call took (first touches of memory: what a busy machine makes dearest).
struct Longest
{
	double fCpuMs = 0.0;
	double fWallMs = 0.0;
	long nFaults = 0;
	int nCalls = 0;
};

long ThreadFaults()
{
	rusage usage{};
	getrusage(RUSAGE_THREAD, &usage);
	return usage.ru_minflt + usage.ru_majflt;
}

template <typename Call>
void Time(Longest& longest, Call call)
{
	const long nFaults = ThreadFaults();
	const double fWall = BenchSupport_ClockMs(CLOCK_MONOTONIC);
	const double fCpu = BenchSupport_ClockMs(CLOCK_THREAD_CPUTIME_ID);
	call();
	longest.fCpuMs = std::max(longest.fCpuMs, BenchSupport_ClockMs(CLOCK_THREAD_CPUTIME_ID) - fCpu);
	longest.fWallMs = std::max(longest.fWallMs, BenchSupport_ClockMs(CLOCK_MONOTONIC) - fWall);
	longest.nFaults = std::max(longest.nFaults, ThreadFaults() - nFaults);
	++longest.nCalls;
}

// The park's own files from pack_files/ into the documents folder, where an installed pack leaves
// them (links: the load reads them as files); false when the build made none.
bool InstallPack(const BenchFolders& folders, int nPark)
{
	std::string sBase = g_pWorldInfo[nPark].szParkFile;
	sBase.resize(sBase.size() - 4);
	std::error_code error;
	for (const auto& entry : std::filesystem::directory_iterator("pack_files", error))
	{
		const std::string sName = entry.path().filename().string();
		if (sName.compare(0, sBase.size(), sBase) == 0)
			std::filesystem::create_symlink(std::filesystem::absolute(entry.path()),
				folders.sRoot + "/documents/" + sName, error);
	}
	return std::filesystem::exists(folders.sRoot + "/documents/" + g_pWorldInfo[nPark].szParkFile);
}

bool ParkLoading()
{
	return g_eGameMode == eGameModeParkLoading || g_eGameMode == eGameModeParkLoaded;
}

void Frame()
{
	g_game.Update(k_nFrameMs);
	g_game.Render();
}

void BM_FirstParkChange(benchmark::State& state)
{
	if (!BenchSupport_GLContext(state))
		return;
	if (!std::filesystem::exists("res/skatepark.bin"))
	{
		state.SkipWithError("run from the build folder: res/skatepark.bin not found");
		return;
	}
	setenv("SDL_AUDIODRIVER", "dummy", 0);
	BenchFolders folders;
	if (!folders.Initialise(state))
		return;
	if (!InstallPack(folders, k_nPark))
	{
		state.SkipWithError("run from the build folder: the park's files are not in pack_files/");
		return;
	}
	g_game.nFramebufferWidth = 640;
	g_game.nFramebufferHeight = 960;

	Longest change, updates, renders;
	bool bLoaded = false;
	for (auto _ : state)
	{
		g_game.Initialise();
		int nFrame = 0;
		for (; nFrame < k_nMostFrames && (g_nFirstUpdate != 0 || ParkLoading()); ++nFrame)
			Frame();
		for (int n = 0; n < k_nPlayFrames; ++n)
			Frame();
		const bool bStarted = g_nFirstUpdate == 0 && g_eCurrentWorld == 0;

		Time(change, [] { g_game.ChangeWorld(k_nPark); });
		for (nFrame = 0; nFrame < k_nMostFrames && ParkLoading(); ++nFrame)
		{
			Time(updates, [] { g_game.Update(k_nFrameMs); });
			Time(renders, [] { g_game.Render(); });
		}
		bLoaded = bStarted && g_eCurrentWorld == k_nPark && !ParkLoading() && g_pWorld
			&& g_pWorld->nLoadState == World::k_nLoadStateLoaded;
		g_game.Finalise();
	}
	if (!bLoaded)
	{
		state.SkipWithError("the start-up or the park change did not end in play on the park");
		return;
	}
	state.counters["change_ms"] = change.fCpuMs;
	state.counters["change_wall_ms"] = change.fWallMs;
	state.counters["change_faults"] = double(change.nFaults);
	state.counters["update_most_faults"] = double(updates.nFaults);
	state.counters["update_longest_ms"] = updates.fCpuMs;
	state.counters["update_longest_wall_ms"] = updates.fWallMs;
	state.counters["render_longest_ms"] = renders.fCpuMs;
	state.counters["render_longest_wall_ms"] = renders.fWallMs;
	state.counters["frames"] = updates.nCalls;
	BenchTarget target;
	target.AtMost("longest call ms", std::max({change.fCpuMs, updates.fCpuMs, renders.fCpuMs}), 33.0);
	target.Report(state);
}
BENCHMARK(BM_FirstParkChange)->Unit(benchmark::kMillisecond)->Iterations(1);

}

int main(int argc, char** argv)
{
	return BenchSupport_RunWithColdShaders(argc, argv);
}
