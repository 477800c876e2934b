/*
 * Builds and tears down a physics world with the game's settings, and makes static collision
 * objects to put in it. Settings go in before the simulation is set up, and teardown finds the
 * world through the global pointer. Ground is generated as a grid mesh and then takes the same
 * path as a caller's mesh: tree, body, static object.
 */
#include "support/GameWorld.h"

#include <cmath>

#include "engine/CollisionObjectAABBMesh.h"
#include "engine/DynamicObject.h"

VL::Physics* GameWorld_Create(VL::PreCollisionCallBack pfnPreCollision, float fGravityScale)
{
	auto* pWorld = new VL::Physics();
	if (pWorld == nullptr)
		return nullptr;
	GameWorld_ApplySettings(*pWorld, fGravityScale);
	pWorld->SetupSimulation();
	// Set-up above ran with 128; the smaller limit is written only afterwards, and the flag marks
	// the settings as changed again.
	pWorld->settings.nMaxMatrixCollisions = 8;
	pWorld->nFlags |= VL::Physics::k_nSettingsChanged;
	pWorld->pfnPreCollisionCallBack = pfnPreCollision;
	return pWorld;
}

void GameWorld_Destroy()
{
	VL::Physics* pWorld = VL::Physics::s_pPhysics;
	if (pWorld == nullptr)
		return;
	pWorld->Finalise();
	delete pWorld;
}

void GameWorld_ApplySettings(VL::Physics& world, float fGravityScale)
{
	world.SetGravity(VL::Vec3(0.0f, -70.35487f * fGravityScale, 0.0f));
	world.settings.v3WorldCentre = VL::Vec3(0.0f, 0.0f, 0.0f);
	world.settings.v3WorldHalfExtent = VL::Vec3(1500.0f, 1500.0f, 1500.0f);
	world.settings.nMaxMovingObjects = 1024;
	world.settings.nMaxCollisions = 4096;
	world.settings.nMaxMatrixObjects = 129;
	world.settings.nMaxMatrixCollisions = 128;
	world.settings.nPropagationCapacity = 8192;
	world.settings.nSpaceDivisionType = 0;
	world.settings.fCellSize = 1.0f;
	world.settings.nSpaceDivisionMemory = 262144;
	world.nFlags |= VL::Physics::k_nSettingsChanged;
}

VL::StaticObject* GameWorld_MakeGround(float fHalf, int nQuadsPerSide, float fTiltRadians)
{
	auto* pMesh = new VL::CollisionObjectAABBMesh();
	const int nQuads = nQuadsPerSide;
	const int nVerts = nQuads + 1;
	// Neighbouring quads share vertices: 8 per side gives 81 vertices, 64 polygons and 256
	// indices.
	pMesh->Initialise(nVerts * nVerts, nQuads * nQuads, 4 * nQuads * nQuads);
	// Needs at least one quad per side; a half size of 10 with 8 quads gives steps of 2.5.
	const float fStep = 2.0f * fHalf / float(nQuads);
	const float c = std::cos(fTiltRadians);
	const float s = std::sin(fTiltRadians);
	for (int z = 0; z < nVerts; ++z)
		for (int x = 0; x < nVerts; ++x)
		{
			const float fZ = -fHalf + fStep * float(z);
			// Untilted ground keeps an exact y of 0 (not -0 from -z x 0).
			const float fY = fTiltRadians == 0.0f ? 0.0f : fZ * s;
			pMesh->AddVertex(VL::Vec3(-fHalf + fStep * float(x), fY, fZ * c));
		}
	for (int z = 0; z < nQuads; ++z)
		for (int x = 0; x < nQuads; ++x)
		{
			// Vertices run along x first. With 8 quads, x = 2 and z = 1 give n = 11 and corners
			// 11, 12, 21, 20.
			const int n = z * nVerts + x;
			int anIndices[4] = {n, n + 1, n + nVerts + 1, n + nVerts};
			pMesh->AddPolygon(4, anIndices, 0);
		}
	return GameWorld_MakeStatic(pMesh);
}

VL::StaticObject* GameWorld_MakeStatic(VL::CollisionObjectAABBMesh* pMesh)
{
	pMesh->BuildTree();
	auto* pBody = new VL::DynamicObject();
	pBody->Initialise(pMesh);
	// Each Release gives up the local reference once the next object has been handed the pointer.
	pMesh->Release();
	auto* pStatic = new VL::StaticObject();
	pStatic->SetDynamicObject(pBody);
	pBody->Release();
	return pStatic;
}
