/*
 * Walks a ZIP archive from its first byte, one local header after another, and unpacks the wanted
 * entries into temporary files that are renamed once the walk meets the central directory or the
 * end record. ZipInstall_Run keeps an Install on the stack; its Run reads headers through
 * Zip_ReadLocalFileHeader, Entry picks or skips, and Extract passes the data to Copy or Inflate,
 * which both go through Write so that the CRC covers exactly the bytes written. Without a finished
 * Commit the destructor removes the temporaries.
 */
#include "online/ZipInstall.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <set>

namespace
{

constexpr size_t k_nBlock = 16384;

bool ReadBytes(FILE* pFile, void* pOut, size_t nBytes)
{
	return nBytes == 0 || std::fread(pOut, 1, nBytes, pFile) == nBytes;
}

bool ReadU16(FILE* pFile, uint16_t& nValue)
{
	uint8_t a[2];
	if (!ReadBytes(pFile, a, 2))
		return false;
	// Built byte by byte, so the result does not depend on the machine's byte order.
	nValue = static_cast<uint16_t>(a[0] | (a[1] << 8));
	return true;
}

bool ReadU32(FILE* pFile, uint32_t& nValue)
{
	uint8_t a[4];
	if (!ReadBytes(pFile, a, 4))
		return false;
	// The bytes 50 4b 03 04 give 0x04034b50. Each byte is widened first, because shifting a[3] as
	// an int by 24 could reach the sign bit.
	nValue = static_cast<uint32_t>(a[0]) | (static_cast<uint32_t>(a[1]) << 8) | (static_cast<uint32_t>(a[2]) << 16) |
		(static_cast<uint32_t>(a[3]) << 24);
	return true;
}

// Reads up to nKept bytes of a field of nLength into pOut and skips the rest.
bool ReadField(FILE* pFile, void* pOut, size_t nKept, size_t nLength)
{
	// A name of 200 bytes with 127 kept reads 127 and seeks over 73, which leaves the file at the
	// next field.
	const size_t nRead = std::min(nKept, nLength);
	if (!ReadBytes(pFile, pOut, nRead))
		return false;
	return nLength == nRead || std::fseek(pFile, static_cast<long>(nLength - nRead), SEEK_CUR) == 0;
}

// The part of an entry's name after its last "/" or "\"; empty for a folder entry.
std::string FlatName(const char* szName)
{
	const char* szLast = szName;
	for (const char* p = szName; *p != '\0'; ++p)
	{
		if (*p == '/' || *p == '\\')
			szLast = p + 1;
	}
	// "maps/a\b.dat" gives "b.dat"; "maps/" leaves szLast on the terminator and gives "".
	return szLast;
}

class Install
{
public:
	explicit Install(const ZipInstallJob& jobIn) : job(jobIn), listed(jobIn.files.begin(), jobIn.files.end()) {}

	// Files are closed before they are removed, since some platforms refuse to delete an open one.
	// This also runs after a failure in the middle of an entry.
	~Install()
	{
		if (pArchive != nullptr)
			std::fclose(pArchive);
		if (pOut != nullptr)
			std::fclose(pOut);
		if (!bCommitted)
		{
			for (const std::string& sName : written)
				std::remove(Temporary(sName).c_str());
		}
	}

	bool Run()
	{
		pArchive = std::fopen(job.sArchivePath.c_str(), "rb");
		if (pArchive == nullptr || std::fseek(pArchive, 0, SEEK_END) != 0)
			return false;
		const long nSize = std::ftell(pArchive);
		if (nSize <= 0 || std::fseek(pArchive, 0, SEEK_SET) != 0)
			return false;
		nArchiveBytes = static_cast<uint64_t>(nSize);
		// The budget covers the whole install; Extract takes each entry's declared size from it.
		nOutputLeft = ZipInstall_OutputLimit(nArchiveBytes);
		bool bFirst = true;
		for (;;)
		{
			ZipLocalFileHeader header;
			if (!Zip_ReadLocalFileHeader(pArchive, header))
			{
				// Four bytes of a signature are needed even to end: a truncated archive fails.
				return false;
			}
			// Either signature ends the walk. An archive that starts with one of them has no
			// entries and fails, even if the job lists no files.
			if (header.nSignature == k_nZipCentralHeaderSignature || header.nSignature == k_nZipEndRecordSignature)
				return !bFirst && Commit();
			if (header.nSignature != k_nZipLocalHeaderSignature || !Entry(header))
				return false;
			bFirst = false;
		}
	}

private:
	std::string Path(const std::string& sName) const { return job.sFolder + "/" + sName; }
	std::string Temporary(const std::string& sName) const { return Path(sName) + k_szZipInstallTemporarySuffix; }

	bool Entry(const ZipLocalFileHeader& header)
	{
		// With this flag the sizes and the CRC follow the data, so the header cannot tell where
		// the entry ends.
		if ((header.nFlags & k_nZipFlagDataDescriptor) != 0)
			return false;
		if (header.nMethod != k_nZipMethodStored && header.nMethod != k_nZipMethodDeflated)
			return false;
		// The header reader has just passed the name and the extra field, so this is where the
		// entry's data starts.
		const long nData = std::ftell(pArchive);
		if (nData < 0 || static_cast<uint64_t>(nData) + header.nCompressedSize > nArchiveBytes)
			return false;
		// Folders are dropped, so "a/x.dat" and "b/x.dat" both become "x.dat"; the later entry
		// then overwrites the temporary of the earlier one.
		const std::string sName = FlatName(header.szName);
		// Long, empty, "." and ".." names and folders are never written; neither is anything
		// the pack does not list.
		const bool bWanted = header.nNameLength < sizeof header.szName && !sName.empty() && sName != "." &&
			sName != ".." && listed.count(sName) != 0;
		if (bWanted && !Extract(header, sName))
			return false;
		// Seeks from the start of the data, not from the current position: a skipped entry has
		// read nothing, and Inflate may stop before the last compressed byte.
		return std::fseek(pArchive, nData + static_cast<long>(header.nCompressedSize), SEEK_SET) == 0;
	}

	bool Extract(const ZipLocalFileHeader& header, const std::string& sName)
	{
		// The declared size is charged before anything is written. Copy and Inflate then hold the
		// entry to exactly that size, so the total written stays within the budget.
		if (header.nUncompressedSize > nOutputLeft)
			return false;
		nOutputLeft -= header.nUncompressedSize;
		pOut = std::fopen(Temporary(sName).c_str(), "wb");
		if (pOut == nullptr)
			return false;
		// Recorded as soon as the file exists, so that a half-written one is removed too. A failed
		// entry ends Run, so Commit does not see its name.
		written.insert(sName);
		uLong nCrc = crc32(0L, Z_NULL, 0);
		const bool bOk = header.nMethod == k_nZipMethodStored ? Copy(header, nCrc) : Inflate(header, nCrc);
		// Closing flushes the last buffered bytes, so a full disk may show only here.
		const bool bClosed = std::fclose(pOut) == 0;
		// Cleared so that the destructor does not close it a second time.
		pOut = nullptr;
		return bOk && bClosed && nCrc == header.nCrc32;
	}

	bool Write(const uint8_t* pData, size_t nBytes, uLong& nCrc)
	{
		nCrc = crc32(nCrc, pData, static_cast<uInt>(nBytes));
		return std::fwrite(pData, 1, nBytes, pOut) == nBytes;
	}

	bool Copy(const ZipLocalFileHeader& header, uLong& nCrc)
	{
		// Stored data is the file itself, so differing sizes mean a broken header.
		if (header.nCompressedSize != header.nUncompressedSize)
			return false;
		uint32_t nLeft = header.nCompressedSize;
		while (nLeft > 0)
		{
			const size_t nChunk = std::min<size_t>(nLeft, k_nBlock);
			if (!ReadBytes(pArchive, aIn, nChunk) || !Write(aIn, nChunk, nCrc))
				return false;
			nLeft -= static_cast<uint32_t>(nChunk);
		}
		return true;
	}

	// Input is limited to the entry's compressed bytes, output to its uncompressed size; the
	// stream must end exactly there.
	bool Inflate(const ZipLocalFileHeader& header, uLong& nCrc)
	{
		z_stream stream = {};
		// Negative window bits select raw deflate: ZIP entries carry no zlib header or checksum.
		if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
			return false;
		uint32_t nInLeft = header.nCompressedSize;
		uint64_t nOutLeft = header.nUncompressedSize;
		int nResult = Z_OK;
		bool bOk = true;
		while (bOk && nResult != Z_STREAM_END)
		{
			if (stream.avail_in == 0)
			{
				const size_t nChunk = std::min<size_t>(nInLeft, k_nBlock);
				if (nChunk == 0 || !ReadBytes(pArchive, aIn, nChunk))
				{
					bOk = false;
					break;
				}
				nInLeft -= static_cast<uint32_t>(nChunk);
				stream.next_in = aIn;
				stream.avail_in = static_cast<uInt>(nChunk);
			}
			// The whole output block is offered on each pass, so what was produced is the block
			// size less what is left: 16384 - 16000 = 384 bytes.
			stream.next_out = aOutBlock;
			stream.avail_out = static_cast<uInt>(k_nBlock);
			nResult = inflate(&stream, Z_NO_FLUSH);
			if (nResult != Z_OK && nResult != Z_STREAM_END && nResult != Z_BUF_ERROR)
			{
				bOk = false;
				break;
			}
			const size_t nProduced = k_nBlock - stream.avail_out;
			// Tested before the write, so the file does not grow past its declared size.
			if (nProduced > nOutLeft)
			{
				bOk = false;
				break;
			}
			nOutLeft -= nProduced;
			if (nProduced > 0 && !Write(aOutBlock, nProduced, nCrc))
				bOk = false;
			// Z_BUF_ERROR only means no progress was possible. With input still waiting and a
			// whole block free, another pass would change nothing and the loop would not end.
			if (nResult == Z_BUF_ERROR && nProduced == 0 && stream.avail_in != 0)
				bOk = false;
		}
		// Each way out of the loop comes through here, so zlib's state is freed on failure as
		// well.
		inflateEnd(&stream);
		return bOk && nResult == Z_STREAM_END && nOutLeft == 0;
	}

	// Every listed file came whole: all of them move into place.
	bool Commit()
	{
		// Checked before the first rename, so a missing file leaves the folder's existing files
		// alone. Entry extracts listed names only, so after this loop both sets are equal.
		for (const std::string& sName : listed)
		{
			if (written.count(sName) == 0)
				return false;
		}
		for (const std::string& sName : written)
		{
			if (std::rename(Temporary(sName).c_str(), Path(sName).c_str()) != 0)
				return false;
		}
		bCommitted = true;
		return true;
	}

	// A reference: the job has to outlive the Install.
	const ZipInstallJob& job;
	// A set, so names repeated in the job count once.
	std::set<std::string> listed;
	std::set<std::string> written;
	FILE* pArchive = nullptr;
	FILE* pOut = nullptr;
	uint64_t nArchiveBytes = 0;
	uint64_t nOutputLeft = 0;
	bool bCommitted = false;
	// Shared by Copy and Inflate, which do not overlap. The two blocks put 32 KB on the caller's
	// stack.
	uint8_t aIn[k_nBlock];
	uint8_t aOutBlock[k_nBlock];
};

}

bool Zip_ReadLocalFileHeader(FILE* pArchive, ZipLocalFileHeader& header)
{
	// The zeros also terminate szName, as at most 127 of its 128 bytes are filled.
	std::memset(&header, 0, sizeof header);
	if (pArchive == nullptr || !ReadU32(pArchive, header.nSignature))
		return false;
	// Only a local header has the fields below; the central directory and the end record end
	// the walk on their signature alone.
	if (header.nSignature != k_nZipLocalHeaderSignature)
		return true;
	// The order is that of the fields in the file, and && stops at the first short read.
	return ReadU16(pArchive, header.nVersion) && ReadU16(pArchive, header.nFlags) && ReadU16(pArchive, header.nMethod) &&
		ReadU16(pArchive, header.nTime) && ReadU16(pArchive, header.nDate) && ReadU32(pArchive, header.nCrc32) &&
		ReadU32(pArchive, header.nCompressedSize) && ReadU32(pArchive, header.nUncompressedSize) &&
		ReadU16(pArchive, header.nNameLength) && ReadU16(pArchive, header.nExtraLength) &&
		ReadField(pArchive, header.szName, sizeof header.szName - 1, header.nNameLength) &&
		ReadField(pArchive, header.aExtra, sizeof header.aExtra, header.nExtraLength);
}

// An archive of 1,000,000 bytes may unpack to 9,048,576. The fixed part leaves room for small
// archives that compress well.
uint64_t ZipInstall_OutputLimit(uint64_t nArchiveBytes)
{
	return nArchiveBytes * 8 + 1024 * 1024;
}

bool ZipInstall_Run(const ZipInstallJob& job)
{
	Install install(job);
	return install.Run();
}
