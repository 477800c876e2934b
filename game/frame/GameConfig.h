#pragma once

// The game configuration the start-up fills once (with these values) and the game reads.
struct GameConfig
{
	float fGravityScale = 1.0f;       // the physics world's gravity
	float fPushSpeedScale = 1.0f;     // the push of the board, with the realism factors
	float fCameraValue1 = 5.0f;       // follow camera
	float fCameraValue2 = 1.25f;
	float fCameraValue3 = 6.0f;
	float fFieldOfView = 105.0f;      // degrees, in the normal camera view
	float fBoardUpdateScale = 1.0f;   // the board body's pump factor
	float fPopScale = 1.0f;           // the pop's upward speed
};

extern GameConfig g_config;
