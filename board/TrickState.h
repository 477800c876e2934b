#pragma once

#include <cstdint>

#include "engine/common/Matrix.h"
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

// How the running trick began: 0 none, 1 and 2 the two take-off sides of a pop (written by the
// board control), 3 a late start in the air, 4 from a grind or slide.
extern int32_t g_eTrickStart;
// The board's front end pointed backwards when the trick began.
extern bool g_bTrickStartBoardReversed;
// The board came down after a long air time and the trick waits for its evaluation; a pop then
// turns the board but adds no speed.
extern bool g_bLandingPending;
// Steps without any wheel, contact or wheel contact.
extern int32_t g_nInAirTime;

// The rotation measured during the running trick.
struct FlipTrickTracker
{
	VL::Mat33 m33TakeOff;          // board rotation at take-off
	float fImpossibleAngle = 0.0f; // radians about the board's cross axis (end over end)
	float fHeadingAngle = 0.0f;    // radians the long axis turned about the take-off up axis
	float fFlipAngle = 0.0f;       // radians about the long axis
	float fSpinAngle = 0.0f;       // radians the long axis turned in space
	VL::Vec3 v3SpinAxis;           // accumulated, y kept non-negative
	bool bFlipInverted = false;
	VL::Vec3 v3LateralAxis;        // smoothed cross axis
	VL::Mat33 m33CameraTakeOff;    // camera rotation at take-off
	float fBodyAngle = 0.0f;       // radians the camera heading turned since take-off
	bool bRidingBackward = false;  // at take-off the board travelled towards the camera
};

extern FlipTrickTracker g_flipTrickTracker;

// Steps left of the dropping-in assist (0 when none runs) and the ground normal it forces.
extern int32_t g_nDroppingIn;
extern VL::Vec3 g_v3DroppingInAngle;
// The board stands on its side on a rail: -1 on its -x side (its x axis up), +1 on its +x side,
// 0 otherwise. Every press clears it.
extern int32_t g_nPrimo;
// The back truck is held on a coping edge this step.
extern bool g_bCoapingGrindHackTail;
// The board's linear velocity as the last play step left it for the physics world.
extern VL::Vec3 g_v3LastLinearVelocity;
