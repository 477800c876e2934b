/*
 * Keeps at most one SDL sensor open and serves polled readings from it. MotionSensors_Start picks
 * the sensor and records its type; both getters go through Read, which compares that type, so the
 * getter for the other kind yields zeros.
 */
#include "platform/MotionSensors.h"

#include <SDL.h>

namespace
{

SDL_Sensor* s_pSensor = nullptr;
SDL_SensorType s_eType = SDL_SENSOR_INVALID;
bool s_bSubsystemStarted = false;

bool Read(SDL_SensorType eType, float pfOut[3])
{
	pfOut[0] = pfOut[1] = pfOut[2] = 0.0f;
	if (!s_pSensor || s_eType != eType)
		return false;
	SDL_SensorUpdate();
	if (SDL_SensorGetData(s_pSensor, pfOut, 3) == 0)
		return true;
	// Zeroed again, so a failed read gives zeros whatever the call wrote.
	pfOut[0] = pfOut[1] = pfOut[2] = 0.0f;
	return false;
}

SDL_Sensor* OpenFirst(SDL_SensorType eType)
{
	const int nCount = SDL_NumSensors();
	for (int i = 0; i < nCount; ++i)
	{
		if (SDL_SensorGetDeviceType(i) == eType)
			return SDL_SensorOpen(i);
	}
	return nullptr;
}

}

bool MotionSensors_Start()
{
	// A repeated start first gives back the earlier sensor and subsystem reference, which keeps
	// SDL's count of subsystem starts balanced.
	MotionSensors_Stop();
	if (SDL_InitSubSystem(SDL_INIT_SENSOR) != 0)
		return false;
	s_bSubsystemStarted = true;

	s_pSensor = OpenFirst(SDL_SENSOR_GYRO);
	if (s_pSensor)
	{
		s_eType = SDL_SENSOR_GYRO;
		return true;
	}
	s_pSensor = OpenFirst(SDL_SENSOR_ACCEL);
	if (s_pSensor)
	{
		s_eType = SDL_SENSOR_ACCEL;
		return true;
	}
	return false;
}

void MotionSensors_Stop()
{
	if (s_pSensor)
	{
		SDL_SensorClose(s_pSensor);
		s_pSensor = nullptr;
	}
	s_eType = SDL_SENSOR_INVALID;
	if (s_bSubsystemStarted)
	{
		SDL_QuitSubSystem(SDL_INIT_SENSOR);
		s_bSubsystemStarted = false;
	}
}

bool MotionSensors_IsGyroscopeActive()
{
	return s_pSensor && s_eType == SDL_SENSOR_GYRO;
}

bool MotionSensors_IsAccelerometerActive()
{
	return s_pSensor && s_eType == SDL_SENSOR_ACCEL;
}

void MotionSensors_GetRotationRate(float pfOut[3])
{
	Read(SDL_SENSOR_GYRO, pfOut);
}

void MotionSensors_GetAcceleration(float pfOut[3])
{
	if (Read(SDL_SENSOR_ACCEL, pfOut))
	{
		// SDL reports metres per second squared; dividing by standard gravity turns 9.80665 into 1
		// g.
		for (int i = 0; i < 3; ++i)
			pfOut[i] /= SDL_STANDARD_GRAVITY;
	}
}
