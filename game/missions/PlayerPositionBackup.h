#pragma once

#include <cstdint>

#include "engine/common/Matrix.h"
#include "engine/common/Vec3.h"

// The board and camera as they were before a demonstration, a challenge or a replay took the
// board over, so that play goes on from exactly there afterwards.
struct PlayerPositionBackup
{
	static constexpr int k_nCameraFollowValues = 25;   // one value, then eight vectors

	VL::MFrame boardFrame;
	VL::Vec3 v3BoardVelocity;
	VL::Vec3 v3BoardAngularVelocity;
	VL::Vec3 av3CameraAxes[3];
	VL::Vec3 v3CameraPosition;
	uint8_t bCrashCam = 0;
	float afCameraFollow[k_nCameraFollowValues] = {};
};

extern PlayerPositionBackup g_playerPosBackUp;

// Game::BackupPlayerPosition without its crash part: the board's frame and velocities and the
// camera's frame and follow values, for a caller that keeps the crash state itself.
void PlayerPositionBackup_TakeBoardAndCamera(PlayerPositionBackup& backup);
