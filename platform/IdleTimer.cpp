/*
 * Maps the flag onto SDL's screen saver switch: true disables it.
 */
#include "platform/IdleTimer.h"

#include <SDL.h>

void IdleTimer_SetDisabled(bool bDisabled)
{
	if (bDisabled)
		SDL_DisableScreenSaver();
	else
		SDL_EnableScreenSaver();
}
