#pragma once

#include <cstdint>

#include "game/progress/Stats.h"

class File;

// The stats file: magic "ZBST", version 23, scrambled and checksummed from the first byte. Files
// of versions 1 to 22 lack fields that later versions added; the reader gives those fields their
// "absent" values.

// Everything of one stats file that is not read straight into the record's loaded arrays, each
// field at its absent value until the file gives it.
struct StatsFileContent
{
	uint32_t nVersion = 0;
	int32_t nRevision = 0;
	uint32_t nParkCount = 1;
	uint32_t nBestScoreCount = 1;
	int32_t anMissionCount[k_nNumWorlds] = {};   // missions read per park, in pMissionsLoaded
	int32_t anBest[k_nNumWorlds][2][2] = {};     // park, leaderboard, mode
	uint32_t nAchievementCount = 0;
	float afAchievementProgress[Stats::k_nNumAchievements] = {};
	uint32_t nTrickCount = 0;
	uint8_t abTrickLanded[Stats::k_nNumTricks] = {};
	uint32_t nGrindCount = 0;
	uint8_t abGrindLanded[Stats::k_nNumGrinds] = {};
	float fGrindDistance = 0.0f;
	int32_t nStarCredits = 0;
	uint32_t nLegacyMask = 0;
	int32_t nSlowMotionTime = 0;
	int32_t nStarCreditsOtherDevices = 0;
	int32_t nSlowMotionTimeOtherDevices = 0;
	int32_t nCloudFlags = 0;
	char szDeckImage[Stats::k_nImageNameSize] = {};
	char szGripImage[Stats::k_nImageNameSize] = {};
	bool bLoneWheelColour = false;               // version 17 carries slot 0's wheel colour alone
	uint32_t nLoneWheelColour = Stats::k_nDefaultWheelColour;
	bool bBoardSlots = false;                    // version 18 on
	int32_t nBoardSlotCount = 0;                 // after adjustment: 1 to 10
	int32_t nCurrentBoardSlot = 0;               // after adjustment: 0 to count - 1
	Stats::BoardSlot aBoardSlot[Stats::k_nNumBoardSlots];
	int32_t anReservedParkValue[k_nNumWorlds] = {};
	int32_t nReservedValue = 0;
	int32_t nGameCenterFlags = 0;
};

// Writes every field and the checksum trailer; the file must be open for writing with
// scrambling and checksumming on.
void StatsFile_Write(File& file, const Stats& stats);

// Reads and checks a whole file opened for reading with scrambling and checksumming on: mission
// records go to the record's pMissionsLoaded and gap values to its pnGapLandedLoaded (cleared
// first for every park read), the rest to content. False for any value outside its limits, a
// string that is too long or unended, a short file or a checksum that does not match; the
// record's saved values are never touched. A revision below 0 reads as 0.
bool StatsFile_Read(File& file, Stats& stats, StatsFileContent& content);

// True when every value the file gave equals the record's as the writer would write it.
bool StatsFile_Matches(const Stats& stats, const StatsFileContent& content);

// Whether the file (opened with scrambling and checksum, nSize bytes) is a stats file of a later
// version than this reader's: its magic, a version above ours, and a trailer whose sum vouches for
// every byte, so that a damaged file never passes for one.
bool StatsFile_IsFromNewerVersion(File& file, int nSize);
