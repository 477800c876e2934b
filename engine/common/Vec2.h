#pragma once

#include <cmath>

namespace VL
{

// A point or direction in the plane (screen and texture coordinates, flat layouts).
struct Vec2
{
	float x = 0.0f;
	float y = 0.0f;

	Vec2() = default;
	constexpr Vec2(float fX, float fY) : x(fX), y(fY) {}

	void Set(float fX, float fY)
	{
		x = fX;
		y = fY;
	}

	float& operator[](int nAxis) { return nAxis == 0 ? x : y; }
	float operator[](int nAxis) const { return nAxis == 0 ? x : y; }

	Vec2 operator-() const { return Vec2(-x, -y); }
	Vec2 operator+(Vec2 const& o) const { return Vec2(x + o.x, y + o.y); }
	Vec2 operator-(Vec2 const& o) const { return Vec2(x - o.x, y - o.y); }
	Vec2 operator*(float f) const { return Vec2(x * f, y * f); }
	Vec2 operator/(float f) const { return Vec2(x / f, y / f); }
	Vec2& operator+=(Vec2 const& o)
	{
		x += o.x;
		y += o.y;
		return *this;
	}
	Vec2& operator-=(Vec2 const& o)
	{
		x -= o.x;
		y -= o.y;
		return *this;
	}
	Vec2& operator*=(float f)
	{
		x *= f;
		y *= f;
		return *this;
	}
	Vec2& operator/=(float f)
	{
		x /= f;
		y /= f;
		return *this;
	}
	bool operator==(Vec2 const& o) const { return x == o.x && y == o.y; }
	bool operator!=(Vec2 const& o) const { return !(*this == o); }

	float Dot(Vec2 const& o) const { return x * o.x + y * o.y; }
	// z component of the three-dimensional cross product: positive when o lies anticlockwise of this.
	float Cross(Vec2 const& o) const { return x * o.y - y * o.x; }
	float LengthSqrd() const { return x * x + y * y; }
	float Length() const { return std::sqrt(LengthSqrd()); }

	// Scales to unit length and returns the length it had; a zero vector stays zero.
	float Normalise()
	{
		float fLength = Length();
		if (fLength > 0.0f)
			*this *= 1.0f / fLength;
		return fLength;
	}
	Vec2 GetNormalised() const
	{
		Vec2 v2 = *this;
		v2.Normalise();
		return v2;
	}
};

inline Vec2 operator*(float f, Vec2 const& v2) { return v2 * f; }
inline float Dot(Vec2 const& a, Vec2 const& b) { return a.Dot(b); }
inline Vec2 Lerp(Vec2 const& a, Vec2 const& b, float t) { return a + (b - a) * t; }

inline constexpr Vec2 k_v2Zero(0.0f, 0.0f);
inline constexpr Vec2 k_v2UnitX(1.0f, 0.0f);
inline constexpr Vec2 k_v2UnitY(0.0f, 1.0f);

} // namespace VL
