#include "board/TrickState.h"

GrindState g_grindState;
bool g_bPumpBoost = false;
bool g_bInertialMult = false;
VL::Vec3 g_v3LastLinearVelocity;
