#include "engine/CylinderVsCapsule.h"

#include "engine/Collision.h"
#include "engine/CollisionObjectCapsule.h"
#include "engine/CollisionObjectCylinder.h"
#include "engine/CollisionShared.h"
#include "engine/CollisionSharedCylinder.h"
#include "engine/CylinderVsCylinder.h"
#include "engine/CylinderVsSphere.h"
#include "engine/Geometry.h"

#include <cmath>
#include <initializer_list>

namespace VL
{

namespace
{

// Below this length a capsule is a sphere.
constexpr float k_fMinCapsuleAxis = 1e-6f;

// One end of the part of the capsule's axis inside the grown cylinder.
struct Candidate
{
	float s;      // along the capsule's axis from P0
	bool bPoint;  // a point was found
	Vec3 X;       // on the capsule's axis
	Vec3 n;       // from the cylinder towards the capsule
	float fDepth;
};

// The cylinder and capsule of one call, in the cylinder's space.
struct Pair
{
	Vec3 P0, P1, u;
	float L;
	Vec3 E0, E1, c;
	float H;
	float rc, ry, R;

	Vec3 AxisPoint(float s) const { return P0 + u * s; }
	bool BetweenEndPlanes(Vec3 const& X) const { return c.Dot(X - E0) > 0.0f && c.Dot(X - E1) < 0.0f; }
	// Unit vector from the cylinder's axis segment to X.
	Vec3 AwayFromAxis(Vec3 const& X) const
	{
		float fTau = (X - E0).Dot(E1 - E0) / (H * H);
		fTau = fTau < 0.0f ? 0.0f : (fTau > 1.0f ? 1.0f : fTau);
		return (X - (E0 + (E1 - E0) * fTau)).GetNormalised();
	}
};

// Step 1, the side. False when the capsule's axis misses the grown cylinder altogether.
bool ClipToSide(Pair const& p, float k, Candidate& low, Candidate& high)
{
	if (!(1.0f - std::fabs(k) > 0.0001f))
		return true;
	Vec3 m = p.c.Cross(p.u).Cross(p.u);
	Vec3 Y = p.E0 + (p.E1 - p.E0) * ((p.E0 - p.P0).Dot(m) / (p.E0 - p.E1).Dot(m));
	float fSigma = (Y - p.P0).Dot(p.u);
	float fDeltaSqrd = (p.AxisPoint(fSigma) - Y).LengthSqrd();
	if (fDeltaSqrd > p.R * p.R)
		return false;
	float fSin = p.c.Cross(p.u).Length();
	if (fSin <= 1e-8f)
		return true;
	float h = std::sqrt(p.R * p.R - fDeltaSqrd) / fSin;
	float sIn = fSigma - h;
	float sOut = fSigma + h;
	if (sIn > p.L || sOut < 0.0f)
		return false;
	if (sIn > 0.0f)
	{
		Vec3 X = p.AxisPoint(sIn);
		if (p.BetweenEndPlanes(X))
			low = {sIn, true, X, p.AwayFromAxis(X), 0.0f};
	}
	if (sOut < p.L)
	{
		Vec3 X = p.AxisPoint(sOut);
		if (p.BetweenEndPlanes(X))
			high = {sOut, true, X, p.AwayFromAxis(X), 0.0f};
	}
	return true;
}

// Step 2, the flat ends. False when the capsule's axis lies wholly beyond one of them.
bool ClipToEnds(Pair const& p, float k, Candidate& low, Candidate& high)
{
	float fBase = (p.E0 - p.P0).Dot(p.c);
	// Where the capsule's axis is rc beyond the plane of end A and of end B.
	float sA = (fBase - p.rc) / k;
	float sB = (fBase + p.rc + p.H) / k;
	auto OnEndA = [&](float s) { return (p.AxisPoint(s) + p.c * p.rc - p.E0).LengthSqrd() < p.ry * p.ry; };
	auto OnEndB = [&](float s) { return (p.AxisPoint(s) - p.c * p.rc - p.E1).LengthSqrd() < p.ry * p.ry; };
	if (k > 0.0001f)
	{
		if (sA > high.s || sB < low.s)
			return false;
		if (low.s < sA && OnEndA(sA))
			low = {sA, true, p.AxisPoint(sA), -p.c, 0.0f};
		if (high.s > sB && OnEndB(sB))
			high = {sB, true, p.AxisPoint(sB), p.c, 0.0f};
	}
	else if (k < -0.0001f)
	{
		if (sA < low.s || sB > high.s)
			return false;
		if (low.s < sB && OnEndB(sB))
			low = {sB, true, p.AxisPoint(sB), p.c, 0.0f};
		if (high.s > sA && OnEndA(sA))
			high = {sA, true, p.AxisPoint(sA), -p.c, 0.0f};
	}
	return true;
}

// Step 3, the rims: where the capsule's axis line crosses the torus round each rim.
void ClipToRims(Pair const& p, Candidate& low, Candidate& high)
{
	Vec3 e1 = p.c.Cross(CollisionShared_SmallestAxis(p.c)).GetNormalised();
	Vec3 e2 = p.c.Cross(e1);
	auto Local = [&](Vec3 const& v) { return Vec3(v.Dot(e1), v.Dot(e2), v.Dot(p.c)); };
	Vec3 d = Local(p.P1 - p.P0);
	float fDSqrd = d.LengthSqrd();
	float R2 = p.ry * p.ry;

	for (int j = 0; j < 2; ++j)
	{
		Vec3 const& E = j == 0 ? p.E0 : p.E1;
		Vec3 S = Local(p.P0 - E);
		Vec3 o = S - d * (S.Dot(d) / fDSqrd);
		float G = o.Dot(d);
		float Hq = o.LengthSqrd() - R2 - p.rc * p.rc;
		float fInvD4 = 1.0f / (fDSqrd * fDSqrd);
		float a = 4.0f * G * fDSqrd * fInvD4;
		float b = (4.0f * d.z * d.z * R2 + 4.0f * G * G + 2.0f * fDSqrd * Hq) * fInvD4;
		float c = (8.0f * R2 * d.z * o.z + 4.0f * G * Hq) * fInvD4;
		float dd = (Hq * Hq + 4.0f * R2 * (o.z * o.z - p.rc * p.rc)) * fInvD4;
		float roots[4];
		int nRoots = CollisionShared_SolveQuartic(a, b, c, dd, roots);
		for (int i = 0; i < nRoots; ++i)
		{
			Vec3 x = o + d * roots[i];
			if (x.z * (2.0f * (float)j - 1.0f) < 0.0f)
				continue;
			float fRho = std::sqrt(x.x * x.x + x.y * x.y);
			if (!(fRho > p.ry))
				continue;
			Vec3 X = E + e1 * x.x + e2 * x.y + p.c * x.z;
			Vec3 v3Ring = E + (e1 * x.x + e2 * x.y) * (p.ry / fRho);
			Vec3 n = (X - v3Ring).GetNormalised();
			float s = (X - p.P0).Dot(p.u);
			float fEntering = n.Dot(p.u);
			if (fEntering < 0.0f && low.s < s && s <= high.s)
				low = {s, true, X, n, 0.0f};
			else if (fEntering > 0.0f && low.s <= s && s < high.s)
				high = {s, true, X, n, 0.0f};
		}
	}
}

// Step 4: an end sphere of the capsule sunk into the cylinder. False when it is not.
bool EndSphere(Pair const& p, Vec3 const& Pe, Vec3& n, float& fDepth)
{
	float fAlong = p.c.Dot(Pe - p.E0);
	float z = fAlong + p.rc;
	if (!(z > 0.0f && z < p.H + 2.0f * p.rc))
		return false;
	Vec3 v = (Pe - p.E0) - p.c * fAlong;
	float fVSqrd = v.LengthSqrd();
	// A centre on the axis has no side direction.
	if (fVSqrd >= p.R * p.R || fVSqrd <= 0.0001f)
		return false;
	float fRho = std::sqrt(fVSqrd);
	Vec3 nr = v / fRho;
	if (fRho <= p.ry)
	{
		float dr = p.R - fRho;
		if (z < dr)
		{
			n = -p.c;
			fDepth = z;
			return true;
		}
		float dB = p.H + 2.0f * p.rc - z;
		if (dB >= dr)
		{
			n = nr;
			fDepth = dr;
		}
		else
		{
			n = p.c;
			fDepth = dB;
		}
		return true;
	}
	if (z >= p.rc && z <= p.H + p.rc)
	{
		n = nr;
		fDepth = p.R - fRho;
		return true;
	}
	// Beyond an end plane, outside the radius: against that end's rim.
	Vec3 const& E = z < p.rc ? p.E0 : p.E1;
	Vec3 V = Pe - (E + nr * p.ry);
	float fV = V.Length();
	fDepth = p.rc - fV;
	if (!(fDepth > 0.0f))
		return false;
	n = fV > 0.0001f ? V / fV : nr;
	return true;
}

bool StaticTest(Pair const& p, CollisionCallData* pData)
{
	float k = p.u.Dot(p.c);
	Candidate low{0.0f, false, k_v3Zero, k_v3Zero, 0.0f};
	Candidate high{p.L, false, k_v3Zero, k_v3Zero, 0.0f};
	if (!ClipToSide(p, k, low, high) || !ClipToEnds(p, k, low, high))
		return false;
	ClipToRims(p, low, high);

	Vec3 n;
	float fDepth;
	if (EndSphere(p, p.P0, n, fDepth))
		low = {0.0f, true, p.P0, n, fDepth};
	if (EndSphere(p, p.P1, n, fDepth))
		high = {0.0f, true, p.P1, n, fDepth};

	bool bReported = false;
	for (Candidate const* pC : {&low, &high})
	{
		bool bMoved = pC == &low ? low.s != 0.0f : high.s != p.L;
		if (!(pC->fDepth > 0.0f || bMoved) || !pC->bPoint)
			continue;
		// On the cylinder's surface: back from the capsule's axis by its radius, less the depth.
		CollisionShared_NewContact(pData, pC->X + pC->n * (pC->fDepth - p.rc), pC->n, pC->fDepth, 0.0f);
		bReported = true;
	}
	return bReported;
}

void SweptTest(Pair const& p, MFrame const& start, MFrame const& end, Vec3 const& Q0, Vec3 const& Q1,
	CollisionCallData* pData)
{
	struct EndFace
	{
		Vec3 E, o;
	} const ends[2] = {{p.E1, p.c}, {p.E0, -p.c}};
	for (int nSphere = 0; nSphere < 2; ++nSphere)
	{
		Vec3 const& P = nSphere == 0 ? p.P0 : p.P1;
		Vec3 const& Q = nSphere == 0 ? Q0 : Q1;
		bool bHit = false;
		for (EndFace const& e : ends)
		{
			if (bHit)
				break;
			float h0 = e.o.Dot(P - e.E);
			float h1 = e.o.Dot(Q - e.E);
			float g0 = h0 - p.rc, g1 = h1 - p.rc;
			if (g0 > 0.0001f && g1 < -0.0001f)
			{
				float t = g0 / (h0 - h1);
				Vec3 T = P + (Q - P) * t - e.o * p.rc;
				if ((T - e.E).LengthSqrd() < p.ry * p.ry)
				{
					CollisionShared_NewContact(pData, T, e.o, 0.0f, t);
					bHit = true;
				}
			}
		}
		float t;
		Vec3 X, n;
		if (!bHit && Geometry::TestSphereMovementAgainstLine(P, Q, p.E0, p.E1, p.R, t, X, n))
		{
			CollisionShared_NewContact(pData, X + n * p.ry, n, 0.0f, t);
			bHit = true;
		}
		for (EndFace const& e : ends)
		{
			if (bHit)
				break;
			if (e.o.Dot(Q - P) < 0.0f && CollisionShared_LineVsQuarterTorus(e.E, P, Q, e.o, p.ry, p.rc, t, X, n))
			{
				CollisionShared_NewContact(pData, X - n * p.rc, n, 0.0f, t);
				bHit = true;
			}
		}
	}

	float t;
	Vec3 X, n;
	if (Geometry::TestLineMovementAgainstCapsule(p.P0, p.P1, Q0, Q1, p.E0, p.E1, p.R, t, X, n))
		CollisionShared_NewContact(pData, X + n * p.ry, n, 0.0f, t);

	// The cylinder's ends against the capsule held at its start position.
	Vec3 E1Moved = start.Transform(end.InverseTransform(p.E1));
	Vec3 E0Moved = start.Transform(end.InverseTransform(p.E0));
	TestCylinderAgainstCylinder_CylinderEndMovementVsCylinder(p.E1, E1Moved, p.P0, p.P1, p.u, p.c, p.ry, p.rc, -1.0f,
		false, pData);
	TestCylinderAgainstCylinder_CylinderEndMovementVsCylinder(p.E0, E0Moved, p.P0, p.P1, p.u, -p.c, p.ry, p.rc, -1.0f,
		false, pData);
}

} // namespace

void TestCapsuleAgainstCylinder(MFrame const& start, MFrame const& end, CollisionCallData* pData)
{
	auto const* pCapsule = static_cast<CollisionObjectCapsule const*>(pData->pCollisionObjectA);
	auto const* pCylinder = static_cast<CollisionObjectCylinder const*>(pData->pCollisionObjectB);
	if (!pCylinder->IsValid())
		return;

	Pair p;
	p.P0 = start.Transform(pCapsule->v3PointA);
	p.P1 = start.Transform(pCapsule->v3PointB);
	Vec3 Q0 = end.Transform(pCapsule->v3PointA);
	Vec3 Q1 = end.Transform(pCapsule->v3PointB);
	p.L = (p.P1 - p.P0).Length();
	p.rc = pCapsule->fRadius;
	// A capsule without an axis is its end sphere.
	if (!(p.L >= k_fMinCapsuleAxis))
	{
		TestSphereAgainstCylinder_Centres(p.P0, Q0, p.rc, *pCylinder, pData->bMoving, pData);
		return;
	}
	p.u = (p.P1 - p.P0) / p.L;
	p.E0 = pCylinder->v3PointA;
	p.E1 = pCylinder->v3PointB;
	p.H = (p.E1 - p.E0).Length();
	p.c = (p.E1 - p.E0) / p.H;
	p.ry = pCylinder->fRadius;
	p.R = p.rc + p.ry;

	if (StaticTest(p, pData) || !pData->bMoving)
		return;
	SweptTest(p, start, end, Q0, Q1, pData);
}

} // namespace VL
