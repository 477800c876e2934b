#pragma once

// Makes every window, GL context and audio device this process opens afterwards headless: SDL
// draws off screen through Mesa's surfaceless EGL (no display needed) and plays into its silent
// audio driver. For runs checked from outside (tests, recordings). Call before anything starts SDL.
void Headless_UseHeadlessDrivers();
