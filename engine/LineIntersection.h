#pragma once

#include <cstdint>

#include "engine/common/Vec3.h"

namespace VL
{

class DynamicObject;
class CollisionObject;

// The nearest hit of one line of a body's line-list shape in the current step. The slot holds a
// reference to the body and the shape it hit.
struct LineIntersection
{
	float fDistance = -1.0f;   // fraction of the line's length at the hit; -1 when empty
	DynamicObject* pDynamicObject = nullptr;
	CollisionObject* pCollisionObject = nullptr;
	std::uint32_t nAttribute = 0;
	// In the space of the body that owns the lines, as the pair tests make it and the board reads
	// it; not in world space.
	Vec3 v3Position;
	Vec3 v3Normal;   // in world space, facing the line's start

	// Empties the slot and lets go of what it held.
	void Clear();
};

}
