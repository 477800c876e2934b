/*
 * Finds the running mission's entry, checking the world index before it reads the world table and
 * the mission index before it reads the list.
 */
#include "game/MissionState.h"

#include "world/WorldInfo.h"

MissionState g_missionState;

const MissionInfo* MissionState_RunningMission()
{
	if (g_eCurrentWorld < 0 || g_eCurrentWorld >= k_nNumWorlds)
		return nullptr;
	const WorldInfo& world = g_pWorldInfo[g_eCurrentWorld];
	if (!world.pMissionList || g_missionState.nMission < 0 || g_missionState.nMission >= world.nNumMissions)
		return nullptr;
	return &world.pMissionList[g_missionState.nMission];
}
