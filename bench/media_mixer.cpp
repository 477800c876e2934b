// The mixer's cost per output buffer with every voice busy, run from the build folder so that the
// game's own sounds are at hand.
#include "media/InAudioMixer.h"
#include "media/MixerState.h"
#include "media/Sound.h"
#include "media/SoundMgr.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
	constexpr int k_nFrames = 1024;

	// Fills all 16 voices with looping sounds; nStepSpread varies their pitch around their own.
	bool StartVoices(InAudioMixer& mixer, SoundMgr& soundMgr, int nStepSpread)
	{
		const int nPark = mixer.LoadSample("res/sound/zb_atmos_park_lp.wav", 220, 8);
		const int nCity = mixer.LoadSample("res/sound/zb_atmos_busy_city_lp.wav", 220, 8);
		if (nPark < 0 || nCity < 0)
			return false;
		for (int i = 0; i < k_nMixerVoices; ++i)
		{
			const int nHandle = soundMgr.PlaySound(Sound_FromSlot(i % 2 == 0 ? nPark : nCity), 40000, 1);
			if (nHandle == 0)
				return false;
			mix.voices[nHandle - 1].nStep = k_nMixerUnityStep + (i - 8) * nStepSpread;
		}
		return true;
	}

	void MixSixteenVoices(benchmark::State& state)
	{
		InAudioMixer mixer;
		SoundMgr soundMgr;
		if (!mixer.Initialise() || !StartVoices(mixer, soundMgr, (int)state.range(0)))
		{
			state.SkipWithError("run from the build folder, after the sounds are made");
			return;
		}
		std::vector<int16_t> out(k_nFrames);
		for (auto _ : state)
		{
			mixer.Mix(k_nFrames, out.data());
			benchmark::DoNotOptimize(out.data());
			benchmark::ClobberMemory();
		}
		state.SetItemsProcessed(state.iterations() * k_nFrames);
		mixer.Finalise();
	}
}

// Per 1024-frame buffer: at the samples' own pitch, and with every voice at a different pitch.
BENCHMARK(MixSixteenVoices)->Arg(0)->Arg(37)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
