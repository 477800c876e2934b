/*
 * Holds the one shared rewind strength, starting at no effect.
 */
#include "world/RewindEffect.h"

float g_fRewindSpecialFx = 0.0f;
