#pragma once

#include "engine/Collision.h"

// The physics world's pre-collision callback: for every contact of the board body it records which
// part of the board touched what (board/BoardContactRecords), queues wear strokes, handles the
// special surfaces (pop-off, respawn, delayed respawn, the invisible wall) and may soften the
// contact's friction. Returns false for contacts the world must discard.
bool Game_PreProcessCollisionCallBack(VL::PreCollision& contact);
