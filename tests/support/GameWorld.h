#pragma once

#include "engine/Physics.h"
#include "engine/StaticObject.h"

namespace VL
{
class CollisionObjectAABBMesh;
}

// The game's physics world as start-up makes it: octree of cell 1.0 and 262144 bytes, a world box
// of half extent 1500, 1024 moving bodies, 4096 contacts, 129 matrix bodies with 8 contacts after
// set-up, 8192 propagation rows, gravity 70.35487 x the scale downwards, and the given pre-collision
// callback (the game's board callback, or null). The world is VL::Physics::s_pPhysics until
// GameWorld_Destroy.
VL::Physics* GameWorld_Create(VL::PreCollisionCallBack pfnPreCollision, float fGravityScale = 1.0f);

// Finalises and frees the world; s_pPhysics becomes null.
void GameWorld_Destroy();

// The game's settings and gravity on a world of the caller's (applied at its next set-up).
void GameWorld_ApplySettings(VL::Physics& world, float fGravityScale = 1.0f);

// A static object of flat ground at y = 0, nQuadsPerSide x nQuadsPerSide quads facing up over
// [-fHalf, fHalf] in x and z, tilted by fTiltRadians about the x axis (the ground then falls
// towards -z for a positive tilt). The caller holds the one reference.
VL::StaticObject* GameWorld_MakeGround(float fHalf, int nQuadsPerSide = 8, float fTiltRadians = 0.0f);

// A static object of a mesh whose vertices and polygons are added (its tree is built here); it takes
// the caller's reference to the mesh. The caller holds the one reference to the object.
VL::StaticObject* GameWorld_MakeStatic(VL::CollisionObjectAABBMesh* pMesh);
