/*
 * Holds the program's one copy of the trick state and puts part of it back to its starting values.
 * Code that includes the header reads and writes these globals directly, so a value lasts from
 * step to step until it is overwritten or reset. A global added here keeps its value across runs
 * unless TrickState_Reset names it.
 */
#include "board/TrickState.h"

#include "board/RecentTricks.h"

GrindState g_grindState;
WallRideState g_wallRideState;
ManualState g_manualState;
int32_t g_nCurrentTrickScore = 0;
TrickBufferElement g_pCurrentTrickBuffer[k_nCurrentTrickBufferSize];
int32_t g_nTrickBufferSize = 0;
StreetLeagueScoring g_slsScoring;
TrickFlow g_trickFlow;
int32_t g_eTrickStartFromGrind = 0;
int32_t g_nInAirStuntCounter = 0;
int32_t s_nTrickTime = 0;
float g_fCurrentTrickStartHeight = 0.0f;
float g_fCurrentTrickMaxHeight = 0.0f;
float g_fLastTrickHeightDiff = 0.0f;
float g_fLastTrickMaxHeight = 0.0f;
int32_t g_nWheelsOrTailOnGroundTime = 0;
int32_t g_nWheelsOffTailOnGroundTime = 0;
int32_t g_nSupressOllieTime = 0;
VL::MFrame g_transformTrickLaunchPos;
bool g_bRewindIsExitingCancelTricksUntilWeAreSafelyOnGround = false;
TrickDetectorStatics g_trickDetectorStatics;
bool g_bPumpBoost = false;
bool g_bInertialMult = false;
int32_t g_eTrickStart = 0;
bool g_bTrickStartBoardReversed = false;
bool g_bLandingPending = false;
int32_t g_nInAirTime = 0;
FlipTrickTracker g_flipTrickTracker;
int32_t g_nDroppingIn = 0;
VL::Vec3 g_v3DroppingInAngle;
int32_t g_nPrimo = 0;
bool g_bCoapingGrindHackTail = false;
bool g_bCoapingBoardSlideHack = false;
CopingAssistState g_copingAssist;
VL::Vec3 g_v3LastLinearVelocity;

void TrickState_Reset()
{
	// Assigning a fresh struct takes the defaults in the header, so a field added there is reset
	// too.
	g_grindState = GrindState();
	g_wallRideState = WallRideState();
	// Plain zeroing would not do: nThreshold returns to 2147483647 and bNoseManual to true.
	g_manualState = ManualState();
	g_nCurrentTrickScore = 0;
	// The size alone empties the combo; old elements stay in g_pCurrentTrickBuffer until
	// overwritten.
	g_nTrickBufferSize = 0;
	g_eTrickStartFromGrind = 0;
	g_nInAirStuntCounter = 0;
	s_nTrickTime = 0;
	g_fCurrentTrickStartHeight = 0.0f;
	g_fCurrentTrickMaxHeight = 0.0f;
	g_fLastTrickHeightDiff = 0.0f;
	g_fLastTrickMaxHeight = 0.0f;
	g_nWheelsOrTailOnGroundTime = 0;
	g_nWheelsOffTailOnGroundTime = 0;
	g_nSupressOllieTime = 0;
	g_transformTrickLaunchPos = VL::MFrame();
	g_bRewindIsExitingCancelTricksUntilWeAreSafelyOnGround = false;
	// This clears bFirst, so a take-off still waiting for evaluation is forgotten.
	g_trickDetectorStatics = TrickDetectorStatics();
	g_eTrickStart = 0;
	g_bTrickStartBoardReversed = false;
	g_bLandingPending = false;
	g_nInAirTime = 0;
	g_flipTrickTracker = FlipTrickTracker();
	g_nDroppingIn = 0;
	g_v3DroppingInAngle = VL::Vec3();
	Tricks_ClearRecentBuffer();
}
