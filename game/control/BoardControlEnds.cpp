/*
 * Turns a finger on either end of the deck into spin and velocity for the board.
 * BoardControlEnds_Pop works on kinds 1 and 2: for ten steps it reads the finger's motion as a
 * lift and a turn, then hands the finger on as kind 5 or 6. BoardControlEnds_Hold steers with
 * those two kinds and passes the finger on as kind 3 or 4 once it no longer holds an end. The
 * flick and trick-start globals carry a pop from step to step.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "board/BoardContactRecords.h"
#include "board/DurorTouch.h"
#include "board/GrindEdgeCrossing.h"
#include "board/TrickPath.h"
#include "board/TrickState.h"
#include "game/control/BoardControl.h"
#include "game/control/BoardControlShared.h"
#include "game/control/BoardHooks.h"
#include "game/control/FlickSpeed.h"
#include "game/control/GSensor.h"
#include "game/control/TouchPanel.h"
#include "game/frame/Game.h"
#include "game/frame/GameConfig.h"
#include "game/frame/GameStep.h"
#include "game/frame/Realism.h"
#include "game/sound/BoardSounds.h"
#include "media/Sound.h"
#include "media/SoundMgr.h"
#include "world/World.h"

// The ends of the deck: a finger holding an end down balances and steers the board, and a swipe or
// a harder press of it pops the board for ten steps.

namespace
{

constexpr int32_t k_nPopWindow = 10;
// A finger further than this from its reference height holds the end as if it were this far.
constexpr float k_fHoldReach = 0.25f;
constexpr int k_nScratchAttribute = 0x2000;
// The edges the pop's ramp help looks for.
constexpr uint32_t k_nLipEdge = 0x20000;

void PlayOllieSound()
{
	Sound* const apSounds[3] = {g_pSoundOllie1, g_pSoundOllie2, g_pSoundOllie3};
	Sound* pSound = apSounds[std::rand() % 3];
	if (g_pSoundMgr && Sound_IsLoaded(pSound))
		g_pSoundMgr->PlaySound(pSound, int(g_game.fSoundFxVolume * 65536.0f), 0);
}

// The ground's share of a pop: from the velocity before the pop's impulse.
float StartUpVelocity(const VL::Vec3& v, const VL::Vec3& gn)
{
	if (g_nNumWheelsOnGround == 0)
		return 0.5f * v.y;
	if (gn.y <= -0.1f)
		return 0.0f;
	// The speed into the ground is taken out first, so flat ground gives 0. Climbing a slope with
	// gn (0.6, 0.8, 0) at (-8, 6, 0) gives 0.5 * 0.8 * 6 = 2.4.
	return 0.5f * gn.y * (v.y - gn.y * gn.Dot(v));
}

// A ramp's lip ahead pulls the pop out over it: the board's speed up the slope is made good.
void RampHelp(VL::DynamicObjectSkateboard& body, VL::Vec3& v)
{
	const VL::Vec3& gn = body.v3GroundNormal;
	const float hn = std::sqrt(gn.x * gn.x + gn.z * gn.z);
	float fr = std::clamp(g_tiltControls.fRampTilt * 4.0f * hn, 0.0f, 1.0f);
	// A lip the next two seconds of flight cross, well above the board, pulls harder.
	const VL::Vec3 c = body.frame.v3Translation;
	GrindEdgeCrossing crossing;
	if (GrindEdgeCrossing_Find(g_pWorld, c, c + v * 2.0f, 100.0f, crossing) && (crossing.pEdge->nType & k_nLipEdge))
	{
		VL::Vec3 d = crossing.v3EdgePoint - c;
		// Normalise returns the old length and leaves d a unit vector. A lip straight up gives kk
		// 1, cut to 0.4 or 0.3; (0.6, 0.8, 0) gives 0.2. One below the board gives a negative kk,
		// which loses to fr.
		if (d.Normalise() > 1.0f && d.y * d.y > d.x * d.x + d.z * d.z)
		{
			const float kk = std::min(d.y - std::sqrt(d.x * d.x + d.z * d.z), g_realism.bRealistic ? 0.4f : 0.3f);
			fr = std::max(fr, kk);
		}
	}
	if (!(hn > 0.01f))
		return;
	// j is negative while the speed out from the slope is under 3. With hn 0.8, speed 1 and fr
	// 0.4, j is -2 and that speed gains 0.8 * 0.4 * 2 = 0.64.
	const float j = (gn.x * v.x + gn.z * v.z) / hn - 3.0f;
	if (!(j < 0.0f))
		return;
	const float fLength = v.Length();
	v.x -= gn.x * fr * j;
	v.z -= gn.z * fr * j;
	if (v.y > 0.1f)
	{
		const float fNew = v.Length();
		if (fNew > 0.0f)
			v *= fLength / fNew;
	}
}

}

void BoardControl_Scratch(const DurorTouch& A, int nX, int nY, int nIntensity)
{
	const VL::DynamicObjectSkateboard& body = *g_pDynamicObjectSkateboard;
	VL::Vec3 v3Start;
	VL::Vec3 v3End;
	if (!g_pSkateboard || !g_game.GetWorldSpaceMouseClickCollisionTestLineTouchPannelCoords(float(nX), float(nY), v3Start, v3End))
		return;
	const VL::Vec3 a = body.frame.InverseTransform(v3Start);
	const VL::Vec3 b = body.frame.InverseTransform(v3End);
	// This test also keeps the divisor below positive: a.y 3 and b.y -1 cross the deck plane at 3
	// / 4 of the line.
	if (!(a.y > 0.0f && b.y < 0.0f))
		return;
	const VL::Vec3 c = a + (b - a) * (a.y / (a.y - b.y));
	g_pSkateboard->AddWear(A.v3DeckPoint.x, A.v3DeckPoint.z, c.x, c.z, false, k_nScratchAttribute, nIntensity);
}

bool BoardControlEnds_Hold(DurorTouch& A, const DurorTouch&, const FingerMotion& m)
{
	VL::DynamicObjectSkateboard& body = *g_pDynamicObjectSkateboard;
	const bool bFrontKick = g_pnCollidedBottom[k_nBoardPartDeckFront] != 0;
	const bool bBackKick = g_pnCollidedBottom[k_nBoardPartDeckBack] != 0;
	if (!bFrontKick && !bBackKick && g_nNumWheelsOnGround == 0)
	{
		A.eKind = 4;
		return true;
	}
	if (g_nDroppingIn == 0)
		BoardControl_ApplyInertiaMultiplier();
	const float T = BoardControl_TruckDistance();
	const float a = BoardControl_AxialPosition(T, m);
	body.fSteerFactor = 0.1f;
	// Kind 5 belongs to the -z end and kind 6 to the +z end; sliding back inside T ends the hold.
	if (!g_bPressedBoardTop || (A.eKind == 5 && a >= -T) || (A.eKind == 6 && a <= T))
	{
		A.eKind = 3;
		return true;
	}

	const VL::Mat33& R = body.frame.m33Rotation;
	VL::Vec3& w = body.v3AngularVelocity;
	float k;
	float e;
	if (A.eKind == 6)
	{
		if (bFrontKick)
			w *= 0.9f;
		k = -1.0f;
		// Capped at one unit outward. With T 3 and a press at 3.5, e is -0.5 and adds 0.5 * 0.3 *
		// 0.7575 = 0.11 to the pitch.
		e = std::max(T - A.fPressZ, -1.0f);
	}
	else
	{
		if (bBackKick)
			w *= 0.9f;
		k = 1.0f;
		e = std::min(-T - A.fPressZ, 1.0f);
	}
	const float c = R[2].Dot(BoardControl_CameraHeading()) > 0.0f ? -1.0f : 1.0f;

	const float r = 2.0f * float(m.nPressY - m.nY) / m.W;
	float fReference;
	if (r > k_fHoldReach || r < -k_fHoldReach)
	{
		fReference = r > k_fHoldReach ? m.Y - k_fHoldReach : m.Y + k_fHoldReach;
		A.v3DeckPoint = VL::Vec3(0.0f, 0.0f, A.eKind == 5 ? -T : T);
	}
	else
	{
		fReference = (m.H - 2.0f * float(m.nPressY)) / m.W;
	}

	float p = (e * -0.3f + c * (m.Y - fReference)) * 0.7575f;
	// Force counts only when it is not negative. This term changes sign at 0.1 / 1.5, about 0.067,
	// so a light and a firm finger tip the board opposite ways.
	if (A.fForce >= 0.0f)
		p += k * (0.1f - 1.5f * A.fForce);
	p = std::clamp(p, -0.3f, 0.3f);
	const float q = m.dy0 * 5.01f * c;
	VL::Vec3 v3Added = R[0] * (p + q) - R[2] * (0.05f * R[0].y);
	if (A.fForce >= 0.0f && A.fLastForce >= 0.0f)
		v3Added += R[0] * (-1.01f * (A.fForce - A.fLastForce));
	const float s = k * (15.08f * m.dx0 + 0.28f * 2.0f * float(m.nX - m.nPressX) / m.W) * c;
	// Losing 3 % of the old spin each step keeps the steady push of a resting finger from piling
	// up without end.
	w = v3Added + w * 0.97f + R[1] * s;
	return true;
}

void BoardControlEnds_Pop(DurorTouch& A, const FingerMotion& m)
{
	VL::DynamicObjectSkateboard& body = *g_pDynamicObjectSkateboard;
	const float s = A.eKind == 1 ? 1.0f : -1.0f;
	body.fSideGrip = 0.1f;
	body.fSteerFactor = 0.1f;
	if (A.nFrames >= k_nPopWindow)
	{
		A.eKind = A.eKind == 1 ? 5 : 6;
		BoardControl_ApplyInertiaMultiplier();
		return;
	}
	if (g_bFlickOccured && g_xFlickStart * m.dx + g_yFlickStart * m.dy < 0.0f)
	{
		g_bTouchesCancelled = true;
		return;
	}

	const VL::Mat33& R = body.frame.m33Rotation;
	const float Z = BoardControl_EndZone();
	const VL::Vec2 Pa = BoardControl_ScreenPointAlong(body, Z, 1.0f);
	const VL::Vec2 Pb = BoardControl_ScreenPointAlong(body, -Z, 1.0f);
	// c is the motion across the board's line on screen and drives the turn; g is the motion along
	// it and drives the pop.
	float c = (Pb.y - Pa.y) * m.dx - (Pb.x - Pa.x) * m.dy;
	float f = 0.0f;
	if (A.fLastForce >= 0.0f && A.fForce > A.fLastForce)
		f = std::max(A.fForce - A.fLastForce - 0.05f, 0.0f);
	float g = f - ((Pb.y - Pa.y) * m.dy + (Pb.x - Pa.x) * m.dx);

	const VL::Vec3 w = body.v3AngularVelocity;
	float wx = w.Dot(R[0]);
	float wy = w.Dot(R[1]);
	const float wz = w.Dot(R[2]);
	VL::Vec3 v = body.v3Velocity;

	const float fLength = std::sqrt(c * c + g * g);
	if (fLength > 0.01f)
	{
		// b is 1 for nFrames 0 to 4, then fades: 0.9 at 5 and 0.3 at 9.
		const float n = float(11 - A.nFrames);
		const float b = std::min(0.15f * n, 1.0f);
		// A relaxed flick reads its motion as a phone would; a quick one as it is.
		const float fMotion = std::sqrt(FlickSpeed_Relaxed(A.nTouch) ? BoardControl_PopMotionSquared(m) : m.m2);
		// Keeps the direction of (c, g) but gives it the motion's length; s mirrors it, so a
		// negative g pops at either end.
		const float fScale = s * fMotion / fLength;
		c *= fScale;
		g *= fScale;
		const float g3 = f > 0.0f ? g - 3.0f * f : g;
		const bool bRealistic = g_realism.bRealistic != 0;
		const float fSwipePower = g_game.fSwipePower;
		if (g3 < 0.0f)
		{
			// Sideways motion takes from the pitch but not from the lift: g3 -0.2 with c 0.3
			// leaves -0.05 when realistic, -0.095 otherwise.
			const float g4 = g3 + (bRealistic ? 0.5f : 0.35f) * std::fabs(c);
			if (g4 < 0.0f)
			{
				float pr = -s * wx;
				const float fTarget = 4.0f * std::min(-2.5f * g4 * fSwipePower, 1.0f);
				if (pr < fTarget)
					pr += b * (fTarget - pr);
				wx = -s * pr;
			}
			const VL::Vec3& gn = body.v3GroundNormal;
			const float kv = std::min(0.04f * v.Length(), 2.0f);
			VL::Vec3 u(gn.x * kv, gn.y + 2.0f, gn.z * kv);
			u.Normalise();
			const float kh = bRealistic ? gn.y * 0.6f + 0.6f : gn.y * 0.8f + 0.4f;
			const float P = g_fStartUpVelocity + g_realism.fPopScale * 35.0f * g_config.fPopScale * kh;
			const VL::Vec3 v3Before = v;
			const float vu = v.Dot(u);
			float vuPopped = vu;
			if (!g_bLandingPending)
			{
				// Driving vu towards a target, instead of adding a push, keeps ten steps from
				// stacking the pop beyond it.
				const float tu = std::min(-2.5f * g3 * fSwipePower, 1.0f) * P;
				if (vu < tu)
					vuPopped = vu + b * (tu - vu);
				v += u * (vuPopped - vu);
				g_fOllieUpBoost += (vuPopped - vu) * u.y;
				g_nTimeOfLastOllieUpBoost = g_game.nPlayTick;
				const float ts = g_tiltControls.fSidewaysTilt;
				const float tt = ts <= 0.0f ? std::clamp(std::min(ts + 0.1f, 0.0f), -0.2f, 0.0f)
											: std::clamp(std::max(ts - 0.1f, 0.0f), 0.0f, 0.2f);
				const float fSpeed = v.Length();
				v += BoardControl_CameraRow(0) * (tt * n);
				const float fLimit = std::max(fSpeed, 10.0f);
				const float fTilted = v.Length();
				if (fTilted > fLimit)
					v *= fLimit / fTilted;
			}
			if (vuPopped > 0.25f * P)
			{
				if (g_eTrickStart == 0)
					PlayOllieSound();
				// Taken once per flick, from v3Before: v already holds the lift, and P in later
				// steps would count it again.
				if (!g_bFlickOccured)
				{
					g_xFlickStart = m.dx;
					g_yFlickStart = m.dy;
					g_fStartUpVelocity = StartUpVelocity(v3Before, gn);
				}
				g_bFlickOccured = true;
				BoardControl_Scratch(A, m.nX, m.nY, 0);
				const int32_t eSide = BoardControl_CameraRow(1).Dot(R[2]) * s >= 0.0f ? 1 : 2;
				if (g_eTrickStart == 0)
				{
					g_boardHooks.pfnAddTrickStart();
					Tricks_AddPathPoint(body.frame.v3Translation, TrickPath::eNodeLineStart);
				}
				g_bTrickStartBoardReversed = eSide == 1 ? A.eKind == 2 : A.eKind == 1;
				g_eTrickStart = eSide;
			}
			RampHelp(body, v);
		}

		const float f8 = g_realism.fSpinScale;
		const float ths = bRealistic ? std::fabs(g3) * 0.5f + 0.05f : 0.15f;
		if (c < -ths)
		{
			// Dividing by f8 inside the cap makes it raise the top turn, 5 * f8, and not the gain:
			// an excess of 0.2 at power 1 gives 2.5 with f8 1 or 2.
			const float ts = 5.0f * f8 * std::min(-2.5f * fSwipePower * (c + ths) / f8, 1.0f);
			if (wy < ts)
				wy += b * (ts - wy);
		}
		if (c > ths)
		{
			const float ts = 5.0f * f8 * std::min(-2.5f * fSwipePower * (ths - c) / f8, 1.0f);
			if (-wy < ts)
				wy -= b * (ts + wy);
		}
		A.bPopApplied = 1;
	}
	body.v3AngularVelocity = R[0] * wx + R[1] * wy + R[2] * wz;
	body.v3Velocity = v;
	// The press row follows the finger, so a distance read later from this entry starts at the
	// last pop step.
	g_touchPanel.entries[A.nTouch].nPressY = m.nY;
}
