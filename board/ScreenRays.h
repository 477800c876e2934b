#pragma once

#include "engine/common/Matrix.h"
#include "engine/common/Vec2.h"
#include "engine/common/Vec3.h"

// The maths between finger positions on the screen and world positions of the board, as functions
// of given 4 x 4 matrices (16 floats in column order, as the matrix stacks keep them). The game
// keeps the frame's own pair and calls these with it.

// The lens of the wide views: drawn through a scene target whose width and height it reads.
// Inactive (no target, or a view without the lens) the projection is the plain perspective.
struct ScreenLens
{
	bool bActive = false;
	float fTargetWidth = 0.0f;
	float fTargetHeight = 0.0f;
};

// The view matrix of a camera frame whose rows are right, up and back and whose translation is the
// eye: the rows become the rows of the upper 3 x 3 and the translation is minus the eye's dot
// products with them.
void ScreenRays_ViewMatrix(const VL::MFrame& camera, float (&pfView)[16]);

// The same between two frames: the eye moved by fT of the way and the rotation blended, for the
// drawing between two steps in slow motion. fT 0 is the previous frame.
void ScreenRays_ViewMatrixBetween(const VL::MFrame& previous, const VL::MFrame& current, float fT,
	float (&pfView)[16]);

// The scene's perspective: fFovDegrees drawn towards 80 by fIntroZoom (1: every view is 80°), the
// half extents at distance 1 k tan(fov / 2) across and k fAspect tan(fov / 2) up (k 0.75 on tablets,
// 2/3 on phones; fAspect = height / width), near plane 1 and the given far plane.
void ScreenRays_Perspective(float fFovDegrees, float fIntroZoom, bool bTablet, float fAspect, float fFar,
	float (&pfProjection)[16]);

// Normalised device coordinates of a world point (x right, y up, -1..1 across the view), through
// the lens when it is active; (0, 0) for a point not in front of the camera.
VL::Vec2 ScreenRays_Project(const float* pfView, const float* pfProjection, const ScreenLens& lens,
	const VL::Vec3& v3Point);

// The world line through a screen point from depth 1 to depth 200. fX and fY are the point's
// normalised coordinates (x right, y up); the lens correction first takes fY into its radial space
// by fLensYScale (the target's height / width, times the framebuffer's width / height for points
// normalised by the screen's width alone). False, with both ends at the eye's origin, when the
// projection has no scale yet (nothing set): the line is then empty and hits nothing.
bool ScreenRays_Line(const float* pfView, const float* pfProjection, const ScreenLens& lens, float fLensYScale,
	float fX, float fY, VL::Vec3& v3Start, VL::Vec3& v3End);
