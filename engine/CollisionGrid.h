#pragma once

#include <cstdint>

#include "engine/SpaceDivision.h"

namespace VL
{

// Uniform grid over two world axes, for worlds that are essentially flat. An object sits in the
// cell of its position when it is no larger than about a cell, else in one list that every query
// reports; the third axis is ignored throughout.
class CollisionGrid : public SpaceDivision
{
public:
	// nType is a broad-phase type number: 2 (x, y), 3 (x, z) or 4 (y, z).
	CollisionGrid(int nType, Vec3 const& v3WorldCentre, Vec3 const& v3WorldHalfExtent, float fCellSize, int nMemoryBytes);
	~CollisionGrid() override;

	void Add(SpaceDivisionObject& object) override;
	void Remove(SpaceDivisionObject& object) override;
	void ForAllIntersections(AABB const& box, SpaceDivisionCallback pfnCallback, void* pUser) override;
	void ForAllIntersectionsWithLineSegment(Vec3 const& v3Start, Vec3 const& v3End,
		SpaceDivisionCallback pfnCallback, void* pUser) override;

	int GetAxisA() const { return nAxisA; }
	int GetAxisB() const { return nAxisB; }
	int GetCellsA() const { return nCellsA; }
	int GetCellsB() const { return nCellsB; }
	// The cell index of a world coordinate on axis a or b, clamped to the grid.
	int CellA(float fWorld) const;
	int CellB(float fWorld) const;
	SpaceDivisionObject* GetCell(int i, int j) const { return ppCells[i + j * nCellsA]; }
	SpaceDivisionObject* GetBigObjects() const { return pBigObjects; }

private:
	void ReportList(SpaceDivisionObject* pList, SpaceDivisionCallback pfnCallback, void* pUser) const;
	void WalkLines(float fStartU, float fStartV, float fEndU, float fEndV, int nFirst, int nLast, int nAcross,
		bool bColumns, SpaceDivisionCallback pfnCallback, void* pUser) const;
	void ReportCells(int nFirstA, int nLastA, int nFirstB, int nLastB, SpaceDivisionCallback pfnCallback, void* pUser) const;

	int nAxisA = 0;
	int nAxisB = 1;
	int nCellsA = 1;
	int nCellsB = 1;
	float fOffsetA = 0.0f;
	float fOffsetB = 0.0f;
	float fScaleA = 0.0f;   // cells per world unit
	float fScaleB = 0.0f;
	SpaceDivisionObject** ppCells = nullptr;
	SpaceDivisionObject* pBigObjects = nullptr;
};

}
