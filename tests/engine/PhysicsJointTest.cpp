/*
 * Exercises the rows that joints add to the solver and the position correction that follows a
 * step. LinkJoint builds a joint record by hand, JointWorld supplies a world with bodies, and
 * DoJointCollision then turns the joint into Collision records stored in the pair of its two
 * bodies. Rows flattens those records and OfKind filters them by flag, so most tests set anchors,
 * axes or limits, make one call and inspect distances and normals. The later tests run whole steps
 * through Update, or call PostConstrainJoint directly, and measure how far the two anchors drift
 * apart. A distance above zero means a gap or an exceeded limit, and one below zero means room
 * that is left.
 */
#include "engine/PhysicsJoint.h"

#include <cfloat>
#include <cmath>
#include <ostream>
#include <vector>

#include "engine/Collision.h"
#include "engine/CollisionGroupMgr.h"
#include "engine/DynamicObject.h"
#include "engine/Physics.h"
#include "engine/RandFunc.h"
#include "support/EngineTestFixture.h"
#include "WorldTestSupport.h"

namespace
{

using VL::Collision;
using VL::DynamicObject;
using VL::Mat33;
using VL::PhysicsJoint;
using VL::Vec3;

constexpr float k_fDt = 0.016f;

// The engine has no way to make joints: a host fills the record and links it into the owner's
// joint list and the second body's reference list, as this does.
PhysicsJoint* LinkJoint(DynamicObject* pA, DynamicObject* pB, std::uint16_t nType)
{
	// The joint is appended at the tail, so the list keeps the order of creation. A null pB means
	// the joint hangs on the world, and no reference entry is made for it.
	auto* pJoint = new PhysicsJoint();
	pJoint->nType = nType;
	pJoint->pDynamicObjectA = pA;
	pJoint->pDynamicObjectB = pB;
	// FLT_MAX leaves a limit open, so a test sets just the slots it is about.
	// SwingBeyondItsLimitPushesBack fills one slot and gets exactly one limit row.
	for (float& fLimit : pJoint->pfLimits)
		fLimit = FLT_MAX;
	pJoint->fConeAngle = FLT_MAX;
	pJoint->fBreakImpulse = FLT_MAX;
	if (pA->pJointListTail)
		pA->pJointListTail->pNext = pJoint;
	else
		pA->pJointList = pJoint;
	pA->pJointListTail = pJoint;
	if (pB)
	{
		// The second body does not own the joint; it holds a small reference record, which lets
		// the joint be found from that side too.
		auto* pRef = VL::New<VL::PhysicsJointRef>();
		pRef->pJoint = pJoint;
		if (pB->pJointRefListTail)
			pB->pJointRefListTail->pNext = pRef;
		else
			pB->pJointRefList = pRef;
		pB->pJointRefListTail = pRef;
	}
	return pJoint;
}

// A configured world together with the bodies put into it. It is a plain struct rather than a
// fixture, so that parameterised tests and free functions can create one as a local.
struct JointWorld
{
	explicit JointWorld(Vec3 const& v3Gravity = Vec3(0.0f, -70.35487f, 0.0f))
	{
		pWorld = new VL::Physics();
		ApplyGameSettings(*pWorld);
		pWorld->SetupSimulation();
		pWorld->settings.nMaxMatrixCollisions = 8;
		// This setting is changed after the first setup, so the changed flag is raised and the
		// setup run a second time with the new value.
		pWorld->nFlags |= VL::Physics::k_nSettingsChanged;
		pWorld->SetupSimulation();
		pWorld->SetGravity(v3Gravity);
		// Tests that call DoJointCollision directly never go through Update, so the time step has
		// to be in the globals already.
		pWorld->pGlobals->fDt = k_fDt;
	}
	~JointWorld()
	{
		// The world goes first, while the bodies it refers to are still held by the references
		// kept here; those are released last.
		pWorld->Finalise();
		delete pWorld;
		for (DynamicObject* pBody : bodies)
			pBody->Release();
	}

	// Adds a one-sphere body of radius 0.5 whose frame origin is v3Centre, which makes anchor
	// arithmetic easy: an anchor (0.5, 0, 0) on an unrotated body at (0, 2, 0) lies at (0.5, 2, 0)
	// in the world. The reference stays in the bodies list until the destructor.
	DynamicObject* AddBody(Vec3 const& v3Centre, Mat33 const& m33Rotation = VL::k_m33Identity)
	{
		DynamicObject* pBody = MakeSphereBody({Vec3(0, 0, 0)}, 0.5f);
		pBody->SetFrame(VL::MFrame(m33Rotation, v3Centre));
		pWorld->AddDynamicObject(pBody, true);
		bodies.push_back(pBody);
		return pBody;
	}

	// Every stored record between the joint's bodies, heads in list order with their chains.
	std::vector<Collision*> Rows(PhysicsJoint const& joint) const
	{
		// A joint without a second body stores its rows in the pair with the world's own object.
		// If there is no pair at all, the result is empty.
		DynamicObject* pB = joint.pDynamicObjectB ? joint.pDynamicObjectB : pWorld->pWorldObject;
		std::vector<Collision*> rows;
		VL::DynamicObjectPair* pPair = joint.pDynamicObjectA->GetPair(pB, false);
		if (pPair)
			for (Collision* c = pPair->pCollisionList; c; c = c->pNext)
				for (Collision* r = c; r; r = r->pNextPoint)
					rows.push_back(r);
		return rows;
	}

	// Keeps the order of the input, and takes a row if it has at least one bit of nFlag.
	static std::vector<Collision*> OfKind(std::vector<Collision*> const& rows, std::uint32_t nFlag)
	{
		std::vector<Collision*> out;
		for (Collision* r : rows)
			if (r->nFlags & nFlag)
				out.push_back(r);
		return out;
	}

	// The position correction of one step, in the order of sweeps the step uses.
	void CorrectPositions(PhysicsJoint& joint)
	{
		// True moves the joint's first body and false its second, as
		// PostConstrainMovesOneBodyByTheWeightedExcess shows. The fraction grows to 1, so the last
		// sweep takes out the full excess over the tolerance.
		pWorld->PostConstrainJoint(joint, true, 0.0f);
		for (float f : {0.25f, 0.5f, 0.75f, 1.0f})
		{
			pWorld->PostConstrainJoint(joint, false, f);
			pWorld->PostConstrainJoint(joint, true, f);
		}
	}

	VL::Physics* pWorld = nullptr;
	std::vector<DynamicObject*> bodies;
};

// The order of the bases matters: the engine fixture is constructed before the world and destroyed
// after it, so the world lives entirely within the fixture's lifetime.
class PhysicsJointTest : public EngineTestFixture, public JointWorld
{
};

// The anchors meet at (0.5, 2, 0), from 0 + 0.5 on one side and 1 - 0.5 on the other, so each row
// has to report a distance of exactly zero.
TEST_F(PhysicsJointTest, BallJointWithCoincidentAnchorsMakesThreeRowsOfDistanceZero)
{
	DynamicObject* pA = AddBody(Vec3(0, 2, 0));
	DynamicObject* pB = AddBody(Vec3(1, 2, 0));
	PhysicsJoint* pJoint = LinkJoint(pA, pB, 3);
	pJoint->v3AnchorA = Vec3(0.5f, 0, 0);
	pJoint->v3AnchorB = Vec3(-0.5f, 0, 0);
	// An arbitrary step number, to show that the joint is stamped with the current step when its
	// rows are made.
	pWorld->nStepCount = 7;
	pWorld->DoJointCollision(*pJoint);
	EXPECT_EQ(pJoint->nStamp, 7u);

	std::vector<Collision*> rows = Rows(*pJoint);
	ASSERT_EQ(rows.size(), 3u);
	EXPECT_EQ(rows[0]->v3Normal, Vec3(1, 0, 0)) << "the x row heads the chain";
	Vec3 v3Sum(0, 0, 0);
	for (Collision* r : rows)
	{
		EXPECT_EQ(r->fDistance, 0.0f);
		// All three bits of the mask have to be set, not just one of them.
		EXPECT_EQ(r->nFlags & 0x19u, 0x19u);
		EXPECT_EQ(r->v3Position, Vec3(0.5f, 2, 0));
		// Joint rows keep the joint itself in the field that otherwise holds a collision object,
		// hence the cast. Code that reads this field must check the row's flags first.
		EXPECT_EQ(reinterpret_cast<PhysicsJoint*>(r->pCollisionObjectA), pJoint);
		v3Sum += r->v3Normal;
	}
	// Three rows whose normals add up to (1, 1, 1) stand for the three axes, without fixing the
	// order of the y and z rows.
	EXPECT_EQ(v3Sum, Vec3(1, 1, 1));

	// A broken joint makes nothing.
	pWorld->pCollisionGroupMgr->FreeCollisions(*pA->GetPair(pB, false));
	// The earlier rows have just been freed, so an empty list afterwards shows that the call added
	// nothing.
	pJoint->nFlags |= PhysicsJoint::k_nBroken;
	pWorld->DoJointCollision(*pJoint);
	EXPECT_TRUE(Rows(*pJoint).empty());
}

TEST_F(PhysicsJointTest, PointRowsCarryTheAnchorGapAndTheSideFlags)
{
	DynamicObject* pA = AddBody(Vec3(0, 2, 0));
	PhysicsJoint* pToWorld = LinkJoint(pA, nullptr, 3);
	pToWorld->v3AnchorA = Vec3(0.5f, 0, 0);
	pToWorld->v3AnchorB = Vec3(0.5f, 2.3f, -0.1f);   // world space without a second body
	pWorld->DoJointCollision(*pToWorld);
	std::vector<Collision*> rows = Rows(*pToWorld);
	ASSERT_EQ(rows.size(), 3u);
	for (Collision* r : rows)
	{
		// The gap runs from A's anchor at (0.5, 2, 0) to the world anchor, (0, 0.3, -0.1), and
		// each row holds its part along the normal: 0 for x, 0.3 for y and -0.1 for z.
		EXPECT_NEAR(r->fDistance, r->v3Normal.Dot(Vec3(0, 0.3f, -0.1f)), 1e-5f);
		EXPECT_EQ(r->pDynamicObjectB, pWorld->pWorldObject);
	}

	// The second body marked immovable for the joint; the first flag would win over it.
	DynamicObject* pB = AddBody(Vec3(1, 2, 0));
	PhysicsJoint* pJoint = LinkJoint(pA, pB, 3);
	pJoint->nFlags = PhysicsJoint::k_nSecondImmovable;
	pWorld->DoJointCollision(*pJoint);
	rows = Rows(*pJoint);
	ASSERT_EQ(rows.size(), 3u);
	for (Collision* r : rows)
	{
		EXPECT_TRUE(r->nFlags & VL::k_nCollisionImmovableB);
		EXPECT_FALSE(r->nFlags & VL::k_nCollisionImmovableA);
	}
}

// One angle between the axes and the cone row expected for it. nDistanceSign is not looked at when
// nRows is 0.
struct ConeCase
{
	float fAway;      // angle of the first axis from the reverse of the second
	int nRows;
	int nDistanceSign;
};

std::ostream& operator<<(std::ostream& os, ConeCase const& c)
{
	return os << c.fAway << " rad away";
}

class ConeJoint : public EngineTestFixtureT<::testing::TestWithParam<ConeCase>>
{
};

// The cone is 0.3 wide around the position where the two axes point in opposite directions.
TEST_P(ConeJoint, MakesAnAxisRowOnlyNearOrBeyondTheCone)
{
	JointWorld w;
	ConeCase const& c = GetParam();
	DynamicObject* pA = w.AddBody(Vec3(0, 2, 0));
	DynamicObject* pB = w.AddBody(Vec3(1, 2, 0));
	PhysicsJoint* pJoint = LinkJoint(pA, pB, 0);
	pJoint->v3AnchorA = Vec3(0.5f, 0, 0);
	pJoint->v3AnchorB = Vec3(-0.5f, 0, 0);
	pJoint->fConeAngle = 0.3f;
	pJoint->v3AxisA = Vec3(1, 0, 0);
	// At fAway 0 this is (-1, 0, 0), the exact reverse of the first axis; a larger fAway turns it
	// away in the xy plane by that angle.
	pJoint->v3AxisB = Vec3(-std::cos(c.fAway), std::sin(c.fAway), 0);
	w.pWorld->DoJointCollision(*pJoint);
	std::vector<Collision*> cone = JointWorld::OfKind(w.Rows(*pJoint), VL::k_nCollisionJointKind3);
	// This has to be an ASSERT, since the checks below index the first row.
	ASSERT_EQ(int(cone.size()), c.nRows);
	if (c.nRows)
	{
		EXPECT_EQ(cone[0]->fDistance > 0.0f ? 1 : -1, c.nDistanceSign);
		EXPECT_NEAR(cone[0]->v3Normal.Length(), 1.0f, 1e-5f);
	}
}

// At 0.1 the axis is far enough inside 0.3 to need no row. At 0.2 it is inside but near, so a row
// appears with a negative distance, and at 0.5 it is outside, so the distance is positive.
INSTANTIATE_TEST_SUITE_P(Angles, ConeJoint, ::testing::Values(
	ConeCase{0.1f, 0, 0}, ConeCase{0.2f, 1, -1}, ConeCase{0.5f, 1, 1},
	ConeCase{3.14159265f, 0, 0}));   // both axes the same way: no row with an open cone

TEST_F(PhysicsJointTest, SwingTwistAtZeroSwingMakesOnlyGapRows)
{
	DynamicObject* pA = AddBody(Vec3(0, 2, 0));
	DynamicObject* pB = AddBody(Vec3(1, 2, 0));
	PhysicsJoint* pJoint = LinkJoint(pA, pB, 1);
	pJoint->v3AnchorA = Vec3(0.5f, 0, 0);
	pJoint->v3AnchorB = Vec3(-0.5f, 0, 0);
	// The meaning of a slot depends on the joint type. Here 4 and 1 are the lower and upper twist
	// bounds, while the pyramid joint pairs slot i with slot i + 3.
	pJoint->pfLimits[3] = 0.4f;   // swing
	pJoint->pfLimits[4] = 1.0f;   // twist, below
	pJoint->pfLimits[1] = 2.0f;   // twist, above
	pWorld->DoJointCollision(*pJoint);
	std::vector<Collision*> limits = OfKind(Rows(*pJoint), VL::k_nCollisionJointKind3);
	ASSERT_EQ(limits.size(), 6u);
	// The frames agree: the twist is pi/2 and lies inside [1, 2]; no row pushes.
	for (Collision* r : limits)
		EXPECT_LT(r->fDistance, 0.0f);
	// Angles become distances through this length, which follows the smaller scale of the two
	// bodies. The twist rows should then read (1 - 1.5708) * L = -0.5708 L for the lower bound and
	// (1.5708 - 2) * L = -0.4292 L for the upper one.
	float L = 20.0f * std::min(pA->fScale, pB->fScale);
	int nTwistRows = 0;
	for (Collision* r : limits)
		if (std::fabs(r->fDistance - (1.0f - 1.5707963f) * L) < 1e-3f || std::fabs(r->fDistance - (1.5707963f - 2.0f) * L) < 1e-3f)
			++nTwistRows;
	EXPECT_EQ(nTwistRows, 2);
}

// The second body is turned by 0.6 about z against a swing limit of 0.4. The twist limits stay
// open, so the single limit row belongs to the swing.
TEST_F(PhysicsJointTest, SwingBeyondItsLimitPushesBack)
{
	DynamicObject* pA = AddBody(Vec3(0, 2, 0));
	Mat33 m33Turned;
	m33Turned.SetRotation(Vec3(0, 0, 1), 0.6f);
	DynamicObject* pB = AddBody(Vec3(1, 2, 0), m33Turned);
	PhysicsJoint* pJoint = LinkJoint(pA, pB, 1);
	pJoint->pfLimits[3] = 0.4f;
	pWorld->DoJointCollision(*pJoint);
	std::vector<Collision*> limits = OfKind(Rows(*pJoint), VL::k_nCollisionJointKind3);
	ASSERT_EQ(limits.size(), 1u);
	float k = 125.663605f * std::min(pA->fScale, pB->fScale);
	// The excess is 0.2 rad, scaled by k. The tolerance is scaled as well, so it always allows an
	// error of 0.001 rad whatever the body scale.
	EXPECT_NEAR(limits[0]->fDistance, (0.6f - 0.4f) * k, 1e-3f * k);
}

TEST_F(PhysicsJointTest, PyramidWithAgreeingFramesMakesFourGapFacesAndNoTwist)
{
	DynamicObject* pA = AddBody(Vec3(0, 2, 0));
	DynamicObject* pB = AddBody(Vec3(1, 2, 0));
	PhysicsJoint* pJoint = LinkJoint(pA, pB, 2);
	// The low ends come first and the high ends three slots later: -0.5 to 0.5, -1 to 1 and -0.4
	// to 0.4. Bodies with equal frames sit in the middle of each range.
	float afLimits[6] = {-0.5f, -1.0f, -0.4f, 0.5f, 1.0f, 0.4f};
	for (int i = 0; i < 6; ++i)
		pJoint->pfLimits[i] = afLimits[i];
	pWorld->DoJointCollision(*pJoint);
	std::vector<Collision*> limits = OfKind(Rows(*pJoint), VL::k_nCollisionJointKind3);
	ASSERT_EQ(limits.size(), 4u);
	for (Collision* r : limits)
		EXPECT_LT(r->fDistance, 0.0f);
}

TEST_F(PhysicsJointTest, OneLockedAxisOfTheOrientationRangesIsOneAngularRow)
{
	DynamicObject* pA = AddBody(Vec3(0, 2, 0));
	DynamicObject* pB = AddBody(Vec3(1, 2, 0));
	PhysicsJoint* pJoint = LinkJoint(pA, pB, 5);
	// A range whose low and high ends are both zero locks its axis. The other four slots stay at
	// FLT_MAX and make no rows.
	pJoint->pfLimits[2] = 0.0f;
	pJoint->pfLimits[5] = 0.0f;
	pWorld->DoJointCollision(*pJoint);
	std::vector<Collision*> rows = Rows(*pJoint);
	// The count covers all rows, not just limits, so it also shows that this joint type does not
	// tie the anchors together.
	ASSERT_EQ(rows.size(), 1u);
	EXPECT_EQ(rows[0]->nFlags & 0x8008u, 0x8008u) << "an angular-only joint row";
	EXPECT_EQ(rows[0]->nFlags & (VL::k_nCollisionJointKind2 | VL::k_nCollisionJointKind3), 0u);
}

TEST_F(PhysicsJointTest, AnchorBeyondTheSegmentEndGetsTheEndStop)
{
	DynamicObject* pA = AddBody(Vec3(0, 2, 0));
	DynamicObject* pB = AddBody(Vec3(-3, 2, 0));
	PhysicsJoint* pJoint = LinkJoint(pA, pB, 4);
	pJoint->v3AnchorA = Vec3(0, 0, 0);
	pJoint->v3AnchorB = Vec3(0, 0, 0);    // segment from B's centre ...
	pJoint->v3AxisA = Vec3(2, 0, 0);      // ... two units along x: A's anchor lies at 1.5 of it
	pWorld->DoJointCollision(*pJoint);
	std::vector<Collision*> rows = Rows(*pJoint);
	std::vector<Collision*> stops = OfKind(rows, VL::k_nCollisionJointKind3);
	ASSERT_EQ(stops.size(), 1u);
	// The distance is a fraction of the segment, not a length. A's anchor is 3 units from the
	// start of a segment 2 units long, so it lies at 1.5 and overshoots by 0.5, although the end
	// is 1 unit away.
	EXPECT_NEAR(stops[0]->fDistance, 0.5f, 1e-5f);
	EXPECT_NEAR(stops[0]->v3Normal.x, -1.0f, 1e-5f);
	EXPECT_EQ(OfKind(rows, VL::k_nCollisionJointKind2).size(), 2u) << "the two rows across the segment";
}

// The anchors start at x = 0.5 and x = -0.5, a gap of 1. A correction moves one body by the weight
// times the part of the gap above the tolerance.
TEST_F(PhysicsJointTest, PostConstrainMovesOneBodyByTheWeightedExcess)
{
	DynamicObject* pA = AddBody(Vec3(0, 2, 0));
	DynamicObject* pB = AddBody(Vec3(1, 2, 0));
	PhysicsJoint* pJoint = LinkJoint(pA, pB, 3);
	pJoint->v3AnchorA = Vec3(0.5f, 0, 0);
	pJoint->v3AnchorB = Vec3(-1.5f, 0, 0);   // B's anchor sits 1 unit left of A's
	float fTolerance = 0.15f * std::min(pA->fScale, pB->fScale);

	// With a weight of 0 the call must leave the body exactly where it was.
	pWorld->PostConstrainJoint(*pJoint, true, 0.0f);
	EXPECT_EQ(pA->frame.v3Translation, Vec3(0, 2, 0));
	pWorld->PostConstrainJoint(*pJoint, true, 1.0f);
	EXPECT_NEAR(pA->frame.v3Translation.x, -(1.0f - fTolerance), 1e-5f);
	EXPECT_EQ(pB->frame.v3Translation, Vec3(1, 2, 0));
	// The cached world centre of mass has to follow the corrected frame, or later code would work
	// from the old position.
	EXPECT_NEAR(pA->v3WorldCentreOfMass.x, pA->frame.v3Translation.x, 1e-5f);

	// Within the tolerance nothing moves; the other direction moves the second body.
	pA->SetFrame(VL::MFrame(VL::k_m33Identity, Vec3(-1.0f + 0.5f * fTolerance, 2, 0)));
	// A's anchor is now half a tolerance from B's, so the frame must stay untouched to the last
	// bit, which is why the next check compares exactly.
	pWorld->PostConstrainJoint(*pJoint, true, 1.0f);
	EXPECT_EQ(pA->frame.v3Translation.x, -1.0f + 0.5f * fTolerance);
	pA->SetFrame(VL::MFrame(VL::k_m33Identity, Vec3(0, 2, 0)));
	// A is back at its start and the gap is 1 again, so at weight 0.5 the second body moves right
	// by half of the excess.
	pWorld->PostConstrainJoint(*pJoint, false, 0.5f);
	EXPECT_NEAR(pB->frame.v3Translation.x, 1.0f + 0.5f * (1.0f - fTolerance), 1e-5f);
}

// The bob starts level with its anchor at a distance of 2, so the lowest point of its circle is at
// y = 8. Reaching below 8.5 proves that it really swings, and the lower bound shows that the joint
// does not stretch.
TEST_F(PhysicsJointTest, PendulumOnTheWorldAnchorKeepsItsAnchorThrough1000Steps)
{
	DynamicObject* pBob = AddBody(Vec3(2, 10, 0));
	PhysicsJoint* pJoint = LinkJoint(pBob, nullptr, 3);
	pJoint->v3AnchorA = Vec3(-2, 0, 0);
	pJoint->v3AnchorB = Vec3(0, 10, 0);
	float fTolerance = 0.15f * pBob->fScale;
	float fWorstBeforeCorrection = 0.0f;
	float fLowest = 10.0f;
	for (int nStep = 0; nStep < 1000; ++nStep)
	{
		pWorld->Update(k_fDt);
		Vec3 a = pBob->frame.Transform(pJoint->v3AnchorA);
		// Measured right after Update, before the extra sweeps made here, so that they cannot hide
		// a large error left by the step.
		fWorstBeforeCorrection = std::max(fWorstBeforeCorrection, (a - pJoint->v3AnchorB).Length());
		CorrectPositions(*pJoint);
		a = pBob->frame.Transform(pJoint->v3AnchorA);
		ASSERT_LE((a - pJoint->v3AnchorB).Length(), fTolerance + 1e-4f) << "step " << nStep;
		fLowest = std::min(fLowest, pBob->frame.v3Translation.y);
	}
	// The rows hold the bob on its circle: it swings down to the bottom, not past the anchor
	// length, and the rows themselves keep the error small before any correction.
	EXPECT_LT(fLowest, 8.5f);
	EXPECT_GT(fLowest, 8.0f - 2.0f * fTolerance);
	EXPECT_LT(fWorstBeforeCorrection, 1.0f);
}

// The same pendulum as above but without any sweeps made by the test, so the tolerance has to be
// met by Update alone after each step.
TEST_F(PhysicsJointTest, TheStepCorrectsAPendulumOnTheWorldAnchorByItself)
{
	DynamicObject* pBob = AddBody(Vec3(2, 10, 0));
	PhysicsJoint* pJoint = LinkJoint(pBob, nullptr, 3);
	pJoint->v3AnchorA = Vec3(-2, 0, 0);
	pJoint->v3AnchorB = Vec3(0, 10, 0);
	float fTolerance = 0.15f * pBob->fScale;
	float fLowest = 10.0f;
	for (int nStep = 0; nStep < 1000; ++nStep)
	{
		pWorld->Update(k_fDt);
		Vec3 a = pBob->frame.Transform(pJoint->v3AnchorA);
		ASSERT_LE((a - pJoint->v3AnchorB).Length(), fTolerance + 1e-4f) << "step " << nStep;
		fLowest = std::min(fLowest, pBob->frame.v3Translation.y);
	}
	// This flag shows that the step picked the joint up for correction, so the small error is not
	// due to the rows alone.
	EXPECT_TRUE(pJoint->nFlags & PhysicsJoint::k_nCollected);
	EXPECT_FALSE(pJoint->nFlags & PhysicsJoint::k_nCorrectionDirection) << "the free bob is the end that moves";
	EXPECT_LT(fLowest, 8.5f);
	EXPECT_GT(fLowest, 8.0f - 2.0f * fTolerance);
}

// Neighbouring anchors coincide at the start, at x = 0, 1.5 and 2.5, so any error measured later
// comes from the simulation.
TEST_F(PhysicsJointTest, ChainHangingFromTheWorldIsCollectedFromItsAnchorOutwards)
{
	// Each link owns the joint to the one above it; the top one hangs on the world.
	DynamicObject* pTop = AddBody(Vec3(1, 10, 0));
	DynamicObject* pMiddle = AddBody(Vec3(2, 10, 0));
	DynamicObject* pBottom = AddBody(Vec3(3, 10, 0));
	PhysicsJoint* pToWorld = LinkJoint(pTop, nullptr, 3);
	pToWorld->v3AnchorA = Vec3(-1, 0, 0);
	pToWorld->v3AnchorB = Vec3(0, 10, 0);
	PhysicsJoint* pToTop = LinkJoint(pMiddle, pTop, 3);
	pToTop->v3AnchorA = Vec3(-0.5f, 0, 0);
	pToTop->v3AnchorB = Vec3(0.5f, 0, 0);
	PhysicsJoint* pToMiddle = LinkJoint(pBottom, pMiddle, 3);
	pToMiddle->v3AnchorA = Vec3(-0.5f, 0, 0);
	pToMiddle->v3AnchorB = Vec3(0.5f, 0, 0);
	PhysicsJoint* joints[] = {pToWorld, pToTop, pToMiddle};
	auto error = [](PhysicsJoint const& joint)
	{
		Vec3 a = joint.pDynamicObjectA->frame.Transform(joint.v3AnchorA);
		// Without a second body the anchor is already in world space and must not be transformed.
		Vec3 b = joint.pDynamicObjectB ? joint.pDynamicObjectB->frame.Transform(joint.v3AnchorB) : joint.v3AnchorB;
		return (a - b).Length();
	};
	float fWorst[3] = {};
	for (int nStep = 0; nStep < 300; ++nStep)
	{
		pWorld->Update(k_fDt);
		for (int i = 0; i < 3; ++i)
			fWorst[i] = std::max(fWorst[i], error(*joints[i]));
	}
	for (PhysicsJoint* pJoint : joints)
		EXPECT_TRUE(pJoint->nFlags & PhysicsJoint::k_nCollected);
	// The owner is the lower body in all three joints, yet the flag differs, because it records
	// from which side the walk reached the joint.
	EXPECT_FALSE(pToWorld->nFlags & PhysicsJoint::k_nCorrectionDirection);
	EXPECT_TRUE(pToTop->nFlags & PhysicsJoint::k_nCorrectionDirection) << "found in its upper body's reference list";
	EXPECT_TRUE(pToMiddle->nFlags & PhysicsJoint::k_nCorrectionDirection);
	for (int i = 0; i < 3; ++i)
		EXPECT_LT(fWorst[i], 0.15f * pTop->fScale + 1e-4f) << "joint " << i;
}

// The callback is a plain function that receives just the joint, so the count lives outside the
// world. It adds up over several worlds until a test resets it.
int s_nBroken = 0;
void OnJointBroken(PhysicsJoint&)
{
	++s_nBroken;
}

// One step of a bob flying away from its world anchor; returns the impulse of the x row.
float StepTaut(float fBreakImpulse, bool& bBroken, int nSteps = 1)
{
	JointWorld w(Vec3(0, 0, 0));
	// Fixed seeds make repeated runs identical to the bit, which the caller needs when it uses the
	// impulse of one run as the break limit of the next.
	VL::s_nRandFuncSeed = 1;
	VL::s_nRandFuncSeed2 = 2;
	w.pWorld->pfnJointBrokenCallBack = OnJointBroken;
	DynamicObject* pBob = w.AddBody(Vec3(0, 5, 0));
	pBob->v3Velocity = Vec3(-3, 0, 0);
	PhysicsJoint* pJoint = LinkJoint(pBob, nullptr, 3);
	pJoint->v3AnchorA = Vec3(1, 0, 0);
	pJoint->v3AnchorB = Vec3(1, 5, 0);
	pJoint->nFlags = PhysicsJoint::k_nBreakable;
	pJoint->fBreakImpulse = fBreakImpulse;
	float fImpulse = 0.0f;
	for (int i = 0; i < nSteps; ++i)
	{
		w.pWorld->Update(k_fDt);
		// Only the first step is sampled, since the bob's initial speed is stopped there and a
		// broken joint has no rows in later steps.
		if (i == 0)
			for (Collision* r : w.Rows(*pJoint))
				if (r->v3Normal.x == 1.0f)
					fImpulse = r->fImpulse;
	}
	bBroken = pJoint->nFlags & PhysicsJoint::k_nBroken;
	// The rows of the breaking step exist before their impulse is known, so their absence can be
	// checked only when more steps follow.
	if (nSteps > 1)
	{
		// A broken joint stays linked but makes no more rows.
		EXPECT_EQ(w.Rows(*pJoint).empty(), bBroken);
	}
	return fImpulse;
}

// The first run measures the impulse with a limit that cannot be reached. The second uses that
// value as the limit and must hold, and the third uses the next smaller float and must break.
TEST(PhysicsJointBreaking, BreaksOnlyAboveItsImpulseAndTellsOnce)
{
	EngineAllocationCheck check;
	bool bBroken = false;
	s_nBroken = 0;
	float fImpulse = StepTaut(FLT_MAX, bBroken);
	ASSERT_GT(fImpulse, 0.0f);
	EXPECT_FALSE(bBroken);

	EXPECT_EQ(StepTaut(fImpulse, bBroken), fImpulse);
	EXPECT_FALSE(bBroken) << "an impulse equal to the limit holds";
	EXPECT_EQ(s_nBroken, 0);

	// Five steps instead of one, so that a callback repeated for an already broken joint would
	// show up in the count.
	StepTaut(std::nextafter(fImpulse, 0.0f), bBroken, 5);
	EXPECT_TRUE(bBroken);
	EXPECT_EQ(s_nBroken, 1);
}

// A and B are joined, and C has a pair with both of them. The pair of C and D involves neither end
// of the joint and must keep its state.
TEST_F(PhysicsJointTest, RemovingAJointMarksEveryPairOfBothBodiesStale)
{
	DynamicObject* pA = AddBody(Vec3(0, 2, 0));
	DynamicObject* pB = AddBody(Vec3(1, 2, 0));
	DynamicObject* pC = AddBody(Vec3(3, 2, 0));
	DynamicObject* pD = AddBody(Vec3(5, 2, 0));
	PhysicsJoint* pJoint = LinkJoint(pA, pB, 3);
	pWorld->DoJointCollision(*pJoint);
	VL::CollisionGroupMgr* pMgr = pWorld->pCollisionGroupMgr;
	std::vector<VL::DynamicObjectPair*> pairs = {pA->GetPair(pB, false), pMgr->CreatePair(pA, pC), pMgr->CreatePair(pC, pB)};
	VL::DynamicObjectPair* pElsewhere = pMgr->CreatePair(pC, pD);
	for (VL::DynamicObjectPair* pPair : pairs)
	{
		ASSERT_NE(pPair, nullptr);
		// The flag is cleared beforehand, so finding it set later can only be the work of
		// RemoveJoint.
		pPair->nFlags &= ~VL::DynamicObjectPair::k_nStale;
	}
	pElsewhere->nFlags &= ~VL::DynamicObjectPair::k_nStale;

	pA->RemoveJoint(*pJoint);
	EXPECT_EQ(pA->pJointList, nullptr);
	EXPECT_EQ(pB->pJointRefList, nullptr);
	for (VL::DynamicObjectPair* pPair : pairs)
		EXPECT_TRUE(pPair->nFlags & VL::DynamicObjectPair::k_nStale);
	EXPECT_FALSE(pElsewhere->nFlags & VL::DynamicObjectPair::k_nStale);
}

}
