/*
 * Checks one rigid body at a time through its public fields: mass and inertia, impulses, the step
 * from one frame to the next, bounding box and pair bookkeeping. Motion runs in two stages, where
 * Update or ApplyVelocityToNextFrame fills frameNext from the velocities and ApplyNextFrame then
 * makes it the current frame, so a test may inspect the step in between. Most tests drive the body
 * directly; a Physics world is created just where gravity, the moving list or pairs are needed.
 * Expected values are worked out independently from closed formulas or brute force.
 */
#include "engine/DynamicObject.h"

#include <cmath>

#include "engine/CollisionGroupMgr.h"
#include "support/EngineTestFixture.h"
#include "WorldTestSupport.h"

namespace
{

void ExpectNear(VL::Vec3 const& a, VL::Vec3 const& b, float fTolerance)
{
	EXPECT_NEAR(a.x, b.x, fTolerance);
	EXPECT_NEAR(a.y, b.y, fTolerance);
	EXPECT_NEAR(a.z, b.z, fTolerance);
}

void ExpectNear(VL::MFrame const& a, VL::MFrame const& b, float fTolerance)
{
	// Rotations are compared component by component, so the tolerance bounds each matrix element
	// and not an angle.
	for (int i = 0; i < 3; ++i)
		ExpectNear(a.m33Rotation[i], b.m33Rotation[i], fTolerance);
	ExpectNear(a.v3Translation, b.v3Translation, fTolerance);
}

// The axis is normalised here, so cases may give one of any non-zero length, such as (1, 1, 0).
VL::MFrame Frame(VL::Vec3 const& v3Axis, float fAngle, VL::Vec3 const& v3Translation)
{
	VL::MFrame frame;
	frame.m33Rotation.SetRotation(v3Axis.GetNormalised(), fAngle);
	frame.v3Translation = v3Translation;
	return frame;
}

class DynamicObjectTest : public EngineTestFixture
{
protected:
	// Cleanup sits in the destructor so that it also runs when an ASSERT leaves a test early.
	// Either pointer may still be null, since each test creates just what it needs.
	~DynamicObjectTest() override
	{
		if (pBody)
			pBody->Release();
		if (pWorld)
		{
			pWorld->Finalise();
			delete pWorld;
		}
	}

	VL::DynamicObject* pBody = nullptr;
	VL::Physics* pWorld = nullptr;
};

// The mass asked for and the mass the body must hold after clamping to the range 1e-9 to 1e9.
struct MassCase
{
	float fRequested;
	float fStored;
};

class DynamicObjectMass : public EngineTestFixtureT<::testing::TestWithParam<MassCase>> {};

TEST_P(DynamicObjectMass, ClampsAndScalesTheInertia)
{
	MassCase const& c = GetParam();
	VL::DynamicObject* pBody = MakeSphereBody({VL::Vec3(0, 0, 0)});
	// The order matters: SetMass rescales the inertia already there, so the known mass of 2 goes
	// in before the known tensor. The later SetMass then scales that tensor by stored / 2.
	pBody->SetMass(2.0f);
	VL::Mat33 m33Inertia;
	m33Inertia.SetIdentity();
	m33Inertia[0][0] = 2.0f;
	m33Inertia[1][1] = 3.0f;
	m33Inertia[2][2] = 4.0f;
	pBody->SetInertia(m33Inertia);
	pBody->SetMass(c.fRequested);
	EXPECT_FLOAT_EQ(pBody->fMass, c.fStored);
	EXPECT_FLOAT_EQ(pBody->fInverseMass, 1.0f / c.fStored);
	// For a stored mass of 7 the ratio is 3.5, so the middle diagonal term goes from 3 to 10.5 and
	// its inverse becomes 1 / 10.5.
	float fRatio = c.fStored / 2.0f;
	EXPECT_FLOAT_EQ(pBody->m33Inertia[1][1], 3.0f * fRatio);
	EXPECT_FLOAT_EQ(pBody->m33InverseInertia[1][1], 1.0f / (3.0f * fRatio));
	// The smallest mass is the hard case: the ratio is 5e-10, the last term shrinks to 2e-9 and
	// its inverse grows to 5e8, which a float still holds.
	EXPECT_TRUE(std::isfinite(pBody->m33WorldInverseInertia[2][2]));
	pBody->Release();
}

INSTANTIATE_TEST_SUITE_P(Limits, DynamicObjectMass, ::testing::Values(
	MassCase{0.0f, 1e-9f}, MassCase{-5.0f, 1e-9f}, MassCase{1e12f, 1e9f}, MassCase{7.0f, 7.0f}));

TEST_F(DynamicObjectTest, MassOnABodyWithoutOneAndSingularInertiaStayFinite)
{
	pBody = new VL::DynamicObject();
	pBody->SetMass(3.0f);   // the old mass is 0: the inertia is kept as it is
	EXPECT_EQ(pBody->fMass, 3.0f);
	EXPECT_EQ(pBody->m33Inertia, VL::k_m33Identity);
	// A NaN old mass gives no usable ratio either, so the inertia must again stay as it was.
	pBody->fMass = NAN;
	pBody->SetMass(4.0f);
	EXPECT_EQ(pBody->m33Inertia, VL::k_m33Identity);

	// Two zero rows make the determinant zero. The inverse must then become all zeros, since
	// dividing by the determinant would spread infinities into every later spin.
	VL::Mat33 m33Singular;
	m33Singular.SetZero();
	m33Singular[0][0] = 1.0f;
	pBody->SetInertia(m33Singular);
	for (int i = 0; i < 3; ++i)
		EXPECT_EQ(pBody->m33InverseInertia[i], VL::Vec3(0, 0, 0));
	// No angular response at all, and nothing non-finite.
	pBody->nFlags = VL::DynamicObject::k_nMoving;
	// The push acts one unit off the origin, so it would normally cause spin; with a zero inverse
	// inertia only the linear part remains, 1 / 4 = 0.25.
	pBody->ApplyImpulse(VL::Vec3(0, 1, 0), VL::Vec3(1, 0, 0));
	EXPECT_EQ(pBody->v3AngularVelocity, VL::Vec3(0, 0, 0));
	EXPECT_FLOAT_EQ(pBody->v3Velocity.y, 0.25f);
}

TEST_F(DynamicObjectTest, CompoundOfTwoSpheresGetsTheParallelAxisTerms)
{
	pBody = MakeSphereBody({VL::Vec3(1, 0, 0), VL::Vec3(-1, 0, 0)}, 0.5f);
	// Density 10 times 4/3 pi times 0.5 cubed: about 5.236 for each sphere.
	float fSphereMass = 10.0f * 4.188787f * 0.125f;
	EXPECT_FLOAT_EQ(pBody->fMass, 2.0f * fSphereMass);
	ExpectNear(pBody->v3CentreOfMass, VL::Vec3(0, 0, 0), 1e-6f);
	VL::Mat33 const& I = pBody->m33Inertia;
	// Both centres lie on x, so about x there are just the spheres' own terms, 2/5 m r² each,
	// about 1.047 together. About y and z each sphere adds m times its distance squared, here 1,
	// giving about 11.519.
	EXPECT_FLOAT_EQ(I[0][0], 2.0f * 0.4f * fSphereMass * 0.25f);
	EXPECT_FLOAT_EQ(I[1][1], I[0][0] + 2.0f * fSphereMass);
	EXPECT_FLOAT_EQ(I[2][2], I[0][0] + 2.0f * fSphereMass);
	EXPECT_EQ(I[0][1], 0.0f);
	EXPECT_FLOAT_EQ(pBody->fScale, pBody->pCollisionObject->GetAABB().v3HalfExtent.Length());
	EXPECT_EQ(pBody->GetNumLineIntersections(), 0);
}

struct TeleportCase
{
	VL::Vec3 v3Axis;
	float fAngle;
	VL::Vec3 v3Translation;
	float fDt;
};

class DynamicObjectTeleport : public EngineTestFixtureT<::testing::TestWithParam<TeleportCase>> {};

// The two calls must be inverses over the same step. As the centre of mass is off the origin,
// turning also shifts the origin, and the linear velocity has to make up for that.
TEST_P(DynamicObjectTeleport, VelocitiesReachTheTargetFrame)
{
	TeleportCase const& c = GetParam();
	// Off-centre spheres: the centre of mass is not the frame's origin.
	VL::DynamicObject* pBody = MakeSphereBody({VL::Vec3(0.5f, 0.2f, 0), VL::Vec3(1.0f, 0.2f, 0.3f)});
	pBody->SetFrame(Frame(VL::Vec3(0, 1, 0), 0.3f, VL::Vec3(2, 1, -1)));
	VL::MFrame target = Frame(c.v3Axis, c.fAngle, c.v3Translation);
	pBody->SetVelocitiesToMoveToFrame(target, c.fDt);
	pBody->ApplyVelocityToNextFrame(c.fDt);
	ExpectNear(pBody->frameNext, target, 2e-4f);
	pBody->Release();
}

// The turns stay below the spin limit of 50 a second, or the target would be out of reach: the
// second case turns 0.5 in 0.016, which is 31.25 a second.
INSTANTIATE_TEST_SUITE_P(Frames, DynamicObjectTeleport, ::testing::Values(
	TeleportCase{VL::Vec3(0, 1, 0), 0.3f, VL::Vec3(2, 1, -1), 0.016f},       // no motion
	TeleportCase{VL::Vec3(0, 1, 0), 0.8f, VL::Vec3(2.5f, 1, -1), 0.016f},
	TeleportCase{VL::Vec3(1, 1, 0), 0.5f, VL::Vec3(3, 2, 0), 0.1f},
	TeleportCase{VL::Vec3(0.2f, -1, 0.7f), 1.2f, VL::Vec3(2, 1.5f, -1), 0.05f}));

// A step of zero has no finite velocity that reaches the target, so the call must leave both the
// velocity and frameNext untouched.
TEST_F(DynamicObjectTest, ZeroStepChangesNothing)
{
	pBody = MakeSphereBody({VL::Vec3(0, 0, 0)});
	pBody->SetVelocitiesToMoveToFrame(Frame(VL::Vec3(0, 1, 0), 1.0f, VL::Vec3(5, 5, 5)), 0.0f);
	EXPECT_EQ(pBody->frameNext, VL::k_mFrameIdentity);
	EXPECT_EQ(pBody->v3Velocity, VL::Vec3(0, 0, 0));
}

TEST_F(DynamicObjectTest, FreeBodyFollowsSemiImplicitEuler)
{
	pWorld = new VL::Physics();
	pBody = MakeSphereBody({VL::Vec3(0, 0, 0)});
	// Damping would pull the velocity away from the closed formula checked below.
	pBody->nFlags |= VL::DynamicObject::k_nNoDamping;
	VL::MFrame start;
	start.v3Translation = VL::Vec3(1, 100, 2);
	pBody->SetFrame(start);
	pWorld->AddDynamicObject(pBody, true);
	VL::Vec3 v0(3, 4, -1);
	pBody->v3Velocity = v0;
	VL::Vec3 g = pWorld->v3Gravity;
	float dt = 0.016f;
	int n = 50;
	for (int i = 0; i < n; ++i)
	{
		// The body is stepped by hand, not through the world's own Update.
		pBody->Update(dt);
		pBody->ApplyNextFrame();
	}
	float fN = float(n);
	ExpectNear(pBody->v3Velocity, v0 + g * (fN * dt), 1e-3f);
	// Velocity is updated before position, so step k moves by k times g dt² and the sum is n(n +
	// 1) / 2. With 50 steps of 0.016 the factor on g is 0.3264, where exact motion gives 0.32; the
	// tolerance tells them apart.
	ExpectNear(pBody->frame.v3Translation, start.v3Translation + v0 * (fN * dt) + g * (dt * dt * fN * (fN + 1.0f) * 0.5f), 1e-3f);
	EXPECT_EQ(pBody->framePrevious.m33Rotation, VL::k_m33Identity);
}

TEST_F(DynamicObjectTest, SpinIsClampedAndNoRotationKeepsTheOrientation)
{
	pBody = MakeSphereBody({VL::Vec3(0, 0, 0)});
	pBody->v3AngularVelocity = VL::Vec3(0, 60, 0);
	pBody->ApplyVelocityToNextFrame(0.016f);
	EXPECT_FLOAT_EQ(pBody->v3AngularVelocity.Length(), 50.0f);
	VL::Mat33 m33Expected;
	// A spin of 60 is cut to 50 before it is used, so the step turns by 50 * 0.016 = 0.8.
	m33Expected.SetRotation(VL::Vec3(0, 1, 0), 50.0f * 0.016f);
	for (int i = 0; i < 3; ++i)
		ExpectNear(pBody->frameNext.m33Rotation[i], m33Expected[i], 1e-5f);

	pBody->v3Velocity = VL::Vec3(2e5f, 0, 0);
	pBody->nFlags |= VL::DynamicObject::k_nNoRotation;
	pBody->ApplyVelocityToNextFrame(0.016f);
	EXPECT_EQ(pBody->v3AngularVelocity, VL::Vec3(0, 0, 0));
	// The first call left a turn of 0.8 in frameNext, but ApplyNextFrame was never called. The
	// identity expected here shows that the orientation is taken afresh from the current frame.
	EXPECT_EQ(pBody->frameNext.m33Rotation, VL::k_m33Identity);
	EXPECT_FLOAT_EQ(pBody->v3Velocity.x, 100000.0f);
}

TEST_F(DynamicObjectTest, ImpulseThroughTheCentreOnlyPushes)
{
	pWorld = new VL::Physics();
	pBody = MakeSphereBody({VL::Vec3(1, 0, 0), VL::Vec3(-1, 0, 0)});
	pWorld->AddDynamicObject(pBody, false);
	pBody->ApplyImpulse(VL::Vec3(0, 10, 0), VL::Vec3(0, 0, 0));
	EXPECT_EQ(pBody->v3Velocity, VL::Vec3(0, 0, 0));   // not moving: ignored
	pWorld->AddDynamicObjectToMovingList(pBody, 0);
	pBody->ApplyImpulse(VL::Vec3(0, 10, 0), pBody->v3WorldCentreOfMass);
	EXPECT_FLOAT_EQ(pBody->v3Velocity.y, 10.0f / pBody->fMass);
	EXPECT_EQ(pBody->v3AngularVelocity, VL::Vec3(0, 0, 0));
	// The arm (1, 0, 0) crossed with the push (0, 10, 0) points along +z, hence the positive spin.
	pBody->ApplyImpulse(VL::Vec3(0, 10, 0), VL::Vec3(1, 0, 0));
	EXPECT_GT(pBody->v3AngularVelocity.z, 0.0f);
}

TEST_F(DynamicObjectTest, SetFrameSetsEveryFrameAndKeepsVelocities)
{
	pBody = MakeSphereBody({VL::Vec3(0.5f, 0, 0)});
	pBody->v3Velocity = VL::Vec3(1, 2, 3);
	VL::MFrame f = Frame(VL::Vec3(0, 0, 1), 0.7f, VL::Vec3(4, 5, 6));
	pBody->SetFrame(f);
	EXPECT_EQ(pBody->frame, f);
	EXPECT_EQ(pBody->frameNext, f);
	EXPECT_EQ(pBody->framePlacement, f);
	EXPECT_EQ(pBody->framePrevious, f);
	EXPECT_EQ(pBody->frameGraphics, f);
	EXPECT_EQ(pBody->v3Velocity, VL::Vec3(1, 2, 3));
	ExpectNear(pBody->v3WorldCentreOfMass, f.Transform(VL::Vec3(0.5f, 0, 0)), 1e-6f);
	// With a single sphere the box centre and the centre of mass coincide, which shows that the
	// box was moved along with the frame.
	ExpectNear(pBody->worldAABB.v3Centre, pBody->v3WorldCentreOfMass, 1e-5f);
}

TEST_F(DynamicObjectTest, KinematicBodyDerivesItsVelocitiesFromTheMotion)
{
	pBody = MakeSphereBody({VL::Vec3(0, 0, 0)});
	pBody->nFlags |= VL::DynamicObject::k_nKinematic;
	pBody->SetFrame(Frame(VL::Vec3(1, 0, 0), 0.4f, VL::Vec3(1, 1, 1)));
	// Current and next frame are equal after SetFrame, so a rotated body that does not move must
	// yield exactly zero, with no spin from rounding.
	pBody->Update(0.016f);
	EXPECT_EQ(pBody->v3Velocity, VL::Vec3(0, 0, 0));
	EXPECT_EQ(pBody->v3AngularVelocity, VL::Vec3(0, 0, 0));
	pBody->frameNext.v3Translation = VL::Vec3(1, 2, 1);
	// Writing frameNext directly does not update the next centre of mass, so the two are set
	// together to agree. Moving 1 up in 0.5 then gives a velocity of 2.
	pBody->v3WorldCentreOfMassNext = VL::Vec3(1, 2, 1);
	pBody->Update(0.5f);
	ExpectNear(pBody->v3Velocity, VL::Vec3(0, 2, 0), 1e-5f);
}

TEST_F(DynamicObjectTest, StaticAndAnchorBodiesAreImmovable)
{
	VL::StaticObject* pGround = MakeGround();
	VL::DynamicObject* pMeshBody = pGround->pDynamicObject;
	EXPECT_EQ(pMeshBody->nFlags, 0x2000u | 0x1000u | 0x100u);
	EXPECT_EQ(pMeshBody->fMass, 1e9f);
	EXPECT_EQ(pMeshBody->fScale, 1e6f);
	EXPECT_EQ(pMeshBody->frame, VL::k_mFrameIdentity);
	int nID = pMeshBody->nID;
	VL::StaticObject* pOther = MakeGround();
	// IDs are compared with each other because their absolute values depend on how many bodies
	// were made before.
	EXPECT_EQ(pOther->pDynamicObject->nID, nID + 1);
	pOther->Release();
	pGround->Release();
}

TEST_F(DynamicObjectTest, PairsAreFoundFromEitherSide)
{
	pWorld = new VL::Physics();
	pBody = MakeSphereBody({VL::Vec3(0, 0, 0)});
	VL::DynamicObject* pOther = MakeSphereBody({VL::Vec3(0, 0, 0)});
	pWorld->AddDynamicObject(pBody, true);
	pWorld->AddDynamicObject(pOther, true);
	// With false, GetPair only looks up; with true it creates the missing pair. Both bodies then
	// share one object, which each of them counts.
	EXPECT_EQ(pBody->GetPair(pOther, false), nullptr);
	VL::DynamicObjectPair* pPair = pBody->GetPair(pOther, true);
	ASSERT_NE(pPair, nullptr);
	EXPECT_EQ(pPair->nFlags, 0x1u);
	EXPECT_EQ(pWorld->pCollisionGroupMgr->pPendingPairList, pPair);
	EXPECT_EQ(pOther->GetPair(pBody, false), pPair);
	EXPECT_EQ(pBody->nNumPairs, 1);
	EXPECT_EQ(pOther->nNumPairs, 1);
	// Removing one body must also unlink the pair from the body that stays, or its list would keep
	// a stale entry.
	pWorld->RemoveDynamicObject(pOther);
	EXPECT_EQ(pBody->nNumPairs, 0);
	EXPECT_EQ(pBody->pPairList, nullptr);
	pOther->Release();
}


TEST_F(DynamicObjectTest, NextFrameCarriesTheAngularMomentumIntoTheNewOrientation)
{
	pBody = MakeSphereBody({VL::Vec3(0, 0, 0)});
	// Unequal diagonal terms and off-diagonal ones keep the spin off a principal axis; with a
	// plain sphere's tensor the spin would stay constant and the test would prove nothing.
	VL::Mat33 m33Inertia(VL::Vec3(1.0f, 0.2f, 0.0f), VL::Vec3(0.2f, 2.0f, 0.1f), VL::Vec3(0.0f, 0.1f, 3.0f));
	pBody->SetInertia(m33Inertia);
	pBody->SetFrame(Frame(VL::Vec3(1, 2, 3), 0.4f, VL::Vec3(0, 0, 0)));
	pBody->v3AngularVelocity = VL::Vec3(1.0f, 2.0f, 0.5f);
	// The world-space momentum is w x (R^T I R); the world tensor is kept for the current frame.
	auto Momentum = [this]() { return pBody->m33WorldInertia.Rotate(pBody->v3AngularVelocity); };

	pBody->nFlags |= VL::DynamicObject::k_nNoDamping;
	VL::Vec3 v3Momentum = Momentum();
	VL::Vec3 v3Spin = pBody->v3AngularVelocity;
	pBody->ApplyVelocityToNextFrame(0.05f);
	// Momentum is read only after this call, because the world tensor belongs to the current frame
	// and would otherwise still describe the old orientation.
	pBody->ApplyNextFrame();
	ExpectNear(Momentum(), v3Momentum, 1e-4f);
	// An unsymmetric body's spin changes as it turns, though its momentum does not.
	EXPECT_GT((pBody->v3AngularVelocity - v3Spin).Length(), 0.01f);

	// Damped, the momentum loses 0.2% a step.
	pBody->nFlags &= ~VL::DynamicObject::k_nNoDamping;
	v3Momentum = Momentum();
	pBody->ApplyVelocityToNextFrame(0.05f);
	pBody->ApplyNextFrame();
	ExpectNear(Momentum(), v3Momentum * 0.998f, 1e-4f);
}

TEST_F(DynamicObjectTest, WorldBoxHoldsTheShapeAtBothFrames)
{
	pBody = MakeSphereBody({VL::Vec3(1, 0, 0), VL::Vec3(-1, 0.2f, 0)}, 0.5f);
	pBody->SetFrame(Frame(VL::Vec3(1, 2, 3), 0.7f, VL::Vec3(1, 2, 3)));
	// Written directly, past SetFrame, so the box has to be recalculated explicitly.
	pBody->frameNext = Frame(VL::Vec3(-2, 1, 0.5f), -0.3f, VL::Vec3(2, 1.5f, 3));
	pBody->CalculateWorldAABB();

	// The box of the eight corners of the shape's box, placed by each frame.
	VL::AABB const& local = pBody->pCollisionObject->GetAABB();
	// Starting inside out lets the first corner set both bounds.
	VL::Vec3 v3Min(1e9f, 1e9f, 1e9f), v3Max(-1e9f, -1e9f, -1e9f);
	for (VL::MFrame const* pFrame : {&pBody->frame, &pBody->frameNext})
		for (int nCorner = 0; nCorner < 8; ++nCorner)
		{
			VL::Vec3 v3Corner = local.v3Centre;
			// Bit i of the corner number picks the side on axis i: corner 5, binary 101, is +x,
			// -y, +z.
			for (int i = 0; i < 3; ++i)
				v3Corner[i] += (nCorner >> i & 1) ? local.v3HalfExtent[i] : -local.v3HalfExtent[i];
			VL::Vec3 v3Placed = pFrame->Transform(v3Corner);
			v3Min = VL::Min(v3Min, v3Placed);
			v3Max = VL::Max(v3Max, v3Placed);
		}
	ExpectNear(pBody->worldAABB.v3Centre, (v3Min + v3Max) * 0.5f, 1e-5f);
	ExpectNear(pBody->worldAABB.v3HalfExtent, (v3Max - v3Min) * 0.5f, 1e-5f);
}

TEST_F(DynamicObjectTest, GravityIsScaledByTheBodysMultiplier)
{
	pWorld = new VL::Physics();
	pBody = MakeSphereBody({VL::Vec3(0, 0, 0)});
	pWorld->AddDynamicObject(pBody, true);
	pBody->fGravityMultiplier = 0.5f;
	pBody->Update(0.1f);
	// Starting from rest, one step gives g * 0.5 * 0.1, which is 0.05 g.
	ExpectNear(pBody->v3Velocity, pWorld->v3Gravity * 0.05f, 1e-6f);
}

}
