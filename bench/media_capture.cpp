// Gameplay recording on the headless context at 640 x 960: what a snapshot costs the main thread
// per captured frame (target under 2 ms on llvmpipe), how many frames a second the writer thread
// writes at zlib's fastest level (target at least 30), and the frames a 10 s recording drops
// while the game hands over one every 1/30 s (target 0 on 2 cores).
#include "bench/support/BenchTarget.h"
#include "media/FrameBufferObject.h"
#include "media/VideoCapture.h"
#include "platform/MainQueue.h"

#include "BenchSupport.h"

#include <GLES2/gl2.h>

#include <chrono>
#include <thread>
#include <vector>

namespace
{
constexpr int k_nWidth = 640;
constexpr int k_nHeight = 960;
}

// Main thread: one captured snapshot (the read-back and the hand-over); the skipped every other
// snapshot costs nothing and is not counted. The writer runs meanwhile, as in the game.
static void BM_SnapshotMainThread(benchmark::State& state)
{
	BenchFolders folders;
	if (!BenchSupport_GLContext(state) || !folders.Initialise(state))
		return;
	FrameBufferObject target;
	if (!target.Initialise(k_nWidth, k_nHeight, false, false, false, false, false, 0, false))
	{
		state.SkipWithError("no render target");
		return;
	}
	target.Enable();
	glClearColor(0.3f, 0.5f, 0.7f, 1.0f);
	LocalVideoCapture capture;
	capture.Initialise(folders.sRoot + "/recordings");
	capture.Start();
	for (auto _ : state)
	{
		glClear(GL_COLOR_BUFFER_BIT);
		capture.SnapshotFrame();   // taken
		state.PauseTiming();
		capture.SnapshotFrame();   // skipped
		// The game's frame time: the writer catches up, so the ring never fills here.
		std::this_thread::sleep_for(std::chrono::milliseconds(33));
		state.ResumeTiming();
	}
	capture.Stop();
	state.counters["dropped"] = capture.GetFramesDropped();
	MainQueue_RunTick();
}
BENCHMARK(BM_SnapshotMainThread)->Unit(benchmark::kMillisecond)->Iterations(60)->UseRealTime();

// The writer alone: frames handed over as fast as the ring takes them; frames per second written.
static void BM_WriterFramesPerSecond(benchmark::State& state)
{
	BenchFolders folders;
	if (!folders.Initialise(state))
		return;
	std::vector<uint8_t> frame(size_t(k_nWidth) * k_nHeight * 4);
	for (size_t i = 0; i < frame.size(); ++i)
		frame[i] = uint8_t((i * 7) ^ (i >> 9));
	LocalVideoCapture capture;
	capture.bAssumeSupported = true;
	capture.Initialise(folders.sRoot + "/recordings");
	int nWritten = 0;
	for (auto _ : state)
	{
		capture.Start();
		int nHanded = 0;
		while (nHanded < 60)
		{
			if (capture.SubmitFrame(frame.data(), k_nWidth, k_nHeight))
				++nHanded;
			else
				std::this_thread::sleep_for(std::chrono::microseconds(200));
		}
		capture.Stop();
		nWritten += capture.GetFramesWritten();
	}
	state.counters["frames_per_second"] = benchmark::Counter(double(nWritten), benchmark::Counter::kIsRate);
	MainQueue_RunTick();
}
BENCHMARK(BM_WriterFramesPerSecond)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// A 10 s recording at the game's pace: a frame handed over every 1/30 s; the frames dropped.
static void BM_TenSecondRecordingDrops(benchmark::State& state)
{
	BenchFolders folders;
	if (!folders.Initialise(state))
		return;
	std::vector<uint8_t> frame(size_t(k_nWidth) * k_nHeight * 4, 0x55);
	LocalVideoCapture capture;
	capture.bAssumeSupported = true;
	capture.Initialise(folders.sRoot + "/recordings");
	int nDropped = 0;
	for (auto _ : state)
	{
		capture.Start();
		auto next = std::chrono::steady_clock::now();
		for (int i = 0; i < 10 * LocalVideoCapture::k_nFramesPerSecond; ++i)
		{
			capture.SubmitFrame(frame.data(), k_nWidth, k_nHeight);
			next += std::chrono::microseconds(33333);
			std::this_thread::sleep_until(next);
		}
		capture.Stop();
		nDropped += capture.GetFramesDropped();
	}
	state.counters["dropped"] = nDropped;
	MainQueue_RunTick();
}
BENCHMARK(BM_TenSecondRecordingDrops)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// Each row with a stated target says whether it met it.
int main(int argc, char** argv)
{
	return BenchTargets_Main(argc, argv,
		{{"BM_SnapshotMainThread", 2000.0, true}},
		{{"BM_WriterFramesPerSecond", "frames_per_second", BenchRelation::AtLeast, 30.0},
		{"BM_TenSecondRecordingDrops", "dropped", BenchRelation::Exactly, 0.0}});
}
