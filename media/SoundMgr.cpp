/*
 * Starts samples on a fixed set of mixer voices. PlaySound takes the first free voice, or else the
 * one of lowest priority, and returns its index plus one, so 0 means nothing was started.
 */
#include "media/SoundMgr.h"

#include "media/MixerState.h"
#include "media/Sound.h"

SoundMgr* g_pSoundMgr = nullptr;

int SoundMgr::PlaySound(Sound* pSound, int nVolume, int nFlags)
{
	const intptr_t nSlot = Sound_GetSlot(pSound);
	if (nSlot < 0 || nSlot >= k_nMixerSlots)
		return 0;

	// The whole choice is made inside the edit: the audio thread frees ended voices, and a voice
	// found free or chosen for stealing must stay as it was seen.
	MixerEdit edit;
	MixerSample& sample = mix.samples[nSlot];
	if (sample.pData == nullptr)
		return 0;
	if ((int32_t)sample.nVoicesPlaying >= sample.nMaxVoices)
		return 0;

	int nVoice = -1;
	for (int i = 0; i < k_nMixerVoices; ++i)
	{
		if (mix.voices[i].pSample.load(std::memory_order_relaxed) == nullptr)
		{
			nVoice = i;
			break;
		}
	}
	if (nVoice < 0)
	{
		// Starting at the limit leaves out voices at or above it; among equal priorities the
		// lowest index wins.
		int32_t nBestPriority = k_nMixerUnstealablePriority;
		for (int i = 0; i < k_nMixerVoices; ++i)
		{
			if (mix.anVoicePriority[i] < nBestPriority)
			{
				nBestPriority = mix.anVoicePriority[i];
				nVoice = i;
			}
		}
		// Only a strictly higher priority steals: against a lowest voice of 3, a sample of 3 is
		// refused and one of 4 gets in.
		if (nVoice < 0 || sample.nPriority <= nBestPriority)
			return 0;
		MixerSample* pTaken = mix.voices[nVoice].pSample.load(std::memory_order_relaxed);
		if (pTaken->nVoicesPlaying > 0)
			pTaken->nVoicesPlaying--;
	}

	MixerVoice& voice = mix.voices[nVoice];
	voice.pSample.store(&sample, std::memory_order_relaxed);
	voice.nPosition = 0;
	mix.anVoicePriority[nVoice] = sample.nPriority;
	// Drops the low eight bits: 32768 becomes 128, and 255 becomes 0.
	voice.nVolume.store(nVolume >> 8, std::memory_order_relaxed);
	voice.nLoop = nFlags & 1;
	voice.nStep.store(k_nMixerUnityStep, std::memory_order_relaxed);
	voice.nSoundIndex = (int32_t)nSlot;
	voice.nStartSerial++;
	sample.nVoicesPlaying++;
	return nVoice + 1;
}
