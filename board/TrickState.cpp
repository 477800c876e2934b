#include "board/TrickState.h"

GrindState g_grindState;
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
VL::Vec3 g_v3LastLinearVelocity;
