#include "game/frame/ErrorMessage.h"

#include "game/frame/Game.h"
#include "media/LocalisationManager.h"
#include "screens/UiFormEmpty.h"
#include "screens/UiManager.h"

const char* g_pErrorMessageToShow = nullptr;
int g_nErrorTextToShow = 0;

WString Game_ErrorMessageText(const char* szText)
{
	return WString(szText);
}

namespace
{

// Play freezes under the pass-through screen, which holds the popup and resumes play once the
// popup is closed. True when the popup is open.
bool ShowPopup(const WString& text)
{
	if (g_eGameMode == eGameModePlay && g_pUiManager != nullptr)
		g_game.GoToMenuFromGame(&FormFactory_Empty);
	if (g_eGameMode == eGameModeMenus && g_pUiManager != nullptr && g_pUiManager->CanOpenPopup())
	{
		g_pUiManager->DoPopupMessage(text, nullptr, nullptr);
		return true;
	}
	return false;
}

}

void Game_ShowErrorMessage(const char* szText)
{
	if (szText == nullptr)
		return;
	if (!ShowPopup(Game_ErrorMessageText(szText)) && g_pErrorMessageToShow == nullptr)
		g_pErrorMessageToShow = szText;
}

void Game_ShowErrorText(int nTextId)
{
	if (nTextId <= 0)
		return;
	if (!ShowPopup(g_localisationManager.GetText(nTextId)) && g_nErrorTextToShow == 0)
		g_nErrorTextToShow = nTextId;
}
