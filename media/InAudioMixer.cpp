#include "media/InAudioMixer.h"

#include "media/MixerState.h"
#include "platform/SampleFile.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

static_assert(k_nSampleFileMaxFrames <= (INT32_MAX >> k_nMixerPositionShift) + 1,
	"a sample's end position must fit 22.10 fixed point in 32 bits");

namespace
{
	int16_t* AllocateFrames(int nFrames)
	{
		const size_t nBytes = (size_t)(nFrames + k_nMixerSamplePadFrames) * sizeof(int16_t);
		void* p = ::operator new[](nBytes, std::align_val_t(k_nMixerSampleAlignment), std::nothrow);
		if (p == nullptr)
			return nullptr;
		// Only the padding: the frames are all written by the load, and zeroing a long loop's
		// memory up front would touch every page of it in one call.
		int16_t* pFrames = static_cast<int16_t*>(p);
		std::memset(pFrames + nFrames, 0, (size_t)k_nMixerSamplePadFrames * sizeof(int16_t));
		return pFrames;
	}

	void FreeFrames(int16_t* pData)
	{
		::operator delete[](pData, std::align_val_t(k_nMixerSampleAlignment));
	}

	void ReleaseSlot(MixerSample& sample)
	{
		if (sample.pData == nullptr)
			return;
		FreeFrames(sample.pData);
		sample.pData = nullptr;
		sample.nMaxVoices = 0;
		sample.nLength = 0;
		sample.nVoicesPlaying = 0;
	}
}

InAudioMixer::~InAudioMixer()
{
	Finalise();
}

bool InAudioMixer::Initialise()
{
	Finalise();
	MixerEdit edit;
	mix.nSlotsInUse = 0;
	for (MixerSample& sample : mix.samples)
		sample = MixerSample();
	for (MixerVoice& voice : mix.voices)
		voice.pSample.store(nullptr, std::memory_order_relaxed);
	delete[] mix.pnAccumulator;
	mix.pnAccumulator = new (std::nothrow) int32_t[k_nMixerAccumulatorFrames]();
	bInitialised = mix.pnAccumulator != nullptr;
	return bInitialised;
}

void InAudioMixer::Finalise()
{
	if (!bInitialised)
		return;
	DeleteSamples();
	MixerEdit edit;
	delete[] mix.pnAccumulator;
	mix.pnAccumulator = nullptr;
	bInitialised = false;
}

int InAudioMixer::LoadSample(const char* szPath, int nPriority, int nMaxVoices)
{
	// The file is read and copied outside the edit: only taking the slot silences the output.
	SampleFile file;
	if (!file.Open(szPath))
		return -1;
	const int nLength = file.GetFrameCount();
	if (nLength < 1)
		return -1;
	int16_t* pData = AllocateSampleFrames(nLength);
	if (pData == nullptr || !file.ReadFrames(pData, nLength))
	{
		FreeSampleFrames(pData);
		return -1;
	}
	file.Close();
	const int nSlot = AdoptSample(pData, nLength, nPriority, nMaxVoices);
	if (nSlot < 0)
		FreeSampleFrames(pData);
	return nSlot;
}

int InAudioMixer::AdoptSample(int16_t* pData, int nLength, int nPriority, int nMaxVoices)
{
	if (pData == nullptr || nLength < 1 || nLength >= k_nSampleFileMaxFrames)
		return -1;
	MixerEdit edit;
	int nSlot = (int)mix.nSlotsInUse;
	for (int i = 0; i < (int)mix.nSlotsInUse; ++i)
	{
		if (mix.samples[i].pData == nullptr)
		{
			nSlot = i;
			break;
		}
	}
	if (nSlot >= k_nMixerSlots)
		return -1;

	MixerSample& sample = mix.samples[nSlot];
	sample.nLength = nLength;
	sample.pData = pData;
	sample.nPriority = nPriority;
	sample.nMaxVoices = nMaxVoices;
	sample.nVoicesPlaying = 0;
	if (nSlot == (int)mix.nSlotsInUse)
		mix.nSlotsInUse++;
	return nSlot;
}

int16_t* InAudioMixer::AllocateSampleFrames(int nFrames)
{
	if (nFrames < 1 || nFrames >= k_nSampleFileMaxFrames)
		return nullptr;
	return AllocateFrames(nFrames);
}

void InAudioMixer::FreeSampleFrames(int16_t* pData)
{
	if (pData != nullptr)
		FreeFrames(pData);
}

void InAudioMixer::FreeSample(int nSlot)
{
	if (nSlot < 0 || nSlot >= k_nMixerSlots)
		return;
	MixerEdit edit;
	MixerSample& sample = mix.samples[nSlot];
	for (MixerVoice& voice : mix.voices)
	{
		if (voice.pSample.load(std::memory_order_relaxed) == &sample)
			voice.pSample.store(nullptr, std::memory_order_relaxed);
	}
	sample.nVoicesPlaying = 0;
	ReleaseSlot(sample);
	if (nSlot + 1 == (int)mix.nSlotsInUse)
		mix.nSlotsInUse = (uint32_t)nSlot;
}

void InAudioMixer::StopMixer()
{
	MixerEdit edit;
	FreeAllVoices();
}

void InAudioMixer::DeleteSamples()
{
	MixerEdit edit;
	FreeAllVoices();
	for (MixerSample& sample : mix.samples)
		ReleaseSlot(sample);
	mix.nSlotsInUse = 0;
}

void InAudioMixer::FreeAllVoices()
{
	for (MixerVoice& voice : mix.voices)
	{
		MixerSample* pSample = voice.pSample.load(std::memory_order_relaxed);
		if (pSample == nullptr)
			continue;
		pSample->nVoicesPlaying = 0;
		voice.pSample.store(nullptr, std::memory_order_relaxed);
	}
}

void InAudioMixer::Mix(int nFrames, int16_t* pOut)
{
	if (nFrames <= 0 || pOut == nullptr)
		return;

	mix.nMixing.store(1);
	const bool bBusy = mix.nBusy.load() != 0;
	int32_t* pnAccumulator = mix.pnAccumulator;
	if (bBusy || pnAccumulator == nullptr)
	{
		// Nothing of the mixer may be touched now: not even the accumulator, which an edit may be
		// replacing. Every voice stands still for this buffer.
		mix.nMixing.store(0);
		std::memset(pOut, 0, (size_t)nFrames * sizeof(int16_t));
		return;
	}

	const int64_t nMaster = mix.nMasterVolume.load(std::memory_order_relaxed);
	while (nFrames > 0)
	{
		const int nPass = std::min(nFrames, k_nMixerAccumulatorFrames);
		std::memset(pnAccumulator, 0, (size_t)nPass * sizeof(int32_t));
		MixVoices(pnAccumulator, nPass);
		for (int i = 0; i < nPass; ++i)
		{
			const int64_t nValue = ((int64_t)(pnAccumulator[i] >> 8) * nMaster) >> 8;
			pOut[i] = (int16_t)std::clamp<int64_t>(nValue, -32767, 32767);
		}
		pOut += nPass;
		nFrames -= nPass;
	}
	mix.nMixing.store(0);
}

namespace
{
	// Adds one voice's frames into the accumulator. Unless the voices' volumes together are loud
	// enough that full-scale frames could pass the 32-bit range, the plain sum is exact; louder
	// voices saturate the sum instead of wrapping it, and the output clamp does the rest.
	template <bool bSaturate>
	inline void Accumulate(int32_t& nSum, int32_t nFrame, int32_t nVolume)
	{
		if constexpr (bSaturate)
			nSum = (int32_t)std::clamp<int64_t>((int64_t)nSum + (int64_t)nFrame * nVolume, INT32_MIN, INT32_MAX);
		else
			nSum += nFrame * nVolume;
	}

	template <bool bSaturate>
	void MixVoice(MixerVoice& voice, MixerSample* pSample, int32_t nVolume, int32_t* pnAccumulator, int nFrames)
	{
		const int64_t nStep = voice.nStep.load(std::memory_order_relaxed);
		const int64_t nEnd = (int64_t)pSample->nLength << k_nMixerPositionShift;
		const int16_t* pData = pSample->pData;
		// 64 bits, so that no step the game writes can overflow the position within a buffer.
		int64_t nPosition = voice.nPosition;

		if (voice.nLoop != 0)
		{
			for (int i = 0; i < nFrames; ++i)
			{
				if (nPosition >= nEnd || nPosition < 0)
				{
					// A step longer than the sample (or a backwards one) still lands inside it.
					nPosition %= nEnd;
					if (nPosition < 0)
						nPosition += nEnd;
				}
				Accumulate<bSaturate>(pnAccumulator[i], pData[nPosition >> k_nMixerPositionShift], nVolume);
				nPosition += nStep;
			}
			if (nPosition >= nEnd || nPosition < 0)
			{
				nPosition %= nEnd;
				if (nPosition < 0)
					nPosition += nEnd;
			}
			voice.nPosition = (int32_t)nPosition;
			return;
		}

		bool bEnded = false;
		for (int i = 0; i < nFrames; ++i)
		{
			if (nPosition >= nEnd || nPosition < 0)
			{
				bEnded = true;
				break;
			}
			Accumulate<bSaturate>(pnAccumulator[i], pData[nPosition >> k_nMixerPositionShift], nVolume);
			nPosition += nStep;
		}
		if (bEnded)
		{
			if (pSample->nVoicesPlaying > 0)
				pSample->nVoicesPlaying--;
			voice.pSample.store(nullptr, std::memory_order_relaxed);
		}
		else
		{
			// Past the end it ends at the next buffer; held there so it fits 32 bits.
			voice.nPosition = (int32_t)std::clamp<int64_t>(nPosition, -1, nEnd);
		}
	}
}

void InAudioMixer::MixVoices(int32_t* pnAccumulator, int nFrames)
{
	// Each voice's sample and volume are read once for the whole pass.
	MixerSample* ppSample[k_nMixerVoices] = {};
	int32_t pnVolume[k_nMixerVoices] = {};
	int64_t nLoudest = 0;
	for (int v = 0; v < k_nMixerVoices; ++v)
	{
		MixerSample* pSample = mix.voices[v].pSample.load(std::memory_order_relaxed);
		if (pSample == nullptr || pSample->pData == nullptr || pSample->nLength < 1)
			continue;
		ppSample[v] = pSample;
		pnVolume[v] = mix.voices[v].nVolume.load(std::memory_order_relaxed);
		nLoudest += std::abs((int64_t)pnVolume[v]);
	}
	const bool bSaturate = nLoudest * 32768 > INT32_MAX;
	for (int v = 0; v < k_nMixerVoices; ++v)
	{
		if (ppSample[v] == nullptr)
			continue;
		if (bSaturate)
			MixVoice<true>(mix.voices[v], ppSample[v], pnVolume[v], pnAccumulator, nFrames);
		else
			MixVoice<false>(mix.voices[v], ppSample[v], pnVolume[v], pnAccumulator, nFrames);
	}
}

void InAudioMixer::FadeLoopingVoices()
{
	mix.nMixing.store(1);
	if (mix.nBusy.load() == 0)
	{
		for (MixerVoice& voice : mix.voices)
		{
			if (voice.pSample.load(std::memory_order_relaxed) == nullptr || voice.nLoop == 0)
				continue;
			const int64_t nVolume = voice.nVolume.load(std::memory_order_relaxed);
			voice.nVolume.store((int32_t)((nVolume * 200) >> 8), std::memory_order_relaxed);
		}
	}
	mix.nMixing.store(0);
}
