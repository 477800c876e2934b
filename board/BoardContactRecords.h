#pragma once

#include <cstdint>

#include "board/BoardCollisionShape.h"
#include "engine/common/Vec3.h"

// What the board touched during one physics step, per board part (0 wheel rays, 1 deck between
// its ends, 2 to 5 wheels, 6 and 7 trucks, 8 and 9 the deck beyond its +z and -z ends). The
// contact callback fills them during the step; the step clears them before it.

// Attribute words carry bit 31 once any contact was recorded.
inline constexpr uint32_t k_nCollidedRecorded = 0x80000000u;

extern bool g_pbCollided[k_nBoardParts];
extern uint32_t g_pnCollided[k_nBoardParts];
extern uint32_t g_pnCollidedTop[k_nBoardParts];
extern uint32_t g_pnCollidedBottom[k_nBoardParts];
extern VL::Vec3 g_pv3CollidedAccumulatedNormals[k_nBoardParts];
extern VL::Vec3 g_pv3CollidedBottomAccumulatedNormals[k_nBoardParts];
// Sum of the points of contacts on point-recording surfaces, and their count.
extern VL::Vec3 g_pv3CollidedPos[k_nBoardParts];
extern int32_t g_pnCollidedCount[k_nBoardParts];
extern uint32_t g_nCollidedAttributes;
// Extent of the recorded contacts along the board's z axis, relative to its position.
extern float g_fCollisionZPositionMax;
extern float g_fCollisionZPositionMin;
extern bool g_bBottomOfBoardCollision;
extern bool g_bPopOffCollision;
extern bool g_bTwoWayPopOffCollision;
extern VL::Vec3 g_v3PopCollisionPosition;
extern VL::Vec3 g_v3PopCollisionNormal;
extern bool g_bRespawnCollisionPolygonHit;
// The play tick of the last contact with a delayed-respawn surface.
extern int32_t g_nAttributeRespawnDelayedLastHitTick;
// The board control's summaries of the same step (body and wheels touched).
extern bool g_bDurorBoardBodyCollided;
extern bool g_bDurorBoardWheelsCollided;

// Clears the summaries for the coming physics step: flags false, words and counts 0, sums zero,
// the z extent at -10000 (max) and 10000 (min). The pop-off point and normal, the respawn flag and
// the delayed-respawn tick are left as they are.
void BoardContactRecords_Clear();
