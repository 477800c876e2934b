/*
 * Holds the player's progress: missions, leaderboards and gaps for each world, along with landed
 * tricks, credits and board slots. Initialise sizes the per-world arrays from g_pWorldInfo and
 * then calls SetToDefaults, which resets the values without allocating. SetToDefaults skips null
 * mission and gap arrays. The object owns these arrays, and its destructor frees them.
 */
#include "game/Stats.h"

#include <cstdio>
#include <cstring>

Stats g_stats;

Stats::Stats() = default;

Stats::~Stats()
{
	for (WorldRecord& world : aWorld)
	{
		delete[] world.pMissions;
		delete[] world.pMissionsLoaded;
		delete[] world.pnGapLanded;
		delete[] world.pnGapLandedLoaded;
	}
}

void Stats::Initialise()
{
	for (int w = 0; w < k_nNumWorlds; ++w)
	{
		WorldRecord& world = aWorld[w];
		const WorldInfo& info = g_pWorldInfo[w];
		// Freeing the old arrays first lets Initialise run again without leaking them.
		delete[] world.pMissions;
		delete[] world.pMissionsLoaded;
		delete[] world.pnGapLanded;
		delete[] world.pnGapLandedLoaded;
		world.pMissions = new MissionRecord[info.nNumMissions];
		world.pMissionsLoaded = new MissionRecord[info.nNumMissions];
		world.nGapCount = WorldInfo_CountGaps(info.pGapList);
		// The trailing parentheses zero the counts. A world without a gap list gets null arrays,
		// which SetToDefaults tests for.
		world.pnGapLanded = info.pGapList ? new uint32_t[world.nGapCount]() : nullptr;
		world.pnGapLandedLoaded = info.pGapList ? new uint32_t[world.nGapCount]() : nullptr;
	}
	bFetchCloudStarCredits = 0;
	bFetchCloudSlowMotionTime = 0;
	nBusy = 0;
	std::snprintf(szFileName, sizeof(szFileName), "%s", "stats.bin");
	SetToDefaults();
}

void Stats::SetToDefaults()
{
	nRevision = 0;
	for (int w = 0; w < k_nNumWorlds; ++w)
	{
		WorldRecord& world = aWorld[w];
		if (world.pMissions)
		{
			// The count comes from g_pWorldInfo and is not stored with the array, so it must not
			// grow after Initialise has allocated.
			for (int m = 0; m < g_pWorldInfo[w].nNumMissions; ++m)
				world.pMissions[m] = MissionRecord();
		}
		for (LeaderboardRecord& leaderboard : world.aLeaderboard)
			leaderboard = LeaderboardRecord();
		if (world.pnGapLanded)
			std::memset(world.pnGapLanded, 0, sizeof(uint32_t) * world.nGapCount);
	}
	fGrindDistance = 0.0f;
	std::memset(afAchievementProgress, 0, sizeof(afAchievementProgress));
	std::memset(abTrickLanded, 0, sizeof(abTrickLanded));
	std::memset(abGrindLanded, 0, sizeof(abGrindLanded));
	szDeckImage[0] = 0;
	szGripImage[0] = 0;
	nReservedValue = 0;
	std::memset(anReservedParkValue, 0, sizeof(anReservedParkValue));
	nStarCredits = 0;
	nStarCreditsOtherDevices = 0;
	nSlowMotionTime = 0;
	nSlowMotionTimeOtherDevices = 0;
	nCloudFlags = 0;
	nLegacyMask = 0;
	nGameCenterFlags = 0;
	nCurrentBoardSlot = 0;
	nBoardSlotCount = k_nDefaultBoardSlotCount;
	for (BoardSlot& slot : aBoardSlot)
		slot = BoardSlot();
}

int Stats::CountTricksAndGrinds()
{
	int nCount = 0;
	// The comparison adds 1 for any non-zero flag, so a stored 3 still counts as one trick.
	for (uint8_t bLanded : g_stats.abTrickLanded)
		nCount += bLanded != 0;
	for (uint8_t bLanded : g_stats.abGrindLanded)
		nCount += bLanded != 0;
	return nCount;
}

Stats::BoardSlot& Stats::GetCurrentBoardSlot()
{
	// A slot number out of range, negative ones included, yields slot 0, so callers get a
	// reference to an existing slot.
	const bool bInRange = nCurrentBoardSlot >= 0 && nCurrentBoardSlot < k_nNumBoardSlots;
	return aBoardSlot[bInRange ? nCurrentBoardSlot : 0];
}
