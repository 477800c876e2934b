#pragma once

#include "board/DynamicObjectSkateboard.h"
#include "board/Skateboard.h"
#include "engine/common/Vec2.h"
#include "game/camera/Camera.h"

// What the board-control handlers read in common: the body, the board's measures and the camera's
// axes. Only the control's own files include it.

// T: distance of the -z truck mount from the centre; L: the half wheel base.
inline float BoardControl_TruckDistance()
{
	return g_pSkateboard ? -g_pSkateboard->v3TruckMount1.z : 0.0f;
}

inline float BoardControl_HalfWheelBase()
{
	return g_pSkateboard ? g_pSkateboard->deckBounds.v3HalfExtent.z : 0.0f;
}

// Where a finger on the deck counts as on an end, and where the pop window looks along the board.
inline float BoardControl_EndZone()
{
	return BoardControl_TruckDistance() + 0.3318348f * BoardControl_HalfWheelBase();
}

inline VL::Vec3 BoardControl_CameraRow(int nRow)
{
	static const VL::Vec3 k_av3Rows[3] = {VL::Vec3(1.0f, 0.0f, 0.0f), VL::Vec3(0.0f, 1.0f, 0.0f),
		VL::Vec3(0.0f, 0.0f, 1.0f)};
	return g_pCamera ? g_pCamera->transform.m33Rotation[nRow] : k_av3Rows[nRow];
}

inline VL::Vec3 BoardControl_CameraHeading()
{
	return g_pCamera ? g_pCamera->v3Heading : VL::Vec3(0.0f, 0.0f, 1.0f);
}

// The board point fAlong units along its z axis, on the screen; y times fYScale.
VL::Vec2 BoardControl_ScreenPointAlong(const VL::DynamicObjectSkateboard& body, float fAlong, float fYScale);

// Wheel bits and counts of the step.
bool BoardControl_FrontTruckDown();

// Scratches the grip from the finger's deck point to where the world line under its touch-table
// position crosses the deck plane from above.
void BoardControl_Scratch(const DurorTouch& A, int nX, int nY, int nIntensity);
