/*
 * Reads the motion sensors through the platform calls and hands both readings to GSensor_Step,
 * which updates the shared sensor state and tilts. An inactive sensor is never queried.
 */
#include "game/control/GSensor.h"
#include "game/frame/Game.h"
#include "platform/MotionSensors.h"
#include "platform/ViewRotation.h"

namespace
{

// Kept between calls because the idle rule counts quiet steps in a row.
TiltIdleCounters s_tiltIdle;

}

void Game::UpdateGSensor(float)
{
	MotionReadings readings;
	float pfReading[3];
	readings.bGyroscopeActive = MotionSensors_IsGyroscopeActive();
	if (readings.bGyroscopeActive)
	{
		MotionSensors_GetRotationRate(pfReading);
		readings.v3RotationRate = VL::Vec3(pfReading[0], pfReading[1], pfReading[2]);
	}
	readings.bAccelerometerActive = MotionSensors_IsAccelerometerActive();
	if (readings.bAccelerometerActive)
	{
		MotionSensors_GetAcceleration(pfReading);
		readings.v3Acceleration = VL::Vec3(pfReading[0], pfReading[1], pfReading[2]);
	}
	GSensor_Step(readings, g_gsensor, g_tiltControls, s_tiltIdle, nDeviceKind == k_nDeviceKindTablet, ViewRotation);
}
