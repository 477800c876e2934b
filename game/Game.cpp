/*
 * Defines the game object and the global state around it, beginning in start-up mode with free
 * skate selected.
 */
#include "game/Game.h"

#include "game/LoadScreen.h"
#include "game/PlayerPositionBackup.h"
#include "game/Realism.h"

Game g_game;

GameMode g_eGameMode = eGameModeStartUp;
GameType g_eGameType = eGameTypeFreeSkate;

Realism g_realism;
PlayerPositionBackup g_playerPosBackUp;
LoadScreen g_loadScreen;

Game::Game() = default;

Game::~Game()
{
	ReleaseHighScoreRings();
	// Zeroed so that no capacity is left describing released rings.
	nQueuedHighScoreCapacity = 0;
	nDelayedHighScoreCapacity = 0;
}
