#include "game/Game.h"

#include "game/GameFrame.h"

#include <ctime>

void Game::OnPutToSleep()
{
}

void Game::OnWakeUp()
{
	// Nothing is there to refresh before the staged start-up has finished.
	if (g_nFirstUpdate != 0)
		return;
	g_nSessionStartTime = uint32_t(time(nullptr));
}
