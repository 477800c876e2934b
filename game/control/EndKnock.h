#pragma once

#include "engine/common/Vec3.h"

#include <cstdint>

namespace VL
{
class DynamicObjectSkateboard;
}

// A board rolling on its wheels end first into the end of a rail or a ledge (its end post, its end
// face) is stopped dead by it, and would stand there with its nose against it: no grind, no trick,
// and a push only drives it along its length into the same face again. A rider rolling into a post
// at speed is thrown off: the game takes it for a bail, as it takes a landing too hard.

// After the physics step: v3VelocityBefore is the board's velocity before it, nWheelsBefore the
// number of wheels it rolled on. True when the rider is thrown: the board, come down from the air
// since it last stood, met a rail's end head on with its leading end, the step stopped it from
// rolling speed, and it has stood against it since for half a second (a board that rolls on round
// the post or rides up onto the rail is left to go).
bool EndKnock_Step(const VL::DynamicObjectSkateboard& body, const VL::Vec3& v3VelocityBefore, int32_t nWheelsBefore);
