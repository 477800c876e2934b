#include "online/VlServerPostCompleteCallback.h"

#include "game/frame/Game.h"
#include "game/park/WorldOverlay.h"
#include "online/UserAccounts.h"
#include "online/VlServerReplies.h"
#include "world/WorldInfo.h"
#include "ui/PackedImageCoords.h"
#include "ui/PackedImageCoords.inc"

#include <cstring>

namespace
{

// The brands a challenge's tag may name; any other tag gets the plain marker.
const PackedImageCoords& MarkerIcon(const char* szTag)
{
	if (std::strcmp(szTag, "sc") == 0)
		return g_packedImageCoords_santaCruz;
	if (std::strcmp(szTag, "sls") == 0)
		return g_packedImageCoords_sls_shield;
	return g_packedImageCoords_tag;
}

}   // namespace

void VlServerPostCompleteCallback(VlServerPostType eType, VlServerPostState eState, void*)
{
	// The first-login screen's new account is remembered before anything else can happen: a game
	// that ends before its player continues offers this account at its next start instead of
	// having the server make another.
	if (eType == eVlServerPost_AddUser && eState == eVlServerPostState_Done)
	{
		UserAccount_WriteNewUser();
		return;
	}
	WorldOverlay* pOverlay = g_game.pWorldOverlay;
	if (eType != eVlServerPost_GetVideoChallenges || eState != eVlServerPostState_Done || pOverlay == nullptr)
		return;
	VideoChallengeList& list = g_videoChallengeList;
	const int nCount = list.nCount < k_nVideoChallengesMax ? list.nCount : k_nVideoChallengesMax;
	for (int i = 0; i < nCount; ++i)
	{
		VideoChallengeItem& item = list.items[i];
		if (item.nPark != g_eCurrentWorld)
			continue;
		pOverlay->AddElement(VL::Vec3(item.fX, item.fY, item.fZ), item.fAngle, WString(item.szTitle),
			WorldOverlay::eElementVideo, &item, MarkerIcon(item.szTag));
	}
}
