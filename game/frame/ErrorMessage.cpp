#include "game/frame/ErrorMessage.h"

#include "game/frame/Game.h"
#include "screens/UiFormEmpty.h"
#include "screens/UiManager.h"

const char* g_pErrorMessageToShow = nullptr;

WString Game_ErrorMessageText(const char* szText)
{
	return WString(szText);
}

void Game_ShowErrorMessage(const char* szText)
{
	if (szText == nullptr)
		return;
	// Play freezes under the pass-through screen, which holds the popup and resumes play once the
	// popup is closed.
	if (g_eGameMode == eGameModePlay && g_pUiManager != nullptr)
		g_game.GoToMenuFromGame(&FormFactory_Empty);
	if (g_eGameMode == eGameModeMenus && g_pUiManager != nullptr && g_pUiManager->CanOpenPopup())
	{
		g_pUiManager->DoPopupMessage(Game_ErrorMessageText(szText), nullptr, nullptr);
		return;
	}
	if (g_pErrorMessageToShow == nullptr)
		g_pErrorMessageToShow = szText;
}
