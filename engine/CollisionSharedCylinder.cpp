#include "engine/CollisionSharedCylinder.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace VL
{

float const k_fQuarticMax = std::bit_cast<float>(uint32_t(0x5f7fffff));
float const k_fSqrt3 = std::bit_cast<float>(uint32_t(0x3fddb3d7));

namespace
{

float CubeRoot(float x)
{
	float fMagnitude = std::exp(std::log(std::fabs(x)) * 0.33333334f);
	return x < 0.0f ? -fMagnitude : fMagnitude;
}

// The fallback root of the resolvent when its linear coefficient dominates.
float LinearRoot(float q, float s)
{
	return q > 0.0f ? -s / q : -std::sqrt(-q);
}

// One real root of the resolvent cubic z^3 + b z^2 + q z + s. Coefficients too large to square in a
// float are handled by keeping only the dominant terms.
float SolveResolventCubic(float b, float q, float s)
{
	float const M = k_fQuarticMax;
	if (std::fabs(b) > M)
		return -b;
	if (std::fabs(q) > M)
		return LinearRoot(q, s);
	if (std::fabs(s) > M)
		return -CubeRoot(s);
	float b3 = b * 0.33333334f;
	if (b3 * b3 > M)
		return -b;
	float Q = s + b3 * (b * 0.6666667f * b3 - q);
	if (std::fabs(Q) > M)
		return -b;
	float P = q * 0.33333334f - b3 * b3;
	float P2 = 2.0f * P;
	if (std::fabs(P2) > M || P2 * P2 > M)
		return b != 0.0f ? -q / b : LinearRoot(q, s);

	// Depressed form y^3 + 3P y + Q with z = y - b/3.
	float fDiscriminant = Q * Q + P * P2 * P2;
	float y;
	if (fDiscriminant >= 0.0f)
	{
		float g = std::sqrt(fDiscriminant);
		// The larger of the two cube arguments, so that no cancellation happens.
		float w = Q > 0.0f ? 0.5f * (-Q - g) : 0.5f * (g - Q);
		float u = CubeRoot(w);
		y = u != 0.0f ? u - P / u : 0.0f;
	}
	else
	{
		float fRho = std::sqrt(-P);
		float k = Q / (P * 2.0f * fRho);
		k = k < -1.0f ? -1.0f : (k > 1.0f ? 1.0f : k);
		float fKappa = std::cos(std::acos(k) * 0.33333334f);
		// Three real roots: the smallest when b >= 0, else the largest, keeps E and F of the
		// factorisation non-negative for the quartics the rim tests produce.
		if (b3 >= 0.0f)
			y = -(fKappa + k_fSqrt3 * std::sqrt(std::fmax(1.0f - fKappa * fKappa, 0.0f))) * fRho;
		else
			y = 2.0f * fKappa * fRho;
	}
	return y - b3;
}

// x^2 + p x + q: writes its real pair (ascending) or zeros; returns how many real roots it has.
int SolveQuadratic(float p, float q, float& fLow, float& fHigh)
{
	float D = p * p - 4.0f * q;
	if (D >= 0.0f)
	{
		float fRoot = std::sqrt(D);
		fLow = (-p - fRoot) * 0.5f;
		fHigh = (fRoot - p) * 0.5f;
		return 2;
	}
	fLow = 0.0f;
	fHigh = 0.0f;
	return 0;
}

} // namespace

int CollisionShared_SolveQuartic(float a, float b, float c, float d, float* roots)
{
	float z = SolveResolventCubic(b, a * c - 4.0f * d, c * c + d * (a * a - 4.0f * b));

	// Ferrari: x^4 + a x^3 + b x^2 + c x + d = (x^2 + p1 x + q1)(x^2 + p2 x + q2).
	float E = (0.25f * a * a - b) - z;
	if (E < 0.0f)
		return 0;
	float F = 0.25f * z * z - d;
	if (F < 0.0f)
		return 0;
	float G = -(0.25f * a) * z - 0.5f * c;

	float e, f;
	int nNegative = (a < 0.0f) + (b < 0.0f) + (c < 0.0f);
	if (a != 0.0f && b != 0.0f && c != 0.0f && (nNegative & 1) != 0)
	{
		e = std::sqrt(E);
		f = std::sqrt(F);
		if (0.25f * a * z + 0.5f * c > 0.0f)
			f = -f;
	}
	else if (b < 0.0f && z < 0.0f && E > 0.0f)
	{
		e = std::sqrt(E);
		f = G / e;
	}
	else if (d < 0.0f && F > 0.0f)
	{
		f = std::sqrt(F);
		e = G / f;
	}
	else
	{
		e = std::sqrt(E);
		f = std::sqrt(F);
		if (0.25f * a * z + 0.5f * c > 0.0f)
			f = -f;
	}

	float p1 = e + 0.5f * a;
	float p2 = 0.5f * a - e;
	// The coefficient formed by cancellation is taken from the product p1 p2 = b + z instead.
	if (e != 0.0f && ((b > 0.0f && z > 0.0f) || (b < 0.0f && z < 0.0f)))
	{
		float h = z + b;
		if (a > 0.0f)
			p2 = h / p1;
		else
			p1 = h / p2;
	}

	float q1, q2;
	if (z == 0.0f && f == 0.0f)
	{
		q1 = 0.0f;
		q2 = 0.0f;
	}
	else if ((z < 0.0f && f > 0.0f) || (z > 0.0f && f < 0.0f))
	{
		q1 = f - 0.5f * z;
		q2 = d / q1;
	}
	else
	{
		q2 = -0.5f * z - f;
		q1 = d / q2;
	}

	float fLow, fHigh;
	int m1 = SolveQuadratic(p1, q1, fLow, fHigh);
	roots[0] = fLow;
	roots[1] = fHigh;
	int m2 = SolveQuadratic(p2, q2, fLow, fHigh);
	roots[m1] = fLow;
	roots[m1 + 1] = fHigh;
	return m1 + m2;
}

Vec3 CollisionShared_SmallestAxis(Vec3 const& v3)
{
	float ax = std::fabs(v3.x), ay = std::fabs(v3.y), az = std::fabs(v3.z);
	if (ax > ay)
	{
		if (ax > az)
			return ay > az ? k_v3UnitZ : k_v3UnitY;
		return k_v3UnitY;
	}
	if (ay > az)
		return ax > az ? k_v3UnitZ : k_v3UnitX;
	return k_v3UnitX;
}

bool CollisionShared_LineVsQuarterTorus(Vec3 const& v3Centre, Vec3 const& v3Start, Vec3 const& v3End,
	Vec3 const& v3Axis, float fRingRadius, float fTubeRadius, float& fFraction, Vec3& v3Point, Vec3& v3Normal)
{
	float const R = fRingRadius;
	float const fRho = fTubeRadius;
	Vec3 const& n = v3Axis;

	// The segment's point nearest p, as a clamped parameter.
	Vec3 dv = v3End - v3Start;
	float fLengthSqrd = dv.LengthSqrd();
	if (!(fLengthSqrd > 0.0f))
		return false;
	auto NearestOnSegment = [&](Vec3 const& p) {
		float u = (p - v3Start).Dot(dv) / fLengthSqrd;
		u = u < 0.0f ? 0.0f : (u > 1.0f ? 1.0f : u);
		return v3Start + dv * u;
	};

	// Only the ring point on the side the segment passes is looked at for the quick reject.
	Vec3 w = v3Centre - NearestOnSegment(v3Centre);
	Vec3 k = dv.Cross(w).Cross(n);
	float fKSqrd = k.LengthSqrd();
	if (!(fKSqrd >= 9.999999e-16f))
		return false;
	Vec3 v3RingPoint = v3Centre + k * (R / std::sqrt(fKSqrd));
	if ((NearestOnSegment(v3RingPoint) - v3RingPoint).LengthSqrd() > fRho * fRho)
		return false;

	// Torus frame: e1, e2 across the axis, n along it.
	Vec3 e1 = CollisionShared_SmallestAxis(n).Cross(n).GetNormalised();
	Vec3 e2 = e1.Cross(n);
	auto Local = [&](Vec3 const& v) { return Vec3(v.Dot(e1), v.Dot(e2), v.Dot(n)); };

	Vec3 D = Local(dv);
	float fDSqrd = D.LengthSqrd();
	if (fDSqrd < 1e-5f)
		return false;
	Vec3 S = Local(v3Start - v3Centre);
	float fLambda = S.Dot(D) / fDSqrd;
	// The line through the point nearest the centre keeps the quartic's coefficients small.
	Vec3 S0 = S - D * fLambda;

	float G = S0.Dot(D);
	float H = S0.LengthSqrd() - R * R - fRho * fRho;
	float fInvD4 = 1.0f / (fDSqrd * fDSqrd);
	float DzR = D.z * R;
	float a = 2.0f * fDSqrd * 2.0f * G * fInvD4;
	float b = (4.0f * DzR * DzR + (2.0f * G) * (2.0f * G) + 2.0f * fDSqrd * H) * fInvD4;
	float c = (8.0f * R * R * D.z * S0.z + 4.0f * G * H) * fInvD4;
	float d = (H * H + 4.0f * R * R * (S0.z * S0.z - fRho * fRho)) * fInvD4;
	float roots[4];
	int nRoots = CollisionShared_SolveQuartic(a, b, c, d, roots);

	fFraction = 1.0f;
	bool bHit = false;
	for (int i = 0; i < nRoots; ++i)
	{
		float fSigma = roots[i];
		float t = fSigma - fLambda;
		if (!(t >= 0.0f && t <= fFraction))
			continue;
		Vec3 X = S0 + D * fSigma;
		if (X.z < 0.0f)
			continue;
		float h = std::sqrt(X.x * X.x + X.y * X.y);
		if (h <= R)
			continue;
		fFraction = t;
		v3Point = v3Centre + e1 * X.x + e2 * X.y + n * X.z;
		float fScale = 1.0f - R / h;
		v3Normal = (e1 * (X.x * fScale) + e2 * (X.y * fScale) + n * X.z).GetNormalised();
		bHit = true;
	}
	return bHit;
}

} // namespace VL
