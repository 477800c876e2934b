/*
 * Places the follow camera behind the board once per step. An anchor is towed behind the centre of
 * mass, and the direction from it to the board, bent by a smoothed up vector, gives the eye and
 * its look point. Distances come from the chosen view, changed by spin, view blend and landing
 * dip; crash, roll and grab handling are then applied around this placement. Anchor, up and dip
 * carry over between updates, and the nudge and spin amounts sit in g_cameraStatics, so both must
 * be reset for a fresh start.
 */
#include "game/camera/Camera.h"

#include <algorithm>
#include <cmath>

#include "board/DurorTouch.h"
#include "board/Skateboard.h"
#include "board/TrickState.h"
#include "engine/Collision.h"
#include "engine/DynamicObject.h"
#include "engine/Physics.h"
#include "game/frame/GameConfig.h"
#include "game/frame/OptionsFile.h"

Camera* g_pCamera = nullptr;
CameraStatics g_cameraStatics;

namespace
{

struct ViewValues
{
	float fDistance;     // D: how far the eye trails the board
	float fLookHeight;   // L: the look point above the centre of mass along the camera's up
	float fHeight;       // H: the eye above the anchor line
};

constexpr ViewValues k_pViewPresets[8] = {
	{4.0f, -1.0f, 4.5f}, {5.0f, 0.25f, 4.0f}, {4.0f, -0.5f, 4.0f}, {4.5f, -0.5f, 4.5f},
	{3.5f, -1.0f, 4.5f}, {4.5f, -0.5f, 4.5f}, {3.5f, -1.0f, 4.5f}, {2.2f, -1.0f, 5.5f},
};

bool IsPreset(int32_t nView)
{
	return nView >= 1 && nView <= 8;
}

ViewValues ViewValuesOf(int32_t nView)
{
	if (IsPreset(nView))
		return k_pViewPresets[nView - 1];
	return {g_config.fCameraValue1, g_config.fCameraValue2, g_config.fCameraValue3};
}

// Half the board's wheel base; without a board model no finger can lie beyond a truck.
float HalfWheelBase()
{
	return g_pSkateboard ? g_pSkateboard->deckBounds.v3HalfExtent.z : -1.0f;
}

// A finger beyond the truck at the far end of the board (seen from the eye) asks the camera to
// follow the board's own up, as the player stands the board on that end.
bool FingerBeyondFarTruck(const DurorTouch& touch, float fBackDotBz, float fHalfWheelBase)
{
	if (touch.nTouch == -1 || fHalfWheelBase < 0.0f)
		return false;
	switch (touch.eKind)
	{
	case 1: case 2: case 4: case 5: case 6:
		break;
	default:
		return false;
	}
	const float z = touch.v3DeckPoint.z;
	// The back row points to the eye, so a dot product of zero or less puts the far end at +z.
	// With a half wheel base of 2, the finger must then be past z = 1.5, otherwise below -1.5.
	return fBackDotBz <= 0.0f ? z > fHalfWheelBase - 0.5f : z < 0.5f - fHalfWheelBase;
}

float MoveTowards(float f, float fTarget, float fMaxStep)
{
	if (std::fabs(fTarget - f) < fMaxStep)
		return fTarget;
	return f + (fTarget > f ? fMaxStep : -fMaxStep);
}

}

// Rodrigues' rotation formula; the axis must be unit length or the result is scaled as well as
// turned.
VL::Vec3 Camera_RotateAbout(const VL::Vec3& v, const VL::Vec3& v3Axis, float fAngle)
{
	const float c = std::cos(fAngle);
	const float s = std::sin(fAngle);
	return v * c + v3Axis.Cross(v) * s + v3Axis * (v3Axis.Dot(v) * (1.0f - c));
}

VL::Mat33 Camera_LookRows(const VL::Vec3& v3Back, const VL::Vec3& v3UpHint)
{
	const float fBackLength = v3Back.Length();
	if (fBackLength < 1e-6f)
		return VL::k_m33Identity;
	const VL::Vec3 back = v3Back / fBackLength;
	const VL::Vec3 v3Right = v3UpHint.Cross(back);
	const float fRightLength = v3Right.Length();
	if (fRightLength < 1e-6f)
		return VL::k_m33Identity;
	const VL::Vec3 right = v3Right / fRightLength;
	return VL::Mat33(right, back.Cross(right), back);
}

bool Camera_TestLineDown(const VL::Vec3& v3Start, float fLength, VL::Collision& hit)
{
	hit = VL::Collision();
	if (!VL::Physics::s_pPhysics)
		return false;
	VL::Physics::s_pPhysics->TestLineForCollision(v3Start, v3Start - VL::Vec3(0.0f, fLength, 0.0f), hit, 2);
	return (hit.nFlags & VL::k_nCollisionLineHit) != 0;
}

void Camera::Update(float dt, VL::DynamicObject* pBoard, const VL::Vec3& v3TargetUp, const VL::Vec3& v3GroundNormal,
	bool bNoContact)
{
	CameraStatics& statics = g_cameraStatics;
	const VL::Vec3 right = transform.m33Rotation.row[0];
	const VL::Vec3 back = transform.m33Rotation.row[2];
	const VL::Vec3 com = pBoard->v3WorldCentreOfMass;
	const VL::Vec3 v3BoardPosition = pBoard->frame.v3Translation;
	const VL::Vec3 By = pBoard->frame.m33Rotation.row[1];
	const VL::Vec3 Bz = pBoard->frame.m33Rotation.row[2];
	const VL::Vec3 v = pBoard->v3Velocity;
	VL::Vec3 u = v3Up;

	v3Heading = back;
	// A difference means something moved the anchor since the last update, so the offset used by
	// the spin follow is taken afresh.
	if (v3Anchor != v3AnchorLast)
		v3AnchorOffset = v3Anchor - com;

	VL::Vec3 U = v3TargetUp;
	if (!g_bTiltCameraUpHill && back.Dot(U) > 0.7f)
		U = VL::k_v3UnitY;

	// A finger standing the board on its far end: settle to the board's up.
	bool bStick = false;
	const float fHalfWheelBase = HalfWheelBase();
	const float fBackDotBz = back.Dot(Bz);
	if (FingerBeyondFarTruck(g_durorTouchPosFirst, fBackDotBz, fHalfWheelBase) ||
		FingerBeyondFarTruck(g_durorTouchPosSecond, fBackDotBz, fHalfWheelBase))
	{
		if (back.Dot(By) >= 0.0f && By.y >= 0.3f)
		{
			bStick = true;
			U = By;
		}
	}

	++nUpdateCount;
	// The previous frame keeps the eye as drawn, dip included. The dip is then added back, so the
	// crash capture starts from the undipped eye.
	transformPrevious = transform;
	transform.v3Translation.y += fDip;
	fTime += dt;

	ViewValues view = ViewValuesOf(nView);

	// Spin pull-in: closer and higher while the spin camera turns.
	const float fPullIn = bSpinView ? 1.0f : std::fabs(fSpinSpeed);
	// At 0.05 per update the full pull-in takes 20 updates. The cap is needed because the spin
	// speed can exceed 1.
	statics.fAmmount3 = std::min(MoveTowards(statics.fAmmount3, fPullIn, 0.05f), 1.0f);
	if (statics.fAmmount3 > 0.0f)
	{
		const float a = statics.fAmmount3;
		view.fDistance += (2.4f - view.fDistance) * a;
		view.fLookHeight += (-1.0f - view.fLookHeight) * a;
		view.fHeight += (6.5f - view.fHeight) * a;
	}

	if (nViewPending != 9 && fViewBlendTime > 0.0f)
	{
		fViewBlendTime -= dt;
		if (fViewBlendTime <= 0.0f)
		{
			nView = nViewPending;
			nViewPending = 9;
			if (IsPreset(nView))
				view = k_pViewPresets[nView - 1];
		}
		else
		{
			// The weight of the old view reaches 0 with the time: 0.25 s left gives each view
			// half.
			const float w = 2.0f * fViewBlendTime;
			const ViewValues pending = IsPreset(nViewPending) ? k_pViewPresets[nViewPending - 1] : view;
			view.fDistance = w * view.fDistance + (1.0f - w) * pending.fDistance;
			view.fLookHeight = w * view.fLookHeight + (1.0f - w) * pending.fLookHeight;
			view.fHeight = w * view.fHeight + (1.0f - w) * pending.fHeight;
		}
	}
	float D = view.fDistance;
	const float L = view.fLookHeight;
	const float H = view.fHeight;

	// Landing dip: a sharp rise of the vertical speed lowers the eye, never below 1.5 over the anchor line.
	const float fMaxDip = H - 1.5f;
	// Negative results are cut to 0, so a falling vertical speed does not lower the eye. Squaring
	// below keeps small bumps faint: an accumulated 0.2 lowers it by 0.05, 1.0 by 1.25, within the
	// limit.
	fDipRise += (std::fabs(U.y) * 0.065f * (v.y - fPrevVelocityY) - fDipRise) * 0.05f;
	fDipRise = std::max(fDipRise, 0.0f);
	fDipAccum = std::max(std::min(fDipRise + 0.9f * fDipAccum, fMaxDip), 0.0f);
	fDip = std::min(1.25f * fDipAccum * fDipAccum, fMaxDip);
	fPrevVelocityY = v.y;

	if (fSwingTime < 2.0f)
	{
		// The target lies 20 units along the board's axis, on the side the anchor is already on.
		// The anchor sits there until time 1, then is drawn to it ever more weakly until 2. At 5 *
		// dt the whole swing lasts 0.4 s.
		const VL::Vec3 Q = Bz.Dot(v3Anchor - v3BoardPosition) >= 0.0f ? v3BoardPosition + Bz * 20.0f
			: v3BoardPosition - Bz * 20.0f;
		if (fSwingTime <= 1.0f)
			v3Anchor = Q;
		else
			v3Anchor += (Q - v3Anchor) * (2.0f - fSwingTime);
		D += (2.0f - fSwingTime) * (2.0f - fSwingTime);
		fSwingTime += 5.0f * dt;
	}

	if (fSpinSpeed != 0.0f)
	{
		// Carries the anchor along at its last offset, fully from 0.5 rad/s, so that the board's
		// travel does not turn the view against the spin.
		const float k = std::min(2.0f * std::fabs(fSpinSpeed), 1.0f);
		v3Anchor += ((v3AnchorOffset + com) - v3Anchor) * k;
	}

	if (g_grindState.eGrind == 0)
	{
		if (bNoContact || u.y <= 0.1f)
			statics.fSideNudgeAmount = 0.0f;
		else
		{
			float fForward;
			if (v.LengthSqrd() <= 0.5f)
				fForward = back.Dot(Bz) < 0.0f ? -0.25f : 0.25f;
			else
				fForward = Bz.Dot(v) <= 0.0f ? 0.25f : -0.25f;
			// While moving, the anchor is nudged towards the trailing end of the board; when
			// nearly still, towards the end nearer the eye.
			statics.fForwardNudgeAmount += (fForward - statics.fForwardNudgeAmount) * 0.25f;

			if (std::fabs(Bz.Dot(v)) <= 1.0f)
				statics.fSideNudgeAmount *= 0.25f;
			else if (back.Dot(v) <= 0.0f)
				statics.fSideNudgeAmount = 0.0f;
			else
			{
				// The board is coming towards the eye: pushing the anchor against its sideways
				// motion gives the camera a side to swing round.
				const float fSide = right.Dot(v) <= 0.0f ? 0.25f : -0.25f;
				statics.fSideNudgeAmount += (fSide - statics.fSideNudgeAmount) * 0.25f;
			}

			const float m = 1.0f - std::fabs(fSpinSpeed);
			if (m > 0.0f)
				v3Anchor += right * (statics.fSideNudgeAmount * m) + Bz * (statics.fForwardNudgeAmount * m);
		}
	}

	// Viewing direction from the anchor to the board, bent into the plane of the camera's up.
	const float dx = com.x - v3Anchor.x;
	const float dz = com.z - v3Anchor.z;
	// With u upright, k = 0.49 and g = 1, and the direction stays level. With u = (1, 0, 0) and dx
	// = 1, k = 0.98 and g = 0.02, giving (0.02, -0.98, 0), nearly straight down the wall.
	const float k = (2.0f - u.y) * 0.49f;
	const float g = 1.0f - k * (1.0f - u.y);
	const VL::Vec3 e(dx * g, -k * (dx * u.x + dz * u.z), dz * g);
	const float fLength = e.Length();
	const VL::Vec3 d = fLength > 0.0001f ? e / fLength : Bz;

	const VL::Vec3 A = com - d * D;
	// In the air (or upside down) a far anchor keeps the direction steady.
	if (u.y < 0.1f || (bNoContact && U.y > 0.25f && u.y > 0.25f))
		v3Anchor = com - d * 50.0f;
	else
		v3Anchor = A;
	v3Anchor -= d * 2.0f;
	// The sign makes the shift point backwards along the view: downhill when looking uphill,
	// uphill when looking downhill.
	const float fDownhill = v3GroundNormal.x * d.x + v3GroundNormal.z * d.z <= 0.0f ? 0.3f : -0.3f;
	v3Anchor.x += fDownhill * v3GroundNormal.x;
	v3Anchor.z += fDownhill * v3GroundNormal.z;

	// Up smoothing towards U.
	const float c = u.Dot(U);
	// Nearly equal vectors snap together. Nearly opposite ones have no usable cross product for an
	// axis, so u is tipped slightly to give the next update one.
	if (c > 0.9999f)
		u = U;
	else if (c < -0.9999f)
		u = u + u.Cross(d) * 0.005f;
	else
	{
		const VL::Vec3 v3Cross = u.Cross(U);
		const float fCrossLength = v3Cross.Length();
		float fAngle = std::min(std::atan2(fCrossLength, c), bStick ? 1.570795f : 0.628318f);
		// Turns 5% of the capped angle for an upright target, up to 15% for a horizontal one: 0.4
		// rad becomes 0.02 rad when upright.
		fAngle *= 0.05f + 0.1f * (1.0f - std::fabs(U.y));
		if (bStick)
			fAngle *= 0.3f + 0.7f * std::fabs(fBackDotBz);
		else if (bNoContact)
			fAngle *= std::clamp(0.2f - 0.01f * v.y, 0.05f, 0.5f);
		if (fCrossLength > 0.0f)
			u = Camera_RotateAbout(u, v3Cross / fCrossLength, fAngle);
	}
	u = u.LengthSqrd() > 1e-6f ? u.GetNormalised() : VL::k_v3UnitY;
	if (std::fabs(u.Dot(d)) > 0.98f)
	{
		const VL::Vec3 v3Lifted = u + By * 0.1f;
		u = v3Lifted.LengthSqrd() > 1e-6f ? v3Lifted.GetNormalised() : VL::k_v3UnitY;
	}
	v3Up = u;

	if (bCrashView)
		CaptureCrashView(dt, pBoard);

	// The eye: H above the base point, along world up made perpendicular to the viewing direction.
	VL::Vec3 p = d.Cross(VL::k_v3UnitY.Cross(d));
	// World up without its part along d; a vertical d leaves nothing to normalise.
	p = VL::k_v3UnitY.Cross(d).Length() < 1e-6f ? VL::k_v3UnitY : p.GetNormalised();
	const VL::Vec3 E = A + p * H;
	transform.v3Translation = E;
	transform.m33Rotation = Camera_LookRows(E - (com + p * L), p);

	UpdateSpecialCameraModes(dt, pBoard);
	transform.v3Translation.y -= fDip;
	// The first update has no earlier placement to interpolate from.
	if (nUpdateCount < 2)
		transformPrevious = transform;

	UpdateGrabView(dt, pBoard, bNoContact);

	const VL::Vec3 v3FinalRight = transform.m33Rotation.row[0];
	const VL::Vec3 v3Level = v3FinalRight.Cross(v3Up);
	v3Heading = v3Level.LengthSqrd() > 0.001f ? v3Level.GetNormalised() : v3FinalRight;

	// Saved after the grab view has moved the anchor, so the comparison at the next update sees
	// outside changes alone.
	v3AnchorOffset = v3Anchor - com;
	v3AnchorLast = v3Anchor;
}
