/*
 * Defines the single global g_compressed, which starts with its type's defaults.
 */
#include "game/ReplayCompressed.h"

ReplayCompressedBuffer g_compressed;
