#pragma once

// Small helpers shared by the tests that drive one pair test directly: recording callbacks and
// frame and vector shorthands.

#include <vector>

#include <gtest/gtest.h>

#include "engine/Collision.h"
#include "engine/CollisionShared.h"
#include "engine/common/Matrix.h"

namespace PairTest
{

inline bool Record(VL::Collision& contact, void* pUser)
{
	static_cast<std::vector<VL::Collision>*>(pUser)->push_back(contact);
	return true;
}

// Takes the first contact and refuses it, so that a test that honours refusals stops there.
inline bool RecordAndRefuse(VL::Collision& contact, void* pUser)
{
	static_cast<std::vector<VL::Collision>*>(pUser)->push_back(contact);
	return false;
}

inline VL::MFrame At(VL::Vec3 const& v3Position)
{
	return VL::MFrame(VL::k_m33Identity, v3Position);
}

inline void ExpectNear(VL::Vec3 const& a, VL::Vec3 const& b, float fTolerance = 1e-5f)
{
	EXPECT_NEAR(a.x, b.x, fTolerance);
	EXPECT_NEAR(a.y, b.y, fTolerance);
	EXPECT_NEAR(a.z, b.z, fTolerance);
}

// Runs one pair test with shape A placed by frame0 and frame1 in B's space and returns what it
// handed on.
inline std::vector<VL::Collision> RunPairTest(VL::PairTestFunction pfnTest, VL::CollisionObject* pA, VL::CollisionObject* pB,
	VL::MFrame const& frame0, VL::MFrame const& frame1, bool bMoving, VL::NewCollisionCallBack pfnCallback = Record)
{
	std::vector<VL::Collision> contacts;
	VL::CollisionCallData callData;
	callData.pfnNewCollision = pfnCallback;
	callData.pUserData = &contacts;
	callData.bMoving = bMoving;
	callData.pCollisionObjectA = pA;
	callData.pCollisionObjectB = pB;
	pfnTest(frame0, frame1, &callData);
	return contacts;
}

}   // namespace PairTest
