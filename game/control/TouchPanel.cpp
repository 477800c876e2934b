/*
 * Holds the single panel instance that the header declares extern.
 */
#include "game/control/TouchPanel.h"

TouchPanel g_touchPanel;
