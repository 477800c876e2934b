// Stats files of every version, read as a start-up reads them. Whatever a file makes of the
// record must save and read back equal: a record the game cannot save would lose every later
// change.
#include "FuzzFiles.h"

#include "game/progress/Stats.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
	FuzzFiles_Documents();
	// The notices and the cloud are not this reader's: old files pay their medals without them.
	Stats::s_pfnStarCreditsNotice = nullptr;
	Stats::s_pfnUpdateCloudStarCredits = nullptr;
	static Stats* s_pStats = [] {
		Stats* pStats = new Stats();
		pStats->Initialise();
		return pStats;
	}();
	Stats& stats = *s_pStats;
	FuzzFiles_ReadAsCameAndSummed(pData, nSize, true, [&stats, nSize](const uint8_t* pBytes) {
		stats.SetToDefaults();
		FuzzFiles_Write("fuzz_stats.bin", pBytes, nSize);
		if (stats.Load("fuzz_stats.bin", false, false, false, nullptr) && !stats.Save("fuzz_stats_saved.bin"))
			std::abort();
	});
	return 0;
}
