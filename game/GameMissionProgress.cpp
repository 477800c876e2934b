#include "game/GameMissionProgress.h"

#include "board/DynamicObjectSkateboard.h"
#include "board/TrickState.h"
#include "game/Achievements.h"
#include "game/Game.h"
#include "game/GameFrame.h"
#include "game/GameStep.h"
#include "game/MissionState.h"
#include "game/Replay.h"
#include "game/Stats.h"
#include "screens/ScreenFactories.h"
#include "world/WorldInfo.h"

#include <cmath>

namespace
{

constexpr int32_t k_nStatusRunning = 2;
constexpr int32_t k_nStatusGold = 3;
constexpr int32_t k_nStatusSilver = 4;
constexpr int32_t k_nStatusBronze = 5;
constexpr int32_t k_nStatusNoMedal = 6;

// Progress a push tutorial gains per step for each unit per second of speed, and a steer tutorial
// for each radian per second of turning: the tutorials pass once it exceeds 1.
constexpr float k_fPushProgress = 0.000166666665f;
constexpr float k_fSteerProgress = 0.00416666688f;
// Steering that counts as turning, and the wheels that must be down meanwhile.
constexpr float k_fSteerThreshold = 0.1f;
constexpr int32_t k_nSteerWheels = 3;

bool IsTutorialType(int eType)
{
	return eType >= eMissionPush && eType <= eMissionKickflip;
}

bool PaysReward(int eType)
{
	return (eType >= eMissionOllie && eType <= eMissionTrickCount) || eType == eMissionGrindCount;
}

// A pass with the status of its medal: the record keeps the better medal and, for the counting
// types, the player is paid what the better medal adds; a tutorial's better record is saved at once.
void PassMission(Game& game, const MissionInfo& mission, int32_t nStatus)
{
	MissionState& state = g_missionState;
	const int eType = mission.eType;
	state.nState = nStatus;
	const int32_t nNewRank = k_nMedalGold - (nStatus - k_nStatusGold);
	Stats::MissionRecord* pRecords = g_stats.aWorld[g_eCurrentWorld].pMissions;
	if (pRecords != nullptr && nNewRank > pRecords[state.nMission].nRank)
	{
		Stats::MissionRecord& record = pRecords[state.nMission];
		const int32_t nOldRank = record.nRank;
		record.nRank = nNewRank;
		if (PaysReward(eType))
			g_stats.AddStarCredits(game.GetMissionRewardValue(state.nMission, nNewRank, -1)
				- game.GetMissionRewardValue(state.nMission, nOldRank, -1), true);
		if (IsTutorialType(eType))
		{
			g_stats.SaveToNextRevision();
			if (eType == eMissionKickflip)
				Achievement_Achieved(eAchievementSkateboardLicense, 1.0f);
		}
	}
	game.GoToMenuFromGame(&FormFactory_MissionFinished);
	game.WorldOverlayInitialise();
	if (IsTutorialType(eType) && g_nNextTutorial <= eType)
		g_nNextTutorial = eType + 1;
}

// Tricks or grinds against the clock: the medal of the time the count was reached in, or none once
// the lowest medal's time has gone by.
void StepCountAgainstTime(Game& game, const MissionInfo& mission)
{
	MissionState& state = g_missionState;
	state.fMissionTime += k_fStepSeconds;
	if (state.nObjectiveCount >= mission.nRequiredCount && state.fMissionTime <= float(mission.nBronze))
	{
		int32_t nStatus = k_nStatusBronze;
		if (state.fMissionTime < float(mission.nGold))
			nStatus = k_nStatusGold;
		else if (state.fMissionTime < float(mission.nSilver))
			nStatus = k_nStatusSilver;
		PassMission(game, mission, nStatus);
	}
	else if (state.fMissionTime > float(mission.nBronze))
	{
		state.nState = k_nStatusNoMedal;
		game.GoToMenuFromGame(&FormFactory_MissionFinished);
	}
}

// Score in a time: the run's score is rated once the limit has gone by.
void StepScoreAgainstTime(Game& game, const MissionInfo& mission)
{
	MissionState& state = g_missionState;
	state.fMissionTime += k_fStepSeconds;
	if (state.fMissionTime > mission.fTimeLimit)
	{
		state.fMissionTime = mission.fTimeLimit;
		game.UpdateMissionStatsForScore(g_nScore);
		game.GoToMenuFromGame(&FormFactory_MissionFinished);
		game.WorldOverlayInitialise();
	}
}

}   // namespace

void GameMissionProgress_Step(Game& game)
{
	const MissionInfo* pMission = g_eGameType == eGameTypeMission ? MissionState_RunningMission() : nullptr;
	// The screens over play keep their own scoring; elsewhere only a street-league mission scores so.
	if (g_eGameType == eGameTypeMission)
		g_slsScoring.bEnabled = pMission != nullptr && pMission->eType == eMissionStreetLeague;
	else if (g_eGameMode != eGameModeMenus)
		g_slsScoring.bEnabled = 0;

	MissionState& state = g_missionState;
	if (pMission == nullptr || g_fReadySetGoTime > 0.0f || state.nState != k_nStatusRunning)
		return;
	const VL::DynamicObjectSkateboard* pBoard = g_pDynamicObjectSkateboard;
	switch (pMission->eType)
	{
	case eMissionPush:
		if (pBoard)
			state.fFollowError += pBoard->v3Velocity.Length() * k_fPushProgress;
		if (state.fFollowError > 1.0f)
			PassMission(game, *pMission, k_nStatusGold);
		break;
	case eMissionSteer:
		if (pBoard && std::fabs(pBoard->fSteerInput) > k_fSteerThreshold && g_nNumWheelsOnGround >= k_nSteerWheels)
			state.fFollowError += pBoard->v3AngularVelocity.Length() * k_fSteerProgress;
		if (state.fFollowError > 1.0f)
			PassMission(game, *pMission, k_nStatusGold);
		break;
	case eMissionOllie:
	case eMissionShoveIt:
	case eMissionKickflip:
		if (state.nObjectiveCount >= pMission->nRequiredCount)
			PassMission(game, *pMission, k_nStatusGold);
		break;
	case eMissionTrickCount:
	case eMissionGrindCount:
		StepCountAgainstTime(game, *pMission);
		break;
	case eMissionScore:
	case eMissionStreetLeague:
		StepScoreAgainstTime(game, *pMission);
		break;
	default:
		break;
	}
}
