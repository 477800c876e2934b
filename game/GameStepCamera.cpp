/*
 * Defines shared globals; the vert normal starts as the unit x axis, not zero.
 */
#include "game/GameStepCamera.h"

bool g_bVertHit = false;
bool g_bVertHitCancelled = false;
VL::Vec3 g_v3VertNormal(1.0f, 0.0f, 0.0f);
VL::Vec3 g_v3VertPosition;
bool g_bFoundLandingAhead = false;
float g_fCrashLinearVelocityY[k_nCrashVelocityHistory] = {};
