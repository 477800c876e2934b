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
	bool bOnNothing = false;       // come down overturned on no grindable edge: pays nothing, joins no line
};

extern GrindState g_grindState;

// The wall ride: steps on the wall, steps off it (held at 10 once there), quality 0 to 250.
struct WallRideState
{
	int32_t nWallSteps = 0;
	int32_t nWallOffSteps = 0;
	int32_t nWallQuality = 0;
};

extern WallRideState g_wallRideState;

// A step count no manual reaches: none registers before the detector sets a real threshold.
constexpr int32_t k_nManualThresholdNone = 2147483647;

// The manual being held (or tried) in the running combo.
struct ManualState
{
	int32_t nManualSteps = 0;     // steps of the current attempt
	int32_t nOffSteps = 0;        // steps without the manual condition since the attempt began
	int32_t nManualsInCombo = 0;  // manuals already recorded in the combo
	int32_t nThreshold = k_nManualThresholdNone;   // steps needed to register
	int32_t nManualPoints = 0;
	float fManualFraction = 0.0f; // fraction of a point not yet earned
	int32_t eManualPhase = 0;     // 0 not registered, 1 registered on this step, 2 earlier
	bool bNoseManual = true;
	int32_t nPrevManualSteps = 0; // nManualSteps and eManualPhase at the start of the step
	int32_t ePrevManualPhase = 0;
};

extern ManualState g_manualState;

// Points of the running combo.
extern int32_t g_nCurrentTrickScore;

// One trick or grind of a combo: the code is the trick id x 2, or the grind kind x 2 + 1.
struct TrickBufferElement
{
	uint32_t nCode = 0;
	VL::Vec3 v3Position;          // where the board was
};

constexpr int32_t k_nCurrentTrickBufferSize = 128;
// What the running combo holds, in order.
extern TrickBufferElement g_pCurrentTrickBuffer[k_nCurrentTrickBufferSize];
extern int32_t g_nTrickBufferSize;

// Street-league scoring: on or off, and the best line scores of the run, best first.
struct StreetLeagueScoring
{
	uint8_t bEnabled = 0;
	int32_t nLines = 0;           // lines kept, at most 4
	int32_t pnLineScores[4] = {};
};

extern StreetLeagueScoring g_slsScoring;

// A flow run: lines landed one after another without stalling.
struct TrickFlow
{
	float fMultiplier = 0.0f;
	float fStallTime = 0.0f;      // seconds
	float fFlowTime = 0.0f;       // seconds the run has lasted, 0 to 30
	int32_t nFlowScore = 0;
	int32_t nComboScore = 0;      // copy of the running combo score
	int32_t nComboCount = 0;      // scored lines of the run
	uint8_t bActive = 0;
	int32_t nStartTick = 0;       // the run's replay starts here
	int32_t nFloorTick = 0;       // and never at or before this
	int32_t nLineState = 0;       // 0 to 3
	float fStateTimer = 0.0f;
};

extern TrickFlow g_trickFlow;

// The trick detector's own counters and measurements between its steps.
extern int32_t g_eTrickStartFromGrind;      // the grind kind a trick left (trick start 4)
extern int32_t g_nInAirStuntCounter;        // air-tracking steps since the last evaluation
extern int32_t s_nTrickTime;                // steps of the combo that counted as trick time
extern float g_fCurrentTrickStartHeight;    // board height when it last touched
extern float g_fCurrentTrickMaxHeight;      // highest rise above it in this air time
extern float g_fLastTrickHeightDiff;        // of the last air time of 6 steps or more:
extern float g_fLastTrickMaxHeight;         //   height change and highest rise
extern int32_t g_nWheelsOrTailOnGroundTime; // steps with a wheel or a board part touching
extern int32_t g_nWheelsOffTailOnGroundTime;// and steps without
extern int32_t g_nSupressOllieTime;         // ground-contact steps, read by the board control
extern VL::MFrame g_transformTrickLaunchPos;// board frame at the last step on two wheels or more
// A failed combo had trick time; nothing is credited until the board is safely down again.
extern bool g_bRewindIsExitingCancelTricksUntilWeAreSafelyOnGround;

// What the detector keeps from one of its steps to the next.
struct TrickDetectorStatics
{
	bool bFirst = false;          // a take-off was initialised and not yet evaluated
	VL::Mat33 m33Last;            // board rotation of the previous air step, relative to take-off
	VL::Mat33 m33LastCam;         // the same for the camera
	VL::Vec3 v3FirstVelocity;     // board velocity at take-off
	VL::Vec3 v3LastStepVelocity;  // board velocity the step before (before a pop added its speed)
	VL::Vec3 v3RollBeforeEnd;     // board-space velocity before an end was pressed on the ground
	int32_t nFailTime = 0;        // steps upside down or on a contact in the air
	bool bFlickOccuredLast = false;
};

extern TrickDetectorStatics g_trickDetectorStatics;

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
// The deck's middle grinds a coping edge while the back truck is not held, this step.
extern bool g_bCoapingBoardSlideHack;

// The coping assist's memory between its corrections: corrections since it last started, and the
// play tick of the last one (a whole tick, so that no step is lost however long the run).
struct CopingAssistState
{
	int32_t nAge = 0;
	int32_t nLastCorrectionTick = 0;
	bool bStarted = false;        // the first call takes the tick it runs at
};

extern CopingAssistState g_copingAssist;
// The board's linear velocity as the last play step left it for the physics world.
extern VL::Vec3 g_v3LastLinearVelocity;

// Puts the trick records, the detector's counters, measurements and statics and the recent tricks
// back to their program-start values: a new run starts with no trick and no combo. The flow run
// and the street-league lines are left to their owners, which pay out or keep them; the board
// control's own flags are the control's.
void TrickState_Reset();
