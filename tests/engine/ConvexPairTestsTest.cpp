#include "engine/ConvexPairTests.h"

#include <cmath>
#include <vector>

#include "engine/Collision.h"
#include "engine/CollisionObjectCapsule.h"
#include "engine/CollisionObjectCombo.h"
#include "engine/CollisionObjectLineList.h"
#include "engine/CollisionObjectSphere.h"
#include "engine/ConvexHull.h"
#include "engine/Physics.h"
#include "support/EngineTestFixture.h"
#include "PairTestSupport.h"

namespace
{

using VL::Collision;
using VL::MFrame;
using VL::Vec3;

using PairTest::At;
using PairTest::ExpectNear;
using PairTest::Record;
using PairTest::RecordAndRefuse;
using PairTest::RunPairTest;

bool HasContactAt(std::vector<Collision> const& contacts, Vec3 const& v3Point, float fDistance)
{
	for (Collision const& c : contacts)
		if ((c.v3Position - v3Point).Length() < 1e-4f && std::fabs(c.fDistance - fDistance) < 1e-4f)
			return true;
	return false;
}

class ConvexPairTests : public EngineTestFixture
{
protected:
	~ConvexPairTests() override
	{
		for (VL::CollisionObject* pShape : shapes)
			pShape->Release();
	}

	VL::CollisionObjectConvex* Box(Vec3 const& v3Min, Vec3 const& v3Max)
	{
		auto* p = new VL::CollisionObjectConvex();
		p->InitialiseBox(VL::AABB::FromMinMax(v3Min, v3Max));
		shapes.push_back(p);
		return p;
	}
	VL::CollisionObjectConvex* Hull(std::vector<Vec3> const& points)
	{
		VL::ConvexHull hull;
		EXPECT_TRUE(hull.InitialiseInternal(points.data(), (int32_t)points.size(), 0, 0.0f, 0.125f));
		auto* p = new VL::CollisionObjectConvex();
		EXPECT_TRUE(p->InitialiseFromHull(hull));
		shapes.push_back(p);
		return p;
	}
	VL::CollisionObjectConvex* Cube(float fHalf) { return Box(Vec3(-fHalf, -fHalf, -fHalf), Vec3(fHalf, fHalf, fHalf)); }
	VL::CollisionObjectSphere* Sphere(float fRadius)
	{
		auto* p = new VL::CollisionObjectSphere();
		p->Set(VL::k_v3Zero, fRadius);
		shapes.push_back(p);
		return p;
	}
	VL::CollisionObjectCapsule* Capsule(Vec3 const& a, Vec3 const& b, float fRadius)
	{
		auto* p = new VL::CollisionObjectCapsule();
		p->Set(a, b, fRadius);
		shapes.push_back(p);
		return p;
	}

	std::vector<VL::CollisionObject*> shapes;
};

TEST_F(ConvexPairTests, ACubeSinkingOntoACubeTouchesWithItsFourCorners)
{
	auto* pA = Cube(0.25f);
	auto* pB = Cube(0.5f);
	// A's bottom 0.1 above B's top at the start, 0.05 below it at the end.
	std::vector<Collision> contacts = RunPairTest(VL::TestConvexObjectMovementAgainstConvexObject, pA, pB,
		At(Vec3(0, 0.85f, 0)), At(Vec3(0, 0.7f, 0)), true);
	ASSERT_EQ(contacts.size(), 4u);
	for (Collision const& c : contacts)
	{
		EXPECT_NEAR(c.fFraction, 2.0f / 3.0f, 1e-5f);
		EXPECT_EQ(c.fDistance, 0.0f);
		ExpectNear(c.v3Normal, Vec3(0, 1, 0));
		EXPECT_NEAR(c.v3Position.y, 0.5f, 1e-5f);
		EXPECT_NEAR(std::fabs(c.v3Position.x), 0.25f, 1e-5f);
		EXPECT_NEAR(std::fabs(c.v3Position.z), 0.25f, 1e-5f);
		EXPECT_EQ(c.nFlags, VL::k_nCollisionKindContact);
		EXPECT_EQ(c.pCollisionObjectA, pA);
	}

	// Still 0.1 above at the end: the deepest corner decides that they stay apart.
	EXPECT_TRUE(RunPairTest(VL::TestConvexObjectMovementAgainstConvexObject, pA, pB, At(Vec3(0, 0.95f, 0)), At(Vec3(0, 0.85f, 0)), true).empty());
	// Resting 0.02 deep: the four corners at the start, with their depth.
	contacts = RunPairTest(VL::TestConvexObjectMovementAgainstConvexObject, pA, pB, At(Vec3(0, 0.73f, 0)), At(Vec3(0, 0.73f, 0)), false);
	ASSERT_EQ(contacts.size(), 4u);
	for (Collision const& c : contacts)
	{
		EXPECT_EQ(c.fFraction, 0.0f);
		EXPECT_NEAR(c.fDistance, 0.02f, 1e-5f);
	}
}

// Two bars crossed at right angles and sunk into each other: the edges meet inside.
TEST_F(ConvexPairTests, CrossedBarsMeetAtTheirEdges)
{
	auto* pA = Box(Vec3(-2, -0.25f, -0.25f), Vec3(2, 0.25f, 0.25f));
	auto* pB = Box(Vec3(-0.25f, -0.25f, -2), Vec3(0.25f, 0.25f, 2));
	MFrame frame(VL::k_m33Identity, Vec3(0, 0.45f, 0));
	// Turned 45 degrees about the bar's own axis, so that an edge points down into B.
	float c = std::sqrt(0.5f);
	frame.m33Rotation = VL::Mat33(Vec3(1, 0, 0), Vec3(0, c, c), Vec3(0, -c, c));
	std::vector<Collision> contacts = RunPairTest(VL::TestConvexObjectMovementAgainstConvexObject, pA, pB, frame, frame, false);
	ASSERT_FALSE(contacts.empty());
	for (Collision const& contact : contacts)
	{
		EXPECT_GT(contact.fDistance, 0.0f);
		EXPECT_GT(contact.v3Normal.y, 0.5f);
		EXPECT_NEAR(contact.v3Normal.Length(), 1.0f, 1e-4f);
	}
}

TEST_F(ConvexPairTests, ASphereOnAFaceGivesOneFaceContact)
{
	auto* pB = Cube(5.0f);
	std::vector<Collision> contacts = RunPairTest(VL::TestSphereAgainstConvexObject, Sphere(1.0f), pB, At(Vec3(0, 5.9f, 0)), At(Vec3(0, 5.9f, 0)), true);
	ASSERT_EQ(contacts.size(), 1u);
	EXPECT_NEAR(contacts[0].fDistance, 0.1f, 1e-5f);
	ExpectNear(contacts[0].v3Position, Vec3(0, 5, 0));
	ExpectNear(contacts[0].v3Normal, Vec3(0, 1, 0));

	// Falling from 0.5 above to 0.5 below: the face half way, at the start's lowest point.
	contacts = RunPairTest(VL::TestSphereAgainstConvexObject, Sphere(1.0f), pB, At(Vec3(1, 6.5f, 2)), At(Vec3(1, 5.5f, 2)), true);
	ASSERT_EQ(contacts.size(), 1u);
	EXPECT_NEAR(contacts[0].fFraction, 0.5f, 1e-5f);
	EXPECT_EQ(contacts[0].fDistance, 0.0f);
	ExpectNear(contacts[0].v3Position, Vec3(1, 5.5f, 2));
	// The same without the moving flag: nothing.
	EXPECT_TRUE(RunPairTest(VL::TestSphereAgainstConvexObject, Sphere(1.0f), pB, At(Vec3(1, 6.5f, 2)), At(Vec3(1, 5.5f, 2)), false).empty());
}

TEST_F(ConvexPairTests, ASphereOverACornerTouchesOnlyTheCorner)
{
	std::vector<Collision> contacts = RunPairTest(VL::TestSphereAgainstConvexObject, Sphere(0.5f), Cube(0.5f),
		At(Vec3(0.6f, 0.8f, 0.6f)), At(Vec3(0.6f, 0.8f, 0.6f)), false);
	ASSERT_EQ(contacts.size(), 1u);
	ExpectNear(contacts[0].v3Position, Vec3(0.5f, 0.5f, 0.5f));
	ExpectNear(contacts[0].v3Normal, Vec3(0.1f, 0.3f, 0.1f) / std::sqrt(0.11f));
	EXPECT_NEAR(contacts[0].fDistance, 0.5f - std::sqrt(0.11f), 1e-5f);

	// Over an edge: one edge contact and nothing at the corners.
	contacts = RunPairTest(VL::TestSphereAgainstConvexObject, Sphere(0.5f), Cube(0.5f), At(Vec3(0.6f, 0.8f, 0.0f)), At(Vec3(0.6f, 0.8f, 0.0f)), false);
	ASSERT_EQ(contacts.size(), 1u);
	ExpectNear(contacts[0].v3Position, Vec3(0.5f, 0.5f, 0.0f));
	EXPECT_NEAR(contacts[0].fDistance, 0.5f - std::sqrt(0.1f), 1e-5f);
}

TEST_F(ConvexPairTests, LinesEnterAHullThroughOneFace)
{
	auto* pLines = new VL::CollisionObjectLineList();
	pLines->AddLine(Vec3(0.2f, 3, 0), Vec3(0.2f, 0, 0));     // from above into the cube
	pLines->AddLine(Vec3(0, 0, 0), Vec3(0, -3, 0));          // starts inside
	pLines->AddLine(Vec3(-0.4f, 0.5f, 0), Vec3(0.4f, 0.5f, 0));   // in the top face's plane
	pLines->AddLine(Vec3(3, 0.1f, 0.1f), Vec3(0, 0.1f, 0.1f));   // from the side
	shapes.push_back(pLines);
	auto* pB = Cube(0.5f);
	std::vector<Collision> contacts = RunPairTest(VL::TestLineListAgainstConvexObject, pLines, pB, At(VL::k_v3Zero), At(Vec3(9, 9, 9)), false);
	ASSERT_EQ(contacts.size(), 2u);
	ExpectNear(contacts[0].v3Position, Vec3(0.2f, 0.5f, 0));
	ExpectNear(contacts[0].v3Normal, Vec3(0, -1, 0));
	EXPECT_NEAR(contacts[0].fDistance, 2.5f / 3.0f, 1e-5f);
	EXPECT_EQ(contacts[0].nFlags, VL::k_nCollisionKindLineListHit);
	EXPECT_EQ(contacts[0].nAttributeA, 0);
	EXPECT_EQ(contacts[0].nAttributeB, 1);
	ExpectNear(contacts[1].v3Position, Vec3(0.5f, 0.1f, 0.1f));
	EXPECT_EQ(contacts[1].nAttributeA, 3);
	// A refused hit ends the test.
	EXPECT_EQ(RunPairTest(VL::TestLineListAgainstConvexObject, pLines, pB, At(VL::k_v3Zero), At(VL::k_v3Zero), false, RecordAndRefuse).size(), 1u);
}

TEST_F(ConvexPairTests, ACapsuleLyingOnAFaceRestsOnItsEnds)
{
	auto* pB = Cube(5.0f);
	auto* pCapsule = Capsule(Vec3(-1, 0, 0), Vec3(1, 0, 0), 0.5f);
	std::vector<Collision> contacts = RunPairTest(VL::TestCapsuleAgainstConvexObject, pCapsule, pB, At(Vec3(0, 5.4f, 0)), At(Vec3(0, 5.4f, 0)), true);
	ASSERT_EQ(contacts.size(), 2u);
	for (Collision const& c : contacts)
	{
		EXPECT_NEAR(c.fDistance, 0.1f, 1e-5f);
		ExpectNear(c.v3Normal, Vec3(0, 1, 0));
		EXPECT_NEAR(c.v3Position.y, 5.0f, 1e-5f);
	}
	EXPECT_NEAR(contacts[0].v3Position.x, -1.0f, 1e-5f);
	EXPECT_NEAR(contacts[1].v3Position.x, 1.0f, 1e-5f);

	// Upright: only the lower end, 0.05 deep.
	auto* pUpright = Capsule(Vec3(0, 0, 0), Vec3(0, 3, 0), 0.5f);
	contacts = RunPairTest(VL::TestCapsuleAgainstConvexObject, pUpright, pB, At(Vec3(1, 5.45f, 1)), At(Vec3(1, 5.45f, 1)), false);
	ASSERT_EQ(contacts.size(), 1u);
	EXPECT_NEAR(contacts[0].fDistance, 0.05f, 1e-5f);
	ExpectNear(contacts[0].v3Position, Vec3(1, 5, 1));

	// Falling flat onto the face: both ends during the step.
	contacts = RunPairTest(VL::TestCapsuleAgainstConvexObject, pCapsule, pB, At(Vec3(0, 6.0f, 0)), At(Vec3(0, 5.0f, 0)), true);
	ASSERT_EQ(contacts.size(), 2u);
	for (Collision const& c : contacts)
	{
		EXPECT_NEAR(c.fFraction, 0.5f, 1e-5f);
		ExpectNear(c.v3Normal, Vec3(0, 1, 0));
	}
}

TEST_F(ConvexPairTests, ACapsulePiercingAFaceTouchesWhereItsAxisCrosses)
{
	auto* pB = Cube(5.0f);
	// Tilted: one end 0.3 above the top face, the other 0.3 below it.
	auto* pCapsule = Capsule(Vec3(-0.3f, 0.3f, 0), Vec3(0.3f, -0.3f, 0), 0.2f);
	std::vector<Collision> contacts = RunPairTest(VL::TestCapsuleAgainstConvexObject, pCapsule, pB, At(Vec3(0, 5, 0)), At(Vec3(0, 5, 0)), false);
	bool bAxis = false;
	for (Collision const& c : contacts)
		if ((c.v3Position - Vec3(0, 5, 0)).Length() < 1e-5f && std::fabs(c.fDistance - 0.2f) < 1e-6f)
		{
			bAxis = true;
			ExpectNear(c.v3Normal, Vec3(0, 1, 0));
		}
	EXPECT_TRUE(bAxis);
}

// A corner beside the capsule's body, away from both ends, is the axis's to report; a corner within
// an end's reach is that end's.
TEST_F(ConvexPairTests, ACornerBesideTheCapsuleIsReportedByTheAxis)
{
	auto* pCapsule = Capsule(Vec3(0, 0, 0), Vec3(1, 0, 0), 0.5f);
	auto* pBeside = Box(Vec3(-5, -2, -2), Vec3(0.8f, -0.4f, 0));
	std::vector<Collision> contacts = RunPairTest(VL::TestCapsuleAgainstConvexObject, pCapsule, pBeside, At(VL::k_v3Zero), At(VL::k_v3Zero), false);
	EXPECT_TRUE(HasContactAt(contacts, Vec3(0.8f, -0.4f, 0), 0.1f));

	auto* pBeyond = Box(Vec3(-5, -2, -2), Vec3(1.2f, -0.4f, 0));
	contacts = RunPairTest(VL::TestCapsuleAgainstConvexObject, pCapsule, pBeyond, At(VL::k_v3Zero), At(VL::k_v3Zero), false);
	EXPECT_FALSE(HasContactAt(contacts, Vec3(1.2f, -0.4f, 0), 0.1f));
}

// The same corner as the top face of a prism, its edges leaning away from the axis so that only the
// axis's own corner check can reach it: the end sphere at b, which also reaches it, must leave it
// alone, since the corner is on the body's side of that end.
TEST_F(ConvexPairTests, ACornerInsideAnEndsReachButBesideTheBodyIsTheAxiss)
{
	auto* pCapsule = Capsule(Vec3(0, 0, 0), Vec3(1, 0, 0), 0.5f);
	// Top face z = 0, a triangle with its corner at (0.8, -0.4): a lies outside one edge at that corner
	// and b outside the other, so every side face has an end inside it and the top face is chosen.
	std::vector<Vec3> points;
	for (float z : {0.0f, -1.0f})
		for (Vec3 const& v : {Vec3(0.8f, -0.4f, z), Vec3(0.1f, -2.5f, z), Vec3(2.9f, -2.5f, z)})
			points.push_back(v);
	auto* pPrism = Hull(points);
	std::vector<Collision> contacts = RunPairTest(VL::TestCapsuleAgainstConvexObject, pCapsule, pPrism, At(VL::k_v3Zero), At(VL::k_v3Zero), false);
	// Only the axis: foot at u = 0.8, 0.4 from the corner. The end sphere at b is 0.447 from it and
	// would have given a contact 0.0528 deep along (0.2, 0.4, 0).
	ASSERT_EQ(contacts.size(), 1u);
	ExpectNear(contacts[0].v3Position, Vec3(0.8f, -0.4f, 0), 1e-5f);
	ExpectNear(contacts[0].v3Normal, Vec3(0, 1, 0), 1e-5f);
	EXPECT_NEAR(contacts[0].fDistance, 0.1f, 1e-5f);
	EXPECT_EQ(contacts[0].fFraction, 0.0f);
}

// An end falling onto a corner that lies beyond its tip: only that end's sphere can meet it, and it
// must, as it does when the corner is within its reach at the start.
TEST_F(ConvexPairTests, AnEndFallingOntoACornerBeyondItsTipTouchesIt)
{
	// A square top face at y = 0 turned 45 degrees, its nearest corner at (1.3, 0, 0), 0.3 beyond b's
	// tip; both edges at that corner lean away from the capsule.
	std::vector<Vec3> points;
	for (float y : {0.0f, -1.0f})
		for (Vec3 const& v : {Vec3(1.3f, y, 0), Vec3(3.3f, y, 2), Vec3(5.3f, y, 0), Vec3(3.3f, y, -2)})
			points.push_back(v);
	auto* pBlock = Hull(points);
	auto* pCapsule = Capsule(Vec3(0, 0, 0), Vec3(1, 0, 0), 0.5f);
	// Dropped from 1 above to level with the face: b's centre passes 0.3 from the corner and meets it
	// 0.4 above the face, at 0.6 of the step.
	std::vector<Collision> contacts = RunPairTest(VL::TestCapsuleAgainstConvexObject, pCapsule, pBlock, At(Vec3(0, 1, 0)), At(VL::k_v3Zero), true);
	ASSERT_EQ(contacts.size(), 1u);
	EXPECT_NEAR(contacts[0].fFraction, 0.6f, 1e-5f);
	EXPECT_EQ(contacts[0].fDistance, 0.0f);
	ExpectNear(contacts[0].v3Normal, Vec3(-0.6f, 0.8f, 0), 1e-5f);
	// Swept contacts are placed on the sphere as it stood at the start.
	ExpectNear(contacts[0].v3Position, Vec3(1.3f, 0.6f, 0), 1e-5f);
}

// The axis passing within the radius of an edge of the chosen face: the contact takes the normal
// from the edge to the axis when it leans out across the edge, the face's normal when it leans in
// but lies close to it, and is dropped otherwise.
TEST_F(ConvexPairTests, AnAxisNearAFaceEdgeTouchesItByHowItsNormalLeans)
{
	auto* pB = Cube(0.5f);
	Vec3 const v3Edge(0.5f, 0.5f, 0.0f);   // on the top face's edge along z at x = 0.5
	auto ContactAtEdge = [&](std::vector<Collision> const& contacts) -> Collision const* {
		for (Collision const& c : contacts)
			if ((c.v3Position - v3Edge).Length() < 1e-4f)
				return &c;
		return nullptr;
	};
	struct AxisCase
	{
		Vec3 v3Across;       // from the edge to the axis's nearest point, unit
		float fGap;          // distance of the axis from the edge
		float fRadius;
		Vec3 v3Normal;       // expected contact normal; zero for none
	};
	Vec3 const v3Out = Vec3(1.0f, 1.0f, 0.0f) / std::sqrt(2.0f);
	Vec3 const v3InSteep = Vec3(-1.0f, 2.0f, 0.0f) / std::sqrt(5.0f);   // N . n = 0.894
	Vec3 const v3InFlat = Vec3(-0.1f, 1.0f, 0.0f).GetNormalised();      // N . n = 0.995
	AxisCase const cases[] = {
		{v3Out, 0.42f, 0.45f, v3Out},
		{v3InFlat, 0.25f, 0.3f, Vec3(0.0f, 1.0f, 0.0f)},
		{v3InSteep, 0.3f, 0.35f, Vec3(0.0f, 0.0f, 0.0f)},
	};
	for (AxisCase const& c : cases)
	{
		// The axis crosses the edge's direction at right angles, its middle nearest to the edge; it
		// is short enough that neither end sphere reaches the face's edges or corners.
		Vec3 v3Along = Vec3(0.0f, 0.0f, 1.0f).Cross(c.v3Across);
		Vec3 v3Middle = v3Edge + c.v3Across * c.fGap;
		auto* pCapsule = Capsule(v3Middle - v3Along * 0.4f, v3Middle + v3Along * 0.4f, c.fRadius);
		std::vector<Collision> contacts = RunPairTest(VL::TestCapsuleAgainstConvexObject, pCapsule, pB, At(VL::k_v3Zero), At(VL::k_v3Zero), false);
		Collision const* pEdge = ContactAtEdge(contacts);
		if (c.v3Normal.LengthSqrd() == 0.0f)
		{
			EXPECT_EQ(pEdge, nullptr) << "a normal leaning into the face gives no edge contact";
			continue;
		}
		ASSERT_NE(pEdge, nullptr);
		ExpectNear(pEdge->v3Normal, c.v3Normal, 1e-4f);
		EXPECT_NEAR(pEdge->fDistance, c.fRadius - c.fGap, 1e-4f);
		EXPECT_EQ(pEdge->fFraction, 0.0f);
	}
}

// Through the pair test: a hull compound first runs the sphere test swapped, and the contact comes
// back in the pair's own order.
TEST_F(ConvexPairTests, AHullFirstIsTestedSwapped)
{
	auto* pHull = new VL::CollisionObjectCombo();
	pHull->AddCollisionObject(Cube(0.5f));
	auto* pBall = new VL::CollisionObjectCombo();
	pBall->AddCollisionObject(Sphere(0.5f));
	auto* pWorld = new VL::Physics();
	VL::g_fSolverScale = 1.0f;
	std::vector<Collision> contacts;
	// The hull 0.9 below the ball: the ball rests 0.1 deep on its top face.
	VL::TestMovementForCollision(*pWorld->pGlobals, *pHull, At(Vec3(0, -0.9f, 0)), At(Vec3(0, -0.9f, 0)), *pBall, Record, &contacts);
	ASSERT_EQ(contacts.size(), 1u);
	EXPECT_EQ(contacts[0].pCollisionObjectB, pBall->GetChild(0));
	ExpectNear(contacts[0].v3Position, Vec3(0, -0.4f, 0));
	// From the ball towards the hull: the pair's second shape towards its first.
	ExpectNear(contacts[0].v3Normal, Vec3(0, -1, 0));
	EXPECT_NEAR(contacts[0].fDistance, 0.1f, 1e-5f);
	pHull->Release();
	pBall->Release();
	pWorld->Finalise();
	delete pWorld;
}

}
