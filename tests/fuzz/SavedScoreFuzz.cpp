// A saved score of the player's folder, read with its replay and played.
#include "FuzzFiles.h"
#include "ReplayPlayback.h"

#include "game/progress/SavedScoreFile.h"

#include <filesystem>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
	// The call returns false when the folder already exists, so its result is not checked; the
	// static only makes it run once.
	static const bool s_bFolder = std::filesystem::create_directories(FuzzFiles_Documents() + "/rd1");
	(void)s_bFolder;
	FuzzFiles_ReadAsCameAndSummed(pData, nSize, true, [nSize](const uint8_t* pBytes) {
		FuzzFiles_Write("rd1/1.bin", pBytes, nSize);
		SavedScoreFileContent content;
		if (SavedScoreFile_Read("rd1/1.bin", true, content) == eSavedScoreRead_Ok)
			FuzzReplay_Play(content.pReplay, size_t(content.nReplayLength));
		// Runs after a failed read as well; deleting a null pointer does nothing.
		delete[] content.pReplay;
	});
	return 0;
}
