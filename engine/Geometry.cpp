#include "engine/Geometry.h"

#include <cmath>

// The hull's four-lane pre-check (ConvexAgainstCachedPolyData.cpp) repeats the edge sweep's
// arithmetic and turns a pair down only where this test would: both must round each multiply and
// each add on their own, whatever the compiler's default (GCC fuses them wherever the processor has
// FMA, clang within an expression) and whatever the tree's flags.
#if defined(__clang__)
#pragma float_control(push)
#pragma clang fp contract(off)
#elif defined(__GNUC__)
#pragma GCC push_options
#pragma GCC optimize("fp-contract=off")
#endif

namespace VL::Geometry
{

namespace
{

bool InUnitRange(float f)
{
	return f >= 0.0f && f <= 1.0f;
}

float Clamp01(float f)
{
	return f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
}

} // namespace

bool TestPointMovementAgainstSphere(Vec3 const& v3Start, Vec3 const& v3End, Vec3 const& v3Centre, float fRadius,
	float& t, Vec3& v3Point, Vec3& v3Normal)
{
	Vec3 v3D = v3End - v3Start;
	Vec3 v3ToCentre = v3Centre - v3Start;
	// |D|^2 formed from the two halves of the path, as the time of closest approach is.
	float fLengthSqrd = (v3End - v3Centre).Dot(v3D) + v3ToCentre.Dot(v3D);
	if (std::fabs(fLengthSqrd) < 0.0001f)
		return false;

	float fClosest = v3ToCentre.Dot(v3D) / fLengthSqrd;
	float fDistanceSqrd = (v3Start + v3D * fClosest - v3Centre).LengthSqrd();
	float fRadiusSqrd = fRadius * fRadius;
	if (fDistanceSqrd > fRadiusSqrd)
		return false;

	float fT = fClosest - std::sqrt(fRadiusSqrd - fDistanceSqrd) / std::sqrt(fLengthSqrd);
	if (!InUnitRange(fT))
		return false;

	t = fT;
	v3Point = v3Start + v3D * fT;
	v3Normal = (v3Point - v3Centre).GetNormalised();
	return true;
}

bool TestSphereMovementAgainstLine(Vec3 const& v3Start, Vec3 const& v3End, Vec3 const& v3L0, Vec3 const& v3L1,
	float fRadius, float& t, Vec3& v3Point, Vec3& v3Normal)
{
	const MovementAcrossLine across = MovementAcross(v3Start, v3End, v3L0, v3L1);
	if (IsMovementAlongLine(across))
		return false;
	Vec3 v3D = v3End - v3Start;
	Vec3 v3E = v3L1 - v3L0;

	float fClosest = across.a / (across.a - across.b);
	Vec3 v3Q = v3Start + v3D * fClosest;
	float g = (v3L0 - v3Q).Dot(v3E);
	float h = (v3L1 - v3Q).Dot(v3E);
	if (std::fabs(h - g) < 0.0001f)
		return false;
	float fFoot = g / (g - h);

	float fDistanceSqrd = (v3Q - (v3L0 + v3E * fFoot)).LengthSqrd();
	float fRadiusSqrd = fRadius * fRadius;
	if (fDistanceSqrd > fRadiusSqrd)
		return false;

	float fLengthE = v3E.Length();
	float fLengthD = v3D.Length();
	float fCos = v3E.Dot(v3D) / (fLengthE * fLengthD);
	float w = std::sqrt((fRadiusSqrd - fDistanceSqrd) / (1.0f - fCos * fCos));

	float fT = fClosest - w / fLengthD;
	if (!InUnitRange(fT))
		return false;
	float s = fFoot - w * fCos / fLengthE;
	if (!InUnitRange(s))
		return false;

	t = fT;
	v3Point = v3L0 + v3E * s;
	v3Normal = (v3Start + v3D * fT - v3Point).GetNormalised();
	return true;
}

bool TestEdgeMovementAgainstEdge(Vec3 const& v3P0, Vec3 const& v3P1, Vec3 const& v3Q0, Vec3 const& v3Q1,
	Vec3 const& v3E0, Vec3 const& v3E1, float& t, Vec3& v3Point, Vec3& v3Normal)
{
	// The moving edge sweeps X(u, t) = p0 + u F + t G + u t H; the fixed edge is e0 - v K.
	Vec3 F = v3P1 - v3P0;
	Vec3 G = v3Q0 - v3P0;
	Vec3 H = (v3Q1 - v3Q0) - F;
	Vec3 K = v3E0 - v3E1;
	Vec3 R = v3E0 - v3P0;

	// v is eliminated along the axis k where K is largest; i is the larger of the other two.
	Vec3 v3AbsK = Abs(K);
	int k = EdgeMovementSolvingAxis(K);
	int nLow = k == 0 ? 1 : 0;
	int nHigh = k == 2 ? 1 : 2;
	int i = v3AbsK[nHigh] >= v3AbsK[nLow] ? nHigh : nLow;
	int j = i == nHigh ? nLow : nHigh;

	auto Prime = [&](Vec3 const& X) { return X[k] * K[i] - X[i] * K[k]; };
	auto Second = [&](Vec3 const& X) { return X[k] * K[j] - X[j] * K[k]; };
	float F1 = Prime(F), F2 = Second(F);
	float G1 = Prime(G), G2 = Second(G);
	float H1 = Prime(H), H2 = Second(H);
	float R1 = Prime(R), R2 = Second(R);

	float qa = H1 * F2 - H2 * F1;
	float qb = H2 * R1 - H1 * R2 + F2 * G1 - F1 * G2;
	float qc = G2 * R1 - G1 * R2;
	float u;
	if (std::fabs(qa) >= 0.00001f)
	{
		float fDiscriminant = qb * qb - 4.0f * qa * qc;
		if (fDiscriminant < 0.0f)
			return false;
		float fRoot = std::sqrt(fDiscriminant);
		float q = 0.5f / qa;
		float r1 = (-qb - fRoot) * q;
		float r2 = (fRoot - qb) * q;
		u = r1;
		if (r2 > 0.0f && (r1 < 0.0f || r1 > r2))
			u = r2;
	}
	else
	{
		if (std::fabs(qb) < 0.00099999993f)
			return false;
		u = -qc / qb;
	}
	if (!InUnitRange(u))
		return false;

	// t from whichever of the two equations is better conditioned.
	float fDen1 = G1 + u * H1;
	float fDen2 = G2 + u * H2;
	float fT;
	if (std::fabs(fDen2) > std::fabs(fDen1))
		fT = (R2 - u * F2) / fDen2;
	else
	{
		if (std::fabs(fDen1) < 1e-8f)
			return false;
		fT = (R1 - u * F1) / fDen1;
	}
	if (!InUnitRange(fT))
		return false;

	float v = (R[k] - u * F[k] - fT * G[k] - u * fT * H[k]) / K[k];
	if (!InUnitRange(v))
		return false;

	// The normal faces back along the motion of the contact point, towards where the edge came from.
	Vec3 v3N = K.Cross(F);
	Vec3 v3Moved = (v3P0 + F * u) - (v3Q0 + (v3Q1 - v3Q0) * u);
	if (v3N.Dot(v3Moved) < 0.0f)
		v3N = -v3N;
	float fLength = v3N.Length();
	if (fLength < 0.00001f)
		return false;

	t = fT;
	v3Point = v3P0 + F * u;
	v3Normal = v3N / fLength;
	return true;
}

bool TestLineMovementAgainstCapsule(Vec3 const& v3LS0, Vec3 const& v3LS1, Vec3 const& v3LE0, Vec3 const& v3LE1,
	Vec3 const& v3C0, Vec3 const& v3C1, float fRadius, float& t, Vec3& v3Point, Vec3& v3Normal)
{
	Vec3 v3A = v3C0 - v3C1;
	Vec3 v3D = v3C1 - v3C0;

	// n: across both the segment and the axis at the start, or, when they are parallel, from the
	// axis towards the segment.
	Vec3 v3N = (v3LS0 - v3LS1).Cross(v3A);
	if (v3N.Length() < 9.999999e-9f)
	{
		v3N = v3D.Cross((v3LS0 - v3C0).Cross(v3D));
		if (v3N.Length() < 9.999999e-9f)
			return false;
	}
	v3N.Normalise();
	float s = v3N.Dot(v3LS0 - v3C0);
	if (s < 0.0f)
	{
		v3N = -v3N;
		s = -s;
	}

	Vec3 v3M = (v3LE0 - v3LE1).Cross(v3A);
	if (v3M.Length() < 9.999999e-9f)
		v3M = v3D.Cross((v3LE0 - v3C0).Cross(v3D));
	if (v3M.Normalise() == 0.0f)
		return false;
	if (v3M.Dot(v3N) < 0.0f)
		v3M = -v3M;

	// Pushed out towards the axis: when the segment ends nearer the axis than it started, the side
	// facing the axis is the other one.
	if ((v3LE0 - v3C0).Dot(v3M) < s)
	{
		v3N = -v3N;
		v3M = -v3M;
	}

	return TestEdgeMovementAgainstEdge(v3LS0 + v3N * fRadius, v3LS1 + v3N * fRadius, v3LE0 + v3M * fRadius,
		v3LE1 + v3M * fRadius, v3C0, v3C1, t, v3Point, v3Normal);
}

void FindClosestPointOnLineToLine(Vec3 const& v3A0, Vec3 const& v3A1, Vec3 const& v3B0, Vec3 const& v3B1,
	Vec3& v3OnA, Vec3& v3OnB)
{
	Vec3 F = v3A1 - v3A0;
	Vec3 E = v3B1 - v3B0;
	Vec3 M = F.Cross(E).Cross(E);
	float g = M.Dot(v3A0 - v3B0);
	float h = M.Dot(v3A1 - v3B0);

	// The point of a's line nearest v3Point, as a parameter along a.
	auto ProjectOnA = [&](Vec3 const& v3Point, float& q) {
		float x = (v3A0 - v3Point).Dot(F);
		float y = (v3A1 - v3Point).Dot(F);
		if (std::fabs(y - x) < 0.0001f)
			return false;
		q = x / (x - y);
		return true;
	};

	if (std::fabs(h - g) >= 0.0001f)
	{
		v3OnA = v3A0 + F * Clamp01(g / (g - h));
		float x = (v3B0 - v3OnA).Dot(E);
		float y = (v3B1 - v3OnA).Dot(E);
		if (std::fabs(y - x) < 0.0001f)
		{
			v3OnB = v3B0;
			return;
		}
		float r = x / (x - y);
		if (InUnitRange(r))
		{
			v3OnB = v3B0 + E * r;
			return;
		}
		v3OnB = r < 0.0f ? v3B0 : v3B1;
		float q = 0.0f;
		if (ProjectOnA(v3OnB, q))
			q = Clamp01(q);
		else
			q = 0.0f;
		v3OnA = v3A0 + F * q;
		return;
	}

	// Parallel, or b is a point.
	float fLengthE = E.Length();
	if (fLengthE < 0.0001f)
	{
		v3OnB = (v3B0 + v3B1) * 0.5f;
		v3OnA = DistanceSqrd(v3A0, v3OnB) < DistanceSqrd(v3A1, v3OnB) ? v3A0 : v3A1;
		return;
	}
	Vec3 e = E / fLengthE;
	Vec3 v3BStart = v3B0;
	Vec3 v3BEnd = v3B1;
	if (e.Dot(F) < 0.0f)
	{
		e = -e;
		v3BStart = v3B1;
		v3BEnd = v3B0;
	}
	if ((v3A1 - v3BStart).Dot(e) < 0.0f)
	{
		v3OnA = v3A1;
		v3OnB = v3BStart;
		return;
	}
	if ((v3A0 - v3BEnd).Dot(e) > 0.0f)
	{
		v3OnA = v3A0;
		v3OnB = v3BEnd;
		return;
	}
	float fOverlapStart = std::fmax((v3A0 - v3BStart).Dot(e), 0.0f);
	float fOverlapEnd = std::fmin((v3A1 - v3BStart).Dot(e), fLengthE);
	v3OnB = v3BStart + e * ((fOverlapStart + fOverlapEnd) * 0.5f);
	float q = 0.0f;
	if (ProjectOnA(v3OnB, q))
		v3OnA = v3A0 + F * q;
	else
		v3OnA = (v3A0 + v3A1) * 0.5f;
}

bool FindClosestPointOnLineToLineUnClamped(Vec3 const& v3E0, Vec3 const& v3E1, Vec3 const& v3F0,
	Vec3 const& v3F1, Vec3& v3OnF, Vec3& v3OnE)
{
	Vec3 F = v3E1 - v3E0;
	Vec3 E = v3F1 - v3F0;
	Vec3 M = E.Cross(F).Cross(F);
	float g = M.Dot(v3F0 - v3E0);
	float h = M.Dot(v3F1 - v3E0);
	if (std::fabs(h - g) < 0.0001f)
		return false;
	float s = g / (g - h);
	if (!InUnitRange(s))
		return false;
	v3OnF = v3F0 + E * s;

	float x = (v3E0 - v3OnF).Dot(F);
	float y = (v3E1 - v3OnF).Dot(F);
	if (std::fabs(y - x) < 0.0001f)
		return false;
	float r = x / (x - y);
	if (!InUnitRange(r))
		return false;
	v3OnE = v3E0 + F * r;
	return true;
}

float FindShortestDistanceToLineSqrd(Vec3 const& v3Point, Vec3 const& v3S0, Vec3 const& v3S1)
{
	Vec3 D = v3S1 - v3S0;
	float u = (v3Point - v3S0).Dot(D) / ((v3S1 - v3Point).Dot(D) + (v3Point - v3S0).Dot(D));
	// A degenerate segment gives 0 / 0: measure from its first end.
	if (std::isnan(u))
		u = 0.0f;
	u = Clamp01(u);
	return (v3S0 + D * u - v3Point).LengthSqrd();
}

} // namespace VL::Geometry

#if defined(__clang__)
#pragma float_control(pop)
#elif defined(__GNUC__)
#pragma GCC pop_options
#endif
