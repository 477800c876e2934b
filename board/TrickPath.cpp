/*
 * Records the board's path one line at a time in the global g_trickPath. A line start opens
 * recording, later points join the ring, and a trick close shuts recording until the next line
 * start.
 */
#include "board/TrickPath.h"

TrickPath g_trickPath;

void Tricks_ClearPath()
{
	TrickPath& path = g_trickPath;
	path.nLast = 0;
	path.nNext = 0;
	path.nCount = 0;
	path.nKeyCount = 0;
	path.nState = 0;
}

void Tricks_AddPathPoint(const VL::Vec3& v3Position, TrickPath::NodeType eType)
{
	TrickPath& path = g_trickPath;
	if (path.nCount >= 1 && path.points[path.nLast].v3Position == v3Position)
		return;
	if (eType != TrickPath::eNodeLineStart && path.nState != 1)
		return;

	const TrickPath::Point point{v3Position, eType};
	path.points[path.nNext] = point;
	if (path.nCount < TrickPath::k_nPoints)
		++path.nCount;
	path.nLast = path.nNext;
	// After index 31 this wraps to 0, so a full ring overwrites its oldest point.
	path.nNext = path.nNext + 1 < TrickPath::k_nPoints ? path.nNext + 1 : 0;

	switch (eType)
	{
	case TrickPath::eNodeLineStart:
		path.keyPoints[0] = point;
		path.nKeyCount = 1;
		path.nState = 1;
		break;
	case TrickPath::eNodeTrickClose:
		if (path.nKeyCount < TrickPath::k_nKeyPoints)
			path.keyPoints[path.nKeyCount++] = point;
		else
			path.keyPoints[TrickPath::k_nKeyPoints - 1] = point;
		path.nState = path.nState == 1 ? 2 : 0;
		break;
	case TrickPath::eNodeOrdinary:
		// Ordinary points stop at index 3, which keeps index 4 free for the trick close.
		if (path.nKeyCount <= 3)
			path.keyPoints[path.nKeyCount++] = point;
		break;
	}
}
