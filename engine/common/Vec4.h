/*
 * Component-wise arithmetic on four floats held by value. The operators and the dot product treat
 * w like the other three words, so adding two points also adds their w. Lerp and the scalar-first
 * product are built from the member operators and follow the same rule.
 */
#pragma once

#include "engine/common/Vec3.h"

namespace VL
{

// Four floats: colours (r, g, b, a in x, y, z, w) and homogeneous points.
struct Vec4
{
	float x = 0.0f;
	float y = 0.0f;
	float z = 0.0f;
	float w = 0.0f;

	Vec4() = default;
	constexpr Vec4(float fX, float fY, float fZ, float fW) : x(fX), y(fY), z(fZ), w(fW) {}
	// Takes w from fW; the fourth word of v3, fUnused, is not carried over.
	constexpr Vec4(Vec3 const& v3, float fW) : x(v3.x), y(v3.y), z(v3.z), w(fW) {}

	void Set(float fX, float fY, float fZ, float fW)
	{
		x = fX;
		y = fY;
		z = fZ;
		w = fW;
	}
	// Drops w without dividing by it: (2, 4, 6, 2) gives (2, 4, 6), not (1, 2, 3).
	Vec3 GetVec3() const { return Vec3(x, y, z); }

	// An index other than 0, 1 or 2 selects w.
	float& operator[](int n) { return n == 0 ? x : (n == 1 ? y : (n == 2 ? z : w)); }
	float operator[](int n) const { return n == 0 ? x : (n == 1 ? y : (n == 2 ? z : w)); }

	Vec4 operator-() const { return Vec4(-x, -y, -z, -w); }
	Vec4 operator+(Vec4 const& o) const { return Vec4(x + o.x, y + o.y, z + o.z, w + o.w); }
	Vec4 operator-(Vec4 const& o) const { return Vec4(x - o.x, y - o.y, z - o.z, w - o.w); }
	Vec4 operator*(float f) const { return Vec4(x * f, y * f, z * f, w * f); }
	Vec4 operator/(float f) const { return Vec4(x / f, y / f, z / f, w / f); }
	Vec4& operator+=(Vec4 const& o)
	{
		x += o.x;
		y += o.y;
		z += o.z;
		w += o.w;
		return *this;
	}
	Vec4& operator-=(Vec4 const& o)
	{
		x -= o.x;
		y -= o.y;
		z -= o.z;
		w -= o.w;
		return *this;
	}
	Vec4& operator*=(float f)
	{
		x *= f;
		y *= f;
		z *= f;
		w *= f;
		return *this;
	}
	// Exact comparison with no tolerance, so values that differ only by rounding are unequal.
	bool operator==(Vec4 const& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
	bool operator!=(Vec4 const& o) const { return !(*this == o); }

	float Dot(Vec4 const& o) const { return x * o.x + y * o.y + z * o.z + w * o.w; }
};

inline Vec4 operator*(float f, Vec4 const& v4) { return v4 * f; }
// t is not clamped: from 2 to 4, t = 0.25 gives 2.5 and t = 1.5 gives 5.
inline Vec4 Lerp(Vec4 const& a, Vec4 const& b, float t) { return a + (b - a) * t; }

inline constexpr Vec4 k_v4Zero(0.0f, 0.0f, 0.0f, 0.0f);
inline constexpr Vec4 k_v4UnitX(1.0f, 0.0f, 0.0f, 0.0f);
inline constexpr Vec4 k_v4UnitY(0.0f, 1.0f, 0.0f, 0.0f);
inline constexpr Vec4 k_v4UnitZ(0.0f, 0.0f, 1.0f, 0.0f);
inline constexpr Vec4 k_v4UnitW(0.0f, 0.0f, 0.0f, 1.0f);

} // namespace VL
