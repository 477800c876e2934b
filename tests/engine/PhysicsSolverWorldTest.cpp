// The matrix solver inside the world's step, with the game's sequence of matrix limits.
#include "engine/Physics.h"

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "engine/DynamicObject.h"
#include "engine/PhysicsSolver.h"
#include "engine/StaticObject.h"
#include "support/EngineTestFixture.h"
#include "WorldTestSupport.h"

namespace
{

constexpr float k_fDt = 0.016f;

struct RestScene
{
	char const* szName;
	std::vector<VL::Vec3> centres;   // spheres of radius 0.5 making up the one body
	VL::Vec3 v3Start;
	VL::Vec3 v3Velocity;
};

std::ostream& operator<<(std::ostream& os, RestScene const& scene)
{
	return os << scene.szName;
}

struct RestResult
{
	bool bAtRest = false;
	int nSteps = 0;
	VL::Vec3 v3Position;
	float fScale = 0.0f;
	int nSolves = 0;
	int nFallbacks = 0;
	int nLargestGroup = 0;
};

// Drops the scene's body on the ground of a world whose matrix limit goes from 128 to nMatrixRows
// after the first set-up, as the game does, and steps until the body rests.
RestResult RunScene(RestScene const& scene, int nMatrixRows)
{
	auto* pWorld = new VL::Physics();
	ApplyGameSettings(*pWorld);
	pWorld->SetupSimulation();
	pWorld->settings.nMaxMatrixCollisions = nMatrixRows;
	pWorld->nFlags |= VL::Physics::k_nSettingsChanged;
	pWorld->SetupSimulation();
	VL::StaticObject* pGround = MakeGround(50.0f, 4);
	pWorld->AddStaticObject(pGround);

	auto* pCombo = new VL::CollisionObjectCombo();
	for (VL::Vec3 const& v3Centre : scene.centres)
	{
		auto* pSphere = new VL::CollisionObjectSphere();
		pSphere->Set(v3Centre, 0.5f);
		pCombo->AddCollisionObject(pSphere);
		pSphere->Release();
	}
	auto* pBody = new VL::DynamicObject();
	pBody->SetCollisionObject(pCombo);
	pCombo->Release();
	pBody->SetCollisionObjectChanged(0);
	VL::MFrame frame;
	frame.v3Translation = scene.v3Start;
	pBody->SetFrame(frame);
	pWorld->AddDynamicObject(pBody, true);
	pBody->v3Velocity = scene.v3Velocity;

	RestResult result;
	while (pBody->pMovingListEntry && result.nSteps < 600)
	{
		pWorld->Update(k_fDt);
		++result.nSteps;
	}
	result.bAtRest = !pBody->pMovingListEntry;
	result.v3Position = pBody->frame.v3Translation;
	result.fScale = pBody->fScale;
	result.nSolves = pWorld->pPhysicsSolver->nNumSolves;
	result.nFallbacks = pWorld->pPhysicsSolver->nNumFallbacks;
	result.nLargestGroup = pWorld->pPhysicsSolver->nLargestGroup;

	pWorld->Finalise();
	delete pWorld;
	pBody->Release();
	pGround->Release();
	return result;
}

class SolverInTheStep : public EngineTestFixtureT<::testing::TestWithParam<RestScene>>
{
};

// The same scenes solved by the propagation solver alone (a matrix limit of 0 records) and through
// the game's limits: every group the matrix solver took fitted 8 records, and the bodies come to
// rest at the same place.
TEST_P(SolverInTheStep, RestScenesSettleAsWithPropagationAlone)
{
	RestScene const& scene = GetParam();
	RestResult propagated = RunScene(scene, 0);
	RestResult solved = RunScene(scene, 8);
	ASSERT_TRUE(propagated.bAtRest);
	EXPECT_EQ(propagated.nSolves, 0);

	EXPECT_TRUE(solved.bAtRest) << "still moving after " << solved.nSteps << " steps";
	EXPECT_GT(solved.nSolves, 0);
	EXPECT_LE(solved.nLargestGroup, 8);
	EXPECT_LT(solved.nFallbacks, solved.nSolves);
	float fTolerance = 0.02f * solved.fScale + 1e-3f;
	EXPECT_NEAR(solved.v3Position.y, propagated.v3Position.y, fTolerance);
	EXPECT_NEAR(solved.v3Position.x, propagated.v3Position.x, 0.1f);
	EXPECT_NEAR(solved.v3Position.z, propagated.v3Position.z, 0.1f);
	EXPECT_LT(solved.v3Position.y, 0.5f + 0.05f) << "resting on the ground";
}

INSTANTIATE_TEST_SUITE_P(Scenes, SolverInTheStep, ::testing::Values(
	RestScene{"Sphere", {VL::Vec3(0, 0, 0)}, VL::Vec3(0, 2, 0), VL::Vec3(0, 0, 0)},
	RestScene{"SphereLowDrop", {VL::Vec3(0, 0, 0)}, VL::Vec3(0, 0.6f, 0), VL::Vec3(0, 0, 0)},
	RestScene{"LyingPair", {VL::Vec3(-0.6f, 0, 0), VL::Vec3(0.6f, 0, 0)}, VL::Vec3(0, 2, 0), VL::Vec3(0, 0, 0)},
	RestScene{"FlatTriangle", {VL::Vec3(-0.6f, 0, -0.4f), VL::Vec3(0.6f, 0, -0.4f), VL::Vec3(0, 0, 0.7f)},
		VL::Vec3(0, 1.5f, 0), VL::Vec3(0, 0, 0)}),
	[](::testing::TestParamInfo<RestScene> const& info) { return std::string(info.param.szName); });

class SolverLimitInTheStep : public EngineTestFixture
{
};

// Ten spheres landing flat at once make one group of ten records: the game's second set-up keeps it
// away from the matrix solver, while the first set-up's limit would have let it through.
TEST_F(SolverLimitInTheStep, GroupsAboveTheLoweredLimitAreLeftToPropagation)
{
	RestScene grid{"FlatGrid", {}, VL::Vec3(0, 1.5f, 0), VL::Vec3(0, 0, 0)};
	for (int i = 0; i < 10; ++i)
		grid.centres.push_back(VL::Vec3(1.1f * float(i % 5) - 2.2f, 0, i < 5 ? -0.55f : 0.55f));
	RestResult open = RunScene(grid, 128);
	RestResult lowered = RunScene(grid, 8);
	EXPECT_GT(open.nLargestGroup, 8) << "the scene must make groups the lowered limit keeps out";
	EXPECT_LE(lowered.nLargestGroup, 8);
	EXPECT_TRUE(lowered.bAtRest);
	EXPECT_NEAR(lowered.v3Position.y, open.v3Position.y, 0.02f * lowered.fScale + 1e-3f);
}

}
