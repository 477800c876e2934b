#pragma once

#include <cstdint>

// The software mixer: up to 64 whole samples in memory, played on 16 voices into 22050 Hz mono
// signed 16-bit frames. Its state is the global `mix` (MixerState.h); there is one mixer at a time.
// Everything runs on the main thread except Mix and FadeLoopingVoices, which run on the audio
// thread.
class InAudioMixer
{
public:
	InAudioMixer() = default;
	~InAudioMixer();
	InAudioMixer(const InAudioMixer&) = delete;
	InAudioMixer& operator=(const InAudioMixer&) = delete;

	// Clears every slot and voice and allocates the accumulator. The creator sets the master volume.
	bool Initialise();
	// Frees every sample and the accumulator; safe on a mixer that never initialised.
	void Finalise();

	// Reads a whole 22050 Hz mono 16-bit sample file into the first free slot. Returns the slot, or
	// -1 when the file cannot be read, is of another format, or every slot is taken. The file is
	// read before the mixer is edited: the output is silent only while the slot is taken. A long
	// file read this way holds the caller for its whole read; SampleLoader spreads it over calls.
	int LoadSample(const char* szPath, int nPriority, int nMaxVoices);
	// Puts frames already read (from AllocateSampleFrames, nLength of them, padding zeroed) into the
	// first free slot in one short edit; the mixer owns them from then on. The slot, or -1 when
	// every slot is taken or the frames are none or too many: the caller still owns them then.
	int AdoptSample(int16_t* pData, int nLength, int nPriority, int nMaxVoices);
	// Room for nFrames frames in the layout the mixer plays (aligned, zero padding after the last
	// frame); the frames themselves are for the caller to write before AdoptSample. Null when
	// nFrames is not a playable length or memory is short.
	static int16_t* AllocateSampleFrames(int nFrames);
	// Frees frames from AllocateSampleFrames that no slot adopted; null is ignored.
	static void FreeSampleFrames(int16_t* pData);
	// Stops every voice playing the slot and frees its data.
	void FreeSample(int nSlot);
	// Frees every voice.
	void StopMixer();
	// Frees every voice and every sample.
	void DeleteSamples();

	// Audio thread: nFrames mixed frames into pOut; silence while the main thread edits the mixer.
	void Mix(int nFrames, int16_t* pOut);
	// Audio thread, once per buffer while the game has no focus: lowers every looping voice's
	// volume to 200/256 of what it was, so loops die away in about 19 buffers. Skipped for a buffer
	// that starts during an edit.
	void FadeLoopingVoices();

private:
	void FreeAllVoices();
	void MixVoices(int32_t* pnAccumulator, int nFrames);

	bool bInitialised = false;
};
