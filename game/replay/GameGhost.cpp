/*
 * Plays the ghost recording beside the player at a pace that depends on the distance between them.
 * GameGhost_Step adds a fraction of a frame to g_fGhostTime, plays a recorded frame for each whole
 * one gathered, and places the drawn ghost between the last played pose and the next. While frames
 * play, GhostEvent receives their trick events and updates the markers and the combo score. The
 * play index, the time and the end flag persist between steps.
 */
#include "game/replay/GameGhost.h"

#include <cmath>

#include "board/DynamicObjectSkateboard.h"
#include "board/TrickState.h"
#include "game/frame/Game.h"
#include "game/hud/Hud.h"
#include "game/missions/MissionState.h"
#include "game/replay/GamePlayback.h"
#include "game/replay/Replay.h"
#include "game/replay/ReplayPose.h"
#include "world/WorldInfo.h"

namespace
{

// The ghost keeps this far ahead of the player (horizontally); its pace falls off by this much per
// unit beyond it.
constexpr float k_fGhostLead = 18.0f;
constexpr float k_fGhostPaceFalloff = 0.2f;
constexpr float k_fGhostPace = 0.96f;
// After the mission's first second a ghost far ahead waits no longer: its pace is capped.
constexpr float k_fGhostCatchUpAfter = 1.0f;
constexpr float k_fGhostCatchUpFactor = 1.2f;
constexpr float k_fGhostCatchUpPace = 1.152f;
constexpr uint32_t k_nGhostMarkerColour = 0xffffff;
// Sub-codes of the start markers that set the next-trick-start marker (a late start does not).
constexpr uint8_t k_nGrindStartCode = 193;
constexpr uint8_t k_nTrickStartCode = 194;

bool GhostRuns(const Game& game)
{
	if (g_eGameType != eGameTypeMission || g_missionState.nState != 2 || !game.pReplay)
		return false;
	const MissionInfo* pMission = MissionState_RunningMission();
	return pMission && (pMission->eType == eMissionFollowLeader || pMission->eType == eMissionRepeatGhost);
}

// Copies g_ghostTransform into the markers, so the pose of the event's frame must already be set
// when this is called.
void GhostEvent(uint64_t nEvent, void*)
{
	switch (ReplayEvent_Kind(nEvent))
	{
	case k_nReplayEventTrick:
	case k_nReplayEventGrind:
		g_ghostNextTrickTransform = g_ghostTransform;
		g_bGhostNextTrickSet = true;
		g_nGhostNextTrickColour = k_nGhostMarkerColour;
		break;
	case k_nReplayEventStart:
	{
		const uint8_t nCode = ReplayEvent_Code(nEvent);
		if (nCode == k_nGrindStartCode || nCode == k_nTrickStartCode)
		{
			g_ghostNextTrickStartTransform = g_ghostTransform;
			g_bGhostNextTrickStartSet = true;
		}
		else if (nCode == k_nReplayComboLost)
		{
			g_hud.NewMessageGroup();
			g_nCurrentTrickScore = 0;
		}
		break;
	}
	case k_nReplayEventMarker:
		g_hud.NewMessageGroup();
		g_nCurrentTrickScore = 0;
		break;
	default:
		break;
	}
}

}

void GameGhost_Step(Game& game, const VL::DynamicObjectSkateboard& body)
{
	if (!GhostRuns(game))
		return;
	Replay& ghost = g_ghost;

	const VL::Vec3 v3Apart = g_ghostTransformInterpolated.v3Translation - body.frame.v3Translation;
	const float d = std::sqrt(v3Apart.x * v3Apart.x + v3Apart.z * v3Apart.z);
	// At 18 units k is 1 and the pace 0.96 frames a step; at 23 units k is exp(-1), about 0.37,
	// and the pace about 0.35.
	const float k = std::exp(-k_fGhostPaceFalloff * (d - k_fGhostLead));

	// A ghost without frames has nothing to play and is at its end.
	bool bAtEnd = g_bGhostAtEnd || !ghost.pFrames || ghost.nFrames <= 0;
	if (!bAtEnd)
	{
		// The cap takes over once k exceeds 1.2, which is below about 17.1 units. It equals 0.96 *
		// 1.2, so the pace does not jump at that point.
		g_fGhostTime += g_missionState.fMissionTime > k_fGhostCatchUpAfter && k > k_fGhostCatchUpFactor
			? k_fGhostCatchUpPace : k_fGhostPace * k;
		// A fast pace can gather more than one frame in a step; playing them one by one keeps the
		// events of skipped-over poses.
		while (g_fGhostTime > 1.0f && !bAtEnd)
		{
			g_fGhostTime -= 1.0f;
			if (ghost.nPlayIndex < 0 || ghost.nPlayIndex >= ghost.nFrames)
				ghost.nPlayIndex = 0;
			const ReplayFrame frame = ghost.pFrames[ghost.nPlayIndex];
			g_ghostTransform = ReplayPose_Get(frame);
			GamePlayback_ReadFrameEvents(ghost, frame, ghost.nPlayIndex, GhostEvent, nullptr);
			++ghost.nPlayIndex;
			if (ghost.nPlayIndex >= ghost.nFrames)
			{
				g_bGhostAtEnd = true;
				bAtEnd = true;
				// Parked on the last frame, so that the read of the next pose below stays inside
				// the recording.
				ghost.nPlayIndex = ghost.nFrames - 1;
			}
		}
	}
	if (bAtEnd)
		g_fGhostTime = 0.0f;
	if (!ghost.pFrames || ghost.nFrames <= 0)
	{
		g_bGhostAtEnd = true;
		return;
	}

	const ReplayFrame next = ghost.pFrames[ghost.nPlayIndex];
	const VL::MFrame nextPose = ReplayPose_Get(next);
	// The rotation is that of the last played frame; only the position is blended.
	g_ghostTransformInterpolated.m33Rotation = g_ghostTransform.m33Rotation;
	// A key frame is a cut in the motion: the ghost goes straight to it instead of sliding across
	// the gap.
	if (next.nFlags & k_nReplayFlagKey)
		g_ghostTransformInterpolated.v3Translation = nextPose.v3Translation;
	else
		g_ghostTransformInterpolated.v3Translation = g_ghostTransform.v3Translation
			+ (nextPose.v3Translation - g_ghostTransform.v3Translation) * g_fGhostTime;
}
