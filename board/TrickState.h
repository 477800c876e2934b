#pragma once

#include <cstdint>

#include "engine/common/Vec3.h"

// State shared by the board control, the trick detector and the contact callback, at its
// program-start values.

// The running grind or slide (0 kinds mean none).
struct GrindState
{
	int32_t eGrind = 0;            // running kind, 0 when none
	int32_t eGrindCandidate = 0;   // the last non-zero kind found
	VL::Vec3 v3LockNormal;         // push-out direction of the last slide lock
	int32_t nStartTick = 0;        // play tick when the current segment began
	int32_t nLastGrindTick = 0;    // play tick of the last step with a kind
	int32_t nLastSameKindTick = 0; // play tick of the last step whose kind equalled the running one
	float fDistance = 0.0f;        // distance ground in the current segment
	int32_t nSteps = 0;            // steps of the current grind
	int32_t nBaseScore = 0;        // combo score when the segment began
	float fPoints = 0.0f;          // points of the current segment
	bool bAsApproached = true;     // false when the board came on from the side that swaps truck kinds
	int32_t nSlowSteps = 0;        // consecutive steps below the minimum speed
	uint32_t nAttributes = 0;      // OR of the grind's contact attribute words
	float fLean = 0.0f;            // truck lean of the truck lock
	VL::Vec3 v3SteerSide;          // horizontal side of the last steering push (y always 0)
	int32_t nSteerTick = 0;        // play tick of the last steering push
};

extern GrindState g_grindState;

// Set by the board control while a pump may push the board (copied into the body every step).
extern bool g_bPumpBoost;
// Set while the board's inertia is the tripled one of a held, popped or stabilised board.
extern bool g_bInertialMult;
// The board's linear velocity as the last play step left it for the physics world.
extern VL::Vec3 g_v3LastLinearVelocity;
