#pragma once

#include "game/progress/Stats.h"
#include "world/WorldInfo.h"

#include <cstring>

// Every value of the progress record set, as a player who finished the game has it: all missions
// ranked and scored, every gap landed, every leaderboard best and every trick and grind.
inline void BenchSupport_FillEveryProgressValue(int32_t nBest)
{
	for (int w = 0; w < k_nNumWorlds; ++w)
	{
		Stats::WorldRecord& world = g_stats.aWorld[w];
		for (int m = 0; m < g_pWorldInfo[w].nNumMissions; ++m)
			world.pMissions[m] = Stats::MissionRecord{6, 10000 + m, 0};
		for (int g = 0; g < world.nGapCount; ++g)
			world.pnGapLanded[g] = 1;
		for (Stats::LeaderboardRecord& leaderboard : world.aLeaderboard)
			leaderboard.anBest[0] = leaderboard.anBest[1] = nBest;
	}
	std::memset(g_stats.abTrickLanded, 1, sizeof(g_stats.abTrickLanded));
	std::memset(g_stats.abGrindLanded, 1, sizeof(g_stats.abGrindLanded));
}
