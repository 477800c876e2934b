// The embedded server never blocks a frame: with the threaded in-process transport, the client's
// part of a frame that starts a postHighScore of a 190 KB replay (building and handing over the
// request, and that frame's tick) is timed, while the worker stores it on its own thread.
// Target: under 0.5 ms per such frame.
#include "bench/support/BenchTarget.h"
#include "online/EmbeddedServer.h"
#include "online/VlServer.h"
#include "online/VlServerRequests.h"
#include "platform/MainQueue.h"
#include "support/ReplayBlobBytes.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace
{
bool AwaitSlot(VlServerPostType eType)
{
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
	while (g_postStateDataArray[eType].eState == eVlServerPostState_InProgress && std::chrono::steady_clock::now() < deadline)
	{
		MainQueue_RunTick();
		std::this_thread::sleep_for(std::chrono::microseconds(200));
	}
	return g_postStateDataArray[eType].eState == eVlServerPostState_Done;
}

void BM_FrameStartingAHighScorePost(benchmark::State& state)
{
	char szTemplate[] = "/tmp/zembra-embedded-bench-XXXXXX";
	const std::string sFolder = mkdtemp(szTemplate);
	VlServer_ResetState();
	if (!EmbeddedServer_Install(sFolder + "/zembra-server") || !VlServer_PostAddUser() || !AwaitSlot(eVlServerPost_Login))
	{
		state.SkipWithError("the embedded server did not answer");
		return;
	}
	const std::string sReplay = ReplayBlobBytes(7200, 0, 0);   // about 190 KB
	int nScore = 0;
	for (auto _ : state)
	{
		VlServer_PostHighScoreForLevel("LEADERBOARD_5", ++nScore, 3074, 0, sReplay.data(), static_cast<int>(sReplay.size()),
			true, 0);
		MainQueue_RunTick();
		state.PauseTiming();
		AwaitSlot(eVlServerPost_PostHighScore);
		state.ResumeTiming();
	}
	state.counters["replay_bytes"] = static_cast<double>(sReplay.size());
	EmbeddedServer_Uninstall();
	VlServer_ResetState();
	std::error_code error;
	std::filesystem::remove_all(sFolder, error);
}

BENCHMARK(BM_FrameStartingAHighScorePost)->Unit(benchmark::kMicrosecond)->Iterations(200);
}

// Each row with a stated target says whether it met it.
int main(int argc, char** argv)
{
	// As the game's start-up does, before anything opens SQLite.
	EmbeddedServer_ConfigureSqlite();
	return BenchTimeTargets_Main(argc, argv,
		{{"BM_FrameStartingAHighScorePost", 500.0}});
}
