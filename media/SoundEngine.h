#pragma once

#include "platform/AudioOutput.h"

#include <atomic>
#include <cstdint>

class InAudioMixer;

// Whether the game has focus: written by the GL view when the application becomes active or
// resigns, read by the audio thread, which fades looping voices out while it is false.
extern std::atomic<bool> g_bHasFocus;

// Plays the mixer through the audio output. Everything here runs on the main thread except
// playbackCallback, which the output calls on its audio thread. Without an audio device every
// operation quietly does nothing and the game plays on silently.
class SoundEngine
{
public:
	SoundEngine() = default;
	// De-initialises the output, then destroys the mixer it holds.
	~SoundEngine();
	SoundEngine(const SoundEngine&) = delete;
	SoundEngine& operator=(const SoundEngine&) = delete;

	// Opens the output and starts it at once; until a mixer is attached it plays silence.
	void InitAudio();
	// Closes the output for good.
	void DeInitAudio();
	// Starts and stops output; may repeat any number of times between InitAudio and DeInitAudio.
	void StartAudio();
	void StopAudio();

	InAudioMixer* GetInAudioMixer() const;
	// The engine takes the mixer over and destroys it with itself (or when another replaces it).
	void SetInAudioMixer(InAudioMixer* pMixer);

	bool IsOutputOpen() const { return output.IsOpen(); }
	bool IsOutputRunning() const { return output.IsRunning(); }

private:
	friend void playbackCallback(void* pRefCon, int16_t* pFrames, int nFrames);

	AudioOutput output;
	std::atomic<InAudioMixer*> pMixer{nullptr};
};

// The one sound engine, created by the game's start-up and deleted at shut-down.
extern SoundEngine* player;

// The audio session's interruption listener: state 1 (an interruption begins) stops output,
// state 0 (it ends) starts it again, even without focus; other states are ignored. Nothing on
// this platform interrupts audio, but the handler keeps the behaviour callable.
void rioInterruptionListener(void* pClientData, unsigned int nState);

// The output's render function; pRefCon is the SoundEngine.
void playbackCallback(void* pRefCon, int16_t* pFrames, int nFrames);
