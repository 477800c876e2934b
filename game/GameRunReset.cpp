#include "game/Game.h"

#include <cstring>

#include "board/BoardContactRecords.h"
#include "game/GameStep.h"
#include "game/GameStepCamera.h"
#include "game/Hud.h"

void Game::ClearVariablesOnStartOrRestartOrRespawn()
{
	// What would respawn the board again at once.
	g_bRespawnCollisionPolygonHit = false;
	g_nAttributeRespawnDelayedLastHitTick = 0;
	g_fAutoRespawnTime = 0.0f;

	g_bVertHit = false;
	g_bVertHitCancelled = false;

	memset(g_pbCollided, 0, sizeof(g_pbCollided));
	memset(g_pnCollided, 0, sizeof(g_pnCollided));
	memset(g_pnCollidedTop, 0, sizeof(g_pnCollidedTop));
	memset(g_pnCollidedBottom, 0, sizeof(g_pnCollidedBottom));

	// Messages the old run held back let go.
	g_hud.NewMessageGroup();
}
