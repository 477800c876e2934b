#pragma once

#include <vector>

#include "board/BoardCollisionShape.h"
#include "engine/CollisionObjectAABBMesh.h"
#include "engine/CollisionObjectCapsule.h"
#include "engine/CollisionObjectCombo.h"
#include "engine/CollisionObjectConvex.h"
#include "engine/CollisionObjectLineList.h"
#include "engine/CollisionObjectSphere.h"
#include "engine/ConvexHull.h"
#include "engine/DynamicObject.h"
#include "engine/RandFunc.h"
#include "engine/StaticObject.h"

// The 18 points of a board-like deck hull: a thin slab with a wider, higher top and two tips.
inline std::vector<VL::Vec3> BoardDeckPoints()
{
	using VL::Vec3;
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
	return points;
}

// A board-like compound: an 18-point hull deck, two truck capsules, four wheel spheres and the
// four wheel rays, about 0.84 long, wheels touching y = 0 when the body sits at the origin.
inline VL::CollisionObjectCombo* MakeBoardShape()
{
	using VL::Vec3;
	auto* pCombo = new VL::CollisionObjectCombo();
	const std::vector<Vec3> points = BoardDeckPoints();
	VL::CollisionObjectConvex* pDeck = BoardCollisionShape_CreateHull(points.data(), 18);
	pCombo->AddCollisionObject(pDeck);
	pDeck->Release();
	for (float fX : {-0.25f, 0.25f})
	{
		auto* pTruck = new VL::CollisionObjectCapsule();
		pTruck->Set(Vec3(fX, 0.06f, -0.09f), Vec3(fX, 0.06f, 0.09f), 0.02f);
		pCombo->AddCollisionObject(pTruck);
		pTruck->Release();
	}
	auto* pRays = new VL::CollisionObjectLineList();
	for (float fX : {-0.25f, 0.25f})
		for (float fZ : {-0.09f, 0.09f})
		{
			auto* pWheel = new VL::CollisionObjectSphere();
			pWheel->Set(Vec3(fX, 0.03f, fZ), 0.03f);
			pCombo->AddCollisionObject(pWheel);
			pWheel->Release();
			pRays->AddLine(Vec3(fX, 0.1f, fZ), Vec3(fX, -0.05f, fZ));
		}
	pRays->UpdateBoundingBox();
	pCombo->AddCollisionObject(pRays);
	pRays->Release();
	return pCombo;
}

// A compound of one hull box with the given half extent.
inline VL::CollisionObjectCombo* MakeBoxShape(VL::Vec3 const& v3HalfExtent)
{
	auto* pCombo = new VL::CollisionObjectCombo();
	auto* pBox = new VL::CollisionObjectConvex();
	pBox->InitialiseBox(VL::AABB(VL::Vec3(0.0f, 0.0f, 0.0f), v3HalfExtent));
	pCombo->AddCollisionObject(pBox);
	pBox->Release();
	return pCombo;
}

// A body around a compound shape, placed at frame; the caller holds the one reference.
inline VL::DynamicObject* MakeBody(VL::CollisionObjectCombo* pShape, VL::MFrame const& frame)
{
	auto* pBody = new VL::DynamicObject();
	pBody->SetCollisionObject(pShape);
	pShape->Release();
	pBody->SetCollisionObjectChanged(0);
	pBody->SetFrame(frame);
	return pBody;
}

// An open-topped bin: a floor at y = 0 over [-fHalf, fHalf] in x and z and four walls fHeight tall,
// every quad facing into the bin. The caller holds the one reference.
inline VL::StaticObject* MakeBin(float fHalf, float fHeight)
{
	using VL::Vec3;
	auto* pMesh = new VL::CollisionObjectAABBMesh();
	pMesh->Initialise(20, 5, 20);
	int nVertex = 0;
	auto addQuad = [&](Vec3 const (&corners)[4], Vec3 const& v3Inwards)
	{
		// Our meshes face along (c - a) x (b - a): clockwise seen from the front.
		Vec3 v3Normal = (corners[2] - corners[0]).Cross(corners[1] - corners[0]);
		bool bFlip = v3Normal.Dot(v3Inwards) < 0.0f;
		for (int k = 0; k < 4; ++k)
			pMesh->AddVertex(corners[bFlip ? 3 - k : k]);
		int anIndices[4] = {nVertex, nVertex + 1, nVertex + 2, nVertex + 3};
		pMesh->AddPolygon(4, anIndices, 0);
		nVertex += 4;
	};
	float h = fHalf;
	float y = fHeight;
	addQuad({Vec3(-h, 0, -h), Vec3(-h, 0, h), Vec3(h, 0, h), Vec3(h, 0, -h)}, Vec3(0, 1, 0));
	addQuad({Vec3(-h, 0, -h), Vec3(-h, y, -h), Vec3(-h, y, h), Vec3(-h, 0, h)}, Vec3(1, 0, 0));
	addQuad({Vec3(h, 0, -h), Vec3(h, y, -h), Vec3(h, y, h), Vec3(h, 0, h)}, Vec3(-1, 0, 0));
	addQuad({Vec3(-h, 0, -h), Vec3(-h, y, -h), Vec3(h, y, -h), Vec3(h, 0, -h)}, Vec3(0, 0, 1));
	addQuad({Vec3(-h, 0, h), Vec3(-h, y, h), Vec3(h, y, h), Vec3(h, 0, h)}, Vec3(0, 0, -1));
	pMesh->BuildTree();
	auto* pBody = new VL::DynamicObject();
	pBody->Initialise(pMesh);
	pMesh->Release();
	auto* pBin = new VL::StaticObject();
	pBin->SetDynamicObject(pBody);
	pBody->Release();
	return pBin;
}
