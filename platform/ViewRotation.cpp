/*
 * Defines the one shared orientation value, which starts out as portrait.
 */
#include "platform/ViewRotation.h"

uint8_t ViewRotation = 0;
