#pragma once

#include "engine/common/Matrix.h"
#include "engine/common/Vec3.h"

class SkyBox;
class World;

// A park frame drawn as the game's frame draws it, for tests and benchmarks: the camera and its
// matrices, then clear, projection, view, the opaque pass, the sky and the transparent pass.

// A camera at v3Eye looking at v3Target, the world's y up; rows right, up, back as the game keeps them.
VL::MFrame ParkFrame_LookAt(const VL::Vec3& v3Eye, const VL::Vec3& v3Target);
// The camera at a start place of a park row: over the board at the start's camera position, looking
// ahead the way the board faces.
VL::MFrame ParkFrame_StartCamera(int nParkIndex, int nStart);
// The view matrix (16 floats, GL order) of a camera transform.
void ParkFrame_View(const VL::MFrame& camera, float* pfView);
// A perspective projection (GL order).
void ParkFrame_Perspective(float fVerticalDegrees, float fAspect, float fNear, float fFar, float* pfProjection);
// Clears to pfClear (RGB, 0 to 1), sets the stacks, enables depth test and back-face culling, draws
// the park's passes around the sky (none when pSky is null), then leaves both tests off.
void ParkFrame_Draw(World& world, SkyBox* pSky, const float* pfView, const float* pfProjection, const float* pfClear);
