// The device's global stats file: read, asked about its entries, written and read again.
#include "FuzzFiles.h"

#include "game/progress/GlobalStats.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
	FuzzFiles_ReadAsCameAndSummed(pData, nSize, true, [nSize](const uint8_t* pBytes) {
		FuzzFiles_Write("globalStats.bin", pBytes, nSize);
		GlobalStats stats;
		if (!stats.Load())
			return;
		for (uint32_t i = 0; i < stats.nEntryCount; ++i)
		{
			if (!stats.IsPurchased(stats.ppszEntries[i]))
				std::abort();
		}
		stats.Save();
		GlobalStats again;
		if (!again.Load() || again.nEntryCount != stats.nEntryCount)
			std::abort();
	});
	return 0;
}
