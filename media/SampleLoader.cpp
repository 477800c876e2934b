/*
 * Reads a WAV sample into the mixer over several calls, so that no one call reads a long file
 * whole. Start opens the file, the first Step checks its header and allocates the frames, and each
 * later Step reads one piece until the last hands the buffer to the mixer. Step returns false
 * while more calls are needed. Ends of a load pass through Finish, which releases what is still
 * held and records the slot.
 */
#include "media/SampleLoader.h"

#include "media/InAudioMixer.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
	// A format chunk longer than this is not one the mixer can play.
	constexpr uint32_t k_nLargestFormatBytes = 1024;

	// Widened before shifting, since a byte promoted to int could be shifted into the sign bit.
	uint32_t ReadLe32(const uint8_t* p)
	{
		return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
	}

	void PutLe32(uint8_t* p, uint32_t n)
	{
		for (int i = 0; i < 4; ++i)
			p[i] = (uint8_t)(n >> (8 * i));
	}
}

SampleLoader::~SampleLoader()
{
	Cancel();
}

bool SampleLoader::Start(const char* szPath, int nPriorityIn, int nMaxVoicesIn)
{
	Cancel();
	// Cancel does nothing when idle, so the slot of an earlier finished load is cleared here.
	nSlot = -1;
	if (szPath == nullptr)
		return false;
	pFile = std::fopen(szPath, "rb");
	if (pFile == nullptr)
		return false;
	long nSize = -1;
	if (std::fseek(pFile, 0, SEEK_END) == 0)
		nSize = std::ftell(pFile);
	if (nSize <= 0 || std::fseek(pFile, 0, SEEK_SET) != 0)
	{
		std::printf("SampleLoader: %s: not a sample file\n", szPath);
		// Not Cancel: the stage is still idle, so Cancel would leave the file open.
		Finish(-1);
		return false;
	}
	sPath = szPath;
	nFileBytes = (size_t)nSize;
	nPriority = nPriorityIn;
	nMaxVoices = nMaxVoicesIn;
	eStage = Stage::eChecking;
	return true;
}

// On success the file stands at the first frame, where Step starts reading. A data chunk met
// before the format chunk is skipped like an unknown one.
bool SampleLoader::CheckHeader()
{
	// The chunks up to the frames: the format chunk is kept, every other one skipped.
	uint8_t aHeader[12];
	if (std::fread(aHeader, 1, sizeof(aHeader), pFile) != sizeof(aHeader)
		|| std::memcmp(aHeader, "RIFF", 4) != 0 || std::memcmp(aHeader + 8, "WAVE", 4) != 0)
		return false;
	std::vector<uint8_t> format;
	for (;;)
	{
		uint8_t aChunk[8];
		if (std::fread(aChunk, 1, sizeof(aChunk), pFile) != sizeof(aChunk))
			return false;
		const uint32_t nSize = ReadLe32(aChunk + 4);
		const long nStart = std::ftell(pFile);
		if (nStart < 0)
			return false;
		const size_t nLeft = nFileBytes > (size_t)nStart ? nFileBytes - (size_t)nStart : 0;
		const bool bFormat = std::memcmp(aChunk, "fmt ", 4) == 0;
		const bool bData = std::memcmp(aChunk, "data", 4) == 0;
		if ((bFormat || bData) && (size_t)nSize > nLeft)
			return false;   // cut off
		if (bData && !format.empty())
		{
			// The format is checked as a plain load checks it, on the file's own format chunk
			// before a stand-in of one frame; the frames themselves are read as stored.
			if (nSize % 2 != 0 || nSize / 2 < 1 || nSize / 2 >= (uint32_t)k_nSampleFileMaxFrames)
				return false;
			std::vector<uint8_t> probe(12);
			std::memcpy(probe.data(), aHeader, 12);
			probe.insert(probe.end(), format.begin(), format.end());
			const uint8_t aData[10] = {'d', 'a', 't', 'a', 2, 0, 0, 0, 0, 0};
			probe.insert(probe.end(), aData, aData + sizeof(aData));
			// The copied header holds the whole file's size. With a 16-byte format the probe is 12
			// + 24 + 10 = 46 bytes, so 38 is written.
			PutLe32(probe.data() + 4, (uint32_t)probe.size() - 8);
			SampleFile check;
			if (!check.OpenBytes(probe.data(), probe.size(), sPath.c_str()))
				return false;
			nFrames = (int)(nSize / 2);
			return true;
		}
		if (bFormat && format.empty())
		{
			if (nSize > k_nLargestFormatBytes)
				return false;
			format.assign(aChunk, aChunk + sizeof(aChunk));
			// An odd chunk keeps a zero pad byte, so the probe's data chunk starts at an even
			// offset: 17 bytes take 8 + 18.
			format.resize(sizeof(aChunk) + nSize + (nSize & 1));
			if (std::fread(format.data() + sizeof(aChunk), 1, nSize, pFile) != nSize)
				return false;
		}
		// Chunks are padded to an even size.
		if (std::fseek(pFile, nStart + (long)nSize + (long)(nSize & 1), SEEK_SET) != 0)
			return false;
	}
}

bool SampleLoader::Step(InAudioMixer& mixer)
{
	if (eStage == Stage::eChecking)
	{
		if (!CheckHeader())
		{
			std::printf("SampleLoader: %s: not a 22050 Hz mono 16-bit linear PCM sample of playable length\n", sPath.c_str());
			Finish(-1);
			return true;
		}
		pFrames = InAudioMixer::AllocateSampleFrames(nFrames);
		if (pFrames == nullptr)
		{
			Finish(-1);
			return true;
		}
		nFramesRead = 0;
		eStage = Stage::eReading;
		return false;
	}
	if (eStage == Stage::eReading)
	{
		// Straight into the mixer's layout: the frames are stored as the mixer plays them.
		const int nPiece = std::min((int)(k_nBytesPerStep / sizeof(int16_t)), nFrames - nFramesRead);
		if (std::fread(pFrames + nFramesRead, sizeof(int16_t), (size_t)nPiece, pFile) != (size_t)nPiece)
		{
			std::printf("SampleLoader: %s: read error\n", sPath.c_str());
			Finish(-1);
			return true;
		}
		nFramesRead += nPiece;
		if (nFramesRead < nFrames)
			return false;
		// If the mixer refuses, pFrames stays set and Finish frees it.
		const int nAdopted = mixer.AdoptSample(pFrames, nFrames, nPriority, nMaxVoices);
		if (nAdopted >= 0)
			pFrames = nullptr;   // the mixer's now
		Finish(nAdopted);
		return true;
	}
	return true;
}

// A finished load is idle already, so its slot survives this call.
void SampleLoader::Cancel()
{
	if (eStage != Stage::eIdle)
		Finish(-1);
}

bool SampleLoader::IsLoading() const
{
	return eStage != Stage::eIdle;
}

int SampleLoader::GetSlot() const
{
	return nSlot;
}

// Clears sPath, so messages naming the file must be printed before this call.
void SampleLoader::Finish(int nResult)
{
	if (pFile != nullptr)
		std::fclose(pFile);
	pFile = nullptr;
	nFileBytes = 0;
	InAudioMixer::FreeSampleFrames(pFrames);
	pFrames = nullptr;
	nFrames = 0;
	nFramesRead = 0;
	sPath.clear();
	eStage = Stage::eIdle;
	nSlot = nResult;
}
