#pragma once

#include "engine/Array.h"
#include "engine/common/Vec3.h"

#include <cstdint>

namespace VL
{

// The convex hull of a loose point cloud, for building convex shapes. It copes with noisy, nearly
// flat and nearly coplanar clouds: it can jitter the points with the engine's random function,
// thickens a flat cloud into a slab, merges nearly coplanar faces and straightens the merged faces.
// When a build fails, the two status bytes say how the caller should retry.
class ConvexHull
{
public:
	// Indices of the status bytes.
	enum eStatus : int32_t
	{
		eStatusRetryWithJitter = 0,   // numerical trouble while growing: retry with more jitter
		eStatusRetryWithLessMerge = 1,   // merging or the final checks failed: retry with a smaller merge factor
	};

	ConvexHull() = default;
	ConvexHull(ConvexHull const&) = delete;
	ConvexHull& operator=(ConvexHull const&) = delete;

	// Builds the hull of nCount points. fJitter moves every point by up to fJitter times the cloud's
	// largest extent on each axis (0: no random values are drawn); fMergeFactor scales the tolerance
	// under which neighbouring faces are merged (0: every face stays a triangle). nUnused has no
	// effect. Returns false when no hull was built: the status bytes tell why (both 0 for a cloud with
	// no area, which no retry will help) and the three arrays keep what they held.
	bool InitialiseInternal(Vec3 const* pPoints, int32_t nCount, int32_t nUnused, float fJitter, float fMergeFactor);

	int32_t GetNumFaces() const { return faceOffsets.GetCount(); }
	// Corner count of a face, and corner k's vertex index and the face across the edge from corner k
	// to corner k + 1. Corners run counter-clockwise seen from outside.
	int32_t GetFaceNumCorners(int32_t nFace) const { return faceData[faceOffsets[nFace]]; }
	int32_t GetFaceVertex(int32_t nFace, int32_t nCorner) const { return faceData[faceOffsets[nFace] + 1 + 2 * nCorner]; }
	int32_t GetFaceNeighbour(int32_t nFace, int32_t nCorner) const { return faceData[faceOffsets[nFace] + 2 + 2 * nCorner]; }

	uint8_t nStatus[2] = {0, 0};
	// Per face: the corner count n, then n pairs (vertex index, face across the edge to the next corner).
	Array<int32_t> faceData;
	// Per face: where its block starts in faceData.
	Array<int32_t> faceOffsets;
	Array<Vec3> vertices;
};

} // namespace VL
