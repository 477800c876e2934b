/*
 * Turns an already placed camera into one of three special views: a crash view, a near-crash roll
 * or a top-down grab view. For a crash, CaptureCrashView fixes a start and an end frame while the
 * crash clock is still zero, and UpdateSpecialCameraModes blends between them on that clock, so
 * the capture has to come first. UpdateGrabView is a state machine on eGrabState: it swings
 * v3Anchor round the board with the spin and through PullAnchor, then blends the eye and rows
 * towards a view from above. fGrabBlend weighs that view and fGrabPull weighs the anchor's pull,
 * each with its own ramp.
 */
#include "game/camera/Camera.h"

#include <algorithm>
#include <cmath>

#include "board/Hand.h"
#include "engine/Collision.h"
#include "engine/DynamicObject.h"
#include "game/frame/Game.h"
#include "game/frame/GameFrame.h"

namespace
{

// Taken off the spin speed per update, by bContactAfterAir: a landing after a long flight stops
// the spin camera sooner.
constexpr float k_pfSpinDecay[2] = {0.04f, 0.1f};

// The top-down view's up row turns by at most this chord per update.
constexpr float k_fGrabUpChord = 0.3f;

float MoveTowardsZero(float f, float fStep)
{
	// Ends on exactly zero instead of stepping past it; UpdateGrabView compares the spin speed
	// with 0.0f to stop orbiting.
	if (std::fabs(f) <= fStep)
		return 0.0f;
	return f > 0.0f ? f - fStep : f + fStep;
}

}

// Flattens both vectors into the plane across v3Axis, which must be unit length, and turns from o
// towards Z by at most 0.3 radians: with Z a quarter turn (1.57) away, the result lies 0.3 from o.
// Returns false and leaves v3Direction unset when either flattened vector is 0.1 long or less, too
// short to give a heading.
bool Camera_AnchorPullDirection(const VL::Vec3& o, const VL::Vec3& Z, const VL::Vec3& v3Axis, VL::Vec3& v3Direction)
{
	VL::Vec3 z = Z - v3Axis * v3Axis.Dot(Z);
	VL::Vec3 oLevel = o - v3Axis * v3Axis.Dot(o);
	if (z.LengthSqrd() <= 0.01f || oLevel.LengthSqrd() <= 0.01f)
		return false;
	z.Normalise();
	oLevel.Normalise();
	const float fAngle = std::atan2(v3Axis.Dot(oLevel.Cross(z)), oLevel.Dot(z));
	if (fAngle > 0.3f)
		v3Direction = Camera_RotateAbout(oLevel, v3Axis, 0.3f);
	else if (fAngle < -0.3f)
		v3Direction = Camera_RotateAbout(oLevel, v3Axis, -0.3f);
	else
		v3Direction = z;
	return true;
}

void Camera::PullAnchor(float fWeight, const VL::Vec3& Z, const VL::Vec3& v3UpLifted, const VL::Vec3& com)
{
	VL::Vec3 t;
	if (!Camera_AnchorPullDirection(v3Anchor - com, fGrabSide < 0.0f ? -Z : Z, v3UpLifted, t))
		return;
	// The direction is measured from the centre of mass, but the target lies 10 units along it
	// from the camera's own position. A weight of 1 puts the anchor right there.
	v3Anchor += (transform.v3Translation + t * 10.0f - v3Anchor) * fWeight;
}

// The right row is the normal's part across f, negated, so the view lies on its side: n = (0,1,0)
// and f = (0,0,1) give right (0,-1,0) and up (1,0,0). f must be unit length; a normal parallel to
// it leaves no right row, hence the identity.
VL::Mat33 Camera_CrashEndRows(const VL::Vec3& n, const VL::Vec3& f)
{
	const VL::Vec3 a = n.Cross(f);
	if (a.Length() < 1e-6f)
		return VL::k_m33Identity;
	const VL::Vec3 r = a.GetNormalised().Cross(f);
	if (r.Length() < 1e-6f)
		return VL::k_m33Identity;
	const VL::Vec3 right = r.GetNormalised();
	return VL::Mat33(right, f.Cross(right), f);
}

void Camera::CaptureCrashView(float dt, VL::DynamicObject* pBoard)
{
	// GameStepCamera_StartCrash zeroes the clock to ask for a new capture; the dt added below
	// keeps later updates from capturing again.
	if (fCrashViewTime == 0.0f && bCrashCapture)
	{
		// Step 5 has taken the previous dip back: the last update's frame as placed, before its dip.
		transformCrashStart = transform;
		const VL::Vec3 v3StartEye = transformCrashStart.v3Translation;
		VL::Collision hit;
		if (!Camera_TestLineDown(v3StartEye + transformCrashStart.m33Rotation.row[0] * 3.0f, 1000.0f, hit))
			Camera_TestLineDown(v3StartEye, 1000.0f, hit);

		transformCrashEnd = transformCrashStart;
		VL::Vec3 f = transformCrashStart.m33Rotation.row[2];
		f.y = 0.0f;
		f = f.Length() > 1e-5f ? f.GetNormalised() : VL::k_v3UnitZ;
		const float fLift = nView <= 3 ? 2.0f : 3.5f;
		if (hit.nFlags & VL::k_nCollisionLineHit)
		{
			transformCrashEnd.m33Rotation = Camera_CrashEndRows(hit.v3Normal, f);
			transformCrashEnd.v3Translation = hit.v3Position + hit.v3Normal * fLift;
		}
		else
		{
			transformCrashEnd.m33Rotation = VL::k_m33Identity;
			// Only the height changes, as the end frame began as a copy of the start: a board at y
			// = 12 in view 2 gives an eye at y = 14.
			transformCrashEnd.v3Translation.y = pBoard->frame.v3Translation.y + fLift;
		}
	}
	fCrashViewTime += dt;
}

void Camera::UpdateSpecialCameraModes(float dt, VL::DynamicObject* /*pBoard*/)
{
	if (bCrashView)
	{
		// Clamped first so that w stays within 1: the blend takes half a second, and 0.2 s gives w
		// = 0.4.
		fCrashViewTime = std::min(fCrashViewTime, 0.5f);
		const float w = 2.0f * fCrashViewTime;
		const VL::Mat33& start = transformCrashStart.m33Rotation;
		const VL::Mat33& end = transformCrashEnd.m33Rotation;
		transform.v3Translation = VL::Lerp(transformCrashStart.v3Translation, transformCrashEnd.v3Translation, w);
		// Rows that pass through zero on the way (a right row turning half round) have no
		// direction: the previous rows stay for that update.
		const VL::Vec3 r = VL::Lerp(start.row[0], end.row[0], w);
		if (r.Length() < 1e-6f)
			return;
		const VL::Vec3 right = r.GetNormalised();
		const VL::Vec3 up = right.Cross(VL::Lerp(start.row[1], end.row[1], w)).Cross(right);
		if (up.Length() < 1e-6f)
			return;
		const VL::Vec3 upUnit = up.GetNormalised();
		transform.m33Rotation = VL::Mat33(right, upUnit, right.Cross(upUnit));
		return;
	}

	if (fRollTarget > fRoll)
		fRoll = std::min(fRoll + fRollTarget * dt * 4.0f, fRollTarget);
	else
	{
		fRoll = std::max(fRoll - 2.0f * dt, 0.0f);
		// The target sinks with the roll, otherwise the next update would roll the view up again.
		// The rise takes about a quarter of a second whatever the target, as its rate scales with
		// it.
		fRollTarget = fRoll;
	}
	const float c = std::cos(fRoll);
	const float s = std::sin(fRoll);
	const VL::Vec3 right = transform.m33Rotation.row[0];
	const VL::Vec3 up = transform.m33Rotation.row[1];
	transform.m33Rotation.row[0] = right * c - up * s;
	transform.m33Rotation.row[1] = up * c + right * s;
}

void Camera::UpdateGrabView(float dt, VL::DynamicObject* pBoard, bool bNoContact)
{
	const VL::Vec3 com = pBoard->v3WorldCentreOfMass;
	const VL::Vec3 Bp = pBoard->frame.v3Translation;
	const Hand* pHand = g_game.pHand;
	const VL::Vec3 Z = pHand && pHand->bHolding ? pHand->mFrameHeld.m33Rotation.row[2] : pBoard->frame.m33Rotation.row[2];
	VL::Vec3 uLifted = v3Up + VL::Vec3(0.0f, 0.2f, 0.0f);
	uLifted = uLifted.LengthSqrd() > 0.0f ? uLifted.GetNormalised() : VL::k_v3UnitY;
	const VL::Vec3 right = transform.m33Rotation.row[0];
	const VL::Vec3 up = transform.m33Rotation.row[1];
	const VL::Vec3 back = transform.m33Rotation.row[2];
	const VL::Vec3 E = transform.v3Translation;

	if (!g_game.bShowSpinCamButton || !g_bGrabMode)
	{
		bGrabStarted = 0;
		fGrabBlend -= 0.05f;
		fGrabPull -= 0.05f;
		// The anchor is still pulled while the view fades out, until either ramp drops below zero
		// and state 4 ends it.
		if (fGrabPull > 0.0f && (eGrabState == 0 || eGrabState == 2 || eGrabState == 3))
			PullAnchor(fGrabPull, Z, uLifted, com);
		if (fGrabBlend < 0.0f)
		{
			eGrabState = 4;
			fGrabBlend = 0.0f;
			fGrabAlign = 0.0f;
			bGrabView = 0;
		}
		if (fGrabPull < 0.0f)
		{
			eGrabState = 4;
			fGrabAlign = 0.0f;
			fGrabPull = 0.0f;
			bGrabView = 0;
		}
	}
	else
	{
		// Which side of the view the board's axis lies on, seen along the lifted up.
		auto axisSide = [&](VL::Vec3& a) {
			// Also hands back a, the view's back direction square to uLifted, which the state 1
			// crossing below reads.
			a = right.Cross(uLifted);
			return uLifted.Dot(Z.Cross(a));
		};
		VL::Vec3 a;
		const float w = uLifted.Dot(pBoard->v3AngularVelocity);
		const float fSlip = w - fSpinSpeed;
		const bool bCounterSpin = fSpinSpeed * w < 0.0f && std::fabs(fSpinSpeed) > 1.0f && std::fabs(w) > 1.0f;
		if (!bGrabStarted)
		{
			fGrabSpinSide = axisSide(a);
			fGrabSide = back.Dot(Z);
			fGrabAlign = 0.0f;
			// s is the side for the board end nearer the viewer. A negative fSlip * s means that
			// end is turning away from the view's back direction, so flipping fGrabSide picks the
			// other end, which is closing in. With s = 0.5, w = 3 and fSpinSpeed = 5, the slip is
			// -2 and the product -1: flip.
			const float s = fGrabSide >= 0.0f ? fGrabSpinSide : -fGrabSpinSide;
			if (!bNoContact)
			{
				eGrabState = 0;
				if (fSpinSpeed > 1.0f && fSlip * s < -0.01f)
					fGrabSide = -fGrabSide;
			}
			else if (bCounterSpin)
				eGrabState = 4;
			else if (std::fabs(w) < std::fabs(fSpinSpeed))
			{
				eGrabState = 2;
				if (fSlip * s < -0.01f)
					fGrabSide = -fGrabSide;
			}
			else
				eGrabState = fSlip * s >= -0.01f ? 1 : 2;
			bGrabStarted = 1;
		}
		else
		{
			if (eGrabState == 4 && !bNoContact)
			{
				// Touching down restarts the pull from nothing.
				eGrabState = 0;
				fSpinSpeed = 0.0f;
				fGrabPull = 0.0f;
			}
			if (eGrabState == 0 && bNoContact)
			{
				const float s = fGrabSide >= 0.0f ? fGrabSpinSide : -fGrabSpinSide;
				if (bCounterSpin)
					eGrabState = 4;
				else if (std::fabs(w) < std::fabs(fSpinSpeed))
				{
					eGrabState = 2;
					if (fSlip * fGrabSpinSide < -0.01f)
						fGrabSide = -fGrabSide;
				}
				else if (fSlip * s < -0.01f || std::fabs(fSpinSpeed) <= 0.5f)
					eGrabState = 2;
				else
					eGrabState = 1;
			}
		}

		fGrabBlend = std::min(fGrabBlend + 0.05f, 1.0f);
		fGrabPull += 0.1f;
		if (fGrabPull > 1.0f)
		{
			fGrabPull = 1.0f;
			if (eGrabState != 1)
				fSpinSpeed *= 0.9f;
		}

		if (eGrabState == 1)
		{
			fSpinSpeed *= 0.99f;
			if (fGrabSpinSide * axisSide(a) <= 0.0f)
			{
				// The board's axis has crossed to the other side of the view.
				fSpinSpeed = 0.0f;
				fGrabSide = a.Dot(Z);
				eGrabState = 3;
				// The axis is already lined up at the crossing, so the gradual alignment below is
				// skipped.
				fGrabAlign = 1.0f;
			}
		}

		float k = 0.0f;
		if (eGrabState == 2 || eGrabState == 3)
			k = 1.0f;
		else if (eGrabState == 0)
			k = fGrabPull < 0.99f ? 0.25f : 1.0f;
		if (k > 0.0f)
			PullAnchor(fGrabPull * k, Z, uLifted, com);
	}

	if (fSpinSpeed != 0.0f)
	{
		if (!bNoContact)
			fSpinSpeed = MoveTowardsZero(fSpinSpeed, k_pfSpinDecay[bContactAfterAir ? 1 : 0]);
		v3Anchor = com + Camera_RotateAbout(v3Anchor - com, v3Up, fSpinSpeed * dt);
	}

	const float g = fGrabBlend;
	if (g <= 0.0f)
		return;
	// Top-down: the eye rises over the board and the view turns to look straight down at it.
	const VL::Vec3 dp = Bp - E;
	// The point on the view's axis nearest the board.
	const VL::Vec3 Q = E + back * back.Dot(dp);
	const VL::Vec3 ZView = fGrabSide > 0.0f ? -Z : Z;
	if (eGrabState != 1 && eGrabState != 4 && g > 0.99f)
	{
		fGrabAlign += 0.05f;
		if (fGrabAlign > 1.0f)
		{
			fGrabAlign = 1.0f;
			fSpinSpeed = 0.0f;
		}
	}
	const float m = 1.0f - fGrabAlign;
	// At g = 1 the eye is 6 units from the board along uLifted and backK is that same offset, so
	// the view looks straight at the board. upC then runs from the view's forward direction (m =
	// 1) to the board's axis (m = 0).
	const VL::Vec3 E2 = E + (dp + uLifted * 6.0f) * g;
	const VL::Vec3 upC = up + ((ZView - up) + (uLifted.Cross(right) - ZView) * m) * g;
	const VL::Vec3 backK = E2 + (Q - Bp) * g - Q;
	const VL::Vec3 up1 = upC.LengthSqrd() > 0.0001f ? upC.GetNormalised() : up;
	const VL::Vec3 back1 = backK.LengthSqrd() > 0.0001f ? backK.GetNormalised() : back;
	const VL::Vec3 v3Side = up1.Cross(back1);
	const VL::Vec3 up2 = v3Side.LengthSqrd() > 0.0f ? back1.Cross(v3Side.GetNormalised()) : up1;
	VL::Vec3 v3ReferenceUp = up1;
	const VL::Vec3 v3Turn = up2 - up;
	// Near-opposite up rows would flip the picture in one update; a chord of 0.3 allows about 17
	// degrees.
	if (v3Turn.LengthSqrd() > k_fGrabUpChord * k_fGrabUpChord)
		v3ReferenceUp = (up + v3Turn.GetNormalised() * k_fGrabUpChord).GetNormalised();
	transform.m33Rotation = Camera_LookRows(back1, v3ReferenceUp);
	transform.v3Translation = E2;
}
