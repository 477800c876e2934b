/*
 * Builds a ZIP archive in memory and returns its bytes as a string. Zip_Build writes each entry's
 * local header, name and payload to the archive while collecting a matching directory record on
 * the side, then appends those records and the end record. Zip_Deflate and Zip_Crc32 supply
 * whatever the entry does not set itself.
 */
#include "tools/storagegen/ZipWriter.h"

#include <zlib.h>

namespace
{
// Low byte first, as ZIP wants its numbers, whatever the machine's own order. Bits above the
// sixteenth are dropped.
void PutU16(std::string& s, uint32_t n)
{
	s.push_back(static_cast<char>(n & 0xFF));
	s.push_back(static_cast<char>((n >> 8) & 0xFF));
}

void PutU32(std::string& s, uint32_t n)
{
	PutU16(s, n & 0xFFFF);
	PutU16(s, n >> 16);
}

// A fixed time stamp, so the same inputs always give the same archive: 2020-01-01 00:00.
constexpr uint16_t k_nDosTime = 0;
// The year since 1980 sits from bit 9, the month from bit 5 and the day below: 40 * 512 + 32 + 1 =
// 20513.
constexpr uint16_t k_nDosDate = ((2020 - 1980) << 9) | (1 << 5) | 1;

// The fields a local header and its central directory record have in common, in their order: flags
// to the name's length.
void PutSharedFields(std::string& s, const ZipEntry& entry, uint32_t nCrc, uint32_t nCompressed, uint32_t nSize)
{
	PutU16(s, entry.nFlags);
	PutU16(s, entry.nMethod);
	PutU16(s, k_nDosTime);
	PutU16(s, k_nDosDate);
	PutU32(s, nCrc);
	PutU32(s, nCompressed);
	PutU32(s, nSize);
	PutU16(s, static_cast<uint32_t>(entry.sName.size()));
}
}

uint32_t Zip_Crc32(const std::string& sData)
{
	return static_cast<uint32_t>(
		crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(sData.data()), static_cast<uInt>(sData.size())));
}

// Negative window bits give a raw deflate stream, without the zlib header and trailer that a ZIP
// payload must not have. Even empty input deflates to a few bytes, so an empty result means
// failure.
std::string Zip_Deflate(const std::string& sData)
{
	z_stream stream = {};
	if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
		return std::string();
	// deflateBound makes room for the worst case, so a single Z_FINISH call can complete the
	// stream; the string is then cut to the bytes produced.
	std::string sOut(deflateBound(&stream, static_cast<uLong>(sData.size())), '\0');
	stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(sData.data()));
	stream.avail_in = static_cast<uInt>(sData.size());
	stream.next_out = reinterpret_cast<Bytef*>(sOut.data());
	stream.avail_out = static_cast<uInt>(sOut.size());
	const int nResult = deflate(&stream, Z_FINISH);
	sOut.resize(stream.total_out);
	deflateEnd(&stream);
	return nResult == Z_STREAM_END ? sOut : std::string();
}

std::string Zip_Build(const std::vector<ZipEntry>& entries, bool bCentral)
{
	std::string sArchive;
	std::string sCentral;
	for (const ZipEntry& entry : entries)
	{
		// A payload, checksum or size set on the entry is written as given, even if it disagrees
		// with sData. Otherwise method 8 deflates and any other method stores the data as it is.
		const std::string sPayload =
			entry.sPayload ? *entry.sPayload : (entry.nMethod == 8 ? Zip_Deflate(entry.sData) : entry.sData);
		const uint32_t nCrc = entry.nCrc32 ? *entry.nCrc32 : Zip_Crc32(entry.sData);
		const uint32_t nSize = entry.nUncompressedSize ? *entry.nUncompressedSize : static_cast<uint32_t>(entry.sData.size());
		// Taken before the local header is appended, because the directory record must point at
		// that header's first byte.
		const uint32_t nOffset = static_cast<uint32_t>(sArchive.size());

		PutU32(sArchive, 0x04034b50);
		PutU16(sArchive, 20);
		PutSharedFields(sArchive, entry, nCrc, static_cast<uint32_t>(sPayload.size()), nSize);
		PutU16(sArchive, 0);   // extra
		sArchive += entry.sName;
		sArchive += sPayload;

		PutU32(sCentral, 0x02014b50);
		PutU16(sCentral, 20);   // made by
		PutU16(sCentral, 20);
		PutSharedFields(sCentral, entry, nCrc, static_cast<uint32_t>(sPayload.size()), nSize);
		PutU16(sCentral, 0);   // extra
		PutU16(sCentral, 0);   // comment
		PutU16(sCentral, 0);   // disk
		PutU16(sCentral, 0);   // internal attributes
		PutU32(sCentral, 0);   // external attributes
		PutU32(sCentral, nOffset);
		sCentral += entry.sName;
	}
	if (!bCentral)
		return sArchive;
	const uint32_t nCentralOffset = static_cast<uint32_t>(sArchive.size());
	sArchive += sCentral;
	PutU32(sArchive, 0x06054b50);
	PutU16(sArchive, 0);
	PutU16(sArchive, 0);
	// The entry count appears twice, for this disk and for the whole archive, which are the same
	// in a single-file archive.
	PutU16(sArchive, static_cast<uint32_t>(entries.size()));
	PutU16(sArchive, static_cast<uint32_t>(entries.size()));
	PutU32(sArchive, static_cast<uint32_t>(sCentral.size()));
	PutU32(sArchive, nCentralOffset);
	PutU16(sArchive, 0);
	return sArchive;
}
