#include "media/MixerState.h"

#include <thread>

MixerState mix;

void MixerState::BeginEdit()
{
	// Both words are sequentially consistent: either the audio thread's next read of the busy
	// word sees this store, or this load sees its mixing word and waits for the mix to end.
	nBusy.fetch_add(1);
	while (nMixing.load() != 0)
		std::this_thread::yield();
}

void MixerState::EndEdit()
{
	nBusy.fetch_sub(1);
}

void MixerState::StopVoice(int nVoice)
{
	if (nVoice < 0 || nVoice >= k_nMixerVoices)
		return;
	MixerEdit edit;
	MixerVoice& voice = voices[nVoice];
	MixerSample* pSample = voice.pSample.load(std::memory_order_relaxed);
	if (pSample == nullptr)
		return;
	if (pSample->nVoicesPlaying > 0)
		pSample->nVoicesPlaying--;
	voice.pSample.store(nullptr, std::memory_order_relaxed);
}
