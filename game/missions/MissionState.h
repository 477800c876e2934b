#pragma once

#include <cstdint>

#include "engine/common/Matrix.h"
#include "engine/common/Vec3.h"

// The HUD message of a mission restarted from play. Its id sits after the countdown words: the
// ids from 536 on are trick names that tools/langpack makes, so the message cannot live there.
constexpr int32_t k_nTextMissionRestarted = 269;

// The running mission of the current park.
struct MissionState
{
	int32_t nMission = 0;           // index into the park's mission list; 0 also when none runs
	int32_t nState = 0;             // 1 demonstration, 2 running, 3 gold, 4 silver, 5 bronze, 6 below bronze
	float fMissionTime = 0.0f;      // seconds of the run
	float fFollowError = 0.0f;      // follow missions: the share of the run off the ghost's path (0 best)
	float fMatchedTricks = 0.0f;    // the ghost's tricks the player matched
	float fFollowRadius = 0.0f;     // the follow distance around the ghost: the gates' half width
	int32_t nObjectiveCount = 0;
	int32_t nGhostTricks = 0;       // tricks counted in the demonstration
	uint8_t bFromTutorial = 0;      // the intro was opened by the tutorial
	uint8_t bFromPlay = 0;          // the intro was opened from play: Back returns there
	uint8_t bFollowStarted = 0;     // the follow check is set up: the gates show
	uint8_t bGhostFinished = 0;     // the ghost reached the end of its run
	uint8_t bFinished = 0;
	uint8_t bHasStart = 0;          // the three start fields are valid
	VL::Vec3 v3StartPosition;
	VL::EulerAngles eaStartAngles;
	VL::Vec3 v3StartCameraPosition;
	VL::Vec3 v3RunStartPosition;
	// The follow mission's gates, marked by arrows: the tick of the last change, and each gate's
	// frame and colour (RGB in the low three bytes).
	int32_t nGateChangeTick = 0;
	VL::MFrame gateA = VL::k_mFrameIdentity;
	uint32_t nGateAColour = 0;
	VL::MFrame gateB = VL::k_mFrameIdentity;
	uint32_t nGateBColour = 0;
	float fWarningLevel = 0.0f;     // 0..1: how far behind the ghost the player has fallen of late
	VL::Vec3 v3PreviousBoardPosition;   // the board at the last follow check
};

extern MissionState g_missionState;

struct MissionInfo;
// The running mission's entry in the current park's list; null when the park or the index is not
// one of the list's.
const MissionInfo* MissionState_RunningMission();

class Replay;
// The tricks a demonstration shows, counted over its event ring: each landed combination adds the
// grinds and tricks since the last landing or loss (in a follow-the-leader mission, bGrindsOnly,
// the grinds alone); a lost combination counts nothing.
int32_t MissionState_CountGhostTricks(const Replay& replay, bool bGrindsOnly);

// The rating of a finished follow-the-leader run (type 7: the following and the matched share
// averaged) or copy-the-line run (type 8: the matched share weighs three times), in percent; with
// no counted ghost trick only the following counts. -1 for other types.
int32_t MissionState_FollowScore(int32_t eType, const MissionState& state);
