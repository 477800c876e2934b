#pragma once

#include <cstdint>

#include "media/Texture.h"

struct WorldInfo;

// The picture shown while the game starts and while a park loads, and its fade once loading is
// over (1 = fully shown).
struct LoadScreen
{
	Texture texture;
	uint8_t bShown = 1;         // the large-picture layout: set for every park with a tablet picture
	float fAlpha = 1.0f;
};

extern LoadScreen g_loadScreen;

// Replaces the picture with a park's own: its tablet picture on a tablet when the park has one,
// else its phone picture. A downloaded park keeps its pictures in the support folder, where a
// second try looks (the path override is 0 afterwards). False when neither try loaded it.
bool LoadScreen_LoadParkPicture(const WorldInfo& park, bool bTablet);
