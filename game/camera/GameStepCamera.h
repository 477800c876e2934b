#pragma once

#include <cstdint>

#include "engine/common/Vec3.h"

class Game;
namespace VL
{
class DynamicObjectSkateboard;
}

// The step's watch over a board in the air: the vert assist that keeps a board leaving a vert wall
// over the ramp, the crash detection, and the reference vectors the step hands the camera.

extern bool g_bVertHit;                 // the board is in the air over a vert wall
extern bool g_bVertHitCancelled;        // the player cancelled the assist for this vert hit
extern VL::Vec3 g_v3VertNormal;         // the wall's outward level normal (y always 0)
extern VL::Vec3 g_v3VertPosition;       // where the board left the wall's coping, or the board position
// Set when the landing ground ahead of the board was found; the board control clears it each step.
extern bool g_bFoundLandingAhead;

constexpr int k_nCrashVelocityHistory = 10;
// Ring of the last ten vertical speeds; respawn and rewind clear it.
extern float g_fCrashLinearVelocityY[k_nCrashVelocityHistory];

// The vert assist of a play step, after the physics world has moved the board.
void GameStepCamera_VertAssist(VL::DynamicObjectSkateboard& body);

// Whether the board's vertical speed history says the rider crashed; starts the crash view, or a
// roll of the view for a near crash. Nothing in park 2.
void GameStepCamera_DetectCrash(VL::DynamicObjectSkateboard& body);

// The step's camera: chooses the camera's up and ground vectors, runs the crash detection and
// updates the camera (unless a replay is paused).
void GameStepCamera_Update(VL::DynamicObjectSkateboard& body);

// The rider crashes now: the crash clock starts and the camera's crash view comes on.
void GameStepCamera_StartCrash(Game& game);
// The crash is over: the crash view goes and the vertical speed history starts empty.
void GameStepCamera_ClearCrash(Game& game);
