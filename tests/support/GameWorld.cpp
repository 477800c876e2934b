#include "support/GameWorld.h"

#include <cmath>

#include "engine/CollisionObjectAABBMesh.h"
#include "engine/DynamicObject.h"

VL::Physics* GameWorld_Create(VL::PreCollisionCallBack pfnPreCollision, float fGravityScale)
{
	auto* pWorld = new VL::Physics();
	if (pWorld == nullptr)
		return nullptr;
	pWorld->settings.v3WorldCentre = VL::Vec3(0.0f, 0.0f, 0.0f);
	pWorld->settings.v3WorldHalfExtent = VL::Vec3(1500.0f, 1500.0f, 1500.0f);
	pWorld->settings.nMaxMovingObjects = 1024;
	pWorld->settings.nMaxCollisions = 4096;
	pWorld->settings.nMaxMatrixObjects = 129;
	pWorld->settings.nMaxMatrixCollisions = 128;
	pWorld->settings.nPropagationCapacity = 8192;
	pWorld->settings.nSpaceDivisionType = 0;
	pWorld->settings.fCellSize = 1.0f;
	pWorld->settings.nSpaceDivisionMemory = 262144;
	pWorld->SetGravity(VL::Vec3(0.0f, -70.35487f * fGravityScale, 0.0f));
	pWorld->SetupSimulation();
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

VL::StaticObject* GameWorld_MakeGround(float fHalf, float fTiltRadians)
{
	auto* pMesh = new VL::CollisionObjectAABBMesh();
	const int nQuads = 8;
	const int nVerts = nQuads + 1;
	pMesh->Initialise(nVerts * nVerts, nQuads * nQuads, 4 * nQuads * nQuads);
	const float fStep = 2.0f * fHalf / float(nQuads);
	const float c = std::cos(fTiltRadians);
	const float s = std::sin(fTiltRadians);
	for (int z = 0; z < nVerts; ++z)
		for (int x = 0; x < nVerts; ++x)
		{
			const float fZ = -fHalf + fStep * float(z);
			pMesh->AddVertex(VL::Vec3(-fHalf + fStep * float(x), fZ * s, fZ * c));
		}
	for (int z = 0; z < nQuads; ++z)
		for (int x = 0; x < nQuads; ++x)
		{
			const int n = z * nVerts + x;
			int anIndices[4] = {n, n + 1, n + nVerts + 1, n + nVerts};
			pMesh->AddPolygon(4, anIndices, 0);
		}
	pMesh->BuildTree();
	auto* pBody = new VL::DynamicObject();
	pBody->Initialise(pMesh);
	pMesh->Release();
	auto* pStatic = new VL::StaticObject();
	pStatic->SetDynamicObject(pBody);
	pBody->Release();
	return pStatic;
}
