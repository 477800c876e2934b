// A mission's demonstration as downloaded into the support folder, read and played.
#include "FuzzFiles.h"
#include "ReplayPlayback.h"

#include "game/replay/DemonstrationFile.h"
#include "media/FilePaths.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
	FuzzFiles_Documents();
	// Where the reader looks: the support folder as this platform places it (the caches' copy
	// folder is only an older system's support folder, and a file there was never read).
	const char* szPath = GetSupportPath("fuzz_demo.bin");
	if (szPath == nullptr)
		std::abort();
	std::filesystem::create_directories(std::filesystem::path(szPath).parent_path());
	FuzzFiles_ReadAsCameAndSummed(pData, nSize, true, [szPath, nSize](const uint8_t* pBytes) {
		FILE* pFile = std::fopen(szPath, "wb");
		if (pFile == nullptr)
			std::abort();
		if (nSize > 0)
			std::fwrite(pBytes, 1, nSize, pFile);
		std::fclose(pFile);
		DemonstrationFileContent content;
		if (DemonstrationFile_Read("fuzz_demo.bin", content) == eDemonstrationRead_Ok)
			FuzzReplay_Play(content.pBlock, content.nBytes);
		delete[] content.pBlock;
	});
	return 0;
}
