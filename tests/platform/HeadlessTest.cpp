/*
 * Checks that choosing the headless drivers overwrites the video and audio variables already set
 * and fills in the missing EGL one, whatever the environment held before.
 */
#include "platform/Headless.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

TEST(Headless, ChoosesOffscreenVideoSurfacelessEglAndSilentAudio)
{
	// Whatever the caller's environment said before.
	setenv("SDL_VIDEODRIVER", "x11", 1);
	unsetenv("EGL_PLATFORM");
	setenv("SDL_AUDIODRIVER", "alsa", 1);

	Headless_UseHeadlessDrivers();

	EXPECT_EQ(std::string(getenv("SDL_VIDEODRIVER")), "offscreen");
	EXPECT_EQ(std::string(getenv("EGL_PLATFORM")), "surfaceless");
	EXPECT_EQ(std::string(getenv("SDL_AUDIODRIVER")), "dummy");
}
