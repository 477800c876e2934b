#pragma once

#include <cstdint>

#include "engine/common/Matrix.h"
#include "engine/common/Vec3.h"

// The running mission of the current park.
struct MissionState
{
	int32_t nMission = 0;           // index into the park's mission list; 0 also when none runs
	int32_t nState = 0;             // 1 demonstration, 2 running, 3 gold, 4 silver, 5 bronze, 6 below bronze
	float fMissionTime = 0.0f;      // seconds of the run
	float fFollowError = 0.0f;      // follow missions: the share of the run off the ghost's path
	float fMatchedTricks = 0.0f;
	float fFollowRadius = 0.0f;
	int32_t nObjectiveCount = 0;
	int32_t nGhostTricks = 0;       // tricks counted in the demonstration
	uint8_t bFromTutorial = 0;      // the intro was opened by the tutorial
	uint8_t bFromPlay = 0;          // the intro was opened from play: Back returns there
	uint8_t bFollowStarted = 0;
	uint8_t bGhostFinished = 0;
	uint8_t bFinished = 0;
	uint8_t bHasStart = 0;          // the three start fields are valid
	VL::Vec3 v3StartPosition;
	VL::EulerAngles eaStartAngles;
	VL::Vec3 v3StartCameraPosition;
	VL::Vec3 v3RunStartPosition;
	// The follow mission's gates, marked by arrows: the tick of the last change, each gate's frame
	// and colour (RGB in the low three bytes) and the distance of its arrows from its middle.
	int32_t nGateChangeTick = 0;
	float fGateHalfWidth = 0.0f;
	uint8_t bShowGates = 0;
	VL::MFrame gateA = VL::k_mFrameIdentity;
	uint32_t nGateAColour = 0;
	VL::MFrame gateB = VL::k_mFrameIdentity;
	uint32_t nGateBColour = 0;
};

extern MissionState g_missionState;

struct MissionInfo;
// The running mission's entry in the current park's list; null when the park or the index is not
// one of the list's.
const MissionInfo* MissionState_RunningMission();
