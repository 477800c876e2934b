/*
 * Exercises the collision group manager by driving it directly, with no simulation step, so each
 * test builds by hand the state a step would leave. The fixture owns a world and the test bodies,
 * and its helpers link contacts into pairs and pairs into groups. Pairs move between the manager's
 * pending list, its active list and a group's list, while contacts, nodes and groups are drawn
 * from fixed pools. The tests therefore check both where an object ended up and how many pool
 * entries are free. Order matters: a pair needs its contacts before a rebuild can keep it, and
 * bodies must be in the world before they are paired.
 */
#include "engine/CollisionGroupMgr.h"

#include <vector>

#include "engine/Collision.h"
#include "engine/PhysicsJoint.h"
#include "engine/RandFunc.h"
#include "support/EngineTestFixture.h"
#include "WorldTestSupport.h"

namespace
{

// Holds one reference to each body it makes, next to the one the world holds. Reference checks
// count from that base: 2 for a body outside a group, 3 for one inside.
class CollisionGroupTest : public EngineTestFixture
{
protected:
	CollisionGroupTest()
	{
		pWorld = new VL::Physics();
		ApplyGameSettings(*pWorld);
		pWorld->SetupSimulation();
		// Several tests depend on this limit of 8: a group with 8 contacts fits the matrix solver
		// and one with 9 does not. The flag and the second setup follow because the setting
		// changes after the world was already set up once.
		pWorld->settings.nMaxMatrixCollisions = 8;
		pWorld->nFlags |= VL::Physics::k_nSettingsChanged;
		pWorld->SetupSimulation();
		// Read after the last setup. A test that runs the setup again must fetch this pointer
		// again, as the pool exhaustion test does.
		pMgr = pWorld->pCollisionGroupMgr;
	}
	~CollisionGroupTest() override
	{
		// Gives back only the test's own references. This comes before the world is finalised and
		// deleted.
		for (VL::DynamicObject* pBody : bodies)
			pBody->Release();
		pWorld->Finalise();
		delete pWorld;
	}

	// The returned pointer is borrowed: the fixture's list keeps the reference and releases it at
	// the end. All bodies sit at the origin, since contacts are written by hand and positions play
	// no part.
	VL::DynamicObject* AddBody(bool bMoving, int nID)
	{
		VL::DynamicObject* pBody = MakeSphereBody({VL::Vec3(0, 0, 0)});
		pBody->nID = nID;
		pWorld->AddDynamicObject(pBody, bMoving);
		bodies.push_back(pBody);
		return pBody;
	}

	// Adds a chain of nPoints contact records to the pair, at height fY.
	VL::Collision* AddContact(VL::DynamicObjectPair* pPair, float fY, int nPoints = 1)
	{
		// Points of one contact are chained through pNextPoint, while pNext links separate
		// contacts of the pair and is set on the head record alone. nPoints must be at least 1,
		// because the head is dereferenced below, and the pool must have that many records left.
		VL::Collision* pHead = nullptr;
		VL::Collision* pLast = nullptr;
		for (int i = 0; i < nPoints; ++i)
		{
			VL::Collision* pRecord = pMgr->AllocateCollision();
			pRecord->v3Position = VL::Vec3(0, fY, 0);
			pRecord->pNextPoint = nullptr;
			if (pLast)
				pLast->pNextPoint = pRecord;
			else
				pHead = pRecord;
			pLast = pRecord;
		}
		// Insertion at the head of an intrusive list: ppPrevNext holds the address of whichever
		// pointer leads to this record. The old head's back pointer must be redirected to the new
		// record before the list head is overwritten.
		pHead->pNext = pPair->pCollisionList;
		pHead->ppPrevNext = &pPair->pCollisionList;
		if (pPair->pCollisionList)
			pPair->pCollisionList->ppPrevNext = &pHead->pNext;
		pPair->pCollisionList = pHead;
		return pHead;
	}

	// Moves a pair out of the manager's lists into a group, as the step's grouping does.
	void PutPairInGroup(VL::DynamicObjectPair* pPair, VL::CollisionGroup* pGroup)
	{
		// Unlinking comes first because it needs the pair's present links, which the lines below
		// overwrite. The group's contact count is left alone, so a test that needs it sets it
		// itself.
		pMgr->UnlinkPair(*pPair);
		pPair->nFlags &= ~VL::DynamicObjectPair::k_nToTest;
		pPair->pCollisionGroup = pGroup;
		pPair->pNext = pGroup->pPairList;
		pPair->ppPrevNext = &pGroup->pPairList;
		if (pGroup->pPairList)
			pGroup->pPairList->ppPrevNext = &pPair->pNext;
		pGroup->pPairList = pPair;
	}

	// Returns the bodies from the head of the node list. Bodies are added at the head, so a group
	// made from (a1, a2) reads back as {a2, a1}.
	std::vector<VL::DynamicObject*> NodeBodies(VL::CollisionGroup const* pGroup)
	{
		std::vector<VL::DynamicObject*> v;
		for (VL::CollisionGroupNode* p = pGroup->pObjectList; p; p = p->pNext)
			v.push_back(p->pDynamicObject);
		return v;
	}

	VL::Physics* pWorld = nullptr;
	VL::CollisionGroupMgr* pMgr = nullptr;
	std::vector<VL::DynamicObject*> bodies;
};

TEST_F(CollisionGroupTest, MergeIsRefusedAtTheContactLimit)
{
	VL::DynamicObject* a1 = AddBody(true, 1);
	VL::DynamicObject* a2 = AddBody(true, 2);
	VL::DynamicObject* b1 = AddBody(true, 3);
	VL::DynamicObject* b2 = AddBody(true, 4);
	VL::CollisionGroup* pA = pMgr->CreateCollisionGroup(a1, a2);
	VL::CollisionGroup* pB = pMgr->CreateCollisionGroup(b1, b2);
	ASSERT_TRUE(pA && pB);
	EXPECT_EQ(NodeBodies(pA), (std::vector<VL::DynamicObject*>{a2, a1}));
	EXPECT_EQ(a1->GetRefCount(), 3);   // test, world, group
	// The counts are set by hand and no contact records exist. 4000 + 96 = 4096 is refused, while
	// 4000 + 95 = 4095 below is accepted.
	pA->nNumCollisions = 4000;
	pB->nNumCollisions = 96;
	EXPECT_EQ(pMgr->MergeCollisionGroups(pA, pB), nullptr);
	// A refused merge must leave the second group whole: still in use, with its bodies still
	// pointing at it.
	EXPECT_EQ(pB->pGlobals, pWorld->pGlobals);
	EXPECT_EQ(b1->pCollisionGroup, pB);
	EXPECT_EQ(pMgr->CountUsedGroups(), 2);

	pB->nNumCollisions = 95;
	int nFreeGroups = pMgr->CountFreeGroups();
	EXPECT_EQ(pMgr->MergeCollisionGroups(pA, pB), pA);
	EXPECT_EQ(pA->nNumCollisions, 4095);
	EXPECT_EQ(pMgr->CountFreeGroups(), nFreeGroups + 1);
	EXPECT_EQ(pB->pGlobals, nullptr);
	// The second group's bodies come first, in reverse order of their former list (b2, b1).
	EXPECT_EQ(NodeBodies(pA), (std::vector<VL::DynamicObject*>{b1, b2, a2, a1}));
	EXPECT_EQ(b1->pCollisionGroup, pA);
	// Still 3: the reference held by the second group passed to the first, neither lost nor
	// doubled.
	EXPECT_EQ(b1->GetRefCount(), 3);
}

TEST_F(CollisionGroupTest, RebuildKeepsTheContactsOfRestingPairs)
{
	VL::StaticObject* pGround = MakeGround();
	pWorld->AddStaticObject(pGround);
	// The ground is still used after this, which relies on the reference the world took when it
	// was added.
	pGround->Release();
	VL::DynamicObject* pMesh = pGround->pDynamicObject;
	VL::DynamicObject* pResting = AddBody(true, 10);
	VL::DynamicObject* pSliding = AddBody(true, 11);
	pResting->nFlags |= VL::DynamicObject::k_nResting;

	VL::DynamicObjectPair* pKeep = pMesh->GetPair(pResting, true);
	VL::DynamicObjectPair* pDrop = pMesh->GetPair(pSliding, true);
	VL::Collision* pKept = AddContact(pKeep, 0.0f, 2);
	// Added at the head, so the pair's list is now the disabled contact followed by the two-point
	// one. The rebuild has to drop the first and keep the second.
	VL::Collision* pDisabled = AddContact(pKeep, 0.0f);
	pDisabled->nFlags = VL::k_nCollisionDisabled;
	// Solver results are filled with non-zero values so that the checks below can see them
	// cleared. Of the flags, 0x80 alone must survive.
	pKept->fImpulse = 5.0f;
	pKept->nFlags = 0x4 | 0x200 | 0x400 | 0x80;
	pKept->fResponseA = 1.0f;
	pKept->v3AngularResponseB = VL::Vec3(1, 1, 1);
	AddContact(pDrop, 0.0f, 3);
	// Records are counted, not contacts: 2 + 1 for the first pair and 3 for the second.
	EXPECT_EQ(pMgr->nNumCollisionsInUse, 6);
	// As the step leaves them: tested, so active.
	pMgr->ActivatePendingPair(*pKeep);
	pMgr->ActivatePendingPair(*pDrop);
	// Activation inserts at the head, so the pair activated first has become the tail.
	EXPECT_EQ(pMgr->pActivePairListTail, pKeep);

	pMgr->Clear(true);
	// The resting pair keeps its two-point chain and is grouped with its moving body.
	EXPECT_EQ(pKeep->pCollisionList, pKept);
	EXPECT_EQ(pKept->pNext, nullptr);
	EXPECT_EQ(pKept->fImpulse, 0.0f);
	EXPECT_EQ(pKept->nFlags, 0x80u);
	EXPECT_EQ(pKept->fResponseA, 0.0f);
	EXPECT_EQ(pKept->v3AngularResponseB, VL::Vec3(0, 0, 0));
	ASSERT_NE(pKeep->pCollisionGroup, nullptr);
	// The group counts contacts, so the two-point chain is 1 here although it holds two records of
	// the pool. The mesh gets no node in the group.
	EXPECT_EQ(pKeep->pCollisionGroup->nNumCollisions, 1);
	EXPECT_EQ(NodeBodies(pKeep->pCollisionGroup), (std::vector<VL::DynamicObject*>{pResting}));
	EXPECT_EQ(pKeep->nFlags & 0x1u, 0u);
	// The other pair is freed with its contacts.
	EXPECT_EQ(pSliding->nNumPairs, 0);
	EXPECT_EQ(pMgr->nNumCollisionsInUse, 2);
	EXPECT_EQ(pMgr->CountFreeCollisions(), 4096 - 2);

	// Without the rebuild nothing is kept, resting or not, and the pools must be full again.
	pMgr->Clear(false);
	EXPECT_EQ(pMgr->CountUsedGroups(), 0);
	EXPECT_EQ(pMgr->CountFreePairs(), 8192);
	EXPECT_EQ(pMgr->nNumCollisionsInUse, 0);
	EXPECT_EQ(pResting->pCollisionGroup, nullptr);
}

TEST_F(CollisionGroupTest, AReleasedGroupLetsGoOfItsBodiesAndPairs)
{
	VL::DynamicObject* a = AddBody(true, 1);
	VL::DynamicObject* b = AddBody(true, 2);
	VL::DynamicObject* c = AddBody(true, 3);
	// Both pairs share body b, which must still get a single node and a single group reference.
	VL::DynamicObjectPair* pFirst = a->GetPair(b, true);
	VL::DynamicObjectPair* pSecond = b->GetPair(c, true);
	VL::CollisionGroup* pGroup = pMgr->CreateCollisionGroup(a, b);
	ASSERT_NE(pGroup, nullptr);
	ASSERT_TRUE(pMgr->AddToGroup(pGroup, c));
	pMgr->AddPairToGroup(pGroup, *pFirst);
	pMgr->AddPairToGroup(pGroup, *pSecond);
	EXPECT_EQ(pGroup->pPairList, pSecond);
	EXPECT_EQ(pSecond->pNext, pFirst);
	EXPECT_EQ(pFirst->pCollisionGroup, pGroup);
	EXPECT_EQ(pMgr->pPendingPairList, nullptr) << "the pairs left the pending list for the group";
	EXPECT_EQ(a->GetRefCount(), 3);   // test, world, group
	// Taken while the group is in use, so the release must add exactly one group and three nodes,
	// one for each body.
	int nFreeGroups = pMgr->CountFreeGroups();
	int nFreeNodes = pMgr->CountFreeNodes();

	pMgr->ReleaseGroup(pGroup);
	for (VL::DynamicObject* pBody : {a, b, c})
	{
		EXPECT_EQ(pBody->pCollisionGroup, nullptr);
		EXPECT_EQ(pBody->GetRefCount(), 2);
	}
	EXPECT_EQ(pFirst->pCollisionGroup, nullptr);
	EXPECT_EQ(pSecond->pCollisionGroup, nullptr);
	EXPECT_EQ(pMgr->pActivePairList, pFirst) << "each pair went to the head of the active list in turn";
	// The group's list ran second, first. Moving each to the head of the active list in turn
	// reverses it.
	EXPECT_EQ(pFirst->pNext, pSecond);
	EXPECT_EQ(pMgr->CountUsedGroups(), 0);
	EXPECT_EQ(pMgr->CountFreeGroups(), nFreeGroups + 1);
	EXPECT_EQ(pMgr->CountFreeNodes(), nFreeNodes + 3);
	// Reading the group after its release works because it went back to the manager's free list
	// and was not deleted.
	EXPECT_EQ(pGroup->pGlobals, nullptr);
}

TEST_F(CollisionGroupTest, PoolExhaustionLeavesThePairPending)
{
	// Shrinks the pools so far that the single contact below uses the last record and there is one
	// group and one node.
	pWorld->settings.nMaxCollisions = 1;
	pWorld->nFlags |= VL::Physics::k_nSettingsChanged;
	pWorld->SetupSimulation();
	pMgr = pWorld->pCollisionGroupMgr;
	VL::DynamicObject* a = AddBody(true, 1);
	VL::DynamicObject* b = AddBody(true, 2);
	a->nFlags |= VL::DynamicObject::k_nResting;
	b->nFlags |= VL::DynamicObject::k_nResting;
	VL::DynamicObjectPair* pPair = a->GetPair(b, true);
	AddContact(pPair, 0.0f);
	pMgr->ActivatePendingPair(*pPair);
	// One node only: a group of both bodies cannot be made.
	EXPECT_EQ(pMgr->CreateCollisionGroup(a, b), nullptr);
	// The failed creation took a group before it ran out of nodes, or never took one; either way
	// it must be free again.
	EXPECT_EQ(pMgr->CountFreeGroups(), 1);
	// The pair qualifies for keeping, but grouping its two moving bodies needs two nodes. It must
	// fall back to the pending list, marked for testing and with its contact intact, and no body
	// may stay tied to a half-made group.
	pMgr->Clear(true);
	EXPECT_EQ(pPair->pCollisionGroup, nullptr);
	EXPECT_EQ(pPair->nFlags & 0x1u, 0x1u);
	EXPECT_EQ(pMgr->pPendingPairList, pPair);
	EXPECT_NE(pPair->pCollisionList, nullptr);
	EXPECT_EQ(a->pCollisionGroup, nullptr);
}

TEST_F(CollisionGroupTest, SortAdvancesTheSeedsAndOrdersPairsByHeight)
{
	VL::StaticObject* pGround = MakeGround();
	pWorld->AddStaticObject(pGround);
	pGround->Release();
	VL::DynamicObject* pMesh = pGround->pDynamicObject;
	VL::DynamicObject* a = AddBody(true, 30);
	VL::DynamicObject* b = AddBody(true, 20);
	VL::DynamicObject* c = AddBody(true, 10);
	VL::CollisionGroup* pGroup = pMgr->CreateCollisionGroup(a, b);
	ASSERT_TRUE(pMgr->AddToGroup(pGroup, c));
	std::vector<VL::DynamicObjectPair*> pairs;
	// Each pair goes in at the head, so before sorting the heights read 1, -3, 5, which is neither
	// rising nor falling.
	float afHeights[3] = {5.0f, -3.0f, 1.0f};
	VL::DynamicObject* apBodies[3] = {a, b, c};
	for (int i = 0; i < 3; ++i)
	{
		VL::DynamicObjectPair* pPair = pMesh->GetPair(apBodies[i], true);
		AddContact(pPair, afHeights[i]);
		pMgr->UnlinkPair(*pPair);
		pPair->pCollisionGroup = pGroup;
		pPair->pNext = pGroup->pPairList;
		pPair->ppPrevNext = &pGroup->pPairList;
		if (pGroup->pPairList)
			pGroup->pPairList->ppPrevNext = &pPair->pNext;
		pGroup->pPairList = pPair;
		pairs.push_back(pPair);
	}
	// A pair without contacts has no height of its own. It ends up between -3 and 1, as a key of 0
	// would place it.
	VL::DynamicObjectPair* pEmpty = a->GetPair(b, true);
	pMgr->UnlinkPair(*pEmpty);
	pEmpty->pNext = pGroup->pPairList;
	pEmpty->ppPrevNext = &pGroup->pPairList;
	pGroup->pPairList->ppPrevNext = &pEmpty->pNext;
	pGroup->pPairList = pEmpty;
	// Linking by hand does not update the counts, so they are set here. 3 contacts are within the
	// limit of 8, which selects the full sort.
	pGroup->nNumCollisions = 3;
	pGroup->nNumObjects = 3;

	VL::s_nRandFuncSeed = 17;
	VL::s_nRandFuncSeed2 = 5;
	pGroup->SortCollisions(false, 0);
	EXPECT_EQ(VL::s_nRandFuncSeed, 17u + 611080473u);
	EXPECT_EQ(VL::s_nRandFuncSeed2, 5u + 90093u);
	// Lowest contacts first: gravity points down, so the key is the height.
	std::vector<VL::DynamicObjectPair*> order;
	for (VL::DynamicObjectPair* p = pGroup->pPairList; p; p = p->pNext)
		order.push_back(p);
	EXPECT_EQ(order, (std::vector<VL::DynamicObjectPair*>{pairs[1], pEmpty, pairs[2], pairs[0]}));
	// The new head must point back at the group's list pointer, or a later unlink would write
	// through a stale address.
	EXPECT_EQ(pGroup->pPairList->ppPrevNext, &pGroup->pPairList);
	// Fitting the matrix solver, the bodies are sorted by identifier as well.
	EXPECT_EQ(NodeBodies(pGroup), (std::vector<VL::DynamicObject*>{c, b, a}));

	// Too many contacts for the matrix solver: pairs keep their order; only bodies with joints
	// are sorted (to the front), and only when asked.
	pGroup->nNumCollisions = 9;
	VL::DynamicObjectPair* pFirst = pGroup->pPairList;
	auto* pJoint = new VL::PhysicsJoint();
	// The joint is hooked into body a by hand as both head and tail of its list, which is enough
	// to mark a as jointed.
	pJoint->pDynamicObjectA = a;
	a->pJointList = a->pJointListTail = pJoint;
	pGroup->SortCollisions(false, 0);
	EXPECT_EQ(NodeBodies(pGroup), (std::vector<VL::DynamicObject*>{c, b, a}));
	// Body a moves to the front and the other two keep their order, c before b.
	pGroup->SortCollisions(true, 1);
	EXPECT_EQ(NodeBodies(pGroup), (std::vector<VL::DynamicObject*>{a, c, b}));
	EXPECT_EQ(pGroup->pPairList, pFirst);
	// Three sorts, three advances: the seed moves on even when the pairs are left as they are.
	EXPECT_EQ(VL::s_nRandFuncSeed, 17u + 3u * 611080473u);
	a->RemoveJoint(*pJoint);
	EXPECT_EQ(a->pJointList, nullptr);
}

TEST_F(CollisionGroupTest, FitsTheMatrixSolverAtTheLimits)
{
	// Two null bodies give a group without nodes; the test needs nothing but its counters.
	VL::CollisionGroup* pGroup = pMgr->CreateCollisionGroup(nullptr, nullptr);
	pGroup->nNumCollisions = 8;
	pGroup->nNumObjects = 5;
	EXPECT_TRUE(pGroup->FitsMatrixSolver());
	// At 8 contacts the group still fits with 129 bodies, while one contact more rules it out.
	pGroup->nNumObjects = 129;
	EXPECT_TRUE(pGroup->FitsMatrixSolver());
	pGroup->nNumCollisions = 9;
	EXPECT_FALSE(pGroup->FitsMatrixSolver());
	pGroup->nNumCollisions = 1;
	// The propagation flag overrides the counts: even a single contact no longer fits.
	pGroup->bPropagationOnly = 1;
	EXPECT_FALSE(pGroup->FitsMatrixSolver());
}


TEST_F(CollisionGroupTest, RebuildKeepsOnlyFreshPairsOfRestingBodiesWithOneMoving)
{
	VL::DynamicObject* pMoving = AddBody(true, 1);
	VL::DynamicObject* pStaleOther = AddBody(true, 2);
	VL::DynamicObject* pStillA = AddBody(false, 3);
	VL::DynamicObject* pStillB = AddBody(false, 4);
	VL::DynamicObject* pKeptOther = AddBody(false, 5);
	// Every body rests, so resting cannot explain which pairs are dropped. That leaves staleness
	// and whether a body moves.
	for (VL::DynamicObject* pBody : bodies)
		pBody->nFlags |= VL::DynamicObject::k_nResting;

	VL::DynamicObjectPair* pStale = pStaleOther->GetPair(pMoving, true);
	VL::DynamicObjectPair* pStill = pStillA->GetPair(pStillB, true);
	VL::DynamicObjectPair* pKept = pKeptOther->GetPair(pMoving, true);
	for (VL::DynamicObjectPair* pPair : {pStale, pStill, pKept})
	{
		AddContact(pPair, 0.0f);
		pMgr->ActivatePendingPair(*pPair);
	}
	// Its contacts are out of date (a joint went, the body was placed anew).
	pStale->nFlags |= VL::DynamicObjectPair::k_nStale;

	pMgr->Clear(true);
	// Stale, or with neither body moving: freed with its contacts.
	EXPECT_EQ(pStaleOther->nNumPairs, 0);
	EXPECT_EQ(pStillA->nNumPairs, 0);
	EXPECT_EQ(pStillB->nNumPairs, 0);
	// The moving body was in two pairs; the stale one is gone and the fresh one remains.
	EXPECT_EQ(pMoving->nNumPairs, 1);
	EXPECT_EQ(pMgr->nNumCollisionsInUse, 1);
	ASSERT_NE(pKept->pCollisionGroup, nullptr);
	EXPECT_EQ(pKept->pCollisionGroup->nNumCollisions, 1);
	// Both lists are empty because the surviving pair now hangs in its group's list.
	EXPECT_EQ(pMgr->pPendingPairList, nullptr);
	EXPECT_EQ(pMgr->pActivePairList, nullptr);
}

TEST_F(CollisionGroupTest, DissolvingAGroupSpreadsActivityToWhatMovableBodiesTouch)
{
	VL::StaticObject* pGround = MakeGround();
	pWorld->AddStaticObject(pGround);
	pGround->Release();
	VL::DynamicObject* pMesh = pGround->pDynamicObject;
	VL::DynamicObject* pBusy = AddBody(true, 1);
	VL::DynamicObject* pCalm = AddBody(true, 2);
	VL::DynamicObject* pQuiet = AddBody(true, 3);
	VL::DynamicObject* pReportOnly = AddBody(true, 4);
	VL::DynamicObject* pLone = AddBody(true, 5);
	pReportOnly->nFlags |= VL::DynamicObject::k_nReportOnly;
	// With 40 as the busy body's activity, the 5% share is 2.0, above both the calm body's 0.1 and
	// the quiet body's 1.0.
	pBusy->fActivity = 40.0f;
	pCalm->fActivity = 0.1f;
	pQuiet->fActivity = 1.0f;
	pReportOnly->fActivity = 0.0f;
	pLone->fActivity = 0.0f;

	VL::CollisionGroup* pGroup = pMgr->CreateCollisionGroup(pBusy, pCalm);
	ASSERT_TRUE(pMgr->AddToGroup(pGroup, pQuiet));
	// First body busy, second calm: the second takes 5% of the first's activity.
	VL::DynamicObjectPair* pBusyCalm = pBusy->GetPair(pCalm, true);
	// First body quiet, second busy: the first takes 5% of the second's.
	VL::DynamicObjectPair* pQuietBusy = pQuiet->GetPair(pBusy, true);
	// The mesh never takes activity, whichever side it is on.
	VL::DynamicObjectPair* pMeshBusy = pMesh->GetPair(pBusy, true);
	VL::DynamicObjectPair* pCalmMesh = pCalm->GetPair(pMesh, true);
	// Neither a report-only body nor a pair without contacts passes activity on.
	VL::DynamicObjectPair* pReport = pBusy->GetPair(pReportOnly, true);
	VL::DynamicObjectPair* pEmpty = pBusy->GetPair(pLone, true);
	for (VL::DynamicObjectPair* pPair : {pBusyCalm, pQuietBusy, pMeshBusy, pCalmMesh, pReport})
		AddContact(pPair, 0.0f);
	for (VL::DynamicObjectPair* pPair : {pBusyCalm, pQuietBusy, pMeshBusy, pCalmMesh, pReport, pEmpty})
		PutPairInGroup(pPair, pGroup);

	pMgr->Clear(true);
	// Activity is raised to the share, not added to it: 0.1 becomes 2.0, not 2.1. The busy body
	// stays at 40, since 5% of its neighbours' activity is far below that.
	EXPECT_FLOAT_EQ(pCalm->fActivity, 2.0f);
	EXPECT_FLOAT_EQ(pQuiet->fActivity, 2.0f);
	EXPECT_FLOAT_EQ(pBusy->fActivity, 40.0f);
	EXPECT_EQ(pMesh->fActivity, 0.0f);
	EXPECT_EQ(pReportOnly->fActivity, 0.0f);
	EXPECT_EQ(pLone->fActivity, 0.0f);
	// No body here is marked as resting, so the rebuild forms no new group after the old one is
	// dissolved.
	EXPECT_EQ(pMgr->CountUsedGroups(), 0);
	EXPECT_EQ(pBusy->pCollisionGroup, nullptr);
}

}
