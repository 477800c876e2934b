#pragma once

// Makes every window, GL context and audio device this process opens afterwards headless: SDL
// draws off screen through Mesa's surfaceless EGL (no display needed) and plays into its silent
// audio driver. For runs checked from outside (tests, recordings). Call before anything starts SDL.
void Headless_UseHeadlessDrivers();

// True when a window has somewhere to open: an X or Wayland display named in the environment, or
// a video driver chosen explicitly (SDL_VIDEODRIVER). SDL would otherwise fall back to drawing off
// screen and the game would run where nobody sees it.
bool Headless_HasDisplay();
