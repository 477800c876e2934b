/*
 * Converts an error text to wide characters and shows it as a popup, or leaves it waiting in a
 * global when no popup can open.
 */
#include "game/ErrorMessage.h"

#include <cstring>
#include <vector>

#include "game/Game.h"
#include "screens/UiFormEmpty.h"
#include "screens/UiManager.h"

const char* g_pErrorMessageToShow = nullptr;

namespace
{

constexpr unsigned char k_nEuroByte = 0x80;
constexpr wchar_t k_cEuro = 0x20AC;

}

WString Game_ErrorMessageText(const char* szText)
{
	WString text;
	if (szText == nullptr)
		return text;
	std::vector<wchar_t> chars;
	for (const char* p = szText; *p != '\0'; ++p)
	{
		// Plain char may be signed, and byte 0x80 would then be negative and never equal
		// k_nEuroByte.
		const auto c = static_cast<unsigned char>(*p);
		chars.push_back(c == k_nEuroByte ? k_cEuro : static_cast<wchar_t>(c));
	}
	// The assignment below takes a bare pointer, so the text needs its own terminator.
	chars.push_back(L'\0');
	text = chars.data();
	return text;
}

void Game_ShowErrorMessage(const char* szText)
{
	if (szText == nullptr)
		return;
	// Play freezes under the pass-through screen, which holds the popup and resumes play once the
	// popup is closed.
	if (g_eGameMode == eGameModePlay && g_pUiManager != nullptr)
		g_game.GoToMenuFromGame(&FormFactory_Empty);
	// The mode is read again because the call above may have just changed it from play to menus.
	if (g_eGameMode == eGameModeMenus && g_pUiManager != nullptr && g_pUiManager->CanOpenPopup())
	{
		g_pUiManager->DoPopupMessage(Game_ErrorMessageText(szText), nullptr, nullptr);
		return;
	}
	// The first waiting text wins and later ones are dropped. Only the pointer is stored, so the
	// text must outlive this call.
	if (g_pErrorMessageToShow == nullptr)
		g_pErrorMessageToShow = szText;
}
