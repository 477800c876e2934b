#pragma once

#include "board/DynamicObjectSkateboard.h"
#include "board/Skateboard.h"
#include "engine/Physics.h"
#include "engine/StaticObject.h"
#include "game/control/BoardContactCallback.h"
#include "game/frame/Game.h"
#include "support/GameWorld.h"

// The game's own board in the game's world, over flat ground 400 units across, as the play-step
// tests ride it. False when the world or the board could not be made.
inline bool BoardOnGround_Create(VL::Physics*& pWorld, VL::StaticObject*& pGround, VL::DynamicObjectSkateboard*& pBody)
{
	pWorld = GameWorld_Create(Game_PreProcessCollisionCallBack);
	if (!pWorld)
		return false;
	pGround = GameWorld_MakeGround(200.0f);
	pWorld->AddStaticObject(pGround);
	if (!g_game.ReCreateSkateboard(""))
		return false;
	pBody = g_pDynamicObjectSkateboard;
	return true;
}

// Takes the ground, the board and the world away again, whatever of them was made.
inline void BoardOnGround_Destroy(VL::Physics*& pWorld, VL::StaticObject*& pGround, VL::DynamicObjectSkateboard*& pBody)
{
	if (pWorld && pGround)
		pWorld->RemoveStaticObject(pGround);
	if (pGround)
		pGround->Release();
	if (pWorld && g_pDynamicObjectSkateboard)
		pWorld->RemoveDynamicObject(g_pDynamicObjectSkateboard);
	if (g_pDynamicObjectSkateboard)
		g_pDynamicObjectSkateboard->Release();
	g_pDynamicObjectSkateboard = nullptr;
	delete g_pSkateboard;
	g_pSkateboard = nullptr;
	GameWorld_Destroy();
	pWorld = nullptr;
	pGround = nullptr;
	pBody = nullptr;
}

// The board upright at a place, with a velocity and no spin.
inline void BoardOnGround_Place(VL::DynamicObjectSkateboard& body, const VL::Vec3& v3Position,
	const VL::Vec3& v3Velocity = VL::Vec3())
{
	VL::MFrame frame;
	frame.v3Translation = v3Position;
	body.SetFrame(frame);
	body.v3Velocity = v3Velocity;
	body.v3AngularVelocity = VL::Vec3();
}
