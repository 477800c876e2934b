#include "engine/CollisionGrid.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "engine/Allocation.h"

namespace VL
{

namespace
{

// Truncation toward zero that cannot overflow: anything outside [lo, hi] (or not a number) is
// clamped, so a damaged box can only make a query less selective.
int ClampedInt(float f, int nLow, int nHigh)
{
	if (!(f > float(nLow)))
		return nLow;
	if (!(f < float(nHigh)))
		return nHigh;
	return int(f);
}

// The integer part of an unclamped cell coordinate, kept inside a range the walks can compare with.
int CellPart(float f)
{
	return ClampedInt(f, -(1 << 30), 1 << 30);
}

}

CollisionGrid::CollisionGrid(int nType, Vec3 const& v3WorldCentre, Vec3 const& v3WorldHalfExtent, float fCellSize, int nMemoryBytes)
{
	if (nType == eSpaceDivisionGridXZ)
		nAxisB = 2;
	else if (nType == eSpaceDivisionGridYZ)
	{
		nAxisA = 1;
		nAxisB = 2;
	}

	float fHalfA = v3WorldHalfExtent[nAxisA];
	float fHalfB = v3WorldHalfExtent[nAxisB];
	std::int64_t nCountA = ClampedInt(2.0f * fHalfA / fCellSize, 1, 1 << 24);
	std::int64_t nCountB = ClampedInt(2.0f * fHalfB / fCellSize, 1, 1 << 24);

	// Eight bytes a cell: a grid that would need more is coarsened in both directions alike.
	std::int64_t nBudget = nMemoryBytes > 8 ? nMemoryBytes : 8;
	if (8 * nCountA * nCountB > nBudget)
	{
		double fFactor = std::sqrt(double(nBudget) / (8.0 * double(nCountA) * double(nCountB)));
		nCountA = std::int64_t(double(nCountA) * fFactor);
		nCountB = std::int64_t(double(nCountB) * fFactor);
		if (nCountA < 1)
		{
			nCountA = 1;
			nCountB = nCountB < nBudget / 8 ? nCountB : nBudget / 8;
		}
		if (nCountB < 1)
		{
			nCountB = 1;
			nCountA = nCountA < nBudget / 8 ? nCountA : nBudget / 8;
		}
	}
	nCellsA = int(nCountA);
	nCellsB = int(nCountB);

	fOffsetA = fHalfA - v3WorldCentre[nAxisA];
	fOffsetB = fHalfB - v3WorldCentre[nAxisB];
	fScaleA = fHalfA > 0.0f ? float(nCellsA) / (2.0f * fHalfA) : 0.0f;
	fScaleB = fHalfB > 0.0f ? float(nCellsB) / (2.0f * fHalfB) : 0.0f;

	size_t nBytes = sizeof(SpaceDivisionObject*) * size_t(nCellsA) * size_t(nCellsB);
	ppCells = static_cast<SpaceDivisionObject**>(Allocate(nBytes));
	std::memset(static_cast<void*>(ppCells), 0, nBytes);
}

CollisionGrid::~CollisionGrid()
{
	Free(ppCells);
	ppCells = nullptr;
}

int CollisionGrid::CellA(float fWorld) const
{
	return ClampedInt((fWorld + fOffsetA) * fScaleA, 0, nCellsA - 1);
}

int CollisionGrid::CellB(float fWorld) const
{
	return ClampedInt((fWorld + fOffsetB) * fScaleB, 0, nCellsB - 1);
}

void CollisionGrid::Add(SpaceDivisionObject& object)
{
	if (object.ppSpaceDivisionLinkBack)
		Remove(object);

	// Sized by the world box, not the shape's own: a turned shape can reach much further along the
	// grid's axes than its own box says, and a neighbour's query only looks one cell around.
	Vec3 const& v3Half = object.GetCollisionGridWorldAABB().v3HalfExtent;
	float fCells = std::fmax(v3Half[nAxisA] * fScaleA, v3Half[nAxisB] * fScaleB);
	SpaceDivisionObject** ppHead = &pBigObjects;
	if (!(fCells > 1.0f))
	{
		Vec3 const& v3Position = object.GetCollisionGridWorldPos();
		ppHead = &ppCells[CellA(v3Position[nAxisA]) + CellB(v3Position[nAxisB]) * nCellsA];
	}
	object.pNextSpaceDivisionObject = *ppHead;
	if (*ppHead)
		(*ppHead)->ppSpaceDivisionLinkBack = &object.pNextSpaceDivisionObject;
	*ppHead = &object;
	object.ppSpaceDivisionLinkBack = ppHead;
}

void CollisionGrid::Remove(SpaceDivisionObject& object)
{
	if (!object.ppSpaceDivisionLinkBack)
		return;
	SpaceDivisionObject* pNext = object.pNextSpaceDivisionObject;
	*object.ppSpaceDivisionLinkBack = pNext;
	if (pNext)
		pNext->ppSpaceDivisionLinkBack = object.ppSpaceDivisionLinkBack;
	object.ppSpaceDivisionLinkBack = nullptr;
	object.pNextSpaceDivisionObject = nullptr;
}

void CollisionGrid::ReportList(SpaceDivisionObject* pList, SpaceDivisionCallback pfnCallback, void* pUser) const
{
	while (pList)
	{
		SpaceDivisionObject* pNext = pList->pNextSpaceDivisionObject;
		pfnCallback(*pList, pUser);
		pList = pNext;
	}
}

void CollisionGrid::ReportCells(int nFirstA, int nLastA, int nFirstB, int nLastB, SpaceDivisionCallback pfnCallback, void* pUser) const
{
	for (int i = nFirstA; i <= nLastA; ++i)
		for (int j = nFirstB; j <= nLastB; ++j)
			ReportList(ppCells[i + j * nCellsA], pfnCallback, pUser);
}

void CollisionGrid::ForAllIntersections(AABB const& box, SpaceDivisionCallback pfnCallback, void* pUser)
{
	float fWidth = 2.0f * std::fmax(box.v3HalfExtent[nAxisA], box.v3HalfExtent[nAxisB]);
	float fCentreA = box.v3Centre[nAxisA];
	float fCentreB = box.v3Centre[nAxisB];
	int nFirstA = ClampedInt(float(CellPart((fCentreA - fWidth + fOffsetA) * fScaleA) - 1), 0, nCellsA - 1);
	int nLastA = ClampedInt(float(CellPart((fCentreA + fWidth + fOffsetA) * fScaleA) + 1), 0, nCellsA - 1);
	int nFirstB = ClampedInt(float(CellPart((fCentreB - fWidth + fOffsetB) * fScaleB) - 1), 0, nCellsB - 1);
	int nLastB = ClampedInt(float(CellPart((fCentreB + fWidth + fOffsetB) * fScaleB) + 1), 0, nCellsB - 1);
	ReportList(pBigObjects, pfnCallback, pUser);
	ReportCells(nFirstA, nLastA, nFirstB, nLastB, pfnCallback, pUser);
}

void CollisionGrid::ForAllIntersectionsWithLineSegment(Vec3 const& v3Start, Vec3 const& v3End,
	SpaceDivisionCallback pfnCallback, void* pUser)
{
	float fStartU = (v3Start[nAxisA] + fOffsetA) * fScaleA;
	float fStartV = (v3Start[nAxisB] + fOffsetB) * fScaleB;
	float fEndU = (v3End[nAxisA] + fOffsetA) * fScaleA;
	float fEndV = (v3End[nAxisB] + fOffsetB) * fScaleB;

	if (std::fabs(fEndU - fStartU) > std::fabs(fEndV - fStartV))
	{
		// Mostly along a: walk the columns, a few rows around the line in each.
		if (fEndU < fStartU)
		{
			std::swap(fStartU, fEndU);
			std::swap(fStartV, fEndV);
		}
		ReportList(pBigObjects, pfnCallback, pUser);
		if (CellPart(fStartU) > nCellsA || CellPart(fEndU) < -1)
			return;
		int nFirst = CellPart(fStartU) - 1 > 0 ? CellPart(fStartU) - 1 : 0;
		int nLast = CellPart(fEndU) + 1 < nCellsA - 1 ? CellPart(fEndU) + 1 : nCellsA - 1;
		WalkLines(fStartU, fStartV, fEndU, fEndV, nFirst, nLast, nCellsB, true, pfnCallback, pUser);
		return;
	}

	if (fEndV < fStartV)
	{
		std::swap(fStartU, fEndU);
		std::swap(fStartV, fEndV);
	}
	if (fEndV - fStartV < 0.0001f)
	{
		// Nearly a point in the grid's plane.
		ForAllIntersections(AABB(v3Start, Vec3(0.0f, 0.0f, 0.0f)), pfnCallback, pUser);
		return;
	}
	ReportList(pBigObjects, pfnCallback, pUser);
	if (CellPart(fStartV) > nCellsB || CellPart(fEndV) < -1)
		return;
	int nFirst = CellPart(fStartV) - 1 > 0 ? CellPart(fStartV) - 1 : 0;
	int nLast = CellPart(fEndV) + 1 < nCellsB - 1 ? CellPart(fEndV) + 1 : nCellsB - 1;
	WalkLines(fStartV, fStartU, fEndV, fEndU, nFirst, nLast, nCellsA, false, pfnCallback, pUser);
}

// Walks the lines (columns when bColumns, else rows) nFirst to nLast along the segment's main
// direction u; in each, reports the cells across it that an object touching the segment can have
// its position in. Such an object reaches at most one cell from its position, so it touches the
// segment somewhere within one line either side: the cells taken are those the segment crosses
// over that stretch, widened by one.
void CollisionGrid::WalkLines(float fStartU, float fStartV, float fEndU, float fEndV, int nFirst, int nLast,
	int nAcross, bool bColumns, SpaceDivisionCallback pfnCallback, void* pUser) const
{
	float fSlope = (fEndV - fStartV) / (fEndU - fStartU);
	for (int nLine = nFirst; nLine <= nLast; ++nLine)
	{
		float fLow = std::fmax(float(nLine) - 1.0f, fStartU);
		float fHigh = std::fmin(float(nLine) + 2.0f, fEndU);
		if (fLow > fHigh)
			continue;
		float fV0 = fStartV + (fLow - fStartU) * fSlope;
		float fV1 = fStartV + (fHigh - fStartU) * fSlope;
		int nFrom = CellPart(std::fmin(fV0, fV1)) - 1;
		int nTo = CellPart(std::fmax(fV0, fV1)) + 1;
		nFrom = nFrom > 0 ? nFrom : 0;
		nTo = nTo < nAcross - 1 ? nTo : nAcross - 1;
		for (int nCell = nFrom; nCell <= nTo; ++nCell)
			ReportList(bColumns ? ppCells[nLine + nCell * nCellsA] : ppCells[nCell + nLine * nCellsA], pfnCallback, pUser);
	}
}

}
