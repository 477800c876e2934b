#pragma once

#include <cstdint>

#include "engine/common/Matrix.h"

// What the park's drawing reads of the game, which world/ cannot include: the game keeps it current.
struct WorldView
{
	// The camera's transform: rotation rows right, up, back, translation the eye. Null: eye at the
	// origin looking down the third axis.
	const VL::MFrame* pCameraTransform = nullptr;
	// The reflection cube map bound on unit 1 for the park shaders; 0 leaves the unit empty.
	uint32_t nCubeMap = 0;
};

extern WorldView g_worldView;
// The brightness factor the board drawing reads; written by every park pass.
extern float g_fDurorBoardBrightness;
