#pragma once

#include <cstdint>

// Fills pFrames with nFrames mono signed 16-bit frames at 22050 Hz. Runs on the audio thread.
typedef void (*AudioOutputRenderFn)(void* pUser, int16_t* pFrames, int nFrames);

// The sound card: one output that pulls 22050 Hz mono signed 16-bit frames from a render function
// on its own audio thread. The hardware's own format is converted to behind our back. Without a
// usable device Open fails and every other call does nothing: the game plays on in silence.
class AudioOutput
{
public:
	// About 0.05 s per buffer, which keeps the latency of a sound effect under a few frames.
	static constexpr int k_nBufferFrames = 1024;

	AudioOutput() = default;
	~AudioOutput();
	AudioOutput(const AudioOutput&) = delete;
	AudioOutput& operator=(const AudioOutput&) = delete;

	// Opens the device stopped; pfnRender is called with pUser once it is started.
	bool Open(AudioOutputRenderFn pfnRender, void* pUser);
	void Close();

	void Start();
	void Stop();

	bool IsOpen() const { return nDevice != 0; }
	bool IsRunning() const;

	// While locked the render function is not running and will not start.
	void Lock();
	void Unlock();

private:
	static void Render(void* pSelf, uint8_t* pStream, int nBytes);

	uint32_t nDevice = 0;
	AudioOutputRenderFn pfnRender = nullptr;
	void* pUser = nullptr;
};
