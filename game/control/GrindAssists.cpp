/*
 * Steers the global skateboard body from the contact records, the grind state and the edge nearest
 * a finger's point on the deck. The lock-on, coping pull and kick-out write the body's velocity
 * themselves, while the edge hold and the primo balance hand back spin for their caller to use.
 * The edge hold also moves the touch's deck point and sums its drag in fCopingPush, which the rail
 * steering of UpdateGrind reads. Hold and balance share g_nPrimo, and either can end the balance.
 */
#include <algorithm>
#include <cmath>

#include "board/BoardContactRecords.h"
#include "board/DurorTouch.h"
#include "board/DynamicObjectSkateboard.h"
#include "board/GrindEdgeCrossing.h"
#include "board/GrindLockOn.h"
#include "board/TrickState.h"
#include "game/camera/GameStepCamera.h"
#include "game/control/BoardControl.h"
#include "game/control/BoardControlShared.h"
#include "game/control/BoardHooks.h"
#include "game/control/ContactScan.h"
#include "game/control/GSensor.h"
#include "game/frame/Game.h"
#include "game/frame/GameStep.h"
#include "game/frame/OptionsFile.h"
#include "game/frame/Realism.h"

// The fingers' grind assists: a finger near a lip or rail steers the board onto it, holds it there
// without throwing it off, balances it on its side rail, and pops it off again.

namespace
{

// Surfaces under a wheel that make a lip the lock-on may take from the ground.
constexpr uint32_t k_nCopingSurface = 0x1000;
// Deck-end contacts that keep a ledge slide from rolling with the finger.
constexpr uint32_t k_nSlideSurfaces = 0x26000;

bool StraightTruckGrind(int32_t eGrind)
{
	return eGrind == 1 || eGrind == 2 || eGrind == 13;
}

bool AngledTruckGrind(int32_t eGrind)
{
	return (eGrind >= 9 && eGrind <= 12) || (eGrind >= 14 && eGrind <= 17);
}

bool TruckGrind(int32_t eGrind)
{
	return StraightTruckGrind(eGrind) || AngledTruckGrind(eGrind);
}

float PressSide()
{
	return g_bPressedBoardTop ? 1.0f : -1.0f;
}

// Primo ends: the finger goes on as a deck finger pressed from the side now facing the camera.
void EndPrimo(DurorTouch& touch, float c)
{
	g_bPressedBoardTop = c > 0.0f;
	touch.v3DeckPoint.x = 0.0f;
	g_nPrimo = 0;
}

}   // namespace

void DoLipGrindLockOn(DurorTouch* pTouch, float)
{
	VL::DynamicObjectSkateboard* pBody = g_pDynamicObjectSkateboard;
	if (!pBody || !pTouch)
		return;
	VL::DynamicObjectSkateboard& body = *pBody;
	const bool bVert = g_bVertHit;
	if (!bVert)
	{
		bool bOnLip = false;
		for (int nPart = k_nBoardPartWheel0; nPart < k_nBoardPartWheel0 + 4; ++nPart)
			bOnLip = bOnLip || (g_pnCollided[nPart] & k_nCopingSurface);
		if (!bOnLip)
			return;
	}
	const VL::Vec3 P = body.frame.Transform(pTouch->v3DeckPoint);
	const World::GrindEdge* pEdge = GrindEdge_FindClosest(g_pWorld, P, 5.0f, 25.0f);
	if (!pEdge || !(pEdge->nType & k_nGrindEdgeLockable))
		return;
	VL::Vec3 v = body.v3Velocity;
	if (v.y <= -10.0f)
		return;
	const VL::Vec3 p0 = pEdge->v3Start;
	const VL::Vec3 p1 = pEdge->v3End;
	const VL::Vec3 d = (p1 - p0).GetNormalised();
	const VL::Vec3 h = GrindLockOn_Level(d).GetNormalised();
	if (d.IsZero() || h.IsZero())
		return;
	const VL::Vec3 q(-h.z, 0.0f, h.x);
	const VL::Vec3 vA = v - q * v.Dot(q);
	const float fAlong = d.Dot(vA) * d.Dot(vA);
	const float fHeight = P.y - p1.y;
	float k = (bVert ? 0.5f : 0.75f) * body.fSteerInput;
	if (body.frame.m33Rotation[2].Dot(v) > 0.0f)
		k = -k;
	if (v.Dot(p1 - p0) < 0.0f)
		k = -k;
	const float fCone = std::max(0.75f + k, 0.0f);
	// Passing this means the angle between the edge and the velocity without its q part has a
	// cosine above fCone. With no steer input that is 0.75, about 41 degrees; on the ground an
	// input of 0.2 makes it 0.9 or 0.6.
	const float fThreshold = fCone * fCone * vA.LengthSqrd();
	const int32_t nFrames = pTouch->nFrames;
	const float G = GrindLockOn_GravityY();

	if (!bVert)
	{
		// A touch of 15 frames or fewer locks on at any height and angle; an older one must be
		// less than 10 above the edge's end and inside the cone.
		if (!((fHeight < 10.0f && fAlong > fThreshold) || nFrames <= 15))
			return;
		GrindLockOn_LimitApproach(v, P, p0, d, 3.0f, G);
		body.v3Velocity = v;
		return;
	}

	// A vert flight that no longer follows the edge ends here, whether or not it is still pulled.
	const bool bFlightOver = nFrames >= 16 && (fAlong < 0.9f * fThreshold || fHeight > 10.0f);
	// The pull stops at the threshold, but the flight ends only below 0.9 of it. A step between
	// the two leaves g_bVertHit set, so a later one can pull again.
	if (nFrames > 15 && (fHeight >= 10.0f || fAlong <= fThreshold))
	{
		if (bFlightOver)
			g_bVertHit = false;
		return;
	}
	const float fSpeed = v.Length();
	GrindLockOn_LimitApproach(v, P, p0, d, 2.0f, G);
	// The sideways gap to the edge becomes speed: a board 2 short of it along q gains 2.4. After
	// 15 frames this needs a vertical speed under 20.
	if (nFrames < 16 || std::fabs(v.y) < 20.0f)
		v += q * ((p0 - body.frame.v3Translation).Dot(q) + 0.4f);
	if (!g_bCheatGlitches)
		GrindLockOn_LimitSpeed(v, fSpeed);
	body.v3Velocity = v;
	if (bFlightOver)
		g_bVertHit = false;
}

void DoCopingPull(DurorTouch* pTouch, bool bCancelledGesture)
{
	VL::DynamicObjectSkateboard* pBody = g_pDynamicObjectSkateboard;
	if (!pBody || !pTouch)
		return;
	VL::DynamicObjectSkateboard& body = *pBody;
	const VL::Vec3 up(0.0f, 1.0f, 0.0f);
	const VL::Vec3 P = body.frame.Transform(pTouch->v3DeckPoint);
	const World::GrindEdge* pEdge = bCancelledGesture ? GrindEdge_FindClosest(g_pWorld, P, 4.0f, 16.0f)
		: GrindEdge_FindClosest(g_pWorld, P, 5.0f, 25.0f);
	if (bCancelledGesture && pEdge && !(pEdge->nType & k_nGrindEdgeLockable))
		pEdge = nullptr;
	if (!pEdge)
		return;
	body.v3GroundNormal = up;
	body.v3LastGroundNormal = up;
	const VL::Vec3 e = GrindLockOn_Level(pEdge->v3End - pEdge->v3Start).GetNormalised();
	const VL::Vec3& n = g_v3VertNormal;
	if (!(e.x * n.z - e.z * n.x < -0.8f))
		return;
	const VL::Vec3 q(-e.z, 0.0f, e.x);
	const float d = GrindLockOn_Level(P - pEdge->v3Start).Dot(q);
	// Pulls towards the edge's line, twice as hard from the negative side: d = -2 gives 0.5, d = 2
	// gives -0.25. The finger point's own speed across the edge then damps it.
	float c = d <= 0.0f ? -0.25f * d : -0.125f * d;
	const VL::Vec3 vp = body.v3Velocity + body.v3AngularVelocity.Cross(P - body.v3WorldCentreOfMass);
	c -= 0.2f * GrindLockOn_Level(vp).Dot(q);
	body.v3Velocity.x += c * q.x;
	body.v3Velocity.z += c * q.z;
}

// Builds the spin to keep and the spin to add. The result says only whether an edge lies in the
// finger's reach; both spins are filled in without one too.
bool BoardControl_GrindEdgeHold(DurorTouch& touch, float dx, float dy, VL::Vec3& v3DampedSpin, VL::Vec3& v3AddedSpin)
{
	v3AddedSpin = VL::Vec3();
	VL::DynamicObjectSkateboard* pBody = g_pDynamicObjectSkateboard;
	if (!pBody)
		return false;
	const VL::DynamicObjectSkateboard& body = *pBody;
	const VL::Mat33& M = body.frame.m33Rotation;
	const VL::Vec3& X = M[0];
	const VL::Vec3& Y = M[1];
	const VL::Vec3& Z = M[2];
	const VL::Vec3 R = BoardControl_CameraRow(0);
	const VL::Vec3 U = BoardControl_CameraRow(1);
	const VL::Vec3& w = body.v3AngularVelocity;
	const int32_t eGrind = g_grindState.eGrind;
	const bool bTailHeld = g_bCoapingGrindHackTail;
	const float z = touch.v3DeckPoint.z;
	float side = PressSide();

	bool bSeen = false;
	VL::Vec3 L;
	const World::GrindEdge* pEdge = GrindEdge_FindClosest(g_pWorld, body.frame.Transform(touch.v3DeckPoint), 4.0f, 16.0f);
	if (pEdge)
	{
		bSeen = true;
		const VL::Vec3 eh = GrindLockOn_Level(pEdge->v3End - pEdge->v3Start);
		float a = R.x * eh.x + R.z * eh.z;
		float b = U.x * eh.x + U.z * eh.z;
		const float fScreenSq = a * a + b * b;
		if (fScreenSq > 0.01f)
		{
			const float fScreen = std::sqrt(fScreenSq);
			a /= fScreen;
			b /= fScreen;
			// Full weight up to 3.5 from the deck's middle, half at 3.75 and none at 4, so a drag
			// at the very end does not count as a push across.
			const double fWeight = std::clamp((3.5 - std::fabs(double(z))) * 2.0 + 1.0, 0.0, 1.0);
			touch.fCopingPush += float(double(a * dy - b * dx) * fWeight);
		}
		const VL::Vec3 d = pEdge->v3End - pEdge->v3Start;
		// A vertical edge has no level direction to turn about.
		if (d.LengthSqrd() > 0.01f && GrindLockOn_Level(d).LengthSqrd() > 0.0001f)
		{
			const VL::Vec3 e = d.GetNormalised();
			// Zero for a level edge; a sloped one adds half the sine of its slope, 0.25 at 30
			// degrees.
			L = e.Cross(GrindLockOn_Level(e).GetNormalised()) * -0.5f;
		}
	}

	// 0 up to 2 from the middle, 0.5 at 2.75, 1 from 3.5 on. In the truck branch below, a finger
	// nearer an end turns the board more strongly.
	const float k = std::clamp((std::fabs(z) - 2.0f) * 0.6666667f, 0.0f, 1.0f);
	const float c = 0.8f - 0.7f * k;
	const bool bTrucks = g_pbCollided[k_nBoardPartTruck0] || g_pbCollided[k_nBoardPartTruck1];
	const bool bEnds = g_pbCollided[k_nBoardPartDeckFront] || g_pbCollided[k_nBoardPartDeckBack];
	VL::Vec3 wd;
	float g;
	float r;
	VL::Vec3 T;
	if (!bEnds && (bTrucks || bTailHeld || TruckGrind(eGrind)))
	{
		if (touch.nFrames < 2)
		{
			wd = w * c;
			r = 1.0f;
		}
		else if (!bTrucks && !bTailHeld)
		{
			const bool bStraight = StraightTruckGrind(eGrind);
			wd = bStraight ? w - X * ((0.7f * k + 0.2f) * w.Dot(X)) : w * c;
			r = bStraight ? 0.1f : 1.0f;
		}
		else
		{
			const bool bStraight = StraightTruckGrind(eGrind);
			wd = bStraight ? w * (0.9f - 0.35f * k) : w * c;
			r = bStraight ? 0.5f : 1.0f;
		}
		g = 0.7f * k + 0.3f;
		T = X * (side * Z.y * g);
	}
	else
	{
		wd = g_nPrimo == 0 ? w * 0.7f : w - X * (0.3f * w.Dot(X));
		g = 1.0f;
		r = 1.0f;
		T = X * (2.0f * side * Z.y);
	}
	T += L;

	if (g_nPrimo == 0)
	{
		const uint32_t nEndSurfaces = g_pnCollidedBottom[k_nBoardPartDeckFront] | g_pnCollidedBottom[k_nBoardPartDeckBack];
		const VL::Vec3 roll = X * (0.5f * side * g * z);
		if ((eGrind == 5 || eGrind == 6) && !(nEndSurfaces & k_nSlideSurfaces))
			T += (roll - Z * (8.0f * side * X.y * r)) * 0.6f;
		else
			T += roll - Z * (4.0f * side * X.y * r);
	}
	else
	{
		// Balanced on a side rail: the finger slides across the deck with the drag.
		const VL::Vec3& n = body.v3GroundNormal;
		const float cn = n.Dot(Y);
		const float dn = n.Dot(Z);
		if (g_nPrimo < 0)
			T += Z * (-2.0f * side * cn) - Y * (z + dn);
		else
			T += Z * (2.0f * side * cn) + Y * (z + dn);
		const float s = R.Dot(Z) * dy - U.Dot(Z) * dx;
		float& x = touch.v3DeckPoint.x;
		// x refers to the touch's own deck point, so the shift lasts into later steps, and the
		// turn and the limit below use the shifted value.
		x += 3.0f * s;
		T += Z * (-6.0f * x - 5.0f * s);
		// A deck square to the ground normal's plane edge-on (cn = 0) keeps 0.3 of this spin; the
		// share falls to 0 as the deck comes flat.
		wd *= float(0.3 - 0.3 * std::fabs(double(cn)));
		if (std::fabs(cn) > 0.77f || std::fabs(x) > 0.7f)
		{
			EndPrimo(touch, cn);
			// EndPrimo may have changed which side is pressed, and the deck-end turn below needs
			// the new sign.
			side = PressSide();
		}
	}

	const bool bMiddle = g_pbCollided[k_nBoardPartDeck];
	if (bEnds && !bTrucks && !bMiddle && !bTailHeld)
	{
		wd *= 0.7f;
		T += X * (0.05f * side * z);
	}
	if (AngledTruckGrind(eGrind))
		T -= Z * (5.0f * g_grindState.fLean);
	// Starts from the z read on entry and follows the drag along the board's length threefold: 3.5
	// with a drag of 0.5 would reach 5 and stops at 4.
	touch.v3DeckPoint.z = std::clamp(z + 3.0f * (R.Dot(Z) * dx + U.Dot(Z) * dy), -4.0f, 4.0f);
	v3DampedSpin = wd;
	v3AddedSpin = T;
	return bSeen;
}

void BoardControl_KickOutOfGrind(DurorTouch&, float a0, float a2, float fWeight, float fTurnY)
{
	VL::DynamicObjectSkateboard* pBody = g_pDynamicObjectSkateboard;
	if (!pBody)
		return;
	VL::DynamicObjectSkateboard& body = *pBody;
	const float x = g_flipTrickTracker.fHeadingAngle / 6.2831855f;
	const float f = std::fabs(x - std::trunc(x));
	// True when the heading is nearer half a turn than a whole one: 3.14 counts as inverted, 6.28
	// does not.
	g_flipTrickTracker.bFlipInverted = f > 0.25f && f < 0.75f;
	VL::Vec3 v = body.v3Velocity;
	// Only the first step of a kick-out measures the starting lift; later steps reuse it while the
	// flag stays set.
	if (!g_bKickFlipFromGrind)
	{
		const VL::Vec3& n = g_v3MostUpFacingNormal;
		g_fStartUpVelocity = n.y <= -0.1f ? 0.0f : (v.y - n.y * body.v3GroundNormal.Dot(v)) * 0.5f * n.y;
		g_bKickFlipFromGrind = true;
	}

	const int32_t eGrind = g_grindState.eGrind;
	if (eGrind == 18 || eGrind == 19)
	{
		// An end slide pushes off the rail: at least 5 units/s away from it, halfway there per step.
		const VL::Vec3 N = g_grindState.v3LockNormal;
		const float fAway = v.Dot(N);
		float s = fAway;
		// Negative s leads away from the rail. From 0 it becomes -2.5, then -3.75 on the next
		// step; a board already leaving at 5 or more keeps its speed.
		if (s > -5.0f)
			s += (-5.0f - s) * 0.5f;
		v += N * (s - fAway);
	}
	else if (g_bPopOffCollision && (g_nNumWheelsOnGround < 3 || g_grindState.eGrindCandidate != 0 || eGrind != 0))
	{
		const World::GrindEdge* pEdge = GrindEdge_FindClosest(g_pWorld, g_v3PopCollisionPosition, 1.0f, 1.0f);
		VL::Vec3 e = pEdge ? GrindLockOn_Level(pEdge->v3End - pEdge->v3Start) : VL::Vec3();
		if (pEdge && g_bTwoWayPopOffCollision)
		{
			VL::Vec3 Y = body.frame.m33Rotation[1];
			if (Y.y < 0.0f)
			{
				Y.x = -Y.x;
				Y.z = -Y.z;
			}
			// The push below goes against q, so e is turned to send the board to the side its up
			// axis leans to.
			if (Y.x * e.z - Y.z * e.x < 0.0f)
				e = -e;
		}
		if (pEdge && e.LengthSqrd() > 0.01f)
		{
			e.Normalise();
			const VL::Vec3 q(-e.z, 0.0f, e.x);
			const float vq = v.Dot(q);
			const VL::Vec3 position = body.frame.v3Translation;
			GrindEdgeCrossing crossing;
			float fTarget = -15.0f;
			if (GrindEdgeCrossing_Find(g_pWorld, position - q * 20.0f, position, 100.0f, crossing))
			{
				const float fDrop = std::max(position.y - crossing.v3EdgePoint.y - 8.0f, 0.0f);
				// Height over the edge beyond 8 weakens the push: 58 above it with fT = 0.2 gives
				// -25 x 0.8 / 2 = -10.
				fTarget = -25.0f * (1.0f - crossing.fT) / (1.0f + 0.02f * fDrop);
			}
			v += q * (std::min(vq, fTarget) - vq);
		}
	}

	if (!g_bLandingPending)
	{
		const float D = std::sqrt(a0 * a0 + a2 * a2);
		const float F = fWeight;
		// With a swipe length of 0.4, swipe power 1, no starting lift and a pop scale of 1 the
		// target is 0.75 x 30 = 22.5. The step below closes 0.15 of the gap per unit of weight and
		// never slows a faster rise.
		const float fTarget = std::min(D * 1.875f * g_game.fSwipePower, 1.0f) * (g_fStartUpVelocity + 30.0f * g_realism.fGrindPopScale);
		const float vy = v.y;
		if (v.y < fTarget)
			v.y += std::min(F * 0.15f, 1.0f) * (fTarget - v.y);
		g_fOllieUpBoost += fTurnY * (v.y - vy);
		g_nTimeOfLastOllieUpBoost = g_game.nPlayTick;
		const float fSpeedBefore = v.Length();
		const float t = g_tiltControls.fSidewaysTilt;
		// A dead zone of 0.1, then a cap of 0.2: a tilt of 0.25 counts as 0.15, one of 0.5 as 0.2.
		const float fTilt = t > 0.0f ? std::min(std::max(t - 0.1f, 0.0f), 0.2f) : std::max(std::min(t + 0.1f, 0.0f), -0.2f);
		v += BoardControl_CameraRow(0) * (fTilt * F);
		GrindLockOn_LimitSpeed(v, std::max(fSpeedBefore, 10.0f));
	}
	body.v3Velocity = v;
}

// Gives the turn that balances the board on its side rail. The result is false, with a zero turn,
// without a board, outside a balance, or when this step ends it.
bool BoardControl_Primo(DurorTouch& touch, VL::Vec3& v3Turn)
{
	v3Turn = VL::Vec3();
	VL::DynamicObjectSkateboard* pBody = g_pDynamicObjectSkateboard;
	if (!pBody || g_nPrimo == 0)
		return false;
	const VL::Mat33& M = pBody->frame.m33Rotation;
	const VL::Vec3& n = pBody->v3GroundNormal;
	const float c = n.Dot(M[1]);
	const float x = touch.v3DeckPoint.x;
	if (std::fabs(x) > 0.5f || std::fabs(c) > 0.77f)
	{
		EndPrimo(touch, c);
		return false;
	}
	const float side = PressSide();
	const float b = 0.2f * side * touch.v3DeckPoint.z + n.Dot(M[2]);
	// The two balance directions mirror the signs of b and c, while the finger's offset x turns
	// the same way in both: x = 0.5 adds -1.4 about M[2].
	if (g_nPrimo > 0)
		v3Turn = M[1] * b + M[2] * (-4.0f * side * c - 2.8f * x);
	else
		v3Turn = M[2] * (4.0f * side * c - 2.8f * x) - M[1] * b;
	return true;
}
