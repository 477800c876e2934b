/*
 * Converts between recorded 16-bit angles and the rotations and placements used in play.
 * ReplayPose_Get goes through ReplayPose_RotationOfAngles, which turns the units into radians and
 * then into a matrix.
 */
#include "game/replay/ReplayPose.h"

#include <cmath>

#include "game/replay/Replay.h"

VL::Mat33 ReplayPose_Rotation(float fA, float fB, float fC)
{
	return VL::EulerAngles(fA, fB, fC).GetRotation();
}

VL::EulerAngles ReplayPose_Angles(int16_t nA, int16_t nB, int16_t nC)
{
	// The unsigned cast makes negative values upper half turns: -16384 reads as 49152, about 4.712
	// radians.
	return VL::EulerAngles(float(uint16_t(nA)) * k_fReplayAngleUnit, float(uint16_t(nB)) * k_fReplayAngleUnit,
		float(uint16_t(nC)) * k_fReplayAngleUnit);
}

VL::Mat33 ReplayPose_RotationOfAngles(int16_t nA, int16_t nB, int16_t nC)
{
	const VL::EulerAngles angles = ReplayPose_Angles(nA, nB, nC);
	return ReplayPose_Rotation(angles.x, angles.y, angles.z);
}

VL::MFrame ReplayPose_Get(const ReplayFrame& frame)
{
	const VL::Vec3 v3Position(frame.v3Position[0], frame.v3Position[1], frame.v3Position[2]);
	return VL::MFrame(ReplayPose_RotationOfAngles(frame.anAngles[0], frame.anAngles[1], frame.anAngles[2]), v3Position);
}

int16_t ReplayPose_WrapUnits(float fUnits)
{
	if (!std::isfinite(fUnits))
		return 0;
	// Reducing first keeps the integer cast in range: 70000.7 becomes 70000, then 4464.
	const double fWrapped = std::fmod(std::trunc(double(fUnits)), 65536.0);
	return int16_t(uint16_t(int32_t(fWrapped)));
}
