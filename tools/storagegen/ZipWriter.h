#pragma once
// Writes ZIP archives: local headers, stored and raw-deflated entries, CRC-32, the central
// directory and its end record. The storage's content packs and the unzip's test archives are
// made with it; an entry may override what its header claims, so damaged archives can be made on
// purpose.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct ZipEntry
{
	ZipEntry() = default;
	ZipEntry(std::string sNameIn, std::string sDataIn, uint16_t nMethodIn = 0)
		: sName(std::move(sNameIn)), sData(std::move(sDataIn)), nMethod(nMethodIn)
	{
	}

	std::string sName;
	std::string sData;                    // the file's bytes
	uint16_t nMethod = 0;                 // 0 stored, 8 deflated; any other is written as it is
	uint16_t nFlags = 0;
	std::optional<uint32_t> nCrc32;       // what the header claims, when not the real one
	std::optional<uint32_t> nUncompressedSize;
	std::optional<std::string> sPayload;  // the bytes after the header, when not made from sData
};

// The payload of a stored or deflated entry (raw deflate, window bits -15).
std::string Zip_Deflate(const std::string& sData);
uint32_t Zip_Crc32(const std::string& sData);

// The whole archive; without the central directory when bCentral is false.
std::string Zip_Build(const std::vector<ZipEntry>& entries, bool bCentral = true);
