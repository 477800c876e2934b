#include <cmath>
#include <initializer_list>
#include <vector>

#include "engine/CollisionCOctree.h"
#include "engine/Physics.h"
#include "support/EngineTestFixture.h"
#include "SceneTestSupport.h"
#include "WorldTestSupport.h"

// Compounds meeting compounds in a stepped world, with each broad phase.
namespace
{

using VL::Vec3;
constexpr float k_fDt = 0.016f;

VL::MFrame At(Vec3 const& v3Position)
{
	return VL::MFrame(VL::k_m33Identity, v3Position);
}

VL::CollisionObjectCombo* SphereCompound(std::initializer_list<Vec3> centres, float fRadius)
{
	auto* pCombo = new VL::CollisionObjectCombo();
	for (Vec3 const& v3Centre : centres)
	{
		auto* pSphere = new VL::CollisionObjectSphere();
		pSphere->Set(v3Centre, fRadius);
		pCombo->AddCollisionObject(pSphere);
		pSphere->Release();
	}
	return pCombo;
}

VL::CollisionObjectCombo* CapsuleCompound(Vec3 const& a, Vec3 const& b, float fRadius)
{
	auto* pCombo = new VL::CollisionObjectCombo();
	auto* pCapsule = new VL::CollisionObjectCapsule();
	pCapsule->Set(a, b, fRadius);
	pCombo->AddCollisionObject(pCapsule);
	pCapsule->Release();
	return pCombo;
}

class CompoundPairsWorld : public EngineTestFixtureT<::testing::TestWithParam<int>>
{
protected:
	CompoundPairsWorld()
	{
		pWorld = new VL::Physics();
		ApplyGameSettings(*pWorld);
		pWorld->SetGravity(Vec3(0.0f, -9.81f, 0.0f));
		pWorld->settings.v3WorldHalfExtent = Vec3(200.0f, 200.0f, 200.0f);
		pWorld->settings.nSpaceDivisionType = GetParam();
		pWorld->SetupSimulation();
	}
	~CompoundPairsWorld() override
	{
		for (VL::DynamicObject* pBody : bodies)
			pWorld->RemoveDynamicObject(pBody);
		if (pGround)
			pWorld->RemoveStaticObject(pGround);
		if (auto* pCOctree = dynamic_cast<VL::CollisionCOctree*>(pWorld->pSpaceDivision))
		{
			// Every spare node went back to the body that lent it.
			EXPECT_EQ(pCOctree->GetRoot(), nullptr);
			EXPECT_EQ(pCOctree->CountFreeNodes(), 0);
		}
		pWorld->Finalise();
		delete pWorld;
		for (VL::DynamicObject* pBody : bodies)
			pBody->Release();
		if (pGround)
			pGround->Release();
	}

	VL::DynamicObject* Add(VL::CollisionObjectCombo* pShape, Vec3 const& v3Position)
	{
		VL::DynamicObject* pBody = MakeBody(pShape, At(v3Position));
		pWorld->AddDynamicObject(pBody, true);
		bodies.push_back(pBody);
		return pBody;
	}

	void AddGround()
	{
		pGround = MakeGround(50.0f, 4);
		pWorld->AddStaticObject(pGround);
	}

	bool Moving(VL::DynamicObject const* pBody) const { return pBody->pMovingListEntry != nullptr; }

	bool AllAtRest() const
	{
		for (VL::DynamicObject* pBody : bodies)
			if (Moving(pBody))
				return false;
		return true;
	}

	VL::Physics* pWorld = nullptr;
	VL::StaticObject* pGround = nullptr;
	std::vector<VL::DynamicObject*> bodies;
};

TEST_P(CompoundPairsWorld, ATowerOfThreeHullBoxesStands)
{
	AddGround();
	for (int i = 0; i < 3; ++i)
		Add(MakeBoxShape(Vec3(0.5f, 0.5f, 0.5f)), Vec3(0.0f, 0.5f + float(i), 0.0f));
	VL::DynamicObject* pTop = bodies.back();
	Vec3 v3TopStart = pTop->frame.v3Translation;
	int nAtRest = -1;
	for (int nStep = 0; nStep < 1000; ++nStep)
	{
		pWorld->Update(k_fDt);
		// Drift is sideways; downwards each box may settle by the solver's allowance of 2% of its size.
		Vec3 v3Moved = pTop->frame.v3Translation - v3TopStart;
		ASSERT_LT(std::sqrt(v3Moved.x * v3Moved.x + v3Moved.z * v3Moved.z), 0.05f) << "at step " << nStep;
		ASSERT_LT(std::fabs(v3Moved.y), 3.0f * 0.02f * pTop->fScale + 0.005f) << "at step " << nStep;
		if (nAtRest < 0 && AllAtRest())
			nAtRest = nStep;
	}
	EXPECT_GE(nAtRest, 0) << "the tower never came to rest";
	EXPECT_TRUE(AllAtRest());
}

TEST_P(CompoundPairsWorld, SphereCompoundsMeetingHeadOnSeparate)
{
	pWorld->SetGravity(Vec3(0.0f, 0.0f, 0.0f));
	VL::DynamicObject* pLeft = Add(SphereCompound({Vec3(0, 0, 0), Vec3(0, 0.6f, 0)}, 0.4f), Vec3(-3.0f, 10.0f, 0.0f));
	VL::DynamicObject* pRight = Add(SphereCompound({Vec3(0, 0, 0), Vec3(0, 0.6f, 0)}, 0.4f), Vec3(3.0f, 10.0f, 0.0f));
	pLeft->v3Velocity = Vec3(4.0f, 0.0f, 0.0f);
	pRight->v3Velocity = Vec3(-4.0f, 0.0f, 0.0f);
	float fClosest = 1e9f;
	for (int nStep = 0; nStep < 200; ++nStep)
	{
		pWorld->Update(k_fDt);
		fClosest = std::fmin(fClosest, pRight->frame.v3Translation.x - pLeft->frame.v3Translation.x);
	}
	// They met without passing through or sinking into each other, and no longer close in.
	EXPECT_GT(fClosest, 0.8f - 0.02f * pLeft->fScale - 0.002f);
	EXPECT_LT(fClosest, 0.85f);
	EXPECT_GE(pRight->v3Velocity.x - pLeft->v3Velocity.x, -1e-3f);
	EXPECT_GT(pRight->frame.v3Translation.x - pLeft->frame.v3Translation.x, 0.8f - 0.02f * pLeft->fScale - 0.002f);
	EXPECT_NEAR(pLeft->frame.v3Translation.y, 10.0f, 1e-3f);
}

// Bodies carry no restitution of their own by default (-1), and two of them combine to 0 whatever
// the world's surface table says: the table only speaks for the mesh side of a contact. So the pair
// above stops dead; given restitution, the same pair bounces.
struct BounceCase
{
	char const* szName;
	float fHalfGap;      // centre distance / 2 at the start; 0.4 + 0.4 is touching
	float fSpeed;        // of each body, towards the other
	float fRestitution;  // of each body; the contact takes their mean
};

constexpr BounceCase k_aBounceCases[] = {
	// Overlapping at the start: the bounce speed is e times the approach speed.
	{"Overlapping", 0.375f, 2.0f, 0.5f},
	{"OverlappingSlow", 0.375f, 1.0f, 0.5f},
	// Meeting during a step: the bounce is cut by the time already spent closing in that step.
	{"Swept", 3.0f, 4.0f, 0.5f},
	// Meeting during a step too slowly for the bounce to reach twice the body's size per second.
	{"SweptSlow", 1.0f, 1.0f, 0.5f},
	{"SweptNoRestitution", 3.0f, 4.0f, -1.0f},
};

TEST_P(CompoundPairsWorld, SphereCompoundsWithRestitutionBounceAsTheirApproachAllows)
{
	pWorld->SetGravity(Vec3(0.0f, 0.0f, 0.0f));
	for (BounceCase const& test : k_aBounceCases)
	{
		SCOPED_TRACE(test.szName);
		for (VL::DynamicObject* pBody : bodies)
		{
			pWorld->RemoveDynamicObject(pBody);
			pBody->Release();
		}
		bodies.clear();
		VL::DynamicObject* pLeft = Add(SphereCompound({Vec3(0, 0, 0), Vec3(0, 0.6f, 0)}, 0.4f), Vec3(-test.fHalfGap, 10.0f, 0.0f));
		VL::DynamicObject* pRight = Add(SphereCompound({Vec3(0, 0, 0), Vec3(0, 0.6f, 0)}, 0.4f), Vec3(test.fHalfGap, 10.0f, 0.0f));
		pLeft->fRestitution = pRight->fRestitution = test.fRestitution;
		pLeft->v3Velocity = Vec3(test.fSpeed, 0.0f, 0.0f);
		pRight->v3Velocity = Vec3(-test.fSpeed, 0.0f, 0.0f);
		float const fApproach = 2.0f * test.fSpeed;
		float const e = test.fRestitution < 0.0f ? 0.0f : test.fRestitution;
		float const fScale = std::fmin(pLeft->fScale, pRight->fScale);

		// Step until the contact first changes their speeds, remembering the gap before that step.
		float fGapBefore = 2.0f * test.fHalfGap;
		int nStep = 0;
		for (; nStep < 200 && pRight->v3Velocity.x - pLeft->v3Velocity.x < 1e-4f - fApproach; ++nStep)
		{
			fGapBefore = pRight->frame.v3Translation.x - pLeft->frame.v3Translation.x;
			pWorld->Update(k_fDt);
		}
		ASSERT_LT(nStep, 200) << "they never met";
		for (int i = 0; i < 10; ++i)
			pWorld->Update(k_fDt);
		float fSeparating = pRight->v3Velocity.x - pLeft->v3Velocity.x;

		// What the contact asks for. Overlapping: its bounce is e times the approach, and no push-out
		// without gravity. Swept at fraction t of the step, with the 2% overlap allowance q as a speed:
		// the approach left at t, plus the bounce e (approach (1 + t) - q) when that is at least 2 sizes.
		float fExpected = e * fApproach;
		if (test.fHalfGap > 0.4f)
		{
			float t = (fGapBefore - 0.8f) / (fApproach * k_fDt);
			ASSERT_GE(t, 0.0f);
			ASSERT_LE(t, 1.0f);
			float q = 0.02f * fScale / k_fDt;
			float fBounce = e * (fApproach * (1.0f + t) - q);
			fExpected = std::fmin(q - t * fApproach, 0.0f) + (fBounce >= 2.0f * fScale ? fBounce : 0.0f);
			if (fExpected < 0.0f)
				fExpected = 0.0f;   // it closes in no further than touching
			EXPECT_LE(fExpected, e * fApproach + 1e-4f);
		}
		// The solver accepts a contact row that is left approaching by up to 0.01.
		EXPECT_NEAR(fSeparating, fExpected, 0.011f) << "t from gap " << fGapBefore;
		// Head-on on the line of their centres of mass: nothing to drive them sideways or spin them.
		for (VL::DynamicObject* pBody : bodies)
		{
			EXPECT_NEAR(pBody->v3Velocity.y, 0.0f, 1e-3f);
			EXPECT_NEAR(pBody->v3Velocity.z, 0.0f, 1e-3f);
			EXPECT_LT(pBody->v3AngularVelocity.Length(), 1e-3f);
		}
		EXPECT_NEAR(pLeft->v3Velocity.x + pRight->v3Velocity.x, 0.0f, 1e-3f);
	}
}

TEST_P(CompoundPairsWorld, BodiesThrownAtTheWallsOfABinStayInIt)
{
	constexpr float k_fHalf = 2.0f;
	pGround = MakeBin(k_fHalf, 4.0f);
	pWorld->AddStaticObject(pGround);
	VL::DynamicObject* pBall = Add(SphereCompound({Vec3(0, 0, 0)}, 0.5f), Vec3(-1.0f, 1.5f, 0.0f));
	VL::DynamicObject* pBox = Add(MakeBoxShape(Vec3(0.5f, 0.5f, 0.5f)), Vec3(1.0f, 1.5f, 0.0f));
	pBall->v3Velocity = Vec3(-6.0f, 0.0f, 3.0f);
	pBox->v3Velocity = Vec3(6.0f, 0.0f, -3.0f);
	for (int nStep = 0; nStep < 300; ++nStep)
	{
		pWorld->Update(k_fDt);
		for (VL::DynamicObject* pBody : bodies)
		{
			// Within the walls and on the floor, give or take the solver's allowance of 2% of its size.
			Vec3 const& v3At = pBody->frame.v3Translation;
			float fInside = k_fHalf - 0.5f + 0.02f * pBody->fScale + 0.002f;
			ASSERT_LT(std::fabs(v3At.x), fInside) << "body " << pBody->nID << " at step " << nStep;
			ASSERT_LT(std::fabs(v3At.z), fInside) << "body " << pBody->nID << " at step " << nStep;
			ASSERT_GT(v3At.y, 0.5f - 0.02f * pBody->fScale - 0.002f) << "body " << pBody->nID << " at step " << nStep;
		}
	}
}

TEST_P(CompoundPairsWorld, CapsulesComeToRestOnAHull)
{
	AddGround();
	VL::DynamicObject* pSlab = Add(MakeBoxShape(Vec3(2.0f, 0.25f, 2.0f)), Vec3(0.0f, 0.25f, 0.0f));
	std::vector<VL::DynamicObject*> capsules;
	for (int i = 0; i < 3; ++i)
		capsules.push_back(Add(CapsuleCompound(Vec3(-0.6f, 0, 0), Vec3(0.6f, 0, 0), 0.2f), Vec3(0.0f, 1.0f, -1.0f + float(i))));
	int nStep = 0;
	for (; nStep < 1500 && !AllAtRest(); ++nStep)
		pWorld->Update(k_fDt);
	EXPECT_TRUE(AllAtRest()) << "still moving after " << nStep << " steps";
	// Each settles by at most the solver's allowance of 2% of its size.
	EXPECT_NEAR(pSlab->frame.v3Translation.y, 0.25f, 0.02f * pSlab->fScale + 0.002f);
	for (VL::DynamicObject* pCapsule : capsules)
	{
		// Lying on the slab's top, not sunk into it.
		float fAbove = pCapsule->frame.v3Translation.y - pSlab->frame.v3Translation.y;
		EXPECT_NEAR(fAbove, 0.45f, 0.02f * pCapsule->fScale + 0.002f);
		EXPECT_LT(std::fabs(pCapsule->frame.v3Translation.x), 2.0f);
		EXPECT_LT(std::fabs(pCapsule->frame.v3Translation.z), 2.0f);
	}
}

INSTANTIATE_TEST_SUITE_P(BroadPhases, CompoundPairsWorld, ::testing::Values(0, 1, 2, 3, 4));

}
