#pragma once

// Small helpers shared by the tests that drive one pair test directly: recording callbacks and
// frame and vector shorthands.

#include <vector>

#include <gtest/gtest.h>

#include "engine/Collision.h"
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

}   // namespace PairTest
