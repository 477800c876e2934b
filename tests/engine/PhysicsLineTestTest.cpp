#include "engine/Physics.h"

#include <vector>

#include "engine/CollisionObjectAABBMesh.h"
#include "engine/DynamicObject.h"
#include "engine/StaticObject.h"
#include "support/EngineTestFixture.h"
#include "WorldTestSupport.h"

namespace
{

int s_nFilterCalls = 0;
bool s_bFilterAccepts = true;

bool Filter(VL::Collision&, void*)
{
	++s_nFilterCalls;
	return s_bFilterAccepts;
}

// The ground at y = 0, a second ground at y = -2 below it, a compound sphere (r 0.5) at (0, 1, 0)
// and a report-only one at (5, 1, 0).
class WorldLineTest : public EngineTestFixture
{
protected:
	WorldLineTest()
	{
		pWorld = new VL::Physics();
		ApplyGameSettings(*pWorld);
		pWorld->SetupSimulation();
		pGround = MakeGround(50.0f, 4);
		pWorld->AddStaticObject(pGround);
		pLowGround = MakeGround(50.0f, 2);
		VL::MFrame frame;
		frame.v3Translation = VL::Vec3(0.0f, -2.0f, 0.0f);
		pLowGround->pDynamicObject->SetFrame(frame);
		pWorld->AddStaticObject(pLowGround);
		pBody = AddSphere(VL::Vec3(0.0f, 1.0f, 0.0f));
		pReportOnly = AddSphere(VL::Vec3(5.0f, 1.0f, 0.0f));
		pReportOnly->nFlags |= VL::DynamicObject::k_nReportOnly;
		s_nFilterCalls = 0;
		s_bFilterAccepts = true;
	}
	~WorldLineTest() override
	{
		pWorld->Finalise();
		delete pWorld;
		pBody->Release();
		pReportOnly->Release();
		pGround->Release();
		pLowGround->Release();
	}

	VL::DynamicObject* AddSphere(VL::Vec3 const& v3Position)
	{
		VL::DynamicObject* pSphere = MakeSphereBody({VL::Vec3(0.0f, 0.0f, 0.0f)});
		VL::MFrame frame;
		frame.v3Translation = v3Position;
		pSphere->SetFrame(frame);
		pWorld->AddDynamicObject(pSphere, false);
		return pSphere;
	}

	VL::Collision Cast(VL::Vec3 const& v3Start, VL::Vec3 const& v3End, unsigned nFlags)
	{
		VL::Collision result;
		result.nFlags = 0xffffffffu;   // the test resets whatever the record held
		result.pNextPoint = &result;
		pWorld->TestLineForCollision(v3Start, v3End, result, nFlags);
		return result;
	}

	VL::Physics* pWorld = nullptr;
	VL::StaticObject* pGround = nullptr;
	VL::StaticObject* pLowGround = nullptr;
	VL::DynamicObject* pBody = nullptr;
	VL::DynamicObject* pReportOnly = nullptr;
};

TEST_F(WorldLineTest, MeshFlagHitsTheNearerMeshAndNotTheCompound)
{
	for (bool bFilter : {false, true})
	{
		pWorld->pfnLineFilter = bFilter ? Filter : nullptr;
		VL::Collision hit = Cast(VL::Vec3(0.0f, 5.0f, 0.0f), VL::Vec3(0.0f, -5.0f, 0.0f), 2);
		EXPECT_EQ(hit.nFlags, VL::k_nCollisionLineHit | VL::k_nCollisionMeshLineHit);
		EXPECT_EQ(hit.pDynamicObjectA, pGround->pDynamicObject);
		EXPECT_EQ(hit.pDynamicObjectB, nullptr);
		EXPECT_NEAR(hit.fDistance, 5.0f, 1e-4f);
		EXPECT_NEAR(hit.fFraction, 0.5f, 1e-5f);
		EXPECT_NEAR(hit.v3Position.y, 0.0f, 1e-4f);
		EXPECT_NEAR(hit.v3Normal.y, 1.0f, 1e-5f);
		EXPECT_EQ(hit.pNextPoint, nullptr);
	}
	EXPECT_EQ(s_nFilterCalls, 2) << "both meshes were offered to the filter";
}

TEST_F(WorldLineTest, CompoundFlagHitsTheBodyAndNotTheMesh)
{
	VL::Collision hit = Cast(VL::Vec3(0.0f, 5.0f, 0.0f), VL::Vec3(0.0f, -5.0f, 0.0f), 1);
	ASSERT_TRUE(hit.nFlags & VL::k_nCollisionLineHit);
	EXPECT_EQ(hit.pDynamicObjectA, pBody);
	EXPECT_NEAR(hit.v3Position.y, 1.5f, 1e-4f);
	EXPECT_NEAR(hit.fDistance, 3.5f, 1e-4f);

	VL::Collision miss = Cast(VL::Vec3(0.0f, 0.2f, 3.0f), VL::Vec3(0.0f, -5.0f, 3.0f), 1);
	EXPECT_FALSE(miss.nFlags & VL::k_nCollisionLineHit);
}

TEST_F(WorldLineTest, ReportOnlyBodiesNeedTheirOwnFlag)
{
	VL::Vec3 v3Start(5.0f, 5.0f, 0.0f);
	VL::Vec3 v3End(5.0f, 0.2f, 0.0f);
	EXPECT_FALSE(Cast(v3Start, v3End, 1).nFlags & VL::k_nCollisionLineHit);
	VL::Collision hit = Cast(v3Start, v3End, 1 | 8);
	EXPECT_TRUE(hit.nFlags & VL::k_nCollisionLineHit);
	EXPECT_EQ(hit.pDynamicObjectA, pReportOnly);
	pReportOnly->nFlags |= VL::DynamicObject::k_nNoCollision;
	// Bodies that take no part in collisions are never tested.
	EXPECT_FALSE(Cast(v3Start, v3End, 1 | 8).nFlags & VL::k_nCollisionLineHit);
}

TEST_F(WorldLineTest, ARejectingFilterLeavesNoHit)
{
	pWorld->pfnLineFilter = Filter;
	s_bFilterAccepts = false;
	VL::Vec3 v3Start(0.0f, 5.0f, 0.0f);
	VL::Vec3 v3End(0.0f, -5.0f, 0.0f);
	VL::Collision result = Cast(v3Start, v3End, 1 | 2);
	EXPECT_GT(s_nFilterCalls, 0);
	EXPECT_EQ(result.nFlags & VL::k_nCollisionLineHit, 0u);
	EXPECT_EQ(result.fFraction, 1.0f);
	EXPECT_EQ(result.fDistance, 10.0f);
	EXPECT_EQ(result.v3Position, v3End);
	EXPECT_EQ(result.v3Normal, VL::Vec3(0.0f, 1.0f, 0.0f));
	EXPECT_EQ(result.pDynamicObjectA, nullptr);
}

// The polygon index is the mesh's to write: a segment that hits nothing leaves what the caller's
// record held, and so does a hit on another shape without a filter. With a filter the accepted
// candidate's whole record is copied, its index (0 unless a mesh wrote it) with it.
TEST_F(WorldLineTest, OnlyAMeshHitOrAFilteredCandidateWritesThePolygonIndex)
{
	struct IndexCase
	{
		VL::Vec3 v3Start, v3End;
		unsigned nFlags;
		bool bHit;
		bool bMeshHit;
	};
	IndexCase const cases[] = {
		{VL::Vec3(0.0f, 5.0f, 0.0f), VL::Vec3(0.0f, -5.0f, 0.0f), 1, true, false},   // the compound sphere
		{VL::Vec3(0.0f, 5.0f, 3.0f), VL::Vec3(0.0f, 0.5f, 3.0f), 1 | 2, false, false},   // nothing
		{VL::Vec3(0.0f, 5.0f, 3.0f), VL::Vec3(0.0f, -5.0f, 3.0f), 2, true, true},      // the ground
	};
	for (bool bFilter : {false, true})
	{
		pWorld->pfnLineFilter = bFilter ? Filter : nullptr;
		for (IndexCase const& c : cases)
		{
			VL::Collision result;
			result.nPolygonIndex = 0x7777u;
			pWorld->TestLineForCollision(c.v3Start, c.v3End, result, c.nFlags);
			EXPECT_EQ(result.nFlags & VL::k_nCollisionMeshLineHit, c.bMeshHit ? VL::k_nCollisionMeshLineHit : 0u);
			EXPECT_EQ((result.nFlags & VL::k_nCollisionLineHit) != 0, c.bHit);
			if (c.bMeshHit)
				EXPECT_LT(result.nPolygonIndex, 64u) << "a polygon of the ground";
			else
				EXPECT_EQ(result.nPolygonIndex, bFilter && c.bHit ? 0u : 0x7777u)
					<< "flags " << c.nFlags << (bFilter ? " with a filter" : "");
		}
	}
}

TEST_F(WorldLineTest, AZeroLengthSegmentFindsNothing)
{
	VL::Collision result = Cast(VL::Vec3(0.0f, 0.0f, 0.0f), VL::Vec3(0.0f, 0.0f, 0.0f), 1 | 2 | 8);
	EXPECT_EQ(result.nFlags & VL::k_nCollisionLineHit, 0u);
	EXPECT_EQ(result.fDistance, 0.0f);
	EXPECT_EQ(result.v3Normal, VL::Vec3(0.0f, -1.0f, 0.0f));
}

}
