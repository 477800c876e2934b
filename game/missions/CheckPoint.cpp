/*
 * Holds the one definition of both respawn frames.
 */
#include "game/missions/CheckPoint.h"

VL::MFrame g_checkPointTransfrom;
VL::MFrame g_firstCheckPointTransfrom;
