#include "game/control/GSensor.h"

#include <algorithm>
#include <cmath>

GSensor g_gsensor;
TiltControls g_tiltControls;
FilterAverage g_gSensorFilterAverageX0, g_gSensorFilterAverageX1, g_gSensorFilterAverageX2;
FilterAverage g_gSensorFilterAverageY0, g_gSensorFilterAverageY1, g_gSensorFilterAverageY2;
FilterAverage g_gSensorFilterAverageZ0, g_gSensorFilterAverageZ1, g_gSensorFilterAverageZ2;

namespace
{

// The gyroscope's rates are integrated over a fixed 0.02 s, whatever the step.
constexpr float k_fGyroscopeStep = 0.02f;
// The acceleration is kept in this fixed scale.
constexpr float k_fAccelerationScale = 65536.0f;
// A tilt drifts back to level by this much every step.
constexpr float k_fDecay = 0.002f;
constexpr float k_fLimit = 1.5f;
// Below these the step counts as quiet: the gyroscope's step, the accelerometer's accumulated steps.
constexpr float k_fGyroscopeQuiet = 0.02f;
constexpr float k_fAccelerometerQuiet = 0.04f;
constexpr float k_fAccumulatedShare = 0.25f;
// After this many quiet steps in a row the tilt is dropped.
constexpr int32_t k_nIdleSteps = 120;
// Shorter accelerations have no direction worth following.
constexpr float k_fShortestAcceleration = 0.001f;

VL::Vec3 TurnToView(const VL::Vec3& v3, int nViewRotation)
{
	return nViewRotation == 1 ? VL::Vec3(-v3.x, v3.y, v3.z) : VL::Vec3(v3.x, -v3.y, v3.z);
}

// The common tail of both tilts: the step d added to the kept value (stored doubled on tablets),
// the drift to level, the limits, and the idle rule on the test value.
float MoveTilt(float fTilt, float d, float fTest, float fQuiet, int32_t& nIdle, bool bTablet)
{
	float s = (bTablet ? fTilt * 0.5f : fTilt) + d;
	if (s > 0.0f)
		s = std::max(0.0f, s - k_fDecay);
	else if (s < 0.0f)
		s = std::min(0.0f, s + k_fDecay);
	s = std::clamp(s, -k_fLimit, k_fLimit);
	if (std::fabs(fTest) >= fQuiet)
		nIdle = 0;
	else if (nIdle++ >= k_nIdleSteps)
		s = 0.0f;
	return bTablet ? s * 2.0f : s;
}

}

void GSensor_Step(const MotionReadings& readings, GSensor& sensor, TiltControls& tilt, TiltIdleCounters& idle,
	bool bTablet, int nViewRotation)
{
	if (readings.bGyroscopeActive)
		sensor.v3RotationRate = TurnToView(readings.v3RotationRate, nViewRotation);
	if (readings.bAccelerometerActive)
		sensor.v3Acceleration = TurnToView(readings.v3Acceleration, nViewRotation) * k_fAccelerationScale;

	const bool bGyroscope = sensor.bGyroscopeInUse != 0;
	if ((!bGyroscope && !sensor.bAccelerometerInUse) || !tilt.bOllieOnRampTiltControl)
		tilt.fRampTilt = 0.0f;
	else
	{
		float d = 0.0f;
		if (bGyroscope)
			d = sensor.v3RotationRate.x * k_fGyroscopeStep;
		else
		{
			VL::Vec3 n = sensor.v3Acceleration;
			if (n.Normalise() > k_fShortestAcceleration)
			{
				d = tilt.v3Reference.y * n.z - tilt.v3Reference.z * n.y;
				tilt.v3Reference = n;
			}
		}
		float fTest = d;
		float fQuiet = k_fGyroscopeQuiet;
		if (!bGyroscope)
		{
			tilt.fAccumulated += k_fAccumulatedShare * d;
			fTest = tilt.fAccumulated;
			fQuiet = k_fAccelerometerQuiet;
		}
		tilt.fRampTilt = MoveTilt(tilt.fRampTilt, d, fTest, fQuiet, idle.nRamp, bTablet);
	}

	if (!bGyroscope || !tilt.bSidewaysTiltControl)
		tilt.fSidewaysTilt = 0.0f;
	else
	{
		const float d = sensor.v3RotationRate.y * -k_fGyroscopeStep;
		tilt.fSidewaysTilt = MoveTilt(tilt.fSidewaysTilt, d, d, k_fGyroscopeQuiet, idle.nSideways, bTablet);
	}
}

void GSensor_ResetTilt(TiltControls& tilt, const VL::Vec3& v3Vector)
{
	tilt.fRampTilt = 0.0f;
	tilt.fSidewaysTilt = 0.0f;
	tilt.fAccumulated = 0.0f;
	VL::Vec3 n = v3Vector;
	if (n.Normalise() > k_fShortestAcceleration)
		tilt.v3Reference = n;
}
