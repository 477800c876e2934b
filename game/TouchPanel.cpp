/*
 * Defines the one global touch record; its slots start with no finger down.
 */
#include "game/TouchPanel.h"

TouchPanel g_touchPanel;
