/*
 * Defines the shared motion state and tilt settings, starting from their member defaults.
 */
#include "game/GSensor.h"

GSensor g_gsensor;
TiltControls g_tiltControls;
