#pragma once

#include <cstdint>

#include "engine/common/Vec3.h"

namespace VL
{

struct Collision;

typedef bool (*LineFilterCallBack)(Collision& candidate, void* pUser);

// One segment query through the world, handed to the broad phase's segment walk as its user value.
// A host may fill one itself and walk the broad phase with Physics::OnPotentialTestLineCollision.
struct LineTestData
{
	// Test flags
	static constexpr std::uint32_t k_nTestCompounds = 0x1;
	static constexpr std::uint32_t k_nTestMeshes = 0x2;
	static constexpr std::uint32_t k_nTestReportOnly = 0x8;

	float fLength = 0.0f;
	std::uint32_t nFlags = 0;
	Vec3 v3Start;
	Vec3 v3Direction;   // unit
	Vec3 v3End;         // the far end as given, start + direction x length but for their rounding
	Collision* pCollision = nullptr;   // the nearest hit so far
	LineFilterCallBack pfnLineFilter = nullptr;
	void* pLineFilterUserData = nullptr;
};

}
