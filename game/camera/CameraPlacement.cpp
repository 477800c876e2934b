#include "game/camera/Camera.h"

namespace
{
// The placement's two updates are one display frame long.
constexpr float k_fPlacementStep = 1.0f / 60.0f;
// Between them the swing behind the board is pushed far past its end, so the second update puts
// the camera straight behind the board instead of swinging it round.
constexpr float k_fSwingFinished = 100.0f;

void PutVec3(float*& p, const VL::Vec3& v)
{
	*p++ = v.x;
	*p++ = v.y;
	*p++ = v.z;
}

VL::Vec3 TakeVec3(const float*& p)
{
	const VL::Vec3 v(p[0], p[1], p[2]);
	p += 3;
	return v;
}
}   // namespace

void Camera::LookAt(const VL::Vec3& v3From, const VL::Vec3& v3Point)
{
	const VL::Vec3 d = v3Point - v3From;
	VL::Vec3 v3Back = transform.m33Rotation[2];
	if (d.Dot(d) > 0.001f)
		v3Back = -d / d.Length();
	transform.m33Rotation = Camera_LookRows(v3Back, VL::k_v3UnitY);
	transformPrevious = transform;
}

void Camera::LeaveSpecialViews()
{
	// The capture flag is not a view: the replay editor keeps it off while it places the camera.
	bCrashView = 0;
	fCrashViewTime = 0.0f;
	fGrabBlend = 0.0f;
	nViewPending = 9;
	fViewBlendTime = 0.0f;
	fRoll = 0.0f;
	fRollTarget = 0.0f;
	v3AnchorOffset = VL::Vec3(0.0f, 0.0f, 1.0f);
}

void Camera::SettleBehind(VL::DynamicObject* pBoard)
{
	Update(k_fPlacementStep, pBoard, VL::k_v3UnitY, VL::k_v3UnitY, false);
	fSwingTime = k_fSwingFinished;
	Update(k_fPlacementStep, pBoard, VL::k_v3UnitY, VL::k_v3UnitY, false);
}

void Camera::GetFollowState(float* pafValues) const
{
	float* p = pafValues;
	*p++ = fSwingTime;
	PutVec3(p, v3Up);
	PutVec3(p, v3Anchor);
	PutVec3(p, v3AnchorLast);
	PutVec3(p, v3AnchorOffset);
	PutVec3(p, v3Heading);
	PutVec3(p, VL::Vec3(fGrabBlend, fGrabAlign, fGrabPull));
	PutVec3(p, VL::Vec3(fGrabSide, fGrabSpinSide, fSpinSpeed));
	PutVec3(p, VL::Vec3(fDip, fDipAccum, fDipRise));
}

void Camera::SetFollowState(const float* pafValues)
{
	const float* p = pafValues;
	fSwingTime = *p++;
	v3Up = TakeVec3(p);
	v3Anchor = TakeVec3(p);
	v3AnchorLast = TakeVec3(p);
	v3AnchorOffset = TakeVec3(p);
	v3Heading = TakeVec3(p);
	const VL::Vec3 v3Grab = TakeVec3(p);
	fGrabBlend = v3Grab.x;
	fGrabAlign = v3Grab.y;
	fGrabPull = v3Grab.z;
	const VL::Vec3 v3Spin = TakeVec3(p);
	fGrabSide = v3Spin.x;
	fGrabSpinSide = v3Spin.y;
	fSpinSpeed = v3Spin.z;
	const VL::Vec3 v3Dip = TakeVec3(p);
	fDip = v3Dip.x;
	fDipAccum = v3Dip.y;
	fDipRise = v3Dip.z;
}
