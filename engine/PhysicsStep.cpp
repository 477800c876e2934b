/*
 * Advances the rigid body world by one step in two passes. The first sweeps moving bodies against
 * the space division, wakes sleepers in waves and tests the shapes of overlapping bodies; the
 * second retests just the grouped pairs with the corrected motion. After either search, pairs with
 * contacts are joined into groups, the groups are cleaned, sorted and solved, and bodies without a
 * group are moved on alone. Collision reports and postponed removals come last, once solving is
 * over.
 */
#include "engine/Physics.h"

#include <cmath>

#include "engine/Collision.h"
#include "engine/CollisionGroup.h"
#include "engine/CollisionGroupMgr.h"
#include "engine/CollisionObject.h"
#include "engine/CollisionObjectCachedPolyData.h"
#include "engine/CollisionShared.h"
#include "engine/DynamicObject.h"
#include "engine/PhysicsJoint.h"
#include "engine/PhysicsSolver.h"
#include "engine/SpaceDivision.h"

namespace VL
{

namespace
{

constexpr std::uint32_t k_nRestFlags = DynamicObject::k_nAtRest | DynamicObject::k_nResting;

// The cast is unchecked, so whatever is added to the space division has to be a DynamicObject.
DynamicObject& BodyOf(SpaceDivisionObject& object)
{
	return static_cast<DynamicObject&>(object);
}

// Judges the centre of the body's box, not its edges: with the world centred on 0 and a half
// extent of 100, a centre at x = 101 is outside and one at x = 100 still inside.
bool OutsideWorldBox(DynamicObject const* pBody, PhysicsSettings const& settings)
{
	Vec3 v3Gap = Abs(pBody->worldAABB.v3Centre - settings.v3WorldCentre) - settings.v3WorldHalfExtent;
	return v3Gap.x > 0.0f || v3Gap.y > 0.0f || v3Gap.z > 0.0f;
}

// Argument order matters: the found body's mask is held against the tested body's ignore mask.
// Bodies with different group IDs are never rejected here.
bool GroupFilterRejects(DynamicObject const* pTested, DynamicObject const* pFound)
{
	return pTested->nCollisionGroupID == pFound->nCollisionGroupID
		&& (pFound->nCollisionGroupMask & pTested->nCollisionIgnoreMask);
}

int CountRecords(Collision const* pHead)
{
	int n = 0;
	for (; pHead; pHead = pHead->pNextPoint)
		++n;
	return n;
}

void SetFlag(std::uint32_t& nFlags, std::uint32_t nBit, bool bSet)
{
	nFlags = bSet ? (nFlags | nBit) : (nFlags & ~nBit);
}

bool Moves(DynamicObject const* pBody)
{
	return pBody->pMovingListEntry && (pBody->v3Velocity != Vec3(0.0f, 0.0f, 0.0f)
		|| pBody->v3AngularVelocity != Vec3(0.0f, 0.0f, 0.0f));
}

// A static body has no moving list entry either, so the flag is needed to tell it from a sleeper.
bool Sleeps(DynamicObject const* pBody)
{
	return !pBody->pMovingListEntry && !(pBody->nFlags & DynamicObject::k_nStatic);
}

float SortKey(DynamicObject const* pBody, bool bXY)
{
	Vec3 const& h = pBody->worldAABB.v3HalfExtent;
	float fSecond = bXY ? h.y : h.z;
	return h.x > fSecond ? h.x : fSecond;
}

}

void Physics::Update(float fDt)
{
	++nStepCount;
	// Written as a negation so that a NaN step is turned away along with zero and negative ones.
	if (!(fDt > 0.0f))
		return;
	pGlobals->nPass = -1;
	SetupSimulation();
	pGlobals->fDt = fDt;

	// The groups the last step left are dissolved below after the bodies' own updates: asking for
	// their records now lets those misses overlap the bodies' instead of following them.
	if (CollisionGroup* pOldGroup = pCollisionGroupMgr->pUsedGroupList)
		__builtin_prefetch(pOldGroup);
	float d = DecaysOver(fDt).f40;
	for (MovingListEntry* pEntry = pMovingList; pEntry;)
	{
		// The next entry is read first because putting the body to rest can take its entry off the
		// list.
		MovingListEntry* pNext = pEntry->pNext;
		DynamicObject* pBody = pEntry->pDynamicObject;
		if ((pBody->nFlags & DynamicObject::k_nAtRest) || OutsideWorldBox(pBody, appliedSettings))
			PutToRestInStep(pBody);
		else
		{
			float t = 50.0f * pBody->fMass * (pBody->v3Velocity.Length() + pBody->v3AngularVelocity.Length());
			// Activity jumps to a higher value at once but sinks gradually: with fDt = 0.025, d is
			// exp(-1) = 0.37, so a body that stops dead goes from 100 to about 37 in one step.
			pBody->fActivity = t > pBody->fActivity ? t : pBody->fActivity + (t - pBody->fActivity) * (1.0f - d);
			if (!(pBody->nFlags & DynamicObject::k_nNoUpdate))
				pBody->Update(fDt);
			pBody->fImpulseSum = 0.0f;
		}
		// Taken before any solving, these copies let the second pass measure how much the solver
		// has changed the motion.
		pBody->v3PreviousVelocity = pBody->v3Velocity;
		pBody->v3PreviousAngularVelocity = pBody->v3AngularVelocity;
		pBody->ClearCollisions();
		pEntry = pNext;
	}

	pGlobals->nPass = 0;
	pCollisionGroupMgr->Clear(true);

	for (int nPass = 0; nPass < 2; ++nPass)
	{
		pGlobals->nPass = nPass;
		if (nPass == 0)
			FindCollisions(fDt, 0);
		else
		{
			for (CollisionGroup* pGroup = pCollisionGroupMgr->pUsedGroupList; pGroup; pGroup = pGroup->pNext)
				for (DynamicObjectPair* pPair = pGroup->pPairList; pPair; pPair = pPair->pNext)
					OnPairObjectObjectCollision(*pPair);
			pPolygonCache->Clear();
			// GroupActivePairs walks just the active list, so pending pairs must be moved there
			// first.
			while (DynamicObjectPair* pPair = pCollisionGroupMgr->pPendingPairList)
				pCollisionGroupMgr->ActivatePendingPair(*pPair);
		}

		for (MovingListEntry* pEntry = pMovingList; pEntry;)
		{
			MovingListEntry* pNext = pEntry->pNext;
			if (pEntry->pDynamicObject->nFlags & DynamicObject::k_nAtRest)
				PutToRestInStep(pEntry->pDynamicObject);
			pEntry = pNext;
		}

		GroupActivePairs();
		PrepareGroups();
		for (CollisionGroup* pGroup = pCollisionGroupMgr->pUsedGroupList; pGroup; pGroup = pGroup->pNext)
			pGroup->SortCollisions(nPass == 1, nPass);
		for (CollisionGroup* pGroup = pCollisionGroupMgr->pUsedGroupList; pGroup; pGroup = pGroup->pNext)
		{
			// Small groups are solved exactly; the matrix solver hands back those it cannot solve.
			bool bSolved = pGroup->FitsMatrixSolver() && pPhysicsSolver && pPhysicsSolver->SolveGroup(*pGroup, *this, nPass);
			if (!bSolved)
				SolveByPropagation(*pGroup);
			else if (nPass == 1)
				SweepAfterMatrixSolve(*pGroup);
			PostUpdateGroupedObjects(fDt, nPass == 1, *pGroup);
		}
		MoveOnUngroupedBodies(fDt, nPass);
	}

	pGlobals->nPass = -1;
	ReportCollisions();
	CarryOutDeferredRemovals();
}

// A rest request carried out between the passes keeps the wheel-ray hits the first pass found:
// the host reads them after the step to know which wheels touch, and a body asked to rest while
// it stands on its wheels still stands on them.
void Physics::PutToRestInStep(DynamicObject* pBody)
{
	pBody->fActivity = 0.0f;
	if (pBody->bInWorld && pBody->pMovingListEntry)
		StopMovingBody(pBody);
}

void Physics::FindCollisions(float fDt, int)
{
	static int s_nPairID = 0;

	if (nFlags & (k_nGridPlaneA | k_nGridPlaneB))
	{
		// Largest bodies first, so that the grid's big cells are walked while they are still few.
		bool bXY = nFlags & k_nGridPlaneA;
		MovingListEntry* pUnsorted = pMovingList;
		pMovingList = nullptr;
		pMovingListTail = nullptr;
		while (MovingListEntry* pEntry = pUnsorted)
		{
			pUnsorted = pEntry->pNext;
			float fKey = SortKey(pEntry->pDynamicObject, bXY);
			MovingListEntry** ppLink = &pMovingList;
			// Insertion into a list kept in falling order: a key not below the head's goes
			// straight to the front, otherwise the walk passes the larger keys. Keys 3, 5, 4 give
			// (3), (5, 3), (5, 4, 3).
			if (pMovingList && fKey < SortKey(pMovingList->pDynamicObject, bXY))
				while (*ppLink && SortKey((*ppLink)->pDynamicObject, bXY) > fKey)
					ppLink = &(*ppLink)->pNext;
			pEntry->pNext = *ppLink;
			pEntry->ppPrevNext = ppLink;
			if (*ppLink)
				(*ppLink)->ppPrevNext = &pEntry->pNext;
			else
				pMovingListTail = pEntry;
			*ppLink = pEntry;
		}
	}

	DynamicObject* pTestList = nullptr;
	for (MovingListEntry* pEntry = pMovingList; pEntry; pEntry = pEntry->pNext)
	{
		DynamicObject* pBody = pEntry->pDynamicObject;
		if (!(pBody->nFlags & (DynamicObject::k_nNoCollision | DynamicObject::k_nResting)))
		{
			pBody->CalculateWorldAABB();
			pBody->nFlags |= DynamicObject::k_nInStepList;
			// Prepending reverses the order, and building the wave below reverses it again, so the
			// first wave runs largest first as sorted.
			pBody->pNextInList = pTestList;
			pTestList = pBody;
		}
		pBody->nTestedStep = int(nStepCount);
	}

	pWakeList = nullptr;
	nFlags |= k_nFindingCollisions;
	CollisionGroupMgr& mgr = *pCollisionGroupMgr;
	// Bodies put on pWakeList while one wave runs become the next wave; the search ends when a
	// wave wakes nobody.
	while (pTestList)
	{
		DynamicObject* pWave = nullptr;
		for (DynamicObject* pBody = pTestList; pBody;)
		{
			DynamicObject* pNext = pBody->pNextInList;
			if (!pBody->pMovingListEntry)
			{
				// Without k_nSleepUnderPressure a sleeper is woken unconditionally. With it, the
				// sleeper needs more activity than its mass, and fewer than half of the collision
				// records may be in use: with a maximum of 1000, 499 passes and 500 does not.
				if (!(nFlags & k_nSleepUnderPressure))
					AddDynamicObjectToMovingList(pBody, 0);
				else if (pBody->fActivity > pBody->fMass && 200 * mgr.nNumCollisionsInUse < 100 * pGlobals->nMaxCollisions)
				{
					AddDynamicObjectToMovingList(pBody, 0);
					if (pBody->pMovingListEntry)
					{
						// A weakly disturbed body starts with part of its rest time already
						// served. Mass 2, inverse mass 0.5 and activity 2.5 give -0.25 + 0.75 =
						// 0.5, so fRestTime becomes 0.3 of the 0.6 that MoveOnUngroupedBodies asks
						// for. From 1.75 times the mass upward it is left alone.
						float fBracket = (pBody->fMass - pBody->fActivity) * pBody->fInverseMass + 0.75f;
						if (fBracket > 0.0f)
							pBody->fRestTime = 0.6f * fBracket;
						if (!(pBody->nFlags & DynamicObject::k_nNoUpdate))
							pBody->Update(fDt);
					}
					else
					{
						// The pool had no entry: the activity that asked for the wake is spent.
						// A body too calm to wake keeps what it has gathered.
						pBody->fActivity = 0.0f;
					}
				}
			}
			if (!pBody->pMovingListEntry)
				pBody->nFlags &= ~DynamicObject::k_nInStepList;
			else
			{
				// The whole wave is lifted before any member is tested, and a member is added back
				// after its own query. Of two wave bodies the later one therefore finds the
				// earlier one, and the pair turns up once.
				pSpaceDivision->Lift(*pBody);
				pBody->pNextInList = pWave;
				pWave = pBody;
			}
			pBody = pNext;
		}

		for (DynamicObject* pBody = pWave; pBody; pBody = pBody->pNextInList)
		{
			// A fresh number marks the body, its current pair partners and bodies tied to it by
			// joints that forbid collision. OnPotentialObjectObjectCollision rejects equal
			// numbers. Old marks need no clearing because the next body takes a new number.
			int nID = ++s_nPairID;
			pBody->nPairTestID = nID;
			for (DynamicObjectPairLink* pLink = pBody->pPairList; pLink; pLink = pLink->pNext)
			{
				if (pLink->pPair->pDynamicObjectA)
					pLink->pPair->pDynamicObjectA->nPairTestID = nID;
				if (pLink->pPair->pDynamicObjectB)
					pLink->pPair->pDynamicObjectB->nPairTestID = nID;
			}
			for (PhysicsJoint* pJoint = pBody->pJointList; pJoint; pJoint = pJoint->pNext)
				if ((pJoint->nFlags & PhysicsJoint::k_nNoCollision) && pJoint->pDynamicObjectB)
					pJoint->pDynamicObjectB->nPairTestID = nID;
			for (PhysicsJointRef* pRef = pBody->pJointRefList; pRef; pRef = pRef->pNext)
				if (pRef->pJoint && (pRef->pJoint->nFlags & PhysicsJoint::k_nNoCollision) && pRef->pJoint->pDynamicObjectA)
					pRef->pJoint->pDynamicObjectA->nPairTestID = nID;
			PairCallData data;
			data.pPhysics = this;
			data.pFirst = pBody;
			pSpaceDivision->ForAllIntersections(pBody->worldAABB, OnPotentialObjectObjectCollision, &data);
			pSpaceDivision->Add(*pBody);
		}

		while (DynamicObjectPair* pPair = mgr.pPendingPairList)
		{
			// Activation takes the pair off the pending list; without it this loop would keep
			// seeing the same head.
			mgr.ActivatePendingPair(*pPair);
			OnPairObjectObjectCollision(*pPair);
		}
		pPolygonCache->Clear();

		for (DynamicObject* pBody = pWave; pBody; pBody = pBody->pNextInList)
		{
			// Each joint makes its rows once per step, from whichever of its bodies comes first.
			for (PhysicsJoint* pJoint = pBody->pJointList; pJoint; pJoint = pJoint->pNext)
				if (pJoint->nStamp != nStepCount)
					DoJointCollision(*pJoint);
			for (PhysicsJointRef* pRef = pBody->pJointRefList; pRef; pRef = pRef->pNext)
				if (pRef->pJoint && pRef->pJoint->nStamp != nStepCount)
					DoJointCollision(*pRef->pJoint);
			pBody->nFlags &= ~DynamicObject::k_nInStepList;
		}
		while (DynamicObjectPair* pPair = mgr.pPendingPairList)
			mgr.ActivatePendingPair(*pPair);

		pTestList = pWakeList;
		pWakeList = nullptr;
	}

	while (DynamicObjectPair* pPair = mgr.pPendingPairList)
		mgr.ActivatePendingPair(*pPair);
	nFlags &= ~k_nFindingCollisions;
}

void Physics::OnPotentialObjectObjectCollision(SpaceDivisionObject& found, void* pCallData)
{
	PairCallData const& data = *static_cast<PairCallData const*>(pCallData);
	Physics& world = *data.pPhysics;
	DynamicObject* pTested = data.pFirst;
	DynamicObject* pFound = &BodyOf(found);
	if (!pTested->worldAABB.Overlaps(pFound->worldAABB))
		return;
	if (pTested->nPairTestID == pFound->nPairTestID)
		return;
	if (GroupFilterRejects(pTested, pFound))
		return;
	if (pFound->nFlags & DynamicObject::k_nNoCollision)
		return;

	CollisionGroupMgr& mgr = *world.pCollisionGroupMgr;
	// Each failed attempt uses up one pending pair, so the loop ends either with a new pair made
	// or with an empty pending list, in which case the new pair is given up.
	while (!pTested->CreatePair(pFound))
	{
		// The pair pool is dry: test waiting pairs now and give back those that found nothing.
		DynamicObjectPair* pPending = mgr.pPendingPairList;
		if (!pPending)
			return;
		mgr.ActivatePendingPair(*pPending);
		world.OnPairObjectObjectCollision(*pPending);
		if (!pPending->pCollisionList)
			mgr.FreePair(*pPending);
	}
}

void Physics::OnPairObjectObjectCollision(DynamicObjectPair& pair)
{
	DynamicObject* pA = pair.pDynamicObjectA;
	DynamicObject* pB = pair.pDynamicObjectB;
	if (!pA || !pB)
		return;
	if ((pA->nFlags & k_nRestFlags) && (pB->nFlags & k_nRestFlags))
		return;
	float fDt = pGlobals->fDt;
	if (pGlobals->nPass != 0)
	{
		if (!pA->worldAABB.Overlaps(pB->worldAABB) || GroupFilterRejects(pA, pB) || (pB->nFlags & DynamicObject::k_nNoCollision))
			return;
	}
	float fScale = pA->fScale < pB->fScale ? pA->fScale : pB->fScale;
	g_fSolverScale = fScale;
	if (pGlobals->nPass != 0)
	{
		// The corrected motion is close to what pass 0 tested: its contacts still hold.
		float fLinearLimit = fScale * fScale / (fDt * fDt);
		float fAngularLimit = 0.01f / (fDt * fDt);
		Vec3 v3Relative = pA->v3Velocity - pB->v3Velocity;
		Vec3 v3Change = v3Relative - (pA->v3PreviousVelocity - pB->v3PreviousVelocity);
		Vec3 v3Spin = pA->v3AngularVelocity - pB->v3AngularVelocity;
		Vec3 v3SpinChange = v3Spin - (pA->v3PreviousAngularVelocity - pB->v3PreviousAngularVelocity);
		// The limits are squared speeds. With fScale 1 and fDt 0.02 the first pass's contacts are
		// kept if the relative velocity changed by less than 5 or is itself below 1, and the
		// relative spin changed by less than 5 or is itself below 5.
		bool bLinearSame = v3Change.LengthSqrd() < 0.01f * fLinearLimit || v3Relative.LengthSqrd() < 0.0004f * fLinearLimit;
		bool bAngularSame = v3SpinChange.LengthSqrd() < fAngularLimit || v3Spin.LengthSqrd() < fAngularLimit;
		if (bLinearSame && bAngularSame)
			return;
	}

	// Sides are ordered by nID, the lower one second, so the filter and the shape test get the
	// same order however the pair was stored.
	DynamicObject* pSecond = pA->nID < pB->nID ? pA : pB;
	DynamicObject* pFirst = pSecond == pA ? pB : pA;
	if (pfnPairFilter && !pfnPairFilter(pFirst, pSecond))
		return;

	MFrame frameStart;
	MFrame frameEnd;
	MFrame::MulByInverse(pFirst->frame, pSecond->frame, frameStart);
	MFrame::MulByInverse(pFirst->frameNext, pSecond->frameNext, frameEnd);
	// A sleeping body would fall this far in the step: look that far ahead for its contacts.
	Vec3 v3Fall = pSecond->frameNext.InverseRotate(v3Gravity * fDt);
	// The frames are relative to the second body, so its own fall shifts the translation the other
	// way; if both sleep, the shifts cancel.
	if (Sleeps(pFirst))
		frameEnd.v3Translation += v3Fall;
	if (Sleeps(pSecond))
		frameEnd.v3Translation -= v3Fall;

	PairCallData data;
	data.pPhysics = this;
	data.pPair = &pair;
	data.pFirst = pFirst;
	data.pSecond = pSecond;
	TestMovementForCollision(*pGlobals, *pFirst->pCollisionObject, frameStart, frameEnd, *pSecond->pCollisionObject,
		NewCollision, &data);
	PutObjectsToSleepIfToManyCollisions();
}

void Physics::GroupActivePairs()
{
	CollisionGroupMgr& mgr = *pCollisionGroupMgr;
	for (DynamicObjectPair* pPair = mgr.pActivePairList; pPair;)
	{
		DynamicObjectPair* pNext = pPair->pNext;
		DynamicObject* pA = pPair->pDynamicObjectA;
		DynamicObject* pB = pPair->pDynamicObjectB;
		// Pairs passed over here, report-only ones among them, stay on the active list, where
		// ReportCollisions still finds them.
		if (pPair->pCollisionList && pA && pB && !((pA->nFlags | pB->nFlags) & DynamicObject::k_nReportOnly))
		{
			if (CollisionGroup* pGroup = mgr.GroupForPair(*pPair))
				mgr.AddPairToGroup(pGroup, *pPair);
		}
		pPair = pNext;
	}
}

void Physics::PrepareGroups()
{
	CollisionGroupMgr& mgr = *pCollisionGroupMgr;
	for (CollisionGroup* pGroup = mgr.pUsedGroupList; pGroup;)
	{
		CollisionGroup* pNextGroup = pGroup->pNext;
		Vec3 aNormals[3];
		Vec3 v3Plane;
		int nDistinctNormals = 0;
		int W = 0;
		int R = 0;
		for (DynamicObjectPair* pPair = pGroup->pPairList; pPair;)
		{
			DynamicObjectPair* pNextPair = pPair->pNext;
			if (!pPair->pCollisionList)
			{
				mgr.ActivatePendingPair(*pPair);
				pPair->pCollisionGroup = nullptr;
				pPair = pNextPair;
				continue;
			}
			for (Collision* c = pPair->pCollisionList; c;)
			{
				Collision* pNextHead = c->pNext;
				DynamicObject* pA = c->pDynamicObjectA;
				DynamicObject* pB = c->pDynamicObjectB;
				bool bStillA = (pA->nFlags & DynamicObject::k_nInfiniteMass) || !pA->pMovingListEntry
					|| (c->nFlags & k_nCollisionImmovableA);
				bool bStillB = (pB->nFlags & DynamicObject::k_nInfiniteMass) || !pB->pMovingListEntry
					|| (c->nFlags & k_nCollisionImmovableB);
				// pNext leads to the next contact, pNextPoint through the records of one contact.
				// Flags are cleared as well as set, so nothing stale survives from the first pass.
				for (Collision* pRecord = c; pRecord; pRecord = pRecord->pNextPoint)
				{
					SetFlag(pRecord->nFlags, k_nCollisionStillA, bStillA);
					SetFlag(pRecord->nFlags, k_nCollisionStillB, bStillB);
				}
				// Neither side can be moved, so the contact is cut out of the pair's list and
				// freed.
				if (bStillA && bStillB)
				{
					*c->ppPrevNext = c->pNext;
					if (c->pNext)
						c->pNext->ppPrevNext = c->ppPrevNext;
					c->pNext = nullptr;
					c->ppPrevNext = nullptr;
					mgr.FreeCollisionChain(c);
					c = pNextHead;
					continue;
				}
				if (bStillA)
				{
					// The first side is always the one that moves.
					for (Collision* pRecord = c; pRecord; pRecord = pRecord->pNextPoint)
						pRecord->ExchangeSides();
					pA = c->pDynamicObjectA;
					pB = c->pDynamicObjectB;
				}
				int nRecords = CountRecords(c);
				if (Sleeps(pA) || Sleeps(pB))
				{
					W += nRecords;
					if (c->nFlags & k_nCollisionJointKind2)
					{
						// Such a joint record counts five times in all and fills the normal count
						// at once: two of them add 10 to W.
						W += 4 * nRecords;
						nDistinctNormals = 4;
					}
					else if (!(c->nFlags & k_nCollisionDisabled))
						AddNormal(aNormals, nDistinctNormals, v3Plane, pA->pMovingListEntry ? c->v3Normal : -c->v3Normal);
				}
				// Looks for a side that the contact cannot push but that has a velocity of its
				// own, as a lift under a crate would.
				if (!pGroup->bPropagationOnly && !pGroup->bMoving)
				{
					if (((pA->nFlags & DynamicObject::k_nInfiniteMass) || (c->nFlags & k_nCollisionImmovableA)) && Moves(pA))
						pGroup->bMoving = 1;
					else if (((pB->nFlags & DynamicObject::k_nInfiniteMass) || (c->nFlags & k_nCollisionImmovableB)) && Moves(pB))
						pGroup->bMoving = 1;
				}
				R += nRecords;
				c = pNextHead;
			}
			if ((pPair->pDynamicObjectA->nFlags | pPair->pDynamicObjectB->nFlags) & DynamicObject::k_nPropagationOnly)
				pGroup->bPropagationOnly = 1;
			pPair = pNextPair;
		}
		pGroup->nNumCollisions = R;
		// Propagation is forced when the weight on sleepers exceeds a third of the records and the
		// normal count is 4: of 10 plain records, 4 are enough (12 > 10) and 3 are not (9).
		if (3 * W > R && nDistinctNormals == 4)
			pGroup->bPropagationOnly = 1;
		pGroup->nNumObjects = pGroup->CountNodes();
		if (R == 0)
			mgr.ReleaseGroup(pGroup);
		pGroup = pNextGroup;
	}
}

const Physics::StepDecays& Physics::DecaysOver(float fDt)
{
	// The exponentials are worked out again only when fDt changes. The returned reference is to
	// shared storage, so a call with another fDt changes what an earlier caller still holds.
	if (!(fDt == decays.fDt))
	{
		decays.fDt = fDt;
		decays.f40 = std::exp(-40.0f * fDt);
		decays.f3 = std::exp(-3.0f * fDt);
	}
	return decays;
}

void Physics::MoveOnUngroupedBodies(float fDt, int nPass)
{
	float d3 = DecaysOver(fDt).f3;
	float G = fGravityMagnitude;
	for (MovingListEntry* pEntry = pMovingList; pEntry; pEntry = pEntry->pNext)
	{
		DynamicObject* pBody = pEntry->pDynamicObject;
		if (pBody->pCollisionGroup)
			continue;
		pBody->ApplyVelocityToNextFrame(fDt);
		// The first pass only predicts the next frame; frames are committed and rest is judged in
		// the second.
		if (nPass == 0)
			continue;
		pBody->ApplyNextFrame();
		Vec3& a = pBody->v3SmoothedVelocity;
		Vec3& b = pBody->v3SmoothedAngularVelocity;
		// These averages hold movement per step, not speed, which is why their limits below carry
		// fDt * fDt.
		a += (pBody->v3Velocity * fDt - a) * (1.0f - d3);
		b += (pBody->v3AngularVelocity * fDt - b) * (1.0f - d3);

		float r = pBody->fRestScale;
		float k = G * 0.0103911105f * r * r;
		// Slow now, or slow on average: the second half lets a body that jitters in place come to
		// rest. With G = 10 and r = 1 the speed limit is about 0.023 at the moment and 0.010 on
		// average.
		bool bSlow = (pBody->v3Velocity.LengthSqrd() < 0.005f * k && pBody->v3AngularVelocity.LengthSqrd() < 0.002f * r * r)
			|| (a.LengthSqrd() < 0.001f * fDt * fDt * k && b.LengthSqrd() < 0.0004f * fDt * fDt * r * r);
		pBody->nFlags &= ~DynamicObject::k_nResting;
		if (!bSlow)
		{
			pBody->fRestTime = 0.0f;
			continue;
		}
		// Slow time adds up faster for a larger fRestScale: at 1 it takes just over 0.6 seconds,
		// at 2 about 0.3. One step that is not slow starts it over. The flag set here is a
		// request, carried out by the first loop of the next step.
		pBody->fRestTime += r * fDt;
		if (pBody->fRestTime > 0.6f)
			pBody->nFlags |= DynamicObject::k_nAtRest;
	}
}

void Physics::ReportCollisions()
{
	nFlags |= k_nReporting;
	// pNextPoint is not followed, so the callback gets the head of each chain, and a joint's break
	// limit is held against one row's impulse at a time, not a sum.
	for (CollisionGroup* pGroup = pCollisionGroupMgr->pUsedGroupList; pGroup; pGroup = pGroup->pNext)
		for (DynamicObjectPair* pPair = pGroup->pPairList; pPair; pPair = pPair->pNext)
			for (Collision* c = pPair->pCollisionList; c; c = c->pNext)
			{
				if (pfnPostCollisionCallBack)
					pfnPostCollisionCallBack(*c);
				if (!(c->nFlags & (k_nCollisionJointKind2 | k_nCollisionJointKind3)) || !c->pCollisionObjectA)
					continue;
				// Joint rows carry their joint in the first shape field.
				auto* pJoint = reinterpret_cast<PhysicsJoint*>(c->pCollisionObjectA);
				if ((pJoint->nFlags & PhysicsJoint::k_nBreakable) && !(pJoint->nFlags & PhysicsJoint::k_nBroken)
					&& c->fImpulse > pJoint->fBreakImpulse)
				{
					// Set before the callback, so a joint with several rows over its limit is
					// announced once.
					pJoint->nFlags |= PhysicsJoint::k_nBroken;
					if (pfnJointBrokenCallBack)
						pfnJointBrokenCallBack(*pJoint);
				}
			}
	if (pfnPostCollisionCallBack)
		for (DynamicObjectPair* pPair = pCollisionGroupMgr->pActivePairList; pPair; pPair = pPair->pNext)
			for (Collision* c = pPair->pCollisionList; c; c = c->pNext)
				pfnPostCollisionCallBack(*c);
	nFlags &= ~k_nReporting;
}

void Physics::CarryOutDeferredRemovals()
{
	// The head is taken off before the removal runs and the list is read afresh each turn, so
	// bodies queued meanwhile are still served.
	while (DynamicObject* pBody = pRemoveList)
	{
		pRemoveList = pBody->pNextInList;
		pBody->pNextInList = nullptr;
		pBody->nFlags &= ~DynamicObject::k_nInStepList;
		RemoveDynamicObject(pBody);
		// Release comes last because the body may not outlive it.
		pBody->Release();
	}
}

}
