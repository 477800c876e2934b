#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/common/Vec3.h"
#include "engine/common/Matrix.h"

namespace VL
{

class DynamicObject;

// A joint between a point of its owner (the first body) and a point of a second body or of the
// world. The owner keeps it in its joint list and the second body a reference node; the user of
// the engine fills and links it, and the owner's RemoveJoint unlinks and frees it.
struct PhysicsJoint
{
	// Flags of nFlags
	static constexpr std::uint16_t k_nFirstImmovable = 0x1;
	static constexpr std::uint16_t k_nSecondImmovable = 0x2;
	static constexpr std::uint16_t k_nNoCollision = 0x4;
	static constexpr std::uint16_t k_nCollected = 0x8;
	static constexpr std::uint16_t k_nCorrectionDirection = 0x10;
	static constexpr std::uint16_t k_nBreakable = 0x20;
	static constexpr std::uint16_t k_nBroken = 0x40;

	Vec3 v3AnchorA;
	Vec3 v3AnchorB;
	Vec3 v3AxisA;
	Vec3 v3AxisB;
	Mat33 m33FrameA;
	Mat33 m33FrameB;
	float pfLimits[6] = {};
	float eulerCurrent[3] = {};
	std::uint16_t nType = 0;
	std::uint16_t nFlags = 0;
	DynamicObject* pDynamicObjectA = nullptr;
	DynamicObject* pDynamicObjectB = nullptr;
	float fConeAngle = 0.0f;
	float fBreakImpulse = 0.0f;
	std::uint32_t nStamp = 0;
	PhysicsJoint* pNext = nullptr;

	// Joints are engine allocations.
	static void* operator new(std::size_t nSize) noexcept;
	static void operator delete(void* p) noexcept;
};

}
