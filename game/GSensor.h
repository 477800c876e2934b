#pragma once

#include "engine/common/Matrix.h"

#include <cstdint>

// The motion state shared by the GL view, which starts one sensor and marks it in use, and the
// game's motion update, which samples that sensor once per simulation step.
struct GSensor
{
	uint8_t bAccelerometerInUse = 0;
	VL::Vec3 v3Acceleration;            // in g, device axes
	VL::Mat33 m33AccelerationTransform; // applied to the acceleration by the motion update
	uint8_t bGyroscopeInUse = 0;
	VL::Vec3 v3RotationRate;            // radians per second, device axes
};

// The tilt controls the options screen toggles and the options file keeps; the motion update
// maintains the values.
struct TiltControls
{
	float fRampTilt = 0.0f;
	float fSidewaysTilt = 0.0f;
	uint8_t bOllieOnRampTiltControl = 1;
	uint8_t bSidewaysTiltControl = 1;
	VL::Vec3 v3Reference;               // copied from the acceleration at start: zero
	float fAccumulated = 0.0f;
};

extern GSensor g_gsensor;
extern TiltControls g_tiltControls;
