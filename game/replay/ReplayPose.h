#pragma once

#include <cstdint>

#include "engine/common/Matrix.h"

struct ReplayFrame;

// 2 pi / 65536: the recorded angles and headings read back as unsigned 16-bit turns.
constexpr float k_fReplayAngleUnit = 9.587372e-05f;

// The rotation of three Euler angles in radians: the inverse of VL::EulerAngles::Initialise.
VL::Mat33 ReplayPose_Rotation(float fA, float fB, float fC);

// Three recorded 16-bit angles in radians (0 up to a turn).
VL::EulerAngles ReplayPose_Angles(int16_t nA, int16_t nB, int16_t nC);

// The rotation of three recorded 16-bit angles.
VL::Mat33 ReplayPose_RotationOfAngles(int16_t nA, int16_t nB, int16_t nC);

// A frame's recorded angles and board position as a placement.
VL::MFrame ReplayPose_Get(const ReplayFrame& frame);

// An angle already scaled to 16-bit turn units, truncated and wrapped into a signed 16-bit value
// (half a turn and more reads back the same either way); 0 for a value that is not finite.
int16_t ReplayPose_WrapUnits(float fUnits);
