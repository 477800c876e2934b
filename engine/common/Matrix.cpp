#include "engine/common/Matrix.h"

#include <cmath>

namespace VL
{

Mat33 EulerAngles::GetRotation() const
{
	const float sx = std::sin(x), cx = std::cos(x);
	const float sy = std::sin(y), cy = std::cos(y);
	const float sz = std::sin(z), cz = std::cos(z);
	return Mat33(Vec3(cz * cy - sz * sx * sy, sz * cx, cz * sy + sz * sx * cy),
		Vec3(-sz * cy - cz * sx * sy, cz * cx, cz * sx * cy - sz * sy), Vec3(-cx * sy, -sx, cx * cy));
}

namespace
{

// The engine's own half and full turn: angle reductions use these rounded values, so results near
// half a turn are reproducible across builds.
constexpr float k_fHalfTurn = 3.14159f;
constexpr float k_fFullTurn = 6.28318f;

float Clamp(float f, float fMin, float fMax)
{
	return f < fMin ? fMin : (f > fMax ? fMax : f);
}

} // namespace

void Mat33::SetIdentity()
{
	*this = k_m33Identity;
}

void Mat33::SetZero()
{
	row[0].SetZero();
	row[1].SetZero();
	row[2].SetZero();
}

void Mat33::SetRotation(Vec3 const& v3Axis, float fAngle)
{
	float s = std::sin(fAngle);
	float c = std::cos(fAngle);
	float t = 1.0f - c;
	float x = v3Axis.x, y = v3Axis.y, z = v3Axis.z;
	row[0].Set(t * x * x + c, t * x * y + s * z, t * x * z - s * y);
	row[1].Set(t * x * y - s * z, t * y * y + c, t * y * z + s * x);
	row[2].Set(t * x * z + s * y, t * y * z - s * x, t * z * z + c);
}

Mat33 Mat33::GetTranspose() const
{
	return Mat33(Vec3(row[0].x, row[1].x, row[2].x), Vec3(row[0].y, row[1].y, row[2].y),
		Vec3(row[0].z, row[1].z, row[2].z));
}

void Mat33::Inverse(Mat33 const& m, Mat33& out)
{
	float m00 = m[0].x, m01 = m[0].y, m02 = m[0].z;
	float m10 = m[1].x, m11 = m[1].y, m12 = m[1].z;
	float m20 = m[2].x, m21 = m[2].y, m22 = m[2].z;

	float c0 = m11 * m22 - m12 * m21;
	float c1 = m20 * m12 - m10 * m22;
	float c2 = m10 * m21 - m20 * m11;

	// Scaling by the largest cofactor keeps the determinant in range for tensors of bodies with very
	// large or very small masses; it cancels out of the result. The cofactors are scaled before they
	// meet the first row, as that product alone can leave the float range.
	float fLargest = std::fabs(c0);
	if (std::fabs(c1) > fLargest)
		fLargest = std::fabs(c1);
	if (std::fabs(c2) > fLargest)
		fLargest = std::fabs(c2);
	float s = 1.0f / fLargest;
	float r = 1.0f / (m00 * (c0 * s) + m01 * (c1 * s) + m02 * (c2 * s));

	Mat33 result(Vec3(c0, m02 * m21 - m01 * m22, m01 * m12 - m02 * m11),
		Vec3(c1, m00 * m22 - m02 * m20, m02 * m10 - m00 * m12),
		Vec3(c2, m01 * m20 - m00 * m21, m00 * m11 - m01 * m10));
	// s first, then r: their product alone may underflow.
	out = (result * s) * r;
}

Mat33 Mat33::GetInverse() const
{
	Mat33 m33;
	Inverse(*this, m33);
	return m33;
}

void Mat33::Mul(Mat33 const& a, Mat33 const& b, Mat33& out)
{
	Mat33 result(b.Rotate(a.row[0]), b.Rotate(a.row[1]), b.Rotate(a.row[2]));
	out = result;
}

void Mat33::MulInPlace(Mat33& a, Mat33 const& b)
{
	// Each row of the product depends only on the same row of a, so a can be overwritten row by row
	// (unless b is a itself).
	if (&a == &b)
	{
		Mul(a, b, a);
		return;
	}
	for (Vec3& v3Row : a.row)
		v3Row = b.Rotate(v3Row);
}

void Mat33::MulByTranspose(Mat33 const& a, Mat33 const& b, Mat33& out)
{
	Mat33 result(b.InverseRotate(a.row[0]), b.InverseRotate(a.row[1]), b.InverseRotate(a.row[2]));
	out = result;
}

Mat33 Mat33::Orthonormalised(Vec3 const& v3Row0, Vec3 const& v3Row1)
{
	Mat33 m33;
	m33.row[0] = v3Row0 / v3Row0.Length();
	Vec3 v3Normal = m33.row[0].Cross(v3Row1);
	Vec3 v3Across = v3Normal.Cross(m33.row[0]);
	m33.row[1] = v3Across / v3Across.Length();
	m33.row[2] = m33.row[0].Cross(m33.row[1]);
	return m33;
}

void Mat33::Orthonormalise()
{
	*this = Orthonormalised(row[0], row[1]);
}

void Mat33::Interpolate(Mat33 const& a, Mat33 const& b, float t)
{
	*this = Orthonormalised(Lerp(a.row[0], b.row[0], t), Lerp(a.row[1], b.row[1], t));
}

void Mat33::GetRotationAxisAndMagnitude(Vec3& v3Axis, float& fAngle) const
{
	Mat33 const& m = *this;
	float fTrace = m[0].x + m[1].y + m[2].z;
	float w;
	if (fTrace > 0.0f)
	{
		w = Clamp(std::sqrt(fTrace + 1.0f) * 0.5f, -1.0f, 1.0f);
		v3Axis.Set(m[1].z - m[2].y, m[2].x - m[0].z, m[0].y - m[1].x);
	}
	else
	{
		int i = m[1].y > m[0].x ? 1 : 0;
		if (m[2].z > m[i][i])
			i = 2;
		int j = (i + 1) % 3;
		int k = (j + 1) % 3;
		float q = std::sqrt(m[i][i] + 1.0f - m[j][j] - m[k][k]);
		float h = 0.5f / q;
		v3Axis[i] = q * 0.5f;
		v3Axis[j] = h * (m[j][i] + m[i][j]);
		v3Axis[k] = h * (m[k][i] + m[i][k]);
		w = Clamp(h * (m[j][k] - m[k][j]), -1.0f, 1.0f);
	}
	fAngle = 2.0f * std::acos(w);

	float fLength = v3Axis.Length();
	if (fLength > 1e-6f)
		v3Axis /= fLength;
	else
		v3Axis = k_v3UnitY;

	if (fAngle > k_fHalfTurn)
		fAngle -= k_fFullTurn;
}

MFrame MFrame::GetInverse() const
{
	MFrame frame;
	frame.m33Rotation = m33Rotation.GetTranspose();
	frame.v3Translation = -frame.m33Rotation.Rotate(v3Translation);
	return frame;
}

void MFrame::Mul(MFrame const& a, MFrame const& b, MFrame& out)
{
	MFrame result;
	Mat33::Mul(a.m33Rotation, b.m33Rotation, result.m33Rotation);
	result.v3Translation = b.Transform(a.v3Translation);
	out = result;
}

void MFrame::MulByInverse(MFrame const& a, MFrame const& b, MFrame& out)
{
	MFrame result;
	Mat33::MulByTranspose(a.m33Rotation, b.m33Rotation, result.m33Rotation);
	result.v3Translation = b.InverseTransform(a.v3Translation);
	out = result;
}

void EulerAngles::Initialise(Mat33 const& m)
{
	float m00 = m[0].x, m02 = m[0].z;
	float m10 = m[1].x, m11 = m[1].y, m12 = m[1].z;
	float m20 = m[2].x, m21 = m[2].y, m22 = m[2].z;
	float s = m20 * m20 + m22 * m22;
	if (s > 0.0001f)
	{
		y = -std::atan2(m20, m22);
		x = -std::atan2(m21, std::sqrt(s));
		z = -std::atan2(m22 * m10 - m20 * m12, m11 * s - (m20 * m10 + m12 * m22) * m21);
	}
	else
	{
		// The third row is nearly vertical: the y angle is folded into z.
		y = 0.0f;
		float a = std::atan2(m21, 0.0f);
		x = -a;
		z = std::atan2(m02, m00);
		if (a > 0.0f)
			z = -z;
	}
}

namespace
{

// The value equivalent to fValue (modulo a full turn) that lies within half a turn of fCurrent.
double WrapNear(double fValue, double fCurrent)
{
	double f = std::fmod(fValue + k_fHalfTurn - fCurrent, (double)k_fFullTurn);
	if (f < 0.0)
		f += k_fFullTurn;
	return fCurrent - k_fHalfTurn + f;
}

} // namespace

void EulerAngles::UpdateTo(EulerAngles const& target)
{
	double ax = WrapNear(target.x, x);
	double ay = WrapNear(target.y, y);
	double az = WrapNear(target.z, z);
	// The same orientation reached the other way round: flipped about x, half turns about y and z.
	double bx = WrapNear((double)k_fHalfTurn - target.x, x);
	double by = WrapNear(target.y + (double)k_fHalfTurn, y);
	double bz = WrapNear(target.z + (double)k_fHalfTurn, z);

	double fSumA = (ax - x) * (ax - x) + (ay - y) * (ay - y) + (az - z) * (az - z);
	double fSumB = (bx - x) * (bx - x) + (by - y) * (by - y) + (bz - z) * (bz - z);
	if (fSumA < fSumB)
	{
		x = (float)ax;
		y = (float)ay;
		z = (float)az;
	}
	else
	{
		x = (float)bx;
		y = (float)by;
		z = (float)bz;
	}
}

} // namespace VL
