#pragma once

#include "engine/common/Vec3.h"
#include "world/World.h"

struct DurorTouch;

// Pressing the board down onto the grind edge it will reach within the next second.

// A hit of the stomp-down search: when (a fraction of the next second) and where along the edge
// (0 at its start, 1 at its end) the lock point meets it.
struct StompDownHit
{
	float fT = 1.0f;
	float fU = 0.0f;
	World::GrindEdge* pEdge = nullptr;
};

// The best and the second best hit of the last search.
extern StompDownHit g_grindEdgeCollisionResult;
extern StompDownHit g_grindEdgeCollisionResultB;

// The world point under the finger that should meet an edge (pEdge may be null): pulled in from
// beyond the deck's sides and ends, lowered by the board's depth when pressed from above, and lowered
// further towards the trucks when the edge runs along the board.
VL::Vec3 GetStompDownLockWorldSpacePositionOnDeck(DurorTouch* pTouch, World::GrindEdge* pEdge);

// Visitor of the park's grind-edge box query; pUser is the DurorTouch. Keeps the two earliest hits.
void ForNearByGrindEdgesCallback(World::GrindEdge* pEdge, void* pUser);

// The edge assist of a cancelled gesture for the first finger: a pull onto a rail below, then the
// two-finger stabilising firmer along the board.
void BoardControl_CancelledEdgeAssist(DurorTouch& First);
