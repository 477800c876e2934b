#pragma once

#include "engine/common/Vec2.h"
#include "engine/common/Vec3.h"

#include <cstdint>

// The frame's view and projection (16 floats each, column order) as the screen projections of the
// board control read them, and the world-to-screen projection through them.
extern float s_pfViewMatrix[16];
extern float s_pfProjectionMatrix[16];

// The park intro's zoom: 1 narrows every view to 80 degrees, 0 leaves the view's own angle.
extern float g_fIntroFovInterpolate;

struct CamPathNode;
// The park intro's fly-over: the path the camera follows (null when none), the time along it and
// the node it has reached.
extern const CamPathNode* g_pCurrentCamPath;
extern float g_fCamPosTime;
extern int32_t g_nCamPathPos;

// Normalised device coordinates of a world point through the frame's matrices (and the lens of the
// wide views); (0, 0) when it is not in front of the camera.
// The camera's view matrix this drawn frame (in slow motion between its last two steps); needs
// g_pCamera.
void Game_CameraViewMatrix(float (&pfView)[16]);

VL::Vec2 ProjectPointToScreen(const VL::Vec3& v3Point);
