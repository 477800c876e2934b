/*
 * Feeds the audio output from a mixer that can be exchanged while sound is running. The output
 * calls playbackCallback with the engine as its context; the callback loads the atomic mixer
 * pointer and lets that mixer fill the buffer, or writes silence when there is none.
 */
#include "media/SoundEngine.h"

#include "media/InAudioMixer.h"

#include <cstring>

std::atomic<bool> g_bHasFocus{true};
SoundEngine* player = nullptr;

SoundEngine::~SoundEngine()
{
	// Closing comes first, so the callback is no longer fed a mixer that is about to be deleted.
	DeInitAudio();
	delete pMixer.exchange(nullptr);
}

void SoundEngine::InitAudio()
{
	if (output.Open(playbackCallback, this))
		output.Start();
}

void SoundEngine::DeInitAudio()
{
	output.Close();
}

void SoundEngine::StartAudio()
{
	output.Start();
}

void SoundEngine::StopAudio()
{
	output.Stop();
}

InAudioMixer* SoundEngine::GetInAudioMixer() const
{
	return pMixer.load();
}

void SoundEngine::SetInAudioMixer(InAudioMixer* pNewMixer)
{
	// Without this, attaching the current mixer again would delete it while it stays attached.
	if (pNewMixer == pMixer.load())
		return;
	// The lock keeps the audio thread out of the old mixer until it has been swapped out.
	output.Lock();
	InAudioMixer* pOldMixer = pMixer.exchange(pNewMixer);
	output.Unlock();
	delete pOldMixer;
}

void rioInterruptionListener(void* /*pClientData*/, unsigned int nState)
{
	if (player == nullptr)
		return;
	if (nState == 1)
		player->StopAudio();
	else if (nState == 0)
		player->StartAudio();
}

void playbackCallback(void* pRefCon, int16_t* pFrames, int nFrames)
{
	if (pFrames == nullptr || nFrames <= 0)
		return;
	SoundEngine* pEngine = static_cast<SoundEngine*>(pRefCon);
	InAudioMixer* pMixer = pEngine != nullptr ? pEngine->pMixer.load() : nullptr;
	if (pMixer == nullptr)
	{
		std::memset(pFrames, 0, (size_t)nFrames * sizeof(int16_t));
		return;
	}
	if (!g_bHasFocus.load(std::memory_order_relaxed))
		pMixer->FadeLoopingVoices();
	pMixer->Mix(nFrames, pFrames);
}
