// Texture costs paid while a park loads: software PVRTC decoding of a 1024 x 1024 texture with its
// whole mip chain (every ".pvr" level goes through it, Mesa having no PVRTC; target 200 Mtexel/s),
// and the in-place mip chain of an RGBA picture, uploads included, on the headless context.
#include "bench/BenchSupport.h"
#include "bench/support/BenchTarget.h"
#include "media/PvrFormat.h"
#include "media/Texture.h"

#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <vector>

namespace
{

// Arbitrary but fixed block data: decoding cost does not depend on the values.
std::vector<AMTC_BLOCK_STRUCT> MakeChain(int nSize, bool bTwoBit, int64_t* pnTexels)
{
	const int nBits = bTwoBit ? 2 : 4;
	size_t nBlocks = 0;
	*pnTexels = 0;
	for (int w = nSize;; w = std::max(1, w / 2))
	{
		nBlocks += Pvr_LevelSize(w, w, nBits) / 8;
		*pnTexels += static_cast<int64_t>(w) * w;
		if (w == 1)
			break;
	}
	std::vector<AMTC_BLOCK_STRUCT> blocks(nBlocks);
	uint32_t nState = 0x12345678u;
	for (AMTC_BLOCK_STRUCT& block : blocks)
	{
		for (uint32_t& nWord : block.nPackedData)
		{
			nState = nState * 1664525u + 1013904223u;
			nWord = nState;
		}
	}
	return blocks;
}

}

double ThreadCpuSeconds()
{
	timespec time{};
	clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
	return double(time.tv_sec) + double(time.tv_nsec) / 1e9;
}

// The decoder the game uses (SSE2) and the scalar reference it must match, alternating chain by
// chain in one process so that the machine's load falls on both; rates are per second of this
// thread's CPU time. Target: the game's decoder at least 200 Mtexel/s.
static void BM_DecodePvrtcChain(benchmark::State& state)
{
	const bool bTwoBit = state.range(0) == 2;
	const int nSize = 1024;
	int64_t nTexels = 0;
	const std::vector<AMTC_BLOCK_STRUCT> blocks = MakeChain(nSize, bTwoBit, &nTexels);
	std::vector<unsigned char> out(static_cast<size_t>(nSize) * nSize * 4);
	auto decodeChain = [&](void (*pfnDecode)(const AMTC_BLOCK_STRUCT*, bool, int, int, unsigned char*)) {
		const AMTC_BLOCK_STRUCT* pLevel = blocks.data();
		for (int w = nSize;; w = std::max(1, w / 2))
		{
			pfnDecode(pLevel, bTwoBit, w, w, out.data());
			pLevel += Pvr_LevelSize(w, w, bTwoBit ? 2 : 4) / 8;
			if (w == 1)
				break;
		}
		benchmark::DoNotOptimize(out.data());
		benchmark::ClobberMemory();
	};
	double fVectorSeconds = 0.0;
	double fScalarSeconds = 0.0;
	for (auto _ : state)
	{
		double fStart = ThreadCpuSeconds();
		decodeChain(Texture::DecompressPVRTC);
		double fMiddle = ThreadCpuSeconds();
		state.PauseTiming();
		decodeChain(Texture::DecompressPVRTCScalar);
		fScalarSeconds += ThreadCpuSeconds() - fMiddle;
		state.ResumeTiming();
		fVectorSeconds += fMiddle - fStart;
	}
	const double fTexels = static_cast<double>(nTexels) * static_cast<double>(state.iterations());
	const double fVectorRate = fVectorSeconds > 0.0 ? fTexels / fVectorSeconds / 1e6 : 0.0;
	const double fScalarRate = fScalarSeconds > 0.0 ? fTexels / fScalarSeconds / 1e6 : 0.0;
	state.counters["Mtexels"] = benchmark::Counter(fTexels / 1e6, benchmark::Counter::kIsRate);
	state.counters["cpu_Mtexel_per_s"] = fVectorRate;
	state.counters["scalar_cpu_Mtexel_per_s"] = fScalarRate;
	state.counters["speed_up"] = fScalarRate > 0.0 ? fVectorRate / fScalarRate : 0.0;
	BenchTarget target;
	target.AtLeast("Mtexel/s of CPU", fVectorRate, 200.0);
	target.Report(state);
}
BENCHMARK(BM_DecodePvrtcChain)->Arg(4)->Arg(2)->Unit(benchmark::kMillisecond);

static void BM_RgbaMipChain(benchmark::State& state)
{
	if (!BenchSupport_GLContext(state))
		return;
	glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
	const int nSize = static_cast<int>(state.range(0));
	std::vector<unsigned char> source(static_cast<size_t>(nSize) * nSize * 4);
	for (size_t i = 0; i < source.size(); ++i)
		source[i] = static_cast<unsigned char>(i * 2654435761u >> 24);
	std::vector<unsigned char> pixels(source.size());
	Texture::Properties p;
	p.nMinFilter = GL_LINEAR_MIPMAP_LINEAR;
	for (auto _ : state)
	{
		// The chain is computed in place, so every run starts from a fresh copy.
		state.PauseTiming();
		memcpy(pixels.data(), source.data(), source.size());
		state.ResumeTiming();
		Texture texture;
		texture.CreateTexture(p, GL_RGBA, nSize, nSize, pixels.data());
		glFinish();
	}
	state.counters["Mtexels"] = benchmark::Counter(static_cast<double>(nSize) * nSize * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RgbaMipChain)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
