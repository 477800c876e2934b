/*
 * Runs a whole world on each broad-phase type and checks that its bodies stay findable through box
 * and line-segment queries. Sixty bodies are added, a third are moved, half are removed, and the
 * type is switched and switched back, with the same search repeated after each stage. The search
 * reads the current body list, so that list must hold just the bodies still in the world.
 */
#include "engine/Physics.h"

#include <algorithm>
#include <vector>

#include "engine/CollisionCOctree.h"
#include "engine/CollisionGrid.h"
#include "engine/CollisionOctree.h"
#include "support/EngineTestFixture.h"
#include "WorldTestSupport.h"

namespace
{

// Appends every report without filtering, so a body reported twice by one query shows up as a
// count of 2.
void CollectBody(VL::SpaceDivisionObject& object, void* pUser)
{
	static_cast<std::vector<VL::DynamicObject*>*>(pUser)->push_back(static_cast<VL::DynamicObject*>(&object));
}

struct WorldBroadPhaseCase
{
	int nType;
	std::uint32_t nPlaneFlags;
};

class PhysicsWorldBroadPhase : public EngineTestFixtureT<::testing::TestWithParam<WorldBroadPhaseCase>> {};

// Each type builds its own broad phase; bodies entering, moving and leaving the world keep it whole,
// and switching types hands every body over and gives the compressed octree's memory back.
TEST_P(PhysicsWorldBroadPhase, HoldsTheWorldsBodies)
{
	WorldBroadPhaseCase const& c = GetParam();
	auto* pWorld = new VL::Physics();
	ApplyGameSettings(*pWorld);
	pWorld->settings.v3WorldHalfExtent = VL::Vec3(100.0f, 100.0f, 100.0f);
	pWorld->settings.nSpaceDivisionType = c.nType;
	// The type and world size must be set before this call, which builds the broad phase from
	// them.
	pWorld->SetupSimulation();
	EXPECT_EQ(pWorld->nFlags & (VL::Physics::k_nGridPlaneA | VL::Physics::k_nGridPlaneB), c.nPlaneFlags);
	switch (c.nType)
	{
	case 1:
		EXPECT_NE(dynamic_cast<VL::CollisionCOctree*>(pWorld->pSpaceDivision), nullptr);
		break;
	case 2:
	case 3:
	case 4:
		EXPECT_NE(dynamic_cast<VL::CollisionGrid*>(pWorld->pSpaceDivision), nullptr);
		break;
	default:
		EXPECT_NE(dynamic_cast<VL::CollisionOctree*>(pWorld->pSpaceDivision), nullptr);
	}

	std::vector<VL::DynamicObject*> bodies;
	for (int i = 0; i < 60; ++i)
	{
		VL::DynamicObject* pBody = MakeSphereBody({VL::Vec3(0.0f, 0.0f, 0.0f), VL::Vec3(0.8f, 0.0f, 0.0f)});
		VL::MFrame frame;
		// The start positions span -10 to 11 in x, 1 to 8 in y and 0 to 10 in z, so even after the
		// later shift they stay well inside the half extent of 100.
		frame.v3Translation = VL::Vec3(float(i % 8) * 3.0f - 10.0f, 1.0f + float(i / 8), float(i % 5) * 2.5f);
		pBody->SetFrame(frame);
		pWorld->AddDynamicObject(pBody, i % 2 == 0);
		bodies.push_back(pBody);
	}
	auto ExpectFound = [&]() {
		for (VL::DynamicObject* pBody : bodies)
		{
			std::vector<VL::DynamicObject*> found;
			pWorld->pSpaceDivision->ForAllIntersections(pBody->worldAABB, CollectBody, &found);
			// Neighbours may be found too; what matters is that the body itself appears exactly
			// once.
			EXPECT_EQ(std::count(found.begin(), found.end(), pBody), 1);
			found.clear();
			VL::Vec3 v3Centre = pBody->worldAABB.v3Centre;
			// The segment passes through the centre of the box, so it must hit whatever the size
			// of the body.
			pWorld->pSpaceDivision->ForAllIntersectionsWithLineSegment(v3Centre - VL::Vec3(5.0f, 0.5f, 0.0f),
				v3Centre + VL::Vec3(5.0f, 0.5f, 0.0f), CollectBody, &found);
			EXPECT_EQ(std::count(found.begin(), found.end(), pBody), 1);
		}
	};
	ExpectFound();

	// Moved bodies are found at their new places.
	for (size_t i = 0; i < bodies.size(); i += 3)
	{
		VL::MFrame frame = bodies[i]->frame;
		frame.v3Translation += VL::Vec3(-30.0f, 5.0f, 20.0f);
		bodies[i]->SetFrame(frame);
	}
	ExpectFound();

	// Half leave for good.
	for (size_t i = 0; i < bodies.size(); i += 2)
	{
		pWorld->RemoveDynamicObject(bodies[i]);
		// The links are checked before Release, because the body may be gone afterwards.
		EXPECT_EQ(bodies[i]->ppSpaceDivisionLinkBack, nullptr);
		EXPECT_EQ(bodies[i]->pSpaceDivisionNodeMemory, nullptr);
		bodies[i]->Release();
		bodies[i] = nullptr;
	}
	// The search dereferences every entry, so the emptied ones have to go first.
	bodies.erase(std::remove(bodies.begin(), bodies.end(), nullptr), bodies.end());
	ExpectFound();

	// Switching to another type hands every body over.
	pWorld->settings.nSpaceDivisionType = (c.nType + 1) % 5;
	// The flag tells the next setup to act on the changed type. Type 4 wraps round to 0.
	pWorld->nFlags |= VL::Physics::k_nSettingsChanged;
	pWorld->SetupSimulation();
	ExpectFound();
	// Only type 1 keeps node memory on the bodies: coming from 0 they must gain it, and coming
	// from 1 they must have given it back.
	for (VL::DynamicObject* pBody : bodies)
		EXPECT_EQ(pBody->pSpaceDivisionNodeMemory != nullptr, pWorld->settings.nSpaceDivisionType == 1);
	pWorld->settings.nSpaceDivisionType = c.nType;
	pWorld->nFlags |= VL::Physics::k_nSettingsChanged;
	pWorld->SetupSimulation();
	ExpectFound();

	for (VL::DynamicObject* pBody : bodies)
	{
		pWorld->RemoveDynamicObject(pBody);
		pBody->Release();
	}
	if (auto* pCOctree = dynamic_cast<VL::CollisionCOctree*>(pWorld->pSpaceDivision))
	{
		// With the last body gone, neither a tree nor spare nodes may remain.
		EXPECT_EQ(pCOctree->GetRoot(), nullptr);
		EXPECT_EQ(pCOctree->CountFreeNodes(), 0);
	}
	pWorld->Finalise();
	delete pWorld;
}

INSTANTIATE_TEST_SUITE_P(Types, PhysicsWorldBroadPhase, ::testing::Values(
	WorldBroadPhaseCase{0, 0u},
	WorldBroadPhaseCase{1, 0u},
	WorldBroadPhaseCase{2, VL::Physics::k_nGridPlaneA},
	WorldBroadPhaseCase{3, VL::Physics::k_nGridPlaneB},
	WorldBroadPhaseCase{4, VL::Physics::k_nGridPlaneA | VL::Physics::k_nGridPlaneB}));

}
