/*
 * Defines the one g_config object shared by the whole program.
 */
#include "game/GameConfig.h"

GameConfig g_config;
