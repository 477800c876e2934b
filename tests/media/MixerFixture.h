#pragma once

#include "media/InAudioMixer.h"
#include "media/MixerState.h"
#include "media/Sound.h"
#include "media/SoundMgr.h"
#include "support/WavBytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A live mixer and sound manager over a temporary folder of sample files, driven directly as the
// audio thread would drive it.
class MixerFixture : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_TRUE(mixer.Initialise());
		mix.nMasterVolume = k_nMixerUnityVolume;
		g_pSoundMgr = &soundMgr;
	}

	void TearDown() override
	{
		g_pSoundMgr = nullptr;
		mixer.Finalise();
	}

	// Loads the frames as a sample; the slot, or -1.
	int Load(const std::vector<int16_t>& frames, int nPriority = 128, int nMaxVoices = 16)
	{
		const std::string sName = "sample" + std::to_string(nFiles++) + ".wav";
		return mixer.LoadSample(folder.Write(sName.c_str(), WavBytes_MakeMono16(frames)).c_str(), nPriority, nMaxVoices);
	}

	std::vector<int16_t> Render(int nFrames)
	{
		std::vector<int16_t> out((size_t)nFrames, 12345);
		mixer.Mix(nFrames, out.data());
		return out;
	}

public:
	// Distinct, mostly non-zero frames well inside the 16-bit range.
	static std::vector<int16_t> Ramp(int nFrames, int nScale = 100)
	{
		std::vector<int16_t> frames((size_t)nFrames);
		for (int i = 0; i < nFrames; ++i)
			frames[(size_t)i] = (int16_t)((i + 1) * nScale % 30000 - 15000 + (i % 2 == 0 ? 0 : 7));
		return frames;
	}

protected:
	InAudioMixer mixer;
	SoundMgr soundMgr;
	WavTempFolder folder;
	int nFiles = 0;
};
