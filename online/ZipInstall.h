#pragma once
// Installs a content pack's archive into a folder: every listed file, flat, all or nothing. The
// archive comes from the network, so nothing in it is trusted: entries are checked by their
// signature, method, sizes and CRC-32, only names on the pack's list are written, and the whole
// output is bounded by the archive's size. Runs on the unzip worker; touches nothing shared.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// One local file header of a ZIP archive, as read (fields little-endian in the file).
struct ZipLocalFileHeader
{
	uint32_t nSignature;
	uint16_t nVersion;
	uint16_t nFlags;
	uint16_t nMethod;
	uint16_t nTime;
	uint16_t nDate;
	uint32_t nCrc32;
	uint32_t nCompressedSize;
	uint32_t nUncompressedSize;
	uint16_t nNameLength;
	uint16_t nExtraLength;
	char szName[128];      // the first 127 bytes of the name, always zero-terminated
	uint8_t aExtra[512];   // the first 512 bytes of the extra field
};

constexpr uint32_t k_nZipLocalHeaderSignature = 0x04034b50;
constexpr uint32_t k_nZipCentralHeaderSignature = 0x02014b50;
constexpr uint32_t k_nZipEndRecordSignature = 0x06054b50;
constexpr uint16_t k_nZipFlagDataDescriptor = 1u << 3;
constexpr uint16_t k_nZipMethodStored = 0;
constexpr uint16_t k_nZipMethodDeflated = 8;

// Reads one local header at the file's position; the name and extra field past what is kept are
// skipped. A read past the end leaves the remaining fields zero and gives false.
bool Zip_ReadLocalFileHeader(FILE* pArchive, ZipLocalFileHeader& header);

// What an install writes each file as until all of them are whole: the file's name and this.
constexpr char k_szZipInstallTemporarySuffix[] = ".tmp";

// What an install needs, copied for the worker.
struct ZipInstallJob
{
	std::string sArchivePath;
	std::string sFolder;                 // where the files go, no trailing "/"
	std::vector<std::string> files;      // the pack's list (names may repeat)
};

// True when every listed file was in the archive, whole and with its CRC, and every one of them
// is now in place. On false nothing of this install is left in the folder (files from before stay
// as they were).
bool ZipInstall_Run(const ZipInstallJob& job);

// The output of one install may not pass this many bytes: 8 times the archive plus 1 MB.
uint64_t ZipInstall_OutputLimit(uint64_t nArchiveBytes);
