#pragma once

// The device's motion sensors, polled: at most one runs, the gyroscope when there is one, else
// the accelerometer. Desktops have neither; then nothing runs and every reading is zero.
// Main thread only.

// Opens the gyroscope when present, else the accelerometer. True when one runs.
bool MotionSensors_Start();
void MotionSensors_Stop();

bool MotionSensors_IsGyroscopeActive();
bool MotionSensors_IsAccelerometerActive();

// The latest rotation rate (radians per second about x, y, z) or acceleration (in g, gravity
// included); zeros when that sensor does not run.
void MotionSensors_GetRotationRate(float pfOut[3]);
void MotionSensors_GetAcceleration(float pfOut[3]);
