/*
 * Defines the one shared configuration, holding its in-class defaults from the start.
 */
#include "game/frame/GameConfig.h"

GameConfig g_config;
