#pragma once

#include <cmath>
#include <vector>

#include "board/BoardCollisionShape.h"
#include "board/BoardContactRecords.h"
#include "board/DurorTouch.h"
#include "board/DynamicObjectSkateboard.h"
#include "board/TrickPath.h"
#include "board/TrickState.h"
#include "support/GrindEdgePark.h"
#include "world/World.h"

// A board body outside any physics world over a park that holds only grind edges: the grind
// tests set the body's state and the contact records directly and call one step of the code under
// test, with no physics stepping. Trucks at z = +-1.85, wheels at x = +-0.9.
class GrindScene
{
public:
	GrindScene()
	{
		VL::Vec3 centres[4];
		const float radii[4] = {0.27f, 0.27f, 0.27f, 0.27f};
		for (int i = 0; i < 4; ++i)
			centres[i] = VL::Vec3(i % 2 ? -0.9f : 0.9f, -0.73f, i < 2 ? 1.85f : -1.85f);
		VL::Vec3 points[k_nBoardCollisionPoints];
		BoardCollisionShape_GetBuiltInPoints(points);
		pBody = DynamicObjectSkateboard_Create(centres, radii, points, 1.0f);
		pBody->Clear();
		pSavedBody = g_pDynamicObjectSkateboard;
		pSavedWorld = g_pWorld;
		g_pDynamicObjectSkateboard = pBody;
		g_pWorld = &park;
		BoardContactRecords_Clear();
		TrickState_Reset();
		// No earlier line's path near the board to halve its grinds.
		g_trickPath = TrickPath();
		g_copingAssist = CopingAssistState();
		g_bCoapingGrindHackTail = false;
		g_bCoapingBoardSlideHack = false;
		g_nPrimo = 0;
		g_durorTouchPosFirst.Reset();
		g_durorTouchPosSecond.Reset();
		g_durorTouchPosInAir.Reset();
	}
	~GrindScene()
	{
		g_pDynamicObjectSkateboard = pSavedBody;
		g_pWorld = pSavedWorld;
		pBody->Release();
		BoardContactRecords_Clear();
		TrickState_Reset();
		g_copingAssist = CopingAssistState();
		g_bCoapingGrindHackTail = false;
		g_bCoapingBoardSlideHack = false;
		g_nDroppingIn = 0;
		g_nPrimo = 0;
		g_durorTouchPosFirst.Reset();
		g_durorTouchPosSecond.Reset();
		g_durorTouchPosInAir.Reset();
	}
	GrindScene(const GrindScene&) = delete;
	GrindScene& operator=(const GrindScene&) = delete;

	void Edges(const std::vector<World::GrindEdge>& edges) { GrindEdgePark_Set(park, edges); }

	// The board at a place with a velocity, its axes the rows of m33Rotation, no spin.
	void Place(const VL::Vec3& v3Position, const VL::Vec3& v3Velocity, const VL::Mat33& m33Rotation = VL::k_m33Identity)
	{
		VL::MFrame frame;
		frame.m33Rotation = m33Rotation;
		frame.v3Translation = v3Position;
		pBody->SetFrame(frame);
		pBody->v3Velocity = v3Velocity;
		pBody->v3AngularVelocity = VL::Vec3();
	}

	// A finger held at a deck point (slot nTouch) of a kind.
	static void Press(DurorTouch& touch, int nTouch, const VL::Vec3& v3DeckPoint, int eKind = 4, int nFrames = 20)
	{
		touch.nTouch = nTouch;
		touch.eKind = eKind;
		touch.v3DeckPoint = v3DeckPoint;
		touch.nFrames = nFrames;
	}

	World park{-1};
	VL::DynamicObjectSkateboard* pBody = nullptr;

private:
	VL::DynamicObjectSkateboard* pSavedBody = nullptr;
	World* pSavedWorld = nullptr;
};

// The board's axes turned by fYaw radians about world up (z along (sin, 0, cos)).
inline VL::Mat33 GrindScene_Yaw(float fYaw)
{
	const float s = std::sin(fYaw);
	const float c = std::cos(fYaw);
	return VL::Mat33(VL::Vec3(c, 0.0f, -s), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(s, 0.0f, c));
}
