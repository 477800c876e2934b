/*
 * Lets a finger in the air catch and turn the flying board. BoardControlGrab runs a small state
 * machine on g_durorTouchPosInAir: kind 7 sweeps test lines ahead of the finger until one meets
 * the board, Catch fills the hand and makes it kind 8, and from the next call on Hold steers the
 * board's spin towards a target frame. A wheel contact or collision ends either state with kind 0.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "board/DurorTouch.h"
#include "board/Hand.h"
#include "engine/Collision.h"
#include "game/control/BoardControl.h"
#include "game/control/BoardControlShared.h"
#include "game/control/TouchPanel.h"
#include "game/frame/Game.h"
#include "game/frame/GameFrame.h"
#include "game/frame/GameStep.h"

// The in-air grab: a finger that missed the flying board swipes across it, the hand catches the
// board's rim, and the finger turns the held board like a trackball until it lands.

namespace
{

// The finger hides the board's lower part on screen: the catch lines start this far above it.
constexpr int32_t k_nCatchLift = 50;
// A swipe must leave its press point by this much (HUD units, squared) to catch.
constexpr int64_t k_nCatchReachSq = 900;
constexpr int k_nCatchLines = 20;

bool Flying()
{
	return g_nWhichWheelsOnGround == 0 && !g_bCollisionOccured;
}

void Catch(VL::DynamicObjectSkateboard& body, DurorTouch& A, Hand& hand, const VL::Vec3& v3Hit, TouchPanelEntry& entry)
{
	const Game& game = g_game;
	// The drag in Hold is measured from the press point, so it restarts here at zero and the
	// caught board does not jerk by the length of the swipe.
	entry.nPressX = entry.nX;
	entry.nPressY = entry.nY;
	g_bCancelStabalizeBoard = false;
	g_bTouchesCancelled = false;
	const VL::Vec3 h = body.frame.InverseTransform(v3Hit);
	A.v3DeckPoint = h;
	A.mFramePress = body.frame;
	A.fPressZ = h.z;
	A.eKind = 8;

	hand.bHolding = 1;
	hand.nHoldTick = game.nPlayTick;
	// The camera's heading along the board's z axis flips the sign, so bSide changes when the same
	// rim is seen from the other end.
	const bool bSide = BoardControl_CameraHeading().Dot(body.frame.m33Rotation[2]) * h.x > 0.0f;
	hand.GrabBoard(h, bSide);
	hand.mFrameSpin = body.frame;
	const VL::MFrame camera = g_pCamera ? g_pCamera->transform : VL::k_mFrameIdentity;
	VL::Mat33::MulByTranspose(camera.m33Rotation, hand.mFrameSpin.m33Rotation, hand.m33CameraRelative);
	const VL::Vec3 v3HandPosition = body.frame.Transform(hand.v3GrabPoint);
	VL::Mat33 m33HandAxes;
	VL::Mat33::Mul(hand.m33Grab, body.frame.m33Rotation, m33HandAxes);
	hand.v3CameraOffset = m33HandAxes.InverseRotate(camera.v3Translation - v3HandPosition);
	hand.mFrameHeld = VL::k_mFrameIdentity;
	const float fSpin = g_pCamera ? g_pCamera->fSpinSpeed : 0.0f;
	// Below 0.1 of camera spin only the board's turn about the ground normal is kept; its flip and
	// pitch are left out of hand.v3Spin.
	if (std::fabs(fSpin) >= 0.1f)
		hand.v3Spin = g_pCamera->v3Up * fSpin;
	else
		hand.v3Spin = body.v3GroundNormal * body.v3GroundNormal.Dot(body.v3AngularVelocity);
	hand.nGrabTick = game.nPlayTick;
}

void Swipe(VL::DynamicObjectSkateboard& body, DurorTouch& A, Hand& hand)
{
	TouchPanelEntry& entry = g_touchPanel.entries[A.nTouch];
	// Squared in 64 bits: a finger dragged far off the screen reaches beyond what 32 bits square.
	const int64_t nDx = int64_t(entry.nX) - entry.nPressX;
	const int64_t nDy = int64_t(entry.nY) - entry.nPressY;
	if (nDx * nDx + nDy * nDy < k_nCatchReachSq)
		return;
	VL::Vec3 v3StartA;
	VL::Vec3 v3EndA;
	g_game.GetWorldSpaceMouseClickCollisionTestLineTouchPannelCoords(float(entry.nPreviousX),
		float(entry.nPreviousY - k_nCatchLift), v3StartA, v3EndA);
	float fX = float(entry.nX);
	float fY = float(entry.nY);
	const float fMoveX = float(entry.nX - entry.nPreviousX);
	const float fMoveY = float(entry.nY - entry.nPreviousY);
	const float fMoveSq = fMoveX * fMoveX + fMoveY * fMoveY;
	if (fMoveSq > 0.1f)
	{
		const float fScale = 100.0f / std::sqrt(fMoveSq);
		fX += fMoveX * fScale;
		fY += fMoveY * fScale;
	}
	VL::Vec3 v3StartB;
	VL::Vec3 v3EndB;
	g_game.GetWorldSpaceMouseClickCollisionTestLineTouchPannelCoords(fX, fY - float(k_nCatchLift), v3StartB, v3EndB);
	for (int k = 0; k < k_nCatchLines; ++k)
	{
		// f runs from 0 to 0.95. A move of 20 units becomes a sweep of 120, tested about every 6
		// units up to 94 past the finger. The first line to hit, counted from the previous
		// position, makes the catch.
		const float f = 0.05f * float(k);
		const VL::Vec3 v3Start = v3StartA + (v3StartB - v3StartA) * f;
		VL::Vec3 v3Direction = v3EndA + (v3EndB - v3EndA) * f - v3Start;
		const float fLength = v3Direction.Normalise();
		if (!(fLength > 0.001f))
			continue;
		VL::Collision result;
		BoardControl_ClearLineResult(result, fLength);
		if (body.TestLineForCollision(v3Start, v3Direction, fLength, result))
		{
			Catch(body, A, hand, result.v3Position, entry);
			return;
		}
	}
}

void Hold(VL::DynamicObjectSkateboard& body, DurorTouch& A, Hand& hand)
{
	const Game& game = g_game;
	const TouchPanelEntry& entry = g_touchPanel.entries[A.nTouch];
	hand.nHoldTick = game.nPlayTick;
	const float fSpin = g_pCamera ? g_pCamera->fSpinSpeed : 0.0f;
	if (!(game.bShowSpinCamButton && g_bGrabMode) && std::fabs(fSpin) < 0.1f)
		hand.v3Spin = VL::Vec3();
	const float fSpinRate = hand.v3Spin.Length();
	if (fSpinRate > 1e-5f)
	{
		VL::Mat33 m33Turn;
		m33Turn.SetRotation(hand.v3Spin / fSpinRate, fSpinRate / 60.0f);
		VL::Mat33::MulInPlace(hand.mFrameSpin.m33Rotation, m33Turn);
	}
	// The held frame is rebuilt from mFrameSpin each step, so the drag below sets an angle by its
	// whole length and does not add up over steps.
	hand.mFrameHeld = hand.mFrameSpin;

	const float W = float(g_touchPanel.nWidth);
	const float fHdivW = game.nFramebufferWidth != 0 ? float(game.nFramebufferHeight) / float(game.nFramebufferWidth) : 1.0f;
	float a = 2.0f * float(entry.nPressY - entry.nY) / W;
	float b = fHdivW * 2.0f * float(entry.nX - entry.nPressX) / W;
	if (game.nDeviceKind == k_nDeviceKindTablet)
	{
		a *= 2.0f;
		b *= 2.0f;
	}
	const VL::Vec3 D = (BoardControl_CameraRow(0) * b + BoardControl_CameraRow(1) * a) * 2.0f;
	const VL::Vec3 v3Lever = BoardControl_CameraRow(2) * 10.0f + hand.mFrameHeld.m33Rotation.Rotate(hand.v3GrabPoint) * 5.0f;
	VL::Vec3 q = v3Lever.Cross(D);
	const VL::Vec3& r2 = hand.mFrameHeld.m33Rotation[2];
	// Doubles the part of the turn about the board's length, so flips come easier than the other
	// turns.
	q += r2 * r2.Dot(q);
	const float fTurn = q.Length();
	if (fTurn > 1e-5f)
	{
		VL::Mat33 m33Turn;
		m33Turn.SetRotation(q / fTurn, 0.02f * fTurn);
		VL::Mat33::MulInPlace(hand.mFrameHeld.m33Rotation, m33Turn);
	}
	// After 60 steps about 74 % is left, unless the test above clears it first.
	hand.v3Spin *= 0.995f;

	// The board's spin is driven towards the held frame, softly in the first steps of the hold.
	VL::Mat33 m33Between;
	VL::Mat33::Mul(body.frame.m33Rotation.GetTranspose(), hand.mFrameHeld.m33Rotation, m33Between);
	VL::Vec3 e;
	float fAngle = 0.0f;
	m33Between.GetRotationAxisAndMagnitude(e, fAngle);
	const int32_t nHeld = game.nPlayTick - hand.nGrabTick;
	// Limits the catch-up spin: 60 * 0.04 = 2.4 at the catch, rising to 60 * 0.2 = 12 from step
	// 20, so the board eases into the hand.
	const float fLimit = nHeld < 20 ? 0.04f + 0.008f * float(nHeld) : 0.2f;
	fAngle = std::clamp(fAngle, -fLimit, fLimit);
	const VL::Vec3 wr = body.v3AngularVelocity - hand.v3Spin;
	// Only a tenth of the old spin relative to hand.v3Spin survives, and hand.v3Spin itself is
	// left out of the damping.
	body.v3AngularVelocity = wr + (e * (60.0f * fAngle) - wr) * 0.9f + hand.v3Spin;
}

}

void BoardControlGrab()
{
	DurorTouch& A = g_durorTouchPosInAir;
	Hand* pHand = g_game.pHand;
	VL::DynamicObjectSkateboard* pBody = g_pDynamicObjectSkateboard;
	if (!pHand || !pBody || A.nTouch < 0 || A.nTouch >= TouchPanel::k_nEntries)
		return;
	if (A.eKind == 7)
	{
		if (!Flying())
			A.eKind = 0;
		else
			Swipe(*pBody, A, *pHand);
	}
	else if (A.eKind == 8)
	{
		if (!Flying())
		{
			// nTouch stays set, so the finger has to press anew before it can catch again.
			A.eKind = 0;
			pHand->bHolding = 0;
		}
		else
		{
			Hold(*pBody, A, *pHand);
		}
	}
}
