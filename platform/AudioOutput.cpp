#include "platform/AudioOutput.h"

#include "platform/SampleFile.h"

#include <SDL2/SDL.h>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>

namespace
{

// ALSA's own error printer, which a machine without a sound card fills with nine lines of its
// configuration's lookups before SDL reports the one failure that matters.
void SilentAlsaError(const char*, int, const char*, int, const char*, ...)
{
}

// Quietens ALSA's printer in the library SDL is about to load (the same loaded copy: SDL opens it
// by the same name, and it stays loaded for the process). Nothing to do where there is no ALSA.
void QuietenAlsa()
{
	static bool s_bDone = false;
	if (s_bDone)
		return;
	s_bDone = true;
	void* pLibrary = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
	if (pLibrary == nullptr)
		return;
	using SetHandlerFn = int (*)(void (*)(const char*, int, const char*, int, const char*, ...));
	if (auto pfnSetHandler = reinterpret_cast<SetHandlerFn>(dlsym(pLibrary, "snd_lib_error_set_handler")))
		pfnSetHandler(SilentAlsaError);
}

}

AudioOutput::~AudioOutput()
{
	Close();
}

bool AudioOutput::Open(AudioOutputRenderFn pfnRenderIn, void* pUserIn)
{
	Close();
	if (pfnRenderIn == nullptr)
		return false;
	QuietenAlsa();
	if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
	{
		std::fprintf(stderr, "zembra: no sound: %s; playing without it\n", SDL_GetError());
		return false;
	}

	pfnRender = pfnRenderIn;
	pUser = pUserIn;

	SDL_AudioSpec want;
	SDL_zero(want);
	want.freq = k_nSampleFileRate;
	want.format = AUDIO_S16SYS;
	want.channels = k_nSampleFileChannels;
	want.samples = k_nBufferFrames;
	want.callback = [](void* pSelf, Uint8* pStream, int nBytes) { Render(pSelf, pStream, nBytes); };
	want.userdata = this;
	SDL_AudioSpec have;
	// No changes allowed: the device converts, so the render function always sees the mixer's format.
	nDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
	if (nDevice == 0)
	{
		std::fprintf(stderr, "zembra: no audio device (%s); playing without sound\n", SDL_GetError());
		SDL_QuitSubSystem(SDL_INIT_AUDIO);
		pfnRender = nullptr;
		pUser = nullptr;
		return false;
	}
	return true;
}

void AudioOutput::Close()
{
	if (nDevice == 0)
		return;
	SDL_CloseAudioDevice(nDevice);
	SDL_QuitSubSystem(SDL_INIT_AUDIO);
	nDevice = 0;
	pfnRender = nullptr;
	pUser = nullptr;
}

void AudioOutput::Start()
{
	if (nDevice != 0)
		SDL_PauseAudioDevice(nDevice, 0);
}

void AudioOutput::Stop()
{
	if (nDevice != 0)
		SDL_PauseAudioDevice(nDevice, 1);
}

bool AudioOutput::IsRunning() const
{
	return nDevice != 0 && SDL_GetAudioDeviceStatus(nDevice) == SDL_AUDIO_PLAYING;
}

void AudioOutput::Lock()
{
	if (nDevice != 0)
		SDL_LockAudioDevice(nDevice);
}

void AudioOutput::Unlock()
{
	if (nDevice != 0)
		SDL_UnlockAudioDevice(nDevice);
}

void AudioOutput::Render(void* pSelf, uint8_t* pStream, int nBytes)
{
	const AudioOutput* pOutput = static_cast<const AudioOutput*>(pSelf);
	if (nBytes <= 0)
		return;
	if (pOutput->pfnRender == nullptr)
	{
		std::memset(pStream, 0, (size_t)nBytes);
		return;
	}
	pOutput->pfnRender(pOutput->pUser, reinterpret_cast<int16_t*>(pStream), nBytes / 2);
}
