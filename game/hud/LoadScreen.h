#pragma once

#include <cstddef>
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
	// The storage of the last screen-sized picture, held through play: the driver clears a new
	// texture's storage on pages the process has never touched (a park change's only long call on
	// a busy machine), and the next park's picture of the same size and format refills it instead.
	// Never drawn.
	Texture kept;
	// A block the size of the kept picture's storage, taken when the picture is put away and
	// touched a share a frame through play (LoadScreen_TouchKeptPages): freed just before the next
	// picture is decoded, so that its pixels land on pages already mapped. Holding the last
	// picture's own pixels instead took those pages from start-up's next calls.
	unsigned char* pKeptPages = nullptr;
	size_t nKeptPagesBytes = 0;
	size_t nKeptPagesTouched = 0;
};

extern LoadScreen g_loadScreen;

// Replaces the picture with a park's own: its tablet picture on a tablet when the park has one,
// else its phone picture. A downloaded park keeps its pictures in the support folder, where a
// second try looks (the path override is 0 afterwards). False when neither try loaded it. A picture
// of the kept storage's size and format goes into that storage, which becomes the picture's; one
// of another size or format deletes it. A picture that fails leaves the kept storage as it was.
bool LoadScreen_LoadParkPicture(const WorldInfo& park, bool bTablet);

// Replaces the picture with the named one, made as Texture::Load makes it, in the kept storage
// when it fits there (as LoadScreen_LoadParkPicture). No picture when the file does not load.
void LoadScreen_LoadPicture(const char* szName);

// Done with the picture: its texture leaves the record; its storage is kept (see kept) when the
// picture is an RGB or RGBA one of at least k_nLoadScreenKeptLeastBytes and none is kept yet, else
// deleted.
void LoadScreen_PutPictureAway();

// Touches the next k_nLoadScreenTouchBytesPerFrame of the kept block, if any is left untouched:
// once a frame, so that no one frame pays for all its first touches.
void LoadScreen_TouchKeptPages();
constexpr size_t k_nLoadScreenTouchBytesPerFrame = size_t(128) << 10;

// Deletes the picture, the kept storage and the kept block.
void LoadScreen_Release();

// A smaller picture's storage is made again in a few milliseconds: not worth holding through play.
constexpr size_t k_nLoadScreenKeptLeastBytes = size_t(1) << 20;
