/*
 * Assembles WAV files in memory, byte by byte in little-endian order whatever the host, and offers
 * a temporary folder to put them in. The 16-bit helper only turns samples into data bytes and
 * leaves the header to the general maker.
 */
#include "support/WavBytes.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace
{
	void Put32(std::vector<uint8_t>& out, uint32_t n)
	{
		for (int i = 0; i < 4; ++i)
			out.push_back((uint8_t)(n >> (8 * i)));
	}

	void Put16(std::vector<uint8_t>& out, uint32_t n)
	{
		out.push_back((uint8_t)n);
		out.push_back((uint8_t)(n >> 8));
	}

	void PutTag(std::vector<uint8_t>& out, const char* szTag)
	{
		out.insert(out.end(), szTag, szTag + 4);
	}
}

std::vector<uint8_t> WavBytes_Make(const WavBytesFormat& format, const std::vector<uint8_t>& data)
{
	// Bytes per frame over all channels: 2 channels of 16 bits give 4.
	const uint32_t nBlockAlign = (uint32_t)(format.nChannels * format.nBits / 8);
	std::vector<uint8_t> out;
	PutTag(out, "RIFF");
	// Counts everything after this field: "WAVE", the fmt header and body, the data header and the
	// data. 100 data bytes give 136, in a file of 144.
	Put32(out, (uint32_t)(4 + 8 + 16 + 8 + data.size()));
	PutTag(out, "WAVE");
	PutTag(out, "fmt ");
	Put32(out, 16);
	Put16(out, (uint32_t)format.nFormatTag);
	Put16(out, (uint32_t)format.nChannels);
	Put32(out, (uint32_t)format.nRate);
	Put32(out, (uint32_t)format.nRate * nBlockAlign);
	Put16(out, nBlockAlign);
	Put16(out, (uint32_t)format.nBits);
	PutTag(out, "data");
	Put32(out, (uint32_t)data.size());
	out.insert(out.end(), data.begin(), data.end());
	return out;
}

std::vector<uint8_t> WavBytes_MakeMono16(const std::vector<int16_t>& frames)
{
	std::vector<uint8_t> data;
	data.reserve(frames.size() * 2);
	// The cast keeps the bit pattern of negative samples: -2 becomes 0xFFFE, stored as FE FF.
	for (int16_t n : frames)
		Put16(data, (uint16_t)n);
	return WavBytes_Make(WavBytesFormat(), data);
}

WavTempFolder::WavTempFolder()
{
	std::string sTemplate = (std::filesystem::temp_directory_path() / "zembra_wav_XXXXXX").string();
	if (mkdtemp(sTemplate.data()) != nullptr)
		sPath = sTemplate;
}

WavTempFolder::~WavTempFolder()
{
	if (!sPath.empty())
	{
		std::error_code error;
		std::filesystem::remove_all(sPath, error);
	}
}

std::string WavTempFolder::Write(const char* szName, const std::vector<uint8_t>& bytes) const
{
	const std::string sFile = sPath + "/" + szName;
	FILE* pFile = std::fopen(sFile.c_str(), "wb");
	if (pFile != nullptr)
	{
		std::fwrite(bytes.data(), 1, bytes.size(), pFile);
		std::fclose(pFile);
	}
	// The path comes back even when the file could not be opened.
	return sFile;
}
