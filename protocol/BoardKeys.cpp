/*
 * Checks leaderboard names and numbers against fixed tables and ranges, each check building on the
 * narrower one: mode on level, level on park.
 */
#include "protocol/BoardKeys.h"

#include <algorithm>

namespace
{
const char* const k_apszBoardTables[] = {"LEADERBOARD", "LEADERBOARD_1", "LEADERBOARD_2", "LEADERBOARD_3",
	"LEADERBOARD_4", "LEADERBOARD_5"};
}

const int k_anBoardKeyParkMissions[k_nBoardKeyParks] = {
	78, 19, 19, 19, 19, 19, 4, 4, 4, 4, 4, 19, 3, 4, 4, 6, 4, 4, 14, 4, 11, 4, 11, 4, 11};

bool BoardKeys_IsTable(std::string_view sTable)
{
	return std::find(std::begin(k_apszBoardTables), std::end(k_apszBoardTables), sTable) != std::end(k_apszBoardTables);
}

bool BoardKeys_IsPark(int64_t nPark)
{
	return nPark >= 0 && nPark < k_nBoardKeyParks;
}

bool BoardKeys_IsLevel(int64_t nLevelId)
{
	// Level 2051 is 2 * 1024 + 3, so slot 3 of park 2.
	const int64_t nSlot = nLevelId & ((1 << k_nBoardKeyParkShift) - 1);
	return nLevelId >= 0 && nSlot < k_nBoardKeySlots && BoardKeys_IsPark(nLevelId >> k_nBoardKeyParkShift);
}

bool BoardKeys_IsMode(int64_t nLevelId, int64_t nMode)
{
	if (!BoardKeys_IsLevel(nLevelId))
		return false;
	// The level check above keeps this index within the table.
	const int nMissions = k_anBoardKeyParkMissions[nLevelId >> k_nBoardKeyParkShift];
	// Modes 0 and 1 pass whatever the mission count.
	return nMode >= 0 && nMode < std::max(2, nMissions);
}
