#include "media/SampleLoader.h"

#include "media/InAudioMixer.h"

#include <algorithm>
#include <new>

namespace
{
	// Far above any sample the mixer can hold with the chunks a file may carry besides: a larger
	// file is not read into memory at all.
	constexpr long k_nLargestFileBytes = (long)k_nSampleFileMaxFrames * 2 + 1024 * 1024;
}

SampleLoader::~SampleLoader()
{
	Cancel();
}

bool SampleLoader::Start(const char* szPath, int nPriorityIn, int nMaxVoicesIn)
{
	Cancel();
	nSlot = -1;
	if (szPath == nullptr)
		return false;
	pFile = std::fopen(szPath, "rb");
	if (pFile == nullptr)
		return false;
	long nSize = -1;
	if (std::fseek(pFile, 0, SEEK_END) == 0)
		nSize = std::ftell(pFile);
	if (nSize <= 0 || nSize > k_nLargestFileBytes || std::fseek(pFile, 0, SEEK_SET) != 0)
	{
		std::printf("SampleLoader: %s: not a sample file of a playable size\n", szPath);
		Finish(-1);
		return false;
	}
	pBytes.reset(new (std::nothrow) uint8_t[(size_t)nSize]);
	if (pBytes == nullptr)
	{
		Finish(-1);
		return false;
	}
	sPath = szPath;
	nFileBytes = (size_t)nSize;
	nBytesRead = 0;
	nPriority = nPriorityIn;
	nMaxVoices = nMaxVoicesIn;
	eStage = Stage::eReading;
	return true;
}

bool SampleLoader::Step(InAudioMixer& mixer)
{
	if (eStage == Stage::eReading)
	{
		const size_t nWanted = std::min(k_nBytesPerStep, nFileBytes - nBytesRead);
		const size_t nGot = std::fread(pBytes.get() + nBytesRead, 1, nWanted, pFile);
		nBytesRead += nGot;
		if (nGot != nWanted)
		{
			std::printf("SampleLoader: %s: read error\n", sPath.c_str());
			Finish(-1);
			return true;
		}
		if (nBytesRead < nFileBytes)
			return false;
		std::fclose(pFile);
		pFile = nullptr;
		// The checks copy the whole sample once: a call of their own.
		eStage = Stage::eChecking;
		return false;
	}
	if (eStage == Stage::eChecking)
	{
		// The whole file is in: the checks of a plain load, on the bytes read.
		const bool bOpened = file.OpenBytes(pBytes.get(), nFileBytes, sPath.c_str());
		pBytes.reset();
		if (!bOpened)
		{
			Finish(-1);
			return true;
		}
		nFrames = file.GetFrameCount();
		pFrames = InAudioMixer::AllocateSampleFrames(nFrames);
		if (pFrames == nullptr)
		{
			Finish(-1);
			return true;
		}
		nFramesCopied = 0;
		eStage = Stage::eCopying;
		return false;
	}
	if (eStage == Stage::eCopying)
	{
		const int nPiece = std::min((int)(k_nBytesPerStep / sizeof(int16_t)), nFrames - nFramesCopied);
		if (!file.ReadFramesAt(pFrames + nFramesCopied, nFramesCopied, nPiece))
		{
			Finish(-1);
			return true;
		}
		nFramesCopied += nPiece;
		if (nFramesCopied < nFrames)
			return false;
		file.Close();
		const int nAdopted = mixer.AdoptSample(pFrames, nFrames, nPriority, nMaxVoices);
		if (nAdopted >= 0)
			pFrames = nullptr;   // the mixer's now
		Finish(nAdopted);
		return true;
	}
	return true;
}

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

void SampleLoader::Finish(int nResult)
{
	if (pFile != nullptr)
		std::fclose(pFile);
	pFile = nullptr;
	pBytes.reset();
	nFileBytes = 0;
	nBytesRead = 0;
	file.Close();
	InAudioMixer::FreeSampleFrames(pFrames);
	pFrames = nullptr;
	nFrames = 0;
	nFramesCopied = 0;
	sPath.clear();
	eStage = Stage::eIdle;
	nSlot = nResult;
}
