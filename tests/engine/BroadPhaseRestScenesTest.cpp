#include <string>

#include "engine/Physics.h"
#include "support/EngineTestFixture.h"
#include "SceneTestSupport.h"
#include "WorldTestSupport.h"

// The single-body rest scenes of the game's world, run with every broad phase: a broad phase only
// chooses candidates, so with one body over the ground each must give the octree's result exactly.
namespace
{

constexpr float k_fDt = 0.016f;

struct RestScene
{
	char const* pName;       // also the test's name
	bool bBoard;             // else a unit box
	VL::Vec3 v3Position;
	VL::Vec3 v3Axis;
	float fAngle;
};

struct RestResult
{
	VL::MFrame frame;
	int nSteps = 0;
	bool bAtRest = false;
	int nRayHits = 0;
};

RestResult RunRestScene(RestScene const& scene, int nType)
{
	auto* pWorld = new VL::Physics();
	ApplyGameSettings(*pWorld);
	pWorld->settings.nMaxMatrixCollisions = 8;
	pWorld->settings.nSpaceDivisionType = nType;
	pWorld->SetupSimulation();
	VL::StaticObject* pGround = MakeGround(50.0f, 20);
	pWorld->AddStaticObject(pGround);

	VL::MFrame frame;
	frame.m33Rotation.SetRotation(scene.v3Axis, scene.fAngle);
	frame.v3Translation = scene.v3Position;
	VL::DynamicObject* pBody = MakeBody(scene.bBoard ? MakeBoardShape() : MakeBoxShape(VL::Vec3(0.5f, 0.5f, 0.5f)), frame);
	pWorld->AddDynamicObject(pBody, true);

	RestResult result;
	while (pBody->pMovingListEntry && result.nSteps < 600)
	{
		pWorld->Update(k_fDt);
		++result.nSteps;
	}
	result.bAtRest = pBody->pMovingListEntry == nullptr;
	result.frame = pBody->frame;
	for (int i = 0; i < pBody->GetNumLineIntersections(); ++i)
		result.nRayHits += pBody->GetLineIntersection(i).fDistance >= 0.0f;

	pWorld->RemoveDynamicObject(pBody);
	pWorld->RemoveStaticObject(pGround);
	pWorld->Finalise();
	delete pWorld;
	pBody->Release();
	pGround->Release();
	return result;
}

class BroadPhaseRestScenes : public EngineTestFixtureT<::testing::TestWithParam<RestScene>> {};

TEST_P(BroadPhaseRestScenes, EveryTypeGivesTheOctreesRest)
{
	RestScene const& scene = GetParam();
	RestResult reference = RunRestScene(scene, VL::eSpaceDivisionOctree);
	ASSERT_TRUE(reference.bAtRest) << scene.pName << " never rests with the octree";
	// It rests on the ground rather than having fallen through it.
	ASSERT_GT(reference.frame.v3Translation.y, 0.0f);
	for (int nType : {VL::eSpaceDivisionCOctree, VL::eSpaceDivisionGridXY, VL::eSpaceDivisionGridXZ, VL::eSpaceDivisionGridYZ})
	{
		RestResult result = RunRestScene(scene, nType);
		EXPECT_TRUE(result.bAtRest) << "type " << nType;
		EXPECT_EQ(result.nSteps, reference.nSteps) << "type " << nType;
		EXPECT_EQ(result.nRayHits, reference.nRayHits) << "type " << nType;
		for (int i = 0; i < 3; ++i)
		{
			EXPECT_NEAR(result.frame.v3Translation[i], reference.frame.v3Translation[i], 1e-6f) << "type " << nType;
			for (int j = 0; j < 3; ++j)
				EXPECT_NEAR(result.frame.m33Rotation[i][j], reference.frame.m33Rotation[i][j], 1e-6f) << "type " << nType;
		}
	}
}

INSTANTIATE_TEST_SUITE_P(Scenes, BroadPhaseRestScenes, ::testing::Values(
	RestScene{"TiltedBox", false, VL::Vec3(0.3f, 1.5f, 0.2f), VL::Vec3(0, 0, 1), 0.5235988f},
	RestScene{"Board", true, VL::Vec3(1.0f, 0.25f, -2.0f), VL::Vec3(0, 1, 0), 0.3f},
	// Far from the origin, where the grid's cells and the compressed octree's blocks are others.
	RestScene{"BoardFarOut", true, VL::Vec3(-37.3f, 0.25f, 41.6f), VL::Vec3(0, 1, 0), -1.1f}),
	[](::testing::TestParamInfo<RestScene> const& info) { return std::string(info.param.pName); });

}
