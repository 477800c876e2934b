/*
 * Checks the contacts that the pair tests report for spheres, capsules and line lists, against
 * values worked out by hand. Most tests build shapes through the fixture, place the first shape in
 * the second's space with a start and an end frame, and collect the contacts through RunPairTest.
 * Shapes that overlap at the start give a contact with fraction 0 and their depth as distance,
 * while a swept contact has distance 0 and the fraction of the move at first touch. The last test
 * goes through TestMovementForCollision with whole compounds instead.
 */
#include "engine/SimplePairTests.h"

#include <cmath>
#include <vector>

#include "engine/Collision.h"
#include "engine/CollisionObjectCapsule.h"
#include "engine/CollisionObjectCombo.h"
#include "engine/CollisionObjectLineList.h"
#include "engine/CollisionObjectSphere.h"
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

class SimplePairTests : public EngineTestFixture
{
protected:
	// Runs before the base destructor and drops the fixture's one reference to each shape, so
	// tests must not release what the makers return.
	~SimplePairTests() override
	{
		for (VL::CollisionObject* pShape : shapes)
			pShape->Release();
	}

	VL::CollisionObjectSphere* Sphere(Vec3 const& v3Centre, float fRadius)
	{
		auto* p = new VL::CollisionObjectSphere();
		p->Set(v3Centre, fRadius);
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
	// A line's position in this list is its index, which contacts report as the attribute on the
	// line list's side.
	VL::CollisionObjectLineList* Lines(std::vector<std::pair<Vec3, Vec3>> const& lines)
	{
		auto* p = new VL::CollisionObjectLineList();
		for (auto const& line : lines)
			p->AddLine(line.first, line.second);
		shapes.push_back(p);
		return p;
	}

	std::vector<VL::CollisionObject*> shapes;
};

// The centres are 1.5 apart and the radii add up to 2, so the depth is 0.5. The contact lies
// halfway at y = 0.75, and the normal points from the second shape to the first.
TEST_F(SimplePairTests, SpheresOverlappingAtTheStartMeetMidway)
{
	auto* pA = Sphere(Vec3(0, 0, 0), 1.0f);
	auto* pB = Sphere(Vec3(0, 0, 0), 1.0f);
	std::vector<Collision> contacts = RunPairTest(VL::TestSphereAgainstSphere, pA, pB, At(Vec3(0, 1.5f, 0)), At(Vec3(0, 1.5f, 0)), true);
	ASSERT_EQ(contacts.size(), 1u);
	Collision const& c = contacts[0];
	ExpectNear(c.v3Position, Vec3(0, 0.75f, 0));
	ExpectNear(c.v3Normal, Vec3(0, 1, 0));
	// Two spheres 3 apart would touch at 2 on the way to 1, yet with the last argument false the
	// differing end frame yields no contact.
	EXPECT_FLOAT_EQ(c.fDistance, 0.5f);
	EXPECT_EQ(c.fFraction, 0.0f);
	EXPECT_EQ(c.nFlags, VL::k_nCollisionKindContact);
	EXPECT_EQ(c.fFriction, 1.0f);
	EXPECT_EQ(c.pCollisionObjectA, pA);
	EXPECT_EQ(c.pCollisionObjectB, pB);

	// Coincident centres without motion: no normal to give, nothing to sweep.
	EXPECT_TRUE(RunPairTest(VL::TestSphereAgainstSphere, pA, pB, At(Vec3(0, 0, 0)), At(Vec3(0, 0, 0)), false).empty());
	// Apart and not moving: no sweep either.
	EXPECT_TRUE(RunPairTest(VL::TestSphereAgainstSphere, pA, pB, At(Vec3(0, 3, 0)), At(Vec3(0, 1, 0)), false).empty());
}

// The swept contact lies where the two surfaces touch.
TEST_F(SimplePairTests, ASweptSphereTouchesAtTheFractionOfFirstContact)
{
	auto* pA = Sphere(Vec3(0, 0, 0), 0.5f);
	auto* pB = Sphere(Vec3(1, 0, 0), 1.0f);
	std::vector<Collision> contacts = RunPairTest(VL::TestSphereAgainstSphere, pA, pB, At(Vec3(1, 4, 0)), At(Vec3(1, 0, 0)), true);
	ASSERT_EQ(contacts.size(), 1u);
	// The centres start 4 apart and touch at 0.5 + 1 = 1.5, after 2.5 of 4 units, a fraction of
	// 0.625. B's own offset of 1 along x is matched by the frames, so the sweep is head-on.
	EXPECT_NEAR(contacts[0].fFraction, (4.0f - 1.5f) / 4.0f, 1e-5f);
	EXPECT_EQ(contacts[0].fDistance, 0.0f);
	ExpectNear(contacts[0].v3Normal, Vec3(0, 1, 0));
	ExpectNear(contacts[0].v3Position, Vec3(1, 1, 0));
}

TEST_F(SimplePairTests, ASphereSweepingIntoACapsuleEndHitsTheCap)
{
	auto* pA = Sphere(Vec3(0, 0, 0), 0.5f);
	auto* pB = Capsule(Vec3(0, 0, 0), Vec3(0, 0, 2), 0.25f);
	std::vector<Collision> contacts = RunPairTest(VL::TestSphereAgainstCapsule, pA, pB, At(Vec3(0, 0, -3)), At(Vec3(0, 0, 0)), true);
	ASSERT_EQ(contacts.size(), 1u);
	// Touch comes at z = -(0.5 + 0.25) = -0.75, after 2.25 of 3 units. The contact lies on the
	// capsule's surface at z = -0.25, not at the sphere's centre.
	EXPECT_NEAR(contacts[0].fFraction, 0.75f, 1e-5f);
	ExpectNear(contacts[0].v3Normal, Vec3(0, 0, -1));
	ExpectNear(contacts[0].v3Position, Vec3(0, 0, -0.25f));

	// From the side: the side try, point on the capsule's surface.
	contacts = RunPairTest(VL::TestSphereAgainstCapsule, pA, pB, At(Vec3(2, 0, 1)), At(Vec3(0, 0, 1)), true);
	ASSERT_EQ(contacts.size(), 1u);
	// The axis is 2 away and touch comes at 0.75, so the fraction is 1.25 / 2 = 0.625.
	EXPECT_NEAR(contacts[0].fFraction, (2.0f - 0.75f) / 2.0f, 1e-4f);
	ExpectNear(contacts[0].v3Normal, Vec3(1, 0, 0), 1e-4f);
	ExpectNear(contacts[0].v3Position, Vec3(0.25f, 0, 1), 1e-4f);

	// At the start beside the axis: nearest point of the segment, depth from the two radii.
	contacts = RunPairTest(VL::TestSphereAgainstCapsule, pA, pB, At(Vec3(0, 0.5f, 1.5f)), At(Vec3(0, 0.5f, 1.5f)), false);
	ASSERT_EQ(contacts.size(), 1u);
	// The centre is 0.5 from the axis, leaving a depth of 0.75 - 0.5 = 0.25. The contact is
	// halfway between the centre and the axis.
	EXPECT_NEAR(contacts[0].fDistance, 0.25f, 1e-5f);
	ExpectNear(contacts[0].v3Position, Vec3(0, 0.25f, 1.5f));
	// Beyond the far end the end point is the nearest.
	contacts = RunPairTest(VL::TestSphereAgainstCapsule, pA, pB, At(Vec3(0, 0, 2.6f)), At(Vec3(0, 0, 2.6f)), false);
	ASSERT_EQ(contacts.size(), 1u);
	ExpectNear(contacts[0].v3Normal, Vec3(0, 0, 1));
	// The segment ends at z = 2, so the distance is 0.6 and the depth 0.75 - 0.6 = 0.15. Measuring
	// to the endless axis would give 0 instead.
	EXPECT_NEAR(contacts[0].fDistance, 0.15f, 1e-5f);
}

// The axes cross at right angles 0.3 apart with radii adding up to 0.4, so the depth is 0.1 and
// the contact halfway at y = 0.15.
TEST_F(SimplePairTests, CrossedCapsulesOverlapByTheirRadii)
{
	auto* pA = Capsule(Vec3(-1, 0, 0), Vec3(1, 0, 0), 0.2f);
	auto* pB = Capsule(Vec3(0, 0, -1), Vec3(0, 0, 1), 0.2f);
	std::vector<Collision> contacts = RunPairTest(VL::TestCapsuleAgainstCapsule, pA, pB, At(Vec3(0, 0.3f, 0)), At(Vec3(0, 0.3f, 0)), false);
	ASSERT_EQ(contacts.size(), 1u);
	EXPECT_NEAR(contacts[0].fDistance, 0.1f, 1e-5f);
	ExpectNear(contacts[0].v3Normal, Vec3(0, 1, 0));
	ExpectNear(contacts[0].v3Position, Vec3(0, 0.15f, 0));

	// Falling onto it from above during the step.
	contacts = RunPairTest(VL::TestCapsuleAgainstCapsule, pA, pB, At(Vec3(0, 2.0f, 0)), At(Vec3(0, 0.0f, 0)), true);
	ASSERT_EQ(contacts.size(), 1u);
	// Touch comes when the axes are 0.4 apart, after 1.6 of 2 units, a fraction of 0.8.
	EXPECT_NEAR(contacts[0].fFraction, (2.0f - 0.4f) / 2.0f, 1e-4f);
	EXPECT_EQ(contacts[0].fDistance, 0.0f);
	ExpectNear(contacts[0].v3Normal, Vec3(0, 1, 0), 1e-4f);
}

TEST_F(SimplePairTests, RaysHitASphereOnlyFromOutside)
{
	auto* pA = Sphere(Vec3(0, 0, 0), 1.0f);
	auto* pB = Lines({{Vec3(5, 3, 0), Vec3(5, -3, 0)},     // from above, through the sphere
		{Vec3(5, 0.5f, 0), Vec3(5, -3, 0)},                 // starts inside: no hit
		{Vec3(8, 3, 0), Vec3(8, -3, 0)}});                  // misses
	// The lines lie in the second shape's space, where the start frame puts the sphere at x = 5.
	// The far end frame has no effect on the contact.
	std::vector<Collision> contacts = RunPairTest(VL::TestSphereAgainstLineList, pA, pB, At(Vec3(5, 0, 0)), At(Vec3(9, 9, 9)), false);
	ASSERT_EQ(contacts.size(), 1u);
	Collision const& c = contacts[0];
	EXPECT_EQ(c.nFlags, VL::k_nCollisionKindLineListHit);
	ExpectNear(c.v3Position, Vec3(5, 1, 0));
	ExpectNear(c.v3Normal, Vec3(0, 1, 0));
	// For a line hit the distance is a fraction of the line's length: from y = 3 down to the
	// surface at y = 1 is 2 of 6 units.
	EXPECT_NEAR(c.fDistance, 2.0f / 6.0f, 1e-5f);
	EXPECT_EQ(c.fFraction, 0.0f);
	EXPECT_EQ(c.nAttributeB, 0);
	EXPECT_EQ(c.nAttributeA, 0);
}

TEST_F(SimplePairTests, RaysHitACapsuleOnItsCapsAndSide)
{
	auto* pA = Capsule(Vec3(-1, 0, 0), Vec3(1, 0, 0), 0.5f);
	auto* pB = Lines({{Vec3(-1.2f, 3, 0), Vec3(-1.2f, -3, 0)},   // over the cap at P
		{Vec3(1.2f, 3, 0), Vec3(1.2f, -3, 0)},                      // over the cap at Q
		{Vec3(0.3f, 3, 0), Vec3(0.3f, -3, 0)},                      // over the side
		{Vec3(0, 0, 3), Vec3(0, 0, -3)}});                          // sideways through the middle
	std::vector<Collision> contacts = RunPairTest(VL::TestCapsuleAgainstLineList, pA, pB, At(Vec3(0, 0, 0)), At(Vec3(0, 0, 0)), false);
	ASSERT_EQ(contacts.size(), 4u);
	// The line passes 0.2 beyond the end point, so the cap of radius 0.5 is met at height
	// sqrt(0.25 - 0.04), about 0.458. Dividing the offset from the end point by the radius gives
	// the unit normal.
	float fCapY = std::sqrt(0.25f - 0.04f);
	ExpectNear(contacts[0].v3Position, Vec3(-1.2f, fCapY, 0), 1e-4f);
	ExpectNear(contacts[0].v3Normal, Vec3(-0.2f, fCapY, 0) / 0.5f, 1e-4f);
	ExpectNear(contacts[1].v3Position, Vec3(1.2f, fCapY, 0), 1e-4f);
	ExpectNear(contacts[2].v3Position, Vec3(0.3f, 0.5f, 0), 1e-4f);
	ExpectNear(contacts[2].v3Normal, Vec3(0, 1, 0), 1e-4f);
	ExpectNear(contacts[3].v3Position, Vec3(0, 0, 0.5f), 1e-4f);
	for (int i = 0; i < 4; ++i)
	{
		// The contacts come in the order of the lines, each with its line index as attribute B.
		EXPECT_EQ(contacts[size_t(i)].nAttributeB, i);
		EXPECT_EQ(contacts[size_t(i)].nFlags, VL::k_nCollisionKindLineListHit);
	}
	EXPECT_NEAR(contacts[2].fDistance, 2.5f / 6.0f, 1e-4f);
}

// Both lines hit, so two contacts are recorded when the callback accepts. RecordAndRefuse records
// the first and turns it down, after which the second line must not be reported.
TEST_F(SimplePairTests, ARefusedRayStopsTheLineList)
{
	auto* pSphere = Sphere(Vec3(0, 0, 0), 1.0f);
	auto* pCapsule = Capsule(Vec3(-1, 0, 0), Vec3(1, 0, 0), 1.0f);
	auto* pLines = Lines({{Vec3(0, 3, 0), Vec3(0, -3, 0)}, {Vec3(0.5f, 3, 0), Vec3(0.5f, -3, 0)}});
	EXPECT_EQ(RunPairTest(VL::TestSphereAgainstLineList, pSphere, pLines, At(Vec3(0, 0, 0)), At(Vec3(0, 0, 0)), false).size(), 2u);
	EXPECT_EQ(RunPairTest(VL::TestSphereAgainstLineList, pSphere, pLines, At(Vec3(0, 0, 0)), At(Vec3(0, 0, 0)), false, RecordAndRefuse).size(), 1u);
	EXPECT_EQ(RunPairTest(VL::TestCapsuleAgainstLineList, pCapsule, pLines, At(Vec3(0, 0, 0)), At(Vec3(0, 0, 0)), false).size(), 2u);
	EXPECT_EQ(RunPairTest(VL::TestCapsuleAgainstLineList, pCapsule, pLines, At(Vec3(0, 0, 0)), At(Vec3(0, 0, 0)), false, RecordAndRefuse).size(), 1u);
}

// Through the pair test: a compound whose line list comes first is tested swapped and its contacts
// come back in the pair's own order, the line index on the line list's side.
TEST_F(SimplePairTests, CompoundsMeetThroughThePairTable)
{
	auto* pRays = new VL::CollisionObjectCombo();
	auto* pLines = Lines({{Vec3(0, 3, 0), Vec3(0, -3, 0)}});
	// The compound takes its own reference to pLines, so releasing the compound later leaves the
	// fixture's reference valid.
	pRays->AddCollisionObject(pLines);
	auto* pBall = new VL::CollisionObjectCombo();
	pBall->AddCollisionObject(Sphere(Vec3(0, 0, 0), 1.0f));
	auto* pWorld = new VL::Physics();
	VL::g_fSolverScale = 1.0f;

	std::vector<Collision> contacts;
	// The rays' compound placed 0.5 along x in the ball's space.
	VL::TestMovementForCollision(*pWorld->pGlobals, *pRays, At(Vec3(0.5f, 0, 0)), At(Vec3(0.5f, 0, 0)), *pBall, Record, &contacts);
	ASSERT_EQ(contacts.size(), 1u);
	Collision const& c = contacts[0];
	EXPECT_EQ(c.pCollisionObjectA, pLines);
	EXPECT_EQ(c.nAttributeA, 0);
	EXPECT_EQ(c.nAttributeB, 1);
	// In the ball's space (the pair's second shape): on top of the ball, where the ray comes down.
	float fY = std::sqrt(1.0f - 0.25f);
	// The ray runs 0.5 beside the centre of a ball of radius 1 and meets it at y = sqrt(0.75),
	// about 0.866. With the line list as the first shape the normal is turned round and points
	// into the ball.
	ExpectNear(c.v3Position, Vec3(0.5f, fY, 0), 1e-5f);
	ExpectNear(c.v3Normal, -Vec3(0.5f, fY, 0), 1e-5f);

	// Ball first: not swapped.
	contacts.clear();
	// Placing the ball at -0.5 in the rays' space is the same arrangement seen from the other
	// side, so the line list and its index now appear on side B.
	VL::TestMovementForCollision(*pWorld->pGlobals, *pBall, At(Vec3(-0.5f, 0, 0)), At(Vec3(-0.5f, 0, 0)), *pRays, Record, &contacts);
	ASSERT_EQ(contacts.size(), 1u);
	EXPECT_EQ(contacts[0].pCollisionObjectB, pLines);
	EXPECT_EQ(contacts[0].nAttributeB, 0);

	// The compounds go first, then the world, which is finalised before it is deleted.
	pRays->Release();
	pBall->Release();
	pWorld->Finalise();
	delete pWorld;
}

}
