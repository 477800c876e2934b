#pragma once

// Finding a mission of a kind in the game's park table, for tests and benchmarks that play one.
// Header only.

#include "world/WorldInfo.h"

#include <functional>

// The first mission in park order that the predicate accepts: its park and its index there; false
// when no park has one.
inline bool ParkMissions_FindIf(const std::function<bool(const MissionInfo&)>& accept, int& nWorld, int& nMission)
{
	for (int w = 0; w < k_nNumWorlds; ++w)
		for (int i = 0; i < g_pWorldInfo[w].nNumMissions; ++i)
			if (g_pWorldInfo[w].pMissionList && accept(g_pWorldInfo[w].pMissionList[i]))
			{
				nWorld = w;
				nMission = i;
				return true;
			}
	return false;
}

// The first mission of eType in park order.
inline bool ParkMissions_Find(MissionType eType, int& nWorld, int& nMission)
{
	return ParkMissions_FindIf([eType](const MissionInfo& mission) { return mission.eType == eType; }, nWorld, nMission);
}
