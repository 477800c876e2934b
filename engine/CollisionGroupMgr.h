#pragma once

#include <cstdint>

#include "engine/CollisionGroup.h"
#include "engine/DynamicObjectPair.h"

namespace VL
{

struct Collision;
struct PhysicsJoint;

// One storage block of a pool. The first link is embedded in the manager; records are never
// allocated one by one.
struct CollisionGroupPoolBlock
{
	void* pBlock = nullptr;
	CollisionGroupPoolBlock* pNextBlock = nullptr;
};

template <typename T> struct CollisionGroupPool
{
	std::uint32_t nCapacity = 0;
	CollisionGroupPoolBlock firstBlock;
	T* pFreeList = nullptr;
};

// Owns the storage of contacts, pairs, groups and membership nodes, the two lists of pairs that
// are in no group, and the list of groups in use. All records come from pools sized once.
class CollisionGroupMgr
{
public:
	explicit CollisionGroupMgr(Globals* pGlobals);
	~CollisionGroupMgr();

	// A new group holding the non-null bodies (b ends first); null when the group or node pool
	// cannot supply it.
	CollisionGroup* CreateCollisionGroup(DynamicObject* pA, DynamicObject* pB);
	// Moves other into keep and returns keep; null (and nothing changed) when together they would
	// reach the merge limit.
	CollisionGroup* MergeCollisionGroups(CollisionGroup* pKeep, CollisionGroup* pOther);
	// Puts a body into a group with a fresh node; false when the node pool is empty.
	bool AddToGroup(CollisionGroup* pGroup, DynamicObject* pBody);
	// The group that a pair with contacts belongs to by the grouping rules, creating or merging
	// groups as needed; null when a merge is refused or a pool is exhausted (the pair stays ungrouped).
	CollisionGroup* GroupForPair(DynamicObjectPair& pair);
	// Moves a pair from whatever list holds it to the head of the group's pair list.
	void AddPairToGroup(CollisionGroup* pGroup, DynamicObjectPair& pair);
	// Lets go of a group left without contacts: its bodies leave it (their references released),
	// its pairs go to the head of the active list without a group, and it returns to the pool.
	void ReleaseGroup(CollisionGroup* pGroup);

	// Returns the pair and all its contacts to the pools.
	void FreePair(DynamicObjectPair& pair);
	// Returns every contact of the pair to the pool, keeping the pair.
	void FreeCollisions(DynamicObjectPair& pair);
	// Returns one chain of contacts (the head and every point chained behind it) to the pool.
	void FreeCollisionChain(Collision* pHead);
	// A new pair of the two bodies, queued as pending and linked into both bodies' pair lists;
	// null when the pool is empty.
	DynamicObjectPair* CreatePair(DynamicObject* pA, DynamicObject* pB);
	// Takes a contact record from the pool; null when it is empty.
	Collision* AllocateCollision();

	// The rebuild at the start of a step (keep true), or the full release (keep false).
	void Clear(bool bKeep);

	// Unlinks a pair from whatever list holds it (group, active, pending), repairing the tails.
	void UnlinkPair(DynamicObjectPair& pair);
	// Queues a pair as pending: at the head when its first body has a mesh shape, else at the tail.
	void QueuePendingPair(DynamicObjectPair& pair);
	// A tested pair: leaves the pending list (losing its to-test flag) for the head of the active list.
	void ActivatePendingPair(DynamicObjectPair& pair);

	// Scratch for SortCollisions, sized at construction for the largest group the pools allow.
	HeapSortCGItem* GetSortScratch() const { return pSortScratch; }
	int GetSortScratchCapacity() const { return nSortScratchCapacity; }
	// Scratch for the joints a group's position correction collects, with room for as many joints
	// as the contact pool has records.
	PhysicsJoint** GetJointScratch() const { return ppJointScratch; }
	int GetJointScratchCapacity() const { return nJointScratchCapacity; }

	int CountFreeCollisions() const;
	int CountFreePairs() const;
	int CountFreeGroups() const;
	int CountFreeNodes() const;
	int CountUsedGroups() const;

	Globals* pGlobals = nullptr;
	CollisionGroupPool<Collision> collisionPool;
	CollisionGroupPool<CollisionGroupNode> nodePool;
	CollisionGroupPool<CollisionGroup> groupPool;
	CollisionGroup* pUsedGroupList = nullptr;
	CollisionGroupPool<DynamicObjectPair> pairPool;
	DynamicObjectPair* pActivePairList = nullptr;
	DynamicObjectPair* pActivePairListTail = nullptr;
	DynamicObjectPair* pPendingPairList = nullptr;
	DynamicObjectPair* pPendingPairListTail = nullptr;
	int nMaxGroupCollisions = 0;
	int nNumCollisionsInUse = 0;

private:
	CollisionGroupNode* TakeNode();
	void ReturnNode(CollisionGroupNode* pNode);
	void PutBodyInGroup(CollisionGroup* pGroup, DynamicObject* pBody);
	void TakeBodyOutOfGroup(CollisionGroupNode* pNode);
	void ResetAndFreeGroup(CollisionGroup* pGroup);
	void DissolveGroup(CollisionGroup* pGroup);
	void PushPendingPair(DynamicObjectPair& pair, bool bAtHead);

	HeapSortCGItem* pSortScratch = nullptr;
	int nSortScratchCapacity = 0;
	PhysicsJoint** ppJointScratch = nullptr;
	int nJointScratchCapacity = 0;
};

}
