/*
 * Builds the complete WAV file in memory, a 44-byte header followed by the samples, then writes it
 * to disk in one call and renames it into place.
 */
#include "WavWriter.h"

#include "platform/SampleFile.h"

#include <cstdio>

namespace
{
	// Appends the low nBytes of n, lowest byte first, as WAV requires on any machine: 36 in 4
	// bytes gives 24 00 00 00 in hex.
	void Put(std::vector<uint8_t>& out, uint32_t n, int nBytes)
	{
		for (int i = 0; i < nBytes; ++i)
			out.push_back((uint8_t)(n >> (8 * i)));
	}

	void PutTag(std::vector<uint8_t>& out, const char* szTag)
	{
		out.insert(out.end(), szTag, szTag + 4);
	}
}

bool WavWriter_Write(const std::string& sPath, const std::vector<int16_t>& frames)
{
	constexpr uint32_t k_nBlockAlign = k_nSampleFileChannels * k_nSampleFileBits / 8;
	const uint32_t nDataBytes = (uint32_t)frames.size() * k_nBlockAlign;

	std::vector<uint8_t> bytes;
	bytes.reserve(44 + nDataBytes);
	PutTag(bytes, "RIFF");
	// The size leaves out the tag and itself, 8 of the 44 header bytes: 100 frames make 200 data
	// bytes and 236 here.
	Put(bytes, 36 + nDataBytes, 4);
	PutTag(bytes, "WAVE");
	PutTag(bytes, "fmt ");
	Put(bytes, 16, 4);
	Put(bytes, 1, 2);   // integer PCM
	Put(bytes, k_nSampleFileChannels, 2);
	Put(bytes, k_nSampleFileRate, 4);
	Put(bytes, k_nSampleFileRate * k_nBlockAlign, 4);
	Put(bytes, k_nBlockAlign, 2);
	Put(bytes, k_nSampleFileBits, 2);
	PutTag(bytes, "data");
	Put(bytes, nDataBytes, 4);
	for (int16_t n : frames)
		Put(bytes, (uint16_t)n, 2);

	const std::string sTemporary = sPath + ".tmp";
	FILE* pFile = std::fopen(sTemporary.c_str(), "wb");
	if (pFile == nullptr)
		return false;
	bool bOk = std::fwrite(bytes.data(), 1, bytes.size(), pFile) == bytes.size();
	// fclose stands first so that it runs even after a failed write.
	bOk = std::fclose(pFile) == 0 && bOk;
	if (bOk)
		bOk = std::rename(sTemporary.c_str(), sPath.c_str()) == 0;
	if (!bOk)
		std::remove(sTemporary.c_str());
	return bOk;
}
