/*
 * Builds a convex hull from a point cloud by growing a closed mesh of linked directed edges. A
 * flat two-sided triangle comes first; the unused point farthest above a face is then added,
 * replacing the faces it sees with a fan, until no point stands out by more than a tolerance.
 * Nearly coplanar neighbours may then be merged and the corners pulled onto the face planes. The
 * mesh is checked and only then packed into the hull's arrays. Faces and edges come from pools
 * owned by the builder and refer to corners by index into its working points, which are moved
 * copies of the input.
 */
#include "engine/ConvexHull.h"

#include "engine/Allocation.h"
#include "engine/RandFunc.h"

#include <cfloat>
#include <cmath>
#include <new>

namespace VL
{

namespace
{

// Lengths at or below this are treated as zero, so a denormal length is never used as a divisor.
constexpr float k_fSmallestNormalFloat = 1.1754944e-38f;
// A face may have at most this many corners: the pair tests keep per-corner bits in 32-bit words.
constexpr int32_t k_nMaxFaceCorners = 31;
constexpr int32_t k_nStraighteningPasses = 20;

struct HullFace;

// One directed side of a face. Two neighbouring faces each own a record for their common edge,
// running opposite ways and joined by pTwin, so crossing to the neighbour is pTwin->pFace.
struct HullEdge
{
	// Both ends are indices into HullBuilder::working, not into the caller's points: a doubled
	// cloud has twice as many.
	int32_t nFrom = 0;
	int32_t nTo = 0;
	HullFace* pFace = nullptr;
	HullEdge* pTwin = nullptr;
	HullEdge* pNext = nullptr;   // the face's next edge, counter-clockwise seen from outside; free-list link
};

struct HullFace
{
	Vec3 v3Normal;
	float fD = 0.0f;   // v3Normal . (a point of the plane)
	// Set when no unused point lies above the face by more than fTau. It stays true for the rest
	// of the growth, because planes and points do not move then and unused points only become
	// fewer.
	bool bDone = false;
	bool bVisited = false;
	// Not cleared after use: a face marked visible is freed in the same AddPoint call, and the
	// pool hands records out freshly constructed.
	bool bVisible = false;
	int32_t nNumber = 0;
	int32_t nNumEdges = 0;
	HullEdge* pFirstEdge = nullptr;
	HullFace* pNext = nullptr;   // face list; free-list link
	// Address of whichever pointer leads to this face, the list head or the previous face's pNext,
	// so unlinking needs no special case for the head.
	HullFace** ppPrevNext = nullptr;
	Vec3 v3Mean;   // mean of the corners, while merging
};

// Records handed out from blocks of growing size (the first holds as many records as the cloud has
// points, each further one twice the one before). Freed records are reused; every block is freed
// with the pool, so a build leaks nothing on any path.
template <class T> class HullPool
{
public:
	// The builder makes its pools before Build checks the point count, so a count of zero or less
	// has to give a usable size here.
	explicit HullPool(int32_t nFirstBlock) : nNextBlock(nFirstBlock > 0 ? nFirstBlock : 1) {}
	// Blocks are released without running the records' destructors, so T must not own anything.
	~HullPool()
	{
		while (pBlocks != nullptr)
		{
			Block* p = pBlocks;
			pBlocks = p->pNext;
			Free(p);
		}
	}
	HullPool(HullPool const&) = delete;
	HullPool& operator=(HullPool const&) = delete;

	// Constructs the record anew even when it is a reused one. AddPoint depends on this: a null
	// pTwin tells it that an edge is not paired yet.
	T* Get()
	{
		T* p;
		if (pFree != nullptr)
		{
			p = pFree;
			pFree = p->pNext;
		}
		else
		{
			// Only the newest block can have room, since another is added only when it is full, so
			// older blocks need no search.
			if (pBlocks == nullptr || pBlocks->nUsed == pBlocks->nCapacity)
				AddBlock();
			// The records start right behind the header, whose size is a multiple of 16, so they
			// keep the block's own 16-byte alignment.
			p = reinterpret_cast<T*>(pBlocks + 1) + pBlocks->nUsed++;
		}
		return new (p) T();
	}
	// Overwrites pNext with the free-list link, so a caller walking a loop or list must read pNext
	// before giving the record back.
	void Put(T* p)
	{
		p->pNext = pFree;
		pFree = p;
	}

private:
	struct alignas(16) Block
	{
		Block* pNext;
		int32_t nCapacity;
		int32_t nUsed;
	};
	void AddBlock()
	{
		Block* p = static_cast<Block*>(Allocate(sizeof(Block) + sizeof(T) * (size_t)nNextBlock));
		p->pNext = pBlocks;
		p->nCapacity = nNextBlock;
		p->nUsed = 0;
		pBlocks = p;
		nNextBlock *= 2;
	}

	Block* pBlocks = nullptr;
	T* pFree = nullptr;
	int32_t nNextBlock;
};

// Serves a single Build call: the arrays, the face list and the used-point totals are only added
// to and never reset.
class HullBuilder
{
public:
	HullBuilder(ConvexHull& hull, Vec3 const* pPoints, int32_t nCount, float fJitter, float fMergeFactor)
		: hull(hull), pPoints(pPoints), nCount(nCount), fJitter(fJitter), fMergeFactor(fMergeFactor),
		  facePool(nCount), edgePool(nCount)
	{
	}

	bool Build();

private:
	bool FindStartTriangle(int32_t& nA, int32_t& nB, int32_t& nC, Vec3& v3Normal);
	void MakeWorkingPoints(Vec3 const& v3Normal);
	Vec3 Jittered(Vec3 const& v3);
	void MakeStartFaces(int32_t nA, int32_t nB, int32_t nC);
	bool Grow();
	bool AddPoint(HullFace* pFace, int32_t nPoint);
	void Merge();
	void MergeInto(HullFace* pF, HullFace* pG);
	bool Straighten();
	bool FinalChecks();
	void Output();

	HullFace* NewFace();
	void LinkAtHead(HullFace* pFace);
	void RemoveFace(HullFace* pFace);
	void SetPlaneFromCorners(HullFace* pFace);
	Vec3 MeanOfCorners(HullFace const* pFace) const;
	static bool IsCycleConsistent(HullFace const* pFace);

	ConvexHull& hull;
	Vec3 const* pPoints;
	int32_t nCount;
	float fJitter;
	float fMergeFactor;

	float fRange = 0.0f;   // R: the largest axis range of the input
	// An unused point must be higher than this above a face to be added; the merge limit and the
	// final convexity limit are fractions of it too.
	float fTau = 0.0f;     // face tolerance
	float fEps = 0.0f;     // visibility threshold
	bool bDoubled = false;

	// Every edge indexes this array. The points stay put while the hull grows, and Straighten
	// moves them afterwards.
	Array<Vec3> working;
	Array<uint8_t> used;
	// Divided by nNumUsed it gives a point that should lie inside the hull, which AddPoint uses to
	// detect faces turned the wrong way.
	Vec3 v3UsedSum;
	int32_t nNumUsed = 0;

	HullPool<HullFace> facePool;
	HullPool<HullEdge> edgePool;
	HullFace* pFaceList = nullptr;
	HullFace* pCursorNext = nullptr;   // the growth pass's next face, kept valid across removals

	// Scratch of AddPoint.
	Array<HullFace*> examined;
	Array<HullFace*> visible;
	Array<HullEdge*> horizon;
	Array<HullFace*> newFaces;
	Array<HullEdge*> edgeFromPoint;   // per working point: the new edge that runs from the added point to it
};

HullFace* HullBuilder::NewFace()
{
	return facePool.Get();
}

// New faces go in front of the growth pass's position, so they are first looked at in the next
// pass.
void HullBuilder::LinkAtHead(HullFace* pFace)
{
	pFace->pNext = pFaceList;
	pFace->ppPrevNext = &pFaceList;
	if (pFaceList != nullptr)
		pFaceList->ppPrevNext = &pFace->pNext;
	pFaceList = pFace;
}

// If the face is the one the growth pass would visit next, the cursor steps past it. AddPoint may
// remove several faces in a row, and the cursor then moves on each time it is hit.
void HullBuilder::RemoveFace(HullFace* pFace)
{
	if (pFace == pCursorNext)
		pCursorNext = pFace->pNext;
	*pFace->ppPrevNext = pFace->pNext;
	if (pFace->pNext != nullptr)
		pFace->pNext->ppPrevNext = pFace->ppPrevNext;
	facePool.Put(pFace);
}

Vec3 HullBuilder::MeanOfCorners(HullFace const* pFace) const
{
	Vec3 v3Sum;
	HullEdge const* pEdge = pFace->pFirstEdge;
	for (int32_t n = 0; n < pFace->nNumEdges; ++n, pEdge = pEdge->pNext)
		v3Sum += working[pEdge->nFrom];
	return pFace->nNumEdges > 0 ? v3Sum / (float)pFace->nNumEdges : v3Sum;
}

// Summing the cross products of successive corners gives twice the area vector of the loop,
// wherever the origin is, and also works for corners that are not quite coplanar. For the unit
// square (0,0), (1,0), (1,1), (0,1) the z terms are 0, 1, 1, 0, so the sum is (0,0,2) and the
// normal (0,0,1). The plane is put through the mean of the corners.
void HullBuilder::SetPlaneFromCorners(HullFace* pFace)
{
	Vec3 v3Normal;
	HullEdge const* pEdge = pFace->pFirstEdge;
	for (int32_t n = 0; n < pFace->nNumEdges; ++n, pEdge = pEdge->pNext)
		v3Normal += working[pEdge->nFrom].Cross(working[pEdge->nTo]);
	v3Normal.Normalise();
	pFace->v3Normal = v3Normal;
	pFace->fD = v3Normal.Dot(MeanOfCorners(pFace));
}

// Follows pNext for nNumEdges steps and requires matching ends, the right owner and a return to
// the first edge. A face left without edges by MergeInto has a null first edge and fails.
bool HullBuilder::IsCycleConsistent(HullFace const* pFace)
{
	HullEdge const* pEdge = pFace->pFirstEdge;
	if (pEdge == nullptr)
		return false;
	for (int32_t n = 0; n < pFace->nNumEdges; ++n, pEdge = pEdge->pNext)
	{
		if (pEdge->nTo != pEdge->pNext->nFrom || pEdge->pFace != pFace)
			return false;
	}
	return pEdge == pFace->pFirstEdge;
}

// Takes A and B as the extremes along the axis of largest range and C as the point farthest from
// the line AB. It fails for coincident, collinear or needle-thin clouds, and sets fRange, on which
// the later tolerances depend.
bool HullBuilder::FindStartTriangle(int32_t& nA, int32_t& nB, int32_t& nC, Vec3& v3Normal)
{
	int32_t pnMin[3] = {0, 0, 0};
	int32_t pnMax[3] = {0, 0, 0};
	for (int32_t i = 1; i < nCount; ++i)
	{
		for (int32_t nAxis = 0; nAxis < 3; ++nAxis)
		{
			if (pPoints[i][nAxis] < pPoints[pnMin[nAxis]][nAxis])
				pnMin[nAxis] = i;
			if (pPoints[i][nAxis] > pPoints[pnMax[nAxis]][nAxis])
				pnMax[nAxis] = i;
		}
	}
	int32_t nBestAxis = 0;
	float pfRange[3];
	for (int32_t nAxis = 0; nAxis < 3; ++nAxis)
	{
		pfRange[nAxis] = pPoints[pnMax[nAxis]][nAxis] - pPoints[pnMin[nAxis]][nAxis];
		if (pfRange[nAxis] > pfRange[nBestAxis])
			nBestAxis = nAxis;
	}
	fRange = pfRange[nBestAxis];
	nA = pnMin[nBestAxis];
	nB = pnMax[nBestAxis];
	Vec3 const& a = pPoints[nA];
	Vec3 const& b = pPoints[nB];
	if ((a - b).Length() <= k_fSmallestNormalFloat)
		return false;

	Vec3 v3Line = b - a;
	float fLineLengthSqrd = v3Line.LengthSqrd();
	float fBest = -1.0f;
	nC = -1;
	for (int32_t i = 0; i < nCount; ++i)
	{
		// Squared distance from the line AB. With v3Line (10,0,0) and an offset of (3,4,0) the
		// cross product is (0,0,-40), and 1600 / 100 = 16, a distance of 4.
		float fDistanceSqrd = (pPoints[i] - a).Cross(v3Line).LengthSqrd() / fLineLengthSqrd;
		if (fDistanceSqrd > fBest)
		{
			fBest = fDistanceSqrd;
			nC = i;
		}
	}
	if (nC < 0 || nC == nA || nC == nB)
		return false;
	Vec3 const& c = pPoints[nC];
	v3Normal = (a - b).Cross(c - b);
	if (v3Normal.Normalise() <= k_fSmallestNormalFloat)
		return false;
	// 0.0016 is 0.04 squared: C must be at least 4% of the range away from the line, so 0.4 for a
	// range of 10.
	return fBest >= 0.0016f * fRange * fRange;
}

Vec3 HullBuilder::Jittered(Vec3 const& v3)
{
	// Drawn one by one: x, then y, then z. Each draw is scaled by the extent and then by the jitter:
	// scaling it by their product instead rounds the move differently.
	float fX = RandFunc() * fRange * fJitter;
	float fY = RandFunc() * fRange * fJitter;
	float fZ = RandFunc() * fRange * fJitter;
	return v3 + Vec3(fX, fY, fZ);
}

// Sets the tolerances from the cloud's thickness along the start triangle's normal, and splits a
// thin cloud into two layers so that a flat one still gives a solid.
void HullBuilder::MakeWorkingPoints(Vec3 const& v3Normal)
{
	float fLow = FLT_MAX;
	float fHigh = -FLT_MAX;
	for (int32_t i = 0; i < nCount; ++i)
	{
		float fHeight = v3Normal.Dot(pPoints[i]);
		fLow = fHeight < fLow ? fHeight : fLow;
		fHigh = fHeight > fHigh ? fHeight : fHigh;
	}
	float fThickness = fHigh - fLow;
	float fGap = 0.0f;
	if (fThickness >= 0.1f * fRange)
	{
		fTau = 0.025f * fRange;
		fEps = 0.0f;
	}
	else
	{
		float fRatio = 10.0f * fThickness / fRange;
		// For an almost flat cloud the threshold is slightly negative, so faces that are level
		// with the new point count as visible and are replaced too.
		fEps = fRatio >= 0.01f ? 0.0f : -0.00001f * fRange;
		fTau = 0.025f * fRange * (fRatio > 0.5f ? fRatio : 0.5f);
		// Positive while fRatio is below 0.75, the range in which the cloud is doubled. A flat
		// cloud of range 10 gets fTau 0.125 and fGap 0.75; the layers move 0.75 / 8 = 0.09375 each
		// way and end 0.1875 apart, more than fTau, so the upper layer can still be added.
		fGap = 0.075f * fRange - fThickness;
		bDoubled = fRatio < 0.75f && fGap != 0.0f;
	}

	// A doubled cloud keeps the copies pushed down in the first half and those pushed up in the
	// second, so the start triangle's indices still name copies of its own points.
	int32_t nWorking = bDoubled ? 2 * nCount : nCount;
	working.Reserve(nWorking);
	used.Reserve(nWorking);
	for (int32_t i = 0; i < nWorking; ++i)
	{
		working.Append(pPoints[i % nCount]);
		used.Append(0);
	}
	if (bDoubled)
	{
		Vec3 v3Offset = v3Normal * (fGap / 8.0f);
		for (int32_t i = 0; i < nCount; ++i)
		{
			// The jitter is drawn once per input point and shared by both copies, which keeps them
			// exactly one offset pair apart.
			Vec3 v3 = fJitter != 0.0f ? Jittered(pPoints[i]) : pPoints[i];
			working[i] = v3 - v3Offset;
			working[nCount + i] = v3 + v3Offset;
		}
	}
	else if (fJitter != 0.0f)
	{
		for (int32_t i = 0; i < nCount; ++i)
			working[i] = Jittered(working[i]);
	}
}

// The same triangle is made twice with opposite winding and normals. That is a closed surface of
// no thickness, so every edge has a twin from the start and AddPoint can walk across any of them.
void HullBuilder::MakeStartFaces(int32_t nA, int32_t nB, int32_t nC)
{
	int32_t const pnCorners[2][3] = {{nB, nC, nA}, {nB, nA, nC}};
	Vec3 v3Normal = (working[nC] - working[nB]).Cross(working[nA] - working[nB]);
	v3Normal.Normalise();
	HullFace* ppFaces[2];
	for (int32_t nFace = 0; nFace < 2; ++nFace)
	{
		HullFace* pFace = NewFace();
		pFace->v3Normal = nFace == 0 ? v3Normal : -v3Normal;
		pFace->fD = pFace->v3Normal.Dot(working[nB]);
		HullEdge* ppEdges[3];
		for (int32_t k = 0; k < 3; ++k)
		{
			ppEdges[k] = edgePool.Get();
			ppEdges[k]->nFrom = pnCorners[nFace][k];
			ppEdges[k]->nTo = pnCorners[nFace][(k + 1) % 3];
			ppEdges[k]->pFace = pFace;
		}
		for (int32_t k = 0; k < 3; ++k)
			ppEdges[k]->pNext = ppEdges[(k + 1) % 3];
		pFace->pFirstEdge = ppEdges[0];
		pFace->nNumEdges = 3;
		ppFaces[nFace] = pFace;
		LinkAtHead(pFace);
	}
	// Twin every edge with the reversed one of the other face.
	HullEdge* pEdge = ppFaces[0]->pFirstEdge;
	for (int32_t k = 0; k < 3; ++k, pEdge = pEdge->pNext)
	{
		HullEdge* pOther = ppFaces[1]->pFirstEdge;
		for (int32_t j = 0; j < 3; ++j, pOther = pOther->pNext)
		{
			if (pOther->nFrom == pEdge->nTo && pOther->nTo == pEdge->nFrom)
			{
				pEdge->pTwin = pOther;
				pOther->pTwin = pEdge;
			}
		}
	}
	for (int32_t n : {nA, nB, nC})
	{
		used[n] = 1;
		v3UsedSum += working[n];
		++nNumUsed;
	}
}

// Runs passes over the face list until one adds nothing. It ends because each addition uses up a
// point.
bool HullBuilder::Grow()
{
	edgeFromPoint.Reserve(working.GetCount());
	for (int32_t i = 0; i < working.GetCount(); ++i)
		edgeFromPoint.Append(nullptr);

	bool bAdded = true;
	while (bAdded)
	{
		bAdded = false;
		HullFace* pFace = pFaceList;
		while (pFace != nullptr)
		{
			pCursorNext = pFace->pNext;
			if (!pFace->bDone)
			{
				int32_t nBest = -1;
				float fBestHeight = fTau;
				for (int32_t i = 0; i < working.GetCount(); ++i)
				{
					if (used[i])
						continue;
					float fHeight = pFace->v3Normal.Dot(working[i]) - pFace->fD;
					if (fHeight > fBestHeight)
					{
						fBestHeight = fHeight;
						nBest = i;
					}
				}
				if (nBest < 0)
				{
					pFace->bDone = true;
				}
				else
				{
					// The point is counted before AddPoint, whose centroid check includes it.
					// AddPoint frees pFace, so pFace must not be touched afterwards; the pass goes
					// on from pCursorNext.
					used[nBest] = 1;
					v3UsedSum += working[nBest];
					++nNumUsed;
					if (!AddPoint(pFace, nBest))
						return false;
					bAdded = true;
				}
			}
			pFace = pCursorNext;
		}
	}
	return true;
}

// Replaces the faces that see the point with a fan of triangles from the point to the border of
// the hole. Even when something fails, the links, scratch marks and lists are tidied up before
// false is returned.
bool HullBuilder::AddPoint(HullFace* pStart, int32_t nPoint)
{
	Vec3 const v3Point = working[nPoint];
	examined.Clear();
	visible.Clear();
	horizon.Clear();
	newFaces.Clear();

	// The visible region: faces reachable across edges that see the point by more than eps.
	pStart->bVisited = true;
	pStart->bVisible = true;
	examined.Append(pStart);
	visible.Append(pStart);
	for (int32_t n = 0; n < visible.GetCount(); ++n)
	{
		HullFace* pFace = visible[n];
		HullEdge* pEdge = pFace->pFirstEdge;
		for (int32_t k = 0; k < pFace->nNumEdges; ++k, pEdge = pEdge->pNext)
		{
			HullFace* pOther = pEdge->pTwin->pFace;
			if (pOther->bVisited)
				continue;
			pOther->bVisited = true;
			examined.Append(pOther);
			if (pOther->v3Normal.Dot(v3Point) - pOther->fD > fEps)
			{
				pOther->bVisible = true;
				visible.Append(pOther);
			}
		}
	}
	// The border consists of edges of visible faces whose neighbour is not visible. They keep
	// their direction, so the new faces wind the same way as the ones they replace.
	for (HullFace* pFace : visible)
	{
		HullEdge* pEdge = pFace->pFirstEdge;
		for (int32_t k = 0; k < pFace->nNumEdges; ++k, pEdge = pEdge->pNext)
		{
			if (!pEdge->pTwin->pFace->bVisible)
				horizon.Append(pEdge);
		}
	}
	for (HullFace* pFace : examined)
		pFace->bVisited = false;

	// One new face per horizon edge, through the edge and the point.
	bool bOk = true;
	for (HullEdge* pHorizon : horizon)
	{
		HullFace* pFace = NewFace();
		int32_t const pnCorners[3] = {pHorizon->nFrom, pHorizon->nTo, nPoint};
		HullEdge* ppEdges[3];
		for (int32_t k = 0; k < 3; ++k)
		{
			ppEdges[k] = edgePool.Get();
			ppEdges[k]->nFrom = pnCorners[k];
			ppEdges[k]->nTo = pnCorners[(k + 1) % 3];
			ppEdges[k]->pFace = pFace;
		}
		for (int32_t k = 0; k < 3; ++k)
			ppEdges[k]->pNext = ppEdges[(k + 1) % 3];
		// The new face's first edge takes the place of the horizon edge as its outer neighbour's
		// twin, before the horizon edge is freed with its face.
		ppEdges[0]->pTwin = pHorizon->pTwin;
		pHorizon->pTwin->pTwin = ppEdges[0];
		pFace->pFirstEdge = ppEdges[0];
		pFace->nNumEdges = 3;
		Vec3 v3Normal = (working[pnCorners[1]] - working[pnCorners[0]]).Cross(v3Point - working[pnCorners[0]]);
		if (v3Normal.Normalise() <= 0.0f)
			bOk = false;
		pFace->v3Normal = v3Normal;
		pFace->fD = v3Normal.Dot(v3Point);
		newFaces.Append(pFace);
		// A horizon that passes a vertex twice is not a simple loop: the cloud is too noisy here.
		if (edgeFromPoint[pnCorners[0]] != nullptr)
			bOk = false;
		else
			edgeFromPoint[pnCorners[0]] = ppEdges[2];
	}
	// Joins neighbouring fan triangles along their sides to the new point. For horizon edges 4 to
	// 7 and 7 to 9 and point 12, the first triangle's edge 7 to 12 looks up entry 7 and finds the
	// second triangle's edge 12 to 7.
	for (HullFace* pFace : newFaces)
	{
		HullEdge* pToPoint = pFace->pFirstEdge->pNext;
		HullEdge* pTwin = edgeFromPoint[pToPoint->nFrom];
		if (pTwin == nullptr || pTwin->pTwin != nullptr)
		{
			bOk = false;
			continue;
		}
		pToPoint->pTwin = pTwin;
		pTwin->pTwin = pToPoint;
	}
	// Entries must be null again before the next point, or its horizon would seem to pass these
	// vertices twice.
	for (HullFace* pFace : newFaces)
		edgeFromPoint[pFace->pFirstEdge->nFrom] = nullptr;

	for (HullFace* pFace : visible)
	{
		HullEdge* pEdge = pFace->pFirstEdge;
		for (int32_t k = 0; k < pFace->nNumEdges; ++k)
		{
			HullEdge* pNext = pEdge->pNext;
			edgePool.Put(pEdge);
			pEdge = pNext;
		}
		RemoveFace(pFace);
	}
	for (HullFace* pFace : newFaces)
		LinkAtHead(pFace);

	if (!bOk || nNumUsed < 3)
		return false;
	// The mean of the used points belongs inside the hull. A new face that has it above its plane
	// by more than fTau is turned inward, and the build is given up.
	Vec3 v3Centroid = v3UsedSum / (float)nNumUsed;
	for (HullFace* pFace : newFaces)
	{
		if (pFace->v3Normal.Dot(v3Centroid) - pFace->fD > fTau)
			return false;
	}
	return true;
}

// Joins pG into pF by dropping the edges they share and linking the rest. pF keeps its old plane
// until Straighten recomputes it.
void HullBuilder::MergeInto(HullFace* pF, HullFace* pG)
{
	Array<HullEdge*> edges;
	edges.Reserve(pF->nNumEdges + pG->nNumEdges);
	// pF's edges have to be gathered first: the test reads the twin's pFace, which the loop over
	// pG changes.
	HullEdge* pEdge = pF->pFirstEdge;
	for (int32_t k = 0; k < pF->nNumEdges; ++k, pEdge = pEdge->pNext)
	{
		if (pEdge->pTwin->pFace != pG)
			edges.Append(pEdge);
	}
	pEdge = pG->pFirstEdge;
	for (int32_t k = 0; k < pG->nNumEdges; ++k)
	{
		HullEdge* pNext = pEdge->pNext;
		if (pEdge->pTwin->pFace == pF)
		{
			edgePool.Put(pEdge->pTwin);
			edgePool.Put(pEdge);
		}
		else
		{
			pEdge->pFace = pF;
			edges.Append(pEdge);
		}
		pEdge = pNext;
	}
	RemoveFace(pG);

	// Chain the survivors into one loop. When they do not close into a single loop the face is left
	// with an inconsistent cycle, which the final checks refuse.
	int32_t nNum = edges.GetCount();
	// Puts after each edge one that starts where it ends. Merging 1-2-3 with 3-2-4 leaves 1 to 2,
	// 3 to 1, 2 to 4, 4 to 3, and the swaps turn this into 1 to 2, 2 to 4, 4 to 3, 3 to 1.
	for (int32_t n = 0; n + 1 < nNum; ++n)
	{
		for (int32_t m = n + 1; m < nNum; ++m)
		{
			if (edges[m]->nFrom == edges[n]->nTo)
			{
				HullEdge* pSwap = edges[n + 1];
				edges[n + 1] = edges[m];
				edges[m] = pSwap;
				break;
			}
		}
	}
	for (int32_t n = 0; n < nNum; ++n)
		edges[n]->pNext = edges[(n + 1) % nNum];
	pF->pFirstEdge = nNum > 0 ? edges[0] : nullptr;
	pF->nNumEdges = nNum;
}

// Merges one pair at a time, the one with the smallest error, and starts over, because a merge
// changes the means and neighbours that the other errors depend on.
void HullBuilder::Merge()
{
	float fLimit = fTau * fMergeFactor;
	for (;;)
	{
		for (HullFace* pFace = pFaceList; pFace != nullptr; pFace = pFace->pNext)
			pFace->v3Mean = MeanOfCorners(pFace);
		float fBest = FLT_MAX;
		HullFace* pBestF = nullptr;
		HullFace* pBestG = nullptr;
		for (HullFace* pF = pFaceList; pF != nullptr; pF = pF->pNext)
		{
			HullEdge* pEdge = pF->pFirstEdge;
			for (int32_t k = 0; k < pF->nNumEdges; ++k, pEdge = pEdge->pNext)
			{
				HullFace* pG = pEdge->pTwin->pFace;
				// Faces more than 90 degrees apart are left alone, or the two sides of a thin hull
				// could be merged into one.
				if (pG == pF || pF->v3Normal.Dot(pG->v3Normal) < 0.0f)
					continue;
				// The error is not symmetric: it measures pG's mean against pF's plane. The twin
				// edge gives the opposite case, so the face whose plane fits better is the one
				// that survives.
				float fValue = std::fabs(pF->v3Normal.Dot(pG->v3Mean) - pF->fD);
				if (fValue < fBest)
				{
					fBest = fValue;
					pBestF = pF;
					pBestG = pG;
				}
			}
		}
		if (pBestF == nullptr || !(fBest < fLimit))
			return;
		MergeInto(pBestF, pBestG);
	}
}

// Moves corners towards the planes of their faces, with a pull rising from 0 in the first pass
// through 0.6 in pass 3 to 1 from pass 5 on. A corner is moved once for each face it belongs to,
// so the planes compete and the result settles gradually.
bool HullBuilder::Straighten()
{
	float fSum = 0.0f;
	for (int32_t k = 0; k < k_nStraighteningPasses; ++k)
	{
		float fPull = 0.2f * (float)k;
		fPull = fPull < 1.0f ? fPull : 1.0f;
		fSum = 0.0f;
		for (HullFace* pFace = pFaceList; pFace != nullptr; pFace = pFace->pNext)
		{
			HullEdge* pEdge = pFace->pFirstEdge;
			for (int32_t n = 0; n < pFace->nNumEdges; ++n, pEdge = pEdge->pNext)
			{
				Vec3& v3 = working[pEdge->nFrom];
				float fHeight = pFace->v3Normal.Dot(v3) - pFace->fD;
				fSum += std::fabs(fHeight);
				v3 -= pFace->v3Normal * (fHeight * fPull);
			}
		}
		// Planes are refitted in passes 0, 4, 8, 12, 16 and 19. The first gives merged faces a
		// plane of their own, and the last makes the planes match the final corners.
		if (k % 4 == 0 || k == k_nStraighteningPasses - 1)
		{
			for (HullFace* pFace = pFaceList; pFace != nullptr; pFace = pFace->pNext)
			{
				if (pFace->nNumEdges >= 2)
					SetPlaneFromCorners(pFace);
			}
		}
	}
	// fSum holds the last pass only, with each height taken before its corner was moved. For a
	// range of 10 the heights may add up to 1.
	return fSum <= 0.1f * fRange;
}

bool HullBuilder::FinalChecks()
{
	// Output writes these numbers as neighbour indices and the faces in list order, so the list
	// must not change in between.
	int32_t nNumber = 0;
	for (HullFace* pFace = pFaceList; pFace != nullptr; pFace = pFace->pNext)
		pFace->nNumber = nNumber++;

	// With a merge factor of 0.01 or more a neighbour's mean must lie strictly below the plane;
	// otherwise it may rise slightly above it. For fTau 0.25 the limits are -0.00000025 and
	// 0.000025.
	float fLimit = fMergeFactor >= 0.01f ? -0.000001f * fTau : 0.0001f * fTau;
	for (HullFace* pF = pFaceList; pF != nullptr; pF = pF->pNext)
	{
		HullEdge* pEdge = pF->pFirstEdge;
		for (int32_t k = 0; k < pF->nNumEdges; ++k, pEdge = pEdge->pNext)
		{
			HullFace* pG = pEdge->pTwin->pFace;
			// Faces are checked through their neighbours, and the loop is tested before
			// MeanOfCorners walks it.
			if (!IsCycleConsistent(pG))
			{
				hull.nStatus[ConvexHull::eStatusRetryWithJitter] = 1;
				hull.nStatus[ConvexHull::eStatusRetryWithLessMerge] = 1;
				return false;
			}
			if (pG->nNumEdges > k_nMaxFaceCorners ||
				pF->v3Normal.Dot(MeanOfCorners(pG)) - pF->fD > fLimit)
			{
				hull.nStatus[ConvexHull::eStatusRetryWithLessMerge] = 1;
				return false;
			}
		}
	}
	return true;
}

void HullBuilder::Output()
{
	// Maps working indices to output vertices. Unused points get -1, which no face can refer to
	// because edges are made only between used points.
	Array<int32_t> newIndex;
	newIndex.Reserve(working.GetCount());
	hull.vertices.Reserve(nNumUsed);
	for (int32_t i = 0; i < working.GetCount(); ++i)
	{
		newIndex.Append(used[i] ? hull.vertices.GetCount() : -1);
		if (used[i])
			hull.vertices.Append(working[i]);
	}
	int32_t nNumFaces = 0;
	int32_t nNumWords = 0;
	for (HullFace* pFace = pFaceList; pFace != nullptr; pFace = pFace->pNext)
	{
		++nNumFaces;
		nNumWords += 1 + 2 * pFace->nNumEdges;
	}
	hull.faceOffsets.Reserve(nNumFaces);
	hull.faceData.Reserve(nNumWords);
	for (HullFace* pFace = pFaceList; pFace != nullptr; pFace = pFace->pNext)
	{
		// A face is stored as its corner count, then for each corner the vertex index and the
		// number of the face across the edge starting there. A triangle takes 1 + 2 * 3 = 7 words,
		// so a tetrahedron's offsets are 0, 7, 14 and 21.
		hull.faceOffsets.Append(hull.faceData.GetCount());
		hull.faceData.Append(pFace->nNumEdges);
		HullEdge* pEdge = pFace->pFirstEdge;
		for (int32_t k = 0; k < pFace->nNumEdges; ++k, pEdge = pEdge->pNext)
		{
			hull.faceData.Append(newIndex[pEdge->nFrom]);
			hull.faceData.Append(pEdge->pTwin->pFace->nNumber);
		}
	}
}

// The steps depend on this order: the start triangle supplies the range and normal for the working
// points, and the faces index those points. When false comes back with both status flags clear,
// the input had no usable start triangle.
bool HullBuilder::Build()
{
	if (pPoints == nullptr || nCount < 1)
		return false;
	int32_t nA = 0;
	int32_t nB = 0;
	int32_t nC = 0;
	Vec3 v3Normal;
	if (!FindStartTriangle(nA, nB, nC, v3Normal))
		return false;
	MakeWorkingPoints(v3Normal);
	MakeStartFaces(nA, nB, nC);
	if (!Grow())
	{
		hull.nStatus[ConvexHull::eStatusRetryWithJitter] = 1;
		return false;
	}
	// A merge factor of zero leaves the hull as triangles, with its corners exactly at the working
	// points.
	if (fMergeFactor != 0.0f)
	{
		Merge();
		if (!Straighten())
		{
			hull.nStatus[ConvexHull::eStatusRetryWithLessMerge] = 1;
			return false;
		}
	}
	if (!FinalChecks())
		return false;
	// Nothing is written to the hull's arrays before this, so a failed build changes only its
	// status flags.
	Output();
	return true;
}

} // namespace

// Clears both flags first, so after a failure they describe this attempt alone and tell the caller
// whether more jitter or less merging is worth trying.
bool ConvexHull::InitialiseInternal(Vec3 const* pPoints, int32_t nCount, int32_t nUnused, float fJitter,
	float fMergeFactor)
{
	(void)nUnused;
	nStatus[eStatusRetryWithJitter] = 0;
	nStatus[eStatusRetryWithLessMerge] = 0;
	HullBuilder builder(*this, pPoints, nCount, fJitter, fMergeFactor);
	return builder.Build();
}

} // namespace VL
