/*
 * Puts the pairs and bodies of one island in order for solving and tells whether the island is
 * within the matrix solver's limits. Sorting borrows the manager's scratch array: records come off
 * the linked lists, are sorted by a float key and are pushed back at the head from last to first,
 * so record 0 ends up leading the list. The back links are repaired at every step, so the lists
 * can be unlinked from as usual afterwards.
 */
#include "engine/CollisionGroup.h"

#include "engine/Collision.h"
#include "engine/CollisionGroupMgr.h"
#include "engine/DynamicObject.h"
#include "engine/HeapSort.h"
#include "engine/Physics.h"
#include "engine/RandFunc.h"

namespace VL
{

bool CollisionGroup::FitsMatrixSolver() const
{
	return !bPropagationOnly && pGlobals && nNumCollisions <= pGlobals->nMaxMatrixCollisions
		&& nNumObjects <= pGlobals->nMaxMatrixObjects;
}

int CollisionGroup::CountPairs() const
{
	int n = 0;
	for (DynamicObjectPair* p = pPairList; p; p = p->pNext)
		++n;
	return n;
}

int CollisionGroup::CountNodes() const
{
	int n = 0;
	for (CollisionGroupNode* p = pObjectList; p; p = p->pNext)
		++n;
	return n;
}

namespace
{

// Negates the mean depth of the head contacts along v3Down, so the lowest pair gets the smallest
// key. With down (0, -10, 0), contacts at heights 1 and 3 give -(-10 - 30) / 2 = 20, and a single
// contact at height 0 gives 0.
float PairKey(DynamicObjectPair const& pair, Vec3 const& v3Down)
{
	float fSum = 0.0f;
	int nHeads = 0;
	for (Collision const* pHead = pair.pCollisionList; pHead; pHead = pHead->pNext)
	{
		fSum += pHead->v3Position.Dot(v3Down);
		++nHeads;
	}
	return nHeads ? -fSum / float(nHeads) : 0.0f;
}

}

void CollisionGroup::SortCollisions(bool bSortBodies, int)
{
	// Three draws every call, sorted or not, so the sequence of tilts does not depend on the groups.
	float fR1 = RandFunc();
	float fR2 = RandFunc();
	float fR3 = RandFunc();
	if (!pCollisionGroupMgr)
		return;
	HeapSortCGItem* pItems = pCollisionGroupMgr->GetSortScratch();
	int nCapacity = pCollisionGroupMgr->GetSortScratchCapacity();
	bool bFits = FitsMatrixSolver();

	// A list of one is in order already (a board alone on the ground has one pair and one body).
	if (bFits && pPairList && pPairList->pNext && pGlobals->pPhysics)
	{
		Vec3 const& g = pGlobals->pPhysics->v3Gravity;
		// The tilt scales with gravity: at length 10, a draw of 0.5 moves its axis by 1.
		float s = 0.2f * g.Length();
		Vec3 v3Down(g.x + fR1 * s, g.y + fR2 * s, g.z + fR3 * s);
		int n = 0;
		// Pairs beyond the scratch capacity stay in pPairList, and the sorted ones are pushed in
		// front of them.
		while (pPairList && n < nCapacity)
		{
			DynamicObjectPair* pPair = pPairList;
			pPairList = pPair->pNext;
			if (pPairList)
				pPairList->ppPrevNext = &pPairList;
			pItems[n].fKey = PairKey(*pPair, v3Down);
			pItems[n].pItem = pPair;
			++n;
		}
		HeapSort<HeapSortCGItem> sort(pItems, n);
		for (int i = n - 1; i >= 0; --i)
		{
			auto* pPair = static_cast<DynamicObjectPair*>(pItems[i].pItem);
			pPair->pNext = pPairList;
			pPair->ppPrevNext = &pPairList;
			if (pPairList)
				pPairList->ppPrevNext = &pPair->pNext;
			pPairList = pPair;
		}
	}

	if ((bSortBodies || bFits) && pObjectList && pObjectList->pNext)
	{
		int n = 0;
		for (CollisionGroupNode* pNode = pObjectList; pNode && n < nCapacity;)
		{
			CollisionGroupNode* pNext = pNode->pNext;
			DynamicObject* pBody = pNode->pDynamicObject;
			// A group that does not fit the matrix solver moves just its jointed bodies to the
			// front; the others keep their order behind them.
			bool bTake = bFits || (pBody && (pBody->pJointList || pBody->pJointRefList));
			if (bTake)
			{
				*pNode->ppPrevNext = pNext;
				if (pNext)
					pNext->ppPrevNext = pNode->ppPrevNext;
				pItems[n].fKey = pBody ? float(pBody->nID) : 0.0f;
				pItems[n].pItem = pNode;
				++n;
			}
			pNode = pNext;
		}
		HeapSort<HeapSortCGItem> sort(pItems, n);
		for (int i = n - 1; i >= 0; --i)
		{
			auto* pNode = static_cast<CollisionGroupNode*>(pItems[i].pItem);
			pNode->pNext = pObjectList;
			pNode->ppPrevNext = &pObjectList;
			if (pObjectList)
				pObjectList->ppPrevNext = &pNode->pNext;
			pObjectList = pNode;
		}
	}
}

}
