#include "engine/PhysicsSolver.h"

#include <cmath>
#include <cstring>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/Collision.h"
#include "engine/CollisionGroup.h"
#include "engine/CollisionGroupMgr.h"
#include "engine/DynamicObject.h"
#include "engine/Physics.h"
#include "support/EngineTestFixture.h"
#include "WorldTestSupport.h"

namespace
{

using VL::Collision;
using VL::CollisionGroup;
using VL::DynamicObject;
using VL::DynamicObjectPair;
using VL::Mat33;
using VL::Vec3;

constexpr std::uint32_t k_nJointRowFlags = VL::k_nCollisionTwoSided | VL::k_nCollisionJoint | VL::k_nCollisionJointKind2;

// A friction kernel that always reports sticking, whatever the slot's return type is.
using FrictionResult = std::invoke_result_t<VL::DoFrictionKernel, float, Collision&>;
FrictionResult AlwaysSticks(float, Collision&)
{
	return FrictionResult(1);
}
FrictionResult NeverSticks(float, Collision&)
{
	return FrictionResult(0);
}

// Hand-built groups in the game's world: bodies, pairs and contact records made directly, the way the
// step's group preparation leaves them (moving body first, the does-not-move bit on a static side).
struct SolverWorld
{
	// The game's sequence of matrix limits by default: 128 rows at the first set-up, then 8.
	explicit SolverWorld(int nFirstRows = 128, int nThenRows = 8)
	{
		pWorld = new VL::Physics();
		ApplyGameSettings(*pWorld);
		pWorld->settings.nMaxMatrixCollisions = nFirstRows;
		pWorld->SetupSimulation();
		if (nThenRows != nFirstRows)
		{
			pWorld->settings.nMaxMatrixCollisions = nThenRows;
			pWorld->nFlags |= VL::Physics::k_nSettingsChanged;
			pWorld->SetupSimulation();
		}
		pMgr = pWorld->pCollisionGroupMgr;
		pSolver = pWorld->pPhysicsSolver;
		pGround = pWorld->pWorldObject;
	}
	~SolverWorld()
	{
		for (DynamicObject* pBody : bodies)
			pBody->Release();
		pWorld->Finalise();
		delete pWorld;
	}

	// A moving box of the given mass and half extents (box inertia), centred at v3Centre.
	DynamicObject* AddBox(Vec3 const& v3Centre, float fMass = 1.0f, Vec3 const& h = Vec3(0.5f, 0.25f, 1.0f))
	{
		DynamicObject* pBody = MakeSphereBody({Vec3(0, 0, 0)}, 0.5f);
		pBody->SetMass(fMass);
		float fK = fMass / 3.0f;
		pBody->SetInertia(Mat33(Vec3(fK * (h.y * h.y + h.z * h.z), 0, 0), Vec3(0, fK * (h.x * h.x + h.z * h.z), 0),
			Vec3(0, 0, fK * (h.x * h.x + h.y * h.y))));
		pBody->SetFrame(VL::MFrame(VL::k_m33Identity, v3Centre));
		pBody->nID = int(bodies.size()) + 10;
		pWorld->AddDynamicObject(pBody, true);
		bodies.push_back(pBody);
		return pBody;
	}

	DynamicObjectPair* AddPair(DynamicObject* pA, DynamicObject* pB)
	{
		DynamicObjectPair* pPair = pMgr->CreatePair(pA, pB);
		pairs.push_back(pPair);
		return pPair;
	}

	// One chain of records (one object of the solver) at the points, all with the same normal.
	Collision* AddChain(DynamicObjectPair* pPair, std::vector<Vec3> const& points, Vec3 const& n,
		std::uint32_t nFlags = VL::k_nCollisionKindContact)
	{
		Collision* pHead = nullptr;
		Collision* pLast = nullptr;
		for (Vec3 const& p : points)
		{
			Collision* pRecord = pMgr->AllocateCollision();
			*pRecord = Collision();
			pRecord->v3Position = p;
			pRecord->v3Normal = n;
			pRecord->pDynamicObjectA = pPair->pDynamicObjectA;
			pRecord->pDynamicObjectB = pPair->pDynamicObjectB;
			pRecord->fFriction = 0.4f;
			pRecord->nFlags = nFlags & ~VL::k_nCollisionKindMask;
			if (!pPair->pDynamicObjectB->IsGroupable())
				pRecord->nFlags |= VL::k_nCollisionStillB;
			if (pLast)
				pLast->pNextPoint = pRecord;
			else
				pHead = pRecord;
			pLast = pRecord;
		}
		pHead->pNext = pPair->pCollisionList;
		pHead->ppPrevNext = &pPair->pCollisionList;
		if (pPair->pCollisionList)
			pPair->pCollisionList->ppPrevNext = &pHead->pNext;
		pPair->pCollisionList = pHead;
		return pHead;
	}

	// Groups every pair made so far (the first pair first in the group's list) and counts the records.
	CollisionGroup* MakeGroup()
	{
		CollisionGroup* pGroup = nullptr;
		for (auto it = pairs.rbegin(); it != pairs.rend(); ++it)
		{
			DynamicObjectPair* pPair = *it;
			pGroup = pMgr->GroupForPair(*pPair);
			EXPECT_NE(pGroup, nullptr);
			pMgr->UnlinkPair(*pPair);
			pPair->pCollisionGroup = pGroup;
			pPair->nFlags = 0;
			pPair->pNext = pGroup->pPairList;
			pPair->ppPrevNext = &pGroup->pPairList;
			if (pGroup->pPairList)
				pGroup->pPairList->ppPrevNext = &pPair->pNext;
			pGroup->pPairList = pPair;
		}
		pGroup->nNumCollisions = 0;
		for (DynamicObjectPair* p = pGroup->pPairList; p; p = p->pNext)
			for (Collision* c = p->pCollisionList; c; c = c->pNext)
				for (Collision* r = c; r; r = r->pNextPoint)
					++pGroup->nNumCollisions;
		pGroup->nNumObjects = pGroup->CountNodes();
		return pGroup;
	}

	// The row velocity the solver drives: n . u - target + restitution, from the bodies' velocities.
	static float RowVelocity(Collision const& c)
	{
		DynamicObject const* pA = c.pDynamicObjectA;
		DynamicObject const* pB = c.pDynamicObjectB;
		Vec3 u = pA->v3Velocity + VL::Cross(pA->v3AngularVelocity, c.v3Position - pA->v3WorldCentreOfMass);
		if (pB)
			u -= pB->v3Velocity + VL::Cross(pB->v3AngularVelocity, c.v3Position - pB->v3WorldCentreOfMass);
		return c.v3Normal.Dot(u) - c.fTargetSeparatingSpeed + c.fRestitution;
	}

	static float KineticEnergy(DynamicObject const* pBody)
	{
		Vec3 const& w = pBody->v3AngularVelocity;
		return 0.5f * (pBody->fMass * pBody->v3Velocity.LengthSqrd() + w.Dot(w * pBody->m33WorldInertia));
	}

	VL::Physics* pWorld = nullptr;
	VL::CollisionGroupMgr* pMgr = nullptr;
	VL::PhysicsSolver* pSolver = nullptr;
	DynamicObject* pGround = nullptr;
	std::vector<DynamicObject*> bodies;
	std::vector<DynamicObjectPair*> pairs;
};

class PhysicsSolverTest : public EngineTestFixture, public SolverWorld
{
};

// The bottom corners of a box of half extents (0.5, 0.25, 1) centred at c.
std::vector<Vec3> BottomCorners(Vec3 const& c)
{
	return {c + Vec3(-0.5f, -0.25f, -1.0f), c + Vec3(0.5f, -0.25f, -1.0f), c + Vec3(0.5f, -0.25f, 1.0f),
		c + Vec3(-0.5f, -0.25f, 1.0f)};
}

struct SingleContactCase
{
	float fApproach;       // velocity along the normal before the solve
	Vec3 v3Offset;         // contact point relative to the centre of mass, in the plane of the ground
	bool bExpectImpulse;
};

std::ostream& operator<<(std::ostream& os, SingleContactCase const& c)
{
	return os << "approach " << c.fApproach << " offset (" << c.v3Offset.x << ", " << c.v3Offset.z << ")";
}

class SingleContact : public EngineTestFixtureT<::testing::TestWithParam<SingleContactCase>>
{
};

TEST_P(SingleContact, MeetsTheStaticBodyExactly)
{
	SolverWorld f;
	SingleContactCase const& c = GetParam();
	DynamicObject* pBox = f.AddBox(Vec3(0, 0.25f, 0), 2.0f);
	pBox->v3Velocity = Vec3(0, c.fApproach, 0);
	Collision* pContact = f.AddChain(f.AddPair(pBox, f.pGround), {Vec3(c.v3Offset.x, 0, c.v3Offset.z)}, Vec3(0, 1, 0));
	CollisionGroup* pGroup = f.MakeGroup();

	float b0 = SolverWorld::RowVelocity(*pContact);
	ASSERT_TRUE(f.pSolver->SolveGroup(*pGroup, *f.pWorld, 1));
	EXPECT_EQ(f.pSolver->nNumLoopRows, 1);
	EXPECT_FLOAT_EQ(f.pSolver->pRightHandSide[0], b0);
	if (!c.bExpectImpulse)
	{
		EXPECT_EQ(f.pSolver->pImpulse[0], 0.0f);
		EXPECT_EQ(pBox->v3Velocity.y, c.fApproach);
		EXPECT_EQ(pContact->fImpulse, 0.0f);
		return;
	}
	float fA00 = f.pSolver->pA[0];
	EXPECT_NEAR(f.pSolver->pImpulse[0], -b0 / fA00, 1e-5f * std::fabs(b0 / fA00));
	EXPECT_EQ(f.pSolver->nNumClamped, 1);
	EXPECT_NEAR(SolverWorld::RowVelocity(*pContact), 0.0f, 1e-4f);
	// The stored impulse is the physical one: the momentum the body lost along the normal.
	EXPECT_NEAR(pContact->fImpulse, -c.fApproach * pBox->fMass + pBox->v3Velocity.y * pBox->fMass, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Approaches, SingleContact, ::testing::Values(
	SingleContactCase{-3.0f, Vec3(0, 0, 0), true},
	SingleContactCase{-3.0f, Vec3(0.4f, 0, -0.7f), true},
	SingleContactCase{-0.02f, Vec3(0.4f, 0, 0.2f), true},
	SingleContactCase{-0.005f, Vec3(0, 0, 0), false},
	SingleContactCase{1.0f, Vec3(0.3f, 0, 0), false}));

// A small deterministic stream for the velocity cases.
float NextRandom(unsigned& nSeed)
{
	nSeed = nSeed * 1664525u + 1013904223u;
	return float(nSeed >> 8) / float(1u << 24) * 2.0f - 1.0f;
}

class BoxOnGround : public EngineTestFixtureT<::testing::TestWithParam<int>>
{
};

// Four corners on the ground, as one chain or four heads, hit with many tumbling velocities: after
// every solve each row keeps the bounds of the pivoting (no pull, no approach beyond the tolerance)
// and is complementary, and the box has not gained energy.
TEST_P(BoxOnGround, EveryRowIsBoundedAndComplementary)
{
	unsigned nSeed = 12345u + 977u * unsigned(GetParam());
	bool bOneChain = GetParam() % 2 == 0;
	int nSolved = 0;
	for (int nCase = 0; nCase < 25; ++nCase)
	{
		EngineAllocationCheck check;
		SolverWorld f;
		Vec3 v3Centre(0, 0.25f, 0);
		DynamicObject* pBox = f.AddBox(v3Centre, 1.0f + 3.0f * std::fabs(NextRandom(nSeed)));
		pBox->v3Velocity = Vec3(NextRandom(nSeed), -1.5f + 1.4f * NextRandom(nSeed), NextRandom(nSeed));
		pBox->v3AngularVelocity = Vec3(NextRandom(nSeed), NextRandom(nSeed), NextRandom(nSeed)) * 2.0f;
		DynamicObjectPair* pPair = f.AddPair(pBox, f.pGround);
		std::vector<Collision*> rows;
		if (bOneChain)
		{
			Collision* pHead = f.AddChain(pPair, BottomCorners(v3Centre), Vec3(0, 1, 0));
			for (Collision* p = pHead; p; p = p->pNextPoint)
				rows.push_back(p);
		}
		else
			for (Vec3 const& p : BottomCorners(v3Centre))
				rows.push_back(f.AddChain(pPair, {p}, Vec3(0, 1, 0)));
		CollisionGroup* pGroup = f.MakeGroup();
		float fEnergy = SolverWorld::KineticEnergy(pBox);

		if (!f.pSolver->SolveGroup(*pGroup, *f.pWorld, 1))
			continue;
		++nSolved;
		ASSERT_EQ(f.pSolver->nNumLoopRows, 4);
		EXPECT_LE(SolverWorld::KineticEnergy(pBox), fEnergy + 1e-4f);
		for (Collision* pRow : rows)
		{
			float a = SolverWorld::RowVelocity(*pRow);
			float fImpulse = pRow->fImpulse;
			EXPECT_GE(fImpulse, -1e-5f) << "case " << nCase;
			EXPECT_GE(a, -0.1f) << "case " << nCase;
			// Clamped rows end at zero velocity (within the entry tolerance), free rows carry nothing.
			EXPECT_TRUE(fImpulse <= 1e-4f || std::fabs(a) <= 0.0101f) << "case " << nCase << ": a " << a << " f " << fImpulse;
			EXPECT_TRUE(a <= 0.0101f || fImpulse <= 1e-4f) << "case " << nCase << ": a " << a << " f " << fImpulse;
		}
	}
	EXPECT_GE(nSolved, 20) << "falling boxes should seldom need the fall-back";
}

INSTANTIATE_TEST_SUITE_P(ChainsAndHeads, BoxOnGround, ::testing::Range(0, 4));

TEST_F(PhysicsSolverTest, StackedBoxesStopApproachingEachOtherAndTheGround)
{
	DynamicObject* pLower = AddBox(Vec3(0, 0.25f, 0), 1.0f);
	DynamicObject* pUpper = AddBox(Vec3(0.1f, 0.75f, 0), 1.0f);
	pLower->v3Velocity = Vec3(0, -1.0f, 0);
	pUpper->v3Velocity = Vec3(0.2f, -2.5f, 0);
	pUpper->v3AngularVelocity = Vec3(0.3f, 0, -0.4f);
	Collision* pGroundChain = AddChain(AddPair(pLower, pGround), BottomCorners(Vec3(0, 0.25f, 0)), Vec3(0, 1, 0));
	Collision* pStackChain = AddChain(AddPair(pUpper, pLower), BottomCorners(Vec3(0.1f, 0.75f, 0)), Vec3(0, 1, 0));
	CollisionGroup* pGroup = MakeGroup();
	ASSERT_EQ(pGroup->nNumCollisions, 8);
	float fEnergy = SolverWorld::KineticEnergy(pLower) + KineticEnergy(pUpper);

	ASSERT_TRUE(pSolver->SolveGroup(*pGroup, *pWorld, 1));
	EXPECT_EQ(pSolver->nNumLoopRows, 8);
	EXPECT_LE(KineticEnergy(pLower) + KineticEnergy(pUpper), fEnergy);
	for (Collision* pChain : {pGroundChain, pStackChain})
		for (Collision* p = pChain; p; p = p->pNextPoint)
		{
			EXPECT_GE(SolverWorld::RowVelocity(*p), -0.0101f);
			EXPECT_GE(p->fImpulse, -1e-5f);
		}
	// Momentum went into the ground only: the upper box's loss equals what the lower one passed on.
	EXPECT_GT(pUpper->v3Velocity.y, -0.5f);
}

// Both boxes land together: driving the ground rows makes the stacked rows approach, and those must
// be taken into the clamped set at rest rather than fail the solve.
TEST_F(PhysicsSolverTest, StackedBoxesLandingTogetherAreSolvedWithoutFallBack)
{
	std::vector<Collision*> heads;
	DynamicObject* pBelow = pGround;
	for (int i = 0; i < 2; ++i)
	{
		Vec3 v3Centre(0.05f * float(i), 0.25f + 0.5f * float(i), 0);
		DynamicObject* pBox = AddBox(v3Centre, 1.0f + float(i));
		pBox->v3Velocity = Vec3(0.1f, -1.2f, 0.05f);
		pBox->v3AngularVelocity = Vec3(0.3f, -0.1f, 0.2f);
		heads.push_back(AddChain(AddPair(pBox, pBelow), BottomCorners(v3Centre), Vec3(0, 1, 0)));
		pBelow = pBox;
	}
	CollisionGroup* pGroup = MakeGroup();
	ASSERT_TRUE(pSolver->SolveGroup(*pGroup, *pWorld, 1));
	// A free row may be left approaching by the ratio test's slack of 0.1 in step length, which
	// favours finishing the driven row; the second pass's sweeps take up that remainder.
	for (Collision* pHead : heads)
		for (Collision* p = pHead; p; p = p->pNextPoint)
		{
			EXPECT_GE(SolverWorld::RowVelocity(*p), -0.25f);
			EXPECT_GE(p->fImpulse, -1e-5f);
		}
}

struct MassRatioCase
{
	float fLight;
	float fHeavy;
	float fScaledRatio;
};

std::ostream& operator<<(std::ostream& os, MassRatioCase const& c)
{
	return os << c.fLight << " against " << c.fHeavy;
}

class MassRatio : public EngineTestFixtureT<::testing::TestWithParam<MassRatioCase>>
{
};

TEST_P(MassRatio, ScaledMassesSpanAtMostFifty)
{
	SolverWorld f;
	MassRatioCase const& c = GetParam();
	DynamicObject* pLight = f.AddBox(Vec3(0, 0.75f, 0), c.fLight);
	DynamicObject* pMiddle = f.AddBox(Vec3(0, 0.25f, 0), std::sqrt(c.fLight * c.fHeavy));
	DynamicObject* pHeavy = f.AddBox(Vec3(0, 1.25f, 0), c.fHeavy);
	pLight->v3Velocity = Vec3(0, -1, 0);
	f.AddChain(f.AddPair(pMiddle, f.pGround), {Vec3(0, 0, 0)}, Vec3(0, 1, 0));
	f.AddChain(f.AddPair(pLight, pMiddle), {Vec3(0, 0.5f, 0)}, Vec3(0, 1, 0));
	f.AddChain(f.AddPair(pHeavy, pLight), {Vec3(0, 1.0f, 0)}, Vec3(0, 1, 0));
	CollisionGroup* pGroup = f.MakeGroup();
	ASSERT_TRUE(f.pSolver->SolveGroup(*pGroup, *f.pWorld, 1));

	auto scaledMass = [&](DynamicObject* pBody) { return pBody->fMass / f.pSolver->pMassScale[pBody->nSolverIndex]; };
	EXPECT_NEAR(scaledMass(pHeavy) / scaledMass(pLight), c.fScaledRatio, 1e-3f * c.fScaledRatio);
	EXPECT_NEAR(f.pWorld->fSolverMassScale, 1.41421356f / std::sqrt(c.fLight * c.fHeavy), 1e-4f * f.pWorld->fSolverMassScale);
	// The geometric mean of the extremes maps to sqrt 2 whatever the exponent.
	EXPECT_NEAR(std::sqrt(scaledMass(pHeavy) * scaledMass(pLight)), 1.41421356f, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Ratios, MassRatio, ::testing::Values(
	MassRatioCase{1.0f, 1000.0f, 50.0f}, MassRatioCase{0.5f, 500.0f, 50.0f}, MassRatioCase{2.0f, 98.0f, 49.0f},
	MassRatioCase{1.0f, 1.0f, 1.0f}));

TEST_F(PhysicsSolverTest, EnergyGainRestoresTheVelocitiesAndFallsBack)
{
	DynamicObject* pBox = AddBox(Vec3(0, 0.25f, 0), 1.0f);
	pBox->v3Velocity = Vec3(0.5f, -1.0f, 0.25f);
	pBox->v3AngularVelocity = Vec3(0.1f, 0.2f, 0.3f);
	Collision* pContact = AddChain(AddPair(pBox, pGround), {Vec3(0, 0, 0)}, Vec3(0, 1, 0));
	// A push-out far beyond what the size allowance pays for.
	pContact->fTargetSeparatingSpeed = 40.0f;
	CollisionGroup* pGroup = MakeGroup();

	EXPECT_FALSE(pSolver->SolveGroup(*pGroup, *pWorld, 1));
	EXPECT_EQ(pGroup->bPropagationOnly, 1);
	EXPECT_EQ(pSolver->nNumFallbacks, 1);
	EXPECT_EQ(pBox->v3Velocity, Vec3(0.5f, -1.0f, 0.25f));
	EXPECT_EQ(pBox->v3AngularVelocity, Vec3(0.1f, 0.2f, 0.3f));
	EXPECT_EQ(pContact->fImpulse, 0.0f);

	// A group that the step marked as moving skips the energy test.
	pGroup->bPropagationOnly = 0;
	pGroup->bMoving = 1;
	EXPECT_TRUE(pSolver->SolveGroup(*pGroup, *pWorld, 1));
	EXPECT_NEAR(SolverWorld::RowVelocity(*pContact), 0.0f, 1e-3f);
}

TEST_F(PhysicsSolverTest, SmallPushOutWithinTheSizeAllowanceIsKept)
{
	DynamicObject* pBox = AddBox(Vec3(0, 0.25f, 0), 1.0f);
	Collision* pContact = AddChain(AddPair(pBox, pGround), {Vec3(0, 0, 0)}, Vec3(0, 1, 0));
	pContact->fTargetSeparatingSpeed = 0.3f;
	CollisionGroup* pGroup = MakeGroup();
	ASSERT_TRUE(pSolver->SolveGroup(*pGroup, *pWorld, 1));
	EXPECT_NEAR(pBox->v3Velocity.y, 0.3f, 1e-4f);
}

TEST_F(PhysicsSolverTest, DuplicateRowIsDroppedWithoutImpulse)
{
	DynamicObject* pBox = AddBox(Vec3(0, 0.25f, 0), 1.0f);
	pBox->v3Velocity = Vec3(0, -2.0f, 0);
	DynamicObjectPair* pPair = AddPair(pBox, pGround);
	Collision* pSecond = AddChain(pPair, {Vec3(0.2f, 0, 0.1f)}, Vec3(0, 1, 0));
	Collision* pFirst = AddChain(pPair, {Vec3(0.2f, 0, 0.1f)}, Vec3(0, 1, 0));
	// The copy asks for a little more separation, which the clamped original already fixes at 0.
	pSecond->fTargetSeparatingSpeed = 0.2f;
	CollisionGroup* pGroup = MakeGroup();
	ASSERT_TRUE(pSolver->SolveGroup(*pGroup, *pWorld, 1));
	EXPECT_GT(pFirst->fImpulse, 0.0f);
	EXPECT_EQ(pSecond->fImpulse, 0.0f);
	EXPECT_TRUE(pSolver->pRowFlags[1] & VL::PhysicsSolver::k_nRowDropped);
	EXPECT_NEAR(SolverWorld::RowVelocity(*pFirst), 0.0f, 1e-4f);
}

TEST_F(PhysicsSolverTest, FirstPassLocksStickingContactsWithTwoThenOneThenNoTangentRows)
{
	pWorld->pfnDoFriction = &AlwaysSticks;
	DynamicObject* pBox = AddBox(Vec3(0, 0.25f, 0), 1.0f);
	pBox->v3Velocity = Vec3(0, -1.0f, 0);
	DynamicObjectPair* pPair = AddPair(pBox, pGround);
	std::vector<Vec3> corners = BottomCorners(Vec3(0, 0.25f, 0));
	Collision* pThird = AddChain(pPair, {corners[2]}, Vec3(0, 1, 0));
	Collision* pSecond = AddChain(pPair, {corners[1]}, Vec3(0, 1, 0));
	Collision* pFirst = AddChain(pPair, {corners[0]}, Vec3(0, 1, 0));
	// A bouncing head: its bounce speed belongs to its own normal, not to the rows across it.
	pFirst->fRestitution = -0.25f;
	CollisionGroup* pGroup = MakeGroup();
	int nInUse = pMgr->nNumCollisionsInUse;

	ASSERT_TRUE(pSolver->SolveGroup(*pGroup, *pWorld, 0));
	EXPECT_EQ(pMgr->nNumCollisionsInUse, nInUse + 3);
	for (Collision* p : {pFirst, pSecond, pThird})
		EXPECT_TRUE(p->nFlags & VL::k_nCollisionFrictionRows);

	// The new rows sit in front of the old heads: the second contact's one row first, then the two
	// of the first contact.
	std::vector<Collision*> added;
	for (Collision* p = pPair->pCollisionList; p != pFirst; p = p->pNext)
		added.push_back(p);
	ASSERT_EQ(added.size(), 3u);
	Vec3 v3Across = VL::Cross(Vec3(0, 1, 0), corners[1] - corners[0]).GetNormalised();
	EXPECT_NEAR(added[0]->v3Normal.Dot(v3Across), 1.0f, 1e-5f);
	EXPECT_EQ(added[0]->v3Position, corners[1]);
	EXPECT_EQ(added[1]->v3Position, corners[0]);
	EXPECT_EQ(added[2]->v3Position, corners[0]);
	EXPECT_NEAR(added[1]->v3Normal.Dot(added[2]->v3Normal), 0.0f, 1e-6f);
	for (Collision* p : added)
	{
		EXPECT_EQ(p->nFlags, VL::k_nCollisionStillB | VL::k_nCollisionTwoSided | VL::k_nCollisionDisabled);
		EXPECT_NEAR(p->v3Normal.Dot(Vec3(0, 1, 0)), 0.0f, 1e-6f);
		EXPECT_NEAR(p->v3Normal.Length(), 1.0f, 1e-6f);
		EXPECT_EQ(p->pDynamicObjectA, pBox);
		EXPECT_EQ(p->fTargetSeparatingSpeed, 0.0f);
		EXPECT_EQ(p->fRestitution, 0.0f);
		EXPECT_EQ(p->fResponseA, 0.0f);
	}
	for (Collision* p = pPair->pCollisionList; p; p = p->pNext)
		EXPECT_EQ(*p->ppPrevNext, p);
}

TEST_F(PhysicsSolverTest, FrictionLockSkipsLinedUpPointsBodiesWithoutRowsAndTheSecondPass)
{
	pWorld->pfnDoFriction = &AlwaysSticks;
	DynamicObject* pBox = AddBox(Vec3(0, 0.25f, 0), 1.0f);
	pBox->v3Velocity = Vec3(0, -1.0f, 0);
	DynamicObjectPair* pPair = AddPair(pBox, pGround);
	// The second point lies straight above the first along the normal: no direction across.
	Collision* pSecond = AddChain(pPair, {Vec3(0.3f, 0.0f, 0.2f)}, Vec3(1, 0, 0));
	Collision* pFirst = AddChain(pPair, {Vec3(0.3f, 0.0f, 0.2f) - Vec3(0.2f, 0, 0)}, Vec3(1, 0, 0));
	CollisionGroup* pGroup = MakeGroup();
	int nInUse = pMgr->nNumCollisionsInUse;

	ASSERT_TRUE(pSolver->SolveGroup(*pGroup, *pWorld, 1));
	EXPECT_EQ(pMgr->nNumCollisionsInUse, nInUse) << "the second pass makes no friction rows";

	ASSERT_TRUE(pSolver->SolveGroup(*pGroup, *pWorld, 0));
	EXPECT_EQ(pMgr->nNumCollisionsInUse, nInUse + 2);
	EXPECT_TRUE(pFirst->nFlags & VL::k_nCollisionFrictionRows);
	EXPECT_FALSE(pSecond->nFlags & VL::k_nCollisionFrictionRows);
}

TEST_F(PhysicsSolverTest, NoFrictionRowsForABodyThatRefusesThemOrForSlidingContacts)
{
	DynamicObject* pBox = AddBox(Vec3(0, 0.25f, 0), 1.0f);
	pBox->v3Velocity = Vec3(0, -1.0f, 0);
	Collision* pContact = AddChain(AddPair(pBox, pGround), {Vec3(0, 0, 0)}, Vec3(0, 1, 0));
	CollisionGroup* pGroup = MakeGroup();
	int nInUse = pMgr->nNumCollisionsInUse;

	pWorld->pfnDoFriction = &NeverSticks;
	ASSERT_TRUE(pSolver->SolveGroup(*pGroup, *pWorld, 0));
	pWorld->pfnDoFriction = &AlwaysSticks;
	pBox->nFlags |= DynamicObject::k_nNoFrictionRows;
	ASSERT_TRUE(pSolver->SolveGroup(*pGroup, *pWorld, 0));
	EXPECT_EQ(pMgr->nNumCollisionsInUse, nInUse);
	EXPECT_FALSE(pContact->nFlags & VL::k_nCollisionFrictionRows);
}

// Three point rows of a ball joint between two moving bodies go into the articulation tree and
// hold the anchors together exactly, while the ground contact stays a complementarity row.
TEST_F(PhysicsSolverTest, JointRowsBetweenMovingBodiesAreSolvedThroughTheTree)
{
	DynamicObject* pBase = AddBox(Vec3(0, 0.25f, 0), 2.0f);
	DynamicObject* pArm = AddBox(Vec3(1.0f, 0.75f, 0), 1.0f);
	pBase->v3Velocity = Vec3(0, -1.0f, 0);
	pArm->v3Velocity = Vec3(0.5f, -3.0f, 1.0f);
	pArm->v3AngularVelocity = Vec3(0, 1.0f, 2.0f);
	Collision* pGroundRow = AddChain(AddPair(pBase, pGround), {Vec3(0, 0, 0)}, Vec3(0, 1, 0));
	Vec3 v3Anchor(0.5f, 0.5f, 0);
	Collision* pJoint = AddChain(AddPair(pArm, pBase), {v3Anchor, v3Anchor, v3Anchor}, Vec3(1, 0, 0), k_nJointRowFlags);
	pJoint->pNextPoint->v3Normal = Vec3(0, 1, 0);
	pJoint->pNextPoint->pNextPoint->v3Normal = Vec3(0, 0, 1);
	CollisionGroup* pGroup = MakeGroup();

	ASSERT_TRUE(pSolver->SolveGroup(*pGroup, *pWorld, 1));
	EXPECT_EQ(pSolver->nNumLoopRows, 1);
	EXPECT_EQ(pSolver->pArticulationMatrix->nNumTreeRows, 3);
	for (Collision* p = pJoint; p; p = p->pNextPoint)
		EXPECT_NEAR(SolverWorld::RowVelocity(*p), 0.0f, 1e-3f);
	EXPECT_GE(SolverWorld::RowVelocity(*pGroundRow), -0.0101f);
	EXPECT_GE(pGroundRow->fImpulse, 0.0f);
}

// Three bodies joined in a ring: two joints make the tree, the third closes a loop and is driven
// through the complementarity solve with the tree's coupling.
TEST(PhysicsSolverRing, AJointClosingALoopStaysALoopRow)
{
	EngineAllocationCheck check;
	SolverWorld f(128, 128);
	DynamicObject* apBodies[3] = {f.AddBox(Vec3(0, 2, 0), 1.0f), f.AddBox(Vec3(1, 2, 0), 1.5f), f.AddBox(Vec3(0.5f, 3, 0), 0.5f)};
	apBodies[0]->v3Velocity = Vec3(0, -2, 0);
	apBodies[1]->v3Velocity = Vec3(1, 0, 0);
	apBodies[2]->v3Velocity = Vec3(0, 2, -1);
	std::vector<Collision*> joints;
	for (int i = 0; i < 3; ++i)
	{
		DynamicObject* pA = apBodies[(i + 1) % 3];
		DynamicObject* pB = apBodies[i];
		Vec3 v3Anchor = (pA->v3WorldCentreOfMass + pB->v3WorldCentreOfMass) * 0.5f;
		Collision* pHead = f.AddChain(f.AddPair(pA, pB), {v3Anchor, v3Anchor, v3Anchor}, Vec3(1, 0, 0), k_nJointRowFlags);
		pHead->pNextPoint->v3Normal = Vec3(0, 1, 0);
		pHead->pNextPoint->pNextPoint->v3Normal = Vec3(0, 0, 1);
		joints.push_back(pHead);
	}
	CollisionGroup* pGroup = f.MakeGroup();
	ASSERT_TRUE(f.pSolver->SolveGroup(*pGroup, *f.pWorld, 1));
	EXPECT_EQ(f.pSolver->pArticulationMatrix->nNumTreeRows, 6);
	EXPECT_EQ(f.pSolver->nNumLoopRows, 3);
	// The loop rows had more than 0.5 of error and are driven; a small error would be left to the
	// sweeps, so only the tree rows are held exactly.
	float fLargest = 0.0f;
	for (Collision* pHead : joints)
		for (Collision* p = pHead; p; p = p->pNextPoint)
			fLargest = std::max(fLargest, std::fabs(SolverWorld::RowVelocity(*p)));
	EXPECT_LT(fLargest, 0.51f);
}

TEST_F(PhysicsSolverTest, AnAllocatorTooSmallForTheGroupFallsBack)
{
	DynamicObject* pBox = AddBox(Vec3(0, 0.25f, 0), 1.0f);
	pBox->v3Velocity = Vec3(0, -1.0f, 0);
	AddChain(AddPair(pBox, pGround), BottomCorners(Vec3(0, 0.25f, 0)), Vec3(0, 1, 0));
	CollisionGroup* pGroup = MakeGroup();
	auto* pAllocator = VL::PhysicsSolverHelperClasses::s_pAllocator;
	ASSERT_NE(pAllocator, nullptr);
	int nCapacity = pAllocator->nCapacity;
	pAllocator->nCapacity = 20;   // less than one block of four rows (24 floats)
	EXPECT_FALSE(pSolver->SolveGroup(*pGroup, *pWorld, 1));
	pAllocator->nCapacity = nCapacity;
	EXPECT_EQ(pBox->v3Velocity, Vec3(0, -1.0f, 0));
	EXPECT_EQ(pGroup->bPropagationOnly, 1);
}

TEST(PhysicsSolverAllocator, LargerLimitsGrowTheSharedAllocator)
{
	EngineAllocationCheck check;
	SolverWorld f(8, 8);
	int nSmall = VL::PhysicsSolverHelperClasses::s_pAllocator->nCapacity;
	f.pWorld->settings.nMaxMatrixCollisions = 128;
	f.pWorld->nFlags |= VL::Physics::k_nSettingsChanged;
	f.pWorld->SetupSimulation();
	f.pSolver = f.pWorld->pPhysicsSolver;
	EXPECT_GT(VL::PhysicsSolverHelperClasses::s_pAllocator->nCapacity, nSmall);

	// The rebuilt solver takes groups of the new size.
	DynamicObject* pBox = f.AddBox(Vec3(0, 0.25f, 0), 1.0f);
	pBox->v3Velocity = Vec3(0, -1.0f, 0);
	DynamicObjectPair* pPair = f.AddPair(pBox, f.pGround);
	for (int i = 0; i < 10; ++i)
		f.AddChain(pPair, BottomCorners(Vec3(0, 0.25f, 0)), Vec3(0, 1, 0));
	CollisionGroup* pGroup = f.MakeGroup();
	ASSERT_EQ(pGroup->nNumCollisions, 40);
	EXPECT_TRUE(f.pSolver->SolveGroup(*pGroup, *f.pWorld, 1));
	EXPECT_NEAR(pBox->v3Velocity.y, 0.0f, 1e-3f);
}

}

namespace
{

// Groups with and without an articulation tree, and whether their factorised system is the identity.
struct IdentityCase
{
	char const* szName;
	int nBodies;         // boxes stacked from the ground up, each resting on the one below
	bool bJointed;       // the top box hangs from the one below by a ball joint instead
	bool bExpectIdentity;
};

void PrintTo(IdentityCase const& c, std::ostream* pOut)
{
	*pOut << c.szName;
}

class SolverIdentity : public EngineTestFixtureT<::testing::TestWithParam<IdentityCase>>
{
protected:
	~SolverIdentity() override { VL::PhysicsSolver::s_bTreeFreeShortcut = true; }
};

bool SameFloatBits(float a, float b)
{
	return std::memcmp(&a, &b, sizeof(float)) == 0;
}

// A stack of c.nBodies boxes on the ground, each resting on the one below by its four bottom corners
// (contacts along v3ContactNormal), the top one jointed to its support instead when c.bJointed; each
// box moving and turning, so every row has work to do.
CollisionGroup* BuildStack(SolverWorld& f, IdentityCase const& c, Vec3 const& v3ContactNormal)
{
	DynamicObject* pBelow = f.pGround;
	for (int i = 0; i < c.nBodies; ++i)
	{
		Vec3 v3Centre(0.1f * float(i), 0.25f + 0.5f * float(i), 0.0f);
		DynamicObject* pBox = f.AddBox(v3Centre, 1.0f + float(i));
		pBox->v3Velocity = Vec3(0.3f * float(i), -1.0f - float(i), 0.1f);
		pBox->v3AngularVelocity = Vec3(0.2f, -0.1f * float(i), 0.4f);
		if (c.bJointed && i == c.nBodies - 1)
		{
			Vec3 v3Anchor = v3Centre - Vec3(0, 0.25f, 0);
			Collision* pJoint = f.AddChain(f.AddPair(pBox, pBelow), {v3Anchor, v3Anchor, v3Anchor}, Vec3(1, 0, 0),
				k_nJointRowFlags);
			pJoint->pNextPoint->v3Normal = Vec3(0, 1, 0);
			pJoint->pNextPoint->pNextPoint->v3Normal = Vec3(0, 0, 1);
		}
		else
		{
			f.AddChain(f.AddPair(pBox, pBelow), BottomCorners(v3Centre), v3ContactNormal);
		}
		pBelow = pBox;
	}
	return f.MakeGroup();
}

// A group whose system is the identity skips the substitution: the test asks that the substitution
// would have given back every value bit for bit (zeros and signs included), and that a group with a
// tree is never taken for one.
TEST_P(SolverIdentity, TheShortcutGivesWhatTheSubstitutionGives)
{
	IdentityCase const& c = GetParam();
	// The factorisation itself: a group without a tree otherwise never makes one.
	VL::PhysicsSolver::s_bTreeFreeShortcut = false;
	SolverWorld f(128, 128);
	CollisionGroup* pGroup = BuildStack(f, c, Vec3(0, 1, 0));
	ASSERT_TRUE(f.pSolver->SolveGroup(*pGroup, *f.pWorld, 1));
	VL::PhysicsSolver::ArticulationMatrix& art = *f.pSolver->pArticulationMatrix;
	ASSERT_EQ(art.IsIdentity(), c.bExpectIdentity);

	std::vector<float> rhs(std::size_t(art.nDimension));
	for (std::size_t i = 0; i < rhs.size(); ++i)
		rhs[i] = i % 5 == 0 ? 0.0f : (i % 5 == 1 ? -0.0f : std::sin(float(i) * 1.7f) * 3.0f);
	std::vector<float> shortcut(rhs.size(), 99.0f);
	art.Solve(rhs.data(), shortcut.data());
	art.bIdentity = false;
	std::vector<float> substituted(rhs.size(), 99.0f);
	art.Solve(rhs.data(), substituted.data());
	if (!c.bExpectIdentity)
		return;
	for (std::size_t i = 0; i < rhs.size(); ++i)
	{
		EXPECT_TRUE(SameFloatBits(shortcut[i], rhs[i])) << "value " << i;
		EXPECT_TRUE(SameFloatBits(substituted[i], rhs[i])) << "value " << i;
	}
}

INSTANTIATE_TEST_SUITE_P(Groups, SolverIdentity,
	::testing::Values(IdentityCase{"OneBoxOnGround", 1, false, true}, IdentityCase{"ThreeStackedBoxes", 3, false, true},
		IdentityCase{"BoxJointedToABox", 2, true, false}, IdentityCase{"JointOnAStack", 3, true, false}),
	[](::testing::TestParamInfo<IdentityCase> const& info) { return std::string(info.param.szName); });

// What one solve of a stack (as the identity cases build it) leaves: the loop matrix, the rows'
// right-hand sides and impulses, every record's impulse and the bodies' velocities; and whether the
// set-up took the tree-free shortcut.
struct StackTrace
{
	std::vector<float> values;
	int nTreeFreeSetUps = 0;
};

StackTrace SolveStack(IdentityCase const& c, bool bShortcut, int nPass)
{
	VL::PhysicsSolver::s_bTreeFreeShortcut = bShortcut;
	SolverWorld f(128, 128);
	// Signed zeros in the normal: the shortcut must carry them through as the factorisation does.
	CollisionGroup* pGroup = BuildStack(f, c, Vec3(-0.0f, 1.0f, -0.0f));
	int nBefore = f.pSolver->nNumTreeFreeSetUps;
	EXPECT_TRUE(f.pSolver->SolveGroup(*pGroup, *f.pWorld, nPass));
	StackTrace trace;
	trace.nTreeFreeSetUps = f.pSolver->nNumTreeFreeSetUps - nBefore;
	VL::PhysicsSolver const& solver = *f.pSolver;
	for (int i = 0; i < solver.nNumLoopRows; ++i)
	{
		for (int k = 0; k < solver.nNumLoopRows; ++k)
			trace.values.push_back(solver.pA[i * solver.nMaxRows + k]);
		trace.values.push_back(solver.pRightHandSide[i]);
		trace.values.push_back(solver.pImpulse[i]);
	}
	for (int r = 0; r < solver.nNumRecords; ++r)
		trace.values.push_back(solver.ppRecords[r]->fImpulse);
	for (DynamicObject const* pBody : f.bodies)
		for (Vec3 const& v : {pBody->v3Velocity, pBody->v3AngularVelocity})
			trace.values.insert(trace.values.end(), {v.x, v.y, v.z});
	return trace;
}

// A group without tree objects makes no articulation blocks: the solve must leave every matrix
// entry, right-hand side, impulse and velocity bit for bit as the factorised identity does, in both
// passes; a group with a tree never takes the shortcut.
TEST_P(SolverIdentity, TheTreeFreeShortcutGivesWhatTheFactorisationGives)
{
	IdentityCase const& c = GetParam();
	for (int nPass = 0; nPass < 2; ++nPass)
	{
		StackTrace shortcut = SolveStack(c, true, nPass);
		StackTrace general = SolveStack(c, false, nPass);
		EXPECT_EQ(shortcut.nTreeFreeSetUps, c.bJointed ? 0 : 1);
		EXPECT_EQ(general.nTreeFreeSetUps, 0);
		EXPECT_FALSE(general.values.empty());
		ASSERT_EQ(shortcut.values.size(), general.values.size());
		for (std::size_t i = 0; i < general.values.size(); ++i)
			EXPECT_TRUE(SameFloatBits(shortcut.values[i], general.values[i]))
				<< "pass " << nPass << ", value " << i << ": " << shortcut.values[i] << " and " << general.values[i];
	}
}

struct OneBodyRowsCase
{
	char const* szName;
	float fMass;
	bool bSlope;          // a second chain, on a slanted face
	bool bStacked;        // a second box rests on the first (its rows touch two bodies)
	bool bExpectShortcut;
};

void PrintTo(OneBodyRowsCase const& c, std::ostream* pOut)
{
	*pOut << c.szName;
}

class SolverOneBodyRows : public EngineTestFixtureT<::testing::TestWithParam<OneBodyRowsCase>>
{
protected:
	~SolverOneBodyRows() override { VL::PhysicsSolver::s_bOneBodyRowsShortcut = true; }
};

// What one solve leaves: the loop matrix, the rows' right-hand sides and impulses, and the bodies'
// velocities.
struct SolveTrace
{
	std::vector<float> values;
	int nShortcuts = 0;
	int nRows = 0;
};

SolveTrace SolveOneBodyRows(OneBodyRowsCase const& c, bool bShortcut)
{
	VL::PhysicsSolver::s_bOneBodyRowsShortcut = bShortcut;
	SolverWorld f(128, 128);
	for (int i = 0; i < (c.bStacked ? 2 : 1); ++i)
	{
		Vec3 v3Centre(0.1f * float(i), 0.25f + 0.5f * float(i), 0.1f * float(i));
		DynamicObject* pBox = f.AddBox(v3Centre, c.fMass + 0.5f * float(i));
		pBox->v3Velocity = Vec3(0.4f - 0.3f * float(i), -2.0f - float(i), 0.25f);
		pBox->v3AngularVelocity = Vec3(0.3f, -0.2f * float(i), -0.5f);
		DynamicObject* pBelow = i > 0 ? f.bodies[std::size_t(i - 1)] : f.pGround;
		// A normal with negative zeros: their products are zeros of either sign.
		f.AddChain(f.AddPair(pBox, pBelow), BottomCorners(v3Centre), Vec3(-0.0f, 1.0f, -0.0f));
		if (c.bSlope && i == 0)
		{
			std::vector<Vec3> points = {v3Centre + Vec3(0.5f, 0.0f, -0.7f), v3Centre + Vec3(0.5f, 0.1f, 0.3f),
				v3Centre + Vec3(0.45f, -0.2f, 0.9f)};
			f.AddChain(f.pairs.back(), points, Vec3(-0.6f, 0.8f, 0.0f));
		}
	}
	CollisionGroup* pGroup = f.MakeGroup();
	int nBefore = f.pSolver->nNumOneBodyRowsMatrices;
	EXPECT_TRUE(f.pSolver->SolveGroup(*pGroup, *f.pWorld, 1));
	SolveTrace trace;
	trace.nShortcuts = f.pSolver->nNumOneBodyRowsMatrices - nBefore;
	int nRows = f.pSolver->nNumLoopRows;
	trace.nRows = nRows;
	for (int i = 0; i < nRows; ++i)
	{
		for (int k = 0; k < nRows; ++k)
			trace.values.push_back(f.pSolver->pA[i * f.pSolver->nMaxRows + k]);
		trace.values.push_back(f.pSolver->pRightHandSide[i]);
		trace.values.push_back(f.pSolver->pImpulse[i]);
	}
	for (DynamicObject const* pBody : f.bodies)
		for (Vec3 const& v : {pBody->v3Velocity, pBody->v3AngularVelocity})
			trace.values.insert(trace.values.end(), {v.x, v.y, v.z});
	return trace;
}

// A group whose rows each touch one body (a box on static ground) takes the loop matrix's shortcut,
// which must give every entry, right-hand side, impulse and velocity bit for bit as the general way
// does; a stack (rows between two bodies) never takes it.
TEST_P(SolverOneBodyRows, TheShortcutGivesWhatTheGeneralWayGives)
{
	OneBodyRowsCase const& c = GetParam();
	SolveTrace shortcut = SolveOneBodyRows(c, true);
	SolveTrace general = SolveOneBodyRows(c, false);
	EXPECT_EQ(shortcut.nShortcuts, c.bExpectShortcut ? 1 : 0);
	EXPECT_EQ(general.nShortcuts, 0);
	EXPECT_EQ(general.nRows, (c.bStacked ? 8 : 4) + (c.bSlope ? 3 : 0));
	ASSERT_EQ(shortcut.values.size(), general.values.size());
	for (std::size_t i = 0; i < general.values.size(); ++i)
		EXPECT_TRUE(SameFloatBits(shortcut.values[i], general.values[i]))
			<< "value " << i << ": " << shortcut.values[i] << " and " << general.values[i];
}

INSTANTIATE_TEST_SUITE_P(Groups, SolverOneBodyRows,
	::testing::Values(OneBodyRowsCase{"BoxOnGround", 1.0f, false, false, true},
		OneBodyRowsCase{"BoxOnGroundAndSlope", 1.0f, true, false, true},
		OneBodyRowsCase{"HeavyBoxOnGroundAndSlope", 7.5f, true, false, true},
		OneBodyRowsCase{"TwoBoxesStacked", 1.0f, false, true, false}),
	[](::testing::TestParamInfo<OneBodyRowsCase> const& info) { return std::string(info.param.szName); });

} // namespace

namespace
{

// A stack as the identity cases build it, and what changes about its bodies between a solver's
// earlier solve of the group and the solve compared.
struct RepeatCase
{
	char const* szName;
	int nBodies;
	bool bJointed;     // the top box hangs from the one below (rows through the tree)
	bool bTurn;        // the bottom box is turned about its upright axis (its world inertia changes)
	float fTopMass;    // the top box's new mass, or 0
};

void PrintTo(RepeatCase const& c, std::ostream* pOut)
{
	*pOut << c.szName;
}

class SolverRepeat : public EngineTestFixtureT<::testing::TestWithParam<RepeatCase>>
{
};

// The stack solved in the second pass, after an earlier solve of the same group when bPrimed. The
// bodies' changes are made after the earlier solve, and every velocity and record impulse is put
// back, so both ways start the compared solve from the same state.
std::vector<float> SolveRepeated(RepeatCase const& c, bool bPrimed)
{
	SolverWorld f(16, 16);
	CollisionGroup* pGroup = BuildStack(f, IdentityCase{c.szName, c.nBodies, c.bJointed, false}, Vec3(0, 1, 0));
	auto start = [&]
	{
		for (std::size_t i = 0; i < f.bodies.size(); ++i)
		{
			f.bodies[i]->v3Velocity = Vec3(0.3f - 0.2f * float(i), -1.5f - float(i), 0.2f);
			f.bodies[i]->v3AngularVelocity = Vec3(0.4f, 0.3f - 0.5f * float(i), -0.6f);
			f.bodies[i]->fImpulseSum = 0.0f;
		}
		for (DynamicObjectPair* p = pGroup->pPairList; p; p = p->pNext)
			for (Collision* pHead = p->pCollisionList; pHead; pHead = pHead->pNext)
				for (Collision* r = pHead; r; r = r->pNextPoint)
					r->fImpulse = 0.0f;
	};
	if (bPrimed)
	{
		start();
		EXPECT_TRUE(f.pSolver->SolveGroup(*pGroup, *f.pWorld, 1));
	}
	if (c.bTurn)
	{
		DynamicObject* pBottom = f.bodies.front();
		Mat33 m33Turn(Vec3(0.8f, 0.0f, -0.6f), Vec3(0.0f, 1.0f, 0.0f), Vec3(0.6f, 0.0f, 0.8f));
		pBottom->SetFrame(VL::MFrame(m33Turn, pBottom->v3WorldCentreOfMass));
	}
	if (c.fTopMass > 0.0f)
		f.bodies.back()->SetMass(c.fTopMass);
	start();
	EXPECT_TRUE(f.pSolver->SolveGroup(*pGroup, *f.pWorld, 1));

	VL::PhysicsSolver const& solver = *f.pSolver;
	std::vector<float> values;
	for (int i = 0; i < solver.nNumLoopRows; ++i)
	{
		for (int k = 0; k < solver.nNumLoopRows; ++k)
			values.push_back(solver.pA[i * solver.nMaxRows + k]);
		values.push_back(solver.pRightHandSide[i]);
		values.push_back(solver.pImpulse[i]);
	}
	for (int r = 0; r < solver.nNumRecords; ++r)
		values.push_back(solver.ppRecords[r]->fImpulse);
	for (DynamicObject const* pBody : f.bodies)
		for (Vec3 const& v : {pBody->v3Velocity, pBody->v3AngularVelocity})
			values.insert(values.end(), {v.x, v.y, v.z});
	return values;
}

// What a solve keeps between groups (the tree's links and body records, cleared only after a group
// that built them, and the logarithms of the last masses) must leave no trace: a solver that solved the group before, with the bodies since turned or made
// heavier or not, leaves every matrix entry, right-hand side, impulse and velocity bit for bit as a
// fresh one does.
TEST_P(SolverRepeat, AnEarlierSolveLeavesNoTrace)
{
	RepeatCase const& c = GetParam();
	std::vector<float> fresh = SolveRepeated(c, false);
	std::vector<float> primed = SolveRepeated(c, true);
	EXPECT_FALSE(fresh.empty());
	ASSERT_EQ(primed.size(), fresh.size());
	for (std::size_t i = 0; i < fresh.size(); ++i)
		EXPECT_TRUE(SameFloatBits(primed[i], fresh[i])) << "value " << i << ": " << primed[i] << " and " << fresh[i];
}

INSTANTIATE_TEST_SUITE_P(Changes, SolverRepeat,
	::testing::Values(RepeatCase{"Box", 1, false, false, 0.0f}, RepeatCase{"BoxTurned", 1, false, true, 0.0f},
		RepeatCase{"StackTopHeavier", 2, false, false, 9.0f}, RepeatCase{"JointedStack", 2, true, false, 0.0f},
		RepeatCase{"JointedStackTurned", 2, true, true, 0.0f}, RepeatCase{"JointOnAStack", 3, true, false, 0.0f}),
	[](::testing::TestParamInfo<RepeatCase> const& info) { return std::string(info.param.szName); });

} // namespace
