/*
 * Defines the global array of rewind nodes, k_nNumRewindNodes long.
 */
#include "game/RewindNode.h"

RewindNode g_pRewindNodes[k_nNumRewindNodes];
