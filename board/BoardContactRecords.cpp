/*
 * Holds the single shared set of contact records for the board and resets it between physics
 * steps. The arrays run in parallel: one part number below k_nBoardParts finds that part's flag,
 * attribute words, sums and count. The other records are for the board as a whole.
 */
#include "board/BoardContactRecords.h"

#include <algorithm>
#include <iterator>

bool g_pbCollided[k_nBoardParts] = {};
uint32_t g_pnCollided[k_nBoardParts] = {};
uint32_t g_pnCollidedTop[k_nBoardParts] = {};
uint32_t g_pnCollidedBottom[k_nBoardParts] = {};
VL::Vec3 g_pv3CollidedAccumulatedNormals[k_nBoardParts];
VL::Vec3 g_pv3CollidedBottomAccumulatedNormals[k_nBoardParts];
VL::Vec3 g_pv3CollidedPos[k_nBoardParts];
int32_t g_pnCollidedCount[k_nBoardParts] = {};
uint32_t g_nCollidedAttributes = 0;
// The extents start crossed, so max below min means that no contact has been recorded. Widening
// them with a first contact at z 1.5 would set both to 1.5.
float g_fCollisionZPositionMax = -10000.0f;
float g_fCollisionZPositionMin = 10000.0f;
bool g_bBottomOfBoardCollision = false;
bool g_bPopOffCollision = false;
bool g_bTwoWayPopOffCollision = false;
VL::Vec3 g_v3PopCollisionPosition;
VL::Vec3 g_v3PopCollisionNormal;
bool g_bRespawnCollisionPolygonHit = false;
int32_t g_nAttributeRespawnDelayedLastHitTick = 0;
bool g_bDurorBoardBodyCollided = false;
bool g_bDurorBoardWheelsCollided = false;

void BoardContactRecords_Clear()
{
	g_bBottomOfBoardCollision = false;
	g_bDurorBoardBodyCollided = false;
	g_bDurorBoardWheelsCollided = false;
	g_bPopOffCollision = false;
	g_bTwoWayPopOffCollision = false;
	g_nCollidedAttributes = 0;
	std::fill(std::begin(g_pbCollided), std::end(g_pbCollided), false);
	std::fill(std::begin(g_pnCollidedTop), std::end(g_pnCollidedTop), 0u);
	std::fill(std::begin(g_pnCollidedBottom), std::end(g_pnCollidedBottom), 0u);
	std::fill(std::begin(g_pnCollided), std::end(g_pnCollided), 0u);
	// Counts and position sums must be cleared together, or a mean taken from them would mix two
	// steps.
	std::fill(std::begin(g_pnCollidedCount), std::end(g_pnCollidedCount), 0);
	for (int i = 0; i < k_nBoardParts; ++i)
	{
		g_pv3CollidedBottomAccumulatedNormals[i].SetZero();
		g_pv3CollidedAccumulatedNormals[i].SetZero();
		g_pv3CollidedPos[i].SetZero();
	}
	g_fCollisionZPositionMax = -10000.0f;
	g_fCollisionZPositionMin = 10000.0f;
}
