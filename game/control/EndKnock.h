#pragma once

#include "engine/common/Vec3.h"

#include <cstdint>

namespace VL
{
class DynamicObjectSkateboard;
}

// A board rolling on its wheels end first into the end of a rail or a ledge (its end post, its end
// face) is stopped dead by it, and would stand there with its nose against it: no grind, no trick,
// and a push only drives it along its length into the same face again. A rider come down from the
// air who rolls into a post at speed is thrown off: the game takes it for a bail, as it takes a
// landing too hard. Any other board is bumped round the post and rolls on beside the rail.

// After the physics step: v3VelocityBefore is the board's velocity before it, nWheelsBefore the
// number of wheels it rolled on, bThrows whether the game throws its rider (the crash option).
// The board met a rail's end head on with its leading end and the step stopped it from rolling
// speed; a board that then rolls on round the post, rides up onto the rail or is popped away is left
// to go. True when its rider is thrown: come down from the air since the board last stood, bThrows,
// and the board has stood against the end for half a second. Any other board that has stood there
// as long is turned off the rail's line, to the side with room, and rolls on at a share of the speed
// it met the end with, or bounces back off the end where neither side has room.
bool EndKnock_Step(VL::DynamicObjectSkateboard& body, const VL::Vec3& v3VelocityBefore, int32_t nWheelsBefore, bool bThrows);

// Forgets the knock being watched and the board's last flight: a new run, a respawn, another park.
void EndKnock_Reset();
