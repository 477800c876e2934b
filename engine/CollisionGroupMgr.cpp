/*
 * Keeps contacts, pairs, membership nodes and groups in four fixed pools and moves pairs between
 * the pending list, the active list and the lists of the groups. A new pair starts out pending;
 * GroupForPair finds, creates or merges the island for its bodies, and the pair is then moved into
 * that group's list. ReleaseGroup sends a group's pairs to the active list, while DissolveGroup
 * queues them for testing again. Clear swaps the two lists, dissolves the groups, then frees,
 * keeps or regroups the pending pairs. Records carry their own links, so one must leave its list
 * before entering another.
 */
#include "engine/CollisionGroupMgr.h"

#include <cstddef>
#include <new>

#include "engine/Allocation.h"
#include "engine/Collision.h"
#include "engine/CollisionObject.h"
#include "engine/DynamicObject.h"
#include "engine/Physics.h"

namespace VL
{

namespace
{

constexpr std::uint32_t k_nStillFlags = DynamicObject::k_nStatic | DynamicObject::k_nInfiniteMass;
// Contact flags the rebuild reads or clears on kept heads.
constexpr std::uint32_t k_nContactDisabled = 0x2;
constexpr std::uint32_t k_nContactKeptClear = 0x4 | 0x200 | 0x400;

// One block of n records, each constructed with its defaults; the free list runs in block order.
template <typename T> T* CreateBlock(CollisionGroupPool<T>& pool, int nCount)
{
	// nCapacity keeps the requested count even when it is zero, while the storage holds at least
	// one record. DestroyBlock applies the same rule to know how many records to destroy.
	pool.nCapacity = std::uint32_t(nCount);
	std::size_t nStorage = nCount > 1 ? std::size_t(nCount) : 1;
	T* pRecords = static_cast<T*>(Allocate(sizeof(T) * nStorage));
	for (std::size_t i = 0; i < nStorage; ++i)
		new (pRecords + i) T();
	pool.firstBlock.pBlock = pRecords;
	pool.firstBlock.pNextBlock = nullptr;
	return pRecords;
}

// Overwrites the record's links without reading them, so the record must already be out of its old
// list; otherwise its neighbours there would keep pointing at it.
template <typename T> void PushFree(T*& pFreeList, T* pRecord)
{
	pRecord->pNext = pFreeList;
	pRecord->ppPrevNext = &pFreeList;
	if (pFreeList)
		pFreeList->ppPrevNext = &pRecord->pNext;
	pFreeList = pRecord;
}

// Returns null when the list is empty. The links of the record handed out are cleared, which tells
// Unlink that it is in no list.
template <typename T> T* PopFree(T*& pFreeList)
{
	T* pRecord = pFreeList;
	if (!pRecord)
		return nullptr;
	pFreeList = pRecord->pNext;
	if (pFreeList)
		pFreeList->ppPrevNext = &pFreeList;
	pRecord->pNext = nullptr;
	pRecord->ppPrevNext = nullptr;
	return pRecord;
}

// Needs no list head, because ppPrevNext points either at the head or at the previous record's
// pNext. Null there means the record is in no list, so a second call does nothing.
template <typename T> void Unlink(T* pRecord)
{
	if (!pRecord->ppPrevNext)
		return;
	*pRecord->ppPrevNext = pRecord->pNext;
	if (pRecord->pNext)
		pRecord->pNext->ppPrevNext = pRecord->ppPrevNext;
	pRecord->pNext = nullptr;
	pRecord->ppPrevNext = nullptr;
}

template <typename T> void PushHead(T*& pHead, T* pRecord)
{
	PushFree(pHead, pRecord);
}

template <typename T> void DestroyBlock(CollisionGroupPool<T>& pool)
{
	std::size_t nStorage = pool.nCapacity > 1 ? pool.nCapacity : 1;
	if (pool.firstBlock.pBlock)
	{
		T* pRecords = static_cast<T*>(pool.firstBlock.pBlock);
		for (std::size_t i = 0; i < nStorage; ++i)
			pRecords[i].~T();
		Free(pRecords);
	}
	pool.firstBlock.pBlock = nullptr;
	pool.firstBlock.pNextBlock = nullptr;
	pool.nCapacity = 0;
	pool.pFreeList = nullptr;
}

template <typename T> int CountList(T const* p)
{
	int n = 0;
	for (; p; p = p->pNext)
		++n;
	return n;
}

bool HasMeshShape(DynamicObject const* pBody)
{
	return pBody && pBody->pCollisionObject && pBody->pCollisionObject->GetType() == CollisionObject::eTypeAABBMesh;
}

// The pair whose pNext field ppLink is, or null when ppLink is the list head itself.
DynamicObjectPair* PairBefore(DynamicObjectPair** ppLink, DynamicObjectPair** ppHead)
{
	if (ppLink == ppHead)
		return nullptr;
	// ppLink is the address of the pNext field inside a pair, so stepping back by that field's
	// offset gives the pair itself.
	return reinterpret_cast<DynamicObjectPair*>(reinterpret_cast<char*>(ppLink) - offsetof(DynamicObjectPair, pNext));
}

// The link record is part of the pair, one for body A and one for body B, so entering a body's
// list takes no allocation and cannot fail.
void LinkIntoBody(DynamicObject* pBody, DynamicObjectPairLink& link, DynamicObjectPair* pPair)
{
	link.pPair = pPair;
	link.pNext = pBody->pPairList;
	link.ppPrevNext = &pBody->pPairList;
	if (pBody->pPairList)
		pBody->pPairList->ppPrevNext = &link.pNext;
	pBody->pPairList = &link;
	pBody->nNumPairs++;
}

void UnlinkFromBody(DynamicObject* pBody, DynamicObjectPairLink& link)
{
	if (link.ppPrevNext)
	{
		*link.ppPrevNext = link.pNext;
		if (link.pNext)
			link.pNext->ppPrevNext = link.ppPrevNext;
	}
	link.pNext = nullptr;
	link.ppPrevNext = nullptr;
	if (pBody)
		pBody->nNumPairs--;
}

}

CollisionGroupMgr::CollisionGroupMgr(Globals* pNewGlobals)
	: pGlobals(pNewGlobals)
{
	// Negative limits count as zero. Nodes and groups get as many records as there are contacts,
	// while pairs have a limit of their own.
	int nCollisions = pGlobals->nMaxCollisions > 0 ? pGlobals->nMaxCollisions : 0;
	int nPairs = pGlobals->nPropagationCapacity > 0 ? pGlobals->nPropagationCapacity : 0;

	Collision* pCollisions = CreateBlock(collisionPool, nCollisions);
	// Pushing from the last record down leaves record 0 at the head, which gives the free list its
	// block order.
	for (int i = nCollisions - 1; i >= 0; --i)
	{
		pCollisions[i].fFriction = 1.0f;
		PushFree(collisionPool.pFreeList, pCollisions + i);
	}
	CollisionGroupNode* pNodes = CreateBlock(nodePool, nCollisions);
	for (int i = nCollisions - 1; i >= 0; --i)
		PushFree(nodePool.pFreeList, pNodes + i);
	CollisionGroup* pGroups = CreateBlock(groupPool, nCollisions);
	for (int i = nCollisions - 1; i >= 0; --i)
		PushFree(groupPool.pFreeList, pGroups + i);
	DynamicObjectPair* pPairs = CreateBlock(pairPool, nPairs);
	for (int i = nPairs - 1; i >= 0; --i)
		PushFree(pairPool.pFreeList, pPairs + i);

	nMaxGroupCollisions = nCollisions;
	nNumCollisionsInUse = 0;

	// A group never holds more pairs than the pair pool nor more bodies than the node pool.
	nSortScratchCapacity = nPairs > nCollisions ? nPairs : nCollisions;
	pSortScratch = static_cast<HeapSortCGItem*>(
		Allocate(sizeof(HeapSortCGItem) * std::size_t(nSortScratchCapacity > 1 ? nSortScratchCapacity : 1)));
	nJointScratchCapacity = nCollisions;
	ppJointScratch = static_cast<PhysicsJoint**>(
		Allocate(sizeof(PhysicsJoint*) * std::size_t(nJointScratchCapacity > 1 ? nJointScratchCapacity : 1)));
}

CollisionGroupMgr::~CollisionGroupMgr()
{
	// Clear(false) frees the pairs that were active or in groups, but moves those that were
	// pending to the active list, so the loops below still have work to do.
	Clear(false);
	// Pairs still active would leave the bodies linked to freed records.
	while (pActivePairList)
		FreePair(*pActivePairList);
	while (pPendingPairList)
		FreePair(*pPendingPairList);

	// The blocks go after the last FreePair, which still pushes records onto the free lists inside
	// them.
	DestroyBlock(collisionPool);
	DestroyBlock(nodePool);
	DestroyBlock(groupPool);
	DestroyBlock(pairPool);
	Free(pSortScratch);
	pSortScratch = nullptr;
	nSortScratchCapacity = 0;
	Free(ppJointScratch);
	ppJointScratch = nullptr;
	nJointScratchCapacity = 0;
	pUsedGroupList = nullptr;
	pActivePairList = pActivePairListTail = nullptr;
	pPendingPairList = pPendingPairListTail = nullptr;
	nMaxGroupCollisions = 0;
	nNumCollisionsInUse = 0;
}

int CollisionGroupMgr::CountFreeCollisions() const { return CountList(collisionPool.pFreeList); }
int CollisionGroupMgr::CountFreePairs() const { return CountList(pairPool.pFreeList); }
int CollisionGroupMgr::CountFreeGroups() const { return CountList(groupPool.pFreeList); }
int CollisionGroupMgr::CountFreeNodes() const { return CountList(nodePool.pFreeList); }
int CollisionGroupMgr::CountUsedGroups() const { return CountList(pUsedGroupList); }

// Returns null when the pool is empty. FreeCollisionChain lowers the in-use count again, once for
// every record it gives back.
Collision* CollisionGroupMgr::AllocateCollision()
{
	Collision* pCollision = PopFree(collisionPool.pFreeList);
	if (pCollision)
		++nNumCollisionsInUse;
	return pCollision;
}

CollisionGroupNode* CollisionGroupMgr::TakeNode()
{
	return PopFree(nodePool.pFreeList);
}

void CollisionGroupMgr::ReturnNode(CollisionGroupNode* pNode)
{
	pNode->pDynamicObject = nullptr;
	PushFree(nodePool.pFreeList, pNode);
}

// Being in a group holds one reference to the body. A merge finds pCollisionGroup already set and
// so adds no second one, which matches the single Release in TakeBodyOutOfGroup.
void CollisionGroupMgr::PutBodyInGroup(CollisionGroup* pGroup, DynamicObject* pBody)
{
	if (!pBody->pCollisionGroup)
		pBody->AddRef();
	pBody->pCollisionGroup = pGroup;
}

void CollisionGroupMgr::TakeBodyOutOfGroup(CollisionGroupNode* pNode)
{
	DynamicObject* pBody = pNode->pDynamicObject;
	pNode->pDynamicObject = nullptr;
	if (pBody && pBody->pCollisionGroup)
	{
		// Cleared before Release, because the reference given up may be the last one and the body
		// is not touched after it.
		pBody->pCollisionGroup = nullptr;
		pBody->Release();
	}
}

// Forgets the body and pair lists without walking them, so callers must empty both first or those
// records are lost to their pools. Unlink has to come before PushFree, which overwrites the links
// into the used list.
void CollisionGroupMgr::ResetAndFreeGroup(CollisionGroup* pGroup)
{
	pGroup->pGlobals = nullptr;
	pGroup->nNumCollisions = 0;
	pGroup->nNumObjects = 0;
	pGroup->pObjectList = nullptr;
	pGroup->pPairList = nullptr;
	pGroup->bPropagationOnly = 0;
	pGroup->bMoving = 0;
	Unlink(pGroup);
	PushFree(groupPool.pFreeList, pGroup);
}

CollisionGroup* CollisionGroupMgr::CreateCollisionGroup(DynamicObject* pA, DynamicObject* pB)
{
	// Check both pools first, so a shortage changes nothing.
	int nNodesNeeded = (pA ? 1 : 0) + (pB ? 1 : 0);
	CollisionGroupNode* pFreeNode = nodePool.pFreeList;
	// Walks the free list without taking anything. With two bodies and one free node, the second
	// round meets null and returns.
	for (int i = 0; i < nNodesNeeded; ++i, pFreeNode = pFreeNode->pNext)
		if (!pFreeNode)
			return nullptr;
	CollisionGroup* pGroup = PopFree(groupPool.pFreeList);
	if (!pGroup)
		return nullptr;
	PushHead(pUsedGroupList, pGroup);
	pGroup->pGlobals = pGlobals;
	pGroup->nNumCollisions = 0;
	pGroup->nNumObjects = 0;
	pGroup->pPairList = nullptr;
	pGroup->pObjectList = nullptr;
	pGroup->pCollisionGroupMgr = this;
	pGroup->bPropagationOnly = 0;
	pGroup->bMoving = 0;
	for (DynamicObject* pBody : {pA, pB})
	{
		if (!pBody)
			continue;
		CollisionGroupNode* pNode = TakeNode();
		pNode->pDynamicObject = pBody;
		PushHead(pGroup->pObjectList, pNode);
		PutBodyInGroup(pGroup, pBody);
	}
	return pGroup;
}

// False means that no node was free; the group and the body are then unchanged.
bool CollisionGroupMgr::AddToGroup(CollisionGroup* pGroup, DynamicObject* pBody)
{
	CollisionGroupNode* pNode = TakeNode();
	if (!pNode)
		return false;
	pNode->pDynamicObject = pBody;
	PushHead(pGroup->pObjectList, pNode);
	PutBodyInGroup(pGroup, pBody);
	return true;
}

CollisionGroup* CollisionGroupMgr::MergeCollisionGroups(CollisionGroup* pKeep, CollisionGroup* pOther)
{
	if (pKeep == pOther)
		return pKeep;
	// The sum must stay below the limit: with a limit of 100, groups of 60 and 39 merge, but 60
	// and 40 are refused. The test precedes any change, so a refusal leaves both groups as they
	// were.
	if (pKeep->nNumCollisions + pOther->nNumCollisions >= nMaxGroupCollisions)
		return nullptr;
	while (CollisionGroupNode* pNode = pOther->pObjectList)
	{
		Unlink(pNode);
		PushHead(pKeep->pObjectList, pNode);
		if (pNode->pDynamicObject)
			PutBodyInGroup(pKeep, pNode->pDynamicObject);
	}
	pKeep->nNumCollisions += pOther->nNumCollisions;
	// One propagation-only part is enough to make the merged group so, which keeps it from
	// FitsMatrixSolver.
	if (pOther->bPropagationOnly)
		pKeep->bPropagationOnly = 1;
	while (DynamicObjectPair* pPair = pOther->pPairList)
	{
		Unlink(pPair);
		PushHead(pKeep->pPairList, pPair);
		// The pair must name the surviving group before pOther goes back to the pool.
		pPair->pCollisionGroup = pKeep;
	}
	ResetAndFreeGroup(pOther);
	return pKeep;
}

// Bodies that are not groupable are not added here, so two boxes resting on one such floor stay
// separate islands. When both bodies already have different groups, these merge if both bodies are
// groupable; otherwise the groupable body's group is taken, or A's if neither is. Null means a
// refused merge or an empty pool. The pair itself is not moved; that is left to the caller.
CollisionGroup* CollisionGroupMgr::GroupForPair(DynamicObjectPair& pair)
{
	DynamicObject* pA = pair.pDynamicObjectA;
	DynamicObject* pB = pair.pDynamicObjectB;
	bool bCountA = pA && pA->IsGroupable();
	bool bCountB = pB && pB->IsGroupable();
	CollisionGroup* pGroupA = pA ? pA->pCollisionGroup : nullptr;
	CollisionGroup* pGroupB = pB ? pB->pCollisionGroup : nullptr;
	if (pGroupA && pGroupB)
	{
		if (pGroupA == pGroupB)
			return pGroupA;
		if (bCountA && bCountB)
			return MergeCollisionGroups(pGroupA, pGroupB);
		return bCountB && !bCountA ? pGroupB : pGroupA;
	}
	if (pGroupA)
		return !bCountB || AddToGroup(pGroupA, pB) ? pGroupA : nullptr;
	if (pGroupB)
		return !bCountA || AddToGroup(pGroupB, pA) ? pGroupB : nullptr;
	return CreateCollisionGroup(bCountA ? pA : nullptr, bCountB ? pB : nullptr);
}

// Frees one contact with its further points, which hang off pNextPoint, whereas the heads of a
// pair are joined by pNext. The head must be unlinked first, because PushFree reuses pNext and
// ppPrevNext.
void CollisionGroupMgr::FreeCollisionChain(Collision* pHead)
{
	for (Collision* pRecord = pHead; pRecord;)
	{
		Collision* pNextPoint = pRecord->pNextPoint;
		pRecord->pNextPoint = nullptr;
		PushFree(collisionPool.pFreeList, pRecord);
		--nNumCollisionsInUse;
		pRecord = pNextPoint;
	}
}

void CollisionGroupMgr::FreeCollisions(DynamicObjectPair& pair)
{
	while (Collision* pHead = pair.pCollisionList)
	{
		Unlink(pHead);
		FreeCollisionChain(pHead);
	}
}

// A tail is moved back before Unlink clears ppPrevNext, which PairBefore works from. Removing the
// sole pair of a list leaves its tail null. A pair in a group's list matches neither tail and is
// just unlinked.
void CollisionGroupMgr::UnlinkPair(DynamicObjectPair& pair)
{
	if (!pair.ppPrevNext)
		return;
	if (pPendingPairListTail == &pair)
		pPendingPairListTail = PairBefore(pair.ppPrevNext, &pPendingPairList);
	else if (pActivePairListTail == &pair)
		pActivePairListTail = PairBefore(pair.ppPrevNext, &pActivePairList);
	Unlink(&pair);
}

void CollisionGroupMgr::PushPendingPair(DynamicObjectPair& pair, bool bAtHead)
{
	pair.nFlags |= DynamicObjectPair::k_nToTest;
	if (bAtHead || !pPendingPairListTail)
	{
		PushHead(pPendingPairList, &pair);
		// A head insertion changes the tail just when the list was empty.
		if (!pPendingPairListTail)
			pPendingPairListTail = &pair;
		return;
	}
	pair.pNext = nullptr;
	pair.ppPrevNext = &pPendingPairListTail->pNext;
	pPendingPairListTail->pNext = &pair;
	pPendingPairListTail = &pair;
}

// Pairs whose body A has a mesh shape go to the front of the pending list, others to the back. The
// shape of body B plays no part.
void CollisionGroupMgr::QueuePendingPair(DynamicObjectPair& pair)
{
	PushPendingPair(pair, HasMeshShape(pair.pDynamicObjectA));
}

// Also takes a pair straight out of a group's list, as ReleaseGroup does, since UnlinkPair works
// for all of these lists. Contacts and pCollisionGroup are left alone.
void CollisionGroupMgr::ActivatePendingPair(DynamicObjectPair& pair)
{
	UnlinkPair(pair);
	pair.nFlags &= ~DynamicObjectPair::k_nToTest;
	PushHead(pActivePairList, &pair);
	if (!pActivePairListTail)
		pActivePairListTail = &pair;
}

// Gives back the contacts, leaves whichever list holds the pair and detaches the bodies, either of
// which may be null. PushFree comes last because it overwrites the links that UnlinkPair needs.
void CollisionGroupMgr::FreePair(DynamicObjectPair& pair)
{
	FreeCollisions(pair);
	if (!pair.pCollisionGroup)
		pair.nFlags &= ~DynamicObjectPair::k_nToTest;
	UnlinkPair(pair);
	pair.nFlags &= ~DynamicObjectPair::k_nStale;
	if (pair.pDynamicObjectA)
		UnlinkFromBody(pair.pDynamicObjectA, pair.linkA);
	if (pair.pDynamicObjectB)
		UnlinkFromBody(pair.pDynamicObjectB, pair.linkB);
	pair.pDynamicObjectA = nullptr;
	pair.pDynamicObjectB = nullptr;
	pair.pCollisionGroup = nullptr;
	pair.linkA.pPair = nullptr;
	pair.linkB.pPair = nullptr;
	PushFree(pairPool.pFreeList, &pair);
}

// Body A is required, while B may be null. Returns null for a body paired with itself or when the
// pool is empty, and in both cases nothing has changed.
DynamicObjectPair* CollisionGroupMgr::CreatePair(DynamicObject* pA, DynamicObject* pB)
{
	if (!pA || pA == pB)
		return nullptr;
	DynamicObjectPair* pPair = PopFree(pairPool.pFreeList);
	if (!pPair)
		return nullptr;
	pPair->pDynamicObjectA = pA;
	pPair->pDynamicObjectB = pB;
	pPair->pCollisionGroup = nullptr;
	pPair->pCollisionList = nullptr;
	pPair->nFlags = DynamicObjectPair::k_nToTest;
	// Queueing looks at the shape of body A, so the bodies must be set before this.
	QueuePendingPair(*pPair);
	LinkIntoBody(pA, pPair->linkA, pPair);
	if (pB)
		LinkIntoBody(pB, pPair->linkB, pPair);
	return pPair;
}

// The k_nToTest flag and the group's nNumCollisions are left to the caller.
void CollisionGroupMgr::AddPairToGroup(CollisionGroup* pGroup, DynamicObjectPair& pair)
{
	UnlinkPair(pair);
	pair.pCollisionGroup = pGroup;
	PushHead(pGroup->pPairList, &pair);
}

// Ends a group without asking for new tests: its pairs go to the active list with k_nToTest
// cleared and their contacts kept.
void CollisionGroupMgr::ReleaseGroup(CollisionGroup* pGroup)
{
	while (CollisionGroupNode* pNode = pGroup->pObjectList)
	{
		Unlink(pNode);
		TakeBodyOutOfGroup(pNode);
		ReturnNode(pNode);
	}
	while (DynamicObjectPair* pPair = pGroup->pPairList)
	{
		// This also removes the pair from the head of the group's list, which is what ends the
		// loop.
		ActivatePendingPair(*pPair);
		pPair->pCollisionGroup = nullptr;
	}
	ResetAndFreeGroup(pGroup);
}

// Ends a group and queues its pairs for testing. The pairs are handled first because they read and
// raise the activity of the bodies, whose group references are given up in the second loop.
void CollisionGroupMgr::DissolveGroup(CollisionGroup* pGroup)
{
	while (DynamicObjectPair* pPair = pGroup->pPairList)
	{
		Unlink(pPair);
		pPair->pCollisionGroup = nullptr;
		DynamicObject* pA = pPair->pDynamicObjectA;
		DynamicObject* pB = pPair->pDynamicObjectB;
		if (pPair->pCollisionList && pA && pB && !(pA->nFlags & DynamicObject::k_nReportOnly)
			&& !(pB->nFlags & DynamicObject::k_nReportOnly))
		{
			// Activity spreads from a body to what it touches, so a stack wakes as one.
			if (!(pB->nFlags & k_nStillFlags) && pB->fActivity < 0.05f * pA->fActivity)
				pB->fActivity = 0.05f * pA->fActivity;
			// Both directions are tried. With activities 1.0 for A and 0.01 for B, B was just
			// raised to 0.05, and A stays as it is because 1.0 is not below 0.0025. Static or
			// infinite-mass bodies are not raised but can raise others.
			if (!(pA->nFlags & k_nStillFlags) && pA->fActivity < 0.05f * pB->fActivity)
				pA->fActivity = 0.05f * pB->fActivity;
		}
		QueuePendingPair(*pPair);
	}
	while (CollisionGroupNode* pNode = pGroup->pObjectList)
	{
		Unlink(pNode);
		TakeBodyOutOfGroup(pNode);
		ReturnNode(pNode);
	}
	ResetAndFreeGroup(pGroup);
}

// After the swap the old active pairs are pending, and dissolving the groups adds theirs, so the
// loop below covers both. Pairs that were already pending wait untouched in the active list. With
// bKeep false all pairs the loop meets are freed; otherwise those that persist keep their contacts
// and are grouped anew.
void CollisionGroupMgr::Clear(bool bKeep)
{
	DynamicObjectPair* pOldActive = pActivePairList;
	DynamicObjectPair* pOldActiveTail = pActivePairListTail;
	pActivePairList = pPendingPairList;
	pActivePairListTail = pPendingPairListTail;
	pPendingPairList = pOldActive;
	pPendingPairListTail = pOldActiveTail;
	// The first pair's back link still points at the other list's head after the swap; left so,
	// unlinking that pair would change the wrong head.
	if (pActivePairList)
		pActivePairList->ppPrevNext = &pActivePairList;
	if (pPendingPairList)
		pPendingPairList->ppPrevNext = &pPendingPairList;

	while (pUsedGroupList)
		DissolveGroup(pUsedGroupList);

	for (DynamicObjectPair* pPair = pPendingPairList; pPair;)
	{
		// Read now, because freeing or regrouping the pair rewrites its pNext.
		DynamicObjectPair* pNext = pPair->pNext;
		pPair->nFlags |= DynamicObjectPair::k_nToTest;
		if (!bKeep)
		{
			FreePair(*pPair);
			pPair = pNext;
			continue;
		}

		DynamicObject* pA = pPair->pDynamicObjectA;
		DynamicObject* pB = pPair->pDynamicObjectB;
		// To persist, both bodies must be present and resting, at least one must have a moving
		// list entry, and the pair must not be stale.
		bool bPersists = pA && pB && (pA->pMovingListEntry || pB->pMovingListEntry)
			&& (pA->nFlags & DynamicObject::k_nResting) && (pB->nFlags & DynamicObject::k_nResting)
			&& !(pPair->nFlags & DynamicObjectPair::k_nStale);
		if (!bPersists)
		{
			FreePair(*pPair);
			pPair = pNext;
			continue;
		}
		// A persisting pair without contacts stays pending and joins no group.
		if (!pPair->pCollisionList)
		{
			pPair = pNext;
			continue;
		}

		// Counts heads, not their further points; this is the unit added to nNumCollisions below.
		int nKept = 0;
		for (Collision* pHead = pPair->pCollisionList; pHead;)
		{
			Collision* pNextHead = pHead->pNext;
			if (pHead->nFlags & k_nContactDisabled)
			{
				Unlink(pHead);
				FreeCollisionChain(pHead);
			}
			else
			{
				// A kept contact starts over with zero impulse and responses, while its position
				// is left as it was.
				pHead->fImpulse = 0.0f;
				pHead->nFlags &= ~k_nContactKeptClear;
				pHead->v3AngularResponseA.SetZero();
				pHead->fResponseA = 0.0f;
				pHead->v3AngularResponseB.SetZero();
				pHead->fResponseB = 0.0f;
				++nKept;
			}
			pHead = pNextHead;
		}
		// Losing its last contact to the disabled flag frees the pair, unlike a pair that had none
		// to begin with.
		if (!nKept)
		{
			FreePair(*pPair);
			pPair = pNext;
			continue;
		}

		// A refused merge or an exhausted pool leaves the pair pending, with its contacts, in no group.
		CollisionGroup* pGroup = GroupForPair(*pPair);
		if (pGroup)
		{
			// UnlinkPair rather than plain Unlink, since this pair may be the pending tail.
			UnlinkPair(*pPair);
			pPair->pCollisionGroup = pGroup;
			pPair->nFlags &= ~DynamicObjectPair::k_nToTest;
			PushHead(pGroup->pPairList, pPair);
			pGroup->nNumCollisions += nKept;
		}
		pPair = pNext;
	}
}

}
