#pragma once

#include <cstdint>

#include "engine/common/Vec3.h"

// Where the board went during the current line: a ring of points and a short list of key points.
// A trick made near an earlier stretch of it scores less.

struct TrickPath
{
	enum NodeType : int32_t
	{
		eNodeOrdinary = 0,
		eNodeLineStart = 1,
		eNodeTrickClose = 2,
	};

	static constexpr int k_nPoints = 32;
	static constexpr int k_nKeyPoints = 5;

	int32_t nLast = 0;      // index of the last written point
	int32_t nNext = 0;      // index the next point goes to
	int32_t nCount = 0;     // points in the ring, at most k_nPoints
	int32_t nKeyCount = 0;  // at most k_nKeyPoints
	int32_t nState = 0;     // 0 idle, 1 recording a line, 2 the line's first trick has closed
	struct Point
	{
		VL::Vec3 v3Position;
		NodeType eType = eNodeOrdinary;
	};
	Point points[k_nPoints];
	Point keyPoints[k_nKeyPoints];
};

extern TrickPath g_trickPath;

// Forgets the whole path: no points, no key points, no line recorded.
void Tricks_ClearPath();

// Adds a point: a line starts with a line-start point; other points are kept only while a line is
// recorded, and a point equal to the last one is dropped.
void Tricks_AddPathPoint(const VL::Vec3& v3Position, TrickPath::NodeType eType);
