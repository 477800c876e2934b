#include "platform/SampleFile.h"

#include <SDL2/SDL.h>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "sample frames are copied as stored");

namespace
{
	constexpr Uint16 k_nWaveFormatPcm = 1;
	constexpr Uint16 k_nWaveFormatExtensible = 0xFFFE;
	constexpr Uint32 k_nFormatTagOffsetInExtensible = 24;   // the sub-format's first two bytes

	Uint32 ReadLe32(const Uint8* p)
	{
		return (Uint32)p[0] | ((Uint32)p[1] << 8) | ((Uint32)p[2] << 16) | ((Uint32)p[3] << 24);
	}

	// SDL's reader turns A-law, mu-law and ADPCM files into 16-bit frames without telling, so the
	// file's own format tag is looked at first: only linear PCM is played as stored. The reader also
	// allocates what the format and data chunks announce before reading them, so neither may claim
	// more bytes than the file has left. Leaves the file at an unknown place.
	bool HoldsLinearPcm(SDL_RWops* pFile)
	{
		const Sint64 nFileSize = SDL_RWsize(pFile);
		Uint8 aHeader[12];
		if (nFileSize < 0 || SDL_RWread(pFile, aHeader, 1, sizeof(aHeader)) != sizeof(aHeader)
			|| std::memcmp(aHeader, "RIFF", 4) != 0 || std::memcmp(aHeader + 8, "WAVE", 4) != 0)
			return false;
		bool bFormatSeen = false;
		bool bPcm = false;
		for (;;)
		{
			Uint8 aChunk[8];
			if (SDL_RWread(pFile, aChunk, 1, sizeof(aChunk)) != sizeof(aChunk))
				return false;
			const Uint32 nSize = ReadLe32(aChunk + 4);
			const Sint64 nStart = SDL_RWtell(pFile);
			const bool bFormat = std::memcmp(aChunk, "fmt ", 4) == 0;
			const bool bData = std::memcmp(aChunk, "data", 4) == 0;
			if (nStart < 0 || ((bFormat || bData) && (Sint64)nSize > nFileSize - nStart))
				return false;
			if (bData && bFormatSeen)
				return bPcm;
			if (bFormat && !bFormatSeen)
			{
				Uint8 aFormat[k_nFormatTagOffsetInExtensible + 2] = {};
				const size_t nWanted = nSize < sizeof(aFormat) ? nSize : sizeof(aFormat);
				if (nSize < 16 || SDL_RWread(pFile, aFormat, 1, nWanted) != nWanted)
					return false;
				Uint16 nTag = (Uint16)(aFormat[0] | (aFormat[1] << 8));
				if (nTag == k_nWaveFormatExtensible && nWanted == sizeof(aFormat))
					nTag = (Uint16)(aFormat[k_nFormatTagOffsetInExtensible] | (aFormat[k_nFormatTagOffsetInExtensible + 1] << 8));
				bFormatSeen = true;
				bPcm = nTag == k_nWaveFormatPcm;
			}
			// Chunks are padded to an even size. Seeking past the end makes the next read fail.
			if (SDL_RWseek(pFile, nStart + (Sint64)nSize + (nSize & 1), RW_SEEK_SET) < 0)
				return false;
		}
	}
}

SampleFile::~SampleFile()
{
	Close();
}

bool SampleFile::Open(const char* szPath)
{
	Close();
	if (szPath == nullptr)
		return false;
	SDL_RWops* pFile = SDL_RWFromFile(szPath, "rb");
	if (pFile == nullptr)
		return false;
	return OpenStream(pFile, szPath);
}

bool SampleFile::OpenBytes(const uint8_t* pBytes, size_t nBytes, const char* szName)
{
	Close();
	if (pBytes == nullptr || nBytes > (size_t)INT32_MAX)
		return false;
	SDL_RWops* pFile = SDL_RWFromConstMem(pBytes, (int)nBytes);
	if (pFile == nullptr)
		return false;
	return OpenStream(pFile, szName != nullptr ? szName : "(memory)");
}

bool SampleFile::OpenStream(SDL_RWops* pFile, const char* szName)
{
	// By default the reader quietly plays what it can of a cut-off file; a damaged sample is refused
	// instead. The RIFF size is not checked, as many writers get it wrong.
	SDL_SetHintWithPriority(SDL_HINT_WAVE_TRUNCATION, "strict", SDL_HINT_OVERRIDE);

	if (!HoldsLinearPcm(pFile) || SDL_RWseek(pFile, 0, RW_SEEK_SET) != 0)
	{
		std::printf("SampleFile: %s: not a linear PCM sample\n", szName);
		SDL_RWclose(pFile);
		return false;
	}
	SDL_AudioSpec spec;
	Uint8* pBuffer = nullptr;
	Uint32 nBytes = 0;
	if (SDL_LoadWAV_RW(pFile, 1, &spec, &pBuffer, &nBytes) == nullptr)
	{
		std::printf("SampleFile: %s: %s\n", szName, SDL_GetError());
		return false;
	}

	const uint32_t nFrameCount = nBytes / 2;
	if (spec.freq != k_nSampleFileRate || spec.channels != k_nSampleFileChannels || spec.format != AUDIO_S16LSB
		|| nBytes % 2 != 0 || nFrameCount == 0 || nFrameCount >= (uint32_t)k_nSampleFileMaxFrames)
	{
		std::printf("SampleFile: %s: not a 22050 Hz mono 16-bit sample of playable length\n", szName);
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

