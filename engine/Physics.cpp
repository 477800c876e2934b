/*
 * Keeps the one physics world: it builds and rebuilds the parts a step works with, and moves
 * bodies in and out of the world and of its moving list. Changed settings are only marked by a
 * flag; SetupSimulation then drops the parts whose settings differ and builds whatever is absent,
 * and adding or removing a body calls it first. A body on the moving list holds one entry of a
 * fixed-size pool, so waking a body may put another to rest. The world's lists hold references,
 * given back on removal or in Finalise, whose order of teardown matters.
 */
#include "engine/Physics.h"

#include <cmath>
#include <cstdint>

#include "engine/Allocation.h"
#include "engine/CollisionCOctree.h"
#include "engine/CollisionGrid.h"
#include "engine/CollisionGroupMgr.h"
#include "engine/CollisionObject.h"
#include "engine/CollisionObjectCachedPolyData.h"
#include "engine/CollisionOctree.h"
#include "engine/DynamicObject.h"
#include "engine/Optimized.h"
#include "engine/PhysicsSolver.h"
#include "engine/StaticObject.h"

namespace VL
{

// Set by operator new before the constructor runs and cleared by operator delete; while it is set,
// no second world can be allocated.
Physics* Physics::s_pPhysics = nullptr;
float g_fMinFrictionImpulseMult = 0.001f;   // until a world sets it from its gravity

namespace
{

constexpr int k_nPolygonCacheBytes = 8192;
constexpr int k_nShapeTypeMesh = 5;

// Compares every broad-phase setting, whichever type is chosen: a new cell size rebuilds even the
// type that is constructed from the half extent alone.
bool SameBroadPhaseSettings(PhysicsSettings const& a, PhysicsSettings const& b)
{
	return a.v3WorldCentre == b.v3WorldCentre && a.v3WorldHalfExtent == b.v3WorldHalfExtent
		&& a.nSpaceDivisionType == b.nSpaceDivisionType && a.fCellSize == b.fCellSize
		&& a.nSpaceDivisionMemory == b.nSpaceDivisionMemory;
}

int NonNegative(int n)
{
	return n > 0 ? n : 0;
}

// The free list of moving-pool entries keeps the same back links as the moving list, so an entry
// moves between the two without a search.
void PushFreeEntry(MovingListEntry*& pFreeList, MovingListEntry* pEntry)
{
	// The first entry's back link is the address of the list head itself, so callers must pass the
	// lasting head variable, not a copy of it.
	pEntry->pNext = pFreeList;
	pEntry->ppPrevNext = &pFreeList;
	if (pFreeList)
		pFreeList->ppPrevNext = &pEntry->pNext;
	pFreeList = pEntry;
}

// Returns null when the pool is used up. The entry handed out still carries its old links;
// AppendToMovingList overwrites both.
MovingListEntry* PopFreeEntry(MovingListEntry*& pFreeList)
{
	MovingListEntry* pEntry = pFreeList;
	if (!pEntry)
		return nullptr;
	pFreeList = pEntry->pNext;
	if (pFreeList)
		pFreeList->ppPrevNext = &pFreeList;
	return pEntry;
}

// Unlinks and frees the node of a body or static list that holds pItem; the tail follows.
template <class Node, class Item> void UnlinkListNode(Node*& pHead, Node*& pTail, Item* Node::*pItemField, Item const* pItem)
{
	// Searches from the head, so the cost grows with the list. Only the node is freed: the
	// reference the list held on the item is the caller's to release. An item that is not found
	// changes nothing.
	Node* pPrev = nullptr;
	for (Node* pNode = pHead; pNode; pPrev = pNode, pNode = pNode->pNext)
	{
		if (pNode->*pItemField != pItem)
			continue;
		if (pPrev)
			pPrev->pNext = pNode->pNext;
		else
			pHead = pNode->pNext;
		// When the only node goes, pPrev is null, so the tail becomes null together with the head.
		if (pTail == pNode)
			pTail = pPrev;
		Delete(pNode);
		return;
	}
}

}

// The world starts on a cache line, so that the members a step reads fill the fewest lines; the
// allocation's own start is kept just before it.
constexpr std::uintptr_t k_nWorldAlignment = 64;

// Returns null when a world already exists or memory runs out; being noexcept, it makes the new
// expression skip the constructor and yield null, which the host has to check.
void* Physics::operator new(std::size_t nSize) noexcept
{
	if (s_pPhysics)
		return nullptr;
	void* pBlock = Allocate(nSize + sizeof(void*) + k_nWorldAlignment - 1);
	if (!pBlock)
		return nullptr;
	// Room for the pointer is added before rounding down, so at least that much space lies before
	// the world. With 8-byte pointers and a block at 4112: 4112 + 8 + 63 = 4183, rounded down to
	// 4160, and the block's address is kept at 4152.
	std::uintptr_t nStart = (reinterpret_cast<std::uintptr_t>(pBlock) + sizeof(void*) + k_nWorldAlignment - 1)
		& ~(k_nWorldAlignment - 1);
	void* p = reinterpret_cast<void*>(nStart);
	static_cast<void**>(p)[-1] = pBlock;
	s_pPhysics = static_cast<Physics*>(p);
	return p;
}

// The address given to Free must be the one stored just before the world, since the aligned
// pointer is not what Allocate returned.
void Physics::operator delete(void* p) noexcept
{
	if (!p)
		return;
	Free(static_cast<void**>(p)[-1]);
	if (s_pPhysics == p)
		s_pPhysics = nullptr;
}

Physics::Physics()
{
	// With the settings flag raised from the start, the first SetupSimulation builds the solver,
	// broad phase, moving pool and group manager; the constructor creates none of them, so a host
	// can still change the settings cheaply.
	nFlags = k_nSettingsChanged | k_nSleepUnderPressure | k_nUnusedConstructionBits;

	settings.v3WorldCentre = Vec3(0.0f, 0.0f, 0.0f);
	settings.v3WorldHalfExtent = Vec3(1000.0f, 1000.0f, 1000.0f);
	settings.nMaxMovingObjects = 1024;
	settings.nMaxCollisions = 4096;
	settings.nMaxMatrixObjects = 129;
	settings.nMaxMatrixCollisions = 128;
	settings.nPropagationCapacity = 8192;
	settings.nSpaceDivisionType = eSpaceDivisionOctree;
	settings.fCellSize = 1.0f;
	settings.nSpaceDivisionMemory = 262144;
	appliedSettings = PhysicsSettings();
	appliedSettings.v3WorldCentre = Vec3(0.0f, 0.0f, 0.0f);
	appliedSettings.v3WorldHalfExtent = Vec3(0.0f, 0.0f, 0.0f);

	pGlobals = New<Globals>();
	pGlobals->pPhysics = this;

	pfnDoCollision = Optimized::DoCollision;
	pfnDoCollisionPropagated = Optimized::DoCollisionPropagated;
	pfnDoFriction = Optimized::DoFriction;
	pfnDoFrictionPropagated = Optimized::DoFrictionPropagated;
	pfnCalculateSeparatingSpeed = Optimized::CalculateSeparatingSpeed;

	pPolygonCache = new CollisionObjectCachedPolyData();
	pPolygonCache->Initialise(k_nPolygonCacheBytes);

	SetGravity(Vec3(0.0f, -9.81f, 0.0f));
	fSolverMassScale = 1.0f;
	nStepCount = 0;

	surfaceAttributeList.Reserve(8, -1);

	// The world object is not in the body list, so what AddDynamicObject would set is set here by
	// hand, and Finalise takes it down separately.
	pWorldObject = new DynamicObject();
	pWorldObject->InitialiseAsWorldObject();
	pWorldObject->bInWorld = 1;
	pWorldObject->pGlobals = pGlobals;
}

Physics::~Physics()
{
	// A host may have called Finalise already; it then returns at once because pGlobals is null.
	Finalise();
	surfaceAttributeList.Destroy();
	FreeMovingPool();
}

// Also sets the global threshold below which a contact gets no friction. Gravity of 9.81 gives
// 0.0000981, so a contact whose lighter body has mass 2 needs a normal impulse of at least
// 0.0001962. Writing v3Gravity directly would leave the threshold and the magnitude out of date.
void Physics::SetGravity(Vec3 const& v3NewGravity)
{
	v3Gravity = v3NewGravity;
	fGravityMagnitude = v3NewGravity.Length();
	g_fMinFrictionImpulseMult = fGravityMagnitude * 0.00001f;
}

// Counts by walking the list, so the cost grows with the number of moving bodies.
int Physics::GetNumMovingObjects() const
{
	int n = 0;
	for (MovingListEntry* p = pMovingList; p; p = p->pNext)
		++n;
	return n;
}

// Links the entry only. The caller must also set the body's pMovingListEntry and its state flags,
// and the entry must be in no other list, as both of its links are overwritten.
void Physics::AppendToMovingList(DynamicObject* pBody, MovingListEntry* pEntry)
{
	pEntry->pDynamicObject = pBody;
	pEntry->pNext = nullptr;
	if (pMovingListTail)
	{
		pMovingListTail->pNext = pEntry;
		pEntry->ppPrevNext = &pMovingListTail->pNext;
	}
	else
	{
		pMovingList = pEntry;
		pEntry->ppPrevNext = &pMovingList;
	}
	pMovingListTail = pEntry;
}

void Physics::UnlinkFromMovingList(MovingListEntry* pEntry)
{
	// The tail is settled first, while the entry's back link is still intact.
	if (pMovingListTail == pEntry)
	{
		// A back link to the list head means the entry was alone. Otherwise it is the address of
		// the previous entry's pNext field, and subtracting that field's offset gives the previous
		// entry.
		if (pEntry->ppPrevNext == &pMovingList)
			pMovingListTail = nullptr;
		else
			pMovingListTail = reinterpret_cast<MovingListEntry*>(
				reinterpret_cast<char*>(pEntry->ppPrevNext) - offsetof(MovingListEntry, pNext));
	}
	*pEntry->ppPrevNext = pEntry->pNext;
	if (pEntry->pNext)
		pEntry->pNext->ppPrevNext = pEntry->ppPrevNext;
	pEntry->pNext = nullptr;
	pEntry->ppPrevNext = nullptr;
	pEntry->pDynamicObject = nullptr;
}

// Both lists are dropped without visiting bodies, so any body still holding an entry must have its
// pointer cleared beforehand. The first block record is a member of the world and only its entries
// are freed; the chained records are freed as well.
void Physics::FreeMovingPool()
{
	pFreeMovingList = nullptr;
	pMovingList = nullptr;
	pMovingListTail = nullptr;
	if (movingListBlocks.pEntries)
		Free(movingListBlocks.pEntries);
	movingListBlocks.pEntries = nullptr;
	MovingListBlock* pBlock = movingListBlocks.pNext;
	while (pBlock)
	{
		MovingListBlock* pNext = pBlock->pNext;
		if (pBlock->pEntries)
			Free(pBlock->pEntries);
		Delete(pBlock);
		pBlock = pNext;
	}
	movingListBlocks.pNext = nullptr;
	nMovingListSize = 0;
}

void Physics::BuildMovingPool(int nSize)
{
	nSize = NonNegative(nSize);
	pGlobals->nMaxMovingObjects = nSize;
	nMovingListSize = nSize;
	// A size of 0 still allocates one entry, because SetupSimulation takes a null pEntries for a
	// pool not yet built. That entry never reaches the free list, so no body can move.
	int nStorage = nSize > 1 ? nSize : 1;
	auto* pEntries = static_cast<MovingListEntry*>(Allocate(sizeof(MovingListEntry) * std::size_t(nStorage)));
	for (int i = 0; i < nStorage; ++i)
		new (pEntries + i) MovingListEntry();
	movingListBlocks.pEntries = pEntries;
	// Threaded in order so the first entry handed out is the first of the block.
	for (int i = nSize - 1; i >= 0; --i)
		PushFreeEntry(pFreeMovingList, pEntries + i);
}

SpaceDivision* Physics::CreateSpaceDivision()
{
	switch (settings.nSpaceDivisionType)
	{
	case eSpaceDivisionCOctree:
		return new CollisionCOctree(settings.v3WorldHalfExtent);
	case eSpaceDivisionGridXY:
	case eSpaceDivisionGridXZ:
	case eSpaceDivisionGridYZ:
		// The step orders its moving bodies by their extent in the grid's plane.
		if (settings.nSpaceDivisionType != eSpaceDivisionGridXZ)
			nFlags |= k_nGridPlaneA;
		// Together the two tests give XY plane A only, XZ plane B only, and YZ both. The flags are
		// only added here; SetupSimulation clears them before the call.
		if (settings.nSpaceDivisionType != eSpaceDivisionGridXY)
			nFlags |= k_nGridPlaneB;
		return new CollisionGrid(settings.nSpaceDivisionType, settings.v3WorldCentre, settings.v3WorldHalfExtent,
			settings.fCellSize, settings.nSpaceDivisionMemory);
	default:
		// A type this engine does not know still gets a working broad phase rather than none.
		return new CollisionOctree(settings.v3WorldCentre, settings.v3WorldHalfExtent, settings.fCellSize,
			settings.nSpaceDivisionMemory);
	}
}

void Physics::AddToSpaceDivision(DynamicObject* pBody)
{
	// The node memory must exist before the body is initialised for this broad phase. It is kept
	// on the body and freed by RemoveFromSpaceDivision.
	if (settings.nSpaceDivisionType == eSpaceDivisionCOctree && !pBody->pSpaceDivisionNodeMemory)
		pBody->pSpaceDivisionNodeMemory = Allocate(DynamicObject::k_nSpaceDivisionNodeMemorySize);
	pSpaceDivision->InitialiseSpaceDivisionObject(*pBody);
	pSpaceDivision->Add(*pBody);
}

// nType is the type the body was added under, not the one now asked for. After a switch from the
// COctree to a grid, the old type is what gets the node memory freed.
void Physics::RemoveFromSpaceDivision(DynamicObject* pBody, int nType)
{
	if (!pSpaceDivision)
		return;
	pSpaceDivision->Remove(*pBody);
	pSpaceDivision->FinaliseSpaceDivisionObject(*pBody);
	if (nType == eSpaceDivisionCOctree && pBody->pSpaceDivisionNodeMemory)
	{
		Free(pBody->pSpaceDivisionNodeMemory);
		pBody->pSpaceDivisionNodeMemory = nullptr;
	}
}

// Works in two halves: first the parts whose settings changed are torn down, then every absent
// part is built. The same code therefore serves the first setup and later changes, and parts whose
// settings stayed the same survive.
void Physics::SetupSimulation()
{
	if (!(nFlags & k_nSettingsChanged))
		return;
	// Cleared before any work, so that a call back into the world from the rest callback below
	// does not start a second setup inside this one.
	nFlags &= ~k_nSettingsChanged;
	nFlags |= k_nSetUp;

	if (pPhysicsSolver && (settings.nMaxMatrixObjects != appliedSettings.nMaxMatrixObjects
		|| settings.nMaxMatrixCollisions != appliedSettings.nMaxMatrixCollisions))
	{
		Delete(pPhysicsSolver);
		pPhysicsSolver = nullptr;
	}

	if (pSpaceDivision && !SameBroadPhaseSettings(settings, appliedSettings))
	{
		// Bodies must leave the old broad phase while it still exists; they join the new one
		// further down.
		for (DynamicObjectListNode* pNode = pDynamicObjectList; pNode; pNode = pNode->pNext)
			RemoveFromSpaceDivision(pNode->pDynamicObject, appliedSettings.nSpaceDivisionType);
		delete pSpaceDivision;
		pSpaceDivision = nullptr;
	}

	if (pCollisionGroupMgr && settings.nMaxCollisions != appliedSettings.nMaxCollisions)
	{
		Delete(pCollisionGroupMgr);
		pCollisionGroupMgr = nullptr;
	}

	// The pool is rebuilt below; which bodies were moving is remembered in their moving flag (which
	// the rebuild rewrites anyway) so that no body points into the freed block meanwhile.
	bool bPoolRebuilt = false;
	if (movingListBlocks.pEntries && settings.nMaxMovingObjects != appliedSettings.nMaxMovingObjects)
	{
		for (DynamicObjectListNode* pNode = pDynamicObjectList; pNode; pNode = pNode->pNext)
		{
			DynamicObject* pBody = pNode->pDynamicObject;
			if (pBody->pMovingListEntry)
				pBody->nFlags |= DynamicObject::k_nMoving;
			else
				pBody->nFlags &= ~DynamicObject::k_nMoving;
			pBody->pMovingListEntry = nullptr;
		}
		FreeMovingPool();
		bPoolRebuilt = true;
	}

	if (!pPhysicsSolver)
	{
		pGlobals->nMaxMatrixCollisions = NonNegative(settings.nMaxMatrixCollisions);
		pGlobals->nMaxMatrixObjects = NonNegative(settings.nMaxMatrixObjects);
		pPhysicsSolver = New<PhysicsSolver>(pGlobals->nMaxMatrixCollisions, pGlobals->nMaxMatrixObjects);
	}

	if (!pSpaceDivision)
	{
		nFlags &= ~(k_nGridPlaneA | k_nGridPlaneB);
		pSpaceDivision = CreateSpaceDivision();
		for (DynamicObjectListNode* pNode = pDynamicObjectList; pNode; pNode = pNode->pNext)
			AddToSpaceDivision(pNode->pDynamicObject);
	}

	if (!movingListBlocks.pEntries)
	{
		BuildMovingPool(settings.nMaxMovingObjects);
		for (DynamicObjectListNode* pNode = pDynamicObjectList; pNode; pNode = pNode->pNext)
		{
			DynamicObject* pBody = pNode->pDynamicObject;
			// After a rebuild the entry pointers are already null, so the moving flag saved above
			// is the only record of who was moving.
			bool bWasMoving = bPoolRebuilt ? (pBody->nFlags & DynamicObject::k_nMoving) != 0 : pBody->pMovingListEntry != nullptr;
			pBody->pMovingListEntry = nullptr;
			// Entries go out in body-list order until the pool is empty. If five bodies were
			// moving and the new size is 3, the first three keep moving and the other two are put
			// to rest.
			MovingListEntry* pEntry = bWasMoving ? PopFreeEntry(pFreeMovingList) : nullptr;
			if (pEntry)
			{
				AppendToMovingList(pBody, pEntry);
				pBody->pMovingListEntry = pEntry;
				pBody->nFlags = (pBody->nFlags & ~0x2003u) | DynamicObject::k_nMoving;
			}
			else
			{
				pBody->nFlags = (pBody->nFlags & ~0x2003u) | DynamicObject::k_nAtRest | DynamicObject::k_nResting;
				if (pfnAtRestCallBack)
					pfnAtRestCallBack(pBody, pAtRestUserData);
			}
		}
	}

	if (!pCollisionGroupMgr)
	{
		// The limits are stored before the group manager is constructed, because it is given
		// pGlobals and not the numbers themselves.
		pGlobals->nMaxCollisions = NonNegative(settings.nMaxCollisions);
		pGlobals->nPropagationCapacity = NonNegative(settings.nPropagationCapacity);
		pCollisionGroupMgr = New<CollisionGroupMgr>(pGlobals);
	}

	// Copied last: the comparisons above and the removal from the old broad phase need the
	// previous values.
	appliedSettings = settings;
}

void Physics::AddDynamicObject(DynamicObject* pBody, bool bAddToMovingList)
{
	SetupSimulation();
	// Every body in a world needs a shape: the broad phase and the pair tests read it.
	if (!pBody || pBody->bInWorld || !pBody->pCollisionObject)
		return;
	pBody->pGlobals = pGlobals;
	// This reference belongs to the body list and is released at the end of RemoveDynamicObject.
	pBody->AddRef();
	DynamicObjectListNode* pNode = New<DynamicObjectListNode>();
	pNode->pDynamicObject = pBody;
	if (pDynamicObjectListTail)
		pDynamicObjectListTail->pNext = pNode;
	else
		pDynamicObjectList = pNode;
	pDynamicObjectListTail = pNode;

	// With a full pool this may put another body to rest. If no entry can be freed, the body still
	// joins the world but does not move.
	if (bAddToMovingList)
		AddDynamicObjectToMovingList(pBody, 1);

	pBody->bInWorld = 1;
	// The box is brought up to date before the broad phase receives the body.
	pBody->CalculateWorldAABB();
	AddToSpaceDivision(pBody);
}

void Physics::RemoveDynamicObject(DynamicObject* pBody)
{
	if (!pBody)
		return;
	if (nFlags & k_nReporting)
	{
		// Contacts are being reported: the body stays until the step has finished reporting.
		if (!pBody->bInWorld || (pBody->nFlags & DynamicObject::k_nInStepList))
			return;
		// The flag stops a second request from queueing the body again, which would overwrite its
		// single pNextInList link. The added reference keeps the body alive while it waits.
		pBody->nFlags |= DynamicObject::k_nInStepList;
		pBody->pNextInList = pRemoveList;
		pRemoveList = pBody;
		pBody->AddRef();
		return;
	}
	SetupSimulation();
	if (!pBody->bInWorld)
		return;

	// Done while the body still counts as being in the world, since SetDynamicObjectAtRest ignores
	// it otherwise and its moving entry would not return to the pool.
	SetDynamicObjectAtRest(pBody);
	RemoveFromSpaceDivision(pBody, appliedSettings.nSpaceDivisionType);

	UnlinkListNode(pDynamicObjectList, pDynamicObjectListTail, &DynamicObjectListNode::pDynamicObject, pBody);

	pBody->bInWorld = 0;
	pBody->ClearCollisions();
	// The loop relies on FreePair taking the pair out of this body's list; each turn starts again
	// from the new head.
	while (pBody->pPairList && pCollisionGroupMgr)
		pCollisionGroupMgr->FreePair(*pBody->pPairList->pPair);
	pBody->pGlobals = nullptr;
	// Must stay last: this may be the final reference, after which the body can no longer be
	// touched.
	pBody->Release();
}

// Does nothing for a body without a moving entry, so repeated calls do not repeat the rest
// callback.
void Physics::SetDynamicObjectAtRest(DynamicObject* pBody)
{
	if (!pBody || !pBody->bInWorld || !pBody->pMovingListEntry)
		return;
	pBody->ClearCollisions();
	StopMovingBody(pBody);
}

void Physics::StopMovingBody(DynamicObject* pBody)
{
	// Expects a body that holds a moving entry, and leaves its contacts alone;
	// SetDynamicObjectAtRest checks the one and clears the other.
	pBody->v3Velocity = Vec3(0.0f, 0.0f, 0.0f);
	pBody->v3AngularVelocity = Vec3(0.0f, 0.0f, 0.0f);
	// The next pose is set back to the current one, which discards any motion already worked out
	// for the step.
	pBody->frameNext = pBody->frame;
	pBody->v3WorldCentreOfMassNext = pBody->frame.Transform(pBody->v3CentreOfMass);

	MovingListEntry* pEntry = pBody->pMovingListEntry;
	pBody->pMovingListEntry = nullptr;
	pBody->nFlags = (pBody->nFlags & ~0x2003u) | DynamicObject::k_nAtRest | DynamicObject::k_nResting;
	pBody->CalculateWorldAABB();

	// The moving and free lists share the entry's link fields, so it has to leave the first before
	// it enters the second.
	UnlinkFromMovingList(pEntry);
	PushFreeEntry(pFreeMovingList, pEntry);

	if (pfnAtRestCallBack)
		pfnAtRestCallBack(pBody, pAtRestUserData);
}

namespace
{

// A pair alone only means that the boxes overlapped; it counts here once it has a contact.
bool HasPairWithContact(DynamicObject const* pBody)
{
	for (DynamicObjectPairLink* pLink = pBody->pPairList; pLink; pLink = pLink->pNext)
		if (pLink->pPair->pCollisionList)
			return true;
	return false;
}

// Linear and angular parts are simply added: the sum serves for ranking bodies, not as a physical
// speed.
float SpeedSqrd(DynamicObject const* pBody)
{
	return pBody->v3Velocity.LengthSqrd() + pBody->v3AngularVelocity.LengthSqrd();
}

}

// Expects a body that holds no entry yet, as its entry pointer is overwritten. With nMakeRoom at 0
// no other body gives way, and a full pool leaves this one unmoved without a callback.
void Physics::AddDynamicObjectToMovingList(DynamicObject* pBody, int nMakeRoom)
{
	if (!pBody || (pBody->nFlags & DynamicObject::k_nStatic))
		return;

	if (nMakeRoom && !pFreeMovingList && pMovingList)
	{
		// First choice is the resting body with the largest impulse sum; failing that, the slowest
		// body that has a contact. A body without contacts is not taken in the second search, so
		// one in free flight does not stop in mid-air.
		DynamicObject* pVictim = nullptr;
		for (MovingListEntry* p = pMovingList; p; p = p->pNext)
		{
			DynamicObject* pCandidate = p->pDynamicObject;
			if ((pCandidate->nFlags & DynamicObject::k_nResting)
				&& (!pVictim || pCandidate->fImpulseSum > pVictim->fImpulseSum))
				pVictim = pCandidate;
		}
		if (!pVictim)
		{
			for (MovingListEntry* p = pMovingList; p; p = p->pNext)
			{
				DynamicObject* pCandidate = p->pDynamicObject;
				if (HasPairWithContact(pCandidate) && (!pVictim || SpeedSqrd(pCandidate) < SpeedSqrd(pVictim)))
					pVictim = pCandidate;
			}
		}
		if (pVictim && pVictim->bInWorld)
			SetDynamicObjectAtRest(pVictim);
	}

	MovingListEntry* pEntry = PopFreeEntry(pFreeMovingList);
	if (!pEntry)
		return;
	AppendToMovingList(pBody, pEntry);
	pBody->pMovingListEntry = pEntry;
	pBody->nFlags = (pBody->nFlags & ~0x2003u) | DynamicObject::k_nMoving;

	if (pfnWokenCallBack)
		pfnWokenCallBack(pBody, pWokenUserData);

	// Woken during a step: the body's grouped pairs must be tested again along its new motion.
	if (pGlobals->nPass >= 0 && pCollisionGroupMgr)
	{
		for (DynamicObjectPairLink* pLink = pBody->pPairList; pLink; pLink = pLink->pNext)
		{
			DynamicObjectPair* pPair = pLink->pPair;
			if (!pPair->pCollisionGroup)
				continue;
			// A pair sits in one list at a time through its pNext link, so it leaves the group's
			// list before it is queued as pending.
			pCollisionGroupMgr->UnlinkPair(*pPair);
			pPair->pCollisionGroup = nullptr;
			pCollisionGroupMgr->QueuePendingPair(*pPair);
		}
	}

	pBody->fRestTime = 0.0f;
	// The frozen flag has to go too, since the propagated kernels give no impulse to a body that
	// carries it.
	pBody->nFlags &= ~(DynamicObject::k_nAtRest | DynamicObject::k_nFrozen | DynamicObject::k_nResting);
}

void Physics::PutObjectsToSleepIfToManyCollisions()
{
	if (!(nFlags & k_nSleepUnderPressure) || pGlobals->nMaxMovingObjects < 1 || !pCollisionGroupMgr)
		return;
	// Each round puts one body to rest and then checks the contact count again; the limit on
	// rounds makes sure the loop ends.
	for (int nRound = 0; nRound < pGlobals->nMaxMovingObjects; ++nRound)
	{
		// Keeps 64 contacts spare. With the default limit of 4096, 4032 in use is still accepted
		// and 4033 starts putting bodies to rest.
		if (pCollisionGroupMgr->nNumCollisionsInUse + 64 <= pGlobals->nMaxCollisions || !pMovingList)
			return;
		DynamicObject* pChosen = nullptr;
		for (MovingListEntry* p = pMovingList; p; p = p->pNext)
		{
			DynamicObject* pCandidate = p->pDynamicObject;
			if ((pCandidate->nFlags & DynamicObject::k_nResting) && !(pCandidate->nFlags & DynamicObject::k_nAtRest)
				&& HasPairWithContact(pCandidate) && (!pChosen || pCandidate->fImpulseSum > pChosen->fImpulseSum))
				pChosen = pCandidate;
		}
		if (!pChosen)
		{
			float fBest = 0.0f;
			for (MovingListEntry* p = pMovingList; p; p = p->pNext)
			{
				DynamicObject* pCandidate = p->pDynamicObject;
				if ((pCandidate->nFlags & DynamicObject::k_nAtRest) || !HasPairWithContact(pCandidate))
					continue;
				float fMotion = pCandidate->v3SmoothedVelocity.LengthSqrd() + pCandidate->v3SmoothedAngularVelocity.LengthSqrd();
				if (!pChosen || fMotion < fBest)
				{
					pChosen = pCandidate;
					fBest = fMotion;
				}
			}
		}
		if (!pChosen)
			return;
		// The body keeps its place on the moving list; only its flags change and its pair contacts
		// go. The at-rest flag also excludes it from both searches in later rounds.
		pChosen->nFlags |= DynamicObject::k_nAtRest | DynamicObject::k_nResting;
		pChosen->RemoveAllPairCollisions();
	}
}

void Physics::AddStaticObject(StaticObject* pStatic)
{
	if (!pStatic || pStatic->bInWorld)
		return;
	pStatic->AddRef();
	StaticObjectListNode* pNode = New<StaticObjectListNode>();
	pNode->pStaticObject = pStatic;
	if (pStaticObjectListTail)
		pStaticObjectListTail->pNext = pNode;
	else
		pStaticObjectList = pNode;
	pStaticObjectListTail = pNode;
	pStatic->bInWorld = 1;
	// The static object's body joins as an ordinary body that does not move; the static list and
	// the body list each hold their own reference.
	AddDynamicObject(pStatic->pDynamicObject, false);
}

void Physics::RemoveStaticObject(StaticObject* pStatic)
{
	if (!pStatic)
		return;
	SetupSimulation();
	// While contacts are being reported this only queues the body, whereas the static object
	// itself leaves its list at once.
	RemoveDynamicObject(pStatic->pDynamicObject);
	if (!pStatic->bInWorld)
		return;
	UnlinkListNode(pStaticObjectList, pStaticObjectListTail, &StaticObjectListNode::pStaticObject, pStatic);
	pStatic->bInWorld = 0;
	pStatic->Release();
}

SurfaceAttribute const& Physics::GetSurfaceAttribute(DynamicObject const* pBody, int nAttribute) const
{
	// Only mesh shapes look up their attribute number; other shapes, a null body and numbers
	// outside the list get the default. The result is a reference into the world, so it must not
	// be kept past Finalise.
	if (pBody && pBody->pCollisionObject && pBody->pCollisionObject->GetType() == k_nShapeTypeMesh
		&& nAttribute >= 0 && nAttribute < surfaceAttributeList.GetCount())
		return surfaceAttributeList[nAttribute];
	return defaultSurfaceAttribute;
}

void Physics::Finalise()
{
	if (!pGlobals)
		return;
	// Settles pending settings now, so that the RemoveDynamicObject calls below find the flag
	// clear and do not rebuild the parts being deleted here.
	SetupSimulation();

	if (pWorldObject)
	{
		// The world object's pairs are freed first, while the group manager that owns the pair
		// pool still exists.
		while (pWorldObject->pPairList && pCollisionGroupMgr)
			pCollisionGroupMgr->FreePair(*pWorldObject->pPairList->pPair);
		pWorldObject->bInWorld = 0;
		pWorldObject->pGlobals = nullptr;
		pWorldObject->Release();
		pWorldObject = nullptr;
	}

	pWakeList = nullptr;
	pRemoveList = nullptr;
	Delete(pPhysicsSolver);
	pPhysicsSolver = nullptr;
	Delete(pCollisionGroupMgr);
	pCollisionGroupMgr = nullptr;

	while (pDynamicObjectList)
	{
		DynamicObjectListNode* pNode = pDynamicObjectList;
		DynamicObject* pBody = pNode->pDynamicObject;
		RemoveDynamicObject(pBody);
		if (pDynamicObjectList == pNode)
		{
			// Not marked as in the world: unlink it all the same so the loop ends.
			UnlinkListNode(pDynamicObjectList, pDynamicObjectListTail, &DynamicObjectListNode::pDynamicObject, pBody);
			pBody->Release();
		}
	}

	// The pool and the broad phase outlive the loop above, because removing a body returns its
	// entry to the one and takes it out of the other.
	FreeMovingPool();

	delete pSpaceDivision;
	pSpaceDivision = nullptr;

	while (pStaticObjectList)
	{
		StaticObjectListNode* pNode = pStaticObjectList;
		pStaticObjectList = pNode->pNext;
		pNode->pStaticObject->bInWorld = 0;
		pNode->pStaticObject->Release();
		Delete(pNode);
	}
	pStaticObjectListTail = nullptr;

	if (pPolygonCache)
		pPolygonCache->Release();
	pPolygonCache = nullptr;

	v3Gravity = Vec3(0.0f, 0.0f, 0.0f);
	nFlags = 0;
	defaultSurfaceAttribute = SurfaceAttribute();
	surfaceAttributeList.Destroy();
	Delete(pGlobals);
	// Null marks the world as finalised, which makes a later call, such as the destructor's,
	// return at once.
	pGlobals = nullptr;
	PhysicsSolverHelperClasses::FreeAllocator();
}

}
