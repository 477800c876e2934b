#pragma once

#include <cstdint>

#include "media/Texture.h"

// The picture shown while the game starts and while a park loads, and its fade once loading is
// over (1 = fully shown).
struct LoadScreen
{
	Texture texture;
	uint8_t bShown = 1;
	float fAlpha = 1.0f;
};

extern LoadScreen g_loadScreen;
