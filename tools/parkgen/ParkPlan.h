#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ParkScene.h"
#include "ParkWriter.h"
#include "engine/common/Vec3.h"
#include "world/WorldInfo.h"

// A park seen from straight above, for whoever lays out a scene: the surfaces the board meets,
// shaded by height (deep blue below the ground, sand to white above it, dark lines where the height
// jumps), a grid line every 10 units, grind edges in red, gap volumes outlined in green where a gap
// starts and blue where it ends, feature volumes (F_) in orange, and each start as a white dot with
// an arrow along its facing and its number. x runs to the right and z down the picture, so the
// plan is the park as a camera above it sees it, not its mirror image.

constexpr int k_nParkPlanDefaultSize = 1024;
constexpr int k_nParkPlanSmallest = 64;
// Beyond this the per-pixel height and shade no longer fit comfortably in memory.
constexpr int k_nParkPlanLargest = 4096;

struct ParkPlanImage
{
	int nWidth = 0;
	int nHeight = 0;
	std::vector<uint8_t> pixels;          // RGB, rows from the top (the park's lowest z)
	float fOriginX = 0.0f;                // the park point at the top-left corner
	float fOriginZ = 0.0f;
	float fPixelsPerUnit = 1.0f;
};

// What the plan marks over the geometry: the park row's starts and gap list (either may be null).
struct ParkPlanMarks
{
	const StartPosition* pStarts = nullptr;
	int nStarts = 0;
	const GapInfo* pGaps = nullptr;
};

// Draws the built park over its scene's bounds (widened to take in every start and grind edge),
// nLongestSide pixels along its longer side (clamped to the sizes above).
ParkPlanImage ParkPlan_Draw(const ParkScene& scene, const ParkFileData& park, const ParkPlanMarks& marks, int nLongestSide);

// The pixel a park point falls in; false outside the picture.
bool ParkPlan_PixelOf(const ParkPlanImage& image, const VL::Vec3& v3Point, int& nX, int& nY);

// The RGB of one pixel (black outside the picture).
uint32_t ParkPlan_Pixel(const ParkPlanImage& image, int nX, int nY);

// Encodes the picture as a PNG and writes it; false with the reason, leaving any file already at
// the path as it was when the picture cannot be encoded.
bool ParkPlan_Save(const ParkPlanImage& image, const std::string& sPath, std::string& sError);

// The whole command: reads the scene, builds it, draws it with its row's starts and gaps and saves
// the plan; false with a message naming what failed.
bool ParkPlan_Write(const std::string& sScenePath, const std::string& sOutputPath, int nLongestSide, std::string& sError);
