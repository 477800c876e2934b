/*
 * Builds start and camera frames from plain vectors, keeping nothing between calls. The ground,
 * levelled and camera rules share one pattern: a cross product gives a sideways axis, its length
 * is tested before dividing by it, and further cross products complete right-handed rows. The
 * ground and camera rules copy the given forward axis into a row unscaled, so it must already have
 * unit length.
 */
#include "game/camera/StartPlacement.h"

#include "game/replay/ReplayPose.h"
#include "world/WorldInfo.h"

VL::MFrame StartPlacement_StartFrame(const StartPosition& start)
{
	return VL::MFrame(ReplayPose_Rotation(start.angles.x, start.angles.y, start.angles.z), start.v3Position);
}

VL::MFrame StartPlacement_GroundFrame(const VL::Vec3& v3Forward, const VL::Vec3& v3Hit, const VL::Vec3& v3Normal)
{
	VL::Vec3 v3Side = v3Normal.Cross(v3Forward);
	const float fLength = v3Side.Length();
	if (fLength < k_fStartPlacementEpsilon)
		return VL::MFrame(VL::Mat33(), v3Hit + VL::k_v3UnitY);
	v3Side /= fLength;
	// Needs no division, as both factors are unit length and perpendicular: forward (0,0,1) and
	// normal (0,1,0) give side (1,0,0) and up (0,1,0).
	const VL::Vec3 v3Up = v3Forward.Cross(v3Side);
	return VL::MFrame(VL::Mat33(v3Side, v3Up, v3Forward), v3Hit + v3Up);
}

VL::MFrame StartPlacement_LevelledFrame(const VL::MFrame& board)
{
	const VL::Vec3& v3Forward = board.m33Rotation[2];
	VL::Vec3 v3Across = v3Forward.Cross(VL::k_v3UnitY);
	const float fLength = v3Across.Length();
	if (fLength < k_fStartPlacementEpsilon)
	{
		// A board pointing straight up or down has no heading to keep: these rows are the rule's
		// own, although no park start can lean that far.
		return VL::MFrame(VL::Mat33(VL::Vec3(-1.0f, 0.0f, 0.0f), VL::Vec3(0.0f, 0.0f, 1.0f), VL::Vec3(0.0f, 1.0f, 0.0f)),
			board.v3Translation);
	}
	v3Across /= fLength;
	return VL::MFrame(VL::Mat33(-v3Across, VL::k_v3UnitY, VL::k_v3UnitY.Cross(v3Across)), board.v3Translation);
}

VL::Mat33 StartPlacement_CameraRows(const VL::Vec3& v3Forward)
{
	// Forward crossed with the world's up, written out; the zero height keeps the camera from
	// rolling.
	VL::Vec3 v3Right(-v3Forward.z, 0.0f, v3Forward.x);
	const float fLength = v3Right.Length();
	if (fLength < k_fStartPlacementEpsilon)
		return VL::Mat33();
	v3Right /= fLength;
	const VL::Vec3 v3Back = -v3Forward;
	return VL::Mat33(v3Right, v3Back.Cross(v3Right), v3Back);
}

int StartPlacement_NearestStart(const StartPosition* pStarts, int nCount, const VL::Vec3& v3Board, bool bAlongZOnly)
{
	int nBest = -1;
	float fBest = 0.0f;
	for (int i = 0; pStarts != nullptr && i < nCount; ++i)
	{
		const VL::Vec3 d = pStarts[i].v3Position - v3Board;
		const float fDistance = bAlongZOnly ? d.z * d.z : d.Dot(d);
		// The first start is taken whatever its distance.
		if (nBest < 0 || fDistance < fBest)
		{
			nBest = i;
			fBest = fDistance;
		}
	}
	return nBest;
}
