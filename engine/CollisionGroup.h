#pragma once

#include <cstdint>

namespace VL
{

class DynamicObject;
class CollisionGroupMgr;
struct DynamicObjectPair;
struct Globals;

// Membership of one body in one group.
struct CollisionGroupNode
{
	DynamicObject* pDynamicObject = nullptr;
	CollisionGroupNode* pNext = nullptr;
	CollisionGroupNode** ppPrevNext = nullptr;
};

// A sort record: the key and the pair or membership node it belongs to.
struct HeapSortCGItem
{
	float fKey;
	void* pItem;
};

// An island of the simulation: the movable bodies that touch each other, directly or through other
// movable bodies, with the pairs that carry their contacts. Records come from the manager's pool.
class CollisionGroup
{
public:
	// Whether the group is small enough for the matrix solver under the limits in force.
	bool FitsMatrixSolver() const;

	// Orders the pairs (lowest contacts along a randomly tilted gravity first) and the bodies (by
	// identifier) before the group is solved. Advances the random seeds by three draws every call.
	void SortCollisions(bool bSortBodies, int nUnused);

	int CountPairs() const;
	int CountNodes() const;

	Globals* pGlobals = nullptr;   // null while the group is free
	DynamicObjectPair* pPairList = nullptr;
	CollisionGroupNode* pObjectList = nullptr;
	int nNumCollisions = 0;
	int nNumObjects = 0;
	CollisionGroupMgr* pCollisionGroupMgr = nullptr;
	std::uint8_t bPropagationOnly = 0;
	std::uint8_t bMoving = 0;
	CollisionGroup* pNext = nullptr;
	CollisionGroup** ppPrevNext = nullptr;
};

}
