/*
 * Forwards the gift update to an installable function, doing nothing while none is set.
 */
#include "game/Game.h"

void (*Game::s_pfnUpdateGifts)(Game& game) = nullptr;

void Game::UpdateGifts()
{
	if (s_pfnUpdateGifts)
		s_pfnUpdateGifts(*this);
}
