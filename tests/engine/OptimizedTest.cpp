/*
 * Drives the contact kernels in VL::Optimized one call at a time on two hand-filled bodies, so
 * that each expected number can be worked out on paper. A test sets velocities, flags and masses,
 * usually takes the separating speed from CalculateSeparatingSpeed, and passes it to a collision
 * or friction kernel. The kernels write their results back into the contact and both bodies, where
 * the checks read them. Some tests call several kernels in a row on the same contact, so flags and
 * impulses left by one call are input to the next.
 */
#include "engine/Optimized.h"

#include <cmath>

#include "engine/Collision.h"
#include "engine/DynamicObject.h"
#include "engine/Physics.h"
#include "support/EngineTestFixture.h"

namespace
{

// Two bodies and one contact between them, filled by hand: the kernels read only these fields.
class KernelTest : public EngineTestFixture
{
protected:
	KernelTest()
	{
		// These are globals shared by the whole program, so the fixture sets them before each test
		// instead of relying on what an earlier test left behind.
		VL::g_fAngularFudge = 1.0f;
		VL::s_fPushOutFudge = 1.0f;
		VL::g_fMinFrictionImpulseMult = 0.001f;
		pA = new VL::DynamicObject();
		pB = new VL::DynamicObject();
		for (VL::DynamicObject* pBody : {pA, pB})
			MakeUnitPoint(*pBody);
		// Both centres lie on the line through the contact along the normal, so r x n is zero and
		// a normal impulse has no lever arm on either body.
		pA->v3WorldCentreOfMass = VL::Vec3(0.0f, 1.0f, 0.0f);
		pB->v3WorldCentreOfMass = VL::Vec3(0.0f, -1.0f, 0.0f);
		c.v3Position = VL::Vec3(0.0f, 0.0f, 0.0f);
		c.v3Normal = VL::Vec3(0.0f, 1.0f, 0.0f);
		c.pDynamicObjectA = pA;
		c.pDynamicObjectB = pB;
		c.fFriction = 0.4f;
	}
	~KernelTest() override
	{
		pA->Release();
		pB->Release();
	}

	// Unit mass, no rotational response (zero inverse inertia), moving, size 1.
	static void MakeUnitPoint(VL::DynamicObject& body)
	{
		body.fMass = 1.0f;
		body.fInverseMass = 1.0f;
		// With no rotational response the effective inverse mass of a row is just the sum of the
		// inverse masses, here 1 + 1 = 2.
		body.m33WorldInverseInertia.SetZero();
		body.nFlags = VL::DynamicObject::k_nMoving;
		body.fScale = 1.0f;
	}

	void MakeStatic(VL::DynamicObject& body)
	{
		// Assigning instead of or-ing also drops k_nMoving. The huge mass below makes the other
		// body's mass the smaller one wherever a minimum is taken.
		body.nFlags = VL::DynamicObject::k_nStatic | VL::DynamicObject::k_nInfiniteMass | VL::DynamicObject::k_nResting;
		body.fMass = 1e9f;
		body.fInverseMass = 1e-9f;
	}

	VL::DynamicObject* pA = nullptr;
	VL::DynamicObject* pB = nullptr;
	// Tests that expect no effect compare the impulse and responses with zero, so they rely on a
	// default-constructed contact starting that way.
	VL::Collision c;
};

TEST_F(KernelTest, TwoUnitBodiesApproachingAtTwoTakeAUnitImpulse)
{
	pA->v3Velocity = VL::Vec3(0.0f, -1.0f, 0.0f);
	pB->v3Velocity = VL::Vec3(0.0f, 1.0f, 0.0f);
	c.nFlags = VL::k_nCollisionJoint;   // no friction
	float s = VL::Optimized::CalculateSeparatingSpeed(0.016f, c);
	// Relative speed along the normal is -1 - 1 = -2, negative while approaching. Dividing by the
	// summed inverse mass 2 gives J = -1, which fImpulse records as +1.
	EXPECT_FLOAT_EQ(s, -2.0f);
	VL::Optimized::DoCollision(s, c);
	EXPECT_FLOAT_EQ(c.fImpulse, 1.0f);
	EXPECT_FLOAT_EQ(pA->v3Velocity.y, 0.0f);
	EXPECT_FLOAT_EQ(pB->v3Velocity.y, 0.0f);
	EXPECT_FLOAT_EQ(c.fResponseA, 1.0f);
	EXPECT_FLOAT_EQ(c.fResponseB, 1.0f);
	EXPECT_FLOAT_EQ(pA->fImpulseSum, 1.0f);
	EXPECT_FLOAT_EQ(pB->fImpulseSum, 1.0f);
}

TEST_F(KernelTest, ADisabledContactIsNeverChanged)
{
	pA->v3Velocity = VL::Vec3(1.0f, -3.0f, 0.0f);
	// Two-sided is set as well, to show that the disabled flag wins over a flag that would
	// otherwise widen what the kernel accepts.
	c.nFlags = VL::k_nCollisionDisabled | VL::k_nCollisionTwoSided;
	VL::Optimized::DoCollision(-3.0f, c);
	EXPECT_FALSE(VL::Optimized::DoFriction(5.0f, c));
	VL::Optimized::DoCollisionPropagated(-3.0f, 1.0f, 1.0f, c);
	VL::Optimized::DoFrictionPropagated(-3.0f, 1.0f, c);
	EXPECT_EQ(pA->v3Velocity, VL::Vec3(1.0f, -3.0f, 0.0f));
	EXPECT_EQ(pB->v3Velocity, VL::Vec3(0.0f, 0.0f, 0.0f));
	EXPECT_EQ(c.fImpulse, 0.0f);
	EXPECT_EQ(c.nFlags, VL::k_nCollisionDisabled | VL::k_nCollisionTwoSided);
	EXPECT_EQ(c.fResponseA, 0.0f);
}

TEST_F(KernelTest, NoImpulseAtZeroSeparatingSpeedUnlessTwoSided)
{
	pA->v3Velocity = VL::Vec3(1.0f, 0.0f, 0.0f);
	VL::Optimized::DoCollision(0.0f, c);
	EXPECT_EQ(c.fResponseA, 0.0f);
	// Two-sided: J = 0 is applied, and friction (which needs J <= -min mass x 0.001) does not run.
	c.nFlags = VL::k_nCollisionTwoSided;
	VL::Optimized::DoCollision(0.0f, c);
	// The response is written even though J is 0, which tells a kernel that ran and applied
	// nothing from one that returned early as above.
	EXPECT_FLOAT_EQ(c.fResponseA, 1.0f);
	EXPECT_EQ(c.fImpulse, 0.0f);
	EXPECT_EQ(pA->v3Velocity, VL::Vec3(1.0f, 0.0f, 0.0f));
	EXPECT_EQ(c.nFlags & VL::k_nCollisionSticking, 0u);
}

TEST_F(KernelTest, AStaticSecondBodyTakesNoImpulseButCountsInTheFrictionTest)
{
	MakeStatic(*pB);
	pA->v3Velocity = VL::Vec3(0.0f, -2.0f, 0.0f);
	c.nFlags = VL::k_nCollisionJoint;
	VL::Optimized::DoCollision(VL::Optimized::CalculateSeparatingSpeed(0.0f, c), c);
	EXPECT_FLOAT_EQ(c.fImpulse, 2.0f);
	EXPECT_FLOAT_EQ(pA->v3Velocity.y, 0.0f);
	EXPECT_EQ(pB->v3Velocity, VL::Vec3(0.0f, 0.0f, 0.0f));
	EXPECT_EQ(c.fResponseB, 0.0f);
	EXPECT_EQ(pB->fImpulseSum, 0.0f);

	// Friction runs only for J <= -0.001 x the smaller mass, and the static body's mass counts.
	for (float fMassB : {1e9f, 0.5f})
	{
		// Only the mass changes and the static flags stay, so the second body still takes no
		// impulse. The limit moves from 0.001 x 1 to 0.001 x 0.5, and the same J falls on the
		// other side of it.
		pB->fMass = fMassB;
		pA->v3Velocity = VL::Vec3(1.0f, -0.0007f, 0.0f);
		// Clearing the joint flag lets friction run after the normal impulse.
		c.nFlags = 0;
		VL::Optimized::DoCollision(VL::Optimized::CalculateSeparatingSpeed(0.0f, c), c);
		if (fMassB > 1.0f)
			EXPECT_EQ(pA->v3Velocity.x, 1.0f) << "J = -0.0007 is above -0.001";
		else
			EXPECT_NEAR(pA->v3Velocity.x, 1.0f - 0.4f * 0.0007f, 1e-6f) << "J = -0.0007 is below -0.0005";
	}
}

struct SlidingCase
{
	float fSlidingSpeed;
	bool bImpulse;
};

class KernelSliding : public EngineTestFixtureT<::testing::TestWithParam<SlidingCase>>
{
};

// Below 0.001 x R the contact counts as sticking without an impulse, and at exactly that speed or
// above the slide is stopped by one. Both outcomes return true and set the flag, so only the
// velocity tells them apart.
TEST_P(KernelSliding, TheStickingThresholdIsStrict)
{
	auto* pA = new VL::DynamicObject();
	auto* pB = new VL::DynamicObject();
	pA->fMass = pA->fInverseMass = 1.0f;
	pA->m33WorldInverseInertia.SetZero();
	pA->nFlags = VL::DynamicObject::k_nMoving;
	pA->fScale = 2.0f;
	pB->nFlags = VL::DynamicObject::k_nStatic | VL::DynamicObject::k_nInfiniteMass;
	pB->fMass = 1e9f;
	pB->fScale = 1e6f;
	VL::Collision c;
	c.v3Normal = VL::Vec3(0.0f, 1.0f, 0.0f);
	c.pDynamicObjectA = pA;
	c.pDynamicObjectB = pB;
	c.fFriction = 1.0f;
	pA->v3Velocity = VL::Vec3(GetParam().fSlidingSpeed, 0.0f, 0.0f);
	// The cone allows 1 x 10, far more than the 0.5 at most needed to stop, so it cannot influence
	// the outcome.
	EXPECT_EQ(VL::Optimized::DoFriction(10.0f, c), true);
	if (GetParam().bImpulse)
		EXPECT_FLOAT_EQ(pA->v3Velocity.x, 0.0f);
	else
		EXPECT_EQ(pA->v3Velocity.x, GetParam().fSlidingSpeed);
	EXPECT_TRUE(c.nFlags & VL::k_nCollisionSticking);
	pA->Release();
	pB->Release();
}

// R = min(2, 1e6) = 2: the threshold is 0.002.
INSTANTIATE_TEST_SUITE_P(Threshold, KernelSliding,
	::testing::Values(SlidingCase{0.0019f, false}, SlidingCase{0.002f, true}, SlidingCase{0.5f, true}));

TEST_F(KernelTest, FrictionStopsInsideTheConeAndSlidesOutsideIt)
{
	MakeStatic(*pB);
	EXPECT_FALSE(VL::Optimized::DoFriction(0.0f, c));

	// Stopping takes 1.0; the cone allows 0.4 x 5 = 2.
	pA->v3Velocity = VL::Vec3(1.0f, 0.0f, 0.0f);
	EXPECT_TRUE(VL::Optimized::DoFriction(5.0f, c));
	EXPECT_NEAR(pA->v3Velocity.x, 0.0f, 1e-6f);
	EXPECT_TRUE(c.nFlags & VL::k_nCollisionSticking);

	// Faster than the size while sticking: the cone applies again, 0.4 x 1 = 0.4.
	pA->v3Velocity = VL::Vec3(3.0f, 0.0f, 0.0f);
	// Stopping would take 3 but only 0.4 is allowed, leaving 3 - 0.4 = 2.6.
	EXPECT_FALSE(VL::Optimized::DoFriction(1.0f, c));
	EXPECT_NEAR(pA->v3Velocity.x, 2.6f, 1e-5f);
	EXPECT_TRUE(c.nFlags & VL::k_nCollisionSticking) << "the flag is never cleared by the kernels";

	// Sticking and slower than the size: stopped whatever the cone says.
	pA->v3Velocity = VL::Vec3(0.8f, 0.0f, 0.0f);
	// The cone would allow only 0.4 x 0.01 = 0.004. The result is false although the body stops,
	// because the contact was already sticking.
	EXPECT_FALSE(VL::Optimized::DoFriction(0.01f, c));
	EXPECT_NEAR(pA->v3Velocity.x, 0.0f, 1e-6f);
}

TEST_F(KernelTest, PropagatedFrictionScaleZeroDecidesButDoesNotPush)
{
	MakeStatic(*pB);
	pA->v3Velocity = VL::Vec3(0.5f, -2.0f, 0.0f);
	// The normal impulse is 2, so the cone allows 0.8 and the slide of 0.5 could be stopped: the
	// flag is set, but the friction push is multiplied by 0.
	VL::Optimized::DoCollisionPropagated(VL::Optimized::CalculateSeparatingSpeed(0.0f, c), 1.0f, 0.0f, c);
	EXPECT_NEAR(pA->v3Velocity.y, 0.0f, 1e-6f);
	EXPECT_EQ(pA->v3Velocity.x, 0.5f);
	EXPECT_TRUE(c.nFlags & VL::k_nCollisionSticking);
}

TEST_F(KernelTest, PropagatedKernelsLeaveFrozenBodiesAlone)
{
	pA->v3Velocity = VL::Vec3(0.0f, -2.0f, 0.0f);
	pB->nFlags |= VL::DynamicObject::k_nFrozen;
	c.nFlags = VL::k_nCollisionJoint;
	// Only the first body responds, so the full impulse would be 2. The scale 0.5 halves it and
	// the speed goes from -2 to -1.
	VL::Optimized::DoCollisionPropagated(VL::Optimized::CalculateSeparatingSpeed(0.0f, c), 0.5f, 0.0f, c);
	EXPECT_FLOAT_EQ(pA->v3Velocity.y, -1.0f);
	EXPECT_EQ(pB->v3Velocity, VL::Vec3(0.0f, 0.0f, 0.0f));
	// Both held: nothing responds and nothing is divided by zero.
	pA->nFlags |= VL::DynamicObject::k_nFrozen;
	VL::Optimized::DoCollisionPropagated(-1.0f, 1.0f, 1.0f, c);
	VL::Optimized::DoFrictionPropagated(-1.0f, 1.0f, c);
	EXPECT_FLOAT_EQ(pA->v3Velocity.y, -1.0f);
	EXPECT_FALSE(std::isnan(c.fImpulse));
}

TEST_F(KernelTest, ARowWithZeroEffectiveMassReturnsAtOnce)
{
	pA->fInverseMass = 0.0f;
	MakeStatic(*pB);
	pA->v3Velocity = VL::Vec3(1.0f, -1.0f, 0.0f);
	// Neither body can respond, so J would be -1 divided by zero. The sideways speed of 1 would
	// reveal friction if the kernel went on.
	VL::Optimized::DoCollision(-1.0f, c);
	EXPECT_FALSE(VL::Optimized::DoFriction(1.0f, c));
	EXPECT_EQ(pA->v3Velocity, VL::Vec3(1.0f, -1.0f, 0.0f));
	EXPECT_EQ(c.fImpulse, 0.0f);
}

TEST_F(KernelTest, AFrictionRowWithZeroEffectiveMassGivesNoImpulse)
{
	// The first body takes no impulse at all (no inverse mass, no rotational response) and the
	// rows hold the sliding completely: the stopping impulse would be infinite.
	pA->fInverseMass = 0.0f;
	MakeStatic(*pB);
	c.nFlags = VL::k_nCollisionFrictionRows;
	pA->v3Velocity = VL::Vec3(1.0f, 0.0f, 0.0f);
	EXPECT_FALSE(VL::Optimized::DoFriction(1.0f, c));
	VL::Optimized::DoFrictionPropagated(-1.0f, 1.0f, c);
	VL::Optimized::DoCollisionPropagated(-1.0f, 1.0f, 1.0f, c);
	EXPECT_EQ(pA->v3Velocity, VL::Vec3(1.0f, 0.0f, 0.0f));
	EXPECT_EQ(pA->v3AngularVelocity, VL::Vec3(0.0f, 0.0f, 0.0f));
	EXPECT_EQ(c.fImpulse, 0.0f);
	EXPECT_EQ(pA->fImpulseSum, 0.0f);
}

TEST_F(KernelTest, APropagatedFrictionRowPullsTheBodiesTogether)
{
	pA->v3Velocity = VL::Vec3(0.0f, 1.0f, 0.0f);
	c.nFlags = VL::k_nCollisionFrictionRows;
	// The bodies separate at +1, which an ordinary contact would ignore. This row acts both ways:
	// 1 / 2 = 0.5 is taken from the first body and given to the second.
	VL::Optimized::DoFrictionPropagated(VL::Optimized::CalculateSeparatingSpeed(0.0f, c), 1.0f, c);
	EXPECT_FLOAT_EQ(pA->v3Velocity.y, 0.5f);
	EXPECT_FLOAT_EQ(pB->v3Velocity.y, 0.5f);
	EXPECT_FLOAT_EQ(c.fImpulse, 0.5f);
}

TEST_F(KernelTest, ThePushOutFudgeScalesOnlyPushOutTargets)
{
	c.fTargetSeparatingSpeed = 0.2f;
	EXPECT_FLOAT_EQ(VL::Optimized::CalculateSeparatingSpeed(0.0f, c), -0.2f);
	// Without the push-out flag the target stays 0.2 whatever the fudge is. With it, the target
	// becomes 0.2 x 3.5 = 0.7.
	VL::s_fPushOutFudge = 3.5f;
	EXPECT_FLOAT_EQ(VL::Optimized::CalculateSeparatingSpeed(0.0f, c), -0.2f);
	c.nFlags = VL::k_nCollisionPushOut;
	EXPECT_FLOAT_EQ(VL::Optimized::CalculateSeparatingSpeed(0.0f, c), -0.7f);
	VL::s_fPushOutFudge = 1.0f;
}

TEST_F(KernelTest, AngularOnlyRowsTurnTheBodiesWithoutMovingThem)
{
	pA->m33WorldInverseInertia.SetIdentity();
	c.v3Position = VL::Vec3(1.0f, 1.0f, 0.0f);   // r_A = (1, 0, 0)
	c.nFlags = VL::k_nCollisionAngularOnly | VL::k_nCollisionJoint;
	pB->nFlags = VL::DynamicObject::k_nStatic;
	VL::Optimized::DoCollision(-2.0f, c);
	// r x n = (0, 0, 1), kappa = 1: J = -2.
	EXPECT_EQ(pA->v3Velocity, VL::Vec3(0.0f, 0.0f, 0.0f));
	EXPECT_FLOAT_EQ(pA->v3AngularVelocity.z, 2.0f);
	EXPECT_FLOAT_EQ(c.fImpulse, 2.0f);
	// The contact counts the impulse, but an angular-only row adds nothing to the body's own sum.
	EXPECT_EQ(pA->fImpulseSum, 0.0f);
}

}
