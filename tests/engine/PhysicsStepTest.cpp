/*
 * Steps a small world of spheres and checks what a single step does to positions, velocities,
 * flags, lists and reference counts. Each test gets a fresh world from the fixture, adds bodies
 * and sometimes a ground, calls Update with a fixed dt and then reads the public state of the
 * world and the bodies. Two callbacks feed a log owned by the fixture: bodies coming to rest are
 * appended to it and contact reports are counted. The contact callback has no user pointer, so it
 * reaches the log through a file static set for the lifetime of the fixture.
 */
#include "engine/Physics.h"

#include <cmath>
#include <vector>

#include "engine/CollisionGroupMgr.h"
#include "engine/DynamicObject.h"
#include "engine/StaticObject.h"
#include "support/EngineTestFixture.h"
#include "WorldTestSupport.h"

namespace
{

constexpr float k_fDt = 0.016f;

struct StepLog
{
	std::vector<VL::DynamicObject*> atRest;
	int nPostCollisions = 0;
	// When set, the contact callback asks the world to remove this body in the middle of the step;
	// null means it only counts.
	VL::DynamicObject* pRemoveInReport = nullptr;
};

StepLog* s_pLog = nullptr;

void OnAtRest(VL::DynamicObject* pBody, void* pUser)
{
	static_cast<StepLog*>(pUser)->atRest.push_back(pBody);
}

// Runs once per report, so a body with several contacts is asked to be removed again each time,
// and must still count as being in the world each time.
void OnPostCollision(VL::Collision&)
{
	++s_pLog->nPostCollisions;
	if (s_pLog->pRemoveInReport)
	{
		VL::Physics::s_pPhysics->RemoveDynamicObject(s_pLog->pRemoveInReport);
		// Still in the world, with the references it had, until the step ends.
		EXPECT_EQ(s_pLog->pRemoveInReport->bInWorld, 1);
	}
}

class PhysicsStepTest : public EngineTestFixture
{
protected:
	PhysicsStepTest()
	{
		s_pLog = &log;
		pWorld = new VL::Physics();
		ApplyGameSettings(*pWorld);
		pWorld->SetupSimulation();
		pWorld->pfnAtRestCallBack = OnAtRest;
		pWorld->pAtRestUserData = &log;
	}
	// The world is finalised and deleted while the test still holds its own references, so the
	// bodies and the ground outlive it. The ground stays null in tests that never add one.
	~PhysicsStepTest() override
	{
		pWorld->Finalise();
		delete pWorld;
		for (VL::DynamicObject* pBody : bodies)
			pBody->Release();
		if (pGround)
			pGround->Release();
		s_pLog = nullptr;
	}

	// The fixture keeps the reference it got from MakeSphereBody and releases it in the
	// destructor; tests must not release the returned body.
	VL::DynamicObject* AddSphere(VL::Vec3 const& v3Position, float fRadius = 0.5f)
	{
		VL::DynamicObject* pBody = MakeSphereBody({VL::Vec3(0.0f, 0.0f, 0.0f)}, fRadius);
		VL::MFrame frame;
		frame.v3Translation = v3Position;
		pBody->SetFrame(frame);
		pWorld->AddDynamicObject(pBody, true);
		bodies.push_back(pBody);
		return pBody;
	}

	void AddGround()
	{
		pGround = MakeGround(50.0f, 4);
		pWorld->AddStaticObject(pGround);
	}

	// A body counts as moving while it has an entry in the world's moving list.
	bool Moving(VL::DynamicObject const* pBody) const { return pBody->pMovingListEntry != nullptr; }

	StepLog log;
	VL::Physics* pWorld = nullptr;
	VL::StaticObject* pGround = nullptr;
	std::vector<VL::DynamicObject*> bodies;
};

TEST_F(PhysicsStepTest, AStepThatIsNotLongerThanZeroOnlyCounts)
{
	VL::DynamicObject* pBody = AddSphere(VL::Vec3(0.0f, 10.0f, 0.0f));
	pBody->v3Velocity = VL::Vec3(1.0f, 2.0f, 3.0f);
	VL::MFrame frameBefore = pBody->frame;
	for (float fDt : {0.0f, -1.0f, -0.016f})
	{
		std::uint32_t nSteps = pWorld->nStepCount;
		pWorld->Update(fDt);
		EXPECT_EQ(pWorld->nStepCount, nSteps + 1);
	}
	EXPECT_EQ(pBody->frame, frameBefore);
	EXPECT_EQ(pBody->v3Velocity, VL::Vec3(1.0f, 2.0f, 3.0f));
	// The last update was given -0.016, yet fDt reads 0: a rejected length is not stored.
	EXPECT_EQ(pWorld->pGlobals->nPass, -1);
	EXPECT_EQ(pWorld->pGlobals->fDt, 0.0f);
}

TEST_F(PhysicsStepTest, ABodyFallsUnderGravityAndTheStepLeavesTheWorldIdle)
{
	VL::DynamicObject* pBody = AddSphere(VL::Vec3(0.0f, 100.0f, 0.0f));
	for (int i = 0; i < 10; ++i)
		pWorld->Update(k_fDt);
	// Semi-implicit Euler: v = n g dt, y = y0 + g dt^2 n (n + 1) / 2.
	EXPECT_NEAR(pBody->v3Velocity.y, -70.35487f * 0.16f, 1e-3f);
	// For n = 10 the sum 1 + 2 + ... + 10 is 55, so the body falls 70.35487 * 0.000256 * 55, about
	// 0.99, and ends near 99.01.
	EXPECT_NEAR(pBody->frame.v3Translation.y, 100.0f - 70.35487f * k_fDt * k_fDt * 55.0f, 1e-3f);
	EXPECT_EQ(pWorld->pGlobals->nPass, -1);
	EXPECT_EQ(pWorld->nFlags & (VL::Physics::k_nFindingCollisions | VL::Physics::k_nReporting), 0u);
	EXPECT_EQ(pWorld->pGlobals->fDt, k_fDt);
}

TEST_F(PhysicsStepTest, ABodyLeavingTheWorldBoxIsPutToRestAtOnce)
{
	// Centre 0.1 outside the box on x, falling fast.
	VL::DynamicObject* pBody = AddSphere(VL::Vec3(1500.1f, 0.0f, 0.0f));
	pBody->v3Velocity = VL::Vec3(0.0f, -200.0f, 0.0f);
	pWorld->Update(k_fDt);
	EXPECT_FALSE(Moving(pBody));
	EXPECT_EQ(pBody->v3Velocity, VL::Vec3(0.0f, 0.0f, 0.0f));
	EXPECT_EQ(pBody->v3AngularVelocity, VL::Vec3(0.0f, 0.0f, 0.0f));
	// One step at -200 would have carried the body 3.2 down, so an unchanged position shows that
	// it was stopped before being moved.
	EXPECT_EQ(pBody->frame.v3Translation, VL::Vec3(1500.1f, 0.0f, 0.0f));
	EXPECT_EQ(pBody->nFlags & 0x2003u, 0x2002u);
	EXPECT_EQ(pBody->fActivity, 0.0f);
	ASSERT_EQ(log.atRest.size(), 1u);
	EXPECT_EQ(log.atRest[0], pBody);
	// A second step must not report the resting body again.
	pWorld->Update(k_fDt);
	EXPECT_EQ(log.atRest.size(), 1u);
}

TEST_F(PhysicsStepTest, ARestRequestIsCarriedOutBeforeAnyContactIsSearched)
{
	VL::DynamicObject* pBody = AddSphere(VL::Vec3(0.0f, 5.0f, 0.0f));
	// Raised by hand here; the step raises the same flag itself once a body has been slow for long
	// enough.
	pBody->nFlags |= VL::DynamicObject::k_nAtRest;
	pWorld->Update(k_fDt);
	EXPECT_FALSE(Moving(pBody));
	EXPECT_EQ(pBody->frame.v3Translation, VL::Vec3(0.0f, 5.0f, 0.0f));
	EXPECT_EQ(log.atRest.size(), 1u);
}

TEST_F(PhysicsStepTest, ABodyThatIsNotIntegratedKeepsItsVelocity)
{
	VL::DynamicObject* pBody = AddSphere(VL::Vec3(0.0f, 5.0f, 0.0f));
	pBody->nFlags |= VL::DynamicObject::k_nNoUpdate;
	pBody->v3Velocity = VL::Vec3(2.0f, 0.0f, 0.0f);
	pWorld->Update(k_fDt);
	EXPECT_EQ(pBody->v3Velocity, VL::Vec3(2.0f, 0.0f, 0.0f));
	// The position still advances by velocity times dt, 0.032 here; only gravity is left out.
	EXPECT_NEAR(pBody->frame.v3Translation.x, 2.0f * k_fDt, 1e-6f);
}

TEST_F(PhysicsStepTest, ASlowBodyWithoutContactsComesToRestAfterItsRestTime)
{
	// Not integrated: gravity does not speed it up, but the thresholds scale with it.
	VL::DynamicObject* pBody = AddSphere(VL::Vec3(0.0f, 5.0f, 0.0f));
	pBody->nFlags |= VL::DynamicObject::k_nNoUpdate;
	// fRestTime grows by r dt per slow step and must exceed 0.6.
	int nStepsNeeded = int(std::ceil(0.6f / (pBody->fRestScale * k_fDt)));
	// With a rest scale of 1, 0.6 / 0.016 is 37.5, so 38 steps are needed: 37 reach 0.592 and the
	// 38th reaches 0.608. That step only raises the flag, and the one after it takes the body off
	// the moving list.
	for (int i = 0; i < nStepsNeeded - 1; ++i)
		pWorld->Update(k_fDt);
	EXPECT_TRUE(Moving(pBody));
	pWorld->Update(k_fDt);
	EXPECT_TRUE(Moving(pBody));
	EXPECT_TRUE(pBody->nFlags & VL::DynamicObject::k_nAtRest);
	pWorld->Update(k_fDt);
	EXPECT_FALSE(Moving(pBody));
	EXPECT_EQ(log.atRest.size(), 1u);
}

TEST_F(PhysicsStepTest, ASpinningBodyIsNotPutToRest)
{
	VL::DynamicObject* pBody = AddSphere(VL::Vec3(0.0f, 5.0f, 0.0f));
	pBody->nFlags |= VL::DynamicObject::k_nNoDamping | VL::DynamicObject::k_nNoUpdate;
	pBody->v3AngularVelocity = VL::Vec3(0.0f, 3.0f, 0.0f);
	// 200 steps cover 3.2 seconds, during which the body has no linear velocity, so its spin is
	// what keeps it moving.
	for (int i = 0; i < 200; ++i)
		pWorld->Update(k_fDt);
	EXPECT_TRUE(Moving(pBody));
}

TEST_F(PhysicsStepTest, ASphereDroppedOnTheGroundComesToRestOnIt)
{
	// Replaces the stronger gravity of 70.35487 that the free fall test relies on.
	pWorld->SetGravity(VL::Vec3(0.0f, -9.81f, 0.0f));
	AddGround();
	VL::DynamicObject* pBody = AddSphere(VL::Vec3(0.0f, 2.0f, 0.0f));
	int nSteps = 0;
	// The step limit turns a body that never settles into a failed check instead of an endless
	// loop.
	while (Moving(pBody) && nSteps < 400)
	{
		pWorld->Update(k_fDt);
		++nSteps;
	}
	EXPECT_FALSE(Moving(pBody)) << "still moving after " << nSteps << " steps";
	EXPECT_EQ(log.atRest.size(), 1u);
	float fHeight = pBody->frame.v3Translation.y;
	// The solver lets up to 2% of the body's size stay in the ground.
	EXPECT_LE(fHeight, 0.5f + 1e-3f);
	EXPECT_GE(fHeight, 0.5f - 0.02f * pBody->fScale - 1e-3f);
	EXPECT_LT(std::fabs(pBody->frame.v3Translation.x), 1e-3f);
	EXPECT_LT(std::fabs(pBody->frame.v3Translation.z), 1e-3f);
	// Further steps must neither report the body again nor shift it, hence the exact comparison of
	// heights.
	for (int i = 0; i < 20; ++i)
		pWorld->Update(k_fDt);
	EXPECT_EQ(log.atRest.size(), 1u);
	EXPECT_EQ(pBody->frame.v3Translation.y, fHeight);
}

// Spun on the ground, or spun in the air and then landed: the smoothed spin the rest tests read
// follows the body in both cases, so both balls stop alike.
TEST_F(PhysicsStepTest, ASpunBallComesToRestWhetherItWasSpunOnTheGroundOrInTheAir)
{
	AddGround();
	// Starts at its resting height, while the other ball has 2.5 to fall; 20 apart, the two do not
	// touch.
	VL::DynamicObject* pGrounded = AddSphere(VL::Vec3(-10.0f, 0.5f, 0.0f));
	VL::DynamicObject* pFlying = AddSphere(VL::Vec3(10.0f, 3.0f, 0.0f));
	for (VL::DynamicObject* pBody : {pGrounded, pFlying})
		pBody->v3AngularVelocity = VL::Vec3(0.0f, 20.0f, 0.0f);
	int nSteps = 0;
	while ((Moving(pGrounded) || Moving(pFlying)) && nSteps < 300)
	{
		pWorld->Update(k_fDt);
		++nSteps;
	}
	EXPECT_FALSE(Moving(pGrounded));
	EXPECT_FALSE(Moving(pFlying)) << "still moving after " << nSteps << " steps";
	EXPECT_EQ(log.atRest.size(), 2u);
}

TEST_F(PhysicsStepTest, ABodyRemovedWhileContactsAreReportedGoesAtTheEndOfTheStep)
{
	pWorld->pfnPostCollisionCallBack = OnPostCollision;
	AddGround();
	// With radius 0.5 the sphere starts 0.05 deep in the ground, so the very first step has a
	// contact to report.
	VL::DynamicObject* pBody = AddSphere(VL::Vec3(0.0f, 0.45f, 0.0f));
	std::int32_t nRefs = pBody->GetRefCount();
	log.pRemoveInReport = pBody;
	pWorld->Update(k_fDt);
	EXPECT_GT(log.nPostCollisions, 0);
	EXPECT_EQ(pBody->bInWorld, 0);
	EXPECT_EQ(pWorld->pRemoveList, nullptr);
	EXPECT_EQ(pBody->nFlags & VL::DynamicObject::k_nInStepList, 0u);
	log.pRemoveInReport = nullptr;
	// The group it was solved in lets go of it at the next step's rebuild.
	pWorld->Update(k_fDt);
	// The one reference left is the fixture's own.
	EXPECT_EQ(pBody->GetRefCount(), 1);
	EXPECT_LT(pBody->GetRefCount(), nRefs);
}

}
