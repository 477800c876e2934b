#include "media/InAudioMixer.h"
#include "media/LoopingSound.h"
#include "media/MixerState.h"
#include "media/Sound.h"
#include "media/SoundEngine.h"
#include "media/SoundMgr.h"
#include "support/WavBytes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

// The main thread loads, plays, steals, stops and frees while another thread renders buffers as
// fast as it can. ThreadSanitizer reports any access of the two threads that is not ordered by the
// mixer's busy and mixing words; the voice counts must also still add up afterwards.
class MixerThreads : public ::testing::Test
{
protected:
	void SetUp() override
	{
		g_pSoundMgr = &soundMgr;
		g_bHasFocus = true;
		std::vector<int16_t> shortFrames(300), longFrames(5000);
		for (size_t i = 0; i < shortFrames.size(); ++i)
			shortFrames[i] = (int16_t)(i * 97);
		for (size_t i = 0; i < longFrames.size(); ++i)
			longFrames[i] = (int16_t)(i * 31);
		sShort = folder.Write("short.wav", WavBytes_MakeMono16(shortFrames));
		sLong = folder.Write("long.wav", WavBytes_MakeMono16(longFrames));

		InAudioMixer* pMixer = new InAudioMixer();
		ASSERT_TRUE(pMixer->Initialise());
		engine.SetInAudioMixer(pMixer);
	}

	void TearDown() override
	{
		g_pSoundMgr = nullptr;
		g_bHasFocus = true;
	}

	InAudioMixer& Mixer() { return *engine.GetInAudioMixer(); }

	// One round of everything the main thread does to the mixer.
	void Round(int nRound, LoopingSound* pLoops, int nLoops)
	{
		const int nInterface = Mixer().LoadSample(sShort.c_str(), 128, 3);
		if (nAmbience < 0)
			nAmbience = Mixer().LoadSample(sLong.c_str(), 50, 4);
		const int nHigh = Mixer().LoadSample(sShort.c_str(), 900, 16);
		ASSERT_GE(nInterface, 0);
		ASSERT_GE(nAmbience, 0);
		ASSERT_GE(nHigh, 0);

		for (int i = 0; i < nLoops; ++i)
			pLoops[i].Update(Sound_FromSlot(nAmbience), 0.2f, 0.1f, (nRound + i) % 3 == 0 ? 0.0f : 1.0f);
		for (int i = 0; i < 20; ++i)
		{
			const int nHandle = soundMgr.PlaySound(Sound_FromSlot(i % 2 == 0 ? nInterface : nHigh), 65536, 0);
			if (nHandle != 0)
			{
				mix.voices[nHandle - 1].nVolume = 100 + i;
				mix.voices[nHandle - 1].nStep = 512 + 256 * (i % 5);
			}
			if (i % 7 == 0)
				mix.StopVoice(i % k_nMixerVoices);
			mix.nMasterVolume = (uint32_t)(128 + (i * 8) % 129);
			if (i % 4 == 0)
				g_bHasFocus = !g_bHasFocus;
		}
		WaitForBuffers(2);

		if (nRound % 5 == 0)
			Mixer().StopMixer();
		for (int i = 0; i < nLoops; ++i)
			pLoops[i].Update(Sound_FromSlot(nAmbience), 0.2f, 0.1f, 0.5f);
		// Freed with their voices still playing: the audio thread may be inside a mix right now.
		Mixer().FreeSample(nHigh);
		Mixer().FreeSample(nInterface);
		if (nRound % 3 == 0)
		{
			for (int i = 0; i < nLoops; ++i)
				pLoops[i].Stop();
			Mixer().FreeSample(nAmbience);
			nAmbience = -1;
		}
		if (nRound % 11 == 0)
		{
			Mixer().DeleteSamples();
			nAmbience = -1;
		}
	}

	void WaitForBuffers(int nCount)
	{
		const int nTarget = nBuffers.load() + nCount;
		while (nBuffers.load() < nTarget && !bAudioStopped.load())
			std::this_thread::yield();
	}

	void ExpectCountsAddUp()
	{
		MixerEdit edit;
		for (const MixerSample& sample : mix.samples)
		{
			uint32_t nPlaying = 0;
			for (const MixerVoice& voice : mix.voices)
				nPlaying += voice.pSample.load() == &sample ? 1 : 0;
			EXPECT_EQ(sample.nVoicesPlaying, nPlaying);
			if (sample.pData == nullptr)
			{
				EXPECT_EQ(nPlaying, 0u);
			}
		}
	}

	SoundMgr soundMgr;
	SoundEngine engine;
	WavTempFolder folder;
	std::string sShort;
	std::string sLong;
	int nAmbience = -1;
	std::atomic<int> nBuffers{0};
	std::atomic<bool> bAudioStopped{false};
};

TEST_F(MixerThreads, EditsDuringMixesAreSafe)
{
	std::atomic<bool> bStop{false};
	std::thread audio([&] {
		std::vector<int16_t> out(5000);
		int nSize = 64;
		while (!bStop.load())
		{
			playbackCallback(&engine, out.data(), nSize);
			nSize = nSize >= 4800 ? 64 : nSize * 3;
			nBuffers++;
		}
		bAudioStopped = true;
	});

	LoopingSound loops[3];
	for (int nRound = 0; nRound < 300; ++nRound)
		Round(nRound, loops, 3);
	bStop = true;
	audio.join();

	ExpectCountsAddUp();
	EXPECT_GT(nBuffers.load(), 300);
}

TEST_F(MixerThreads, EditsWhileTheDeviceCallsBackAreSafe)
{
	engine.InitAudio();
	ASSERT_TRUE(engine.IsOutputOpen());
	LoopingSound loops[2];
	const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(600);
	for (int nRound = 0; std::chrono::steady_clock::now() < end; ++nRound)
	{
		bAudioStopped = true;   // paced by the device: no waiting for buffers here
		Round(nRound, loops, 2);
		std::this_thread::sleep_for(std::chrono::milliseconds(3));
	}
	engine.DeInitAudio();
	ExpectCountsAddUp();
}
