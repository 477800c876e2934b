#pragma once

#include <cstdint>

#include "board/TrickState.h"
#include "engine/common/Vec3.h"

// What one step of a flow run reads of the board and the detector.
struct TrickFlowStepInput
{
	int32_t nWheelsOnGround = 0;
	uint32_t nWhichWheelsOnGround = 0;   // bits 0 and 1 truck 0, bits 2 and 3 truck 1
	bool bCollision = false;             // a board part other than the wheels touched
	bool bGrinding = false;
	bool bTrickUnderWay = false;         // a trick start is set
	int32_t nTrickBufferSize = 0;
	VL::Vec3 v3BoardUp;                  // the board's up axis
	VL::Vec3 v3Velocity;                 // its linear velocity
};

// One 0.016 s step of the flow run: ages the clock and the stall time and tests for a sharp turn
// or a stop on level ground; v3PreviousVelocity is the velocity of the step before and takes this
// step's, run or not. True when the run has ended in this step (the caller finishes it); the
// step's other changes are made either way.
bool TrickFlow_Step(TrickFlow& flow, VL::Vec3& v3PreviousVelocity, const TrickFlowStepInput& in);
