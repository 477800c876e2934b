/*
 * Builds view and projection matrices from camera frames, maps world points to normalised screen
 * coordinates, and maps screen points back to world lines. Both directions read the same pair of
 * matrices: the lens bend that one applies after projecting is taken off by the other before it
 * unprojects. No state is kept, so the caller passes matrices and lens with each call.
 */
#include "board/ScreenRays.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{

// The lens squeezes the view radially: 1.5 and its inverse set the bend, 1.2018504 (= 1 / 0.8320503)
// makes the view's corner land on the corner again.
constexpr float k_fLensBend = 1.5f;
constexpr float k_fLensInverseBend = 0.6666667f;
constexpr float k_fLensCorner = 1.2018504f;
constexpr float k_fLensInverseCorner = 0.8320503f;
constexpr float k_fLineDepth = 200.0f;
constexpr float k_fHalfDegreeInRadians = 0.008726656f;

void WriteView(const VL::Mat33& m33Rows, const VL::Vec3& v3Eye, float (&m)[16])
{
	// The matrix runs down its columns, so one camera row is spread over every fourth float: row 1
	// fills m[1], m[5], m[9] and m[13].
	for (int nRow = 0; nRow < 3; ++nRow)
	{
		const VL::Vec3& v3Row = m33Rows[nRow];
		m[nRow] = v3Row.x;
		m[4 + nRow] = v3Row.y;
		m[8 + nRow] = v3Row.z;
		m[12 + nRow] = -v3Row.Dot(v3Eye);
	}
	m[3] = m[7] = m[11] = 0.0f;
	m[15] = 1.0f;
}

// A view-space point taken back to the world: the view's rotation transposed, after its
// translation is undone.
VL::Vec3 ViewToWorld(const float* m, const VL::Vec3& q)
{
	// The transpose undoes the rotation only while its rows are orthonormal.
	const VL::Vec3 d(q.x - m[12], q.y - m[13], q.z - m[14]);
	return VL::Vec3(m[0] * d.x + m[1] * d.y + m[2] * d.z, m[4] * d.x + m[5] * d.y + m[6] * d.z,
		m[8] * d.x + m[9] * d.y + m[10] * d.z);
}

}

void ScreenRays_ViewMatrix(const VL::MFrame& camera, float (&pfView)[16])
{
	WriteView(camera.m33Rotation, camera.v3Translation, pfView);
}

void ScreenRays_ViewMatrixBetween(const VL::MFrame& previous, const VL::MFrame& current, float fT,
	float (&pfView)[16])
{
	VL::Mat33 m33Rows;
	m33Rows.Interpolate(previous.m33Rotation, current.m33Rotation, fT);
	const VL::Vec3 v3Eye = previous.v3Translation + (current.v3Translation - previous.v3Translation) * fT;
	WriteView(m33Rows, v3Eye, pfView);
}

void ScreenRays_Perspective(float fFovDegrees, float fIntroZoom, bool bTablet, float fAspect, float fFar,
	float (&m)[16])
{
	// A 50 degree view at zoom 0.5 is drawn at 65.
	const float fFov = fFovDegrees + fIntroZoom * (80.0f - fFovDegrees);
	const float k = bTablet ? 0.75f : 0.6666667f;
	const float t = std::tan(fFov * k_fHalfDegreeInRadians);
	std::fill(std::begin(m), std::end(m), 0.0f);
	m[0] = 1.0f / (k * t);
	m[5] = 1.0f / (k * fAspect * t);
	// With -1 in m[11] the clip w is the distance in front of the eye. These terms then send depth
	// 1 to -1 and depth fFar to 1, so fFar must not be 1.
	m[10] = (fFar + 1.0f) / (1.0f - fFar);
	m[11] = -1.0f;
	m[14] = 2.0f * fFar / (1.0f - fFar);
}

VL::Vec2 ScreenRays_Project(const float* m, const float* P, const ScreenLens& lens, const VL::Vec3& p)
{
	const VL::Vec3 v(m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
		m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]);
	const float w = P[3] * v.x + P[7] * v.y + P[11] * v.z + P[15];
	// Written as a negation so that a w that is not a number also leaves here.
	if (!(w > 0.0f))
		return VL::Vec2(0.0f, 0.0f);
	float sx = (P[0] * v.x + P[4] * v.y + P[8] * v.z + P[12]) / w;
	float sy = (P[1] * v.x + P[5] * v.y + P[9] * v.z + P[13]) / w;
	if (lens.bActive && lens.fTargetHeight > 0.0f)
	{
		const float a = lens.fTargetWidth / lens.fTargetHeight;
		float u = a * sx;
		const float r = std::sqrt(u * u + sy * sy);
		if (r * r > 1e-6f)
		{
			const float k = std::sqrt(a * a + 1.0f);
			// A point halfway to the corner (r = k / 2) has sin(atan(0.75)) = 0.6 and lands at
			// 0.72 of the way.
			const float f = k * k_fLensCorner * std::sin(std::atan(r * k_fLensBend / k)) / r;
			u *= f;
			sy *= f;
		}
		sx = u / a;
	}
	return VL::Vec2(sx, sy);
}

bool ScreenRays_Line(const float* m, const float* P, const ScreenLens& lens, float fLensYScale, float fX, float fY,
	VL::Vec3& v3Start, VL::Vec3& v3End)
{
	if (lens.bActive && lens.fTargetWidth > 0.0f && fLensYScale != 0.0f)
	{
		const float a = lens.fTargetHeight / lens.fTargetWidth;
		float u = fLensYScale * fY;
		const float r = std::sqrt(fX * fX + u * u);
		if (r * r > 0.0f)
		{
			const float k = std::sqrt(a * a + 1.0f);
			// Points far beyond the corner would otherwise put asin outside its domain.
			const float s = std::clamp(r * k_fLensInverseCorner / k, -1.0f, 1.0f);
			const float f = k * k_fLensInverseBend * std::tan(std::asin(s)) / r;
			fX *= f;
			u *= f;
		}
		fY = u / fLensYScale;
	}
	// Before the first frame sets a projection there is no scale to divide by.
	if (P[0] == 0.0f || P[5] == 0.0f)
	{
		v3Start = v3End = ViewToWorld(m, VL::Vec3(0.0f, 0.0f, 0.0f));
		return false;
	}
	const VL::Vec3 v3Near(fX / P[0], fY / P[5], -1.0f);
	v3Start = ViewToWorld(m, v3Near);
	// Scaling from the eye keeps both ends on one screen point.
	v3End = ViewToWorld(m, v3Near * k_fLineDepth);
	return true;
}
