// The board against the park: a compound of a deck hull, two truck capsules, four wheel spheres and
// four wheel rays tested against a 20,000-triangle mesh, cache fill included. Reports contacts per
// second while the board rests and while it slides across the mesh.

#include "engine/Collision.h"
#include "engine/CollisionObjectAABBMesh.h"
#include "engine/CollisionObjectCapsule.h"
#include "engine/CollisionObjectCombo.h"
#include "engine/CollisionObjectConvex.h"
#include "engine/CollisionObjectLineList.h"
#include "engine/CollisionObjectSphere.h"
#include "engine/CollisionShared.h"
#include "engine/Physics.h"
#include "tests/engine/SceneTestSupport.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{

using VL::MFrame;
using VL::Vec3;

constexpr int k_nCells = 100;   // 100 x 100 cells of two triangles: 20,000 triangles
constexpr float k_fCellSize = 0.5f;

// Gentle bumps so that the board meets tilted polygons and seams, not one flat plane.
float GroundHeight(float fX, float fZ)
{
	return 0.05f * std::sin(0.7f * fX) * std::cos(0.5f * fZ);
}

VL::CollisionObjectAABBMesh* MakePark()
{
	auto* pMesh = new VL::CollisionObjectAABBMesh();
	pMesh->Initialise((k_nCells + 1) * (k_nCells + 1), 2 * k_nCells * k_nCells, 6 * k_nCells * k_nCells);
	for (int i = 0; i <= k_nCells; ++i)
		for (int j = 0; j <= k_nCells; ++j)
		{
			float fX = k_fCellSize * (float)i;
			float fZ = k_fCellSize * (float)j;
			pMesh->AddVertex(Vec3(fX, GroundHeight(fX, fZ), fZ));
		}
	for (int i = 0; i < k_nCells; ++i)
		for (int j = 0; j < k_nCells; ++j)
		{
			int32_t n = i * (k_nCells + 1) + j;
			int32_t const pnA[3] = {n, n + k_nCells + 1, n + k_nCells + 2};
			int32_t const pnB[3] = {n, n + k_nCells + 2, n + 1};
			pMesh->AddPolygon(3, pnA, 0);
			pMesh->AddPolygon(3, pnB, 0);
		}
	pMesh->BuildTree();
	return pMesh;
}

// The board of the scene tests, with its deck flagged as the game flags it.
VL::CollisionObjectCombo* MakeBoard()
{
	VL::CollisionObjectCombo* pCombo = MakeBoardShape();
	static_cast<VL::CollisionObjectConvex*>(pCombo->GetChild(0))
		->SetDataFlags(VL::CollisionObjectConvex::k_nDataFlagRestOnCentreLine);
	return pCombo;
}

bool CountContact(VL::Collision&, void* pUser)
{
	++*static_cast<int64_t*>(pUser);
	return true;
}

struct Scene
{
	Scene() : pWorld(new VL::Physics()), pPark(MakePark()), pBoard(MakeBoard()) {}
	~Scene()
	{
		pBoard->Release();
		pPark->Release();
		pWorld->Finalise();
		delete pWorld;
	}
	VL::Physics* pWorld;
	VL::CollisionObjectAABBMesh* pPark;
	VL::CollisionObjectCombo* pBoard;
};

// The board with its wheels 5 mm into the ground at (fX, fZ), turned fAngle about the vertical.
MFrame BoardAt(float fX, float fZ, float fAngle)
{
	VL::Mat33 m33;
	m33.SetRotation(Vec3(0, 1, 0), fAngle);
	return MFrame(m33, Vec3(fX, GroundHeight(fX, fZ) - 0.005f, fZ));
}

void BM_BoardResting(benchmark::State& state)
{
	Scene scene;
	int64_t nContacts = 0;
	MFrame frame = BoardAt(20.3f, 17.1f, 0.4f);
	for (auto _ : state)
		VL::TestMovementForCollision(*scene.pWorld->pGlobals, *scene.pBoard, frame, frame, *scene.pPark, CountContact,
			&nContacts);
	state.SetItemsProcessed(nContacts);
	state.counters["contacts_per_test"] = benchmark::Counter((double)nContacts / (double)state.iterations());
}
BENCHMARK(BM_BoardResting);

void BM_BoardSliding(benchmark::State& state)
{
	Scene scene;
	int64_t nContacts = 0;
	// 6 m/s across the park in 0.016 s steps, turning slowly, wrapping round inside the mesh.
	float fDistance = 0.0f;
	for (auto _ : state)
	{
		float fX0 = 2.0f + std::fmod(fDistance, 44.0f);
		float fX1 = fX0 + 0.096f;
		float fZ = 25.0f + 3.0f * std::sin(0.1f * fX0);
		MFrame frame0 = BoardAt(fX0, fZ, 0.05f * fX0);
		MFrame frame1 = BoardAt(fX1, fZ, 0.05f * fX1);
		VL::TestMovementForCollision(*scene.pWorld->pGlobals, *scene.pBoard, frame0, frame1, *scene.pPark, CountContact,
			&nContacts);
		fDistance += 0.096f;
	}
	state.SetItemsProcessed(nContacts);
	state.counters["contacts_per_test"] = benchmark::Counter((double)nContacts / (double)state.iterations());
}
BENCHMARK(BM_BoardSliding);

} // namespace

BENCHMARK_MAIN();
