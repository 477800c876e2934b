#include "game/Game.h"

#include "game/StartUp.h"

// The markers belong to the park's overlay, which start-up makes through its hook; until the
// overlay exists the hook is empty and there is nothing to rebuild.
void Game::WorldOverlayInitialise()
{
	if (g_startUpHooks.pfnWorldOverlayInitialise)
		g_startUpHooks.pfnWorldOverlayInitialise();
}
