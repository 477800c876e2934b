/*
 * Feeds hand-made records to Physics::NewCollision and normals to AddNormal, without running a
 * simulation step. The fixture builds a small world, a pair and the call data that a pair test
 * would pass on, and a scripted callback lets each test accept, refuse or alter a record on its
 * way through. Ordinary contacts end as pool records on the pair's list, while ray hits end in the
 * ray body's line slots, indexed by line number. The AddNormal cases need no world: they add
 * normals in turn and check the count, the stored normals and the resulting plane.
 */
#include "engine/Physics.h"

#include <vector>

#include "engine/CollisionGroupMgr.h"
#include "engine/CollisionObjectLineList.h"
#include "engine/DynamicObject.h"
#include "engine/StaticObject.h"
#include "support/EngineTestFixture.h"
#include "WorldTestSupport.h"

namespace
{

// Tells the callback what to do with the next records. The defaults accept a record unchanged, and
// nCalls counts how often the callback ran.
struct CallbackScript
{
	int nCalls = 0;
	bool bAccept = true;
	std::uint32_t nAddFlags = 0;
	bool bRewriteLine = false;
	int nRewriteLine = 0;
};

// The callback is a plain function and receives only the record, so it reaches the current test's
// script through this pointer. It is valid only while a fixture is alive.
CallbackScript* s_pScript = nullptr;

// Flags and line index are altered before the answer is returned, so the caller sees the changes
// along with the accept or refuse.
bool OnPreCollision(VL::PreCollision& c)
{
	++s_pScript->nCalls;
	c.nFlags |= s_pScript->nAddFlags;
	if (s_pScript->bRewriteLine)
		c.nAttributeA = s_pScript->nRewriteLine;
	return s_pScript->bAccept;
}

// A world with the ground and one body whose compound holds a sphere and a line list of two rays,
// the pair between them, and the record a pair test would hand over.
class NewCollisionTest : public EngineTestFixture
{
protected:
	NewCollisionTest()
	{
		s_pScript = &script;
		pWorld = new VL::Physics();
		ApplyGameSettings(*pWorld);
		pWorld->SetupSimulation();
		// No step is run here, so the step length is filled in by hand.
		pWorld->pGlobals->fDt = 0.016f;
		pWorld->pfnPreCollisionCallBack = OnPreCollision;
		pGround = MakeGround();
		pWorld->AddStaticObject(pGround);

		pBody = MakeSphereBody({VL::Vec3(0.0f, 0.0f, 0.0f)});
		auto* pCombo = static_cast<VL::CollisionObjectCombo*>(pBody->pCollisionObject);
		pLines = new VL::CollisionObjectLineList();
		pLines->AddLine(VL::Vec3(-1.0f, 0.0f, 0.0f), VL::Vec3(-1.0f, -1.0f, 0.0f));
		pLines->AddLine(VL::Vec3(1.0f, 0.0f, 0.0f), VL::Vec3(1.0f, -1.0f, 0.0f));
		pLines->UpdateBoundingBox();
		pCombo->AddCollisionObject(pLines);
		// The line list joined the compound after the body was built around it, so the body has to
		// be told that its shape changed. The ray tests then use its line slots 0 and 1.
		pBody->SetCollisionObjectChanged(0);
		VL::MFrame frame;
		// The height of 0.4 separates the two spaces: a point at ground height has y = -0.4 as
		// seen from the body.
		frame.v3Translation = VL::Vec3(0.0f, 0.4f, 0.0f);
		pBody->SetFrame(frame);
		pWorld->AddDynamicObject(pBody, true);
		// Starts the tests with no stored contacts, so that InUse counts only what they hand over.
		pBody->ClearCollisions();

		VL::DynamicObject* pGroundBody = pGround->pDynamicObject;
		pPair = pWorld->pCollisionGroupMgr->CreatePair(pBody, pGroundBody);
		data.pPhysics = pWorld;
		data.pPair = pPair;
		// The first body must own shape A of the record and the second shape B. A test that swaps
		// one has to swap the other.
		data.pFirst = pBody;
		data.pSecond = pGroundBody;

		record.fFriction = 1.0f;
		record.nFlags = VL::k_nCollisionKindContact;
		record.v3Position = VL::Vec3(0.0f, 0.0f, 0.0f);
		record.v3Normal = VL::Vec3(0.0f, 1.0f, 0.0f);
		record.fDistance = 0.1f;
		record.pCollisionObjectA = pCombo->GetChild(0);
		record.pCollisionObjectB = pGroundBody->pCollisionObject;
	}
	~NewCollisionTest() override
	{
		// The world is shut down while the bodies still exist; only then does the fixture give up
		// its own references. The script pointer is cleared last.
		pWorld->Finalise();
		delete pWorld;
		pLines->Release();
		pBody->Release();
		pGround->Release();
		s_pScript = nullptr;
	}

	// A wheel-ray hit of line nLine as the line-list test reports it, in the ground's space.
	VL::Collision RayHit(int nLine, float fFraction)
	{
		VL::Collision hit;
		hit.fFriction = 1.0f;
		hit.nFlags = VL::k_nCollisionKindLineListHit;
		hit.v3Position = VL::Vec3(nLine ? 1.0f : -1.0f, 0.0f, 0.0f);
		// The normal points down, away from the rays; the slot is expected to hold it turned
		// round, facing up out of the ground.
		hit.v3Normal = VL::Vec3(0.0f, -1.0f, 0.0f);
		hit.fDistance = fFraction;
		hit.nAttributeA = nLine;
		hit.nAttributeB = 3;
		hit.pCollisionObjectA = pLines;
		hit.pCollisionObjectB = data.pSecond->pCollisionObject;
		return hit;
	}

	// Shows both that contacts were stored and that dropped ones gave their pool records back.
	int InUse() const { return pWorld->pCollisionGroupMgr->nNumCollisionsInUse; }

	CallbackScript script;
	VL::Physics* pWorld = nullptr;
	VL::StaticObject* pGround = nullptr;
	VL::DynamicObject* pBody = nullptr;
	VL::CollisionObjectLineList* pLines = nullptr;
	VL::DynamicObjectPair* pPair = nullptr;
	VL::PairCallData data;
	VL::Collision record;
};

TEST_F(NewCollisionTest, AContactIsCompletedAndStored)
{
	EXPECT_TRUE(VL::Physics::NewCollision(record, &data));
	ASSERT_NE(pPair->pCollisionList, nullptr);
	VL::Collision const& stored = *pPair->pCollisionList;
	EXPECT_EQ(InUse(), 1);
	EXPECT_EQ(script.nCalls, 1);
	// Body restitution -1 (none) with the default surface's 0.5: (0.5 - 1) / 2 clamps to 0.
	EXPECT_EQ(stored.fRestitution, 0.0f);
	// Body friction 1 on the default surface's 1.0: 0.4 x min.
	EXPECT_FLOAT_EQ(stored.fFriction, 0.4f);
	EXPECT_EQ(stored.pDynamicObjectA, pBody);
	EXPECT_EQ(stored.pDynamicObjectB, data.pSecond);
	EXPECT_EQ(stored.nFlags & VL::k_nCollisionImmovableB, VL::k_nCollisionImmovableB);
	EXPECT_EQ(stored.nFlags & VL::k_nCollisionPushOut, VL::k_nCollisionPushOut);
	EXPECT_GT(stored.fTargetSeparatingSpeed, 0.0f);
	EXPECT_EQ(stored.pNextPoint, nullptr);
	// The back link holds the address of the pointer that leads to this record, here the head of
	// the pair's list.
	EXPECT_EQ(stored.ppPrevNext, &pPair->pCollisionList);
}

TEST_F(NewCollisionTest, ChainedPointsAreStoredInPoolRecordsBehindTheHead)
{
	VL::Collision second = record;
	VL::Collision third = record;
	second.v3Position = VL::Vec3(1.0f, 0.0f, 0.0f);
	third.v3Position = VL::Vec3(2.0f, 0.0f, 0.0f);
	record.pNextPoint = &second;
	second.pNextPoint = &third;
	EXPECT_TRUE(VL::Physics::NewCollision(record, &data));
	EXPECT_EQ(InUse(), 3);
	VL::Collision* pHead = pPair->pCollisionList;
	ASSERT_NE(pHead, nullptr);
	// The extra points hang on pNextPoint, so the pair's list itself has one entry.
	EXPECT_EQ(pHead->pNext, nullptr);
	std::vector<float> xs;
	for (VL::Collision* p = pHead; p; p = p->pNextPoint)
	{
		// The chained inputs are locals of this test, so the stored chain must not point at them.
		EXPECT_NE(p, &second);
		EXPECT_NE(p, &third);
		EXPECT_FLOAT_EQ(p->fFriction, 0.4f);
		xs.push_back(p->v3Position.x);
	}
	// Each extra point goes in directly behind the head: 0, then 0 1, then 0 2 1.
	EXPECT_EQ(xs, (std::vector<float>{0.0f, 2.0f, 1.0f}));
}

TEST_F(NewCollisionTest, TheCallbackCanDropAContact)
{
	script.bAccept = false;
	// A dropped contact still returns true, unlike a refused ray hit, which returns false.
	EXPECT_TRUE(VL::Physics::NewCollision(record, &data));
	EXPECT_EQ(pPair->pCollisionList, nullptr);
	script.bAccept = true;
	// When neither side can be moved there is nothing to solve, so the contact is dropped although
	// the callback accepted it.
	script.nAddFlags = VL::k_nCollisionImmovableA | VL::k_nCollisionImmovableB;
	EXPECT_TRUE(VL::Physics::NewCollision(record, &data));
	EXPECT_EQ(pPair->pCollisionList, nullptr);
	EXPECT_EQ(InUse(), 0);
}

TEST_F(NewCollisionTest, ARayHitFillsItsSlotInTheRayBodysSpaceAndIsNeverStored)
{
	VL::Collision hit = RayHit(1, 0.4f);
	EXPECT_TRUE(VL::Physics::NewCollision(hit, &data));
	EXPECT_EQ(InUse(), 0);
	EXPECT_EQ(pPair->pCollisionList, nullptr);
	// This is a reference, so the later checks read the slot as it is after each new hit.
	VL::LineIntersection const& slot = pBody->GetLineIntersection(1);
	EXPECT_FLOAT_EQ(slot.fDistance, 0.4f);
	EXPECT_EQ(slot.pDynamicObject, data.pSecond);
	EXPECT_EQ(slot.nAttribute, 3u);
	// The ground's (1, 0, 0) seen from the body at height 0.4; the normal in world space, up.
	EXPECT_EQ(slot.v3Position, VL::Vec3(1.0f, -0.4f, 0.0f));
	EXPECT_EQ(slot.v3Normal, VL::Vec3(0.0f, 1.0f, 0.0f));
	EXPECT_EQ(pBody->GetLineIntersection(0).fDistance, -1.0f);

	// Equal distance does not replace, a nearer one does.
	VL::Collision same = RayHit(1, 0.4f);
	// A different attribute makes a wrong replacement visible, since the distance would be the
	// same.
	same.nAttributeB = 9;
	VL::Physics::NewCollision(same, &data);
	EXPECT_EQ(slot.nAttribute, 3u);
	VL::Collision nearer = RayHit(1, 0.3f);
	VL::Physics::NewCollision(nearer, &data);
	EXPECT_FLOAT_EQ(slot.fDistance, 0.3f);

	pBody->ClearLineIntersections();
	EXPECT_EQ(slot.fDistance, -1.0f);
	EXPECT_EQ(slot.pDynamicObject, nullptr);
	EXPECT_EQ(slot.pCollisionObject, nullptr);
}

TEST_F(NewCollisionTest, ARayHitIsRefusedByTheCallbackByReportOnlyBodiesAndForSlotsTheBodyHasNot)
{
	script.bAccept = false;
	VL::Collision hit = RayHit(0, 0.5f);
	EXPECT_FALSE(VL::Physics::NewCollision(hit, &data));
	script.bAccept = true;

	pBody->nFlags |= VL::DynamicObject::k_nReportOnly;
	// The record is made afresh for each call, because NewCollision takes it by non-const
	// reference and may change it.
	hit = RayHit(0, 0.5f);
	EXPECT_FALSE(VL::Physics::NewCollision(hit, &data));
	pBody->nFlags &= ~VL::DynamicObject::k_nReportOnly;

	// The callback may rewrite the line index: an index outside the slots drops the hit.
	for (int nLine : {2, 100000, -3})
	{
		script.bRewriteLine = true;
		script.nRewriteLine = nLine;
		hit = RayHit(0, 0.5f);
		EXPECT_FALSE(VL::Physics::NewCollision(hit, &data)) << nLine;
	}
	EXPECT_EQ(pBody->GetLineIntersection(0).fDistance, -1.0f);
	EXPECT_EQ(pBody->GetLineIntersection(1).fDistance, -1.0f);
	EXPECT_EQ(InUse(), 0);
}

TEST_F(NewCollisionTest, ARayHitReportedWithTheRaysOnTheSecondSideIsTurnedRound)
{
	// The ground first, the body second: the point is already in the body's space.
	std::swap(data.pFirst, data.pSecond);
	VL::Collision hit = RayHit(0, 0.25f);
	// Shapes and attributes swap together, so the line number now arrives as attribute B.
	std::swap(hit.pCollisionObjectA, hit.pCollisionObjectB);
	std::swap(hit.nAttributeA, hit.nAttributeB);
	hit.v3Position = VL::Vec3(-1.0f, -0.4f, 0.0f);
	hit.v3Normal = VL::Vec3(0.0f, 1.0f, 0.0f);
	EXPECT_TRUE(VL::Physics::NewCollision(hit, &data));
	VL::LineIntersection const& slot = pBody->GetLineIntersection(0);
	EXPECT_FLOAT_EQ(slot.fDistance, 0.25f);
	EXPECT_EQ(slot.pDynamicObject, pGround->pDynamicObject);
	EXPECT_EQ(slot.v3Position, VL::Vec3(-1.0f, -0.4f, 0.0f));
	// The same surface normal as a hit reported with the rays first: the ground faces up.
	EXPECT_EQ(slot.v3Normal, VL::Vec3(0.0f, 1.0f, 0.0f));
}

struct NormalsCase
{
	char const* szName;
	std::vector<VL::Vec3> normals;
	std::vector<int> counts;   // after each normal
};

class AddNormalCases : public ::testing::TestWithParam<NormalsCase>
{
};

// The count equals the number of stored normals up to 3. A 4 is a state of its own, since the
// array has room for only three.
TEST_P(AddNormalCases, CountsDistinctNormals)
{
	VL::Vec3 aNormals[3];
	VL::Vec3 v3Plane;
	int nCount = 0;
	for (std::size_t i = 0; i < GetParam().normals.size(); ++i)
	{
		// The cases are written with handy lengths, so each normal is brought to unit length
		// first.
		VL::AddNormal(aNormals, nCount, v3Plane, GetParam().normals[i].GetNormalised());
		EXPECT_EQ(nCount, GetParam().counts[i]) << "after normal " << i;
	}
}

// Opposite goes from 1 straight to 4. In AlmostTheSame the unit normals have a dot product of
// about 0.9988 with the first and are not counted again. The normal inside the cone is 0.4 (0,1,0)
// + 0.3 (1,1,0) + 0.3 (0,1,1), a sum with no negative weight, so it adds nothing.
INSTANTIATE_TEST_SUITE_P(Cases, AddNormalCases,
	::testing::Values(
		NormalsCase{"Opposite", {VL::Vec3(0, 1, 0), VL::Vec3(0, -1, 0)}, {1, 4}},
		NormalsCase{"PlaneThroughOrigin", {VL::Vec3(0, 1, 0), VL::Vec3(1, 0, 0), VL::Vec3(-1, 0, 0)}, {1, 2, 4}},
		NormalsCase{"AlmostTheSame", {VL::Vec3(0, 1, 0), VL::Vec3(0.05f, 1, 0), VL::Vec3(0, 1, 0.05f)}, {1, 1, 1}},
		NormalsCase{"AFloorAndTwoWalls", {VL::Vec3(0, 1, 0), VL::Vec3(1, 1, 0), VL::Vec3(0, 1, 1)}, {1, 2, 3}},
		NormalsCase{"ANormalInsideTheConeChangesNothing",
			{VL::Vec3(0, 1, 0), VL::Vec3(1, 1, 0), VL::Vec3(0, 1, 1), VL::Vec3(0.3f, 1, 0.3f)}, {1, 2, 3, 3}},
		NormalsCase{"ABoxedInCorner",
			{VL::Vec3(0, 1, 0), VL::Vec3(1, 1, 0), VL::Vec3(0, 1, 1), VL::Vec3(-1, -1, -1)}, {1, 2, 3, 4}},
		NormalsCase{"AWiderConeStaysOpen",
			{VL::Vec3(0, 1, 0), VL::Vec3(1, 1, 0), VL::Vec3(0, 1, 1), VL::Vec3(-1, 1, -1)}, {1, 2, 3, 3}}),
	[](::testing::TestParamInfo<NormalsCase> const& info) { return std::string(info.param.szName); });

}

namespace
{

// One fourth normal, the index it should take over and the unit normal of the plane expected
// afterwards.
struct ReplaceCase
{
	VL::Vec3 v3New;
	int nDropped;   // the stored normal the new one replaces
	VL::Vec3 v3Plane;
};

class AddNormalReplaces : public ::testing::TestWithParam<ReplaceCase>
{
};

// A floor and two walls, then a fourth normal outside their cone: it replaces the normal that
// the plane through it and the other two leaves out, chosen by how far each plane is overshot.
TEST_P(AddNormalReplaces, TheNormalTheNewPlaneLeavesOut)
{
	VL::Vec3 const aFirst[3] = {VL::Vec3(0, 1, 0), VL::Vec3(1, 1, 0).GetNormalised(), VL::Vec3(0, 1, 1).GetNormalised()};
	VL::Vec3 aNormals[3];
	VL::Vec3 v3Plane;
	int nCount = 0;
	for (VL::Vec3 const& v3Normal : aFirst)
		VL::AddNormal(aNormals, nCount, v3Plane, v3Normal);
	// Replacement is only reached with three normals stored, so the test stops here if the setup
	// did not get that far.
	ASSERT_EQ(nCount, 3);
	VL::Vec3 v3New = GetParam().v3New.GetNormalised();
	VL::AddNormal(aNormals, nCount, v3Plane, v3New);
	EXPECT_EQ(nCount, 3);
	for (int i = 0; i < 3; ++i)
	{
		// The new normal takes the dropped one's index and the other two keep theirs.
		VL::Vec3 const& v3Expected = i == GetParam().nDropped ? v3New : aFirst[i];
		EXPECT_NEAR((aNormals[i] - v3Expected).Length(), 0.0f, 1e-5f) << "normal " << i;
	}
	// The tolerance is wider than for the normals because the expected planes are written with
	// four decimals.
	EXPECT_NEAR((v3Plane - GetParam().v3Plane).Length(), 0.0f, 1e-3f);
}

// The plane passes through the tips of the three remaining normals, so its normal has the same dot
// product with each: about 0.510 in the first case and 0.167 in the second. The third case is the
// second with x and z exchanged, which also exchanges indices 1 and 2.
INSTANTIATE_TEST_SUITE_P(Cases, AddNormalReplaces,
	::testing::Values(ReplaceCase{VL::Vec3(-1, 0.3f, -1), 0, VL::Vec3(-0.2264f, 0.9474f, -0.2264f)},
		ReplaceCase{VL::Vec3(0.2f, 0.3f, -1), 1, VL::Vec3(0.9835f, 0.1671f, 0.0692f)},
		ReplaceCase{VL::Vec3(-1, 0.3f, 0.2f), 2, VL::Vec3(0.0692f, 0.1671f, 0.9835f)}));

}
