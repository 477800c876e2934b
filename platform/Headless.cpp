#include "platform/Headless.h"

#include <cstdlib>

void Headless_UseHeadlessDrivers()
{
	// SDL and Mesa read these when they start, so setting them is all it takes.
	setenv("SDL_VIDEODRIVER", "offscreen", 1);
	setenv("EGL_PLATFORM", "surfaceless", 1);
	setenv("SDL_AUDIODRIVER", "dummy", 1);
}
