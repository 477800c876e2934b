#pragma once

#include "online/VlServer.h"

struct VlServerFriend_;

#include <cstdint>

// The catalogue of requests to the game's server: one function per request, which checks the
// request's condition, builds its body in the catalogue's key order and posts it into its slot.
// Each returns whether the request was started. Nobody else formats a body.

// The pending asset-info request (slot 31), reported to its callback by the reply reader.
using VlServerAssetInfoFn = void (*)(int nId, const char* szName, int nVersion, const char* szFile, bool bOk,
	void* pUser);
struct VlServerAssetInfoData
{
	char szAssetName[64] = {};
	VlServerAssetInfoFn pfnCallback = nullptr;
	void* pUser = nullptr;
};
extern VlServerAssetInfoData g_vlServerAssetInfoData;
// The callback VlServer_GetAssetInfo stores (null: the reply calls nothing).
extern VlServerAssetInfoFn g_pfnVlServerAssetInfoCallback;

// The binary head before the replay may not pass this many bytes.
constexpr size_t k_nVlServerBinaryHeadLimit = 1024;

// Slot 1, binary: nothing without a leaderboard id, with bPost false or while logged out;
// nNoTrack bit 0 sends it fire-and-forget.
bool VlServer_PostHighScoreForLevel(const char* szLeaderboardId, int nScore, int nLevelId, int nMode,
	const void* pReplay, int nReplayLength, bool bPost, int nNoTrack);

// Slot 2.
bool VlServer_PostLogin();
bool VlServer_PostAddUser();
bool VlServer_PostAddUserWithFacebook(const char* szAccessToken);
// Slot 3, logged in.
bool VlServer_PostGetChallenges();
// Slot 5, logged in.
bool VlServer_PostGetChallenge(int64_t nChallengeId);
// Slot 6, logged in; a request in progress is cancelled first. The token is sent only for a
// social-network login; a level id of -1 is left out. Periods: 0 all time, 1 month, 2 week, 3 today.
bool VlServer_PostGetLeaderboardData(const char* szBoard, int nLevelId, int nMode, int nPeriod,
	const char* szAccessToken);
// Slot 4, binary, logged in: a challenge's compressed run (nReplayLength bytes) to the addressees,
// whose display names are not sent. Nothing when the head before the run would pass the limit.
bool VlServer_PostSendChallenge(const VlServerFriend_* pFriends, int nCount, int nPark, const void* pReplay,
	size_t nReplayLength);
// Slot 7, logged in; always with unlimited attempts.
bool VlServer_SendChallengeResult(int64_t nChallengeId, int nResult);
// Slot 8, logged in; a request in progress is cancelled first.
bool VlServer_PostGetLeaderboardUserData(const char* szBoard, int nScoreId);
// Keeps the name (at most 255 characters) in every case; slot 12 only while logged in.
bool VlServer_SetDisplayName(const char* szName);
// Slot 12, whatever the login.
bool VlServer_PostAttachFacebookAccount(const char* szAccessToken);
// Slot 13: the status flags become {0, 1} first; not while a request is in progress.
bool VlServer_PostGetServerStatus();
// Slot 14.
bool VlServer_PostGetFacebookUserInfo(const char* szAccessToken);
bool VlServer_PostGetUserInfo(int64_t nUserId);
// Slot 15: the first-login account, whose body begins with "&".
bool VlServer_PostFirstLoginAddUser();
// Slot 21, logged in.
bool VlServer_PostCanPostHighScore(int nLevelId, int nMode, const char* szBoard, int nScore);
// Slot 23.
bool VlServer_PostGetNews(int nSkipId);
// Slot 25.
bool VlServer_PostSessionTimes(int nSessionCount, int nSessionTime, const char* szDate);
// Slot 26; a request in progress is cancelled first.
bool VlServer_PostGetAllGifts();
// Slot 27.
bool VlServer_PostVideoViewed(const char* szVideoId);
// Slot 30.
bool VlServer_PostChangeFacebook(const char* szAccessToken);
// Slot 31: false while in progress; else the record takes the asset name "signage_texture", the
// stored callback and a null user pointer.
bool VlServer_GetAssetInfo();
// Slot 32.
bool VlServer_PostGetVideoChallenges(int nLevel);
// Fire-and-forget, logged in only, once per local day, month and user id for the run.
bool VlServer_PostDau();
// Fire-and-forget acknowledgement of one gift.
bool VlServer_PostRevokeGift(const char* szResponse, int nGiftId, int nGlobal);

// Forgets the last daily ping, so the next one goes out (start-up of a run; tests).
void VlServer_ResetDailyPing();
