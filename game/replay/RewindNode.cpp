/*
 * Holds the rewind nodes, none valid at start, and their slot index.
 */
#include "game/replay/RewindNode.h"

RewindNode g_pRewindNodes[k_nNumRewindNodes];
int32_t g_nCurrentRewindNode = 0;
