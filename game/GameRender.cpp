#include "game/Game.h"

#include "game/GameFrame.h"
#include "game/LoadScreen.h"
#include "media/Font.h"
#include "ui/UiFont.h"

void Game::Render()
{
	// While the game starts and while a park is readied, only the load screen shows.
	if (g_nFirstUpdate != 0 || g_eGameMode == eGameModeParkLoaded || g_eGameMode == eGameModeParkLoading)
	{
		g_loadScreen.fAlpha = 1.0f;
		RenderLogoScreen();
		if (g_pFont && g_pUiFont)
			g_pUiFont->UpdateCache();
	}
}
