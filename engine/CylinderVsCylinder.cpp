/*
 * Collides two cylinders in the second one's space, going from a special case to general ones.
 * Nearly parallel axes with shallowly overlapping ends are settled by the stacked-ends path, which
 * ends the test. Otherwise the four end pairs and then the four ends against sides are tried, and
 * their contacts add up; only if none came out does the side-against-side depth follow, and after
 * it the sweeps. The helpers share no state beyond pData, and a false return from the contact call
 * in the resting end tests stops the work.
 */
#include "engine/CylinderVsCylinder.h"

#include "engine/Collision.h"
#include "engine/CollisionObjectCylinder.h"
#include "engine/CollisionShared.h"
#include "engine/Geometry.h"

#include <cmath>

namespace VL
{

namespace
{

// Axes closer than about 9 degrees count as parallel for the stacked-ends case.
constexpr float k_fCloseToParallelCos = 0.988f;

// Squared distance of a point from the line through v3Point along the unit v3Axis.
float DistanceFromLineSqrd(Vec3 const& v3, Vec3 const& v3Point, Vec3 const& v3Axis)
{
	Vec3 v3Offset = v3 - v3Point;
	float fAlong = v3Offset.Dot(v3Axis);
	return v3Offset.LengthSqrd() - fAlong * fAlong;
}

// How far A's end lies inside B's end region (and the other way round), as minus the axial overlap;
// false when neither end sits shallowly inside the other's.
bool FacingOverlap(Vec3 const& v3EndA, Vec3 const& v3AxisA, float fRadiusA, float fLengthA, Vec3 const& v3EndB,
	Vec3 const& v3AxisB, float fRadiusB, float fLengthB, float& fValue)
{
	bool bHas = false;
	// h is how far A's end has gone in past B's end along B's inward axis. Only the first quarter
	// of B's length counts as shallow.
	float h = (v3EndA - v3EndB).Dot(v3AxisB);
	if (h >= 0.0f && h < fLengthB * 0.25f && DistanceFromLineSqrd(v3EndA, v3EndB, v3AxisB) <= fRadiusB * fRadiusB)
	{
		fValue = -h;
		bHas = true;
	}
	float g = (v3EndB - v3EndA).Dot(v3AxisA);
	if (g >= 0.0f && g < fLengthA * 0.25f && DistanceFromLineSqrd(v3EndB, v3EndA, v3AxisA) <= fRadiusA * fRadiusA)
	{
		// The deeper of the two measures is kept: overlaps of 0.1 and 0.12 give -0.12.
		if (!bHas || -g < fValue)
			fValue = -g;
		bHas = true;
	}
	return bHas;
}

} // namespace

void TestCylinderAgainstCylinder_ClipLineToCylinder(Vec3 const& v3Start, Vec3& v3End, Vec3 const& v3Direction,
	Vec3 const& v3AxisPoint, Vec3 const& v3Axis, float fRadius)
{
	// Within about 0.8 degrees of the axis direction the segment has no dependable exit through
	// the side, so v3End stays.
	if (1.0f - std::fabs(v3Axis.Dot(v3Direction)) < 1e-4f)
		return;
	Vec3 v3Segment = v3End - v3Start;
	// N is the segment's part across the axis, reversed and scaled. The product with it falls to
	// zero where the segment's line passes nearest the axis, which may be outside the segment
	// itself.
	Vec3 N = v3Segment.Cross(v3Axis).Cross(v3Axis);
	float s0 = N.Dot(v3Start - v3AxisPoint);
	float s1 = N.Dot(v3End - v3AxisPoint);
	if (std::fabs(s1 - s0) < 1e-4f)
		return;
	Vec3 v3Nearest = v3Start + v3Segment * (s0 / (s0 - s1));
	float fDistanceSqrd = DistanceFromLineSqrd(v3Nearest, v3AxisPoint, v3Axis);
	float fSin = v3Direction.Cross(v3Axis).Length();
	if (fDistanceSqrd > fRadius * fRadius || fSin < 1e-4f)
		return;
	// Half the chord of the round section, stretched by the slant: radius 1, squared distance 0.36
	// and sine 0.8 put the exit 0.8 / 0.8 = 1 past the nearest point.
	Vec3 X = v3Nearest + v3Direction * (std::sqrt(fRadius * fRadius - fDistanceSqrd) / fSin);
	// An exit beyond v3End is ignored, so the segment is never lengthened.
	if ((X - v3End).Dot(v3Direction) > 0.0f)
		return;
	v3End = X;
}

float TestCylinderAgainstCylinder_EndVsEnd(Vec3 const& nA, Vec3 const& pA, float rA, Vec3 const& nB, Vec3 const& pB,
	float rB, Vec3& v3Point, Vec3& v3Normal)
{
	// Inward axes of facing ends run against each other, so a clearly positive product means both
	// ends look the same way.
	if (nA.Dot(nB) > 0.1f)
		return -1.0f;
	Vec3 l = nA.Cross(nB);
	float fLength = l.Length();
	if (fLength < 1e-9f)
		return -1.0f;
	Vec3 lu = l / fLength;
	// A point on both end planes; they meet in the line X0 + mu lu.
	Vec3 X0 = pA - nA.Cross(lu) * ((pB - pA).Dot(nB) / fLength);

	// The chord each disc cuts from that line.
	auto Chord = [&](Vec3 const& p, float r, float& fLow, float& fHigh) {
		float fMu = (p - X0).Dot(lu);
		float fDistanceSqrd = (p - X0).LengthSqrd() - fMu * fMu;
		if (fDistanceSqrd > r * r)
			return false;
		float fHalf = std::sqrt(r * r - fDistanceSqrd);
		fLow = fMu - fHalf;
		fHigh = fMu + fHalf;
		return true;
	};
	float fLowA, fHighA, fLowB, fHighB;
	if (!Chord(pA, rA, fLowA, fHighA) || !Chord(pB, rB, fLowB, fHighB))
		return -1.0f;
	if (!(fLowB < fHighA && fHighB > fLowA))
		return -1.0f;
	float fLow = fLowA > fLowB ? fLowA : fLowB;
	float fHigh = fHighA < fHighB ? fHighA : fHighB;
	// The middle of the stretch both chords share, so M lies in both discs.
	Vec3 M = X0 + lu * ((fLow + fHigh) * 0.5f);

	// Each disc's rim point deepest inside the other cylinder, across the common chord.
	auto Deepest = [&](Vec3 const& nOwn, Vec3 const& pOwn, float rOwn, Vec3 const& nOther, Vec3 const& pOther,
					   float rOther, Vec3& v3Deepest, float& fDepth) {
		// u lies in the disc's own plane, square to the common line, and is turned to lead into
		// the other cylinder. The walk along it ends at the rim or, if sooner, at the other
		// cylinder's side.
		Vec3 u = lu.Cross(nOwn);
		if (u.Dot(nOther) < 0.0f)
			u = -u;
		float fSigma = u.Dot(pOwn - M);
		float fDistanceSqrd = (pOwn - M).LengthSqrd() - fSigma * fSigma;
		if (fDistanceSqrd > rOwn * rOwn)
			return false;
		v3Deepest = M + u * (fSigma + std::sqrt(rOwn * rOwn - fDistanceSqrd));
		TestCylinderAgainstCylinder_ClipLineToCylinder(M, v3Deepest, u, pOther, nOther, rOther);
		fDepth = (v3Deepest - pOther).Dot(nOther);
		return true;
	};
	Vec3 PA, PB;
	float fDepthA = 0.0f, fDepthB = 0.0f;
	bool bA = Deepest(nA, pA, rA, nB, pB, rB, PA, fDepthA);
	bool bB = Deepest(nB, pB, rB, nA, pA, rA, PB, fDepthB);
	// The two rim points offer different ways out and the shallower is taken, A's on a tie. Depths
	// 0.3 for A and 0.1 for B report B's point with normal nA.
	if (bA && (!bB || fDepthA <= fDepthB))
	{
		v3Point = PA;
		v3Normal = -nB;
		return fDepthA;
	}
	if (!bB)
		return -1.0f;
	v3Point = PB;
	v3Normal = nA;
	return fDepthB;
}

float TestCylinderAgainstCylinder_EndVsMiddle(Vec3 const& nE, Vec3 const& pE, float rE, Vec3 const& nS,
	Vec3 const& s0, Vec3 const& s1, float rS, Vec3& v3Point, Vec3& v3Normal)
{
	// The radius of the end disc that points towards the side's axis.
	Vec3 v = s1 - pE;
	// Taking out both axis parts leaves the way across the disc towards the side's axis. If almost
	// nothing is left, e is zero, f0 equals f1 and the function returns -1 below.
	v -= nS * v.Dot(nS);
	v -= nE * v.Dot(nE);
	float fLength = v.Length();
	Vec3 e = fLength >= 1e-4f ? v * (rE / fLength) : k_v3Zero;

	// The point of that diameter nearest the side's axis line.
	Vec3 dS = s1 - s0;
	Vec3 N = e.Cross(dS).Cross(dS);
	float f0 = N.Dot(pE - s0);
	float f1 = N.Dot(pE + e - s0);
	if (std::fabs(f1 - f0) < 1e-4f)
		return -1.0f;
	float fTau = f0 / (f0 - f1);
	// -1 and 1 are the two rim ends of the diameter, so X stays on the disc.
	fTau = fTau < -1.0f ? -1.0f : (fTau > 1.0f ? 1.0f : fTau);
	Vec3 X = pE + e * fTau;

	float fAxisSqrd = dS.LengthSqrd();
	if (fAxisSqrd < 1e-4f)
		return -1.0f;
	float fMu = (X - s0).Dot(dS) / fAxisSqrd;
	if (!(fMu >= 0.0f && fMu <= 1.0f))
		return -1.0f;
	Vec3 Q = s0 + dS * fMu;
	float fDistance = (X - Q).Length();
	if (fDistance > rS || fDistance < 1e-5f)
		return -1.0f;

	Vec3 n = (X - Q) / fDistance;
	float fDepth;
	// n is square to the side's axis, so s1 serves as well as any point on it. When X and the
	// end's centre are on opposite sides of the axis, the way out is the longer one: radius 1 and
	// distance 0.2 give 1.2 instead of 0.8, with n reversed.
	if ((pE - s1).Dot(n) >= 0.0f)
		fDepth = rS - fDistance;
	else
	{
		fDepth = rS + fDistance;
		n = -n;
	}
	if (nE.Dot(n) < 0.0f || fDepth <= 0.0f)
		return -1.0f;

	// Near the side's own ends, pushing out through that end is shorter.
	Vec3 v3Best = n;
	float fBest = fDepth;
	// When the end's axis is almost square to the side's, both this block and the next are
	// entered, but their sign tests on X - pE exclude each other, so at most one replaces the
	// normal.
	if (nE.Dot(nS) < 0.1f)
	{
		float fCap = (X - s0).Dot(nS);
		if (fCap < fBest && (X - pE).Dot(nS) > 0.0f)
		{
			v3Best = -nS;
			fBest = fCap;
		}
	}
	if (nE.Dot(nS) > -0.1f)
	{
		float fCap = (s1 - X).Dot(nS);
		if (fCap < fBest && (X - pE).Dot(nS) < 0.0f)
		{
			v3Best = nS;
			fBest = fCap;
		}
	}
	v3Point = X;
	v3Normal = v3Best;
	return fBest;
}

void TestCylinderAgainstCylinder_EndVsEndCloseToParallel(Vec3 const& pA, Vec3 const& nA, float rA, Vec3 const& pB,
	Vec3 const& nB, float rB, CollisionCallData* pData)
{
	// B's end centre carried along A's axis into A's end plane.
	Vec3 P = pB + nA * (pA - pB).Dot(nA);
	Vec3 v3Delta = P - pA;
	float d = v3Delta.Length();
	bool bBig = rA >= rB;
	Vec3 points[4];
	if (d >= 1e-4f)
	{
		Vec3 u = v3Delta / d;
		Vec3 w = u.Cross(nA);
		// Where the two rims cross, measured from pA along u.
		float x = (d * d + rA * rA - rB * rB) / (2.0f * d);
		// The near and far points bound the overlap of the discs along u. With rA = 2, rB = 1 and
		// d = 0.5 they lie at -0.5 and 1.5 from pA, both on B's rim.
		bool bAInB = rB - d > rA;
		bool bBOut = d + rB > rA;
		Vec3 v3Near = bAInB ? pA - u * rA : P - u * rB;
		Vec3 v3Far = !bBOut ? P + u * rB : pA + u * rA;
		// Here the rims do not cross between the centres, so the sideways pair comes from the
		// smaller disc's full width.
		if (x <= 0.0f || x >= d)
		{
			points[0] = v3Near;
			points[1] = v3Far;
			points[2] = bBig ? P + w * rB : pA + w * rA;
			points[3] = bBig ? P - w * rB : pA - w * rA;
		}
		else
		{
			// A crossing line between the centres but past A's rim means the discs lie apart.
			if (rA * rA < x * x)
				return;
			float k = std::sqrt(rA * rA - x * x);
			// For rA = rB = d = 1 the rims cross at x = 0.5, 0.866 to each side, with the near and
			// far points at 0 and 1.
			points[0] = pA + u * x + w * k;
			points[1] = pA + u * x - w * k;
			points[2] = v3Near;
			points[3] = v3Far;
		}
	}
	else
	{
		// With the centres together any direction in the plane serves. The choice keeps t at least
		// about 0.7 long for a unit nA, so it can be normalised.
		Vec3 t = std::fabs(nA.x) >= 0.707f ? Vec3(-nA.z, 0.0f, nA.x) : Vec3(0.0f, nA.z, -nA.y);
		Vec3 e = t.GetNormalised();
		Vec3 f = e.Cross(nA);
		Vec3 v3Centre = bBig ? P : pA;
		float r = bBig ? rB : rA;
		points[0] = v3Centre + e * r;
		points[1] = v3Centre - e * r;
		points[2] = v3Centre + f * r;
		points[3] = v3Centre - f * r;
	}
	for (Vec3 const& v3Point : points)
	{
		// Depth is measured along B's inward axis, so on tilted ends each point gets its own, and
		// points not past B's end are skipped.
		float fDepth = (v3Point - pB).Dot(nB);
		if (fDepth > 0.0f && !CollisionShared_NewContact(pData, v3Point, nA, fDepth, 0.0f))
			return;
	}
}

void TestCylinderAgainstCylinder_CylinderEndMovementVsCylinder(Vec3 const& eS, Vec3 const& eE, Vec3 const& o0,
	Vec3 const& o1, Vec3 const& nO, Vec3 const& nE, float rE, float rO, float fSign, bool bTestEnds,
	CollisionCallData* pData)
{
	Vec3 p, q;
	Geometry::FindClosestPointOnLineToLine(eS, eE, o0, o1, p, q);
	Vec3 w = p - q;
	float D = w.Length();

	// The rim point that leads towards the other axis is the one swept.
	Vec3 S = eS, E = eE;
	bool bCentreOnly = false;
	if (D < 1e-4f)
	{
		// The path meets the axis, so w has no direction and one is made from axis and path, or
		// from axis and end normal when those two are parallel. If that fails as well, the end's
		// centre is swept.
		D = 0.0f;
		w = (o1 - o0).Cross(eE - eS);
		if (w.Length() < 1e-8f)
		{
			w = (o1 - o0).Cross(nE);
			bCentreOnly = w.Length() < 1e-8f;
		}
	}
	if (!bCentreOnly)
	{
		float fW = w.Length();
		if (fW < 1e-4f)
			return;
		Vec3 k1 = nE.Cross(w);
		Vec3 k2 = nE.Cross(k1);
		float fK2 = k2.Length();
		if (fK2 < 1e-8f)
			return;
		Vec3 k2u = k2 / fK2;
		float fKappa = -(w / fW).Dot(k2u);
		Vec3 vu = k1.GetNormalised();
		if ((eE - eS).Dot(vu) < 0.0f)
			vu = -vu;
		float fRho, fSide;
		if (rE * fKappa <= D)
		{
			fRho = rE;
			fSide = 0.0f;
		}
		else
		{
			// The full radius would overshoot, so the step towards the axis stops level with it
			// and the rest goes sideways, on the side the end moves to. With rE = 1, fKappa = 1
			// and D = 0.6 the parts are 0.6 and 0.8.
			fRho = D / fKappa;
			fSide = std::sqrt(rE * rE - fRho * fRho);
		}
		Vec3 o = k2u * fRho + vu * fSide;
		S = eS + o;
		E = eE + o;
	}

	if (bTestEnds)
	{
		// nO points outwards at o1, so entering there goes from plus to minus; at o0 it points
		// inwards and the signs swap.
		float h0 = (S - o1).Dot(nO);
		float h1 = (E - o1).Dot(nO);
		if (h0 > 1e-4f && h1 < -1e-4f)
		{
			float t = h0 / (h0 - h1);
			Vec3 X = S + (E - S) * t;
			if ((X - o1).LengthSqrd() < rO * rO)
			{
				CollisionShared_NewContact(pData, X, nO * fSign, 0.0f, t);
				return;
			}
		}
		h0 = (S - o0).Dot(nO);
		h1 = (E - o0).Dot(nO);
		if (h0 < -1e-4f && h1 > 1e-4f)
		{
			// Both terms are negative here and the quotient still comes out right: -1 and 3 give t
			// = 0.25.
			float t = h0 / (h0 - h1);
			Vec3 X = S + (E - S) * t;
			if ((X - o0).LengthSqrd() < rO * rO)
			{
				CollisionShared_NewContact(pData, X, -nO * fSign, 0.0f, t);
				return;
			}
		}
	}

	float t;
	Vec3 v3OnAxis, n;
	// The chosen point is swept against the axis thickened by rO, and n * rO then carries the
	// contact from the axis out to the side.
	if (Geometry::TestSphereMovementAgainstLine(S, E, o0, o1, rO, t, v3OnAxis, n))
		CollisionShared_NewContact(pData, v3OnAxis + n * rO, n * fSign, 0.0f, t);
}

namespace
{

// The stacked-ends case of nearly parallel axes. False when it does not apply and the general tests
// should run.
bool TestCloseToParallel(bool bSameDirection, Vec3 const& a0, Vec3 const& a1, Vec3 const& aA, float rA, float LA,
	Vec3 const& b0, Vec3 const& b1, Vec3 const& aB, float rB, float LB, CollisionCallData* pData)
{
	// The ends that can face each other, with their inward axes.
	Vec3 const& b1st = bSameDirection ? b1 : b0;
	Vec3 const& b2nd = bSameDirection ? b0 : b1;
	Vec3 nB1st = bSameDirection ? -aB : aB;
	Vec3 nB2nd = -nB1st;

	// Ends with a gap between them, measured along both axes, are left to the general tests and so
	// to the sweep.
	bool bApart;
	if (bSameDirection)
		bApart = ((a0 - b1).Dot(aB) > 0.0f && (a0 - b1).Dot(aA) > 0.0f) ||
				 ((b0 - a1).Dot(aB) > 0.0f && (b0 - a1).Dot(aA) > 0.0f);
	else
		bApart = ((a0 - b0).Dot(aB) < 0.0f && (a0 - b0).Dot(aA) > 0.0f) ||
				 ((b1 - a1).Dot(aB) < 0.0f && (b1 - a1).Dot(aA) > 0.0f);
	if (bApart)
		return false;

	float fFirst = 0.0f, fSecond = 0.0f;
	bool bFirst = FacingOverlap(a0, aA, rA, LA, b1st, nB1st, rB, LB, fFirst);
	bool bSecond = FacingOverlap(a1, -aA, rA, LA, b2nd, nB2nd, rB, LB, fSecond);
	if (!bFirst && !bSecond)
		return false;
	// The pair with the smaller overlap (the larger value) is the one really touching.
	if (bFirst && (!bSecond || fSecond < fFirst))
		TestCylinderAgainstCylinder_EndVsEndCloseToParallel(a0, aA, rA, b1st, nB1st, rB, pData);
	else
		TestCylinderAgainstCylinder_EndVsEndCloseToParallel(a1, -aA, rA, b2nd, nB2nd, rB, pData);
	// True ends the caller's work, the sweep included, however many contacts came out.
	return true;
}

} // namespace

void TestCylinderAgainstCylinder(MFrame const& start, MFrame const& end, CollisionCallData* pData)
{
	auto const* pA = static_cast<CollisionObjectCylinder const*>(pData->pCollisionObjectA);
	auto const* pB = static_cast<CollisionObjectCylinder const*>(pData->pCollisionObjectB);
	if (!pA->IsValid() || !pB->IsValid())
		return;

	float rA = pA->fRadius;
	float rB = pB->fRadius;
	Vec3 a0 = start.Transform(pA->v3PointA);
	Vec3 a1 = start.Transform(pA->v3PointB);
	Vec3 a0End = end.Transform(pA->v3PointA);
	Vec3 a1End = end.Transform(pA->v3PointB);
	float LA = (a1 - a0).Length();
	Vec3 aA = (a1 - a0) / LA;
	Vec3 b0 = pB->v3PointA;
	Vec3 b1 = pB->v3PointB;
	float LB = (b1 - b0).Length();
	Vec3 aB = (b1 - b0) / LB;
	float fCos = aA.Dot(aB);

	if ((fCos > k_fCloseToParallelCos || fCos < -k_fCloseToParallelCos) &&
		TestCloseToParallel(fCos > 0.0f, a0, a1, aA, rA, LA, b0, b1, aB, rB, LB, pData))
		return;

	bool bReported = false;
	Vec3 v3Point, v3Normal;
	struct EndPair
	{
		// Each end of A is paired with each end of B; the pairs that look the same way are turned
		// down inside the end test.
		Vec3 nA, pA, nB, pB;
	} const endPairs[4] = {{aA, a0, aB, b0}, {-aA, a1, -aB, b1}, {aA, a0, -aB, b1}, {-aA, a1, aB, b0}};
	for (EndPair const& pair : endPairs)
	{
		float fDepth = TestCylinderAgainstCylinder_EndVsEnd(pair.nA, pair.pA, rA, pair.nB, pair.pB, rB, v3Point,
			v3Normal);
		if (fDepth >= 0.0f)
		{
			if (!CollisionShared_NewContact(pData, v3Point, v3Normal, fDepth, 0.0f))
				return;
			bReported = true;
		}
	}

	// Each end against the other cylinder's side; the normal of B's ends is turned to point at A.
	struct EndSide
	{
		Vec3 nE, pE;
		float rE;
		Vec3 nS, s0, s1;
		float rS, fSign;
	} const endSides[4] = {{-aA, a1, rA, aB, b0, b1, rB, 1.0f}, {aA, a0, rA, aB, b0, b1, rB, 1.0f},
		{-aB, b1, rB, aA, a0, a1, rA, -1.0f}, {aB, b0, rB, aA, a0, a1, rA, -1.0f}};
	for (EndSide const& c : endSides)
	{
		float fDepth = TestCylinderAgainstCylinder_EndVsMiddle(c.nE, c.pE, c.rE, c.nS, c.s0, c.s1, c.rS, v3Point,
			v3Normal);
		if (fDepth >= 0.0f)
		{
			if (!CollisionShared_NewContact(pData, v3Point, v3Normal * c.fSign, fDepth, 0.0f))
				return;
			bReported = true;
		}
	}
	// A contact from either loop rules out the side-against-side test and the sweep.
	if (bReported)
		return;

	Vec3 p, q;
	if (Geometry::FindClosestPointOnLineToLineUnClamped(b0, b1, a0, a1, q, p))
	{
		Vec3 v = q - p;
		float d = v.Length();
		// rA = 1, rB = 0.5 and d = 1.2 give a depth of 0.3. Axes that meet leave no direction for
		// a normal and fall through to the sweep.
		float fDepth = (rB - d) + rA;
		if (d > 1e-4f && fDepth > 0.0f)
		{
			// On A's surface, facing B.
			Vec3 n = v / d;
			CollisionShared_NewContact(pData, q - n * rA, n, fDepth, 0.0f);
			return;
		}
	}
	if (!pData->bMoving)
		return;

	// B's ends where they get to relative to A, with A held at its start position.
	Vec3 b0Moved = start.Transform(end.InverseTransform(b0));
	Vec3 b1Moved = start.Transform(end.InverseTransform(b1));
	// These four sweeps do not exclude each other. For B's ends A is the cylinder at rest, so -1
	// turns their normals back to run from B to A.
	TestCylinderAgainstCylinder_CylinderEndMovementVsCylinder(a1, a1End, b0, b1, aB, aA, rA, rB, 1.0f, true, pData);
	TestCylinderAgainstCylinder_CylinderEndMovementVsCylinder(a0, a0End, b0, b1, aB, -aA, rA, rB, 1.0f, true, pData);
	TestCylinderAgainstCylinder_CylinderEndMovementVsCylinder(b1, b1Moved, a0, a1, aA, aB, rB, rA, -1.0f, true, pData);
	TestCylinderAgainstCylinder_CylinderEndMovementVsCylinder(b0, b0Moved, a0, a1, aA, -aB, rB, rA, -1.0f, true,
		pData);

	float t;
	// Adding the radii reduces side against side to A's bare axis moving against B's thickened
	// one.
	if (Geometry::TestLineMovementAgainstCapsule(a0, a1, a0End, a1End, b0, b1, rA + rB, t, v3Point, v3Normal))
		CollisionShared_NewContact(pData, v3Point, v3Normal, 0.0f, t);
}

} // namespace VL
