#pragma once

#include <cstdint>

#include "engine/common/Matrix.h"
#include "engine/common/Vec3.h"

// One finger acting on the board. The member values are the free record's: a released or reset
// finger holds them, and so does every record at program start.
struct DurorTouch
{
	int32_t nTouch = -1;         // touch slot 0..4; -1 while the record is free
	int32_t eKind = 0;           // what the finger does to the board (0 off the board .. 8 held by the hand)
	VL::Vec3 v3DeckPoint;        // board space: x across, y up, z along the board
	float fPressZ = 0.0f;        // board-space z of the press, or where an end hold began
	VL::Vec3 v3PressAxis;        // world axis whose spin the press damped
	VL::MFrame mFramePress = VL::k_mFrameIdentity;   // board frame at the press or at a pop's start
	int32_t nFrames = 0;         // steps since the press; 1000 after release
	int32_t nStillFrames = 0;    // steps in a row an off-board finger stood still
	uint8_t bStompArmed = 0;
	uint8_t bPopApplied = 0;
	float fTravel = 0.0f;        // finger travel summed for the tablet attenuation
	int32_t nReserved = -1;
	float fCopingPush = 0.0f;    // drag along a grind edge
	float fForce = -1.0f;        // touch force this step; -1 without force sensing
	float fLastForce = -1.0f;

	void Reset() { *this = DurorTouch(); }
};

extern DurorTouch g_durorTouchPosFirst;
extern DurorTouch g_durorTouchPosSecond;
extern DurorTouch g_durorTouchPosInAir;   // the finger that swipes at, or holds, an airborne board
