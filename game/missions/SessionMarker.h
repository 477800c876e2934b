#pragma once

#include "engine/common/Matrix.h"
#include "engine/common/Vec3.h"

// Set while the player's own respawn marker, placed from the options screen, replaces the park's
// start positions.
extern bool g_bCustomSessionMarker;

// Where the marker puts the board, and the camera's place behind it.
struct SessionMarker
{
	VL::MFrame boardFrame = VL::k_mFrameIdentity;
	VL::Vec3 v3CameraPosition;
};
extern SessionMarker g_sessionMarker;
