#pragma once

#include <atomic>
#include <cstdint>

constexpr int k_nMixerVoices = 16;
constexpr int k_nMixerSlots = 64;
// Frames mixed per pass; longer requests are mixed in several passes.
constexpr int k_nMixerAccumulatorFrames = 4096;
// Priorities from here up are never taken over by another sound.
constexpr int k_nMixerUnstealablePriority = 1000;
// Unity for voice and master volumes.
constexpr int k_nMixerUnityVolume = 256;
// Positions and steps are 22.10 fixed point.
constexpr int k_nMixerPositionShift = 10;
constexpr int k_nMixerUnityStep = 1 << k_nMixerPositionShift;
// Zero frames kept after the last frame of every sample.
constexpr int k_nMixerSamplePadFrames = 8;
// Sample frames are 32-byte aligned.
constexpr int k_nMixerSampleAlignment = 32;

// One loaded sample file. A null pData marks a free slot.
struct MixerSample
{
	int32_t nLength = 0;             // frames; -1 when the file's frame count could not be read
	uint32_t nVoicesPlaying = 0;
	int16_t* pData = nullptr;        // nLength frames, then k_nMixerSamplePadFrames zero frames
	int32_t nPriority = 0;
	int32_t nMaxVoices = 0;
};

// One voice. Volume and step may be stored by the main thread at any time and are picked up at the
// next buffer; the other fields change only inside a mixer edit (main thread) or inside a mix (the
// audio thread, which frees a voice whose one-shot sample has ended).
struct MixerVoice
{
	std::atomic<MixerSample*> pSample{nullptr};   // null = free
	std::atomic<int32_t> nVolume{0};              // 256 = unity
	int32_t nPosition = 0;                        // 22.10 frame position
	int32_t nLoop = 0;
	std::atomic<int32_t> nStep{0};                // 22.10 increment per output frame; 1024 = own pitch
	int32_t nSoundIndex = 0;                      // slot it was started with
	// Counts the starts of this voice (main thread only), so that an owner can tell whether the
	// voice still plays what it started or has been taken over since.
	uint32_t nStartSerial = 0;
};

// The mixer's one record, shared by the main thread and the audio thread without a lock.
//
// The main thread changes voices and slots only inside an edit (BeginEdit/EndEdit, or MixerEdit):
// raising the busy word makes every mix that starts afterwards render silence without touching
// a voice, and BeginEdit then waits for a mix already under way to end, so no sample data is
// freed and no voice is changed under the audio thread's feet. The audio thread never waits: it
// raises the mixing word, reads the busy word once and either mixes or renders silence.
struct MixerState
{
	std::atomic<uint32_t> nMasterVolume{(uint32_t)k_nMixerUnityVolume};
	std::atomic<uint32_t> nBusy{0};       // edits under way (they may nest)
	MixerVoice voices[k_nMixerVoices];
	int32_t* pnAccumulator = nullptr;    // k_nMixerAccumulatorFrames values, audio thread only
	uint32_t nSlotsInUse = 0;            // one more than the highest slot filled so far
	int32_t anVoicePriority[k_nMixerVoices] = {};
	MixerSample samples[k_nMixerSlots];
	std::atomic<uint32_t> nMixing{0};    // 1 while the audio thread is inside a mix

	// Main thread only.
	void BeginEdit();
	void EndEdit();

	// Frees the voice if it plays a sample; the voice's owner clears its handle afterwards.
	void StopVoice(int nVoice);
};

extern MixerState mix;

// An edit of the mixer for the lifetime of the object.
class MixerEdit
{
public:
	MixerEdit() { mix.BeginEdit(); }
	~MixerEdit() { mix.EndEdit(); }
	MixerEdit(const MixerEdit&) = delete;
	MixerEdit& operator=(const MixerEdit&) = delete;
};
