#pragma once

#include "engine/common/Matrix.h"
#include "engine/common/Vec3.h"

struct StartPosition;

// Where the board and the camera stand when a park starts: the maths of the placement, free of any
// game state, so that each rule can be checked on its own.

// Below this length a cross product counts as zero and the rule's fixed rows apply.
constexpr float k_fStartPlacementEpsilon = 0.000001f;

// A start position's frame: its angles' rotation (the inverse of VL::EulerAngles::Initialise, the
// rule replays decode their angles by) at its position.
VL::MFrame StartPlacement_StartFrame(const StartPosition& start);

// The board set down on a surface below it with normal v3Normal hit at v3Hit: the forward axis
// (third row) stays, the up axis leans to the surface, and the board stands one unit above the hit
// along its new up axis. A normal parallel to the forward axis gives the identity rows.
VL::MFrame StartPlacement_GroundFrame(const VL::Vec3& v3Forward, const VL::Vec3& v3Hit, const VL::Vec3& v3Normal);

// The board's frame turned upright about the world's up axis, facing its forward axis projected onto
// the ground: the respawn checkpoint never starts a run on a tilt.
VL::MFrame StartPlacement_LevelledFrame(const VL::MFrame& board);

// The camera's rows (right, up, back) behind a board whose forward axis is v3Forward, level with the
// ground; identity rows for a vertical forward axis.
VL::Mat33 StartPlacement_CameraRows(const VL::Vec3& v3Forward);

// The index of the start nearest to the board by squared distance, the first of equals winning;
// with bAlongZOnly only the third coordinate counts. -1 without starts.
int StartPlacement_NearestStart(const StartPosition* pStarts, int nCount, const VL::Vec3& v3Board, bool bAlongZOnly);
