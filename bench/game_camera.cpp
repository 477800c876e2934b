// The follow camera with the grab, spin and crash views all running, and the vert assist's coping
// query on a park of 10,000 grind edges (a grid of copings 4 units apart). Reports time per call.
// Target: well below 0.05 ms per camera update and per query, within the 0.5 ms of a whole step.
#include <cstdint>
#include <vector>

#include "bench/support/BenchTarget.h"
#include "board/BoardCollisionShape.h"
#include "board/DynamicObjectSkateboard.h"
#include "board/GrindEdgeCrossing.h"
#include "engine/Physics.h"
#include "engine/StaticObject.h"
#include "game/camera/Camera.h"
#include "game/camera/GameStepCamera.h"
#include "game/frame/Game.h"
#include "game/frame/GameFrame.h"
#include "game/frame/GameStep.h"
#include "support/GameWorld.h"
#include "support/GrindEdgePark.h"
#include "world/SurfaceAttributes.h"
#include "world/World.h"

#include <benchmark/benchmark.h>

namespace
{

using VL::Vec3;

constexpr int k_nEdgesPerSide = 100;
constexpr float k_fEdgeSpacing = 4.0f;

// Short copings on a grid, alternately along x and z, all met from their approach side by paths
// going +x or +z.
std::vector<World::GrindEdge> MakeGrid()
{
	std::vector<World::GrindEdge> edges;
	const float fHalf = 0.5f * k_fEdgeSpacing * float(k_nEdgesPerSide);
	for (int i = 0; i < k_nEdgesPerSide; ++i)
		for (int j = 0; j < k_nEdgesPerSide; ++j)
		{
			const Vec3 c(-fHalf + k_fEdgeSpacing * float(i), 2.0f + 0.01f * float(j), -fHalf + k_fEdgeSpacing * float(j));
			const Vec3 d = (i + j) % 2 ? Vec3(0.0f, 0.0f, -1.5f) : Vec3(1.5f, 0.0f, 0.0f);
			edges.push_back({0, c - d, c + d});
		}
	return edges;
}

VL::DynamicObjectSkateboard* MakeBoard()
{
	const Vec3 centres[4] = {Vec3(0.9f, -0.6f, 2.4f), Vec3(-0.9f, -0.6f, 2.4f), Vec3(0.9f, -0.6f, -2.4f),
		Vec3(-0.9f, -0.6f, -2.4f)};
	const float radii[4] = {0.4f, 0.4f, 0.4f, 0.4f};
	Vec3 points[k_nBoardCollisionPoints];
	BoardCollisionShape_GetBuiltInPoints(points);
	return DynamicObjectSkateboard_Create(centres, radii, points, 1.0f);
}

// A park of grind edges over flat engine ground, and the board body above it.
class EdgePark
{
public:
	EdgePark()
	{
		GameWorld_Create(nullptr);
		pGround = GameWorld_MakeGround(250.0f, 16);
		VL::Physics::s_pPhysics->AddStaticObject(pGround);
		GrindEdgePark_Set(park, MakeGrid());
		g_pWorld = &park;
		pBody = MakeBoard();
		pBody->frame.v3Translation = Vec3(1.0f, 3.0f, 1.0f);
		pBody->v3WorldCentreOfMass = pBody->frame.v3Translation;
	}
	~EdgePark()
	{
		g_pWorld = nullptr;
		pBody->Release();
		pGround->Release();
		GameWorld_Destroy();
	}

	World park{-1};
	VL::StaticObject* pGround = nullptr;
	VL::DynamicObjectSkateboard* pBody = nullptr;
};

void BM_CameraUpdateAllViews(benchmark::State& state)
{
	EdgePark scene;
	Camera camera;
	camera.fSwingTime = 100.0f;
	g_game.bShowSpinCamButton = 1;
	g_bGrabMode = true;
	scene.pBody->v3Velocity = Vec3(0.0f, -3.0f, 6.0f);
	scene.pBody->v3AngularVelocity = Vec3(0.0f, 2.5f, 0.0f);
	int n = 0;
	for (auto _ : state)
	{
		// Each round a fresh crash view (with its two rays) and a fresh spin.
		if (n++ % 64 == 0)
		{
			camera.bCrashView = 1;
			camera.fCrashViewTime = 0.0f;
			camera.fSpinSpeed = 1.5f;
			camera.bGrabStarted = 0;
		}
		camera.Update(0.016f, scene.pBody, Vec3(0.1f, 0.99f, 0.0f), Vec3(0.1f, 0.99f, 0.0f), n % 2 == 0);
		benchmark::DoNotOptimize(camera.transform);
	}
	g_game.bShowSpinCamButton = 0;
	g_bGrabMode = false;
}
BENCHMARK(BM_CameraUpdateAllViews);

void BM_CopingQuery(benchmark::State& state)
{
	EdgePark scene;
	uint32_t nSeed = 12345;
	int nFound = 0;
	for (auto _ : state)
	{
		nSeed = nSeed * 1664525u + 1013904223u;
		const float x = float(nSeed % 380u) - 190.0f;
		const float z = float((nSeed >> 12) % 380u) - 190.0f;
		GrindEdgeCrossing crossing;
		nFound += GrindEdgeCrossing_Find(&scene.park, Vec3(x, 4.0f, z), Vec3(x + 10.0f, 4.0f, z), 100.0f, crossing);
		benchmark::DoNotOptimize(crossing);
	}
	state.counters["found"] = benchmark::Counter(float(nFound), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CopingQuery);

void BM_VertAssistOnTheWall(benchmark::State& state)
{
	EdgePark scene;
	VL::DynamicObjectSkateboard& body = *scene.pBody;
	body.v3GroundNormal = Vec3(-1.0f, 0.05f, 0.0f).GetNormalised();
	body.wheels[0].nFlags |= VL::DynamicObjectSkateboard::k_nWheelOnGround;
	body.wheels[0].nGroundAttribute = k_nSurfaceVert;
	g_nNumWheelsOnGround = 1;
	for (auto _ : state)
	{
		body.v3Velocity = Vec3(-3.0f, 10.0f, 0.0f);
		GameStepCamera_VertAssist(body);
		benchmark::DoNotOptimize(g_v3VertPosition);
	}
	g_nNumWheelsOnGround = 0;
	g_bVertHit = false;
}
BENCHMARK(BM_VertAssistOnTheWall);

}

// Each row with a stated target says whether it met it.
int main(int argc, char** argv)
{
	return BenchTimeTargets_Main(argc, argv,
		{{"BM_CameraUpdateAllViews", 50.0},
		{"BM_CopingQuery", 50.0},
		{"BM_VertAssistOnTheWall", 50.0}});
}
