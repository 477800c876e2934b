#pragma once

#include <cstdint>

#include "engine/common/Matrix.h"
#include "engine/common/Vec3.h"
#include "media/ObjectMesh.h"

// The hand that holds the board's rim while the player grabs it in the air. The game owns one
// (Game::pHand); the hand step of start-up fills the mesh, maps and shaders.
class Hand : public ObjectMesh
{
public:
	// Takes hold of the rim at the point nearest to v3Point (board space; x and z are read): sets the
	// grip point and the hand's rotation there, the side flag (bit 0 of nFlags, the other bits kept),
	// the identity held frame and no spin. The holding state is the caller's.
	void GrabBoard(const VL::Vec3& v3Point, bool bSide);

	VL::MFrame mFrameHeld = VL::k_mFrameIdentity;   // the frame the board is held in this step
	VL::MFrame mFrameSpin = VL::k_mFrameIdentity;   // the spinning base frame of the hold
	VL::Mat33 m33CameraRelative;    // base rotation relative to the camera at the catch
	VL::Vec3 v3CameraOffset;        // camera position relative to the hand, hand axes, at the catch
	VL::Vec3 v3Spin;                // rad/s
	int32_t nGrabTick = 0;          // nPlayTick at the catch
	uint32_t nFlags = 0;            // bit 0: held from the other side (drawn mirrored)
	VL::Mat33 m33Grab;              // the hand's rotation in board space
	VL::Vec3 v3GrabPoint;           // on the rim, board space; y 0.4
	uint8_t bHolding = 0;           // drawn only while set
	int32_t nHoldTick = 0;          // nPlayTick of the last step that held the board
	bool bOtherSide = false;
};
