/*
 * Tests the physics world by driving its open state directly: settings, flags, the moving list,
 * collision pairs and the broad phase. The fixture builds one world per test and points the wake
 * and rest callbacks at a shared log, so a test changes something and then reads both the world
 * and the log. Set-up is lazy: a new world is not yet set up, and the first body added builds the
 * pools and broad phase from the current settings. Later changes need k_nSettingsChanged and a
 * call to SetupSimulation. Only one world can exist at a time, so it must be finalised and deleted
 * before another is made.
 */
#include "engine/Physics.h"

#include <utility>
#include <vector>

#include "engine/CollisionGroupMgr.h"
#include "engine/CollisionObjectCachedPolyData.h"
#include "engine/CollisionOctree.h"
#include "engine/Optimized.h"
#include "engine/PhysicsSolver.h"
#include "support/EngineTestFixture.h"
#include "WorldTestSupport.h"

namespace
{

// Receives the callbacks in call order. The body pointers are plain and hold no reference, so they
// are good for comparing while the test still holds the bodies.
struct CallbackLog
{
	std::vector<VL::DynamicObject*> woken;
	std::vector<VL::DynamicObject*> atRest;
};

// The user pointer must be the CallbackLog registered in pWokenUserData, since the cast is
// unchecked.
void OnWoken(VL::DynamicObject* pBody, void* pUser)
{
	static_cast<CallbackLog*>(pUser)->woken.push_back(pBody);
}

void OnAtRest(VL::DynamicObject* pBody, void* pUser)
{
	static_cast<CallbackLog*>(pUser)->atRest.push_back(pBody);
}

// Owns the world and one reference to each body made through AddBody. Tests may tear the world
// down early if they set pWorld to null afterwards.
class PhysicsTest : public EngineTestFixture
{
protected:
	PhysicsTest()
	{
		pWorld = new VL::Physics();
		pWorld->pfnWokenCallBack = OnWoken;
		pWorld->pWokenUserData = &log;
		pWorld->pfnAtRestCallBack = OnAtRest;
		pWorld->pAtRestUserData = &log;
	}
	~PhysicsTest() override
	{
		// Drops the test's references first. Bodies still in the world stay alive on the world's
		// own reference until Finalise.
		for (VL::DynamicObject* pBody : bodies)
			pBody->Release();
		// Null when the test has already finalised and deleted the world itself.
		if (pWorld)
		{
			pWorld->Finalise();
			delete pWorld;
		}
	}

	// A body in the world (moving or not), still held by the test.
	VL::DynamicObject* AddBody(VL::Vec3 const& v3Position, bool bMoving)
	{
		VL::DynamicObject* pBody = MakeSphereBody({VL::Vec3(0.0f, 0.0f, 0.0f)});
		VL::MFrame frame;
		frame.v3Translation = v3Position;
		// The frame is set before the body is added, so it enters the world at v3Position and not
		// at the origin.
		pBody->SetFrame(frame);
		pWorld->AddDynamicObject(pBody, bMoving);
		// Keeps the creation reference, so tests can still read the body after it has left the
		// world. The destructor releases it.
		bodies.push_back(pBody);
		return pBody;
	}

	VL::Physics* pWorld = nullptr;
	CallbackLog log;
	std::vector<VL::DynamicObject*> bodies;
};

// Pins the state straight after construction, before any set-up has run. The last check relies on
// a new expression giving null while a world exists: the constructor is then not run and the first
// world stays registered.
TEST_F(PhysicsTest, ConstructionGivesTheEngineDefaults)
{
	EXPECT_EQ(VL::Physics::s_pPhysics, pWorld);
	EXPECT_EQ(pWorld->v3Gravity, VL::Vec3(0.0f, -9.81f, 0.0f));
	EXPECT_FLOAT_EQ(pWorld->fGravityMagnitude, 9.81f);
	EXPECT_FLOAT_EQ(VL::g_fMinFrictionImpulseMult, 9.81f * 0.00001f);
	// Masked comparison: both bits must be set, whatever the other flags hold.
	EXPECT_EQ(pWorld->nFlags & 0x480000u, 0x480000u);
	EXPECT_EQ(pWorld->nFlags & VL::Physics::k_nSetUp, 0u);
	EXPECT_EQ(pWorld->pGlobals->pPhysics, pWorld);
	EXPECT_EQ(pWorld->pGlobals->nPass, -1);
	ASSERT_NE(pWorld->pPolygonCache, nullptr);
	EXPECT_EQ(pWorld->pPolygonCache->GetType(), VL::CollisionObject::eTypeCachedPolyData);
	EXPECT_EQ(pWorld->pPolygonCache->GetCapacityBytes(), 8192);
	EXPECT_EQ(pWorld->surfaceAttributeList.GetCount(), 0);
	EXPECT_EQ(pWorld->surfaceAttributeList.GetCapacity(), 8);
	// Entry 0 can be read although the count is zero, and gives the default attribute with
	// restitution 0.5.
	EXPECT_EQ(pWorld->surfaceAttributeList[0].fRestitution, 0.5f);
	ASSERT_NE(pWorld->pWorldObject, nullptr);
	EXPECT_EQ(pWorld->pWorldObject->nFlags, 0x2000u | 0x1000u | 0x100u | 0x20u | 0x20000u);
	EXPECT_EQ(pWorld->pWorldObject->bInWorld, 1);
	EXPECT_EQ(pWorld->pWorldObject->pGlobals, pWorld->pGlobals);
	EXPECT_EQ(pWorld->pDynamicObjectList, nullptr);
	EXPECT_EQ(pWorld->settings.nMaxMatrixCollisions, 128);
	EXPECT_EQ(pWorld->settings.v3WorldHalfExtent, VL::Vec3(1000.0f, 1000.0f, 1000.0f));
	EXPECT_EQ(pWorld->pfnDoCollision, &VL::Optimized::DoCollision);
	EXPECT_EQ(pWorld->pfnDoCollisionPropagated, &VL::Optimized::DoCollisionPropagated);
	EXPECT_EQ(pWorld->pfnDoFriction, &VL::Optimized::DoFriction);
	EXPECT_EQ(pWorld->pfnDoFrictionPropagated, &VL::Optimized::DoFrictionPropagated);
	EXPECT_EQ(pWorld->pfnCalculateSeparatingSpeed, &VL::Optimized::CalculateSeparatingSpeed);
	// Only one world at a time.
	EXPECT_EQ(new VL::Physics(), nullptr);
}

TEST_F(PhysicsTest, SetupAppliesTheGameSettings)
{
	ApplyGameSettings(*pWorld);
	pWorld->SetupSimulation();
	// Masking both flags and expecting just one proves two things at once: set-up was recorded and
	// the pending change was cleared.
	EXPECT_EQ(pWorld->nFlags & (VL::Physics::k_nSettingsChanged | VL::Physics::k_nSetUp), VL::Physics::k_nSetUp);
	VL::Globals const& g = *pWorld->pGlobals;
	EXPECT_EQ(g.nMaxCollisions, 4096);
	EXPECT_EQ(g.nMaxMovingObjects, 1024);
	EXPECT_EQ(g.nPropagationCapacity, 8192);
	EXPECT_EQ(g.nMaxMatrixCollisions, 128);
	// One more than the collision limit of 128.
	EXPECT_EQ(g.nMaxMatrixObjects, 129);
	EXPECT_EQ(pWorld->nMovingListSize, 1024);
	auto* pOctree = dynamic_cast<VL::CollisionOctree*>(pWorld->pSpaceDivision);
	ASSERT_NE(pOctree, nullptr);
	EXPECT_EQ(pOctree->GetDepth(), 12);
	ASSERT_NE(pWorld->pCollisionGroupMgr, nullptr);
	EXPECT_EQ(pWorld->pCollisionGroupMgr->CountFreeCollisions(), 4096);
	EXPECT_EQ(pWorld->pCollisionGroupMgr->CountFreePairs(), 8192);
	EXPECT_EQ(pWorld->pCollisionGroupMgr->nMaxGroupCollisions, 4096);
	ASSERT_NE(pWorld->pPhysicsSolver, nullptr);
	EXPECT_EQ(pWorld->pPhysicsSolver->nMaxRows, 128);
	ASSERT_NE(VL::PhysicsSolverHelperClasses::s_pAllocator, nullptr);
	// 72 NR + 114 N + 42 + 72 NR floats, N = NR + 6 NB.
	EXPECT_EQ(VL::PhysicsSolverHelperClasses::s_pAllocator->nCapacity, 72 * 128 + 114 * (128 + 6 * 129) + 42 + 72 * 128);

	// The game lowers the matrix limit after its first set-up: only the solver is rebuilt, and the
	// larger allocator stays.
	VL::CollisionGroupMgr* pMgr = pWorld->pCollisionGroupMgr;
	// The old pointers are kept so that the checks below can tell a kept object from a rebuilt
	// one.
	VL::SpaceDivision* pSpaceDivision = pWorld->pSpaceDivision;
	pWorld->settings.nMaxMatrixCollisions = 8;
	// Tells SetupSimulation that the settings no longer match what was built.
	pWorld->nFlags |= VL::Physics::k_nSettingsChanged;
	pWorld->SetupSimulation();
	EXPECT_EQ(pWorld->pGlobals->nMaxMatrixCollisions, 8);
	EXPECT_EQ(pWorld->pPhysicsSolver->nMaxRows, 8);
	EXPECT_EQ(pWorld->pCollisionGroupMgr, pMgr);
	EXPECT_EQ(pWorld->pSpaceDivision, pSpaceDivision);
	// Eight rows and nine objects would need just 8262 floats by the same formula, so an unchanged
	// capacity shows the allocator was not shrunk.
	EXPECT_EQ(VL::PhysicsSolverHelperClasses::s_pAllocator->nCapacity, 72 * 128 + 114 * (128 + 6 * 129) + 42 + 72 * 128);
}

// Runs a whole world life: set-up, a static ground, a hundred moving bodies, then Finalise and
// delete inside the test, so that the state after each of the two can be checked.
TEST_F(PhysicsTest, LifecycleWithParkAndHundredBodiesFreesEverything)
{
	pWorld->SetGravity(VL::Vec3(0.0f, -70.35487f, 0.0f));
	ApplyGameSettings(*pWorld);
	pWorld->SetupSimulation();
	VL::StaticObject* pGround = MakeGround();
	pWorld->AddStaticObject(pGround);
	// The world took its own reference in AddStaticObject, so pGround can still be read below.
	pGround->Release();
	EXPECT_EQ(pGround->bInWorld, 1);
	EXPECT_EQ(pGround->pDynamicObject->bInWorld, 1);
	// The ground's body is in the world but takes no slot in the moving list.
	EXPECT_EQ(pGround->pDynamicObject->pMovingListEntry, nullptr);
	for (int i = 0; i < 100; ++i)
	{
		VL::DynamicObject* pBody = MakeSphereBody({VL::Vec3(0.0f, 0.0f, 0.2f), VL::Vec3(0.3f, 0.1f, -0.2f)}, 0.1f);
		VL::MFrame frame;
		// Lays the bodies on a 10 by 10 grid with a spacing of 3. For example, i = 47 gives x = 7
		// * 3 = 21 and z = 4 * 3 = 12.
		frame.v3Translation = VL::Vec3(float(i % 10) * 3.0f, 1.0f, float(i / 10) * 3.0f);
		pBody->SetFrame(frame);
		pWorld->AddDynamicObject(pBody, true);
		pBody->Release();
	}
	EXPECT_EQ(pWorld->GetNumMovingObjects(), 100);
	// Adding a body as moving fires the woken callback once, even though it was never at rest in
	// this world.
	EXPECT_EQ(log.woken.size(), 100u);
	pWorld->Finalise();
	// Finalise clears the flags and globals but leaves the object itself, so it can be inspected
	// until the delete.
	EXPECT_EQ(pWorld->nFlags, 0u);
	EXPECT_EQ(pWorld->pGlobals, nullptr);
	delete pWorld;
	// Keeps the fixture's destructor from finalising and deleting the world a second time.
	pWorld = nullptr;
	EXPECT_EQ(VL::Physics::s_pPhysics, nullptr);
}

struct BroadPhaseCase
{
	int nType;
	int nMemory;
};

// Does not derive from PhysicsTest, because the settings must be in place before the first body
// triggers set-up. Each case therefore makes and destroys its own world.
class PhysicsBroadPhase : public EngineTestFixtureT<::testing::TestWithParam<BroadPhaseCase>> {};

// An unknown type or a budget too small for one node still gives a broad phase that finds bodies.
TEST_P(PhysicsBroadPhase, FallsBackToAWorkingOctree)
{
	auto* pWorld = new VL::Physics();
	pWorld->settings.nSpaceDivisionType = GetParam().nType;
	pWorld->settings.nSpaceDivisionMemory = GetParam().nMemory;
	VL::DynamicObject* pBody = MakeSphereBody({VL::Vec3(0, 0, 0)});
	pWorld->AddDynamicObject(pBody, true);
	auto* pOctree = dynamic_cast<VL::CollisionOctree*>(pWorld->pSpaceDivision);
	ASSERT_NE(pOctree, nullptr);
	ASSERT_NE(pOctree->GetRoot(), nullptr);
	int nFound = 0;
	// The lambda captures nothing, so it can pass as a plain function pointer. The count travels
	// through the user pointer instead.
	pOctree->ForAllIntersections(pBody->worldAABB, [](VL::SpaceDivisionObject&, void* p) { ++*static_cast<int*>(p); }, &nFound);
	EXPECT_EQ(nFound, 1);
	pBody->Release();
	pWorld->Finalise();
	delete pWorld;
}

// The first three cases vary the type under one budget. The last three keep type 0 and vary the
// budget, including zero and a negative value.
INSTANTIATE_TEST_SUITE_P(Settings, PhysicsBroadPhase, ::testing::Values(
	BroadPhaseCase{0, 262144}, BroadPhaseCase{5, 262144}, BroadPhaseCase{-1, 262144},
	BroadPhaseCase{0, 0}, BroadPhaseCase{0, 91}, BroadPhaseCase{0, -100}));

// The body never gets a collision object, so the add must leave both the body and the world's list
// untouched. The final Release drops the creation reference.
TEST_F(PhysicsTest, BodyWithoutShapeIsRefused)
{
	auto* pBody = new VL::DynamicObject();
	pWorld->AddDynamicObject(pBody, true);
	EXPECT_EQ(pBody->bInWorld, 0);
	EXPECT_EQ(pWorld->pDynamicObjectList, nullptr);
	pBody->Release();
}

// Fills a moving list of two, then asks for room for a third body. Among bodies flagged as
// resting, the one with the largest impulse sum gives up its slot: B with 3 goes before A with 1.
TEST_F(PhysicsTest, MakingRoomPutsTheMostImpulseLadenRestingBodyToRest)
{
	// Needs no changed flag, because the first AddBody below performs the initial set-up.
	pWorld->settings.nMaxMovingObjects = 2;
	VL::DynamicObject* pA = AddBody(VL::Vec3(0, 5, 0), true);
	VL::DynamicObject* pB = AddBody(VL::Vec3(5, 5, 0), true);
	VL::DynamicObject* pC = AddBody(VL::Vec3(10, 5, 0), false);
	// Drops whatever was logged while the bodies were added, so that the later count covers the
	// eviction alone.
	log.atRest.clear();
	pA->nFlags |= VL::DynamicObject::k_nResting;
	pB->nFlags |= VL::DynamicObject::k_nResting;
	pA->fImpulseSum = 1.0f;
	pB->fImpulseSum = 3.0f;

	// Without making room the body stays out.
	pWorld->AddDynamicObjectToMovingList(pC, 0);
	EXPECT_EQ(pC->pMovingListEntry, nullptr);
	EXPECT_TRUE(log.atRest.empty());

	pWorld->AddDynamicObjectToMovingList(pC, 1);
	EXPECT_EQ(pB->pMovingListEntry, nullptr);
	// Under the mask 0x2003 a body at rest reads 0x2002 and a moving one reads 0x1. The same
	// pattern is checked in the tests below.
	EXPECT_EQ(pB->nFlags & 0x2003u, 0x2002u);
	ASSERT_NE(pC->pMovingListEntry, nullptr);
	EXPECT_EQ(pC->nFlags & 0x2003u, 0x1u);
	ASSERT_EQ(log.atRest.size(), 1u);
	EXPECT_EQ(log.atRest[0], pB);
	EXPECT_EQ(log.woken.back(), pC);
	// The moving list keeps the order bodies started moving.
	EXPECT_EQ(pWorld->GetMovingList()->pDynamicObject, pA);
	// C is appended behind A and does not take over B's place at a fixed position.
	EXPECT_EQ(pWorld->GetMovingList()->pNext->pDynamicObject, pC);
}

// Covers the second choice when no body is resting: a moving body qualifies if it has a contact,
// and without one the request fails even though making room was allowed.
TEST_F(PhysicsTest, MakingRoomFallsBackToTheSlowestBodyInContact)
{
	pWorld->settings.nMaxMovingObjects = 2;
	VL::DynamicObject* pA = AddBody(VL::Vec3(0, 5, 0), true);
	VL::DynamicObject* pB = AddBody(VL::Vec3(5, 5, 0), true);
	VL::DynamicObject* pC = AddBody(VL::Vec3(10, 5, 0), false);
	VL::DynamicObject* pD = AddBody(VL::Vec3(15, 5, 0), false);
	// A is the slower body, so choosing by speed alone would evict A.
	pA->v3Velocity = VL::Vec3(0.1f, 0, 0);
	pB->v3Velocity = VL::Vec3(0.2f, 0, 0);

	// No resting body and no contact: nobody qualifies, the body stays out.
	pWorld->AddDynamicObjectToMovingList(pD, 1);
	EXPECT_EQ(pD->pMovingListEntry, nullptr);

	// Give B a contact: though faster than A, it is the only candidate.
	VL::DynamicObjectPair* pPair = pB->GetPair(pC, true);
	ASSERT_NE(pPair, nullptr);
	// Takes the contact from the manager's pool and links it by hand. ppPrevNext holds the address
	// of the pointer that leads to this contact, here the list head, so it can be unlinked without
	// a search.
	VL::Collision* pContact = pWorld->pCollisionGroupMgr->AllocateCollision();
	pContact->pNext = nullptr;
	pContact->ppPrevNext = &pPair->pCollisionList;
	pPair->pCollisionList = pContact;
	pWorld->AddDynamicObjectToMovingList(pD, 1);
	EXPECT_EQ(pB->pMovingListEntry, nullptr);
	EXPECT_NE(pD->pMovingListEntry, nullptr);
	// A keeps its slot despite being slower, since it has no contact.
	EXPECT_NE(pA->pMovingListEntry, nullptr);
}

// Compares pointers from before and after the second set-up. The manager, the solver and A's
// moving entry must be the same objects, while the broad phase takes the new extent and is filled
// again.
TEST_F(PhysicsTest, ChangingOnlyTheWorldBoxRebuildsOnlyTheBroadPhase)
{
	VL::DynamicObject* pA = AddBody(VL::Vec3(0, 5, 0), true);
	VL::DynamicObject* pB = AddBody(VL::Vec3(3, 5, 0), false);
	VL::CollisionGroupMgr* pMgr = pWorld->pCollisionGroupMgr;
	VL::PhysicsSolver* pSolver = pWorld->pPhysicsSolver;
	VL::MovingListEntry* pEntry = pA->pMovingListEntry;
	log.atRest.clear();

	pWorld->settings.v3WorldHalfExtent = VL::Vec3(200.0f, 200.0f, 200.0f);
	pWorld->nFlags |= VL::Physics::k_nSettingsChanged;
	pWorld->SetupSimulation();
	auto* pOctree = dynamic_cast<VL::CollisionOctree*>(pWorld->pSpaceDivision);
	ASSERT_NE(pOctree, nullptr);
	EXPECT_EQ(pOctree->GetHalfExtent().x, 200.0f);
	EXPECT_EQ(pWorld->pCollisionGroupMgr, pMgr);
	EXPECT_EQ(pWorld->pPhysicsSolver, pSolver);
	EXPECT_EQ(pA->pMovingListEntry, pEntry);
	// Nobody may be put to rest along the way, as the moving list did not need rebuilding.
	EXPECT_TRUE(log.atRest.empty());
	// Both bodies are in the new broad phase.
	std::vector<VL::DynamicObject*> found;
	// The box is given as centre and half extent, so it spans x from -1.5 to 4.5 and covers A at 0
	// and B at 3.
	pOctree->ForAllIntersections(VL::AABB(VL::Vec3(1.5f, 5.0f, 0.0f), VL::Vec3(3.0f, 1.0f, 1.0f)),
		[](VL::SpaceDivisionObject& o, void* p) { static_cast<std::vector<VL::DynamicObject*>*>(p)->push_back(static_cast<VL::DynamicObject*>(&o)); },
		&found);
	EXPECT_EQ(found.size(), 2u);
	// A body that is not moving must be linked into the new tree as well.
	EXPECT_NE(pB->ppSpaceDivisionLinkBack, nullptr);
}

// Resizing the moving list must carry A and C over into it, while B, which was not moving, must
// not start to move.
TEST_F(PhysicsTest, ChangingThePoolSizeKeepsMovingBodiesMoving)
{
	VL::DynamicObject* pA = AddBody(VL::Vec3(0, 5, 0), true);
	VL::DynamicObject* pB = AddBody(VL::Vec3(3, 5, 0), false);
	VL::DynamicObject* pC = AddBody(VL::Vec3(6, 5, 0), true);
	log.atRest.clear();

	pWorld->settings.nMaxMovingObjects = 16;
	pWorld->nFlags |= VL::Physics::k_nSettingsChanged;
	pWorld->SetupSimulation();
	EXPECT_EQ(pWorld->nMovingListSize, 16);
	EXPECT_EQ(pWorld->pGlobals->nMaxMovingObjects, 16);
	ASSERT_NE(pA->pMovingListEntry, nullptr);
	ASSERT_NE(pC->pMovingListEntry, nullptr);
	// The entry must point back at its body, so that the two directions of the link agree after
	// the resize.
	EXPECT_EQ(pA->pMovingListEntry->pDynamicObject, pA);
	EXPECT_EQ(pA->nFlags & 0x2003u, 0x1u);
	EXPECT_EQ(pB->pMovingListEntry, nullptr);
	EXPECT_EQ(pB->nFlags & 0x2003u, 0x2002u);
	// The resize reports B at rest although it was not moving before. A and C must not appear in
	// the log.
	ASSERT_EQ(log.atRest.size(), 1u);
	EXPECT_EQ(log.atRest[0], pB);
	EXPECT_EQ(pWorld->GetNumMovingObjects(), 2);
}

// Follows one body from moving to rest and back, then checks that a static body cannot be woken.
TEST_F(PhysicsTest, RestAndWakeSwitchTheMotionState)
{
	VL::DynamicObject* pA = AddBody(VL::Vec3(0, 5, 0), true);
	pA->v3Velocity = VL::Vec3(1, 2, 3);
	pA->fRestTime = 0.5f;
	pWorld->SetDynamicObjectAtRest(pA);
	EXPECT_EQ(pA->v3Velocity, VL::Vec3(0, 0, 0));
	// The next frame must equal the current one, so no leftover motion is applied to a body at
	// rest.
	EXPECT_EQ(pA->frameNext, pA->frame);
	EXPECT_EQ(pA->nFlags & 0x2003u, 0x2002u);
	EXPECT_EQ(pWorld->GetNumMovingObjects(), 0);
	// Not moving: nothing happens a second time.
	pWorld->SetDynamicObjectAtRest(pA);
	// Still one entry after two calls: the second one fires no callback.
	EXPECT_EQ(log.atRest.size(), 1u);

	pA->nFlags |= VL::DynamicObject::k_nFrozen;
	pWorld->AddDynamicObjectToMovingList(pA, 0);
	// The wider mask also covers 0x400, so reading 0x1 shows that waking cleared that bit along
	// with the rest bits.
	EXPECT_EQ(pA->nFlags & (0x2003u | 0x400u), 0x1u);
	EXPECT_EQ(pA->fRestTime, 0.0f);

	// A static body never moves.
	VL::StaticObject* pGround = MakeGround();
	pWorld->AddStaticObject(pGround);
	// Passing 1 permits making room, so a full list cannot be the reason for the refusal.
	pWorld->AddDynamicObjectToMovingList(pGround->pDynamicObject, 1);
	EXPECT_EQ(pGround->pDynamicObject->pMovingListEntry, nullptr);
	pGround->Release();
}

// While k_nReporting is set, removal only queues the body and takes a reference for the queue. The
// test raises the flag by hand, then undoes the queueing itself and removes the body for real.
TEST_F(PhysicsTest, RemovalIsDeferredWhileContactsAreReported)
{
	VL::DynamicObject* pA = AddBody(VL::Vec3(0, 5, 0), true);
	pWorld->nFlags |= VL::Physics::k_nReporting;
	pWorld->RemoveDynamicObject(pA);
	// The repeated call must not queue the body again. The null next pointer and the reference
	// count of 3 below show that it did not.
	pWorld->RemoveDynamicObject(pA);
	EXPECT_EQ(pA->bInWorld, 1);
	EXPECT_EQ(pWorld->pRemoveList, pA);
	EXPECT_EQ(pA->pNextInList, nullptr);
	EXPECT_NE(pA->nFlags & VL::DynamicObject::k_nInStepList, 0u);
	EXPECT_EQ(pA->GetRefCount(), 3);   // the test, the world, the pending removal
	pWorld->nFlags &= ~VL::Physics::k_nReporting;
	// Empties the queue by hand. The flag on the body has to go too, as it marks the body as
	// queued.
	pWorld->pRemoveList = nullptr;
	pA->nFlags &= ~VL::DynamicObject::k_nInStepList;
	pWorld->RemoveDynamicObject(pA);
	// Gives back the queue's reference. The fixture still holds its own, so pA can be read below.
	pA->Release();
	EXPECT_EQ(pA->bInWorld, 0);
	EXPECT_EQ(pA->pGlobals, nullptr);
	EXPECT_EQ(pWorld->GetNumMovingObjects(), 0);
}

// Lives outside the object because the result is read after the object is destroyed.
bool g_bStaticDestroyedOutOfWorld = false;

struct WatchedStatic : VL::StaticObject
{
	// Runs before the base class destructor, so bInWorld still holds what the world left there.
	~WatchedStatic() override { g_bStaticDestroyedOutOfWorld = bInWorld == 0; }
};

TEST_F(PhysicsTest, RemovingAStaticObjectHeldOnlyByTheWorldDestroysIt)
{
	VL::StaticObject* pGround = MakeGround();
	auto* pWatched = new WatchedStatic();
	// The watched object must take hold of the body before pGround is released on the next line.
	pWatched->SetDynamicObject(pGround->pDynamicObject);
	pGround->Release();
	pWorld->AddStaticObject(pWatched);
	pWatched->Release();
	// Reset just before the removal, so a true value can come only from the destruction that the
	// removal causes.
	g_bStaticDestroyedOutOfWorld = false;
	pWorld->RemoveStaticObject(pWatched);
	EXPECT_TRUE(g_bStaticDestroyedOutOfWorld);
	EXPECT_EQ(pWorld->GetStaticObjectList(), nullptr);
	EXPECT_EQ(pWorld->GetDynamicObjectList(), nullptr);
}

// A valid index gives the appended attribute. An index below zero or past the end, or a body like
// the sphere here, gives the default with friction 1 and restitution 0.5.
TEST_F(PhysicsTest, SurfaceAttributesFallBackToTheDefault)
{
	VL::StaticObject* pGround = MakeGround();
	pWorld->AddStaticObject(pGround);
	VL::SurfaceAttribute& icy = pWorld->surfaceAttributeList.Append();
	icy.fFriction = 0.1f;
	VL::DynamicObject* pMeshBody = pGround->pDynamicObject;
	EXPECT_EQ(pWorld->GetSurfaceAttribute(pMeshBody, 0).fFriction, 0.1f);
	EXPECT_EQ(pWorld->GetSurfaceAttribute(pMeshBody, -1).fFriction, 1.0f);
	// The list holds one entry, so index 1 is the first one past the end.
	EXPECT_EQ(pWorld->GetSurfaceAttribute(pMeshBody, 1).fRestitution, 0.5f);
	VL::DynamicObject* pBody = AddBody(VL::Vec3(0, 5, 0), true);
	// Index 0 is valid in the list, yet the sphere body gets the default where the ground's body
	// got 0.1.
	EXPECT_EQ(pWorld->GetSurfaceAttribute(pBody, 0).fFriction, 1.0f);
	pGround->Release();
}

TEST_F(PhysicsTest, ContactPressurePutsTheBusiestRestingBodyToSleep)
{
	// Chosen so that eight contacts are too many but four are not, which makes the sleeping stop
	// after one body.
	pWorld->settings.nMaxCollisions = 70;
	VL::DynamicObject* pA = AddBody(VL::Vec3(0, 5, 0), true);
	VL::DynamicObject* pB = AddBody(VL::Vec3(3, 5, 0), true);
	VL::StaticObject* pGround = MakeGround();
	pWorld->AddStaticObject(pGround);
	VL::DynamicObject* pMeshBody = pGround->pDynamicObject;
	VL::CollisionGroupMgr& mgr = *pWorld->pCollisionGroupMgr;
	for (VL::DynamicObject* pBody : {pA, pB})
	{
		VL::DynamicObjectPair* pPair = pBody->GetPair(pMeshBody, true);
		for (int i = 0; i < 4; ++i)
		{
			VL::Collision* pContact = mgr.AllocateCollision();
			// Inserts at the head of the list. The old head's back link must then point at the new
			// contact's pNext, or a later unlink would write to the wrong pointer.
			pContact->pNext = pPair->pCollisionList;
			pContact->ppPrevNext = &pPair->pCollisionList;
			if (pPair->pCollisionList)
				pPair->pCollisionList->ppPrevNext = &pContact->pNext;
			pPair->pCollisionList = pContact;
		}
		pBody->nFlags |= VL::DynamicObject::k_nResting;
	}
	// A has the larger impulse sum, which makes it the first to go.
	pA->fImpulseSum = 5.0f;
	pB->fImpulseSum = 2.0f;
	EXPECT_EQ(mgr.nNumCollisionsInUse, 8);
	// 8 + 64 > 70: A goes first and gives back its 4 contacts; then 4 + 64 <= 70.
	pWorld->PutObjectsToSleepIfToManyCollisions();
	EXPECT_EQ(pA->nFlags & 0x2002u, 0x2002u);
	EXPECT_EQ(pB->nFlags & 0x2u, 0u);
	EXPECT_EQ(mgr.nNumCollisionsInUse, 4);
	pGround->Release();
}


// A body woken in the middle of a step may have pairs already placed in a collision group. They
// must leave the group, get k_nToTest back and join the pending queue again. The test builds such
// a group by hand, and at the end checks that waking outside a step does none of this.
TEST_F(PhysicsTest, WakingDuringAStepSendsGroupedPairsBackToBeTested)
{
	ApplyGameSettings(*pWorld);
	VL::StaticObject* pGround = MakeGround();
	pWorld->AddStaticObject(pGround);
	pGround->Release();
	VL::DynamicObject* pMeshBody = pGround->pDynamicObject;
	VL::DynamicObject* pA = AddBody(VL::Vec3(0, 0.4f, 0), false);
	VL::DynamicObject* pB = AddBody(VL::Vec3(0.8f, 0.4f, 0), true);
	VL::DynamicObject* pC = AddBody(VL::Vec3(10, 0.4f, 0), true);
	VL::DynamicObject* pD = AddBody(VL::Vec3(12, 0.4f, 0), true);
	VL::CollisionGroupMgr& mgr = *pWorld->pCollisionGroupMgr;

	// Two pairs of A in a group: one whose first body is the mesh, one whose first body is B.
	VL::DynamicObjectPair* pMeshPair = pMeshBody->GetPair(pA, true);
	VL::DynamicObjectPair* pBodyPair = pB->GetPair(pA, true);
	ASSERT_TRUE(pMeshPair && pBodyPair);
	VL::CollisionGroup* pGroup = mgr.CreateCollisionGroup(pB, nullptr);
	for (VL::DynamicObjectPair* pPair : {pMeshPair, pBodyPair})
	{
		// Must come before pNext and ppPrevNext are overwritten, since unlinking uses them to
		// repair the list the pair is leaving.
		mgr.UnlinkPair(*pPair);
		pPair->nFlags &= ~VL::DynamicObjectPair::k_nToTest;
		pPair->pCollisionGroup = pGroup;
		// Head insertion, so the group ends up as pBodyPair followed by pMeshPair.
		pPair->pNext = pGroup->pPairList;
		pPair->ppPrevNext = &pGroup->pPairList;
		if (pGroup->pPairList)
			pGroup->pPairList->ppPrevNext = &pPair->pNext;
		pGroup->pPairList = pPair;
	}
	// Another pair already waits, so that head and tail can be told apart.
	VL::DynamicObjectPair* pWaiting = pC->GetPair(pD, true);
	ASSERT_EQ(mgr.pPendingPairList, pWaiting);
	ASSERT_EQ(mgr.pPendingPairListTail, pWaiting);

	// Makes the world look as if it were inside a step. Outside one the value is -1, as after
	// construction, and it is put back right after the call.
	pWorld->pGlobals->nPass = 0;
	pWorld->AddDynamicObjectToMovingList(pA, 0);
	pWorld->pGlobals->nPass = -1;

	EXPECT_EQ(log.woken.back(), pA);
	// The group must not keep pointers to pairs that are now in the pending queue.
	EXPECT_EQ(pGroup->pPairList, nullptr);
	for (VL::DynamicObjectPair* pPair : {pMeshPair, pBodyPair})
	{
		EXPECT_EQ(pPair->pCollisionGroup, nullptr);
		EXPECT_EQ(pPair->nFlags & VL::DynamicObjectPair::k_nToTest, VL::DynamicObjectPair::k_nToTest);
	}
	// A mesh pair goes to the front of the queue, any other to the back.
	std::vector<VL::DynamicObjectPair*> pending;
	for (VL::DynamicObjectPair* p = mgr.pPendingPairList; p; p = p->pNext)
		pending.push_back(p);
	EXPECT_EQ(pending, (std::vector<VL::DynamicObjectPair*>{pMeshPair, pWaiting, pBodyPair}));
	// The tail pointer has to follow the append, or the next pair added at the back would be
	// linked in the wrong place.
	EXPECT_EQ(mgr.pPendingPairListTail, pBodyPair);

	// Outside a step waking leaves the pairs where they are.
	pWorld->SetDynamicObjectAtRest(pB);
	VL::DynamicObjectPair* pOther = pB->GetPair(pC, true);
	// Moves the pair out of the pending list, so a wrong return to it would show in the checks
	// below.
	mgr.ActivatePendingPair(*pOther);
	pWorld->AddDynamicObjectToMovingList(pB, 0);
	EXPECT_EQ(mgr.pActivePairList, pOther);
	EXPECT_EQ(pOther->nFlags & VL::DynamicObjectPair::k_nToTest, 0u);
}

// Globals, because the pair filter is called with the two bodies alone and has no user pointer.
VL::DynamicObject* s_pAllowedToCollide = nullptr;
std::vector<std::pair<VL::DynamicObject*, VL::DynamicObject*>> s_pairFilterCalls;

// Returning true lets the pair collide. Each call is recorded whatever the answer, so refused
// pairs can be checked too.
bool OnPairFilter(VL::DynamicObject* pFirst, VL::DynamicObject* pSecond)
{
	s_pairFilterCalls.emplace_back(pFirst, pSecond);
	return pFirst == s_pAllowedToCollide || pSecond == s_pAllowedToCollide;
}

// Checks the argument order of the filter and the effect of a refusal, by letting one sphere stand
// on the ground and the other fall through it.
TEST_F(PhysicsTest, PairFilterSeesTheHigherIdentifierFirstAndCanRefuseThePair)
{
	ApplyGameSettings(*pWorld);
	VL::StaticObject* pGround = MakeGround();
	pWorld->AddStaticObject(pGround);
	pGround->Release();
	VL::DynamicObject* pMeshBody = pGround->pDynamicObject;
	// One body above the ground's identifier and one below it, so the order shows either way.
	VL::DynamicObject* pKept = AddBody(VL::Vec3(0, 0.6f, 0), true);
	VL::DynamicObject* pRefused = AddBody(VL::Vec3(20, 0.6f, 0), true);
	// Overrides the identifiers after the bodies are added, so the expected order does not depend
	// on the order of creation.
	pKept->nID = pMeshBody->nID + 1000;
	pRefused->nID = pMeshBody->nID - 1;
	s_pAllowedToCollide = pKept;
	s_pairFilterCalls.clear();
	pWorld->pfnPairFilter = OnPairFilter;

	// Forty steps of 0.016 make 0.64 seconds. Under the default gravity of 9.81 a free fall covers
	// about 2.0, from 0.6 down to about -1.4, which is below the limit tested for the refused
	// body.
	for (int i = 0; i < 40; ++i)
		pWorld->Update(0.016f);
	pWorld->pfnPairFilter = nullptr;

	// Without this check the loop below would pass on an empty list.
	ASSERT_FALSE(s_pairFilterCalls.empty());
	bool bSawKept = false, bSawRefused = false;
	for (auto const& call : s_pairFilterCalls)
	{
		EXPECT_GT(call.first->nID, call.second->nID);
		// The kept body has the higher identifier and comes first. For the refused body the ground
		// has the higher one, so the ground comes first.
		bSawKept |= call.first == pKept && call.second == pMeshBody;
		bSawRefused |= call.first == pMeshBody && call.second == pRefused;
	}
	EXPECT_TRUE(bSawKept);
	EXPECT_TRUE(bSawRefused);
	// The refused body fell through the ground; the other stands on it.
	EXPECT_LT(pRefused->frame.v3Translation.y, -1.0f);
	EXPECT_GT(pKept->frame.v3Translation.y, 0.3f);
	// The recorded pointers would outlive the bodies, which the fixture releases after this.
	s_pairFilterCalls.clear();
}

}
