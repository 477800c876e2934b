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
#include "engine/ConvexHull.h"
#include "engine/Physics.h"
#include "engine/RandFunc.h"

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

template <class T> void AddChild(VL::CollisionObjectCombo* pCombo, T* pChild)
{
	pCombo->AddCollisionObject(pChild);
	pChild->Release();
}

VL::CollisionObjectCombo* MakeBoard()
{
	auto* pCombo = new VL::CollisionObjectCombo();

	// The deck: an 18-point cloud, built the way the board builds it.
	std::vector<Vec3> points;
	for (float fX : {-0.3f, 0.3f})
		for (float fY : {0.09f, 0.105f})
			for (float fZ : {-0.1f, 0.1f})
				points.push_back(Vec3(fX, fY, fZ));
	for (float fX : {-0.4f, 0.4f})
		for (float fY : {0.14f, 0.155f})
			for (float fZ : {-0.08f, 0.08f})
				points.push_back(Vec3(fX, fY, fZ));
	points.push_back(Vec3(-0.42f, 0.16f, 0.0f));
	points.push_back(Vec3(0.42f, 0.16f, 0.0f));
	VL::s_nRandFuncSeed = 0;
	VL::s_nRandFuncSeed2 = 0;
	VL::ConvexHull hull;
	float fJitter = 0.0f;
	float fMerge = 0.125f;
	for (int nAttempt = 0; nAttempt < 20 && !hull.InitialiseInternal(points.data(), 18, 0, fJitter, fMerge); ++nAttempt)
	{
		if (hull.nStatus[0])
			fJitter += 0.00002f;
		if (hull.nStatus[1])
		{
			fJitter += fMerge == 0.0f ? 0.00001f : 0.0f;
			fMerge = fMerge * 0.75f < 0.001f ? 0.0f : fMerge * 0.75f;
		}
	}
	auto* pDeck = new VL::CollisionObjectConvex();
	if (!pDeck->InitialiseFromHull(hull))
		pDeck->InitialiseBox(VL::AABB(Vec3(0, 0.12f, 0), Vec3(0.42f, 0.04f, 0.1f)));
	pDeck->SetDataFlags(VL::CollisionObjectConvex::k_nDataFlagRestOnCentreLine);
	AddChild(pCombo, pDeck);

	for (float fX : {-0.25f, 0.25f})
	{
		auto* pTruck = new VL::CollisionObjectCapsule();
		pTruck->Set(Vec3(fX, 0.06f, -0.09f), Vec3(fX, 0.06f, 0.09f), 0.02f);
		AddChild(pCombo, pTruck);
	}
	auto* pRays = new VL::CollisionObjectLineList();
	for (float fX : {-0.25f, 0.25f})
		for (float fZ : {-0.09f, 0.09f})
		{
			auto* pWheel = new VL::CollisionObjectSphere();
			pWheel->Set(Vec3(fX, 0.03f, fZ), 0.03f);
			AddChild(pCombo, pWheel);
			pRays->AddLine(Vec3(fX, 0.1f, fZ), Vec3(fX, -0.05f, fZ));
		}
	AddChild(pCombo, pRays);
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
