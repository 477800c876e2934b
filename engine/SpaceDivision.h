#pragma once

#include <cstdint>

#include "engine/common/Vec3.h"
#include "engine/common/AABB.h"

namespace VL
{

// What a broad phase needs of the things it holds. The broad phase links items into its cells
// through the two link fields, so an item can be in at most one broad phase at a time.
class SpaceDivisionObject
{
public:
	virtual Vec3 const& GetCollisionGridWorldPos() const = 0;
	virtual AABB const& GetCollisionGridWorldAABB() const = 0;
	virtual AABB const& GetCollisionGridGetLocalAABB() const = 0;
	virtual void* GetSpaceDivisionNodeMemory() = 0;
	virtual int GetSpaceDivisionNodeMemorySize() = 0;

	// Address of the pointer that refers to this item (a cell's item list or the previous item's
	// pNextSpaceDivisionObject); null while the item is in no broad phase.
	SpaceDivisionObject** ppSpaceDivisionLinkBack = nullptr;
	SpaceDivisionObject* pNextSpaceDivisionObject = nullptr;
	// Non-zero while the link back is the item list head of a broad-phase node rather than the
	// next field of another item. Kept by the broad phases that need to tell the two apart (the
	// compressed octree), so that none of them has to look into another item's memory for it.
	std::uint32_t nSpaceDivisionListHead = 0;

protected:
	SpaceDivisionObject() = default;
	~SpaceDivisionObject() = default;
};

typedef void (*SpaceDivisionCallback)(SpaceDivisionObject& object, void* pUser);

// The broad phase as the world drives it. Queries report candidates: every item that may touch
// the box or segment, possibly more; the caller tests each one exactly.
class SpaceDivision
{
public:
	virtual ~SpaceDivision() = default;

	virtual void Add(SpaceDivisionObject& object) = 0;
	virtual void Remove(SpaceDivisionObject& object) = 0;
	// Takes an item out for a moment: the step lifts a moving body, asks for what its new box meets
	// and puts it back with Add. As Remove, for a broad phase with no cheaper way.
	virtual void Lift(SpaceDivisionObject& object) { Remove(object); }
	virtual void InitialiseSpaceDivisionObject(SpaceDivisionObject&) {}
	virtual void FinaliseSpaceDivisionObject(SpaceDivisionObject&) {}
	virtual void ForAllIntersections(AABB const& box, SpaceDivisionCallback pfnCallback, void* pUser) = 0;
	virtual void ForAllIntersectionsWithLineSegment(Vec3 const& v3Start, Vec3 const& v3End,
		SpaceDivisionCallback pfnCallback, void* pUser) = 0;

	// Counted allocation: every broad phase is an engine allocation.
	static void* operator new(std::size_t nSize) noexcept;
	static void operator delete(void* p) noexcept;
};

// Broad-phase type numbers of the world settings.
enum eSpaceDivisionType
{
	eSpaceDivisionOctree = 0,
	eSpaceDivisionCOctree = 1,
	eSpaceDivisionGridXY = 2,
	eSpaceDivisionGridXZ = 3,
	eSpaceDivisionGridYZ = 4,
};

}
