#pragma once

#include "engine/common/Matrix.h"
#include "media/FilterAverage.h"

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

// The motion filters: three stages a device axis, with windows of 4, 1.32 and 0.4356 samples set at
// start-up.
extern FilterAverage g_gSensorFilterAverageX0, g_gSensorFilterAverageX1, g_gSensorFilterAverageX2;
extern FilterAverage g_gSensorFilterAverageY0, g_gSensorFilterAverageY1, g_gSensorFilterAverageY2;
extern FilterAverage g_gSensorFilterAverageZ0, g_gSensorFilterAverageZ1, g_gSensorFilterAverageZ2;
