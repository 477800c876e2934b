/*
 * Walks the board's contacts to find the most up-facing normal and to tell whether a part other
 * than a wheel was pushed. The normal is left in a global, while the push is the return value.
 * Both come from one pass over the board's pair list.
 */
#include "game/ContactScan.h"

#include <cmath>

#include "board/DynamicObjectSkateboard.h"
#include "engine/Collision.h"
#include "engine/CollisionObject.h"
#include "engine/DynamicObjectPair.h"

VL::Vec3 g_v3MostUpFacingNormal(0.0f, -1.0f, 0.0f);

namespace
{

// The wheels (board parts 2 to 5) roll on the ground all the time: their contacts push nothing
// worth hearing or counting.
bool IsWheelPart(int nPart)
{
	// Setting the low bit folds 2 and 3 to 3, and 4 and 5 to 5; part 1 stays 1 and part 6 becomes
	// 7, so neither matches.
	return (nPart | 1) == 3 || (nPart | 1) == 5;
}

}

bool ContactScan_Scan()
{
	// Reset before the board test, so that a scan without a board does not leave the previous
	// normal behind.
	g_v3MostUpFacingNormal = VL::Vec3(0.0f, -1.0f, 0.0f);
	const VL::DynamicObjectSkateboard* pBody = g_pDynamicObjectSkateboard;
	if (!pBody)
		return false;
	float fImpulseSum = 0.0f;
	for (const VL::DynamicObjectPairLink* pLink = pBody->pPairList; pLink; pLink = pLink->pNext)
	{
		const VL::DynamicObjectPair* pPair = pLink->pPair;
		if (!pPair)
			continue;
		// Collisions are chained by pNext, and the further points of each one by pNextPoint.
		for (const VL::Collision* pHead = pPair->pCollisionList; pHead; pHead = pHead->pNext)
			for (const VL::Collision* pContact = pHead; pContact; pContact = pContact->pNextPoint)
			{
				const bool bBoardFirst = pContact->pDynamicObjectA == pBody;
				const VL::Vec3 n = bBoardFirst ? pContact->v3Normal : -pContact->v3Normal;
				// Done before the wheel test, so wheel contacts count for the normal though not
				// for the impulse.
				if (n.y > g_v3MostUpFacingNormal.y)
					g_v3MostUpFacingNormal = n;
				const VL::CollisionObject* pShape = bBoardFirst ? pContact->pCollisionObjectA : pContact->pCollisionObjectB;
				if (pShape && IsWheelPart(pShape->nUserData))
					continue;
				// Magnitudes are summed so that opposite signs cannot cancel: 3 and -3 add up to
				// 6.
				fImpulseSum += std::fabs(pContact->fImpulse);
			}
	}
	return fImpulseSum > 0.0f;
}
