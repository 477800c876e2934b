#include "engine/CapsuleAgainstCachedPolyData.h"
#include "engine/Collision.h"
#include "engine/CollisionObjectAABBMesh.h"
#include "engine/CollisionObjectCachedPolyData.h"
#include "engine/CollisionObjectCachedPolyDataContacts.h"
#include "engine/CollisionObjectCapsule.h"
#include "engine/CollisionObjectCombo.h"
#include "engine/CollisionObjectConvex.h"
#include "engine/CollisionObjectLineList.h"
#include "engine/CollisionObjectSphere.h"
#include "engine/CollisionShared.h"
#include "engine/ConvexAgainstCachedPolyData.h"
#include "engine/ConvexHull.h"
#include "engine/Physics.h"

#include "support/EngineTestFixture.h"

#include <cmath>
#include <vector>

namespace
{

using VL::Collision;
using VL::MFrame;
using VL::Vec3;

constexpr uint32_t k_nAttributeFirst = 3;
constexpr uint32_t k_nAttributeSecond = 4;

bool Record(Collision& contact, void* pUser)
{
	static_cast<std::vector<Collision>*>(pUser)->push_back(contact);
	return true;
}

MFrame At(Vec3 const& v3Position)
{
	return MFrame(VL::k_m33Identity, v3Position);
}

VL::CollisionObjectConvex* MakeHullCube(float fHalf)
{
	std::vector<Vec3> points;
	for (int i = 0; i < 8; ++i)
		points.push_back(Vec3(i & 1 ? fHalf : -fHalf, i & 2 ? fHalf : -fHalf, i & 4 ? fHalf : -fHalf));
	VL::ConvexHull hull;
	EXPECT_TRUE(hull.InitialiseInternal(points.data(), 8, 0, 0.0f, 0.125f));
	auto* pConvex = new VL::CollisionObjectConvex();
	EXPECT_TRUE(pConvex->InitialiseFromHull(hull));
	return pConvex;
}

VL::CollisionObjectConvex* MakeBox(float fHalf)
{
	auto* pConvex = new VL::CollisionObjectConvex();
	pConvex->InitialiseBox(VL::AABB(VL::k_v3Zero, Vec3(fHalf, fHalf, fHalf)));
	return pConvex;
}

VL::CollisionObjectSphere* MakeSphere(float fRadius)
{
	auto* pSphere = new VL::CollisionObjectSphere();
	pSphere->Set(VL::k_v3Zero, fRadius);
	return pSphere;
}

// The park in miniature: a flat square of side 10 on y = 0 made of two triangles that share the
// diagonal from (-5, 0, -5) to (5, 0, 5); the first lies where z < x. Drives the pair test directly
// and checks that the polygon cache and the candidate lists are empty before and after every test.
class NarrowPhase : public EngineTestFixture
{
protected:
	NarrowPhase()
	{
		pWorld = new VL::Physics();
		VL::g_fSolverScale = 1.0f;
		VL::g_narrowPhaseDrops = VL::NarrowPhaseDrops();
		pMesh = new VL::CollisionObjectAABBMesh();
		pMesh->Initialise(4, 2, 6);
		for (Vec3 const& v3 : {Vec3(-5, 0, -5), Vec3(5, 0, -5), Vec3(5, 0, 5), Vec3(-5, 0, 5)})
			pMesh->AddVertex(v3);
		int32_t const pnFirst[3] = {0, 1, 2};
		int32_t const pnSecond[3] = {0, 2, 3};
		pMesh->AddPolygon(3, pnFirst, k_nAttributeFirst);
		pMesh->AddPolygon(3, pnSecond, k_nAttributeSecond);
		pMesh->BuildTree();
		pCombo = new VL::CollisionObjectCombo();
	}
	~NarrowPhase() override
	{
		pCombo->Release();
		pMesh->Release();
		pWorld->Finalise();
		delete pWorld;
	}

	// Adds a child to the board-like compound; the compound keeps its own reference.
	template <class T> T* Add(T* pChild)
	{
		pCombo->AddCollisionObject(pChild);
		pChild->Release();
		return pChild;
	}

	void ExpectScratchEmpty()
	{
		EXPECT_EQ(pWorld->pPolygonCache->GetUsedBytes(), 0);
		EXPECT_EQ(VL::CollisionObjectCachedPolyData_GetNumListEntries(), 0);
	}

	// Compound first: frames place the compound in the mesh's space.
	std::vector<Collision> Test(MFrame const& frame0, MFrame const& frame1)
	{
		std::vector<Collision> contacts;
		ExpectScratchEmpty();
		VL::TestMovementForCollision(*pWorld->pGlobals, *pCombo, frame0, frame1, *pMesh, Record, &contacts);
		ExpectScratchEmpty();
		for (Collision const& contact : contacts)
		{
			EXPECT_EQ(contact.pCollisionObjectB, pMesh) << "contacts name the mesh, not the cache";
			EXPECT_EQ(contact.fFriction, 1.0f);
			EXPECT_NEAR(contact.v3Normal.Length(), 1.0f, 1e-5f);
		}
		return contacts;
	}
	std::vector<Collision> Test(MFrame const& frame) { return Test(frame, frame); }

	// Mesh first: frames place the mesh in the compound's space.
	std::vector<Collision> TestMeshFirst(MFrame const& frame0, MFrame const& frame1)
	{
		std::vector<Collision> contacts;
		ExpectScratchEmpty();
		VL::TestMovementForCollision(*pWorld->pGlobals, *pMesh, frame0, frame1, *pCombo, Record, &contacts);
		ExpectScratchEmpty();
		return contacts;
	}

	VL::Physics* pWorld = nullptr;
	VL::CollisionObjectAABBMesh* pMesh = nullptr;
	VL::CollisionObjectCombo* pCombo = nullptr;
};

void ExpectFaceContact(Collision const& contact, Vec3 const& v3Point, float fDepth, float fFraction, uint32_t nAttribute)
{
	EXPECT_EQ(contact.nFlags, VL::k_nCollisionKindContact);
	EXPECT_NEAR(VL::Distance(contact.v3Position, v3Point), 0.0f, 1e-5f);
	EXPECT_NEAR(VL::Distance(contact.v3Normal, Vec3(0, 1, 0)), 0.0f, 1e-5f);
	EXPECT_NEAR(contact.fDistance, fDepth, 1e-5f);
	EXPECT_NEAR(contact.fFraction, fFraction, 1e-5f);
	EXPECT_EQ(contact.nAttributeA, 0);
	EXPECT_EQ(contact.nAttributeB, (int32_t)nAttribute);
}

TEST_F(NarrowPhase, SphereRestingInsideATriangleGivesOneFaceContact)
{
	VL::CollisionObjectSphere* pSphere = Add(MakeSphere(1.0f));
	std::vector<Collision> contacts = Test(At(Vec3(2, 0.9f, -2)));
	ASSERT_EQ(contacts.size(), 1u);
	ExpectFaceContact(contacts[0], Vec3(2, 0, -2), 0.1f, 0.0f, k_nAttributeFirst);
	EXPECT_EQ(contacts[0].pCollisionObjectA, pSphere);
}

TEST_F(NarrowPhase, SphereNearTheSharedSeamGetsNoEdgeContact)
{
	Add(MakeSphere(1.0f));
	// The centre lies 0.3 inside the second triangle, across the seam from the first: the first's
	// edge candidate is cancelled by the second's disallowed seam.
	Vec3 v3Centre = Vec3(0, 0.9f, 0) + Vec3(-1, 0, 1).GetNormalised() * 0.3f;
	std::vector<Collision> contacts = Test(At(v3Centre));
	ASSERT_EQ(contacts.size(), 1u);
	ExpectFaceContact(contacts[0], Vec3(v3Centre.x, 0, v3Centre.z), 0.1f, 0.0f, k_nAttributeSecond);
}

TEST_F(NarrowPhase, SphereOverTheMeshBorderGetsNoEdgeContact)
{
	// The border edge at x = 5 belongs to one polygon only: no ridge, no contact.
	Add(MakeSphere(1.0f));
	EXPECT_TRUE(Test(At(Vec3(5.3f, 0.9f, -2))).empty());
}

TEST_F(NarrowPhase, SphereOnARidgeGetsTheEdgeContactFromBothSlopes)
{
	// A roof: two slopes meeting in a ridge along z. Each slope makes the same edge candidate, so the
	// ridge is real and both are handed over.
	pMesh->Release();
	pMesh = new VL::CollisionObjectAABBMesh();
	pMesh->Initialise(6, 2, 8);
	for (Vec3 const& v3 : {Vec3(-5, -1, -5), Vec3(0, 0, -5), Vec3(0, 0, 5), Vec3(-5, -1, 5), Vec3(5, -1, -5), Vec3(5, -1, 5)})
		pMesh->AddVertex(v3);
	int32_t const pnLeft[4] = {0, 1, 2, 3};
	int32_t const pnRight[4] = {1, 4, 5, 2};
	ASSERT_TRUE(pMesh->AddPolygon(4, pnLeft, k_nAttributeFirst));
	ASSERT_TRUE(pMesh->AddPolygon(4, pnRight, k_nAttributeSecond));
	pMesh->BuildTree();
	Add(MakeSphere(1.0f));
	std::vector<Collision> contacts = Test(At(Vec3(0, 0.9f, 0)));
	ASSERT_EQ(contacts.size(), 2u);
	for (Collision const& contact : contacts)
	{
		EXPECT_NEAR(VL::Distance(contact.v3Position, VL::k_v3Zero), 0.0f, 1e-5f);
		EXPECT_NEAR(VL::Distance(contact.v3Normal, Vec3(0, 1, 0)), 0.0f, 1e-5f);
		EXPECT_NEAR(contact.fDistance, 0.1f, 1e-5f);
	}
}

TEST_F(NarrowPhase, SphereFallingOntoTheFaceGivesASweptContact)
{
	Add(MakeSphere(1.0f));
	std::vector<Collision> contacts = Test(At(Vec3(2, 2, -2)), At(Vec3(2, 0, -2)));
	ASSERT_EQ(contacts.size(), 1u);
	ExpectFaceContact(contacts[0], Vec3(2, 1, -2), 0.0f, 0.5f, k_nAttributeFirst);
}

struct SphereCase
{
	char const* szName;
	Vec3 v3Start;
	Vec3 v3End;
	int nContacts;   // 0 or 1
	Vec3 v3Point;
	Vec3 v3Normal;
	float fDepth;
	float fFraction;
};

void PrintTo(SphereCase const& c, std::ostream* pOut)
{
	*pOut << c.szName;
}

class NarrowPhaseSphere : public NarrowPhase, public ::testing::WithParamInterface<SphereCase>
{
};

TEST_P(NarrowPhaseSphere, MeetsTheFlatSquareAsTheRulesSay)
{
	SphereCase const& c = GetParam();
	Add(MakeSphere(1.0f));
	std::vector<Collision> contacts = Test(At(c.v3Start), At(c.v3End));
	ASSERT_EQ((int)contacts.size(), c.nContacts);
	if (c.nContacts == 0)
		return;
	EXPECT_NEAR(VL::Distance(contacts[0].v3Position, c.v3Point), 0.0f, 1e-5f);
	EXPECT_NEAR(VL::Distance(contacts[0].v3Normal, c.v3Normal.GetNormalised()), 0.0f, 1e-5f);
	EXPECT_NEAR(contacts[0].fDistance, c.fDepth, 1e-5f);
	EXPECT_NEAR(contacts[0].fFraction, c.fFraction, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Spheres, NarrowPhaseSphere,
	::testing::Values(
		// A centre already below the plane is pushed out along the normal, deeper than the radius.
		SphereCase{"CentreBehindThePlane", Vec3(2, -0.5f, -2), Vec3(2, -0.5f, -2), 1, Vec3(2, 0, -2), Vec3(0, 1, 0), 1.5f, 0.0f},
		SphereCase{"SlidingParallelAbove", Vec3(2, 1.5f, -2), Vec3(4, 1.5f, -2), 0, {}, {}, 0.0f, 0.0f},
		// 0.5 outside the border: the circle in the plane (radius^2 0.19) lies wholly outside it.
		SphereCase{"WhollyOutsideTheBorder", Vec3(5.5f, 0.9f, -2), Vec3(5.5f, 0.9f, -2), 0, {}, {}, 0.0f, 0.0f},
		// Beyond the mesh's corner (5, 0, -5), which only the first triangle has: a vertex contact.
		SphereCase{"OnTheMeshCorner", Vec3(5.3f, 0.9f, -5.3f), Vec3(5.3f, 0.9f, -5.3f), 1, Vec3(5, 0, -5),
			Vec3(0.3f, 0.9f, -0.3f), 1.0f - std::sqrt(0.99f), 0.0f}),
	[](::testing::TestParamInfo<SphereCase> const& info) { return std::string(info.param.szName); });

struct HullCase
{
	char const* szName;
	bool bBox;
	bool bCentreLine;
};

void PrintTo(HullCase const& c, std::ostream* pOut)
{
	*pOut << c.szName;
}

class NarrowPhaseHull : public NarrowPhase, public ::testing::WithParamInterface<HullCase>
{
protected:
	VL::CollisionObjectConvex* AddHull()
	{
		VL::CollisionObjectConvex* pConvex = Add(GetParam().bBox ? MakeBox(0.5f) : MakeHullCube(0.5f));
		if (GetParam().bCentreLine)
			pConvex->SetDataFlags(VL::CollisionObjectConvex::k_nDataFlagRestOnCentreLine);
		return pConvex;
	}
};

TEST_P(NarrowPhaseHull, RestingBoxGivesOneContactPerBottomVertex)
{
	AddHull();
	std::vector<Collision> contacts = Test(At(Vec3(2, 0.49f, -2)));
	ASSERT_EQ(contacts.size(), 4u);
	for (Collision const& contact : contacts)
	{
		EXPECT_EQ(contact.nFlags, VL::k_nCollisionKindContact);
		EXPECT_NEAR(contact.fDistance, 0.01f, 1e-5f);
		EXPECT_EQ(contact.fFraction, 0.0f);
		EXPECT_NEAR(VL::Distance(contact.v3Normal, Vec3(0, 1, 0)), 0.0f, 1e-6f);
		EXPECT_EQ(contact.nAttributeB, (int32_t)k_nAttributeFirst);
		float fExpectedY = GetParam().bCentreLine && !GetParam().bBox ? 0.0f : -0.01f;
		EXPECT_NEAR(contact.v3Position.y, fExpectedY, 1e-5f);
		EXPECT_NEAR(std::fabs(contact.v3Position.x - 2.0f), GetParam().bCentreLine && !GetParam().bBox ? 0.5f * 0.49f / 0.5f : 0.5f, 1e-4f);
	}
}

TEST_P(NarrowPhaseHull, HullOutOfReachGivesNothing)
{
	AddHull();
	EXPECT_TRUE(Test(At(Vec3(2, 0.6f, -2))).empty());
}

TEST_P(NarrowPhaseHull, FallingOntoTheFaceFromClearAboveGivesSweptContacts)
{
	AddHull();
	struct Fall
	{
		float fFrom;
		float fTo;
	};
	// Just reaching the plane, and passing wholly through it within the step.
	for (Fall const& fall : {Fall{0.52f, 0.42f}, Fall{1.0f, -0.5f}, Fall{0.6f, -1.0f}})
	{
		SCOPED_TRACE(fall.fFrom);
		std::vector<Collision> contacts = Test(At(Vec3(2, fall.fFrom, -2)), At(Vec3(2, fall.fTo, -2)));
		ASSERT_EQ(contacts.size(), 4u);
		for (Collision const& contact : contacts)
		{
			EXPECT_NEAR(contact.fFraction, (fall.fFrom - 0.5f) / (fall.fFrom - fall.fTo), 1e-5f);
			EXPECT_EQ(contact.fDistance, 0.0f);
			EXPECT_NEAR(contact.v3Position.y, fall.fFrom - 0.5f, 1e-6f) << "the vertex at its start position";
			EXPECT_NEAR(VL::Distance(contact.v3Normal, Vec3(0, 1, 0)), 0.0f, 1e-6f);
		}
	}
}

TEST_P(NarrowPhaseHull, TiltedBoxSinkingGivesRestingAndSweptContacts)
{
	// Turned 0.2 about z with its lower bottom edge 0.01 into the plane, sinking 0.3 in the step:
	// the two lower corners rest, the two higher ones pass through the plane within the step.
	AddHull();
	float const fTurn = 0.2f;
	float const fLow = 0.5f * (std::sin(fTurn) + std::cos(fTurn));
	float const fHigh = 0.5f * (std::cos(fTurn) - std::sin(fTurn));
	float const fCentre = fLow - 0.01f;
	VL::Mat33 m33;
	m33.SetRotation(Vec3(0, 0, 1), fTurn);
	std::vector<Collision> contacts = Test(MFrame(m33, Vec3(2, fCentre, -2)), MFrame(m33, Vec3(2, fCentre - 0.3f, -2)));
	int nResting = 0;
	int nSwept = 0;
	for (Collision const& contact : contacts)
	{
		EXPECT_NEAR(VL::Distance(contact.v3Normal, Vec3(0, 1, 0)), 0.0f, 1e-5f);
		if (contact.fFraction == 0.0f)
		{
			++nResting;
			EXPECT_NEAR(contact.fDistance, 0.01f, 1e-4f);
		}
		else
		{
			++nSwept;
			EXPECT_NEAR(contact.fFraction, (fCentre - fHigh) / 0.3f, 1e-4f);
			EXPECT_EQ(contact.fDistance, 0.0f);
			EXPECT_NEAR(contact.v3Position.y, fCentre - fHigh, 1e-4f) << "the corner at its start position";
		}
	}
	EXPECT_EQ(nResting, 2);
	EXPECT_EQ(nSwept, 2);
}

INSTANTIATE_TEST_SUITE_P(Shapes, NarrowPhaseHull,
	::testing::Values(HullCase{"Hull", false, false}, HullCase{"HullOnCentreLine", false, true},
		HullCase{"Box", true, false}),
	[](::testing::TestParamInfo<HullCase> const& info) { return std::string(info.param.szName); });

TEST_F(NarrowPhase, HullPassingThroughInOneStepGivesSweptContacts)
{
	Add(MakeHullCube(0.5f));
	// The bottom goes from 0.5 above the plane to 1.0 below: it crosses at a third of the step.
	std::vector<Collision> contacts = Test(At(Vec3(2, 1.0f, -2)), At(Vec3(2, -0.5f, -2)));
	ASSERT_EQ(contacts.size(), 4u);
	for (Collision const& contact : contacts)
	{
		EXPECT_NEAR(contact.fFraction, 0.5f / 1.5f, 1e-6f);
		EXPECT_EQ(contact.fDistance, 0.0f);
		EXPECT_NEAR(contact.v3Position.y, 0.5f, 1e-6f) << "the vertex at its start position";
		EXPECT_NEAR(VL::Distance(contact.v3Normal, Vec3(0, 1, 0)), 0.0f, 1e-6f);
	}
	// Without the moving rule's motion nothing is swept.
	EXPECT_TRUE(Test(At(Vec3(2, 1.0f, -2)), At(Vec3(2, 1.01f, -2))).empty());
}

TEST_F(NarrowPhase, HullEdgeAcrossTheSeamPairsIntoOneContact)
{
	// A cube turned 45 degrees about x rests on its bottom edge (along x), 0.01 into the plane, across
	// the seam. Each triangle detects the edge crossing the seam with a downward normal; the second
	// detection flips it up, finds the pair flat and reports one contact along the face normal.
	Add(MakeHullCube(0.5f));
	VL::Mat33 m33;
	m33.SetRotation(Vec3(1, 0, 0), 0.7853982f);
	std::vector<Collision> contacts = Test(MFrame(m33, Vec3(0, 0.5f * 1.4142135f - 0.01f, 0)));
	ASSERT_EQ(contacts.size(), 3u);
	int nEdgeContacts = 0;
	for (Collision const& contact : contacts)
	{
		EXPECT_NEAR(VL::Distance(contact.v3Normal, Vec3(0, 1, 0)), 0.0f, 1e-5f);
		EXPECT_NEAR(contact.fDistance, 0.01f, 1e-4f);
		if (VL::Distance(contact.v3Position, VL::k_v3Zero) < 1e-4f)
			++nEdgeContacts;
	}
	EXPECT_EQ(nEdgeContacts, 1);
}

TEST_F(NarrowPhase, WheelRaysGiveRayRecords)
{
	// Lines go in before the list joins the compound, which takes its box from its children then.
	auto* pLines = new VL::CollisionObjectLineList();
	for (Vec3 const& v3 : {Vec3(-0.3f, 0, -0.3f), Vec3(0.3f, 0, -0.3f), Vec3(-0.3f, 0, 0.3f), Vec3(0.3f, 0, 0.3f)})
		pLines->AddLine(v3 + Vec3(0, 0.5f, 0), v3 - Vec3(0, 0.5f, 0));
	Add(pLines);
	std::vector<Collision> contacts = Test(At(Vec3(2, 0.3f, -2)));
	ASSERT_EQ(contacts.size(), 4u);
	for (int i = 0; i < 4; ++i)
	{
		Collision const& contact = contacts[i];
		EXPECT_EQ(contact.nFlags, VL::k_nCollisionKindLineListHit);
		EXPECT_EQ(contact.GetKind(), 6u);
		EXPECT_NEAR(contact.fDistance, 0.8f, 1e-6f) << "the fraction of the ray";
		EXPECT_EQ(contact.fFraction, 0.0f);
		EXPECT_EQ(contact.nAttributeA, i);
		EXPECT_EQ(contact.nAttributeB, (int32_t)k_nAttributeFirst);
		EXPECT_EQ(contact.v3Normal, Vec3(0, -1, 0)) << "ray normals point from the rays into the surface";
		EXPECT_EQ(contact.pCollisionObjectA, pLines);
		EXPECT_NEAR(contact.v3Position.y, 0.0f, 1e-6f);
	}
	// A ray that starts exactly on the plane does not hit it.
	EXPECT_TRUE(Test(At(Vec3(2, -0.5f, -2))).empty());
}

TEST_F(NarrowPhase, CapsuleLyingFlatGivesTwoFaceContacts)
{
	auto* pCapsule = new VL::CollisionObjectCapsule();
	pCapsule->Set(Vec3(-1, 0, 0), Vec3(1, 0, 0), 0.5f);
	Add(pCapsule);
	std::vector<Collision> contacts = Test(At(Vec3(2, 0.45f, -2)));
	ASSERT_EQ(contacts.size(), 2u);
	ExpectFaceContact(contacts[0], Vec3(1, 0, -2), 0.05f, 0.0f, k_nAttributeFirst);
	ExpectFaceContact(contacts[1], Vec3(3, 0, -2), 0.05f, 0.0f, k_nAttributeFirst);
}

TEST_F(NarrowPhase, CapsuleStandingThroughAFaceIsPierced)
{
	auto* pCapsule = new VL::CollisionObjectCapsule();
	pCapsule->Set(Vec3(0, -1, 0), Vec3(0, 1, 0), 0.25f);
	Add(pCapsule);
	std::vector<Collision> contacts = Test(At(Vec3(2, 0.5f, -2)));
	bool bPierced = false;
	for (Collision const& contact : contacts)
		bPierced = bPierced || (VL::Distance(contact.v3Position, Vec3(2, 0, -2)) < 1e-5f && std::fabs(contact.fDistance - 0.25f) < 1e-6f);
	EXPECT_TRUE(bPierced);
}

TEST_F(NarrowPhase, CapsuleAxisThroughAMeshVertexKeepsFiniteNormals)
{
	// The axis runs through the corner (5, 0, -5): the side-vertex contact there has no direction of
	// its own and takes the face normal.
	auto* pCapsule = new VL::CollisionObjectCapsule();
	pCapsule->Set(Vec3(-1, 0, 0), Vec3(1, 0, 0), 0.3f);
	Add(pCapsule);
	std::vector<Collision> contacts = Test(At(Vec3(5, 0, -5)));
	ASSERT_FALSE(contacts.empty());
	for (Collision const& contact : contacts)
	{
		EXPECT_TRUE(std::isfinite(contact.v3Normal.x) && std::isfinite(contact.v3Normal.y) && std::isfinite(contact.v3Normal.z));
		EXPECT_TRUE(std::isfinite(contact.fDistance));
	}
}

TEST_F(NarrowPhase, MeshFirstGivesTheSameContactsMirrored)
{
	Add(MakeSphere(0.4f));
	Add(MakeHullCube(0.5f));
	auto* pLines = new VL::CollisionObjectLineList();
	pLines->AddLine(Vec3(0.2f, 0, 0.1f), Vec3(0.2f, -1, 0.1f));
	Add(pLines);
	VL::Mat33 m33;
	m33.SetRotation(Vec3(0, 1, 0), 0.3f);
	MFrame frame0(m33, Vec3(2, 0.45f, -2));
	MFrame frame1(m33, Vec3(2.05f, 0.4f, -2));
	std::vector<Collision> first = Test(frame0, frame1);
	std::vector<Collision> mirrored = TestMeshFirst(frame0.GetInverse(), frame1.GetInverse());
	ASSERT_GE(first.size(), 3u);
	ASSERT_EQ(first.size(), mirrored.size());
	for (size_t n = 0; n < first.size(); ++n)
	{
		Collision const& a = first[n];
		Collision const& b = mirrored[n];
		EXPECT_EQ(b.pCollisionObjectA, pMesh);
		EXPECT_EQ(b.pCollisionObjectB, a.pCollisionObjectA);
		EXPECT_EQ(b.nAttributeA, a.nAttributeB);
		EXPECT_EQ(b.nAttributeB, a.nAttributeA);
		EXPECT_EQ(b.nFlags, a.nFlags);
		EXPECT_NEAR(b.fFraction, a.fFraction, 1e-5f);
		EXPECT_NEAR(b.fDistance, a.fDistance, 1e-5f);
		EXPECT_NEAR(VL::Distance(b.v3Position, frame0.InverseTransform(a.v3Position)), 0.0f, 1e-5f);
		EXPECT_NEAR(VL::Distance(b.v3Normal, -frame0.InverseRotate(a.v3Normal)), 0.0f, 1e-5f);
	}
}

TEST_F(NarrowPhase, OnlyCompoundsAgainstMeshesAreTested)
{
	VL::CollisionObjectSphere* pSphere = MakeSphere(1.0f);
	std::vector<Collision> contacts;
	VL::TestMovementForCollision(*pWorld->pGlobals, *pSphere, At(Vec3(2, 0.5f, -2)), At(Vec3(2, 0.5f, -2)), *pMesh,
		Record, &contacts);
	VL::TestMovementForCollision(*pWorld->pGlobals, *pMesh, At(Vec3(2, 0.5f, -2)), At(Vec3(2, 0.5f, -2)), *pSphere,
		Record, &contacts);
	EXPECT_TRUE(contacts.empty());
	ExpectScratchEmpty();
	pSphere->Release();

	// Far from every polygon the cache stays empty and no child test runs.
	Add(MakeSphere(1.0f));
	EXPECT_TRUE(Test(At(Vec3(2, 50, -2))).empty());
}

TEST_F(NarrowPhase, PolygonsSharingTheMaskAreIgnoredBySpheresAndHulls)
{
	VL::CollisionObjectSphere* pSphere = Add(MakeSphere(1.0f));
	pSphere->nPolygonAttributeMask = k_nAttributeFirst;
	EXPECT_TRUE(Test(At(Vec3(2, 0.9f, -2))).empty());
}

struct MovingCase
{
	char const* szName;
	Vec3 v3Move;
	float fTurn;   // radians about y within the step
	bool bMoving;
};

void PrintTo(MovingCase const& c, std::ostream* pOut)
{
	*pOut << c.szName;
}

class MovingRule : public ::testing::TestWithParam<MovingCase>
{
};

TEST_P(MovingRule, NeedsAFiftiethOfTheScaleOrEighteenDegrees)
{
	VL::g_fSolverScale = 1.0f;
	VL::Mat33 m33;
	m33.SetRotation(Vec3(0, 1, 0), GetParam().fTurn);
	EXPECT_EQ(VL::CollisionShared_IsMoving(MFrame(), MFrame(m33, GetParam().v3Move)), GetParam().bMoving);
}

INSTANTIATE_TEST_SUITE_P(Frames, MovingRule,
	::testing::Values(MovingCase{"Still", Vec3(0, 0, 0), 0.0f, false},
		MovingCase{"JustUnderTheDistance", Vec3(0.0199f, 0, 0), 0.0f, false},
		MovingCase{"JustOverTheDistance", Vec3(0, 0, 0.0201f), 0.0f, true},
		MovingCase{"TurnUnder18Degrees", Vec3(0, 0, 0), 0.31f, false},
		MovingCase{"TurnOver18Degrees", Vec3(0, 0, 0), 0.32f, true}),
	[](::testing::TestParamInfo<MovingCase> const& info) { return std::string(info.param.szName); });

TEST_F(NarrowPhase, OversizedHullsAreSkippedAndCounted)
{
	VL::CollisionObjectConvex* pConvex = Add(MakeHullCube(0.5f));
	// Only reachable by writing the block directly: builders and streams refuse such hulls.
	for (int i = 0; i < 200; ++i)
		pConvex->GetData()->vertices.Append(Vec3(0, 0, 0));
	EXPECT_TRUE(Test(At(Vec3(2, 0.49f, -2))).empty());
	EXPECT_EQ(VL::g_narrowPhaseDrops.nSkippedShapes, 1);
}

TEST_F(NarrowPhase, FullCandidateListsDropAndCount)
{
	// A fine grid of small triangles under a big sphere: far more edge candidates than the lists
	// hold. The overflow is counted and the lists are still empty afterwards.
	pMesh->Release();
	pMesh = new VL::CollisionObjectAABBMesh();
	constexpr int k_nCells = 8;
	pMesh->Initialise((k_nCells + 1) * (k_nCells + 1), 2 * k_nCells * k_nCells, 6 * k_nCells * k_nCells);
	for (int i = 0; i <= k_nCells; ++i)
		for (int j = 0; j <= k_nCells; ++j)
			pMesh->AddVertex(Vec3(-1 + 0.25f * (float)i, 0, -1 + 0.25f * (float)j));
	for (int i = 0; i < k_nCells; ++i)
		for (int j = 0; j < k_nCells; ++j)
		{
			int32_t n = i * (k_nCells + 1) + j;
			int32_t const pnA[3] = {n, n + k_nCells + 1, n + k_nCells + 2};
			int32_t const pnB[3] = {n, n + k_nCells + 2, n + 1};
			pMesh->AddPolygon(3, pnA, 1);
			pMesh->AddPolygon(3, pnB, 1);
		}
	pMesh->BuildTree();
	Add(MakeSphere(1.0f));
	Test(At(Vec3(0.01f, 0.2f, 0.02f)));
	VL::NarrowPhaseDrops const& drops = VL::g_narrowPhaseDrops;
	EXPECT_GT(drops.nEdgeCollisions + drops.nDisallowedEdges + drops.nPointCollisions + drops.nDisallowedPoints, 0);
}

} // namespace
