#include "game/missions/GameMissionProgress.h"

#include "board/DynamicObjectSkateboard.h"
#include "board/TrickState.h"
#include "game/frame/Game.h"
#include "game/frame/GameFrame.h"
#include "game/frame/GameStep.h"
#include "game/missions/MissionState.h"
#include "game/progress/Stats.h"
#include "game/replay/Replay.h"
#include "game/tricks/Achievements.h"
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

// Follow missions: within the near distance of the leader the player keeps up; beyond the far
// distance the failure meter fills with the square of the excess. A line mission (repeat the
// ghost) allows a little more room.
constexpr float k_fFollowNear = 3.5f;
constexpr float k_fFollowFar = 18.0f;
constexpr float k_fLineNear = 4.5f;
constexpr float k_fLineFar = 20.0f;
constexpr float k_fFarMeterGain = 0.000005f;
constexpr float k_fFarWarningGain = 0.00005f;
// A gate passed wide of its position, or under it, fills the meter by at most this much.
constexpr float k_fMissedGateMeterPerUnit = 0.02f;
constexpr float k_fMissedGateMeterPerHeight = 0.1f;
constexpr float k_fMissedGateMeterMost = 0.1f;
constexpr float k_fMissedGateWarningFactor = 10.0f;
// How far above the riding ground a gate may lie before passing under it counts as missing it.
constexpr float k_fGateHeightAllowance = 4.0f;
// Steps shorter than this (squared) count as standing on their end point.
constexpr float k_fShortStepSquared = 0.0001f;
constexpr uint32_t k_nGateWhite = 0xffffff;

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
		const int32_t nRevisionBefore = g_stats.nRevision;
		if (PaysReward(eType))
			g_stats.AddStarCredits(game.GetMissionRewardValue(state.nMission, nNewRank, -1)
				- game.GetMissionRewardValue(state.nMission, nOldRank, -1), true);
		// The credits' save carries the medal, but a balance at the earning cap takes nothing and
		// saves nothing: then the medal is saved by itself.
		if (IsTutorialType(eType) || g_stats.nRevision == nRevisionBefore)
			g_stats.SaveToNextRevision();
		if (eType == eMissionKickflip)
			Achievement_Achieved(eAchievementSkateboardLicense, 1.0f);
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

float HorizontalLengthSquared(const VL::Vec3& v)
{
	return v.x * v.x + v.z * v.z;
}

// The horizontal distance from a point to the board's step from S to B (to B for a step too short
// to have a direction).
float HorizontalDistanceToStep(const VL::Vec3& v3Point, const VL::Vec3& S, const VL::Vec3& B)
{
	const VL::Vec3 step = B - S;
	const float fLengthSquared = HorizontalLengthSquared(step);
	VL::Vec3 closest = B;
	if (fLengthSquared >= k_fShortStepSquared)
	{
		float t = ((v3Point.x - S.x) * step.x + (v3Point.z - S.z) * step.z) / fLengthSquared;
		t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
		closest = S + step * t;
	}
	return std::sqrt(HorizontalLengthSquared(v3Point - closest));
}

// The point of the step from S to B nearest to a point in space.
VL::Vec3 ClosestPointOfStep(const VL::Vec3& v3Point, const VL::Vec3& S, const VL::Vec3& B)
{
	const VL::Vec3 step = B - S;
	const float fLengthSquared = step.Dot(step);
	if (fLengthSquared < k_fShortStepSquared)
		return B;
	float t = (v3Point - S).Dot(step) / fLengthSquared;
	t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
	return S + step * t;
}

void RaiseWarning(MissionState& state, float fGain)
{
	state.fWarningLevel += fGain;
	if (state.fWarningLevel > 1.0f)
		state.fWarningLevel = 1.0f;
	state.nGateAColour = GameMissionProgress_GateColour(state.fWarningLevel);
}

// The leader has gone on past the current gate: the old gate is kept as the one behind, and the new
// one stands at the leader, facing the way the leader travelled since the old one.
void ChangeGate(Game& game, MissionState& state, const VL::MFrame& leader)
{
	state.nGateChangeTick = game.nPlayTick;
	const VL::Vec3 v3OldGate = state.gateA.v3Translation;
	state.gateB = state.gateA;
	state.nGateBColour = state.nGateAColour;
	state.gateA = leader;
	const VL::Vec3 travel = leader.v3Translation - v3OldGate;
	if (travel.Dot(travel) > k_fShortStepSquared)
	{
		VL::Mat33& rows = state.gateA.m33Rotation;
		rows.row[2] = travel / travel.Length();
		const VL::Vec3 side = rows.row[2].Cross(VL::Vec3(0.0f, 1.0f, 0.0f));
		const float fSide = side.Length();
		if (fSide < 1e-6f)
		{
			rows = VL::k_m33Identity;
		}
		else
		{
			rows.row[0] = side / fSide;
			rows.row[1] = rows.row[0].Cross(rows.row[2]);
		}
	}
	state.nGateAColour = k_nGateWhite;
	state.fWarningLevel = 0.0f;
}

// Follow the leader (and repeat the line): the ghost rides ahead and the player must keep up and
// pass the gates it leaves behind. Falling far behind or passing a gate wide or under it fills the
// failure meter; the run ends when the meter is full or the ghost has reached its end.
void StepFollowTheLeader(Game& game, const MissionInfo& mission)
{
	MissionState& state = g_missionState;
	if (state.bFinished)
	{
		game.FollowTheLeaderFinished();
		return;
	}
	state.fMissionTime += k_fStepSeconds;
	VL::DynamicObjectSkateboard* pBoard = g_pDynamicObjectSkateboard;
	if (pBoard == nullptr)
		return;
	const VL::Vec3 B = pBoard->frame.v3Translation;
	VL::Vec3& S = state.v3PreviousBoardPosition;
	const VL::MFrame& leader = g_ghostTransformInterpolated;

	if (!state.bFollowStarted)
	{
		state.gateA = leader;
		state.gateB = leader;
		state.nGateChangeTick = game.nPlayTick;
		state.nGateAColour = k_nGateWhite;
		state.nGateBColour = k_nGateWhite;
		state.fWarningLevel = 0.0f;
		state.bFollowStarted = 1;
		S = B;
		return;
	}

	const bool bLine = mission.eType == eMissionRepeatGhost;
	const float fNear = (bLine ? k_fLineNear : k_fFollowNear) + mission.fGhostDistanceOffset;
	const float fFar = (bLine ? k_fLineFar : k_fFollowFar) + mission.fGhostDistanceOffset;
	state.fFollowRadius = fNear;

	const float d = HorizontalDistanceToStep(leader.v3Translation, S, B);
	if (d > fFar)
	{
		const float fExcess = (d - fFar) * (d - fFar);
		state.fFollowError += fExcess * k_fFarMeterGain;
		if (state.fFollowError > 1.0f)
		{
			state.fFollowError = 1.0f;
			game.FollowTheLeaderFinished();
			return;
		}
		RaiseWarning(state, fExcess * k_fFarWarningGain);
	}
	else if (d < fNear)
	{
		if (state.bGhostFinished)
		{
			game.FollowTheLeaderFinished();
		}
		else
		{
			// Keeping up: the gate rides on the leader.
			state.gateA = leader;
			if (g_bGhostAtEnd)
				state.bGhostFinished = 1;
		}
		S = B;
		return;
	}

	// The gate is passed when the step crosses the upright plane through it across its heading.
	const VL::Vec3 P = state.gateA.v3Translation;
	const VL::Vec3& r = state.gateA.m33Rotation.row[2];
	const float a = r.x * (S.x - P.x) + r.z * (S.z - P.z);
	const float b = r.x * (B.x - P.x) + r.z * (B.z - P.z);
	if (!((a <= 0.0f && b > 0.0f) || (a >= 0.0f && b < 0.0f)))
	{
		S = B;
		return;
	}

	const float d2 = HorizontalDistanceToStep(P, S, B);
	float h = 0.0f;
	if (g_nNumWheelsOnGround > 0)
	{
		const VL::Vec3 Q = ClosestPointOfStep(P, S, B);
		h = pBoard->v3GroundNormal.Dot(P - Q) - k_fGateHeightAllowance;
		if (h < 0.0f)
			h = 0.0f;
	}
	if (d2 > fNear || h > 0.0f)
	{
		float fWide = k_fMissedGateMeterPerUnit * (d2 - fNear);
		if (fWide < 0.0f)
			fWide = 0.0f;
		float m = fWide + k_fMissedGateMeterPerHeight * h;
		if (m > k_fMissedGateMeterMost)
			m = k_fMissedGateMeterMost;
		state.fFollowError += m;
		RaiseWarning(state, k_fMissedGateWarningFactor * m);
	}
	if (state.bGhostFinished)
	{
		game.FollowTheLeaderFinished();
		return;
	}
	ChangeGate(game, state, leader);
	if (g_bGhostAtEnd)
		state.bGhostFinished = 1;
	S = B;
}

}   // namespace

uint32_t GameMissionProgress_GateColour(float fWarning)
{
	int nGreen = int(255.0f * fWarning);
	int nBlue = int(1020.0f * fWarning);
	nGreen = nGreen > 255 ? 255 : nGreen;
	nBlue = nBlue > 255 ? 255 : nBlue;
	return 0xffu | uint32_t(255 - nGreen) << 8 | uint32_t(255 - nBlue) << 16;
}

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
	case eMissionFollowLeader:
	case eMissionRepeatGhost:
		StepFollowTheLeader(game, *pMission);
		break;
	default:
		break;
	}
}
