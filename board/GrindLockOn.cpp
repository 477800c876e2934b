/*
 * Locates the board's trucks and the grind edges near them, and trims velocities for grinding. The
 * classifier takes a truck's point, looks up the closest edge and compares the direction along it
 * with the truck's facing to choose a grind kind. It reads the current kind and step count from
 * the shared grind state, so a grind under way resists change, and writes the lean back there.
 */
#include "board/GrindLockOn.h"

#include <cmath>

#include "board/DurorTouch.h"
#include "board/DynamicObjectSkateboard.h"
#include "board/TrickState.h"
#include "engine/AABBTree.h"
#include "engine/Physics.h"
#include "engine/common/AABB.h"
#include "world/WorldQueries.h"

namespace
{

// Cosines of the straight-line limits of a truck grind: 15°, 10° and 5°.
constexpr float k_fCos15 = 0.9659256f;
constexpr float k_fCos10 = 0.98480755f;
constexpr float k_fCos5 = 0.9961946f;

bool AngledTruckGrind(int32_t eGrind)
{
	return (eGrind >= 9 && eGrind <= 12) || (eGrind >= 14 && eGrind <= 17);
}

}   // namespace

void GrindLockOn_LimitSpeed(VL::Vec3& v, float fSpeed)
{
	const float fNow = v.Length();
	if (fNow > fSpeed && fNow > 0.0f)
		v *= fSpeed / fNow;
}

bool GrindLockOn_FingerDown(const DurorTouch& touch)
{
	return touch.nTouch != -1 && touch.eKind != 0;
}

bool GrindLockOn_AnyFingerDown()
{
	return GrindLockOn_FingerDown(g_durorTouchPosFirst) || GrindLockOn_FingerDown(g_durorTouchPosSecond);
}

World::GrindEdge* GrindEdge_FindClosest(const World* pWorld, const VL::Vec3& v3Point, float fHalfSize, float fLimitSqrd)
{
	if (!pWorld || !pWorld->pGrindEdgeTree)
		return nullptr;
	ClosestEdgeQuery query;
	query.fBestDistance = fLimitSqrd;
	query.v3Point = v3Point;
	pWorld->ParseGrindEdges(VL::AABB(v3Point, VL::Vec3(fHalfSize, fHalfSize, fHalfSize)), FindClosestEdgeAABBTreeCallBack, &query);
	return query.pBestEdge;
}

VL::Vec3 Board_TruckPoint(const VL::DynamicObjectSkateboard& body, bool bBack)
{
	const int i = bBack ? 2 : 0;
	if (body.wheels.GetCount() < 4)
		return body.frame.v3Translation;
	return body.frame.Transform((body.wheels[i].v3Centre + body.wheels[i + 1].v3Centre) * 0.5f);
}

int FindFrontOrBackTruckGrind(bool bBack, VL::Vec3& v3TruckPoint)
{
	GrindState& grind = g_grindState;
	const VL::DynamicObjectSkateboard* pBody = g_pDynamicObjectSkateboard;
	if (!pBody)
		return 2;
	const VL::DynamicObjectSkateboard& body = *pBody;
	const VL::Mat33& R = body.frame.m33Rotation;
	const VL::Vec3 position = body.frame.v3Translation;
	const VL::Vec3& v = body.v3Velocity;
	v3TruckPoint = position;

	VL::Vec3 f = GrindLockOn_Level(R[2]);
	if (bBack)
		f = -f;
	VL::Vec3 t = GrindLockOn_Level(v);
	// Without level travel or facing there is no angle to classify, so kind 2 is returned and the
	// stored lean stays as it was.
	if (t.LengthSqrd() <= 0.0001f || f.LengthSqrd() <= 0.01f)
		return 2;
	f.Normalise();
	t.Normalise();
	VL::Vec3 u = v.GetNormalised();

	v3TruckPoint = Board_TruckPoint(body, bBack);
	grind.fLean = 0.0f;
	float fTau = 0.1f;
	const World::GrindEdge* pEdge = GrindEdge_FindClosest(g_pWorld, v3TruckPoint, 1.0f, 1.0f);
	if (pEdge && (pEdge->v3End - pEdge->v3Start).LengthSqrd() > 0.0001f)
	{
		// The edge replaces the velocity as the reference direction, flipped to run with the
		// travel so that the order of its ends does not matter here.
		VL::Vec3 e = (pEdge->v3End - pEdge->v3Start).GetNormalised();
		if (e.Dot(u) < 0.0f)
			e = -e;
		const VL::Vec3 eh = GrindLockOn_Level(e);
		if (eh.LengthSqrd() > 0.0001f)
		{
			t = eh.GetNormalised();
			u = e;
			if (pEdge->nType & k_nGrindEdgeLean)
			{
				const VL::Vec3 r = pEdge->v3Start - position;
				fTau = r.x * u.z - r.z * u.x > 0.0f ? 0.2f : 0.1f;
			}
		}
	}

	const int32_t eGrind = grind.eGrind;
	// The limit depends on the current kind, which stops flicker: at 7° off the line the cosine is
	// 0.9925, which passes the 10° limit but not the 5° one, so an angled grind stays angled.
	const float c = eGrind == 2 ? k_fCos15 : (AngledTruckGrind(eGrind) ? k_fCos5 : k_fCos10);
	const float a = t.Dot(f);
	const float s = t.x * f.z - t.z * f.x;
	const VL::Vec3 Xh = GrindLockOn_Level(R[0]);
	const float fXh = Xh.Length();
	// The length nears 0 when the board's X axis is vertical; the division is then avoided and
	// nFirst is taken without a tilt test.
	const bool bLevel = fXh <= 0.0001f;
	float m = bLevel ? 0.0f : R[2].Cross(u).Dot(Xh) / fXh;
	if (a >= 0.0f)
		m = -m;

	// Each pair: the kind when the board tilts past the threshold, and the other.
	int nFirst;
	int nSecond;
	int nKind = 0;
	if (a >= 0.0f && a > c)
		nKind = 13;
	else if (a < 0.0f && a < -c)
		nKind = 2;
	if (nKind == 0)
	{
		if (a >= 0.0f)
		{
			nFirst = s <= 0.0f ? 16 : 14;
			nSecond = s <= 0.0f ? 17 : 15;
		}
		else
		{
			nFirst = s <= 0.0f ? 12 : 9;
			nSecond = s <= 0.0f ? 11 : 10;
		}
		// From step 16 the threshold moves by 0.1 in favour of the current kind: 0.1 becomes 0.2
		// while in nSecond and 0 while in nFirst.
		if (grind.nSteps >= 16)
		{
			if (eGrind == nSecond)
				fTau += 0.1f;
			else if (eGrind == nFirst)
				fTau -= 0.1f;
		}
		nKind = bLevel || m > fTau ? nFirst : nSecond;
	}

	if (pEdge && (pEdge->nType & k_nGrindEdgeLean))
	{
		const VL::Vec3 e = pEdge->v3End - pEdge->v3Start;
		const VL::Vec3 r = position - v3TruckPoint;
		const bool bLeaning = nKind == 10 || nKind == 11 || nKind == 15 || nKind == 17;
		// The lean grows with the grind's steps: at step 50 it is 0.1 on the slow ramp and 0.5 on
		// the fast one, and both reach their cap at step 100.
		float fLean = r.x * e.z - r.z * e.x >= 0.0f || !bLeaning ? std::fmin(float(grind.nSteps) * 0.002f, 0.2f)
			: std::fmin(float(grind.nSteps) * 0.01f, 1.0f);
		if ((v3TruckPoint - position).Dot(e) < 0.0f)
			fLean = -fLean;
		if (bBack)
			fLean = -fLean;
		grind.fLean = fLean;
	}
	return nKind;
}

void GrindLockOn_LimitApproach(VL::Vec3& v, const VL::Vec3& P, const VL::Vec3& p0, const VL::Vec3& d,
	float fAllowance, float fGravityY)
{
	// The double cross product gives the part of v across the edge, reversed, so a below is minus
	// the approach speed. It vanishes when v runs along the edge.
	VL::Vec3 n = v.Cross(d).Cross(d);
	if (n.Length() <= 0.0001f)
		return;
	n.Normalise();
	float s = n.Dot(P - p0) + fAllowance;
	float a = n.Dot(v);
	// Slowing begins when the distance left is less than about half a second of travel, with a
	// gravity term for the vertical part.
	if (a < 0.0f && s < -0.5f * a + n.y * (0.5f - 0.125f * fGravityY))
	{
		v -= n * (0.2f * a);
		a *= 0.8f;
	}
	// The distance left becomes the speed that would use it up in one step: 0.1 gives 6, so an
	// approach of a = -8 is cut to -6.
	s *= 60.0f;
	if (s > 0.0f && a < 0.0f && a + s < 0.0f)
		v -= n * (a + s);
}

float GrindLockOn_GravityY()
{
	return VL::Physics::s_pPhysics ? VL::Physics::s_pPhysics->v3Gravity.y : -70.35487f;
}
