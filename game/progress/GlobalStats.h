#pragma once

#include <cstdint>

// Device-wide values that belong to no account: the last news item shown and a version word,
// with the entries the file carries: the identifiers of the items unlocked on this device. One instance, g_globalStats, saved as "globalStats.bin".
class GlobalStats
{
public:
	static constexpr int k_nFileVersion = 5;

	GlobalStats() = default;
	~GlobalStats();
	GlobalStats(const GlobalStats&) = delete;
	GlobalStats& operator=(const GlobalStats&) = delete;

	// Reads "globalStats.bin" of any version; a damaged file restores the start values and a
	// missing one keeps them. True when a file was read.
	bool Load();
	// Writes the file at the current version; nothing when it cannot be opened.
	void Save();

	// Whether szIdentifier is one of the entries (an item unlocked with StarCredits); false for
	// null or when there are none.
	bool IsPurchased(const char* szIdentifier) const;

	int32_t nLastNewsId = -1;
	int32_t nVersion = -1;          // of the file read; k_nFileVersion once saved
	uint32_t nEntryCount = 0;
	char** ppszEntries = nullptr;   // each zero-ended, and also holding its own length
	int32_t* pnEntryLengths = nullptr;
	uint8_t bReserved = 0;

private:
	void Clear();
};

extern GlobalStats g_globalStats;
