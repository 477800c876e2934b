/*
 * Nudges the board's velocity so that the touched deck point meets a nearby grind edge within the
 * next second. Both entry points start with SearchEdges, which resets two shared results and has
 * the edge tree hand nearby edges to the callback. The callback times the meeting in plan view
 * only, and Keep ranks it. Heights are compared afterwards, at the winning time and edge fraction,
 * to choose between lifting and pressing. If DoStompDown declares no stomp-down, it probes for
 * ground ahead instead.
 */
#include "game/control/StompDown.h"

#include <algorithm>
#include <cmath>

#include "board/DurorTouch.h"
#include "board/DynamicObjectSkateboard.h"
#include "board/GrindLockOn.h"
#include "board/TrickState.h"
#include "engine/Collision.h"
#include "engine/Physics.h"
#include "engine/common/AABB.h"
#include "game/camera/GameStepCamera.h"
#include "game/control/BoardControl.h"
#include "game/frame/Game.h"
#include "game/frame/Realism.h"
#include "world/WorldQueries.h"

// Rewritten by each search and shared by both entry points, so pointers into them hold only until
// the next one. A null pEdge means no hit.
StompDownHit g_grindEdgeCollisionResult;
StompDownHit g_grindEdgeCollisionResultB;

namespace
{

// Ground under the probe that the board should land flat on.
constexpr uint32_t k_nLandingSurfaces = 0x900;

float EdgeHeight(const World::GrindEdge& edge, float u)
{
	return edge.v3Start.y + (edge.v3End.y - edge.v3Start.y) * u;
}

// Plan-view side of Q to the edge line: positive on the side of (-d.z, d.x).
float Side(const World::GrindEdge& edge, const VL::Vec3& Q)
{
	return (Q.z - edge.v3Start.z) * (edge.v3End.x - edge.v3Start.x) - (Q.x - edge.v3Start.x) * (edge.v3End.z - edge.v3Start.z);
}

float PlanDot(const VL::Vec3& a, const VL::Vec3& b)
{
	return a.x * b.x + a.z * b.z;
}

// A tie with the best can still take second place; a tie with the second is dropped. With 0.6 and
// 0.8 stored, 0.4 leaves 0.4 and 0.6.
void Keep(const StompDownHit& hit)
{
	if (hit.fT < g_grindEdgeCollisionResult.fT)
	{
		g_grindEdgeCollisionResultB = g_grindEdgeCollisionResult;
		g_grindEdgeCollisionResult = hit;
	}
	else if (hit.fT < g_grindEdgeCollisionResultB.fT)
		g_grindEdgeCollisionResultB = hit;
}

void SearchEdges(DurorTouch& touch, const VL::AABB& box)
{
	// Cleared before the early return, so that without a world the callers see null edges and not
	// the previous hits.
	g_grindEdgeCollisionResult = StompDownHit();
	g_grindEdgeCollisionResultB = StompDownHit();
	if (!g_pWorld || !g_pWorld->pGrindEdgeTree)
		return;
	NearByGrindEdgesQuery query;
	query.pWorld = g_pWorld;
	query.pfnCallback = ForNearByGrindEdgesCallback;
	query.pUser = &touch;
	g_pWorld->ParseGrindEdges(box, GrindEdgesParseAABBTreeCallBack, &query);
}

// Pulls the horizontal velocity towards the edge's line by fGain of its across part.
void PullTowardsLine(VL::Vec3& v, const VL::Vec3& d, float fGain)
{
	const float fLengthSq = d.x * d.x + d.z * d.z;
	if (fLengthSq <= 0.0f)
		return;
	// Dividing by the squared length makes the gain independent of the edge's length. For d = (2,
	// 0), v.z = 10 and gain 0.07, e is 5 and v.z drops by 0.7 to 9.3; v.x stays.
	const float e = (d.x * v.z - d.z * v.x) / fLengthSq;
	v.x += fGain * d.z * e;
	v.z -= fGain * d.x * e;
}

// Looks for ground along the fall of the next two seconds from the finger's point; a landing
// surface ahead tilts the board's ground normal towards it.
void ProbeGroundAhead(VL::DynamicObjectSkateboard& body, const DurorTouch& touch, float G)
{
	VL::Physics* pWorld = VL::Physics::s_pPhysics;
	if (!pWorld)
		return;
	VL::Vec3 p = body.frame.Transform(touch.v3DeckPoint);
	const VL::Vec3& v = body.v3Velocity;
	for (int i = 0; i < 8; ++i)
	{
		const float t = 0.25f + 0.2f * float(i);
		const VL::Vec3 q = p + v * t + VL::Vec3(0.0f, G * t * t, 0.0f);
		VL::Collision result;
		BoardControl_ClearLineResult(result, (q - p).Length());
		pWorld->TestLineForCollision(p, q, result, 2);
		// The first hit ends the probe whatever its surface, since ground behind it cannot be
		// landed on first.
		if (result.nFlags & VL::k_nCollisionLineHit)
		{
			const uint32_t nSurfaces = uint32_t(result.nAttributeA) | uint32_t(result.nAttributeB);
			if (nSurfaces & k_nLandingSurfaces)
			{
				// A twentieth of the hit normal tilts the ground normal only slightly per call,
				// and y is then kept positive.
				VL::Vec3 n = (body.v3GroundNormal + result.v3Normal * 0.05f).GetNormalised();
				if (!(n.y > 0.0f))
					n.y = 0.001f;
				body.v3GroundNormal = n;
				body.v3LastGroundNormal = n;
				g_bFoundLandingAhead = true;
			}
			return;
		}
		p = q;
	}
}

}   // namespace

VL::Vec3 GetStompDownLockWorldSpacePositionOnDeck(DurorTouch* pTouch, World::GrindEdge* pEdge)
{
	const VL::DynamicObjectSkateboard* pBody = g_pDynamicObjectSkateboard;
	if (!pBody || !pTouch)
		return VL::Vec3();
	const VL::DynamicObjectSkateboard& body = *pBody;
	const float x = pTouch->v3DeckPoint.x;
	float y = pTouch->v3DeckPoint.y;
	float z = pTouch->v3DeckPoint.z;
	float xl = x;
	// Only the part beyond 0.5 shrinks, by a quarter: 0.9 becomes 0.8.
	if (x > 0.0f)
		xl = x + 0.25f * std::min(0.5f - x, 0.0f);
	else if (x < 0.0f)
		xl = x + 0.25f * std::max(-0.5f - x, 0.0f);
	if (!g_bPressedBoardTop || g_nPrimo != 0 || body.wheels.GetCount() < 4)
		return body.frame.Transform(VL::Vec3(xl, y, z));

	float k = 2.0f;
	y += 0.5f;
	if (pEdge && (pEdge->nType & k_nGrindEdgeRail))
	{
		y = 0.0f;
		k = 1.5f;
	}
	const float zf = 0.5f * (body.wheels[0].v3Centre.z + body.wheels[1].v3Centre.z);
	const float zr = 0.5f * (body.wheels[2].v3Centre.z + body.wheels[3].v3Centre.z);
	// Beyond a truck only a quarter of the overhang remains, so the lock point stays near the
	// wheels.
	if (z > zf)
		z = zf + 0.25f * (z - zf);
	else if (z < zr)
		z = zr + 0.25f * (z - zr);
	if (pEdge)
	{
		const VL::Vec3& Z = body.frame.m33Rotation[2];
		const float dx = pEdge->v3End.x - pEdge->v3Start.x;
		const float dz = pEdge->v3End.z - pEdge->v3Start.z;
		const float a = std::fabs(Z.x * -dz + Z.z * dx);
		const float b = std::fabs(Z.x * dx + Z.z * dz);
		// 0 across the edge, 1 along it; at a product this small one of the two is (nearly) zero.
		float fAlong;
		// Both products carry the edge's length, which the ratio cancels. The two formulas meet at
		// 0.5 when a equals b; a = 4, b = 1 gives 0.125, and the reverse 0.875.
		if (a * b <= 0.0001f)
			fAlong = b > a ? 1.0f : 0.0f;
		else
			fAlong = b <= a ? 0.5f * b / a : 1.0f - 0.5f * a / b;
		// Full within half a unit of the truck, fading to zero at one unit.
		const float tf = std::clamp(2.0f - 2.0f * std::fabs(zf - z), 0.0f, 1.0f);
		const float tr = std::clamp(2.0f - 2.0f * std::fabs(zr - z), 0.0f, 1.0f);
		float tt = tf + tr;
		// Between the trucks, an edge running along the board moves tt towards 1, starting at
		// fAlong 0.7 and complete at 0.8.
		if (zr < z && z < zf)
			tt += (1.0f - tt) * std::clamp(10.0f * fAlong - 7.0f, 0.0f, 1.0f);
		y -= tt * fAlong * k;
	}
	return body.frame.Transform(VL::Vec3(xl, y, z));
}

void ForNearByGrindEdgesCallback(World::GrindEdge* pEdge, void* pUser)
{
	const VL::DynamicObjectSkateboard* pBody = g_pDynamicObjectSkateboard;
	if (!pBody)
		return;
	const World::GrindEdge& edge = *pEdge;
	// Computed anew for each edge, because the lock point depends on the edge's type and
	// direction.
	const VL::Vec3 P = GetStompDownLockWorldSpacePositionOnDeck(static_cast<DurorTouch*>(pUser), pEdge);
	const VL::Vec3 v(pBody->v3Velocity.x, 0.0f, pBody->v3Velocity.z);
	const VL::Vec3 s(edge.v3Start.x, 0.0f, edge.v3Start.z);
	const VL::Vec3 e(edge.v3End.x, 0.0f, edge.v3End.z);
	const VL::Vec3 Pp(P.x, 0.0f, P.z);

	StompDownHit hit;
	hit.pEdge = pEdge;
	const float fSpeedSq = v.LengthSqrd();
	if (fSpeedSq > 0.001f)
	{
		// Time of closest approach to the start point, accepted if the path then passes within 0.5
		// units of it.
		const float t1 = (s - Pp).Dot(v) / fSpeedSq;
		if (t1 > 0.0f && t1 < 1.0f && (Pp + v * t1 - s).LengthSqrd() < 0.25f)
		{
			hit.fT = t1;
			hit.fU = 0.0f;
		}
		const float t2 = (e - Pp).Dot(v) / fSpeedSq;
		if (t2 > 0.0f && t2 < 1.0f && t2 < hit.fT && (Pp + v * t2 - e).LengthSqrd() < 0.25f)
		{
			hit.fT = t2;
			hit.fU = 1.0f;
		}
	}
	const VL::Vec3 d = e - s;
	const float fLengthSq = d.LengthSqrd();
	if (fLengthSq > 0.001f && hit.fT > 0.0f)
	{
		// A point already within 0.5 units of the edge counts as met now, which beats any later
		// end-point hit.
		const float u0 = (Pp - s).Dot(d) / fLengthSq;
		if (u0 > 0.0f && u0 < 1.0f && (Pp - (s + d * u0)).LengthSqrd() < 0.25f)
		{
			hit.fT = 0.0f;
			hit.fU = u0;
		}
	}
	const float fSideP = Side(edge, Pp);
	const float fSideEnd = Side(edge, Pp + v);
	// Only crossings from the negative to the positive side count. Sides of -2 and 6 give t3 =
	// 0.25; moving further away, -2 to -4, gives -1 and is rejected.
	if (fSideP <= 0.0f && std::fabs(fSideEnd - fSideP) >= 0.0001f)
	{
		const float t3 = fSideP / (fSideP - fSideEnd);
		if (t3 >= 0.0f && t3 <= 1.0f && t3 <= hit.fT)
		{
			const VL::Vec3 K = Pp + v * t3;
			const float fDenominator = (s - e).Dot(d);
			if (std::fabs(fDenominator) >= 0.0001f)
			{
				const float u3 = (s - K).Dot(d) / fDenominator;
				if (u3 >= 0.0f && u3 <= 1.0f)
				{
					hit.fT = t3;
					hit.fU = u3;
				}
			}
		}
	}
	if (hit.fT < 1.0f)
		Keep(hit);
}

void Game::DoStompDown(DurorTouch* pTouch)
{
	g_bStompDown = false;
	g_fStompDownHeightDifference = 0.0f;
	VL::DynamicObjectSkateboard* pBody = g_pDynamicObjectSkateboard;
	if (!pBody || !pTouch)
		return;
	VL::DynamicObjectSkateboard& body = *pBody;
	VL::Vec3 v = body.v3Velocity;
	const VL::Vec3 c = body.frame.v3Translation;
	const VL::Vec3 v3Widen(5.0f, 20.0f, 5.0f);
	SearchEdges(*pTouch, VL::AABB::FromMinMax(VL::Min(c, c + v) - v3Widen, VL::Max(c, c + v) + v3Widen));

	StompDownHit* pBest = &g_grindEdgeCollisionResult;
	const float G = GrindLockOn_GravityY();
	VL::Vec3 L = GetStompDownLockWorldSpacePositionOnDeck(pTouch, pBest->pEdge);
	if (pBest->pEdge && g_grindEdgeCollisionResultB.pEdge)
	{
		// A higher edge behind the first is taken when the board clears the first and still meets it.
		StompDownHit& second = g_grindEdgeCollisionResultB;
		const VL::Vec3 L2 = GetStompDownLockWorldSpacePositionOnDeck(pTouch, second.pEdge);
		const float yb = EdgeHeight(*second.pEdge, second.fU);
		const float tA = pBest->fT;
		const float tB = second.fT;
		const float fPlanSpeed = std::sqrt(v.x * v.x + v.z * v.z);
		// The lock height slides from L.y to L2.y in proportion to tB, and must exceed yb under
		// slightly weakened gravity. The second edge must also rise steeply: with 1 unit of plan
		// distance between the hits, by more than 0.9.
		if ((yb - L.y) + tB * (-0.4f * G * tB - 0.1f + L.y - (L2.y + v.y)) < 0.0f
			&& yb > EdgeHeight(*pBest->pEdge, pBest->fU) + 0.1f + 0.8f * (tB - tA) * fPlanSpeed)
		{
			pBest = &second;
			L = L2;
		}
	}

	const bool bFree = g_grindState.eGrind == 0 && !g_realism.bRealistic;
	if (const World::GrindEdge* pEdge = pBest->pEdge)
	{
		body.v3GroundNormal = VL::Vec3(0.0f, 1.0f, 0.0f);
		body.v3LastGroundNormal = VL::Vec3(0.0f, 1.0f, 0.0f);
		const float t = pBest->fT;
		const float ye = EdgeHeight(*pEdge, pBest->fU);
		const float yp = L.y + v.y * t + 0.5f * G * t * t;
		const VL::Vec3 d(pEdge->v3End.x - pEdge->v3Start.x, 0.0f, pEdge->v3End.z - pEdge->v3Start.z);
		const float fAcross = PlanDot(v, VL::Vec3(-d.z, 0.0f, d.x));
		const float fAlong = std::fabs(PlanDot(v, d));
		// Both values are scaled by the edge's length, hence the length in the limit: the across
		// speed must stay below 30 unless the board moves mostly along the edge.
		if (fAcross > 0.0f && (fAcross * fAcross < 900.0f * d.LengthSqrd() || fAlong > fAcross))
		{
			if (bFree)
			{
				g_bStompDown = true;
				g_fStompDownHeightDifference = yp - ye;
				g_v3StompDownGrindEdgeNormal = VL::Vec3(-d.z, 0.0f, d.x);
			}
			const bool bRail = pEdge->nType & k_nGrindEdgeRail;
			float m = bRail ? 2.0f : 1.5f;
			if (bFree && v.y > 0.0f)
				m += 0.1f * v.y;
			// Measured before v.y changes, because the limiter below needs the speed from before
			// the assist.
			const float fSpeed = v.Length();
			if (yp <= ye)
				v.y += bRail ? 0.5f : 0.3f;
			else if (yp - (bRail ? 2700.0f : 45.0f) * m * t * t < ye)
			{
				if (bRail)
					PullTowardsLine(v, d, 0.07f);
				// The gap divided by the time is the speed that closes it on arrival, capped at m.
				// With m = 1.5 and t = 0.1, a gap of 0.1 takes off about 0.91, and one of 0.3 the
				// full 1.5.
				v.y -= std::min(m, (yp - ye) / (t + 0.01f));
			}
			if (!bRail)
				GrindLockOn_LimitSpeed(v, fSpeed);
			body.v3Velocity = v;
		}
	}

	g_bFoundLandingAhead = false;
	// Runs after the velocity is stored, so the probe follows the adjusted path.
	if (!g_bStompDown)
		ProbeGroundAhead(body, *pTouch, G);
}

void BoardControl_CancelledEdgeAssist(DurorTouch& First)
{
	VL::DynamicObjectSkateboard* pBody = g_pDynamicObjectSkateboard;
	if (!pBody)
		return;
	VL::DynamicObjectSkateboard& body = *pBody;
	SearchEdges(First, VL::AABB(body.frame.v3Translation, VL::Vec3(5.0f, 20.0f, 5.0f)));
	// Only the earliest hit counts: if it is no rail, a rail in second place is ignored.
	const StompDownHit& best = g_grindEdgeCollisionResult;
	if (!best.pEdge || !(best.pEdge->nType & k_nGrindEdgeRail))
		return;
	body.v3GroundNormal = VL::Vec3(0.0f, 1.0f, 0.0f);
	body.v3LastGroundNormal = VL::Vec3(0.0f, 1.0f, 0.0f);
	const float G = GrindLockOn_GravityY();
	const float t = best.fT;
	const float ye = EdgeHeight(*best.pEdge, best.fU);
	const float yf = body.frame.Transform(First.v3DeckPoint).y;
	VL::Vec3 v = body.v3Velocity;
	// Unlike DoStompDown, this estimate leaves out v.y and uses the finger's unadjusted deck
	// point.
	if (yf + 0.5f * G * t * t <= ye)
		v.y += 0.3f;
	else
	{
		const VL::Vec3 d(best.pEdge->v3End.x - best.pEdge->v3Start.x, 0.0f, best.pEdge->v3End.z - best.pEdge->v3Start.z);
		PullTowardsLine(v, d, 0.075f);
		v.y -= 1.5f;
		// Any climb left after the press is damped too: 4 becomes 2.5, then 2.25.
		if (v.y > 0.0f)
			v.y *= 0.9f;
	}
	body.v3Velocity = v;
}
