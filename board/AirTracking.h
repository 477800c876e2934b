#pragma once

#include "board/TrickState.h"

// The rotation measurement of a trick in the air: one step at a time, from the board's rotation
// and angular velocity and the camera's rotation, into the tracker. The detector's statics keep
// the previous step's rotations relative to take-off.

// Starts a measurement at take-off: the take-off rotations, every angle and axis at zero.
void AirTracking_TakeOff(FlipTrickTracker& tracker, TrickDetectorStatics& last, const VL::Mat33& m33Board,
	const VL::Mat33& m33Camera);

// Whether the board travels towards the camera at take-off: v3Velocity along the ground, against
// the camera's back axis, or its up axis when the travel is nearly across the view. The velocity is
// the board's before the step it took off in: the take-off step's carries the pop's speed, of which
// a ground normal that lags the popped board's pitch leaves a unit and more along the ground, so a
// board popped from rest would seem to travel. A board standing still (drifting by less than a
// tenth of a unit a second along the ground) rides forwards.
bool AirTracking_IsRidingBackward(const VL::Vec3& v3Velocity, const VL::Vec3& v3GroundNormal,
	const VL::Mat33& m33Camera);

// One 0.016 s air step: heading, rider body, board spin, end-over-end and flip turns. The angular
// velocity is in radians per second.
void AirTracking_Step(FlipTrickTracker& tracker, TrickDetectorStatics& last, const VL::Mat33& m33Board,
	const VL::Mat33& m33Camera, const VL::Vec3& v3AngularVelocity);
