#pragma once

#include <initializer_list>

#include "engine/CollisionObjectAABBMesh.h"
#include "engine/CollisionObjectCombo.h"
#include "engine/CollisionObjectSphere.h"
#include "engine/DynamicObject.h"
#include "engine/Physics.h"
#include "engine/StaticObject.h"

// A body whose compound shape is one sphere per centre; mass properties derived from the shape.
inline VL::DynamicObject* MakeSphereBody(std::initializer_list<VL::Vec3> centres, float fRadius = 0.5f)
{
	auto* pCombo = new VL::CollisionObjectCombo();
	for (VL::Vec3 const& v3Centre : centres)
	{
		auto* pSphere = new VL::CollisionObjectSphere();
		pSphere->Set(v3Centre, fRadius);
		pCombo->AddCollisionObject(pSphere);
		pSphere->Release();
	}
	auto* pBody = new VL::DynamicObject();
	pBody->SetCollisionObject(pCombo);
	pCombo->Release();
	pBody->SetCollisionObjectChanged(0);
	return pBody;
}

// A static object holding a flat square of ground at y = 0, made of quads facing up.
inline VL::StaticObject* MakeGround(float fHalf = 100.0f, int nQuadsPerSide = 4)
{
	auto* pMesh = new VL::CollisionObjectAABBMesh();
	int nVertsPerSide = nQuadsPerSide + 1;
	pMesh->Initialise(nVertsPerSide * nVertsPerSide, nQuadsPerSide * nQuadsPerSide, 4 * nQuadsPerSide * nQuadsPerSide);
	float fStep = 2.0f * fHalf / float(nQuadsPerSide);
	for (int z = 0; z < nVertsPerSide; ++z)
		for (int x = 0; x < nVertsPerSide; ++x)
			pMesh->AddVertex(VL::Vec3(-fHalf + fStep * float(x), 0.0f, -fHalf + fStep * float(z)));
	for (int z = 0; z < nQuadsPerSide; ++z)
		for (int x = 0; x < nQuadsPerSide; ++x)
		{
			int n = z * nVertsPerSide + x;
			int anIndices[4] = {n, n + 1, n + nVertsPerSide + 1, n + nVertsPerSide};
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

// The settings and gravity the game gives its world.
inline void ApplyGameSettings(VL::Physics& world)
{
	world.SetGravity(VL::Vec3(0.0f, -70.35487f, 0.0f));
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
