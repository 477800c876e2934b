#pragma once

#include <cstdint>

#include "engine/common/Matrix.h"
#include "engine/common/Vec3.h"

// One stored moment of play that the rewind button walks back to.
struct RewindNode
{
	VL::MFrame boardFrame;
	VL::MFrame cameraFrame;
	VL::Vec3 v3LinearVelocity;
	VL::Vec3 v3AngularVelocity;
	VL::Vec3 v3CameraAnchor;
	VL::Vec3 v3GroundNormal = VL::Vec3(0.0f, 1.0f, 0.0f);
	float fOllieUpBoost = 0.0f;
	float fOllieUpBoostApplied = 0.0f;
	float fCameraSpin = 0.0f;
	uint8_t bValid = 0;             // the node after the newest stored one holds 0
	int32_t nWheelsOnGround = 0;
	uint32_t nStateFlags = 0;       // bit 0 crashed, bit 1 not crashed
};

constexpr int k_nNumRewindNodes = 600;

extern RewindNode g_pRewindNodes[k_nNumRewindNodes];
// The slot the next stored node goes to; the rewind walks back from it.
extern int32_t g_nCurrentRewindNode;
