#pragma once

#include <cstdint>

#include "engine/common/Vec3.h"

struct DurorTouch;

// Services of other systems that the board control and the press call, each at the function that
// serves until its owner grows it. Tests put recorders in their place.
struct BoardHooks
{
	void (*pfnLipGrindLockOn)(DurorTouch* pTouch, float fStrength);
	// The coping pull around the finger's world point after a vert hit: for a held finger, or for the
	// first finger of a cancelled gesture (which looks nearer, at lockable edges only).
	void (*pfnCopingPull)(DurorTouch* pTouch, bool bCancelledGesture);
	// The hold of a finger while the board touches, grinds or is held on a coping: hands back the
	// damped angular velocity and the added spin, and whether an edge was near.
	bool (*pfnGrindEdgeHold)(DurorTouch& touch, float dx, float dy, VL::Vec3& v3DampedSpin, VL::Vec3& v3AddedSpin);
	// The kick out of a grind after the early stabilising: its input (a0, a2), weight and the turn's
	// world y.
	void (*pfnKickOutOfGrind)(DurorTouch& touch, float a0, float a2, float fWeight, float fTurnY);
	void (*pfnStompDown)(DurorTouch* pTouch);
	// The primo turn while the board stands on its side rail: false (and primo over, the finger a
	// deck finger of the side now up) once the board tipped or the finger slid off the rail.
	bool (*pfnPrimo)(DurorTouch& touch, VL::Vec3& v3Turn);
	// A trick-start event for the replay's newest recorded frame.
	void (*pfnAddTrickStart)();
	// Which touch slots hold a HUD button (bit n for slot n).
	uint32_t (*pfnHudButtonTouchMask)(int nButton);
	void (*pfnReSpawn)();
};

extern BoardHooks g_boardHooks;

// The hooks' own functions (each where its system keeps it).
void DoLipGrindLockOn(DurorTouch* pTouch, float fStrength);
void DoCopingPull(DurorTouch* pTouch, bool bCancelledGesture);
bool BoardControl_GrindEdgeHold(DurorTouch& touch, float dx, float dy, VL::Vec3& v3DampedSpin, VL::Vec3& v3AddedSpin);
void BoardControl_KickOutOfGrind(DurorTouch& touch, float a0, float a2, float fWeight, float fTurnY);
bool BoardControl_Primo(DurorTouch& touch, VL::Vec3& v3Turn);

// The HUD buttons a press may take a finger from: slow motion, spin camera and the joint area.
constexpr int k_nHudButtonSlowMo = 6;
constexpr int k_nHudButtonSpinCam = 7;
constexpr int k_nHudButtonJoint = 9;
