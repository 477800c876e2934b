#pragma once

#include <cstdint>
#include <vector>

// A picture being made: rows from the top, 3 (RGB) or 4 (RGBA) bytes a pixel.
struct Picture
{
	int nWidth = 0;
	int nHeight = 0;
	int nChannels = 3;
	std::vector<unsigned char> pixels;
};

// Colour bars, a checkerboard and ramps: easy to recognise in a pixel test or on screen.
Picture Picture_TestPattern(int nWidth, int nHeight);
// Tiling grey concrete with pits and stains.
Picture Picture_Concrete(int nWidth, int nHeight, uint32_t nSeed);
// Tiling wood grain running along x.
Picture Picture_Wood(int nWidth, int nHeight, uint32_t nSeed);
// The board's deck: maple grain along the picture's columns (the deck's length) with a printed
// graphic of ours in the middle.
Picture Picture_Deck(int nWidth, int nHeight, uint32_t nSeed);
// One of the five faces of the hemicube sky, in the sky box's face order: 0 the z = -1 side,
// 1 the z = +1 side, 2 the x = -1 side, 3 the x = +1 side, 4 the top. Faces meet without seams.
Picture Picture_Sky(int nWidth, int nHeight, uint32_t nSeed, int nFace);
// One face of a reflection cube map, GL order: 0 +X, 1 -X, 2 +Y, 3 -Y, 4 +Z, 5 -Z.
Picture Picture_CubeFace(int nWidth, int nHeight, uint32_t nSeed, int nFace);
// A load screen: a dusk gradient over a ramp's silhouette.
Picture Picture_LoadScreen(int nWidth, int nHeight, uint32_t nSeed);
// A soft round spot, white in the middle and black at the edges (shadows, alpha masks).
Picture Picture_Spot(int nWidth, int nHeight);
// The board's shadow as the amount it darkens (white darkest): a rounded rectangle, full over the
// middle where the wheels stand and falling off smoothly to nothing at the edges, so that the part
// not hidden under the board still shows a soft dark blob.
Picture Picture_BoardShadow(int nWidth, int nHeight);
// Park surfaces, all tiling: dark asphalt with light stones, brushed steel, concrete under worn
// paint, and (RGBA) yellow and white paint markings on clear ground and a chain-link fence whose
// holes are clear.
Picture Picture_Asphalt(int nWidth, int nHeight, uint32_t nSeed);
Picture Picture_Steel(int nWidth, int nHeight, uint32_t nSeed);
Picture Picture_PaintedConcrete(int nWidth, int nHeight, uint32_t nSeed);
// Rails painted a dark or deep colour (the seed picks it), scraped to bare steel in thin streaks.
Picture Picture_PaintedSteel(int nWidth, int nHeight, uint32_t nSeed);
// An indoor course's dark, even roof with faint trusses, and the dimmed crowd in the stands round it.
Picture Picture_Roof(int nWidth, int nHeight, uint32_t nSeed);
Picture Picture_Crowd(int nWidth, int nHeight, uint32_t nSeed);
// Brick courses with mortar, and paving slabs over concrete: the downloadable parks' walls and ground.
Picture Picture_Brick(int nWidth, int nHeight, uint32_t nSeed);
Picture Picture_Paving(int nWidth, int nHeight, uint32_t nSeed);
// Lawn: blades over patches of green.
Picture Picture_Grass(int nWidth, int nHeight, uint32_t nSeed);
Picture Picture_Markings(int nWidth, int nHeight, uint32_t nSeed);
Picture Picture_Fence(int nWidth, int nHeight, uint32_t nSeed);
// Signage: three banners of invented brands stacked (the seed picks the brand set), and the
// matching alpha picture whose red is opaque over the banners with a clear seam between them.
Picture Picture_SignageBanner(int nWidth, int nHeight, uint32_t nSeed);
Picture Picture_SignageAlpha(int nWidth, int nHeight);
// One colour, 0xRRGGBB, with alpha nAlpha when nChannels is 4.
Picture Picture_Flat(int nWidth, int nHeight, uint32_t nColour, int nChannels, uint8_t nAlpha = 255);
