#include "engine/Physics.h"

#include <alloca.h>
#include <cmath>

#include "engine/Collision.h"
#include "engine/CollisionGroup.h"
#include "engine/CollisionGroupMgr.h"
#include "engine/DynamicObject.h"
#include "engine/PhysicsJoint.h"

namespace VL
{

namespace
{

constexpr std::uint32_t k_nLayerMarks = DynamicObject::k_nFrozen | DynamicObject::k_nPropagationMarkA
	| DynamicObject::k_nPropagationMarkB;
// In the moving list, not static, not of infinite mass, not in a finished layer.
constexpr std::uint32_t k_nFreeMask = DynamicObject::k_nPropagationMarkB | DynamicObject::k_nInfiniteMass
	| DynamicObject::k_nStatic | DynamicObject::k_nMoving;

bool InGroup(DynamicObject const* pBody, CollisionGroup const& group)
{
	return pBody && pBody->pCollisionGroup == &group;
}

bool IsFreeBody(DynamicObject const* pBody)
{
	return pBody && (pBody->nFlags & k_nFreeMask) == DynamicObject::k_nMoving;
}

void AppendHeads(DynamicObjectPair const& pair, Collision** ppContacts, int& nContactCount)
{
	for (Collision* pHead = pair.pCollisionList; pHead; pHead = pHead->pNext)
		ppContacts[nContactCount++] = pHead;
}

// The joints a group's position correction visits, in the order of its sweeps: joints that hang on
// something fixed first, then outwards through the joints their bodies share.
class JointCollector
{
public:
	JointCollector(PhysicsJoint** ppNewJoints, int nNewRoom) : ppJoints(ppNewJoints), nRoom(nNewRoom) {}

	// Appends a joint (when there is room) and marks it collected, with the direction the
	// correction moves it in on forward sweeps.
	void Append(PhysicsJoint& joint, bool bDirection)
	{
		if (nCount >= nRoom)
			return;
		ppJoints[nCount++] = &joint;
		joint.nFlags |= PhysicsJoint::k_nCollected;
		if (bDirection)
			joint.nFlags |= PhysicsJoint::k_nCorrectionDirection;
		else
			joint.nFlags &= ~PhysicsJoint::k_nCorrectionDirection;
	}

	// Breadth first from entry nFrom: every joint reached through a body of a collected joint.
	// A newly collected joint takes its direction from the list it was found in; the joint it was
	// reached from keeps the direction it was collected with.
	void Grow(int nFrom)
	{
		for (int i = nFrom; i < nCount; ++i)
		{
			PhysicsJoint const& joint = *ppJoints[i];
			if (joint.nFlags & PhysicsJoint::k_nBroken)
				continue;
			AppendNeighbours(joint.pDynamicObjectA, false, true);
			AppendNeighbours(joint.pDynamicObjectB, true, false);
		}
	}

	PhysicsJoint** ppJoints;
	int nRoom;
	int nCount = 0;

private:
	static constexpr std::uint16_t k_nSkip = PhysicsJoint::k_nCollected | PhysicsJoint::k_nBroken;

	void AppendNeighbours(DynamicObject const* pBody, bool bOwnDirection, bool bRefDirection)
	{
		if (!pBody)
			return;
		for (PhysicsJoint* pJoint = pBody->pJointList; pJoint; pJoint = pJoint->pNext)
			if (!(pJoint->nFlags & k_nSkip))
				Append(*pJoint, bOwnDirection);
		for (PhysicsJointRef* pRef = pBody->pJointRefList; pRef; pRef = pRef->pNext)
			if (pRef->pJoint && !(pRef->pJoint->nFlags & k_nSkip))
				Append(*pRef->pJoint, bRefDirection);
	}
};

bool MovableForJoint(DynamicObject const* pBody, std::uint32_t nFixedFlags)
{
	return pBody && !(pBody->nFlags & nFixedFlags) && pBody->pMovingListEntry;
}

}

void Physics::CreatePropagationLists(int nPairRoom, CollisionGroup& group, DynamicObject** ppBodies, int& nBodyCount,
	Collision** ppContacts, int& nContactCount)
{
	int nPairs = 0;
	for (DynamicObjectPair* pPair = group.pPairList; pPair && nPairs < nPairRoom; pPair = pPair->pNext)
		++nPairs;
	auto** ppSlots = static_cast<DynamicObjectPair**>(alloca(sizeof(DynamicObjectPair*) * std::size_t(nPairs > 0 ? nPairs : 1)));
	int i = 0;
	for (DynamicObjectPair* pPair = group.pPairList; pPair && i < nPairs; pPair = pPair->pNext)
	{
		ppSlots[i++] = pPair;
		if (InGroup(pPair->pDynamicObjectA, group))
			pPair->pDynamicObjectA->nFlags &= ~k_nLayerMarks;
		if (InGroup(pPair->pDynamicObjectB, group))
			pPair->pDynamicObjectB->nFlags &= ~k_nLayerMarks;
	}

	bool bChanged = true;
	while (bChanged)
	{
		int nLayerStart = nBodyCount;
		bChanged = false;
		for (i = 0; i < nPairs; ++i)
		{
			DynamicObjectPair* pPair = ppSlots[i];
			if (!pPair)
				continue;
			if (IsFreeBody(pPair->pDynamicObjectA) == IsFreeBody(pPair->pDynamicObjectB))
				continue;
			ppSlots[i] = nullptr;
			if (!pPair->pCollisionList)
				continue;
			for (DynamicObject* pBody : {pPair->pDynamicObjectA, pPair->pDynamicObjectB})
			{
				if (pBody && !(pBody->nFlags & (DynamicObject::k_nPropagationMarkA | DynamicObject::k_nPropagationMarkB))
					&& InGroup(pBody, group))
				{
					ppBodies[nBodyCount++] = pBody;
					pBody->nFlags |= DynamicObject::k_nPropagationMarkA;
				}
			}
			AppendHeads(*pPair, ppContacts, nContactCount);
			bChanged = true;
		}
		// Contacts between two bodies of the layer just built belong to it.
		for (i = 0; i < nPairs; ++i)
		{
			DynamicObjectPair* pPair = ppSlots[i];
			if (!pPair)
				continue;
			DynamicObject* pA = pPair->pDynamicObjectA;
			DynamicObject* pB = pPair->pDynamicObjectB;
			if (InGroup(pA, group) && !(pA->nFlags & DynamicObject::k_nPropagationMarkA))
				continue;
			if (InGroup(pB, group) && !(pB->nFlags & DynamicObject::k_nPropagationMarkA))
				continue;
			AppendHeads(*pPair, ppContacts, nContactCount);
		}
		for (i = nLayerStart; i < nBodyCount; ++i)
			ppBodies[i]->nFlags = (ppBodies[i]->nFlags | DynamicObject::k_nPropagationMarkB) & ~DynamicObject::k_nPropagationMarkA;
		ppBodies[nBodyCount++] = nullptr;
		ppContacts[nContactCount++] = nullptr;
	}
}

void Physics::CheckRestConditions(float fDt, CollisionGroup& group)
{
	float G = fGravityMagnitude;
	Vec3 const& g = v3Gravity;
	for (CollisionGroupNode* pNode = group.pObjectList; pNode; pNode = pNode->pNext)
		pNode->pDynamicObject->nSupportCount = 0;

	bool bAllSettled = true;
	for (DynamicObjectPair* pPair = group.pPairList; pPair; pPair = pPair->pNext)
	{
		for (Collision* c = pPair->pCollisionList; c; c = c->pNext)
		{
			DynamicObject* pA = c->pDynamicObjectA;
			DynamicObject* pB = c->pDynamicObjectB;
			std::uint32_t nFlagsA = pA ? pA->nFlags : 0;
			std::uint32_t nFlagsB = pB ? pB->nFlags : 0;
			if (!(nFlagsA & DynamicObject::k_nResting) || !(nFlagsB & DynamicObject::k_nResting))
				bAllSettled = false;
			if ((c->nFlags & (k_nCollisionFrictionRows | k_nCollisionSticking))
				&& ((nFlagsA | nFlagsB) & DynamicObject::k_nResting))
			{
				float u = c->v3Normal.Dot(g);
				if (pA && u < 0.8f * G)
					++pA->nSupportCount;
				if (pB && u > -0.8f * G)
					++pB->nSupportCount;
			}
		}
	}

	float d3 = DecaysOver(fDt).f3;
	float K = G * G * fDt * 0.6234666f;
	bool bAllSlow = true;
	for (CollisionGroupNode* pNode = group.pObjectList; pNode; pNode = pNode->pNext)
	{
		DynamicObject* pBody = pNode->pDynamicObject;
		Vec3& a = pBody->v3SmoothedVelocity;
		Vec3& b = pBody->v3SmoothedAngularVelocity;
		// The thresholds here were set for a smoothed spin of zero: kept up to date, a slowly
		// turning body would never count as slow and so never be damped to rest. What a body
		// smoothed while it flew must not stay behind either, or coming to rest would depend on
		// whether it last moved touching something.
		a += (pBody->v3Velocity * fDt - a) * (1.0f - d3);
		b = Vec3(0.0f, 0.0f, 0.0f);
		float r = pBody->fRestScale;
		float fScale = pBody->fScale;
		int s = pBody->nSupportCount;
		float k = s > 2 ? 3.0f * r * r : r * r;
		float T = fScale * fScale + K + k;
		float fSpeedSqrd = pBody->v3Velocity.LengthSqrd();
		float fSpinSqrd = pBody->v3AngularVelocity.LengthSqrd();
		bool bSlow = (fSpeedSqrd < 0.005f * T && fSpinSqrd < 0.002f * k)
			|| (a.LengthSqrd() < 0.000005f * T && b.LengthSqrd() < 0.000002f * k);
		pBody->nFlags &= ~DynamicObject::k_nResting;
		if (!bSlow)
		{
			pBody->fRestTime = 0.0f;
			bAllSlow = false;
			continue;
		}
		// Three or more supports that hold (sticking or friction rows) settle a body five times as fast.
		pBody->fRestTime += (s >= 3 ? 5.0f : 1.0f) * r * fDt;
		if (!(pBody->fRestTime > 0.6f))
		{
			bAllSlow = false;
			continue;
		}
		bool bStill = (fSpeedSqrd < 0.001f * T && fSpinSqrd < 0.0004f * k)
			|| (a.LengthSqrd() < 0.00000125f * T && b.LengthSqrd() < 0.0000005f * k);
		if (bStill)
		{
			pBody->v3Velocity = Vec3(0.0f, 0.0f, 0.0f);
			pBody->v3AngularVelocity = Vec3(0.0f, 0.0f, 0.0f);
			pBody->nFlags |= DynamicObject::k_nResting;
			if ((nFlags & k_nSleepUnderPressure) && pBody->fActivity < 0.5f * pBody->fMass && pBody->bInWorld)
				SetDynamicObjectAtRest(pBody);
		}
		else if (!(pBody->nFlags & DynamicObject::k_nNoDamping))
		{
			pBody->v3Velocity *= d3;
			pBody->v3AngularVelocity *= d3;
		}
	}

	if (bAllSettled && bAllSlow)
		for (CollisionGroupNode* pNode = group.pObjectList; pNode; pNode = pNode->pNext)
			pNode->pDynamicObject->nFlags |= DynamicObject::k_nAtRest;
}

void Physics::PostUpdateGroupedObjects(float fDt, bool bLastPass, CollisionGroup& group)
{
	float G = fGravityMagnitude;
	for (CollisionGroupNode* pNode = group.pObjectList; pNode; pNode = pNode->pNext)
	{
		DynamicObject* pBody = pNode->pDynamicObject;
		pBody->ApplyVelocityToNextFrame(fDt);
		if (!bLastPass)
			continue;
		if (!(pBody->nFlags & DynamicObject::k_nResting))
			pBody->ApplyNextFrame();
		if (!group.bPropagationOnly || (pBody->nFlags & DynamicObject::k_nNoDamping))
			continue;
		// Bodies that took much more impulse than their weight needs were fought over by their
		// contacts: damp them so that a pile does not jitter.
		float fScale = pBody->fScale;
		float q = pBody->v3Velocity.Length() / fScale + 0.02f * fScale + 0.5f * pBody->v3AngularVelocity.Length();
		float fExcess = pBody->fImpulseSum - G * fDt * pBody->fMass;
		float x = fExcess / (q * pBody->fMass) - 0.5f;
		if (x > 0.0f)
		{
			if (x > 10.0f)
				x = 10.0f;
			pBody->v3Velocity *= std::exp(-1.5f * x * fDt);
			pBody->v3AngularVelocity *= std::exp(-1.75f * x * fDt);
		}
	}
	if (bLastPass)
		CorrectGroupJoints(group);
}

void Physics::CorrectGroupJoints(CollisionGroup& group)
{
	bool bAnyJoint = false;
	for (CollisionGroupNode* pNode = group.pObjectList; pNode && !bAnyJoint; pNode = pNode->pNext)
		bAnyJoint = pNode->pDynamicObject->pJointList || pNode->pDynamicObject->pJointRefList;
	if (!bAnyJoint || !pCollisionGroupMgr)
		return;
	JointCollector joints(pCollisionGroupMgr->GetJointScratch(), pCollisionGroupMgr->GetJointScratchCapacity());

	// Seeds: joints that hold on to something the correction cannot move, and joints to bodies
	// outside the group (those bodies are not moved by this group's solve).
	for (CollisionGroupNode* pNode = group.pObjectList; pNode; pNode = pNode->pNext)
	{
		DynamicObject* pBody = pNode->pDynamicObject;
		for (PhysicsJoint* pJoint = pBody->pJointList; pJoint; pJoint = pJoint->pNext)
		{
			if (pJoint->nFlags & PhysicsJoint::k_nBroken)
				continue;
			pJoint->nFlags &= ~PhysicsJoint::k_nCollected;
			bool bBothFree = MovableForJoint(pJoint->pDynamicObjectB, DynamicObject::k_nStatic | DynamicObject::k_nInfiniteMass)
				&& MovableForJoint(pJoint->pDynamicObjectA, DynamicObject::k_nInfiniteMass)
				&& !(pJoint->nFlags & PhysicsJoint::k_nFirstImmovable);
			if (bBothFree && !(pJoint->nFlags & PhysicsJoint::k_nSecondImmovable))
				continue;
			joints.Append(*pJoint, (pJoint->pDynamicObjectA->nFlags & DynamicObject::k_nInfiniteMass)
				|| (pJoint->nFlags & PhysicsJoint::k_nFirstImmovable));
		}
		for (PhysicsJointRef* pRef = pBody->pJointRefList; pRef; pRef = pRef->pNext)
		{
			PhysicsJoint* pJoint = pRef->pJoint;
			if (!pJoint || InGroup(pJoint->pDynamicObjectA, group))
				continue;
			pJoint->nFlags &= ~PhysicsJoint::k_nCollected;
			joints.Append(*pJoint, false);
		}
	}
	joints.Grow(0);
	// Chains of joints that nothing fixed holds: each starts where the group first meets it.
	for (CollisionGroupNode* pNode = group.pObjectList; pNode; pNode = pNode->pNext)
	{
		for (PhysicsJoint* pJoint = pNode->pDynamicObject->pJointList; pJoint; pJoint = pJoint->pNext)
		{
			if (pJoint->nFlags & (PhysicsJoint::k_nCollected | PhysicsJoint::k_nBroken) || joints.nCount >= joints.nRoom)
				continue;
			int nStart = joints.nCount;
			joints.ppJoints[joints.nCount++] = pJoint;
			pJoint->nFlags |= PhysicsJoint::k_nCollected;
			joints.Grow(nStart);
		}
	}

	// Alternating sweeps with growing weight spread the correction along chains instead of
	// letting the last joint of a sweep win.
	static constexpr float k_afWeights[9] = {0.0f, 0.25f, 0.25f, 0.5f, 0.5f, 0.75f, 0.75f, 1.0f, 1.0f};
	for (int nSweep = 0; nSweep < 9; ++nSweep)
	{
		bool bForward = (nSweep & 1) == 0;
		for (int i = 0; i < joints.nCount; ++i)
			PostConstrainJoint(*joints.ppJoints[bForward ? i : joints.nCount - 1 - i], bForward, k_afWeights[nSweep]);
	}
}

}
