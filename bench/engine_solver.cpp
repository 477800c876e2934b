// Matrix-solver rates on the game's largest groups (8 contact records): solves per second.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/VL.h"

namespace
{

// A world with the game's matrix limits (128 rows at the first set-up, then 8) and boxes resting
// on the world's anchor, grouped the way the step's group preparation leaves them.
class SolverScene
{
public:
	// Builds a stack by hand, without running collision detection: each box gets one pair with the
	// body below it, four contact records on that pair, and a place in the group. Pass at least
	// one box, because the group is used after the loop, and at most two to stay within 8 records:
	// three would make 12.
	explicit SolverScene(int nBoxes)
	{
		pWorld = new VL::Physics();
		pWorld->SetGravity(VL::Vec3(0.0f, -70.35487f, 0.0f));
		pWorld->settings.v3WorldHalfExtent = VL::Vec3(1500.0f, 1500.0f, 1500.0f);
		pWorld->settings.nMaxMovingObjects = 1024;
		pWorld->settings.nMaxCollisions = 4096;
		pWorld->settings.nMaxMatrixObjects = 129;
		pWorld->settings.nMaxMatrixCollisions = 128;
		pWorld->settings.nPropagationCapacity = 8192;
		pWorld->settings.fCellSize = 1.0f;
		pWorld->settings.nSpaceDivisionMemory = 262144;
		pWorld->nFlags |= VL::Physics::k_nSettingsChanged;
		pWorld->SetupSimulation();
		pWorld->settings.nMaxMatrixCollisions = 8;
		// The limit was changed after the first set-up, so the flag is raised again for the second
		// one.
		pWorld->nFlags |= VL::Physics::k_nSettingsChanged;
		pWorld->SetupSimulation();

		VL::CollisionGroupMgr* pMgr = pWorld->pCollisionGroupMgr;
		VL::DynamicObject* pBelow = pWorld->pWorldObject;
		for (int i = 0; i < nBoxes; ++i)
		{
			// Boxes are 0.5 high, so the centres lie at heights 0.25 and 0.75, the second shifted
			// by 0.05 in x. The masses are 1 and 2.
			VL::Vec3 v3Centre(0.05f * float(i), 0.25f + 0.5f * float(i), 0.0f);
			VL::DynamicObject* pBox = MakeBox(v3Centre, 1.0f + float(i));
			VL::DynamicObjectPair* pPair = pMgr->CreatePair(pBox, pBelow);
			VL::Collision* pLast = nullptr;
			// The bottom corners of a box with half extents 0.5, 0.25 and 1. For the first box
			// they lie at height 0, for the second at 0.5, the top of the first.
			for (VL::Vec3 const& v3Corner : {VL::Vec3(-0.5f, -0.25f, -1.0f), VL::Vec3(0.5f, -0.25f, -1.0f),
					VL::Vec3(0.5f, -0.25f, 1.0f), VL::Vec3(-0.5f, -0.25f, 1.0f)})
			{
				VL::Collision* pRecord = pMgr->AllocateCollision();
				*pRecord = VL::Collision();
				pRecord->v3Position = v3Centre + v3Corner;
				pRecord->v3Normal = VL::Vec3(0.0f, 1.0f, 0.0f);
				pRecord->pDynamicObjectA = pBox;
				pRecord->pDynamicObjectB = pBelow;
				pRecord->fFriction = 0.4f;
				pRecord->nFlags = pBelow->IsGroupable() ? 0 : VL::k_nCollisionStillB;
				// The first record becomes the head of the pair's list and the other three hang
				// from it through pNextPoint, so the pair has one list entry with four points.
				if (pLast)
					pLast->pNextPoint = pRecord;
				else
				{
					pRecord->pNext = nullptr;
					pRecord->ppPrevNext = &pPair->pCollisionList;
					pPair->pCollisionList = pRecord;
				}
				pLast = pRecord;
			}
			pGroup = pMgr->GroupForPair(*pPair);
			// The pair has a single set of list links, so it must leave the manager's list before
			// pNext and ppPrevNext are reused for the group's list below.
			pMgr->UnlinkPair(*pPair);
			pPair->pCollisionGroup = pGroup;
			pPair->nFlags = 0;
			pPair->pNext = pGroup->pPairList;
			pPair->ppPrevNext = &pGroup->pPairList;
			// ppPrevNext holds the address of the pointer that leads to an element. The old head
			// is now reached through the new pair's pNext, so its back link has to follow.
			if (pGroup->pPairList)
				pGroup->pPairList->ppPrevNext = &pPair->pNext;
			pGroup->pPairList = pPair;
			pGroup->nNumCollisions += 4;
			pBelow = pBox;
		}
		pGroup->nNumObjects = pGroup->CountNodes();
	}

	~SolverScene()
	{
		// Gives up the references kept since MakeBox, while the world still exists.
		for (VL::DynamicObject* pBody : bodies)
			pBody->Release();
		pWorld->Finalise();
		delete pWorld;
	}

	// Every box falling and turning a little, as it lands.
	void ResetVelocities()
	{
		for (VL::DynamicObject* pBody : bodies)
		{
			pBody->v3Velocity = VL::Vec3(0.1f, -1.2f, 0.05f);
			pBody->v3AngularVelocity = VL::Vec3(0.3f, -0.1f, 0.2f);
		}
	}

	VL::Physics* pWorld = nullptr;
	VL::CollisionGroup* pGroup = nullptr;

private:
	VL::DynamicObject* MakeBox(VL::Vec3 const& v3Centre, float fMass)
	{
		auto* pCombo = new VL::CollisionObjectCombo();
		auto* pSphere = new VL::CollisionObjectSphere();
		// The sphere merely gives the body a shape; the contacts are written by hand in the
		// constructor.
		pSphere->Set(VL::Vec3(0.0f, 0.0f, 0.0f), 0.5f);
		pCombo->AddCollisionObject(pSphere);
		pSphere->Release();
		auto* pBody = new VL::DynamicObject();
		pBody->SetCollisionObject(pCombo);
		pCombo->Release();
		pBody->SetCollisionObjectChanged(0);
		pBody->SetMass(fMass);
		// Inertia of a solid box, m/3 times the sum of two squared half extents. About x that is
		// 0.0625 + 1 = 1.0625, about y 0.25 + 1 = 1.25, about z 0.25 + 0.0625 = 0.3125.
		float k = fMass / 3.0f;
		pBody->SetInertia(VL::Mat33(VL::Vec3(k * 1.0625f, 0, 0), VL::Vec3(0, k * 1.25f, 0), VL::Vec3(0, 0, k * 0.3125f)));
		pBody->SetFrame(VL::MFrame(VL::k_m33Identity, v3Centre));
		pWorld->AddDynamicObject(pBody, true);
		bodies.push_back(pBody);
		return pBody;
	}

	std::vector<VL::DynamicObject*> bodies;
};

void BM_SolveGroup(benchmark::State& state)
{
	SolverScene scene(int(state.range(0)));
	int nFallbacks = 0;
	for (auto _ : state)
	{
		// Velocities and the group's flag are put back before each solve, so that a round does not
		// start from the previous round's result.
		scene.ResetVelocities();
		scene.pGroup->bPropagationOnly = 0;
		if (!scene.pWorld->pPhysicsSolver->SolveGroup(*scene.pGroup, *scene.pWorld, 1))
			++nFallbacks;
	}
	state.SetItemsProcessed(state.iterations());
	state.counters["fallbacks"] = nFallbacks;
}
// One box on the ground (4 records), two stacked boxes (8 records).
BENCHMARK(BM_SolveGroup)->ArgName("boxes")->Arg(1)->Arg(2);

}

BENCHMARK_MAIN();
