#include "game/frame/Game.h"

#include "game/frame/Realism.h"
#include "game/hud/LoadScreen.h"
#include "game/missions/PlayerPositionBackup.h"

Game g_game;

GameMode g_eGameMode = eGameModeStartUp;
GameType g_eGameType = eGameTypeFreeSkate;

Realism g_realism;
PlayerPositionBackup g_playerPosBackUp;
LoadScreen g_loadScreen;

Game::Game()
{
	// Until start-up has scanned the account's folder, no file counts as waiting for a slot: the
	// play frame never scans on its own before that.
	bSavedScoresAllLoaded = 1;
}

Game::~Game()
{
	ReleaseHighScoreRings();
	nQueuedHighScoreCapacity = 0;
	nDelayedHighScoreCapacity = 0;
}
