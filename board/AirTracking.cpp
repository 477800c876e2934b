#include "board/AirTracking.h"

#include <cmath>

namespace
{
// Radians per second to radians in one step (the measurement counts 60 steps a second).
constexpr float k_fPerStep = 0.016666668f;
// A board standing on the ground drifts along it by a few hundredths of a unit a second (measured:
// 0.02): below this it rides no way at all.
constexpr float k_fStandingDrift = 0.1f;

float Wrapped(float fDelta)
{
	if (fDelta > 3.14159f)
		return fDelta - 6.28318f;
	if (fDelta < -3.14159f)
		return fDelta + 6.28318f;
	return fDelta;
}

// Whether an axis in the take-off frame points clear of the take-off up axis, far enough to give a
// direction about it.
bool HasHeading(const VL::Vec3& v3Axis)
{
	return v3Axis.x * v3Axis.x + v3Axis.z * v3Axis.z > 1.0e-6f;
}
}   // namespace

void AirTracking_TakeOff(FlipTrickTracker& tracker, TrickDetectorStatics& last, const VL::Mat33& m33Board,
	const VL::Mat33& m33Camera)
{
	tracker.m33TakeOff = m33Board;
	VL::Mat33::MulByTranspose(m33Board, tracker.m33TakeOff, last.m33Last);
	tracker.v3LateralAxis = VL::Vec3();
	tracker.bFlipInverted = false;
	tracker.fImpossibleAngle = 0.0f;
	tracker.fHeadingAngle = 0.0f;
	tracker.fFlipAngle = 0.0f;
	tracker.fSpinAngle = 0.0f;
	tracker.v3SpinAxis = VL::Vec3();
	tracker.m33CameraTakeOff = m33Camera;
	tracker.fBodyAngle = 0.0f;
	VL::Mat33::MulByTranspose(m33Camera, tracker.m33CameraTakeOff, last.m33LastCam);
}

bool AirTracking_IsRidingBackward(const VL::Vec3& v3Velocity, const VL::Vec3& v3GroundNormal,
	const VL::Mat33& m33Camera)
{
	const VL::Vec3 v3Travel = v3Velocity - v3GroundNormal * v3Velocity.Dot(v3GroundNormal);
	if (v3Travel.LengthSqrd() < k_fStandingDrift * k_fStandingDrift)
		return false;
	const VL::Vec3 h = v3Travel.GetNormalised();
	const float d = h.Dot(m33Camera[2]);
	if (d < -0.1f || d > 0.01f)
		return d > 0.0f;
	return h.Dot(m33Camera[1]) < 0.0f;
}

void AirTracking_Step(FlipTrickTracker& tracker, TrickDetectorStatics& last, const VL::Mat33& m33Board,
	const VL::Mat33& m33Camera, const VL::Vec3& v3AngularVelocity)
{
	VL::Mat33 R;
	VL::Mat33::MulByTranspose(m33Board, tracker.m33TakeOff, R);

	// The heading is the long axis's direction about the take-off up axis: a level spin (a shove-it)
	// turns it most of all, and only an axis standing on end has none to measure.
	if (HasHeading(R[2]) && HasHeading(last.m33Last[2]))
		tracker.fHeadingAngle += Wrapped(std::atan2(R[2].z, R[2].x) - std::atan2(last.m33Last[2].z, last.m33Last[2].x));

	VL::Mat33 Rc;
	VL::Mat33::MulByTranspose(m33Camera, tracker.m33CameraTakeOff, Rc);
	tracker.fBodyAngle += Wrapped(std::atan2(Rc[0].x, Rc[0].z) - std::atan2(last.m33LastCam[0].x, last.m33LastCam[0].z));
	last.m33LastCam = Rc;

	const VL::Vec3 c = last.m33Last[2].Cross(R[2]);
	const float fCrossSqrd = c.LengthSqrd();
	if (fCrossSqrd > 1.0e-6f)
	{
		const float fCross = std::sqrt(fCrossSqrd);
		const VL::Vec3 a = c / fCross;
		const float t = std::atan2(fCross, last.m33Last[2].Dot(R[2]));
		if (a.Dot(tracker.v3SpinAxis) > 0.0f)
		{
			tracker.fSpinAngle += t;
			tracker.v3SpinAxis += a * t;
		}
		else
		{
			tracker.fSpinAngle -= t;
			tracker.v3SpinAxis -= a * t;
		}
		if (tracker.v3SpinAxis.LengthSqrd() > 1.0e-6f)
			tracker.v3SpinAxis.Normalise();
		else
			tracker.v3SpinAxis = VL::Vec3(0.0f, 1.0f, 0.0f);
		if (tracker.v3SpinAxis.y < 0.0f)
		{
			tracker.v3SpinAxis = -tracker.v3SpinAxis;
			tracker.fSpinAngle = -tracker.fSpinAngle;
		}
	}

	const VL::Vec3& Z = m33Board[2];
	const VL::Vec3& w = v3AngularVelocity;
	VL::Vec3 l = tracker.m33TakeOff[1].Cross(Z);
	if (l.Dot(tracker.v3LateralAxis) < 0.0f)
		l = -l;
	tracker.v3LateralAxis += l * 0.1f;
	if (tracker.v3LateralAxis.LengthSqrd() > 0.0001f)
		tracker.v3LateralAxis.Normalise();
	const float fAlong = w.Dot(Z);
	tracker.fImpossibleAngle += (w - Z * fAlong).Dot(tracker.v3LateralAxis) * -k_fPerStep;
	tracker.fFlipAngle += fAlong * (tracker.bFlipInverted ? -k_fPerStep : k_fPerStep);

	last.m33Last = R;
}
