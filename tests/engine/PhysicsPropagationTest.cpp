/*
 * Checks how a contact group is solved layer by layer from the ground up, and when its bodies come
 * to rest. The world's solver kernels are replaced by wrappers that log each call and then run the
 * real kernel, so a test can check both the sequence of calls and the resulting velocities. Touch
 * builds pairs, contacts and groups by hand in place of collision detection, after which a test
 * calls one stage of the solver directly. The log is reached through a static pointer that is
 * valid only while a PropagationTest exists.
 */
#include "engine/Physics.h"

#include <vector>

#include "engine/CollisionGroup.h"
#include "engine/CollisionGroupMgr.h"
#include "engine/DynamicObject.h"
#include "engine/Optimized.h"
#include "engine/StaticObject.h"
#include "support/EngineTestFixture.h"
#include "WorldTestSupport.h"

namespace
{

// One logged kernel call. The scales that a kernel does not take are stored as 0, and bOtherFrozen
// is filled in for 'p' calls alone.
struct KernelCall
{
	char cKernel;   // 'c' DoCollision, 'p' DoCollisionPropagated, 'f' DoFrictionPropagated
	VL::Collision* pContact;
	float fScale;
	float fFrictionScale;
	bool bOtherFrozen;
};

// The kernels are plain function pointers without a context argument, so the wrappers find the
// current fixture's log here. They do not test for null, so no kernel may run outside a fixture's
// lifetime.
std::vector<KernelCall>* s_pCalls = nullptr;

// A missing body counts as not frozen.
bool Frozen(VL::DynamicObject const* pBody)
{
	return pBody && (pBody->nFlags & VL::DynamicObject::k_nFrozen);
}

// Logs first and then solves for real, so that velocities and flags develop as they would without
// the counting.
void CountDoCollision(float s, VL::Collision& c)
{
	s_pCalls->push_back({'c', &c, 0.0f, 0.0f, false});
	VL::Optimized::DoCollision(s, c);
}

void CountDoCollisionPropagated(float s, float fScale, float fFrictionScale, VL::Collision& c)
{
	// The frozen state is read now because it changes between sweeps; by the time the test looks
	// at the log, the flag may be cleared again.
	s_pCalls->push_back({'p', &c, fScale, fFrictionScale, Frozen(c.pDynamicObjectB)});
	VL::Optimized::DoCollisionPropagated(s, fScale, fFrictionScale, c);
}

void CountDoFrictionPropagated(float s, float fScale, VL::Collision& c)
{
	s_pCalls->push_back({'f', &c, fScale, 0.0f, false});
	VL::Optimized::DoFrictionPropagated(s, fScale, c);
}

// Groups built by hand, as the step's grouping would leave them, with the kernels counted.
class PropagationTest : public EngineTestFixture
{
protected:
	PropagationTest()
	{
		s_pCalls = &calls;
		pWorld = new VL::Physics();
		ApplyGameSettings(*pWorld);
		pWorld->SetupSimulation();
		// These tests never call Update, so the time step is set by hand.
		pWorld->pGlobals->fDt = 0.016f;
		pWorld->pfnDoCollision = CountDoCollision;
		pWorld->pfnDoCollisionPropagated = CountDoCollisionPropagated;
		pWorld->pfnDoFrictionPropagated = CountDoFrictionPropagated;
		pGround = MakeGround();
		pWorld->AddStaticObject(pGround);
	}
	~PropagationTest() override
	{
		// The world is finalised and deleted while the bodies are still referenced here. The log
		// pointer is cleared last, after anything that might still call a kernel.
		pWorld->Finalise();
		delete pWorld;
		for (VL::DynamicObject* pBody : bodies)
			pBody->Release();
		pGround->Release();
		s_pCalls = nullptr;
	}

	VL::DynamicObject* Ground() const { return pGround->pDynamicObject; }
	VL::CollisionGroupMgr& Mgr() const { return *pWorld->pCollisionGroupMgr; }

	// Despite the name, the body is a single sphere. Its centre is at fHeight above the ground
	// plane, and stacked bodies are placed one unit apart.
	VL::DynamicObject* AddBox(float fHeight)
	{
		VL::DynamicObject* pBody = MakeSphereBody({VL::Vec3(0.0f, 0.0f, 0.0f)});
		VL::MFrame frame;
		frame.v3Translation = VL::Vec3(0.0f, fHeight, 0.0f);
		pBody->SetFrame(frame);
		pWorld->AddDynamicObject(pBody, true);
		bodies.push_back(pBody);
		return pBody;
	}

	// A contact of pUpper resting on pLower (normal up), grouped as the step would group it.
	VL::Collision* Touch(VL::DynamicObject* pUpper, VL::DynamicObject* pLower, VL::Vec3 const& v3Normal = VL::Vec3(0, 1, 0),
		std::uint32_t nFlags = 0)
	{
		VL::DynamicObjectPair* pPair = Mgr().CreatePair(pUpper, pLower);
		VL::Collision* c = Mgr().AllocateCollision();
		c->pDynamicObjectA = pUpper;
		c->pDynamicObjectB = pLower;
		c->v3Normal = v3Normal;
		// Half a unit from the upper body's centre against the normal: for a body at height 0.5
		// with the normal up, the contact lies at y = 0.
		c->v3Position = pUpper->frame.v3Translation - v3Normal * 0.5f;
		c->fFriction = 0.4f;
		c->nFlags = nFlags | ((pLower->nFlags & VL::DynamicObject::k_nStatic) ? VL::k_nCollisionStillB : 0u);
		c->pNext = nullptr;
		// The back link points at the pointer that leads to this record, here the list head, so
		// the record can be unlinked without a search.
		c->ppPrevNext = &pPair->pCollisionList;
		pPair->pCollisionList = c;
		Mgr().ActivatePendingPair(*pPair);
		// The pair gets its group first, then leaves the list it is in and goes to the head of the
		// group's list. The old head's back link must be turned to the new pair, or unlinking it
		// later would write through the wrong pointer.
		VL::CollisionGroup* pGroup = Mgr().GroupForPair(*pPair);
		Mgr().UnlinkPair(*pPair);
		pPair->pCollisionGroup = pGroup;
		pPair->pNext = pGroup->pPairList;
		pPair->ppPrevNext = &pGroup->pPairList;
		if (pGroup->pPairList)
			pGroup->pPairList->ppPrevNext = &pPair->pNext;
		pGroup->pPairList = pPair;
		// Both counts must be current, because Lists sizes its buffers from them.
		++pGroup->nNumCollisions;
		pGroup->nNumObjects = pGroup->CountNodes();
		return c;
	}

	void Lists(VL::CollisionGroup& group, std::vector<VL::DynamicObject*>& bodyList, std::vector<VL::Collision*>& contactList)
	{
		// Each layer ends with a null and one more null ends the list, so n entries need at most
		// 2n + 1 slots. Three layers of one body take 3 + 3 + 1 = 7 out of 8.
		bodyList.assign(std::size_t(2 * group.nNumObjects + 2), nullptr);
		contactList.assign(std::size_t(2 * group.nNumCollisions + 2), nullptr);
		int nBodies = 0;
		int nContacts = 0;
		pWorld->CreatePropagationLists(pWorld->pGlobals->nPropagationCapacity, group, bodyList.data(), nBodies,
			contactList.data(), nContacts);
		// The returned counts include the null separators, so the expected lists in the tests
		// spell them out.
		bodyList.resize(std::size_t(nBodies));
		contactList.resize(std::size_t(nContacts));
	}

	int Count(char cKernel) const
	{
		int n = 0;
		for (KernelCall const& call : calls)
			n += call.cKernel == cKernel;
		return n;
	}

	std::vector<KernelCall> calls;
	VL::Physics* pWorld = nullptr;
	VL::StaticObject* pGround = nullptr;
	std::vector<VL::DynamicObject*> bodies;
};

// The first null closes the layer and the second closes the list. The ground is where the walk
// starts and is not listed itself.
TEST_F(PropagationTest, ABoxOnTheGroundIsOneLayer)
{
	VL::DynamicObject* pBox = AddBox(0.5f);
	VL::Collision* c = Touch(pBox, Ground());
	std::vector<VL::DynamicObject*> bodyList;
	std::vector<VL::Collision*> contactList;
	Lists(*pBox->pCollisionGroup, bodyList, contactList);
	EXPECT_EQ(bodyList, (std::vector<VL::DynamicObject*>{pBox, nullptr, nullptr}));
	EXPECT_EQ(contactList, (std::vector<VL::Collision*>{c, nullptr, nullptr}));
}

// The contacts are made out of order, top first, so the expected order can come only from walking
// up from the ground. The last contact joins the two separate groups into one.
TEST_F(PropagationTest, AStackIsLayeredFromTheGroundUp)
{
	VL::DynamicObject* pBottom = AddBox(0.5f);
	VL::DynamicObject* pMiddle = AddBox(1.5f);
	VL::DynamicObject* pTop = AddBox(2.5f);
	VL::Collision* cTop = Touch(pTop, pMiddle);
	VL::Collision* cGround = Touch(pBottom, Ground());
	VL::Collision* cMiddle = Touch(pMiddle, pBottom);
	ASSERT_EQ(pTop->pCollisionGroup, pBottom->pCollisionGroup);
	std::vector<VL::DynamicObject*> bodyList;
	std::vector<VL::Collision*> contactList;
	Lists(*pTop->pCollisionGroup, bodyList, contactList);
	EXPECT_EQ(bodyList, (std::vector<VL::DynamicObject*>{pBottom, nullptr, pMiddle, nullptr, pTop, nullptr, nullptr}));
	EXPECT_EQ(contactList, (std::vector<VL::Collision*>{cGround, nullptr, cMiddle, nullptr, cTop, nullptr, nullptr}));
}

// On pass 0 the contact gets six plain solves, then a single propagated one with scale 0.4 and
// full friction. The box arrives at speed 1 and has to end up stopped.
TEST_F(PropagationTest, FirstPassSolvesAGroundContactSixTimesThenOncePropagated)
{
	pWorld->pGlobals->nPass = 0;
	VL::DynamicObject* pBox = AddBox(0.5f);
	pBox->v3Velocity = VL::Vec3(0.0f, -1.0f, 0.0f);
	VL::Collision* c = Touch(pBox, Ground());
	VL::CollisionGroup& group = *pBox->pCollisionGroup;
	pWorld->SolveByPropagation(group);
	EXPECT_EQ(group.bPropagationOnly, 1);
	ASSERT_EQ(calls.size(), 7u);
	for (int i = 0; i < 6; ++i)
		EXPECT_EQ(calls[std::size_t(i)].cKernel, 'c');
	EXPECT_EQ(calls[6].cKernel, 'p');
	EXPECT_EQ(calls[6].pContact, c);
	EXPECT_EQ(calls[6].fScale, 0.4f);
	EXPECT_EQ(calls[6].fFrictionScale, 1.0f);
	EXPECT_NEAR(pBox->v3Velocity.y, 0.0f, 1e-5f);
	EXPECT_TRUE(pBox->nFlags & VL::DynamicObject::k_nFrozen) << "frozen from the end of its layer on";
	EXPECT_EQ(VL::g_fAngularFudge, 1.0f);
}

// The same visits as for a plain contact, but four solves in each: 6 * 4 = 24 plain and 1 * 4 = 4
// propagated.
TEST_F(PropagationTest, FirstPassSolvesAJointRowFourTimesPerVisit)
{
	pWorld->pGlobals->nPass = 0;
	VL::DynamicObject* pBox = AddBox(0.5f);
	Touch(pBox, Ground(), VL::Vec3(0, 1, 0), VL::k_nCollisionJointKind2 | VL::k_nCollisionJoint);
	pWorld->SolveByPropagation(*pBox->pCollisionGroup);
	EXPECT_EQ(Count('c'), 24);
	EXPECT_EQ(Count('p'), 4);
}

// Neither body has a contact with the ground, so there is no first layer. Both lists hold nothing
// but their closing null, and no kernel runs.
TEST_F(PropagationTest, FirstPassLeavesBodiesThatTouchOnlyEachOther)
{
	pWorld->pGlobals->nPass = 0;
	VL::DynamicObject* pA = AddBox(5.5f);
	VL::DynamicObject* pB = AddBox(4.5f);
	Touch(pA, pB);
	std::vector<VL::DynamicObject*> bodyList;
	std::vector<VL::Collision*> contactList;
	Lists(*pA->pCollisionGroup, bodyList, contactList);
	EXPECT_EQ(bodyList, (std::vector<VL::DynamicObject*>{nullptr}));
	EXPECT_EQ(contactList, (std::vector<VL::Collision*>{nullptr}));
	pWorld->SolveByPropagation(*pA->pCollisionGroup);
	EXPECT_TRUE(calls.empty());
}

TEST_F(PropagationTest, SecondPassSettlesOnlyContactsThatCarryWeight)
{
	pWorld->pGlobals->nPass = 1;
	VL::DynamicObject* pBox = AddBox(0.5f);
	pBox->v3Velocity = VL::Vec3(0.0f, -1.0f, 0.0f);
	VL::Collision* cFloor = Touch(pBox, Ground());
	// The normal is horizontal, so this contact cannot hold the box up, although it is with the
	// same ground body.
	VL::Collision* cWall = Touch(pBox, Ground(), VL::Vec3(1, 0, 0));
	VL::s_fPushOutFudge = 1.0f;
	pWorld->SolveByPropagation(*pBox->pCollisionGroup);
	// Two contacts in four sweeps, both up and down: 2 * 4 * 2 = 16.
	EXPECT_EQ(Count('c'), 16) << "two records, four sweeps each way";
	int nFloor = 0;
	for (KernelCall const& call : calls)
	{
		if (call.cKernel != 'p')
			continue;
		EXPECT_NE(call.pContact, cWall) << "a side contact carries no weight";
		// Bottom-up sweeps only: the ground cannot be moved by the top-down ones.
		EXPECT_EQ(call.pContact, cFloor);
		EXPECT_TRUE(call.bOtherFrozen);
		++nFloor;
	}
	EXPECT_EQ(nFloor, 3);
	EXPECT_EQ(VL::g_fAngularFudge, 1.0f);
	EXPECT_EQ(VL::s_fPushOutFudge, 1.0f);
	// Freezing is temporary on this pass, and the flags must be gone at the end, unlike on pass 0,
	// where the box stays frozen.
	EXPECT_FALSE(pBox->nFlags & VL::DynamicObject::k_nFrozen);
	EXPECT_FALSE(Ground()->nFlags & VL::DynamicObject::k_nFrozen);
}

// Two contacts with the same ground, of which one carries the friction flag. Both logged calls go
// to that one, and the plain contact is not solved again.
TEST_F(PropagationTest, TheSweepAfterAMatrixSolveRunsOnlyFrictionAndJointRows)
{
	pWorld->pGlobals->nPass = 1;
	VL::DynamicObject* pBox = AddBox(0.5f);
	VL::Collision* cHeld = Touch(pBox, Ground(), VL::Vec3(0, 1, 0), VL::k_nCollisionFrictionRows);
	Touch(pBox, Ground());
	pWorld->SweepAfterMatrixSolve(*pBox->pCollisionGroup);
	ASSERT_EQ(calls.size(), 2u);
	EXPECT_EQ(calls[0].cKernel, 'f');
	EXPECT_EQ(calls[0].pContact, cHeld);
	EXPECT_EQ(calls[0].fScale, 0.5f);
	EXPECT_EQ(calls[1].pContact, cHeld);
	EXPECT_TRUE(pBox->nFlags & VL::DynamicObject::k_nFrozen);
	// Still 0 here, while SolveByPropagation sets it to 1 on its group.
	EXPECT_EQ(pBox->pCollisionGroup->bPropagationOnly, 0);
}

// The first box has three sticking contacts and gains five times the usual rest time in one call.
// The second has one contact without the flag, which does not count as support, so it gains the
// plain amount.
TEST_F(PropagationTest, ThreeHoldingSupportsSettleABodyFiveTimesAsFast)
{
	VL::DynamicObject* pBox = AddBox(0.5f);
	for (int i = 0; i < 3; ++i)
		Touch(pBox, Ground(), VL::Vec3(0, 1, 0), VL::k_nCollisionSticking);
	VL::DynamicObject* pOther = AddBox(5.5f);
	Touch(pOther, Ground());
	pWorld->CheckRestConditions(0.016f, *pBox->pCollisionGroup);
	pWorld->CheckRestConditions(0.016f, *pOther->pCollisionGroup);
	EXPECT_EQ(pBox->nSupportCount, 3);
	EXPECT_FLOAT_EQ(pBox->fRestTime, 5.0f * pBox->fRestScale * 0.016f);
	EXPECT_EQ(pOther->nSupportCount, 0);
	EXPECT_FLOAT_EQ(pOther->fRestTime, pOther->fRestScale * 0.016f);
}

TEST_F(PropagationTest, AStillBodyIsStoppedButItsGroupRestsOnlyWhenAllAreSlow)
{
	// With this option off, the outcome depends on the bodies' own motion and rest time.
	pWorld->nFlags &= ~VL::Physics::k_nSleepUnderPressure;
	VL::DynamicObject* pStill = AddBox(0.5f);
	VL::DynamicObject* pSlow = AddBox(1.5f);
	Touch(pStill, Ground());
	Touch(pSlow, pStill);
	// The lower body is given a long rest time and almost no speed, so it qualifies at once. The
	// upper one moves at 0.1 and merely starts to collect rest time.
	pStill->fRestTime = 1.0f;
	pStill->v3Velocity = VL::Vec3(0.001f, 0.0f, 0.0f);
	pSlow->v3Velocity = VL::Vec3(0.1f, 0.0f, 0.0f);
	pWorld->CheckRestConditions(0.016f, *pStill->pCollisionGroup);
	EXPECT_EQ(pStill->v3Velocity, VL::Vec3(0.0f, 0.0f, 0.0f));
	EXPECT_TRUE(pStill->nFlags & VL::DynamicObject::k_nResting);
	EXPECT_GT(pSlow->fRestTime, 0.0f);
	EXPECT_FALSE(pSlow->nFlags & VL::DynamicObject::k_nResting);
	// Resting belongs to a single body, whereas at rest needs the whole group, and the slow body
	// still holds it back.
	EXPECT_FALSE(pStill->nFlags & VL::DynamicObject::k_nAtRest);
	EXPECT_FALSE(pSlow->nFlags & VL::DynamicObject::k_nAtRest);
}

TEST_F(PropagationTest, AnUndampedSlowBodyKeepsItsVelocity)
{
	VL::DynamicObject* pBox = AddBox(0.5f);
	Touch(pBox, Ground());
	pBox->nFlags |= VL::DynamicObject::k_nNoDamping;
	pBox->fRestTime = 1.0f;
	// Slow by its speed, not still by its speed nor by its smoothed motion.
	pBox->v3Velocity = VL::Vec3(0.4f, 0.0f, 0.0f);
	pBox->v3SmoothedVelocity = VL::Vec3(0.01f, 0.0f, 0.0f);
	pWorld->CheckRestConditions(0.016f, *pBox->pCollisionGroup);
	EXPECT_EQ(pBox->v3Velocity, VL::Vec3(0.4f, 0.0f, 0.0f));
	EXPECT_FALSE(pBox->nFlags & VL::DynamicObject::k_nResting);
	// The same call is repeated with damping allowed, which shows that the flag was what kept the
	// velocity at 0.4 before.
	pBox->nFlags &= ~VL::DynamicObject::k_nNoDamping;
	pWorld->CheckRestConditions(0.016f, *pBox->pCollisionGroup);
	EXPECT_LT(pBox->v3Velocity.x, 0.4f);
}

}
