#pragma once

#include <cmath>

namespace VL
{

// A point or direction in three dimensions, used as a row vector (see Mat33). A fourth word follows
// the three components so that a vector is 16 bytes: shape streams copy all four words, and it is
// kept at zero so that those streams stay reproducible.
struct Vec3
{
	float x = 0.0f;
	float y = 0.0f;
	float z = 0.0f;
	float fUnused = 0.0f;

	Vec3() = default;
	constexpr Vec3(float fX, float fY, float fZ) : x(fX), y(fY), z(fZ) {}

	void Set(float fX, float fY, float fZ)
	{
		x = fX;
		y = fY;
		z = fZ;
	}
	void SetZero() { Set(0.0f, 0.0f, 0.0f); }

	// Component by axis index 0, 1 or 2.
	float& operator[](int nAxis) { return nAxis == 0 ? x : (nAxis == 1 ? y : z); }
	float operator[](int nAxis) const { return nAxis == 0 ? x : (nAxis == 1 ? y : z); }

	Vec3 operator-() const { return Vec3(-x, -y, -z); }
	Vec3 operator+(Vec3 const& o) const { return Vec3(x + o.x, y + o.y, z + o.z); }
	Vec3 operator-(Vec3 const& o) const { return Vec3(x - o.x, y - o.y, z - o.z); }
	Vec3 operator*(float f) const { return Vec3(x * f, y * f, z * f); }
	Vec3 operator/(float f) const { return Vec3(x / f, y / f, z / f); }
	Vec3& operator+=(Vec3 const& o)
	{
		x += o.x;
		y += o.y;
		z += o.z;
		return *this;
	}
	Vec3& operator-=(Vec3 const& o)
	{
		x -= o.x;
		y -= o.y;
		z -= o.z;
		return *this;
	}
	Vec3& operator*=(float f)
	{
		x *= f;
		y *= f;
		z *= f;
		return *this;
	}
	Vec3& operator/=(float f)
	{
		x /= f;
		y /= f;
		z /= f;
		return *this;
	}
	// Exact comparison of the three components (the unused word is ignored).
	bool operator==(Vec3 const& o) const { return x == o.x && y == o.y && z == o.z; }
	bool operator!=(Vec3 const& o) const { return !(*this == o); }

	float Dot(Vec3 const& o) const { return x * o.x + y * o.y + z * o.z; }
	Vec3 Cross(Vec3 const& o) const { return Vec3(y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x); }
	float LengthSqrd() const { return x * x + y * y + z * z; }
	float Length() const { return std::sqrt(LengthSqrd()); }

	// Scales to unit length and returns the length it had. A zero vector stays zero (and 0 is
	// returned), so callers that must reject short vectors test the returned length.
	float Normalise()
	{
		float fLength = Length();
		if (fLength > 0.0f)
			*this *= 1.0f / fLength;
		return fLength;
	}
	Vec3 GetNormalised() const
	{
		Vec3 v3 = *this;
		v3.Normalise();
		return v3;
	}
	bool IsZero() const { return x == 0.0f && y == 0.0f && z == 0.0f; }
};

inline Vec3 operator*(float f, Vec3 const& v3) { return v3 * f; }

inline float Dot(Vec3 const& a, Vec3 const& b) { return a.Dot(b); }
inline Vec3 Cross(Vec3 const& a, Vec3 const& b) { return a.Cross(b); }
inline float DistanceSqrd(Vec3 const& a, Vec3 const& b) { return (a - b).LengthSqrd(); }
inline float Distance(Vec3 const& a, Vec3 const& b) { return (a - b).Length(); }
// a at t = 0, b at t = 1.
inline Vec3 Lerp(Vec3 const& a, Vec3 const& b, float t) { return a + (b - a) * t; }
inline Vec3 MulComponents(Vec3 const& a, Vec3 const& b) { return Vec3(a.x * b.x, a.y * b.y, a.z * b.z); }
inline Vec3 Min(Vec3 const& a, Vec3 const& b)
{
	return Vec3(a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z);
}
inline Vec3 Max(Vec3 const& a, Vec3 const& b)
{
	return Vec3(a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z);
}
inline Vec3 Abs(Vec3 const& a) { return Vec3(std::fabs(a.x), std::fabs(a.y), std::fabs(a.z)); }

inline constexpr Vec3 k_v3Zero(0.0f, 0.0f, 0.0f);
inline constexpr Vec3 k_v3UnitX(1.0f, 0.0f, 0.0f);
inline constexpr Vec3 k_v3UnitY(0.0f, 1.0f, 0.0f);
inline constexpr Vec3 k_v3UnitZ(0.0f, 0.0f, 1.0f);

static_assert(sizeof(Vec3) == 16, "shape streams rely on four words per vector");

} // namespace VL
