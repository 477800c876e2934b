// Every reply type of the game's server through the client's reply reader (the JSON key finder
// included). The first byte picks the type; the rest is the reply as it arrived. A fetched challenge
// is decoded into the game's replay rings, which are made once as the game makes them at start-up:
// without them the decoder refuses every block before reading it.
#include "game/replay/Replay.h"
#include "online/VlServerReplies.h"
#include "online/VlServerRequests.h"

#include <cstring>
#include <vector>

namespace
{
const VlServerPostType k_aTypes[] = {eVlServerPost_PostHighScore, eVlServerPost_Login, eVlServerPost_GetChallenges,
	eVlServerPost_SendChallenge, eVlServerPost_GetChallenge, eVlServerPost_GetLeaderboardData,
	eVlServerPost_SetChallengeResult, eVlServerPost_GetLeaderboardUserData, eVlServerPost_UpdateUser,
	eVlServerPost_GetServerStatus, eVlServerPost_GetUserInfo, eVlServerPost_AddUser, eVlServerPost_CanPostHighScore,
	eVlServerPost_GetNews, eVlServerPost_PostSessionTimes, eVlServerPost_GetAllGifts, eVlServerPost_VideoViewed,
	eVlServerPost_ChangeFacebook, eVlServerPost_GetAssetInfo, eVlServerPost_GetVideoChallenges};
constexpr size_t k_nTypes = sizeof(k_aTypes) / sizeof(k_aTypes[0]);

void AssetInfo(int, const char* szName, int, const char* szFile, bool, void*)
{
	// Both texts must be readable and terminated.
	volatile size_t n = std::strlen(szName) + std::strlen(szFile);
	(void)n;
}
}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
	static const bool s_bBuffers = Replay_InitialiseBuffers();
	if (nSize == 0 || !s_bBuffers)
		return 0;
	const VlServerPostType eType = k_aTypes[pData[0] % k_nTypes];
	g_vlServerAssetInfoData.pfnCallback = AssetInfo;
	// The client's copy: exactly the reply and its zero, so any read past it is caught.
	std::vector<uint8_t> copy(pData + 1, pData + nSize);
	copy.push_back(0);
	VlServer_ProcessReceivedData(eType, copy.data(), static_cast<int>(nSize - 1));
	return 0;
}
