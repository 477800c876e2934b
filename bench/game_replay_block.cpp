// The compressed replay block of a full recording: Compress when a run ends (on the main thread),
// Decompress when a ghost or a leaderboard replay arrives. Three recordings of 7200 frames:
//   Riding   a curved ride with a jump every 2 s (flip and spin 0.2 rad per step), grabs on half of
//            the jumps, a respawn every 1800 frames, both fingers moving with presses and releases,
//            and a full event ring;
//   Jitter   the same with +-0.5 of per-step position noise;
//   Largest  bit 7 toggling every frame, both fingers going up and down every frame and a grab
//            starting every 100 frames: the most records, keys, events and grab changes.
// Reports the time per call, the passes and block bytes of Compress and, in a build with a
// sanitizer runtime, the heap allocations per call, which must be none. The fixed buffers are
// 2 x 7201 x 46 + 191636 + 21603 = 875,731 bytes, plus the compressor's window scratch of
// 7201 x (48 + 16) = 460,864 bytes.
#include "game/replay/ReplayCompressed.h"

#include "bench/support/BenchTarget.h"
#include "game/frame/GameStep.h"
#include "game/replay/Replay.h"
#include "support/HeapCounter.h"
#include "support/ReplayScenes.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{

ReplayScene Scene(int nKind)
{
	ReplayScene scene;
	scene.ePath = ReplayScenePath::Riding;
	scene.nFrames = 7200;
	scene.bTouches = true;
	scene.bEvents = true;
	if (nKind == 1)
		scene.fJitter = 0.5f;
	if (nKind == 2)
	{
		scene.bLargest = true;
		scene.nGrabEvery = 100;
	}
	return scene;
}

void RecordScene(int nKind)
{
	Replay_InitialiseBuffers();
	ReplayScenes_Record(Scene(nKind));
	g_fLevelTime = 115.2f;
}

void Compress(benchmark::State& state)
{
	RecordScene(int(state.range(0)));
	ReplayCompressedHeader* pHeader = nullptr;
	HeapCounter_Start();
	for (auto _ : state)
	{
		pHeader = Replay::Compress(0, 0);
		benchmark::DoNotOptimize(pHeader);
	}
	const int nAllocations = HeapCounter_Stop();
	state.counters["passes"] = double(s_nCompressPasses);
	state.counters["bytes"] = double(Replay_GetStoredLength(pHeader));
	state.counters["records"] = double(pHeader->nMotionRecordCount);
	state.counters["keys"] = double(pHeader->nTouchKeyCount0 + pHeader->nTouchKeyCount1);
	state.counters["events"] = double(pHeader->nTrickEventBytes);
	state.counters["changes"] = double(pHeader->nStateChangeCount);
	if (HeapCounter_Available())
		state.counters["allocs/call"] = benchmark::Counter(double(nAllocations), benchmark::Counter::kAvgIterations);
}

void Decompress(benchmark::State& state)
{
	RecordScene(int(state.range(0)));
	ReplayCompressedHeader* pHeader = Replay::Compress(0, 0);
	std::vector<uint8_t> block(reinterpret_cast<uint8_t*>(pHeader), reinterpret_cast<uint8_t*>(pHeader) + Replay_GetStoredLength(pHeader));
	HeapCounter_Start();
	for (auto _ : state)
	{
		const uint32_t nResult = Replay::Decompress(reinterpret_cast<ReplayCompressedHeader*>(block.data()), block.size());
		benchmark::DoNotOptimize(nResult);
	}
	const int nAllocations = HeapCounter_Stop();
	state.counters["bytes"] = double(block.size());
	if (HeapCounter_Available())
		state.counters["allocs/call"] = benchmark::Counter(double(nAllocations), benchmark::Counter::kAvgIterations);
}

} // namespace

BENCHMARK(Compress)->ArgName("Riding0Jitter1Largest2")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(Decompress)->ArgName("Riding0Jitter1Largest2")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// Each row with a stated target says whether it met it.
int main(int argc, char** argv)
{
	return BenchTargets_Main(argc, argv,
		{},
		{{"Compress", "allocs/call", BenchRelation::Exactly, 0.0},
		{"Decompress", "allocs/call", BenchRelation::Exactly, 0.0}});
}
