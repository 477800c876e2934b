/*
 * Sorts contacts of the board by part and by the side touched, leaving the result in shared
 * globals from which the board control picks friction and kick drag. It first makes the data
 * independent of which body came first, then queues wear, lets special surfaces act, and finally
 * records the touch. Leaving early with false keeps a contact out of the touch flags, the facing
 * words and the summed normals. Nothing here clears those records; they only accumulate from call
 * to call.
 */
#include "game/control/BoardContactCallback.h"

#include "board/BoardContactRecords.h"
#include "board/DynamicObjectSkateboard.h"
#include "board/Skateboard.h"
#include "board/TrickState.h"
#include "engine/CollisionObject.h"
#include "game/frame/Game.h"
#include "game/frame/GameFrame.h"
#include "game/tricks/Achievements.h"
#include "world/WorldInfo.h"

namespace
{

// Surface attribute bits and the special-surface field.
constexpr uint32_t k_nAttributeLowFriction = 0x2000;
constexpr uint32_t k_nAttributePointRecording = 0x4000;
constexpr uint32_t k_nAttributeDiscarded = 0x20000;
constexpr uint32_t k_nAttributeLowFrictionToo = 0x40000;
constexpr uint32_t k_nAttributeKeepFriction = 0x80000;
constexpr uint32_t k_nAttributePopOff = 0x8000000;
constexpr uint32_t k_nAttributeSpecialMask = 0xf00000;
constexpr uint32_t k_nAttributeInvisibleWall = 0x400000;
constexpr uint32_t k_nAttributeRespawn = 0x500000;
constexpr uint32_t k_nAttributeDelayedRespawn = 0x600000;

constexpr float k_fFacing = 0.77f;
constexpr float k_fBottomFacing = -0.34202015f;   // more than 110 degrees from the up axis
constexpr float k_fOpposing = -0.7f;

}

bool Game_PreProcessCollisionCallBack(VL::PreCollision& contact)
{
	VL::DynamicObjectSkateboard* pBoard = g_pDynamicObjectSkateboard;
	if (pBoard == nullptr || (contact.pDynamicObjectA != pBoard && contact.pDynamicObjectB != pBoard))
		return true;

	const bool bBoardFirst = contact.pDynamicObjectA == pBoard;
	const VL::CollisionObject* pShape = bBoardFirst ? contact.pCollisionObjectA : contact.pCollisionObjectB;
	const uint32_t nBoardWord = static_cast<uint32_t>(bBoardFirst ? contact.nAttributeA : contact.nAttributeB);
	const uint32_t nOtherWord = static_cast<uint32_t>(bBoardFirst ? contact.nAttributeB : contact.nAttributeA);
	const bool bRay = (contact.nFlags & VL::k_nCollisionKindMask) == VL::k_nCollisionKindLineListHit;
	// A ray hit's board-side word is the line's index, not a surface.
	const uint32_t nAttributes = bRay ? nOtherWord : (nBoardWord | nOtherWord);

	// Joint rows and contacts without a board shape have no part: they only say the board touched.
	if (pShape == nullptr || (contact.nFlags & (VL::k_nCollisionJointKind2 | VL::k_nCollisionJointKind3))
		|| pShape->nUserData < 0 || pShape->nUserData > k_nBoardPartTruck1)
	{
		g_nCollidedAttributes |= nAttributes;
		g_pbCollided[k_nBoardPartRays] = true;
		return true;
	}
	int k = pShape->nUserData;

	const VL::Mat33& m33Axes = pBoard->frame.m33Rotation;
	const VL::Vec3& X = m33Axes[0];
	const VL::Vec3& Y = m33Axes[1];
	const VL::Vec3& Z = m33Axes[2];
	const VL::Vec3& v = pBoard->v3Velocity;
	// Ray hits come in the board's own space.
	const VL::Vec3 p = bRay ? pBoard->frame.Transform(contact.v3Position) : contact.v3Position;
	const VL::Vec3& c = contact.v3Normal;
	// Points from the board towards the other body whichever was listed first, so ground under an
	// upright board gives a negative n.y.
	const VL::Vec3 n = bBoardFirst ? -c : c;
	const VL::Vec3 d = p - pBoard->frame.v3Translation;
	Skateboard* pModel = g_pSkateboard;

	if (k == k_nBoardPartTruck0 || k == k_nBoardPartTruck1)
	{
		// The second point lies back along the velocity by a hundredth of it: at 20 units along Z
		// the stroke reaches 0.2 behind the contact. The deck uses a tenth, so 2 units.
		if (pModel)
			pModel->AddWear(d.Dot(X), d.Dot(Z), d.Dot(X) - 0.01f * v.Dot(X), d.Dot(Z) - 0.01f * v.Dot(Z), true,
				static_cast<int>(nAttributes), 0);
	}
	else if (k == k_nBoardPartDeck)
	{
		if (n.Dot(Y) > k_fFacing)
			g_bBottomOfBoardCollision = true;
		const float z = d.Dot(Z);
		// Deck contacts more than 0.1 past the half length count as the front or back kick. The
		// changed k picks the slot for all the records below, and the control code reads kick hits
		// from there.
		const float e = (pModel ? pModel->deckBounds.v3HalfExtent.z : 0.0f) + 0.1f;
		if (z > e)
			k = k_nBoardPartDeckFront;
		else if (z < -e)
			k = k_nBoardPartDeckBack;
		// Upside down, the grip only wears while grinding.
		const bool bUpright = Y.y >= 0.0f;
		if (pModel && (bUpright || g_grindState.eGrind != 0))
			pModel->AddWear(d.Dot(X), z, d.Dot(X) - 0.1f * v.Dot(X), z - 0.1f * v.Dot(Z), bUpright,
				static_cast<int>(nAttributes), 0);
	}

	if (nAttributes & (k_nAttributePopOff | k_nAttributeDiscarded | k_nAttributePointRecording))
	{
		if (nAttributes & k_nAttributePopOff)
		{
			g_v3PopCollisionPosition = p;
			if (!g_bPopOffCollision)
				g_bPopOffCollision = true;
			else if (c.Dot(g_v3PopCollisionNormal) < k_fOpposing)
				g_bTwoWayPopOffCollision = true;
			// Stored only after the comparison above, which needs the previous hit's normal;
			// stored earlier, it would be compared with itself and opposite hits would never show.
			g_v3PopCollisionNormal = c;
			return false;
		}
		// The sum and the count together allow an average position. A discarded contact leaves
		// just this and its wear, while a point-recording one carries on as an ordinary touch.
		g_pv3CollidedPos[k] += p;
		++g_pnCollidedCount[k];
		if (nAttributes & k_nAttributeDiscarded)
			return false;
	}

	// Applies when the surface lies below and the board is upside down, its up axis more than
	// about 134 degrees from vertical. A friction of 0.5 becomes 0.1 unless the keep bit is set.
	if ((nAttributes & (k_nAttributeLowFriction | k_nAttributeLowFrictionToo)) && n.y < k_fOpposing
		&& !(nAttributes & k_nAttributeKeepFriction) && Y.y < k_fOpposing)
		contact.fFriction *= 0.2f;

	// The field holds a code, not separate flags: 0x500000 contains the 0x400000 bit, so testing
	// single bits would take a respawn surface for the invisible wall.
	switch (nAttributes & k_nAttributeSpecialMask)
	{
	case k_nAttributeDelayedRespawn:
		g_nAttributeRespawnDelayedLastHitTick = g_game.nPlayTick;
		break;
	case k_nAttributeRespawn:
		g_bRespawnCollisionPolygonHit = true;
		return false;
	case k_nAttributeInvisibleWall:
		if (g_eCurrentWorld == 0 && !(Achievement_GetProgress(eAchievementInvisibleWall) > 1.0f) && !g_bRewind)
			Achievement_Achieved(eAchievementInvisibleWall, 1.0f);
		break;
	default:
		break;
	}

	g_nCollidedAttributes |= nAttributes;
	g_pbCollided[k] = true;
	if (k == k_nBoardPartRays)
		return true;

	const float u = n.Dot(Y);
	// Top means within about 40 degrees of the up axis, bottom beyond 110. A side hit with u near
	// 0 enters neither and reaches only the general record below. The recorded bit keeps the word
	// nonzero even for a surface without attributes, which tests such as KickBottom rely on.
	if (u > k_fFacing)
		g_pnCollidedTop[k] |= nAttributes | k_nCollidedRecorded;
	else if (u < k_fBottomFacing)
	{
		// A plain sum, not a unit vector; KickDrag normalises it before use.
		g_pv3CollidedBottomAccumulatedNormals[k] += n;
		g_pnCollidedBottom[k] |= nAttributes | k_nCollidedRecorded;
		if (k == k_nBoardPartDeck)
			g_bBottomOfBoardCollision = true;
	}
	g_pnCollided[k] |= nAttributes | k_nCollidedRecorded;
	g_pv3CollidedAccumulatedNormals[k] += n;
	const float z = d.Dot(Z);
	if (z > g_fCollisionZPositionMax)
		g_fCollisionZPositionMax = z;
	if (z < g_fCollisionZPositionMin)
		g_fCollisionZPositionMin = z;
	if (k == k_nBoardPartDeck && u < -k_fFacing)
		g_bBottomOfBoardCollision = true;
	return true;
}
