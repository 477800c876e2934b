/*
 * Resolves the contacts of one collision group by repeated impulses instead of a matrix.
 * SolveByPropagation picks the method by pass: the first works through layers from
 * CreatePropagationLists, the second through single records sorted by height. Both start with
 * plain sweeps and end by pushing bodies against neighbours that are held still through the frozen
 * flag. SweepAfterMatrixSolve uses the same layers for joints and friction only. The two fudge
 * factors are shared state, set before the collision calls that need them and put back to 1 where
 * they were changed.
 */
#include "engine/Physics.h"

#include <alloca.h>
#include <cmath>

#include "engine/Collision.h"
#include "engine/CollisionGroup.h"
#include "engine/CollisionGroupMgr.h"
#include "engine/DynamicObject.h"
#include "engine/HeapSort.h"
#include "engine/Optimized.h"
#include "engine/RandFunc.h"

namespace VL
{

namespace
{

// The settling iterations of the second pass: push-out factor, angular factor, impulse factor.
struct SettlingIteration
{
	float fPushOutFudge;
	float fAngularFudge;
	float fFactor;
};
// Two rounds with strong push-out and a quarter of the impulse, then one that hardly pushes out
// but uses 0.65 of it.
constexpr SettlingIteration k_aSettling[3] = {{3.5f, 1.05f, 0.25f}, {3.5f, 0.65f, 0.25f}, {0.05f, 0.05f, 0.65f}};

// A missing second body counts as frozen, so a frozen body's contact with no partner is skipped as
// well.
bool BothFrozen(Collision const& c)
{
	bool bFrozenA = c.pDynamicObjectA->nFlags & DynamicObject::k_nFrozen;
	bool bFrozenB = !c.pDynamicObjectB || (c.pDynamicObjectB->nFlags & DynamicObject::k_nFrozen);
	return bFrozenA && bFrozenB;
}

// Freezes the bodies of the next layer: from the cursor up to the layer's null, which it steps over.
void FreezeLayer(DynamicObject* const* ppBodies, int nBodyCount, int& nCursor)
{
	for (; nCursor < nBodyCount && ppBodies[nCursor]; ++nCursor)
		ppBodies[nCursor]->nFlags |= DynamicObject::k_nFrozen;
	// Leaves the cursor on the next layer. With a, b, null, c, null the first call freezes a and b
	// and leaves 3, the second freezes c and leaves 5. An empty layer freezes nothing.
	++nCursor;
}

float SmallerScale(Collision const& c)
{
	float fScaleA = c.pDynamicObjectA->fScale;
	return c.pDynamicObjectB && c.pDynamicObjectB->fScale < fScaleA ? c.pDynamicObjectB->fScale : fScaleA;
}

void SetFrozen(DynamicObject* pBody, bool bFrozen)
{
	if (!pBody)
		return;
	if (bFrozen)
		pBody->nFlags |= DynamicObject::k_nFrozen;
	else
		pBody->nFlags &= ~DynamicObject::k_nFrozen;
}

}

void Physics::SolveByPropagation(CollisionGroup& group)
{
	// PostUpdateGroupedObjects reads this mark and applies its extra damping only to groups that
	// carry it.
	group.bPropagationOnly = 1;
	if (pGlobals->nPass == 1)
		SolveByPropagationSecondPass(group);
	else
		SolveByPropagationFirstPass(group);
}

void Physics::SolveByPropagationFirstPass(CollisionGroup& group)
{
	// The nulls that end the layers need room beside the entries, and the last round of
	// CreatePropagationLists adds one to each list even when it finds nothing. Three objects give
	// 8 slots.
	int nBodyRoom = 2 * group.nNumObjects + 2;
	int nContactRoom = 2 * group.nNumCollisions + 2;
	auto** ppBodies = static_cast<DynamicObject**>(alloca(sizeof(DynamicObject*) * std::size_t(nBodyRoom)));
	auto** ppContacts = static_cast<Collision**>(alloca(sizeof(Collision*) * std::size_t(nContactRoom)));
	int nBodyCount = 0;
	int nContactCount = 0;
	CreatePropagationLists(pGlobals->nPropagationCapacity, group, ppBodies, nBodyCount, ppContacts, nContactCount);
	g_fAngularFudge = 1.0f;

	float fDt = pGlobals->fDt;
	// Works through all points of a chain, four times over for joint kind 2. The speed is computed
	// right before each impulse, not once for the chain.
	auto Solve = [this, fDt](Collision* pHead) {
		int nRepeats = (pHead->nFlags & k_nCollisionJointKind2) ? 4 : 1;
		for (int r = 0; r < nRepeats; ++r)
			for (Collision* pRecord = pHead; pRecord; pRecord = pRecord->pNextPoint)
				pfnDoCollision(pfnCalculateSeparatingSpeed(fDt, *pRecord), *pRecord);
	};
	// Sweeps 0 and 1 run down and then up the list, 2 and 3 only up: six runs in all, so a joint
	// of kind 2 gets 24. Layer ends do not matter here and are skipped.
	for (int nSweep = 0; nSweep < 4; ++nSweep)
	{
		if (nSweep < 2)
			for (int i = nContactCount - 1; i >= 0; --i)
				if (ppContacts[i])
					Solve(ppContacts[i]);
		for (int i = 0; i < nContactCount; ++i)
			if (ppContacts[i])
				Solve(ppContacts[i]);
	}

	// Shock propagation: each layer is solved against the layers below it, which no longer give way.
	int nCursor = 0;
	for (int i = 0; i < nContactCount; ++i)
	{
		Collision* pHead = ppContacts[i];
		// CreatePropagationLists ends a layer with a null in both lists at once, so the nth null
		// here matches the nth group of bodies. Freezing must wait until the layer's own contacts
		// are done, or its bodies could not react to them.
		if (!pHead)
		{
			FreezeLayer(ppBodies, nBodyCount, nCursor);
			continue;
		}
		if (BothFrozen(*pHead))
			continue;
		int nRepeats = (pHead->nFlags & k_nCollisionJointKind2) ? 4 : 1;
		for (int r = 0; r < nRepeats; ++r)
			for (Collision* pRecord = pHead; pRecord; pRecord = pRecord->pNextPoint)
				pfnDoCollisionPropagated(pfnCalculateSeparatingSpeed(fDt, *pRecord), 0.4f, 1.0f, *pRecord);
	}
}

void Physics::SolveByPropagationSecondPass(CollisionGroup& group)
{
	float fDt = pGlobals->fDt;
	Vec3 const& g = v3Gravity;
	// Drawn in separate statements because C++ leaves the evaluation order of arguments open;
	// inside the constructor call the numbers could land on different axes.
	float fR1 = RandFunc();
	float fR2 = RandFunc();
	float fR3 = RandFunc();
	Vec3 d = g + Vec3(fR1, fR2, fR3) * (0.2f * fGravityMagnitude);

	// Lowest records first along a slightly tilted gravity, so that no direction is favoured.
	HeapSortCGItem* pItems = pCollisionGroupMgr->GetSortScratch();
	int nCapacity = pCollisionGroupMgr->GetSortScratchCapacity();
	int nItems = 0;
	// Every point becomes an item of its own, up to the scratch capacity; records beyond it take
	// no part in this pass. The key grows with height: with d = (0, -10, 0) a point at height 0
	// gets 0 and one at height 2 gets 20.
	for (DynamicObjectPair* pPair = group.pPairList; pPair; pPair = pPair->pNext)
		for (Collision* pHead = pPair->pCollisionList; pHead; pHead = pHead->pNext)
			for (Collision* pRecord = pHead; pRecord && nItems < nCapacity; pRecord = pRecord->pNextPoint)
				pItems[nItems++] = HeapSortCGItem{-pRecord->v3Position.Dot(d), pRecord};
	HeapSort<HeapSortCGItem>(pItems, nItems);
	auto Record = [pItems](int i) -> Collision& { return *static_cast<Collision*>(pItems[i].pItem); };

	g_fAngularFudge = 1.0f;
	if (nItems)
		for (int nSweep = 0; nSweep < 4; ++nSweep)
		{
			// From the top down, then from the bottom up, so each sweep ends with the upward run.
			for (int i = nItems - 1; i >= 0; --i)
				pfnDoCollision(pfnCalculateSeparatingSpeed(fDt, Record(i)), Record(i));
			for (int i = 0; i < nItems; ++i)
				pfnDoCollision(pfnCalculateSeparatingSpeed(fDt, Record(i)), Record(i));
		}

	// Settling: every contact pushes only its upper body, the lower one held fixed.
	float H = 0.2f * g.Length();
	for (int nIteration = 0; nIteration < 3; ++nIteration)
	{
		SettlingIteration const& it = k_aSettling[nIteration];
		// Set again in every round because the downward run below changes it.
		s_fPushOutFudge = it.fPushOutFudge;
		for (int i = 0; i < nItems; ++i)
		{
			Collision& c = Record(i);
			DynamicObject* pA = c.pDynamicObjectA;
			DynamicObject* pB = c.pDynamicObjectB;
			bool bMovableB = pB && !(c.nFlags & (k_nCollisionSecondPassFixed | k_nCollisionStillB));
			bool bMoveA = false;
			bool bMoveB = false;
			float fFactor = it.fFactor;
			if (!(c.nFlags & k_nCollisionTwoSided))
			{
				// The normal tells which body is on top. With gravity 10, H is 2: a normal
				// pointing straight up gives -10 and moves A, while one on a vertical wall gives 0
				// and moves neither.
				float u = c.v3Normal.Dot(g);
				if (u < -H)
					bMoveA = true;
				else if (u > H && bMovableB)
					bMoveB = true;
			}
			else
			{
				// The normal's sign is not used for two-sided contacts; a body moves when its
				// frame origin lies above the contact point. Both may qualify, and the factor is
				// halved.
				fFactor *= 0.5f;
				bMoveA = (pA->frame.v3Translation - c.v3Position).Dot(g) < 0.0f;
				bMoveB = bMovableB && (pB->frame.v3Translation - c.v3Position).Dot(g) < 0.0f;
			}
			if (!bMoveA && !bMoveB)
				continue;
			float s = pfnCalculateSeparatingSpeed(fDt, c);
			// Fast contacts are weakened. Speed 5 at scale 2 gives k = 2 and a weight of 9 / 26 +
			// 0.1, about 0.45; up to half the scale the weight is 1, and for very high speeds it
			// nears 0.1.
			float k = std::fabs(s / SmallerScale(c)) - 0.5f;
			if (k < 0.0f)
				k = 0.0f;
			fFactor *= 9.0f / (k * k * k * k + 10.0f) + 0.1f;
			g_fAngularFudge = it.fAngularFudge;
			if (bMoveA)
			{
				SetFrozen(pB, true);
				pfnDoCollisionPropagated(s, fFactor, 0.4f * fFactor, c);
				SetFrozen(pB, false);
			}
			if (bMoveB)
			{
				SetFrozen(pA, true);
				pfnDoCollisionPropagated(s, fFactor, 0.4f * fFactor, c);
				SetFrozen(pA, false);
			}
			// Whichever body was pushed, both leave the contact unfrozen, so the next record finds
			// them free to move.
			SetFrozen(pA, false);
			SetFrozen(pB, false);
		}
		// The last round has no downward run, so the settling ends with an upward one.
		if (nIteration == 2)
			break;

		s_fPushOutFudge = 0.05f;
		for (int i = nItems - 1; i >= 0; --i)
		{
			Collision& c = Record(i);
			DynamicObject* pA = c.pDynamicObjectA;
			DynamicObject* pB = c.pDynamicObjectB;
			bool bMovableB = pB && !(c.nFlags & (k_nCollisionSecondPassFixed | k_nCollisionStillB));
			bool bMoveA = false;
			bool bMoveB = false;
			float fFactor = 0.3f;
			if (!(c.nFlags & k_nCollisionTwoSided))
			{
				float u = c.v3Normal.Dot(g);
				// A moves only when B is movable, so a body on top of something fixed gets no push
				// in this run.
				if (u > H)
					bMoveB = pB != nullptr;
				else if (u < -H && bMovableB)
					bMoveA = true;
			}
			else
			{
				fFactor = 0.15f;
				// The choice goes by the other body's place: B moves when A's frame origin lies
				// below the contact, and the reverse.
				bMoveB = pB && (pA->frame.v3Translation - c.v3Position).Dot(g) > 0.0f;
				bMoveA = bMovableB && (pB->frame.v3Translation - c.v3Position).Dot(g) > 0.0f;
			}
			if (!bMoveA && !bMoveB)
				continue;
			g_fAngularFudge = it.fAngularFudge;
			SetFrozen(pB, false);
			if (bMoveB)
			{
				SetFrozen(pA, true);
				pfnDoCollisionPropagated(pfnCalculateSeparatingSpeed(fDt, c), fFactor, 0.0f, c);
				SetFrozen(pA, false);
			}
			if (bMoveA)
			{
				SetFrozen(pB, true);
				pfnDoCollisionPropagated(pfnCalculateSeparatingSpeed(fDt, c), fFactor, 0.0f, c);
				SetFrozen(pB, false);
			}
		}
	}

	g_fAngularFudge = 1.0f;
	s_fPushOutFudge = 1.0f;
	// Comes last because it judges the final velocities and sets those of still bodies to zero.
	CheckRestConditions(fDt, group);
}

void Physics::SweepAfterMatrixSolve(CollisionGroup& group)
{
	float fDt = pGlobals->fDt;
	int nBodyRoom = 2 * group.nNumObjects + 2;
	int nContactRoom = 2 * group.nNumCollisions + 2;
	auto** ppBodies = static_cast<DynamicObject**>(alloca(sizeof(DynamicObject*) * std::size_t(nBodyRoom)));
	auto** ppContacts = static_cast<Collision**>(alloca(sizeof(Collision*) * std::size_t(nContactRoom)));
	int nBodyCount = 0;
	int nContactCount = 0;
	CreatePropagationLists(pGlobals->nPropagationCapacity, group, ppBodies, nBodyCount, ppContacts, nContactCount);

	auto Sweep = [this, fDt](Collision& c) {
		// Contacts that are neither joints of kind 2 or 3 nor friction rows are left as they are.
		if (c.nFlags & k_nCollisionJointKind2)
		{
			static constexpr float k_afAngularFudge[4] = {0.665f, 0.5f, 0.335f, 0.17f};
			for (float fAngularFudge : k_afAngularFudge)
			{
				g_fAngularFudge = fAngularFudge;
				for (Collision* pRecord = &c; pRecord; pRecord = pRecord->pNextPoint)
					pfnDoCollisionPropagated(pfnCalculateSeparatingSpeed(fDt, *pRecord), 1.0f, 0.0f, *pRecord);
			}
			// The other branches do not set the angular factor themselves, so it must not stay at
			// 0.17.
			g_fAngularFudge = 1.0f;
		}
		else if (c.nFlags & k_nCollisionJointKind3)
			pfnDoCollisionPropagated(pfnCalculateSeparatingSpeed(fDt, c), 0.5f, 0.0f, c);
		else if (c.nFlags & k_nCollisionFrictionRows)
			pfnDoFrictionPropagated(pfnCalculateSeparatingSpeed(fDt, c), 0.5f, c);
	};

	int nCursor = 0;
	int nLayerStart = 0;
	for (int i = 0; i < nContactCount; ++i)
	{
		// A layer is swept only when its closing null is reached: with a, b, null, c, null,
		// entries 0 and 1 are swept at i = 2 and entry 3 at i = 4. The list must therefore end
		// with a null.
		if (ppContacts[i])
			continue;
		// Each layer twice, then it holds still for the layers above.
		for (int nRepeat = 0; nRepeat < 2; ++nRepeat)
			for (int j = nLayerStart; j < i; ++j)
				Sweep(*ppContacts[j]);
		FreezeLayer(ppBodies, nBodyCount, nCursor);
		nLayerStart = i + 1;
	}
	CheckRestConditions(fDt, group);
}

}
