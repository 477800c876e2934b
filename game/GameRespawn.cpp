/*
 * Clears the crash flag and crash timer together when the game respawns.
 */
#include "game/Game.h"

void Game::ReSpawn()
{
	bCrashed = 0;
	fCrashTime = 0.0f;
}
