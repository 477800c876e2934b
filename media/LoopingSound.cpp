#include "media/LoopingSound.h"

#include "media/MixerState.h"
#include "media/SoundMgr.h"

#include <algorithm>

float g_fSoundFade = 1.0f;

namespace
{
	// Calls arrive once per 0.016 s step, counted as 1/60 s of silence each.
	constexpr float k_fSecondsPerCall = 0.016666668f;
	constexpr float k_fMaxSilentSeconds = 60.0f;
}

bool LoopingSound::HasVoice() const
{
	if (nHandle < 1 || nHandle > k_nMixerVoices)
		return false;
	const MixerVoice& voice = mix.voices[nHandle - 1];
	return voice.nStartSerial == nVoiceSerial && voice.pSample.load(std::memory_order_relaxed) != nullptr;
}

void LoopingSound::Stop()
{
	// A voice taken over by another sound is that sound's now: it is left alone.
	if (HasVoice())
		mix.StopVoice((int)nHandle - 1);
	nHandle = 0;
}

void LoopingSound::Update(Sound* pSound, float fRampUp, float fRampDown, float fTarget)
{
	if (nHandle != 0 && !HasVoice())
		nHandle = 0;

	if (pSound == nullptr)
	{
		Stop();
		return;
	}

	if (fLevel < fTarget)
		fLevel = std::min(fLevel + fRampUp, fTarget);
	else if (fLevel > fTarget)
		fLevel = std::max(fLevel - fRampDown, fTarget);

	if (fLevel != 0.0f)
	{
		fSilentSeconds = 0.0f;
		if (nHandle == 0)
		{
			if (g_pSoundMgr == nullptr)
				return;
			const int nStarted = g_pSoundMgr->PlaySound(pSound, 0, 1);
			if (nStarted == 0)
				return;
			nHandle = nStarted;
			nVoiceSerial = mix.voices[nStarted - 1].nStartSerial;
		}
		// Held within what a voice volume can be before it is turned into an integer.
		float fVolume = std::clamp(fLevel * 65536.0f * g_fSoundFade, -1.0e9f, 1.0e9f);
		if (fVolume != fVolume)
			fVolume = 0.0f;
		mix.voices[nHandle - 1].nVolume.store((int32_t)fVolume >> 8, std::memory_order_relaxed);
		return;
	}

	if (nHandle != 0)
		mix.voices[nHandle - 1].nVolume.store(0, std::memory_order_relaxed);
	fSilentSeconds += k_fSecondsPerCall;
	if (fSilentSeconds > k_fMaxSilentSeconds)
		Stop();
}
