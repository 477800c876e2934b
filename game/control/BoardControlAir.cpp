#include <algorithm>
#include <cmath>

#include "board/BoardContactRecords.h"
#include "board/DurorTouch.h"
#include "board/TrickState.h"
#include "game/camera/GameStepCamera.h"
#include "game/control/BoardControl.h"
#include "game/control/BoardControlShared.h"
#include "game/control/BoardHooks.h"
#include "game/control/StompDown.h"
#include "game/frame/Game.h"
#include "game/frame/GameFrame.h"
#include "game/frame/GameStep.h"
#include "game/frame/Realism.h"
#include "world/World.h"

// A finger on the board in the air holds it like a foot: it turns the board to the ground below,
// damps its spin, tips it with swipes, lets it go with a flick, turns the deck when circling, and
// pushes it along a vert wall.

namespace
{

constexpr int k_nFlickScratch = 0x7fffffff;
constexpr float k_fFlick = 0.04f;
// A realism boost adds at most this much upward speed in one time in the air.
constexpr float k_fBoostLimit = 12.0f;

bool Grinding()
{
	return g_grindState.eGrind != 0;
}

bool EdgeGrind()
{
	return g_grindState.eGrind == 0x12 || g_grindState.eGrind == 0x13;
}

float PressSide()
{
	return g_bPressedBoardTop ? 1.0f : -1.0f;
}

bool StompReady(const DurorTouch& A, const FingerMotion& m)
{
	return g_pWorld && 2.0f * float(m.nPressY - m.nY) / m.W < 0.2f && A.nFrames > 1 && !Grinding();
}

// The point of the world line through an x-normalised screen point nearest to c, less its part
// along the camera's back axis.
VL::Vec3 FingerPointNear(float X, float Y, const VL::Vec3& c, const VL::Vec3& v3Back)
{
	VL::Vec3 v3Start;
	VL::Vec3 v3End;
	g_game.GetWorldSpaceMouseClickCollisionTestLine2(-X, -Y, v3Start, v3End);
	const VL::Vec3 d = v3End - v3Start;
	const float fLengthSq = d.LengthSqrd();
	const float t = fLengthSq > 0.0f ? (c - v3Start).Dot(d) / fLengthSq : 0.0f;
	VL::Vec3 p = v3Start + d * t - c;
	p -= v3Back * p.Dot(v3Back);
	return p;
}

// The finger held still turns the board's spin towards settling it flat over the ground: the
// damped spin, the stabilising torque, or the vert push. The rider's feet (bFeet) leave the spin
// about the board's up axis alone: a board the pop spun turns on under them.
void CalmAir(VL::DynamicObjectSkateboard& body, DurorTouch& A, const FingerMotion& m, VL::Vec3& wDamped,
	VL::Vec3& v3Added, bool bFeet = false)
{
	const VL::Mat33& R = body.frame.m33Rotation;
	const VL::Vec3& g = body.v3GroundNormal;
	Camera* pCamera = g_pCamera;
	const VL::Vec3 cr = BoardControl_CameraRow(0);
	const VL::Vec3 cu = BoardControl_CameraRow(1);
	const float cz = cr.Dot(R[2]);
	const float uz = cu.Dot(R[2]);
	A.v3DeckPoint.z = std::clamp(A.v3DeckPoint.z + 3.0f * (cz * m.dx + uz * m.dy), -4.0f, 4.0f);
	A.v3DeckPoint.x = std::clamp(A.v3DeckPoint.x + 3.0f * (cz * m.dy - uz * m.dx), -1.0f, 1.0f);

	const auto Damp = [&] {
		if (bFeet)
		{
			const VL::Vec3& w = body.v3AngularVelocity;
			const float fKept = R[1].Dot(w);
			wDamped = R[1] * fKept + (w - R[1] * fKept) * 0.8f;
			return;
		}
		if (!(g_game.bShowSpinCamButton && g_bGrabMode))
		{
			wDamped = body.v3AngularVelocity * 0.8f;
			if (pCamera)
				pCamera->fSpinSpeed *= 0.8f;
			return;
		}
		const VL::Vec3& w = body.v3AngularVelocity;
		const float fSpin = pCamera ? pCamera->fSpinSpeed : 0.0f;
		const float fKept = std::fabs(fSpin) > 0.1f && pCamera && pCamera->eGrabState == 4 ? fSpin : g.Dot(w);
		wDamped = g * fKept + (w - g * fKept) * 0.8f;
	};

	v3Added = VL::Vec3();
	if (g_bVertHit && !g_bVertHitCancelled)
	{
		Damp();
		const VL::Vec3 n = g_v3VertNormal;
		v3Added = R[1].Cross(VL::Vec3(n.x, n.y + 0.05f, n.z));
		if (m.dy > 0.0f)
			body.v3Velocity += n * (-20.0f * m.dy);
		if ((body.frame.v3Translation - g_v3VertPosition).Dot(n) < 0.0f)
			g_bVertHitCancelled = true;
		if (g_nDroppingIn == 0)
			BoardControl_ApplyInertiaMultiplier();
		return;
	}
	if (g_nDroppingIn != 0)
	{
		wDamped = body.v3AngularVelocity;
		return;
	}
	Damp();
	// Balanced on a side rail the primo turn replaces the hold's own.
	if (g_nPrimo != 0 && g_boardHooks.pfnPrimo(A, v3Added))
	{
		BoardControl_ApplyInertiaMultiplier();
		return;
	}
	const float sP = PressSide();
	float pz = g.Dot(R[2]);
	if (!g_bPressedBoardTop)
		pz = -pz;
	const float px = -4.0f * sP * g.Dot(R[0]) - 1.8f * A.v3DeckPoint.x;
	const float fEdgeZ = g_v3StompDownGrindEdgeNormal.Dot(R[2]);
	const float fDifference = g_fStompDownHeightDifference;
	const float h = fDifference + (fDifference < 0.0f && fEdgeZ * A.v3DeckPoint.z < 0.0f ? 100.5f : 0.5f);
	if (h >= 0.0f || !g_bStompDown)
	{
		pz += 0.2f * sP * A.v3DeckPoint.z;
	}
	else
	{
		float zz = fEdgeZ < 0.0f ? -A.v3DeckPoint.z : A.v3DeckPoint.z;
		if (zz > 0.0f)
		{
			const float fLimit = std::max(0.5f * h, -2.0f);
			if (fLimit < zz)
				zz += (fLimit - zz) * g.y;
		}
		const float zzBack = fEdgeZ < 0.0f ? -zz : zz;
		const float tq = 0.2f * sP * g.y * zzBack;
		if (tq > 0.0f)
			pz = std::min(pz + tq, 0.0f);
		else if (tq < 0.0f)
			pz = std::max(pz + tq, 0.0f);
	}
	v3Added = R[2] * px + R[0] * pz;
	BoardControl_ApplyInertiaMultiplier();
}

// The first ten steps of a finger: the board tips towards the swipe, as far as the swipe is strong.
void EarlyStabilising(VL::DynamicObjectSkateboard& body, DurorTouch& A, const FingerMotion& m, bool bCalm)
{
	const VL::Mat33& R = body.frame.m33Rotation;
	const VL::Vec3& x = R[0];
	const VL::Vec3& y = R[1];
	const VL::Vec3& z = R[2];
	VL::Vec3& w = body.v3AngularVelocity;
	const float a0 = bCalm ? g_v3SabalizeAngleAdjust.x : m.dy;
	const float a2 = bCalm ? g_v3SabalizeAngleAdjust.z : m.dx;
	const float k = bCalm ? 0.5f : float(11 - A.nFrames);
	const float sP = PressSide();
	const float L = BoardControl_HalfWheelBase();
	const float fInput = std::sqrt(a0 * a0 + a2 * a2);

	VL::Vec3 q = BoardControl_CameraRow(1) * a2 - BoardControl_CameraRow(0) * a0;
	q -= y * q.Dot(y);
	const float Az = A.v3DeckPoint.z;
	const float dz = bCalm || !(L > 0.0f) ? 0.0f : std::clamp(std::fabs(Az) / L - 0.33f, 0.0f, 1.0f);
	const float dq = q.Dot(z);
	if (Az <= 0.0f)
		q += (y * sP - z) * (dz * dq);
	else
		q -= (y * sP + z) * (dz * dq);
	if (!bCalm)
		q += A.v3PressAxis * (0.25f * fInput);
	if (q.LengthSqrd() > 1e-6f)
	{
		q.Normalise();
		if (!Grinding() && 0.8f * std::fabs(Az) < 1.0f)
			q -= x * ((1.0f - 0.8f * std::fabs(Az)) * q.Dot(x));
	}
	const float vh = g_bVertHit ? 2.0f : 0.75f;
	w += z * (w.Dot(z) * (vh - 1.0f));
	const float pr = w.Dot(q);
	const float fCap = g_bVertHit ? 18.0f * std::fabs(q.Dot(z)) + 4.5f : 12.0f * std::fabs(q.Dot(z)) + 3.0f;
	float mg = 1.5f * g_game.fSwipePower * fInput;
	const bool bTopTouched = g_pnCollidedTop[k_nBoardPartDeckFront] || g_pnCollidedTop[k_nBoardPartDeck]
		|| g_pnCollidedTop[k_nBoardPartDeckBack];
	if (y.y < 0.0f && bTopTouched && !EdgeGrind() && g_game.fSwipePower != 0.0f)
		mg *= 2.5f / g_game.fSwipePower;
	mg = std::min(mg, 1.0f);
	float prNew = pr;
	if (pr < mg * fCap)
		prNew = pr + std::min(0.15f * k, 1.0f) * (mg * fCap - pr);
	const VL::Vec3 qn = q - x * q.Dot(x);
	VL::Vec3 u;
	if (Az > 0.0f)
		u = q.Dot(x) < 0.0f ? qn : q;
	else
		u = q.Dot(x) > 0.0f ? qn : q;
	w += u * (prNew - pr);
	w += z * (z.Dot(w) * (1.0f - vh) / vh);

	if (!bCalm && (g_bKickFlipFromGrind || (g_bDurorBoardBodyCollided && g_bPressedBoardTop && y.y > 0.2f)))
		g_boardHooks.pfnKickOutOfGrind(A, a0, a2, k, u.y);
}

// The held fingers' motion summed for the calm stabilising.
void AccumulateStabilising(const FingerMotion& m)
{
	g_v3SabalizeAngleAdjust.x += 2.0f * float(m.nPreviousY - m.nY) / m.W;
	g_v3SabalizeAngleAdjust.z += m.fHdivW * 2.0f * float(m.nX - m.nPreviousX) / m.W;
}

// Levels the board over the ground below: 0.8 of the spin kept, the turn towards the ground and
// fAlong sP A.z for the finger's place along the board.
void Stabilise(VL::DynamicObjectSkateboard& body, const DurorTouch& A, float fAlong)
{
	const VL::Mat33& R = body.frame.m33Rotation;
	const VL::Vec3& g = body.v3GroundNormal;
	const float sP = PressSide();
	float a = g.Dot(R[2]);
	if (R[1].y <= 0.0f)
		a = -a;
	const float b = 4.0f * sP * g.Dot(R[0]);
	const float c = fAlong * sP * A.v3DeckPoint.z;
	body.v3AngularVelocity = body.v3AngularVelocity * 0.8f + R[0] * (a + c) - R[2] * b;
}

void Control(VL::DynamicObjectSkateboard& body, DurorTouch& A, const FingerMotion& m)
{
	const VL::Mat33& R = body.frame.m33Rotation;
	bool bCalm = false;
	if (!g_bCancelStabalizeBoard)
	{
		Realism& realism = g_realism;
		if (realism.bRealistic)
		{
			realism.bBoostAdded = 0;
			const float ds = g_eTrickStart == 2 ? -m.dy : m.dy;
			float fi = g_flipTrickTracker.fImpossibleAngle;
			if (g_bTrickStartBoardReversed)
				fi = -fi;
			if (g_eTrickStart == 2)
				fi = -fi;
			VL::Vec3& v = body.v3Velocity;
			if ((g_eTrickStart == 1 || g_eTrickStart == 2) && g_nInAirTime < 20 && realism.fBoostTotal < k_fBoostLimit
				&& fi < 0.3f && v.y > 0.0f && ds > 0.0f)
			{
				const float fAdd = std::min(20.0f * ds, k_fBoostLimit - realism.fBoostTotal);
				v.y += fAdd;
				g_fOllieUpBoost += fAdd;
				realism.fBoostTotal += fAdd;
				realism.bBoostAdded = 1;
			}
		}
		if (m.m2 >= k_fFlick)
		{
			if (!g_bFlickOccured)
			{
				g_xFlickStart = m.dx;
				g_yFlickStart = m.dy;
			}
			g_bFlickOccured = true;
			BoardControl_Scratch(A, m.nX, m.nY, k_nFlickScratch);
			const bool bBoosting = realism.bRealistic && realism.bBoostAdded && realism.fBoostTotal < k_fBoostLimit;
			if (!bBoosting)
			{
				if (g_xFlickStart * m.dx + g_yFlickStart * m.dy >= 0.0f)
				{
					g_bCancelStabalizeBoard = true;
					A.nFrames = 0;
				}
				else
				{
					g_bTouchesCancelled = true;
				}
			}
		}
		else
		{
			if (StompReady(A, m) && m.m2 < 0.01f && A.bStompArmed)
				g_boardHooks.pfnStompDown(&A);
			g_v3SabalizeAngleAdjust.x += m.dy;
			g_v3SabalizeAngleAdjust.z += m.dx;
			VL::Vec3 wDamped = body.v3AngularVelocity;
			VL::Vec3 v3Added;
			if (!g_bCoapingGrindHackTail && !g_bCollisionOccured && !Grinding())
			{
				CalmAir(body, A, m, wDamped, v3Added);
			}
			else
			{
				const int nFinger = &A == &g_durorTouchPosSecond ? 1 : 0;
				if (g_boardHooks.pfnGrindEdgeHold(A, m.dx, m.dy, wDamped, v3Added))
					g_pbFingerSawEdge[nFinger] = true;
			}
			// Circling the finger about the board turns the deck under it.
			const VL::Vec3 c = body.v3WorldCentreOfMass;
			const VL::Vec3 v3Back = BoardControl_CameraRow(2);
			const float fPreviousX = float(2 * m.nPreviousX) / m.W - 1.0f;
			const float fPreviousY = (m.H - float(2 * m.nPreviousY)) / m.W;
			const VL::Vec3 p0 = FingerPointNear(fPreviousX, fPreviousY, c, v3Back);
			const VL::Vec3 p1 = FingerPointNear(m.X, m.Y, c, v3Back);
			float r = p0.Cross(p1).Dot(R[1]);
			g_fTotalAmmountDeckRoatedWithFeetWhileInAir += r;
			r *= std::min(9.0f / (std::fabs(g_fTotalAmmountDeckRoatedWithFeetWhileInAir) + 5.0f), 1.0f);
			if (g_bCollisionOccured)
				r *= 2.0f;
			if (g_nDroppingIn == 0)
				body.v3AngularVelocity = wDamped + R[1] * r + v3Added;
			bCalm = true;
		}
	}

	if (A.nFrames < 10 || !g_bFlickOccured)
	{
		if (!g_bTouchesCancelled)
		{
			if (A.nFrames < 31 || m.m2 >= 0.005f)
			{
				if (A.nFrames < 10)
				{
					EarlyStabilising(body, A, m, bCalm);
					return;
				}
			}
			else
			{
				g_bCancelStabalizeBoard = false;
			}
			g_bKickFlipFromGrind = false;
		}
	}
	else
	{
		g_bTouchesCancelled = true;
	}
}

}

bool BoardControlAir_Finger(DurorTouch& A, const FingerMotion& m)
{
	VL::DynamicObjectSkateboard& body = *g_pDynamicObjectSkateboard;
	g_boardHooks.pfnLipGrindLockOn(&A, 1.0f);
	const int32_t eGrind = g_grindState.eGrind;
	if (g_bVertHit && g_bVertHitCancelled && !g_bCollisionOccured && eGrind != 0x12 && eGrind != 0x13)
		g_boardHooks.pfnCopingPull(&A, false);
	if (EdgeGrind() || (eGrind >= 2 && g_nNumWheelsOnGround < 4))
	{
		Control(body, A, m);
		return true;
	}
	if (g_nNumWheelsOnGround >= 3)
	{
		A.eKind = 3;
		return true;
	}
	if (g_nNumWheelsOnGround == 2)
	{
		A.eKind = 3;
		const uint32_t nWheels = g_nWhichWheelsOnGround;
		const bool bBackDown = (nWheels & 0xCu) == 0xCu;
		const bool bFrontDown = (nWheels & 0x3u) == 0x3u;
		const float T = BoardControl_TruckDistance();
		if (bBackDown && !bFrontDown)
		{
			const float a = BoardControl_AxialPosition(T, m);
			if (a < -T && g_bPressedBoardTop)
			{
				A.eKind = 5;
				A.fPressZ = a;
				g_bKickFlipFromGrind = false;
			}
		}
		else if (bFrontDown)
		{
			const float a = BoardControl_AxialPosition(T, m);
			if (a > T && g_bPressedBoardTop)
			{
				A.eKind = 6;
				A.fPressZ = a;
				g_bKickFlipFromGrind = false;
			}
		}
	}
	Control(body, A, m);
	return true;
}

void BoardControlAir_Feet()
{
	VL::DynamicObjectSkateboard& body = *g_pDynamicObjectSkateboard;
	if (g_nNumWheelsOnGround != 0 || g_bCollisionOccured || Grinding() || g_bCoapingGrindHackTail || g_nDroppingIn != 0
		|| g_nPrimo != 0)
		return;
	// The feet rest where a finger on the middle of the deck would, and do not move.
	DurorTouch feet;
	const FingerMotion still;
	VL::Vec3 wDamped = body.v3AngularVelocity;
	VL::Vec3 v3Added;
	CalmAir(body, feet, still, wDamped, v3Added, true);
	body.v3AngularVelocity = wDamped + v3Added;
}

constexpr float k_fFeetLevelRate = 15.0f;   // per second, of the board's tilt
constexpr float k_fFeetMaxRate = 3.0f;      // radians a second

void BoardControlAir_FeetLanding()
{
	VL::DynamicObjectSkateboard& body = *g_pDynamicObjectSkateboard;
	if (g_nNumWheelsOnGround == 4 || Grinding())
		return;
	// The feet turn the board about its side axis only towards lying flat on the ground, at most
	// as fast as a rider's weight would: the landing's knock does not tip it onto one truck.
	const VL::Mat33& R = body.frame.m33Rotation;
	const float fPitch = R[2].Dot(body.v3GroundNormal);
	const float fRate = R[0].Dot(body.v3AngularVelocity);
	const float fWanted = std::clamp(fPitch * k_fFeetLevelRate, -k_fFeetMaxRate, k_fFeetMaxRate);
	body.v3AngularVelocity += R[0] * (fWanted - fRate);
	// The knock the legs take up instead of the board bouncing off the ground.
	const VL::Vec3& g = body.v3GroundNormal;
	const float fAway = body.v3Velocity.Dot(g);
	if (fAway > 0.0f)
		body.v3Velocity -= g * fAway;
}

void BoardControlAir_TwoFingers(DurorTouch& A, bool bFirst, const FingerMotion& m)
{
	VL::DynamicObjectSkateboard& body = *g_pDynamicObjectSkateboard;
	if (bFirst && A.bStompArmed && StompReady(A, m))
		g_boardHooks.pfnStompDown(&A);
	AccumulateStabilising(m);
	if (!g_bCollisionOccured)
	{
		Stabilise(body, A, 0.2f);
		return;
	}
	const VL::Mat33& R = body.frame.m33Rotation;
	const float sP = PressSide();
	const float a = 2.0f * sP * R[2].y + 0.5f * sP * A.v3DeckPoint.z;
	const float b = 8.0f * sP * R[0].y;
	body.v3AngularVelocity = body.v3AngularVelocity * 0.7f + R[0] * a - R[2] * b;
}

void BoardControlAir_Cancelled(DurorTouch& First, const FingerMotion& m)
{
	VL::DynamicObjectSkateboard& body = *g_pDynamicObjectSkateboard;
	const VL::Mat33& R = body.frame.m33Rotation;
	VL::Vec3& w = body.v3AngularVelocity;
	if ((g_eTrickStart == 1 || g_eTrickStart == 2) && First.nFrames > 11)
	{
		// A late catch: the finger drawn along the pop's direction brings the nose round.
		const float sg = g_eTrickStart == 2 ? -1.0f : 1.0f;
		const VL::Vec3 wp = w - R[0] * w.Dot(R[0]);
		const bool bUpright = g_bTrickStartBoardReversed ? R[2].y * sg < -0.75f * sg : R[2].y * sg > 0.75f * sg;
		const float du = 2.0f * float(m.nPreviousY - m.nY) / m.W;
		if (wp.LengthSqrd() < 1.0f && std::fabs(BoardControl_CameraRow(2).y) > 0.5f && bUpright && du * sg > 0.0f)
		{
			const float sr = g_bTrickStartBoardReversed ? -1.0f : 1.0f;
			w -= R[0] * ((3.0f - 3.0f * wp.Length()) * du * sr);
			BoardControl_FeetLetGo();
			return;
		}
	}
	const uint32_t nReverse = 0x24000;
	if ((g_pnCollidedBottom[k_nBoardPartDeckBack] & nReverse) || (g_pnCollidedBottom[k_nBoardPartDeckFront] & nReverse))
	{
		g_bTrickStartBoardReversed = !g_bTrickStartBoardReversed;
		g_bTouchesCancelled = false;
		g_bFlickOccured = false;
	}
	if (g_bVertHit && g_bVertHitCancelled && !g_bCollisionOccured)
	{
		body.v3GroundNormal = VL::Vec3(0.0f, 1.0f, 0.0f);
		body.v3LastGroundNormal = VL::Vec3(0.0f, 1.0f, 0.0f);
		g_boardHooks.pfnCopingPull(&First, true);
		AccumulateStabilising(m);
		Stabilise(body, First, 0.2f);
		BoardControl_ApplyInertiaMultiplier();
	}
	if (g_pWorld && !g_bVertHit)
	{
		// The edge assist of a cancelled gesture: a rail below pulls the board onto it, and the first
		// finger's two-finger stabilising, firmer along the board, turns it to meet it.
		BoardControl_CancelledEdgeAssist(First);
		AccumulateStabilising(m);
		Stabilise(body, First, 0.3f);
		BoardControl_ApplyInertiaMultiplier();
	}
}
