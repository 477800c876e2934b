#pragma once

#include "engine/common/Matrix.h"

// Where a respawn puts the board back: the checkpoint of the current run, and the first one the run
// had, to which a full reset returns. Identity frames at the origin until a park places the board.
extern VL::MFrame g_checkPointTransfrom;
extern VL::MFrame g_firstCheckPointTransfrom;
