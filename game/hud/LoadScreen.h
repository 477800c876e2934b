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
	// The part of the picture shown, opening from a band in its middle to its full height: picture
	// rows 0 (top) to 1, read as the band's lower and upper edges; a park's load starts it again.
	float fRevealTop = 0.6f;
	float fRevealBottom = 0.4f;
};

extern LoadScreen g_loadScreen;

// Replaces the picture with a park's own: its tablet picture on a tablet when the park has one,
// else its phone picture. A downloaded park keeps its pictures in the support folder, where a
// second try looks (the path override is 0 afterwards). False when neither try loaded it.
bool LoadScreen_LoadParkPicture(const WorldInfo& park, bool bTablet);
