/*
 * Drops one body, a box or a board with wheel rays, onto flat ground in a fully configured physics
 * world and checks how it settles, slides or falls through. The fixture builds the world and
 * points a global at its own log; the engine's callbacks write counts and contact positions there
 * during Update, and the tests read them between steps. Two log fields also steer the callbacks:
 * one refuses everything offered, the other asks a body to rest in the middle of a step.
 */
#include "engine/Physics.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "engine/Allocation.h"
#include "engine/DynamicObject.h"
#include "engine/StaticObject.h"
#include "support/EngineTestFixture.h"
#include "support/HeapCounter.h"
#include "support/Sanitized.h"
#include "SceneTestSupport.h"
#include "WorldTestSupport.h"

namespace
{

constexpr float k_fDt = 0.016f;

struct SceneLog
{
	int nContactsSeen = 0;
	int nRayHitsSeen = 0;
	int nContactsReported = 0;
	int nAtRest = 0;
	bool bAccept = true;
	// With bMatchSeen: where the contacts shown to the pre-collision callback in this step were,
	// and how many contacts were reported that it never saw.
	bool bMatchSeen = false;
	// Holds the positions of a single step only, because the test that turns matching on clears it
	// before each Update.
	std::vector<VL::Vec3> seenPositions;
	int nReportedUnseen = 0;
	// Set: the first wheel-ray hit asks this body to rest, as a host may from its callback.
	VL::DynamicObject* pRestOnRayHit = nullptr;
};

// The callbacks are free functions and reach the running test's log through this pointer. They use
// it without a null check, so it must be set before the world can call them.
SceneLog* s_pSceneLog = nullptr;

bool OnPreCollision(VL::PreCollision& c)
{
	// The kind is a field inside nFlags, so it is masked out and compared whole. Wheel-ray hits
	// and ordinary contacts are counted apart, yet bAccept decides the answer for both.
	if ((c.nFlags & VL::k_nCollisionKindMask) == VL::k_nCollisionKindLineListHit)
	{
		++s_pSceneLog->nRayHitsSeen;
		if (VL::DynamicObject* pBody = s_pSceneLog->pRestOnRayHit)
		{
			// Only the flag is raised here, while the step is still running. Clearing the pointer
			// afterwards makes this a single request, and a test can read the null as proof that a
			// ray hit something.
			pBody->nFlags |= VL::DynamicObject::k_nAtRest;
			s_pSceneLog->pRestOnRayHit = nullptr;
		}
	}
	else
	{
		++s_pSceneLog->nContactsSeen;
		if (s_pSceneLog->bMatchSeen)
			s_pSceneLog->seenPositions.push_back(c.v3Position);
	}
	return s_pSceneLog->bAccept;
}

void OnPostCollision(VL::Collision& c)
{
	++s_pSceneLog->nContactsReported;
	// Positions are compared exactly, without tolerance, so a contact moved at all between the two
	// callbacks would count as unseen.
	if (s_pSceneLog->bMatchSeen
		&& std::find(s_pSceneLog->seenPositions.begin(), s_pSceneLog->seenPositions.end(), c.v3Position)
			== s_pSceneLog->seenPositions.end())
		++s_pSceneLog->nReportedUnseen;
}

void OnAtRest(VL::DynamicObject*, void*)
{
	++s_pSceneLog->nAtRest;
}

// The game's world over a flat ground, with the callbacks logged.
class SceneTest : public EngineTestFixture
{
protected:
	SceneTest()
	{
		s_pSceneLog = &log;
		pWorld = new VL::Physics();
		ApplyGameSettings(*pWorld);
		pWorld->SetupSimulation();
		// The limit changes after a first set-up, so the settings-changed flag is raised before
		// the simulation is set up again.
		pWorld->settings.nMaxMatrixCollisions = 8;
		pWorld->nFlags |= VL::Physics::k_nSettingsChanged;
		pWorld->SetupSimulation();
		pWorld->pfnPreCollisionCallBack = OnPreCollision;
		pWorld->pfnPostCollisionCallBack = OnPostCollision;
		pWorld->pfnAtRestCallBack = OnAtRest;
		pGround = MakeGround(50.0f, 20);
		pWorld->AddStaticObject(pGround);
	}
	~SceneTest() override
	{
		// The world goes first, then the fixture lets go of its own body and ground. The log
		// pointer is cleared last, so a callback made during teardown would still find the log.
		pWorld->Finalise();
		delete pWorld;
		// Null when a test never called Add.
		if (pBody)
			pBody->Release();
		pGround->Release();
		s_pSceneLog = nullptr;
	}

	// Meant for one call per test: pBody remembers a single body, and that is the one the
	// destructor releases.
	void Add(VL::CollisionObjectCombo* pShape, VL::MFrame const& frame)
	{
		pBody = MakeBody(pShape, frame);
		pWorld->AddDynamicObject(pBody, true);
	}

	// Membership of the world's moving list is what counts as moving; a body at rest has no entry
	// there.
	bool Moving() const { return pBody->pMovingListEntry != nullptr; }

	// Steps until the body rests; the number of steps taken.
	int StepToRest(int nMaxSteps)
	{
		// A result equal to nMaxSteps does not tell whether the body came to rest on the last
		// step, so callers check Moving() as well.
		int n = 0;
		while (Moving() && n < nMaxSteps)
		{
			pWorld->Update(k_fDt);
			++n;
		}
		return n;
	}

	SceneLog log;
	VL::Physics* pWorld = nullptr;
	VL::StaticObject* pGround = nullptr;
	VL::DynamicObject* pBody = nullptr;
};

VL::MFrame Placed(VL::Vec3 const& v3Position, VL::Vec3 const& v3Axis = VL::Vec3(0, 1, 0), float fAngle = 0.0f)
{
	VL::MFrame frame;
	frame.m33Rotation.SetRotation(v3Axis, fAngle);
	frame.v3Translation = v3Position;
	return frame;
}

TEST_F(SceneTest, ATiltedBoxSettlesFaceDown)
{
	// The angle is in radians: 0.5235988 is 30 degrees about z, so the box meets the ground on an
	// edge and has to topple onto a face.
	Add(MakeBoxShape(VL::Vec3(0.5f, 0.5f, 0.5f)), Placed(VL::Vec3(0.3f, 1.5f, 0.2f), VL::Vec3(0, 0, 1), 0.5235988f));
	int nSteps = StepToRest(600);
	EXPECT_FALSE(Moving()) << "still moving after " << nSteps << " steps";
	EXPECT_EQ(log.nAtRest, 1);
	// Any face may end up underneath, so the test takes the largest vertical component among the
	// three axes and ignores its sign. A box balanced on an edge at 45 degrees would give about
	// 0.707 and fail.
	float fBestUp = 0.0f;
	for (int i = 0; i < 3; ++i)
		fBestUp = std::fmax(fBestUp, std::fabs(pBody->frame.m33Rotation[i].y));
	EXPECT_GT(fBestUp, 0.999f);
	EXPECT_NEAR(pBody->frame.v3Translation.y, 0.5f, 0.02f);
}

TEST_F(SceneTest, ABoardComesToRestOnItsWheelsWithEveryRayHitting)
{
	Add(MakeBoardShape(), Placed(VL::Vec3(1.0f, 0.25f, -2.0f), VL::Vec3(0, 1, 0), 0.3f));
	ASSERT_EQ(pBody->GetNumLineIntersections(), 4);
	int nSteps = 0;
	int nTouchingSteps = 0;
	int nMatchedSteps = 0;
	while (Moving() && nSteps < 600)
	{
		// Contacts of a body that rests carry over from the step before, unseen in this one.
		log.bMatchSeen = !(pBody->nFlags & VL::DynamicObject::k_nResting);
		log.seenPositions.clear();
		int nReportedBefore = log.nContactsReported;
		pWorld->Update(k_fDt);
		++nSteps;
		// Adds one when matching was on and the step reported a contact. The later check that this
		// exceeds 5 keeps the zero count of unseen contacts from passing merely because nothing
		// was compared.
		nMatchedSteps += log.bMatchSeen && log.nContactsReported > nReportedBefore;
		log.bMatchSeen = false;
		// A negative distance means the ray has no hit. Ray 0 decides whether the step counts as
		// touching; once it hits, all four rays must.
		if (!Moving() || pBody->GetLineIntersection(0).fDistance < 0.0f)
			continue;
		++nTouchingSteps;
		for (int i = 0; i < 4; ++i)
		{
			float fDistance = pBody->GetLineIntersection(i).fDistance;
			EXPECT_GT(fDistance, 0.0f) << "step " << nSteps << " ray " << i;
			EXPECT_LT(fDistance, 1.0f) << "step " << nSteps << " ray " << i;
			EXPECT_EQ(pBody->GetLineIntersection(i).pDynamicObject, pGround->pDynamicObject);
		}
	}
	EXPECT_FALSE(Moving()) << "still moving after " << nSteps << " steps";
	EXPECT_GT(nTouchingSteps, 5);
	EXPECT_GT(log.nRayHitsSeen, 0);
	EXPECT_GT(log.nContactsSeen, 0);
	EXPECT_GT(log.nContactsReported, 0);
	EXPECT_EQ(log.nReportedUnseen, 0) << "a contact was stored without the pre-collision callback";
	EXPECT_GT(nMatchedSteps, 5);

	// Resting on its wheels: each wheel's bottom within the allowed overlap of the ground, and no
	// other part lower than that (the wheel rays are meant to reach into the ground).
	float fAllowance = 0.02f * pBody->fScale + 1e-3f;
	auto const* pCombo = static_cast<VL::CollisionObjectCombo const*>(pBody->pCollisionObject);
	for (int i = 0; i < pCombo->GetNumChildren(); ++i)
	{
		VL::CollisionObject const* pChild = pCombo->GetChild(i);
		if (pChild->GetType() == VL::CollisionObject::eTypeCapsule)
		{
			auto const* pTruck = static_cast<VL::CollisionObjectCapsule const*>(pChild);
			// A capsule's lowest point lies one radius below its lower end, so testing both ends
			// covers its whole length.
			for (VL::Vec3 const& v3End : {pTruck->v3PointA, pTruck->v3PointB})
				EXPECT_GT(pBody->frame.Transform(v3End).y - pTruck->fRadius, -fAllowance) << "truck " << i;
		}
		else if (pChild->GetType() == VL::CollisionObject::eTypeConvex)
		{
			// The corners of the deck's box are no higher than the deck's lowest point.
			VL::AABB const& box = pChild->GetAABB();
			// Each bit of nCorner picks the sign on one axis: 5 is binary 101, giving +x, -y, +z.
			for (int nCorner = 0; nCorner < 8; ++nCorner)
			{
				VL::Vec3 v3Corner = box.v3Centre;
				v3Corner.x += nCorner & 1 ? box.v3HalfExtent.x : -box.v3HalfExtent.x;
				v3Corner.y += nCorner & 2 ? box.v3HalfExtent.y : -box.v3HalfExtent.y;
				v3Corner.z += nCorner & 4 ? box.v3HalfExtent.z : -box.v3HalfExtent.z;
				EXPECT_GT(pBody->frame.Transform(v3Corner).y, -fAllowance) << "deck corner " << nCorner;
			}
		}
		else if (pChild->GetType() == VL::CollisionObject::eTypeSphere)
		{
			auto const* pWheel = static_cast<VL::CollisionObjectSphere const*>(pCombo->GetChild(i));
			// With fScale at 1 the allowance is 0.021, so the wheel's bottom must lie between
			// -0.021 and 0.01 around ground height 0.
			float fLowest = pBody->frame.Transform(pWheel->v3Centre).y - pWheel->fRadius;
			EXPECT_GT(fLowest, -fAllowance) << "wheel " << i;
			EXPECT_LT(fLowest, 0.01f) << "wheel " << i << " is not on the ground";
		}
	}
	EXPECT_GT(pBody->frame.m33Rotation[1].y, 0.999f) << "upright";
}

TEST_F(SceneTest, ABoardAskedToRestDuringAStepKeepsTheWheelHitsThatStepFound)
{
	Add(MakeBoardShape(), Placed(VL::Vec3(0.0f, 0.25f, 0.0f)));
	for (int i = 0; i < 10 && Moving(); ++i)
		pWorld->Update(k_fDt);
	// The loop runs for at most 0.16 seconds; the board must still be moving, or the request below
	// would have no step to interrupt.
	ASSERT_TRUE(Moving());
	log.pRestOnRayHit = pBody;
	pWorld->Update(k_fDt);
	ASSERT_EQ(log.pRestOnRayHit, nullptr) << "no wheel ray met the ground";
	EXPECT_FALSE(Moving());
	EXPECT_EQ(log.nAtRest, 1);
	for (int i = 0; i < 4; ++i)
	{
		EXPECT_GE(pBody->GetLineIntersection(i).fDistance, 0.0f) << "ray " << i;
		EXPECT_EQ(pBody->GetLineIntersection(i).pDynamicObject, pGround->pDynamicObject) << "ray " << i;
	}

	// Asked from outside a step, the body lets go of its hits as it always did.
	pWorld->AddDynamicObjectToMovingList(pBody, 0);
	// The body was put back on the moving list just before, so this call again takes it from
	// moving to rest, this time with no step running. A distance of -1 marks a ray without a hit.
	pWorld->SetDynamicObjectAtRest(pBody);
	EXPECT_EQ(pBody->GetLineIntersection(0).fDistance, -1.0f);
}

TEST_F(SceneTest, ABoardWhoseContactsAreRefusedFallsThrough)
{
	// Refusal covers wheel rays as well as contacts, which is why every ray is expected to stay at
	// -1 at the end.
	log.bAccept = false;
	Add(MakeBoardShape(), Placed(VL::Vec3(0.0f, 0.25f, 0.0f)));
	for (int i = 0; i < 60; ++i)
		pWorld->Update(k_fDt);
	EXPECT_LT(pBody->frame.v3Translation.y, -1.0f);
	// Shows that contacts were really offered and turned down, so the fall is not just a board
	// that missed the ground.
	EXPECT_GT(log.nContactsSeen, 0);
	EXPECT_EQ(log.nContactsReported, 0) << "every contact went through the refusing callback";
	for (int i = 0; i < 4; ++i)
		EXPECT_EQ(pBody->GetLineIntersection(i).fDistance, -1.0f);
}

TEST_F(SceneTest, SteppingASlidingBoardAllocatesNothing)
{
	if (k_bSanitized)
	{
		// A sanitised build must have a working heap counter; elsewhere the count is checked only
		// if one is available.
		ASSERT_TRUE(HeapCounter_Available());
	}
	Add(MakeBoardShape(), Placed(VL::Vec3(-20.0f, 0.2f, 0.0f)));
	// One step runs before the baseline is taken, so whatever the first step allocates is left out
	// of the comparison.
	pWorld->Update(k_fDt);
	std::int32_t nEngineAllocations = VL::s_nNumAllocationsUnFreed;
	int nMovingSteps = 0;
	HeapCounter_Start();
	for (int i = 0; i < 1000; ++i)
	{
		// Pushed along and turned a little, as the rider's feet would.
		pBody->v3Velocity.x = 2.5f;
		// The turn reverses every 100 steps: -0.3 for steps 0 to 99, 0.3 for 100 to 199, and so
		// on, which keeps the heading from drifting one way.
		pBody->v3AngularVelocity.y = (i / 100) % 2 ? 0.3f : -0.3f;
		if (!Moving())
			pWorld->AddDynamicObjectToMovingList(pBody, 0);
		pWorld->Update(k_fDt);
		nMovingSteps += Moving();
	}
	// Counting stops before any expectation runs, so the test framework's own allocations stay out
	// of the result.
	const int nAllocations = HeapCounter_Stop();
	if (HeapCounter_Available())
	{
		EXPECT_EQ(nAllocations, 0);
	}
	EXPECT_EQ(VL::s_nNumAllocationsUnFreed, nEngineAllocations);
	// A board that rested is woken before the next step, but too many rests would leave the
	// sliding path barely tested.
	EXPECT_GT(nMovingSteps, 900);
	EXPECT_GT(log.nContactsSeen, 1000);
}

}
