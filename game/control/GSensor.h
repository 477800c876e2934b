#pragma once

#include "engine/common/Matrix.h"
#include "media/FilterAverage.h"

#include <cstdint>

// The motion state shared by the GL view, which starts one sensor and marks it in use, and the
// game's motion update, which samples that sensor once per simulation step. Both readings are
// stored turned to the view: in view rotation 1 x changes sign, otherwise y does.
struct GSensor
{
	uint8_t bAccelerometerInUse = 0;
	VL::Vec3 v3Acceleration;            // the last acceleration in g x 65536, turned to the view
	VL::Mat33 m33AccelerationTransform; // stays the identity: the motion update never applies it
	uint8_t bGyroscopeInUse = 0;
	VL::Vec3 v3RotationRate;            // the last rotation rates in radians per second, turned to the view
};

// The tilt controls the options screen toggles and the options file keeps; the motion update
// maintains the values.
struct TiltControls
{
	float fRampTilt = 0.0f;             // -1.5..1.5, doubled on tablets
	float fSidewaysTilt = 0.0f;         // the same range
	uint8_t bOllieOnRampTiltControl = 1;
	uint8_t bSidewaysTiltControl = 1;
	VL::Vec3 v3Reference;               // the last normalised acceleration
	float fAccumulated = 0.0f;          // a quarter of every accelerometer tilt step since the last reset
};

// What the motion sensors report in one step: which one runs and its latest reading, in device axes.
struct MotionReadings
{
	bool bGyroscopeActive = false;
	VL::Vec3 v3RotationRate;            // radians per second
	bool bAccelerometerActive = false;
	VL::Vec3 v3Acceleration;            // in g, gravity included
};

// Quiet steps in a row of each tilt value; a tilt that stayed quiet long enough is forced to 0.
struct TiltIdleCounters
{
	int32_t nRamp = 0;
	int32_t nSideways = 0;
};

extern GSensor g_gsensor;
extern TiltControls g_tiltControls;

// The motion filters: three stages a device axis, with windows of 4, 1.32 and 0.4356 samples set at
// start-up.
extern FilterAverage g_gSensorFilterAverageX0, g_gSensorFilterAverageX1, g_gSensorFilterAverageX2;
extern FilterAverage g_gSensorFilterAverageY0, g_gSensorFilterAverageY1, g_gSensorFilterAverageY2;
extern FilterAverage g_gSensorFilterAverageZ0, g_gSensorFilterAverageZ1, g_gSensorFilterAverageZ2;

// One 0.016 s motion step: stores the active sensors' readings in sensor, turned to nViewRotation
// (0 portrait, 1 upside down), then moves the two tilt values from the sensors that sensor marks
// in use and the tilt options. Tablets keep their tilts doubled. Touches nothing else.
void GSensor_Step(const MotionReadings& readings, GSensor& sensor, TiltControls& tilt, TiltIdleCounters& idle,
	bool bTablet, int nViewRotation);

// Play resumes: both tilts and the accumulated value start from 0, and the reference becomes the
// normalised acceleration v3Vector (a vector of length 0.001 or less keeps the old reference).
void GSensor_ResetTilt(TiltControls& tilt, const VL::Vec3& v3Vector);
