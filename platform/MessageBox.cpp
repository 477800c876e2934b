/*
 * Asks the player a modal yes/no question through SDL's message box, provided the current video
 * driver is one that shows windows on a screen.
 */
#include "platform/MessageBox.h"

#include <SDL.h>

#include <cstring>

namespace
{

// Only a real display can show a box someone can answer.
bool HasDisplay()
{
	const char* szDriver = SDL_GetCurrentVideoDriver();
	return szDriver && (std::strcmp(szDriver, "x11") == 0 || std::strcmp(szDriver, "wayland") == 0);
}

}

bool MessageBox_AskYesNo(const char* szTitle, const char* szText)
{
	if (!HasDisplay())
		return false;
	const SDL_MessageBoxButtonData buttons[] = {
		{SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "No"},
		{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Yes"},
	};
	SDL_MessageBoxData data = {};
	data.flags = SDL_MESSAGEBOX_INFORMATION;
	data.title = szTitle;
	data.message = szText;
	data.numbuttons = 2;
	data.buttons = buttons;
	int nButton = 0;
	// Anything but a shown box answered with button id 1 counts as No, a failed call included.
	return SDL_ShowMessageBox(&data, &nButton) == 0 && nButton == 1;
}
