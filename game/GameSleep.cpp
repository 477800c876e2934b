/*
 * Saves the board's wear when the game is put to sleep, and on waking restarts the session clock
 * and asks for the signage version, but only once start-up is over.
 */
#include "game/Game.h"

#include "board/Skateboard.h"
#include "game/GameFrame.h"
#include "game/Signage.h"
#include "game/Stats.h"
#include "online/VlServer.h"

#include <ctime>

void Game::OnPutToSleep()
{
	SaveBoardWear();
}

void Game::SaveBoardWear()
{
	if (g_pSkateboard != nullptr)
	{
		// A slot number above 9 falls back to slot 0: 9 stays 9, 10 becomes 0.
		const int nSlot = g_stats.nCurrentBoardSlot > 9 ? 0 : g_stats.nCurrentBoardSlot;
		g_pSkateboard->SaveWear(static_cast<int>(static_cast<uint32_t>(VlServer_nUserId)), nSlot);
	}
}

void Game::OnWakeUp()
{
	// Nothing is there to refresh before the staged start-up has finished.
	if (g_nFirstUpdate != 0)
		return;
	g_nSessionStartTime = uint32_t(time(nullptr));
	Signage_AskServerVersion();
}
