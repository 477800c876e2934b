/*
 * Defines the shared marker state; the custom marker starts switched off.
 */
#include "game/missions/SessionMarker.h"

bool g_bCustomSessionMarker = false;
SessionMarker g_sessionMarker;
