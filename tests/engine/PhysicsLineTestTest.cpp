#include "engine/Physics.h"

#include <cmath>
#include <random>
#include <vector>

#include "engine/CollisionObjectAABBMesh.h"
#include "engine/DynamicObject.h"
#include "engine/StaticObject.h"
#include "support/EngineTestFixture.h"
#include "support/GameWorld.h"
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


// A floor of 32 x 32 quads with posts on it, enough for its tree to judge casts by its columns and
// their cells first.
VL::StaticObject* MakeFloorWithPosts()
{
	constexpr int k_nQuads = 32;
	constexpr int k_nVerts = k_nQuads + 1;
	constexpr int k_nPosts = 12;
	auto* pMesh = new VL::CollisionObjectAABBMesh();
	pMesh->Initialise(k_nVerts * k_nVerts + 4 * k_nPosts, k_nQuads * k_nQuads + 2 * k_nPosts,
		4 * (k_nQuads * k_nQuads + 2 * k_nPosts));
	for (int z = 0; z < k_nVerts; ++z)
		for (int x = 0; x < k_nVerts; ++x)
			pMesh->AddVertex(VL::Vec3(-16.0f + float(x), 0.0f, -16.0f + float(z)));
	for (int z = 0; z < k_nQuads; ++z)
		for (int x = 0; x < k_nQuads; ++x)
		{
			int n = z * k_nVerts + x;
			int anIndices[4] = {n, n + 1, n + k_nVerts + 1, n + k_nVerts};
			pMesh->AddPolygon(4, anIndices, 0);
		}
	// Thin upright plates 1.5 high, facing both ways along x.
	for (int p = 0; p < k_nPosts; ++p)
	{
		float x = -13.0f + 2.3f * float(p);
		float z = -12.0f + 2.1f * float(p);
		int n = k_nVerts * k_nVerts + 4 * p;
		pMesh->AddVertex(VL::Vec3(x, 0.0f, z));
		pMesh->AddVertex(VL::Vec3(x, 1.5f, z));
		pMesh->AddVertex(VL::Vec3(x, 1.5f, z + 0.4f));
		pMesh->AddVertex(VL::Vec3(x, 0.0f, z + 0.4f));
		int anFront[4] = {n, n + 1, n + 2, n + 3};
		int anBack[4] = {n + 3, n + 2, n + 1, n};
		pMesh->AddPolygon(4, anFront, 0);
		pMesh->AddPolygon(4, anBack, 0);
	}
	return GameWorld_MakeStatic(pMesh);
}

// A mesh body far from the world's origin and turned: its casts through the world, whose far ends
// are carried into the body's frame on their own for the tree's quick look at its columns, find what
// the body's own test finds from the start, direction and length alone, down to the bit. Among them,
// casts ending on the floor's top, on a post's top edge or a hair either side of it, where that quick
// look is nearest to sending away a cast that touches something.
TEST(WorldLineFarBody, FindsWhatTheBodyFindsFromItsDirection)
{
	VL::Physics world;
	ApplyGameSettings(world);
	world.SetupSimulation();
	VL::StaticObject* pFloor = MakeFloorWithPosts();
	VL::MFrame frame;
	frame.m33Rotation.SetRotation(VL::Vec3(0.3f, 1.0f, 0.2f).GetNormalised(), 0.7f);
	frame.v3Translation = VL::Vec3(1500.0f, -250.0f, 900.0f);
	pFloor->pDynamicObject->SetFrame(frame);
	world.AddStaticObject(pFloor);
	VL::DynamicObject const& body = *pFloor->pDynamicObject;

	std::mt19937 random(515);
	std::uniform_real_distribution<float> across(-15.0f, 15.0f);
	std::uniform_real_distribution<float> angle(0.0f, 6.2831853f);
	std::vector<std::pair<VL::Vec3, VL::Vec3>> local;
	float const afEndHeights[] = {0.3f, 0.0f, -3e-5f, 1.5f, std::nextafter(1.5f, 2.0f), std::nextafter(1.5f, 0.0f),
		1.5f - 3e-5f, -0.2f};
	for (int q = 0; q < 4000; ++q)
	{
		VL::Vec3 v3End(across(random), afEndHeights[q % 8], across(random));
		if (q % 3 == 0)
		{
			// On a post's top edge.
			int p = q % 12;
			v3End = VL::Vec3(-13.0f + 2.3f * float(p), afEndHeights[q % 8], -12.0f + 2.1f * float(p) + 0.2f);
		}
		float a = angle(random);
		local.push_back({v3End + VL::Vec3(3.0f * std::cos(a), 1.6f, 3.0f * std::sin(a)), v3End});
	}
	int nHits = 0;
	for (std::size_t q = 0; q < local.size(); ++q)
	{
		VL::Vec3 v3Start = frame.Transform(local[q].first);
		VL::Vec3 v3End = frame.Transform(local[q].second);
		VL::Collision viaWorld;
		world.TestLineForCollision(v3Start, v3End, viaWorld, 2);
		VL::Vec3 v3Span = v3End - v3Start;
		float fLength = v3Span.Length();
		VL::Collision viaBody;
		viaBody.fFraction = 1.0f;
		viaBody.fDistance = fLength;
		bool bHit = body.TestLineForCollision(v3Start, v3Span / fLength, fLength, viaBody);
		ASSERT_EQ((viaWorld.nFlags & VL::k_nCollisionLineHit) != 0, bHit) << "cast " << q;
		if (!bHit)
			continue;
		++nHits;
		EXPECT_EQ(viaWorld.fDistance, viaBody.fDistance) << "cast " << q;
		EXPECT_EQ(viaWorld.v3Position, viaBody.v3Position) << "cast " << q;
		EXPECT_EQ(viaWorld.nPolygonIndex, viaBody.nPolygonIndex) << "cast " << q;
	}
	// Both kinds are there: casts that hit and casts that pass clear.
	EXPECT_GT(nHits, 300);
	EXPECT_LT(nHits, 3600);
	world.Finalise();
	pFloor->Release();
}

}
