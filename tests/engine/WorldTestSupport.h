#pragma once

#include <initializer_list>

#include "engine/CollisionObjectAABBMesh.h"
#include "engine/CollisionObjectCombo.h"
#include "engine/CollisionObjectSphere.h"
#include "engine/DynamicObject.h"
#include "engine/Physics.h"
#include "engine/StaticObject.h"
#include "support/GameWorld.h"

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
	return GameWorld_MakeGround(fHalf, nQuadsPerSide);
}

// The settings and gravity the game gives its world.
inline void ApplyGameSettings(VL::Physics& world)
{
	GameWorld_ApplySettings(world);
}
