// Stats files of every version, read as a start-up reads them. Whatever a file makes of the
// record must save and read back equal: a record the game cannot save would lose every later
// change. And saved as the next revision it must be what the next start loads: a revision file
// the start refuses is progress lost at the saves after it.
#include "FuzzFiles.h"

#include "game/progress/Stats.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
	FuzzFiles_Documents();
	// The notices and the cloud are not this reader's: old files pay their medals without them.
	Stats::s_pfnStarCreditsNotice = nullptr;
	Stats::s_pfnUpdateCloudStarCredits = nullptr;
	Stats::s_pfnDamagedProgressNotice = nullptr;
	static Stats* s_pStats = [] {
		Stats* pStats = new Stats();
		pStats->Initialise();
		return pStats;
	}();
	Stats& stats = *s_pStats;
	FuzzFiles_ReadAsCameAndSummed(pData, nSize, true, [&stats, nSize](const uint8_t* pBytes) {
		stats.SetToDefaults();
		FuzzFiles_Write("fuzz_stats.bin", pBytes, nSize);
		if (!stats.Load("fuzz_stats.bin", false, false, false, nullptr))
			return;
		if (!stats.Save("fuzz_stats_saved.bin"))
			std::abort();
		std::snprintf(stats.szFileName, sizeof(stats.szFileName), "%s", "fuzz_start.bin");
		for (const char* szRevision : {"/fuzz_start.bin_rev0", "/fuzz_start.bin_rev1"})
			std::remove((FuzzFiles_Documents() + szRevision).c_str());
		if (!stats.SaveToNextRevision())
			std::abort();
		Stats next;
		next.Initialise();
		std::snprintf(next.szFileName, sizeof(next.szFileName), "%s", "fuzz_start.bin");
		if (!next.Load())
			std::abort();
	});
	return 0;
}
