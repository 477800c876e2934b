/*
 * Turns the running mission's score into lasting results: a medal rank and mission state, new
 * bests with a replay for missions that have a leaderboard, and star credits.
 * UpdateMissionStatsForScore works in that order and asks GetMissionRewardValue what to pay.
 * FollowTheLeaderFinished calls it before opening the result screen, so state and record are
 * settled by then.
 */
#include "game/frame/Game.h"

#include "game/frame/OptionsFile.h"
#include "game/frame/Realism.h"
#include "game/missions/MissionState.h"
#include "game/progress/GameCenterStats.h"
#include "game/progress/Stats.h"
#include "game/replay/Replay.h"
#include "game/replay/ReplayCompressed.h"
#include "world/WorldInfo.h"

namespace
{
// The leaderboard of a mission that has one: the three score-in-a-time missions by their ids and
// every street-league mission; -1 for the others.
int MissionLeaderboard(const MissionInfo& mission)
{
	switch (mission.nId)
	{
	case 21:
		return eLeaderboardBestScoreIn15Seconds;
	case 22:
		return eLeaderboardBestScoreIn30Seconds;
	case 23:
		return eLeaderboardBestScoreIn60Seconds;
	default:
		return mission.eType == eMissionStreetLeague ? eLeaderboardBestStreetLeague : -1;
	}
}
}   // namespace

int Game::GetMissionRewardValue(int nMission, int nRank, int nWorld)
{
	// -1 stands for the current world. An index out of range, or a world without a mission list,
	// is worth 0.
	if (nWorld == -1)
		nWorld = g_eCurrentWorld;
	if (nWorld < 0 || nWorld >= k_nNumWorlds)
		return 0;
	const WorldInfo& info = g_pWorldInfo[nWorld];
	if (info.pMissionList == nullptr || nMission < 0 || nMission >= info.nNumMissions)
		return 0;
	return WorldInfo_GetMedalReward(info.pMissionList[nMission].nReward, nRank);
}

void Game::UpdateMissionStatsForScore(int nScore)
{
	const MissionInfo* pMission = MissionState_RunningMission();
	const int nWorld = g_eCurrentWorld;
	const int nIndex = g_missionState.nMission;
	if (pMission == nullptr || g_stats.aWorld[nWorld].pMissions == nullptr)
		return;

	int32_t nRank = k_nMedalPlayed;
	g_missionState.nState = 6;
	// Medals are tried from gold down, and reaching a threshold exactly is enough. With bronze
	// 1000, silver 2000 and gold 3000, a score of 2000 gives silver and state 4, while 999 stays
	// at the played rank and state 6.
	if (nScore >= pMission->nGold)
	{
		nRank = k_nMedalGold;
		g_missionState.nState = 3;
	}
	else if (nScore >= pMission->nSilver)
	{
		nRank = k_nMedalSilver;
		g_missionState.nState = 4;
	}
	else if (nScore >= pMission->nBronze)
	{
		nRank = k_nMedalBronze;
		g_missionState.nState = 5;
	}

	Stats::MissionRecord& record = g_stats.aWorld[nWorld].pMissions[nIndex];
	const int nLeaderboard = MissionLeaderboard(*pMission);
	if (nLeaderboard >= 0 && bCrashCam && !g_bCheatGlitches)
	{
		// Bit 1 leads to saving g_stats, bit 2 to saving g_gameCenterStats, and any non-zero value
		// to packing a replay and handing the score on.
		int nFlags = JudgeAgainstBests(&record.nScore, &record.nTodayScore, nScore);
		Stats::MissionRecord* pService = g_gameCenterStats.aWorld[nWorld].pMissions;
		if (GameCenterStats_PlayerSignedIn() && pService != nullptr && nScore > pService[nIndex].nScore)
		{
			pService[nIndex].nScore = nScore;
			nFlags |= 2;
		}
		if (nFlags & 1)
			g_stats.SaveToNextRevision();
		if (nFlags & 2)
			g_gameCenterStats.Save();
		if (nFlags != 0)
		{
			ReplayCompressedHeader* pBlock = Replay::Compress(0, 0);
			if (pBlock != nullptr)
			{
				pBlock->nScore = nScore;
				pBlock->afStartPosition[0] = g_v3ReplayStartPos.x;
				pBlock->afStartPosition[1] = g_v3ReplayStartPos.y;
				pBlock->afStartPosition[2] = g_v3ReplayStartPos.z;
				pBlock->afStartCameraPosition[0] = g_v3ReplayStartCamPos.x;
				pBlock->afStartCameraPosition[1] = g_v3ReplayStartCamPos.y;
				pBlock->afStartCameraPosition[2] = g_v3ReplayStartCamPos.z;
				pBlock->afStartAngles[0] = g_eaReplayStartAngles.x;
				pBlock->afStartAngles[1] = g_eaReplayStartAngles.y;
				pBlock->afStartAngles[2] = g_eaReplayStartAngles.z;
			}
			// Exactly 256 skips SaveScoreAndReplay, while 257 would still try it. PostHighScore
			// takes over when nothing was saved, with length 0 if there is no replay block.
			const bool bSaved =
				nFlags != 256 && SaveScoreAndReplay(nLeaderboard, g_realism.bRealistic, nIndex, nScore, pBlock);
			if (!bSaved)
			{
				const int nLength = pBlock != nullptr ? static_cast<int>(Replay_GetStoredLength(pBlock)) : 0;
				PostHighScore(nWorld, nLeaderboard, nIndex, nScore, pBlock, nLength, nFlags, false);
			}
		}
	}

	if (nRank > record.nRank)
	{
		// The old rank's reward is read before the rank is overwritten, because only the
		// difference is paid. If bronze is worth 100 and gold 300, going from bronze to gold adds
		// 200, and a second gold adds nothing.
		const int nPaid = GetMissionRewardValue(nIndex, record.nRank, nWorld);
		record.nRank = nRank;
		g_stats.AddStarCredits(GetMissionRewardValue(nIndex, nRank, nWorld) - nPaid, true);
		g_stats.SaveToNextRevision();
	}
}
