// The options file, read over the settings; what it leaves must write and read back, and name a
// park and a language the game has.
#include "FuzzFiles.h"

#include "game/frame/Game.h"
#include "game/frame/OptionsFile.h"
#include "media/LocalisationManager.h"
#include "world/WorldInfo.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
	FuzzFiles_ReadAsCameAndSummed(pData, nSize, true, [nSize](const uint8_t* pBytes) {
		FuzzFiles_Write(k_szOptionsFileName, pBytes, nSize);
		if (!OptionsFile_Read())
			return;
		if (!OptionsFile_Write() || !OptionsFile_Read())
			std::abort();
		if (g_game.nLastWorld < 0 || g_game.nLastWorld >= k_nNumWorlds || g_game.nLanguage < -1
			|| g_game.nLanguage >= LocalisationManager::eLanguageCount)
			std::abort();
	});
	return 0;
}
