#include "FuzzFiles.h"

#include "media/File.h"
#include "platform/Folders.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <unistd.h>

const std::string& FuzzFiles_Documents()
{
	static const std::string s_sDocuments = [] {
		// Every run writes a file and most read it back: in a memory file system that costs tens of
		// microseconds, on a disk that flushes a file rewritten in place ten times as much, which
		// was most of a file reader's time. A folder named by TMPDIR is taken as given.
		std::filesystem::path temporary = std::filesystem::temp_directory_path();
		std::error_code error;
		if (std::getenv("TMPDIR") == nullptr && std::filesystem::is_directory("/dev/shm", error) && access("/dev/shm", W_OK) == 0)
			temporary = "/dev/shm";
		std::string sTemplate = (temporary / "zembra_fuzz_XXXXXX").string();
		if (mkdtemp(sTemplate.data()) == nullptr)
			std::abort();
		const std::string sDocuments = sTemplate + "/documents";
		const std::string sCaches = sTemplate + "/caches";
		std::filesystem::create_directories(sDocuments);
		std::filesystem::create_directories(sCaches);
		std::filesystem::create_directories(sTemplate + "/bundle/res");
		Folders_Set(sDocuments.c_str(), sCaches.c_str(), (sTemplate + "/bundle").c_str());
		// The folder goes when the process ends, whichever way it ends normally.
		static const std::string s_sRoot = sTemplate;
		std::atexit([] {
			std::error_code error;
			std::filesystem::remove_all(s_sRoot, error);
		});
		return sDocuments;
	}();
	return s_sDocuments;
}

std::string FuzzFiles_Write(const char* szName, const uint8_t* pData, size_t nSize)
{
	const std::string sPath = FuzzFiles_Documents() + "/" + szName;
	FILE* pFile = std::fopen(sPath.c_str(), "wb");
	if (pFile == nullptr)
		std::abort();
	if (nSize > 0)
		std::fwrite(pData, 1, nSize, pFile);
	std::fclose(pFile);
	return sPath;
}

std::vector<uint8_t> FuzzFiles_WithTrailer(const uint8_t* pData, size_t nSize, bool bScrambled)
{
	std::vector<uint8_t> bytes(pData, pData + nSize);
	if (nSize < 2)
		return bytes;
	// As File reads and writes: the counter moves on every byte, the sums take the plain bytes.
	uint32_t nCounter = 0;
	uint8_t nSumA = 0;
	uint8_t nSumB = 0;
	for (size_t i = 0; i + 2 < nSize; ++i)
	{
		uint8_t nPlain = bytes[i];
		if (bScrambled)
		{
			nPlain = uint8_t((nPlain ^ (nCounter >> 8)) - nCounter);
			nCounter += File::k_nScrambleStep;
		}
		nSumA ^= nPlain;
		nSumB = uint8_t(nSumB + nSumA);
	}
	const uint8_t anSums[2] = {nSumA, nSumB};
	for (size_t k = 0; k < 2; ++k)
	{
		bytes[nSize - 2 + k] = bScrambled ? uint8_t((anSums[k] + nCounter) ^ (nCounter >> 8)) : anSums[k];
		if (bScrambled)
			nCounter += File::k_nScrambleStep;
	}
	return bytes;
}
