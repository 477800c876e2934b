#pragma once

#include "engine/common/Vec3.h"

namespace VL
{

// An axis-aligned box by centre and half extent (every half extent >= 0 for a real box).
struct AABB
{
	Vec3 v3Centre;
	Vec3 v3HalfExtent;

	AABB() = default;
	constexpr AABB(Vec3 const& v3C, Vec3 const& v3H) : v3Centre(v3C), v3HalfExtent(v3H) {}

	static AABB FromMinMax(Vec3 const& v3Min, Vec3 const& v3Max)
	{
		return AABB((v3Min + v3Max) * 0.5f, (v3Max - v3Min) * 0.5f);
	}
	Vec3 GetMin() const { return v3Centre - v3HalfExtent; }
	Vec3 GetMax() const { return v3Centre + v3HalfExtent; }

	// Touching boxes overlap.
	bool Overlaps(AABB const& o) const
	{
		Vec3 v3Gap = Abs(v3Centre - o.v3Centre) - (v3HalfExtent + o.v3HalfExtent);
		return v3Gap.x <= 0.0f && v3Gap.y <= 0.0f && v3Gap.z <= 0.0f;
	}
	bool Contains(Vec3 const& v3Point) const
	{
		Vec3 v3Gap = Abs(v3Point - v3Centre) - v3HalfExtent;
		return v3Gap.x <= 0.0f && v3Gap.y <= 0.0f && v3Gap.z <= 0.0f;
	}
	// The smallest box holding both.
	static AABB Union(AABB const& a, AABB const& b) { return FromMinMax(Min(a.GetMin(), b.GetMin()), Max(a.GetMax(), b.GetMax())); }
	// Grows every half extent by fMargin.
	void Expand(float fMargin) { v3HalfExtent += Vec3(fMargin, fMargin, fMargin); }
};

} // namespace VL
