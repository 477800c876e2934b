/*
 * Finds the running mission's table entry, counts the tricks in a ghost's recording and turns a
 * follow run's error and matched tricks into a percentage. The counter walks the replay through a
 * callback that carries its tally in a local struct, so only the mission lookup reads the global
 * state.
 */
#include "game/missions/MissionState.h"

#include "game/replay/Replay.h"
#include "world/WorldInfo.h"

MissionState g_missionState;

// Index 0 also stands for no mission, so a non-null result does not prove that one is running.
const MissionInfo* MissionState_RunningMission()
{
	if (g_eCurrentWorld < 0 || g_eCurrentWorld >= k_nNumWorlds)
		return nullptr;
	const WorldInfo& world = g_pWorldInfo[g_eCurrentWorld];
	if (!world.pMissionList || g_missionState.nMission < 0 || g_missionState.nMission >= world.nNumMissions)
		return nullptr;
	return &world.pMissionList[g_missionState.nMission];
}

namespace
{
struct GhostTrickCount
{
	bool bGrindsOnly = false;
	int32_t nRunning = 0;
	int32_t nTotal = 0;
};

// Tricks wait in nRunning until a landing banks them: trick, grind, landed, trick, lost gives 2.
// Whatever is still pending when the recording ends is not counted.
void CountGhostEvent(uint64_t nEvent, void* pUser)
{
	GhostTrickCount& count = *static_cast<GhostTrickCount*>(pUser);
	const uint8_t nKind = ReplayEvent_Kind(nEvent);
	const uint8_t nCode = ReplayEvent_Code(nEvent);
	if (nKind == k_nReplayEventGrind)
		++count.nRunning;
	else if (nKind == k_nReplayEventTrick && !count.bGrindsOnly)
		++count.nRunning;
	else if (nCode == k_nReplayComboLost)
		count.nRunning = 0;
	else if (nCode == k_nReplayComboLanded)
	{
		count.nTotal += count.nRunning;
		count.nRunning = 0;
	}
}
}   // namespace

int32_t MissionState_CountGhostTricks(const Replay& replay, bool bGrindsOnly)
{
	GhostTrickCount count;
	count.bGrindsOnly = bGrindsOnly;
	Replay_ForEachEvent(replay, CountGhostEvent, &count);
	return count.nTotal;
}

int32_t MissionState_FollowScore(int32_t eType, const MissionState& state)
{
	if (eType != eMissionFollowLeader && eType != eMissionRepeatGhost)
		return -1;
	const int32_t nFollow = 100 - static_cast<int32_t>(100.0f * state.fFollowError);
	// Copying nothing cannot be rated (and would divide by zero): the following alone counts.
	if (state.nGhostTricks <= 0)
		return nFollow;
	// With an error of 0.25 and 2 of 4 tricks matched, nFollow is 75 and nMatched 50: type 8 gives
	// 225 / 4 = 56, type 7 gives 125 / 2 = 62.
	const int32_t nMatched = static_cast<int32_t>(100.0f * state.fMatchedTricks / static_cast<float>(state.nGhostTricks));
	return eType == eMissionRepeatGhost ? (nFollow + 3 * nMatched) / 4 : (nFollow + nMatched) / 2;
}
