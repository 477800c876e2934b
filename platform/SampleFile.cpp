#include "platform/SampleFile.h"

#include <SDL2/SDL.h>
#include <bit>
#include <cstdio>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "sample frames are copied as stored");

SampleFile::~SampleFile()
{
	Close();
}

bool SampleFile::Open(const char* szPath)
{
	Close();
	if (szPath == nullptr)
		return false;

	// By default the reader quietly plays what it can of a cut-off file; a damaged sample is refused
	// instead. The RIFF size is not checked, as many writers get it wrong.
	SDL_SetHintWithPriority(SDL_HINT_WAVE_TRUNCATION, "strict", SDL_HINT_OVERRIDE);

	SDL_RWops* pFile = SDL_RWFromFile(szPath, "rb");
	if (pFile == nullptr)
		return false;
	SDL_AudioSpec spec;
	Uint8* pBuffer = nullptr;
	Uint32 nBytes = 0;
	if (SDL_LoadWAV_RW(pFile, 1, &spec, &pBuffer, &nBytes) == nullptr)
	{
		std::printf("SampleFile: %s: %s\n", szPath, SDL_GetError());
		return false;
	}

	const uint32_t nFrameCount = nBytes / 2;
	if (spec.freq != k_nSampleFileRate || spec.channels != k_nSampleFileChannels || spec.format != AUDIO_S16LSB
		|| nBytes % 2 != 0 || nFrameCount == 0 || nFrameCount >= (uint32_t)k_nSampleFileMaxFrames)
	{
		std::printf("SampleFile: %s: not a 22050 Hz mono 16-bit sample of playable length\n", szPath);
		SDL_FreeWAV(pBuffer);
		return false;
	}
	pData = pBuffer;
	nFrames = (int)nFrameCount;
	return true;
}

void SampleFile::Close()
{
	if (pData != nullptr)
		SDL_FreeWAV(pData);
	pData = nullptr;
	nFrames = -1;
}

int SampleFile::GetFrameCount() const
{
	return nFrames;
}

bool SampleFile::ReadFrames(int16_t* pDst, int nCount) const
{
	if (pData == nullptr || pDst == nullptr || nCount < 0)
		return false;
	if (nCount > nFrames)
		nCount = nFrames;
	std::memcpy(pDst, pData, (size_t)nCount * 2);
	return true;
}
