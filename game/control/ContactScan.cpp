/*
 * Walks the board's contacts once and sums up how hard, on what and how it touches.
 * ContactScan_Scan resets and refreshes g_v3MostUpFacingNormal, adds up impulses and keeps the
 * material of the hardest one; contacts along which the board slides also go through
 * ContactScan_AddToBuckets into afScrape.
 */
#include "game/control/ContactScan.h"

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
	return (nPart | 1) == 3 || (nPart | 1) == 5;
}

// A contact slides when the board moves mostly along it: (v . n)^2 below this share of |v|^2.
constexpr float k_fSlidingShare = 0.2f;
// The deck on hard ground faces up beyond this and scrapes with its own loop.
constexpr float k_fDeckFacingUp = 0.77f;


}

bool ContactScan_Scan(ContactScanResult* pResult)
{
	g_v3MostUpFacingNormal = VL::Vec3(0.0f, -1.0f, 0.0f);
	ContactScanResult result;
	const VL::DynamicObjectSkateboard* pBody = g_pDynamicObjectSkateboard;
	if (!pBody)
	{
		if (pResult)
			*pResult = result;
		return false;
	}
	const VL::Vec3& v = pBody->v3Velocity;
	const float fSpeedSquared = v.Dot(v);
	const VL::Vec3& v3Up = pBody->frame.m33Rotation.row[1];
	float fLargest = -1.0f;
	for (const VL::DynamicObjectPairLink* pLink = pBody->pPairList; pLink; pLink = pLink->pNext)
	{
		const VL::DynamicObjectPair* pPair = pLink->pPair;
		if (!pPair)
			continue;
		for (const VL::Collision* pHead = pPair->pCollisionList; pHead; pHead = pHead->pNext)
			for (const VL::Collision* pContact = pHead; pContact; pContact = pContact->pNextPoint)
			{
				const bool bBoardFirst = pContact->pDynamicObjectA == pBody;
				const VL::Vec3 n = bBoardFirst ? pContact->v3Normal : -pContact->v3Normal;
				// Comes before the wheel test, so wheel contacts count for the normal though not
				// for the impulses.
				if (n.y > g_v3MostUpFacingNormal.y)
					g_v3MostUpFacingNormal = n;
				const VL::CollisionObject* pShape = bBoardFirst ? pContact->pCollisionObjectA : pContact->pCollisionObjectB;
				const int nPart = pShape ? pShape->nUserData : 0;
				if (IsWheelPart(nPart))
					continue;
				const float fImpulse = std::fabs(pContact->fImpulse);
				result.fImpulseSum += fImpulse;
				const uint32_t nMaterial = uint32_t(bBoardFirst ? pContact->nAttributeB : pContact->nAttributeA) & k_nMaterialMask;
				// fLargest starts at -1, so even a first contact of zero impulse sets the
				// material.
				if (fImpulse > fLargest)
				{
					fLargest = fImpulse;
					result.nImpactMaterial = nMaterial;
				}
				const float fAlong = v.Dot(n);
				// A share of 0.2 puts v at least about 63 degrees off the normal's line. A board
				// at rest fails the strict test, so it does not scrape.
				if (fAlong * fAlong < k_fSlidingShare * fSpeedSquared)
					ContactScan_AddToBuckets(result.afScrape, nPart, nMaterial, v3Up.Dot(n), fImpulse);
			}
	}
	if (pResult)
		*pResult = result;
	// False also when only wheels touch, though the result and the normal are still filled.
	return result.fImpulseSum > 0.0f;
}

void ContactScan_AddToBuckets(float (&afScrape)[k_nContactScrapeBuckets], int nPart, uint32_t nMaterial, float fUpDot, float fImpulse)
{
	// Matches parts 6 and 7; on materials other than these two they add nothing.
	if ((nPart | 1) == 7)
	{
		if (nMaterial == 0)
			afScrape[0] += fImpulse;
		else if (nMaterial == k_nMaterialHard)
			afScrape[1] += fImpulse;
		return;
	}
	switch (nMaterial)
	{
	case 0:
		afScrape[2] += fImpulse;
		break;
	case k_nMaterialHard:
		afScrape[fUpDot > k_fDeckFacingUp ? 3 : 4] += fImpulse;
		break;
	case k_nMaterialWood:
		afScrape[5] += fImpulse;
		break;
	case k_nMaterialGrass:
	case k_nMaterialGrassToo:
		afScrape[6] += fImpulse;
		break;
	default:
		// An unlisted material counts in full in both buckets, so the scrape sum can exceed the
		// impulse sum.
		afScrape[2] += fImpulse;
		afScrape[5] += fImpulse;
		break;
	}
}

