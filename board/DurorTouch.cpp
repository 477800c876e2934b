/*
 * Storage for the three finger records, each free at program start.
 */
#include "board/DurorTouch.h"

DurorTouch g_durorTouchPosFirst;
DurorTouch g_durorTouchPosSecond;
DurorTouch g_durorTouchPosInAir;
