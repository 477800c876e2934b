#pragma once

#include "engine/common/Vec3.h"

namespace VL
{

// A rotation (or any 3x3 matrix, such as an inertia tensor) in the row-vector convention: the rows
// are the rotated x, y and z axes, a direction d is taken to world space as d x M (d.x times row 0
// plus d.y times row 1 plus d.z times row 2), and a product a x b applies a first, then b.
struct Mat33
{
	Vec3 row[3] = {Vec3(1.0f, 0.0f, 0.0f), Vec3(0.0f, 1.0f, 0.0f), Vec3(0.0f, 0.0f, 1.0f)};

	Mat33() = default;
	constexpr Mat33(Vec3 const& v3Row0, Vec3 const& v3Row1, Vec3 const& v3Row2) : row{v3Row0, v3Row1, v3Row2} {}

	Vec3& operator[](int nRow) { return row[nRow]; }
	Vec3 const& operator[](int nRow) const { return row[nRow]; }

	void SetIdentity();
	void SetZero();
	// The rotation by fAngle radians about the unit vector v3Axis; a positive angle about +z turns
	// the x axis towards the y axis.
	void SetRotation(Vec3 const& v3Axis, float fAngle);

	// d x M: a local direction in world space.
	Vec3 Rotate(Vec3 const& v3) const { return row[0] * v3.x + row[1] * v3.y + row[2] * v3.z; }
	// d x transpose(M): a world direction in the local space of a rotation.
	Vec3 InverseRotate(Vec3 const& v3) const { return Vec3(v3.Dot(row[0]), v3.Dot(row[1]), v3.Dot(row[2])); }

	Mat33 GetTranspose() const;
	void Transpose() { *this = GetTranspose(); }
	// The inverse of any non-singular matrix (inertia tensors included); a singular matrix gives
	// non-finite entries.
	Mat33 GetInverse() const;
	static void Inverse(Mat33 const& m, Mat33& out);

	// out = a x b (out may be a or b).
	static void Mul(Mat33 const& a, Mat33 const& b, Mat33& out);
	// a = a x b.
	static void MulInPlace(Mat33& a, Mat33 const& b);
	// out = a x transpose(b) (out may be a or b).
	static void MulByTranspose(Mat33 const& a, Mat33 const& b, Mat33& out);

	// Rebuilds an orthonormal rotation from rows 0 and 1: row 0 keeps its direction, row 1 is made
	// perpendicular to it in the plane of the two, row 2 completes a right-handed set.
	void Orthonormalise();
	static Mat33 Orthonormalised(Vec3 const& v3Row0, Vec3 const& v3Row1);

	// This = the rotation between a (t = 0) and b (t = 1), from blended rows 0 and 1.
	void Interpolate(Mat33 const& a, Mat33 const& b, float t);

	// Unit axis and signed angle in (-3.14159, 3.14159] of this rotation; the axis is (0, 1, 0) when
	// the rotation is (nearly) none.
	void GetRotationAxisAndMagnitude(Vec3& v3Axis, float& fAngle) const;

	Mat33 operator*(Mat33 const& o) const
	{
		Mat33 m33;
		Mul(*this, o, m33);
		return m33;
	}
	Mat33 operator*(float f) const { return Mat33(row[0] * f, row[1] * f, row[2] * f); }
	Mat33 operator+(Mat33 const& o) const { return Mat33(row[0] + o.row[0], row[1] + o.row[1], row[2] + o.row[2]); }
	Mat33 operator-(Mat33 const& o) const { return Mat33(row[0] - o.row[0], row[1] - o.row[1], row[2] - o.row[2]); }
	bool operator==(Mat33 const& o) const { return row[0] == o.row[0] && row[1] == o.row[1] && row[2] == o.row[2]; }
	bool operator!=(Mat33 const& o) const { return !(*this == o); }
};

// Row vector times matrix: the same as m33.Rotate(v3).
inline Vec3 operator*(Vec3 const& v3, Mat33 const& m33) { return m33.Rotate(v3); }

inline constexpr Mat33 k_m33Identity(Vec3(1.0f, 0.0f, 0.0f), Vec3(0.0f, 1.0f, 0.0f), Vec3(0.0f, 0.0f, 1.0f));

// A rigid placement: a local point p is p x rotation + translation in world space. A default-
// constructed frame is the identity.
struct MFrame
{
	Mat33 m33Rotation;
	Vec3 v3Translation;

	MFrame() = default;
	constexpr MFrame(Mat33 const& m33, Vec3 const& v3) : m33Rotation(m33), v3Translation(v3) {}

	void SetIdentity()
	{
		m33Rotation.SetIdentity();
		v3Translation.SetZero();
	}

	// Local point to world.
	Vec3 Transform(Vec3 const& v3Point) const { return m33Rotation.Rotate(v3Point) + v3Translation; }
	// World point to local.
	Vec3 InverseTransform(Vec3 const& v3Point) const { return m33Rotation.InverseRotate(v3Point - v3Translation); }
	// Directions ignore the translation.
	Vec3 Rotate(Vec3 const& v3Direction) const { return m33Rotation.Rotate(v3Direction); }
	Vec3 InverseRotate(Vec3 const& v3Direction) const { return m33Rotation.InverseRotate(v3Direction); }

	MFrame GetInverse() const;
	// out = a x b: a point placed by out is placed by a, then by b (out may be a or b).
	static void Mul(MFrame const& a, MFrame const& b, MFrame& out);
	// out = a x inverse(b): frame a expressed in the space of frame b (out may be a or b).
	static void MulByInverse(MFrame const& a, MFrame const& b, MFrame& out);

	MFrame operator*(MFrame const& o) const
	{
		MFrame frame;
		Mul(*this, o, frame);
		return frame;
	}
	bool operator==(MFrame const& o) const { return m33Rotation == o.m33Rotation && v3Translation == o.v3Translation; }
	bool operator!=(MFrame const& o) const { return !(*this == o); }
};

inline constexpr MFrame k_mFrameIdentity(k_m33Identity, k_v3Zero);

// Three angles in radians describing a rotation, for values tracked over time (camera, replay).
struct EulerAngles
{
	float x = 0.0f;
	float y = 0.0f;
	float z = 0.0f;

	EulerAngles() = default;
	constexpr EulerAngles(float fX, float fY, float fZ) : x(fX), y(fY), z(fZ) {}

	// The three angles of a rotation.
	void Initialise(Mat33 const& m33);
	// The rotation of these angles: Initialise of it gives them back (within its range).
	Mat33 GetRotation() const;
	// Moves this to the form of target nearest to the current angles, so that a tracked angle never
	// jumps by a full turn.
	void UpdateTo(EulerAngles const& target);
};

} // namespace VL
