#include "platform/Headless.h"

#include <cstdlib>
#include <initializer_list>

void Headless_UseHeadlessDrivers()
{
	// SDL and Mesa read these when they start, so setting them is all it takes.
	setenv("SDL_VIDEODRIVER", "offscreen", 1);
	setenv("EGL_PLATFORM", "surfaceless", 1);
	setenv("SDL_AUDIODRIVER", "dummy", 1);
}

bool Headless_HasDisplay()
{
	for (const char* szVariable : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"})
	{
		const char* szValue = getenv(szVariable);
		if (szValue && *szValue)
			return true;
	}
	return false;
}
