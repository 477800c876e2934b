/*
 * Turns calls from the game into HTTP posts to the server's scripts. Most requests collect key and
 * value pairs in a FormBody and go through Post; the high score and the sent challenge carry a
 * replay, so they are written as binary with a WireWriter and go through VlServer_PostRaw. The
 * user id, its companion text and the login status are read from shared globals at the moment of
 * the call, so a login must be settled before the requests that depend on it. Progress is followed
 * in g_postStateDataArray, except for the requests posted without a slot.
 */
#include "online/VlServerRequests.h"

#include "online/ChallengeInfo.h"
#include "protocol/FormBody.h"
#include "protocol/WireWriter.h"

#include <cstdint>
#include <cstdio>
#include <ctime>

VlServerAssetInfoData g_vlServerAssetInfoData;
VlServerAssetInfoFn g_pfnVlServerAssetInfoCallback = nullptr;

namespace
{
// The daily ping's last values for this run: day of month, month, user id.
struct DailyPing
{
	// -1 is neither a day of the month (1 to 31) nor a tm_mon (0 to 11), so a fresh record matches
	// no date and the first ping goes out.
	int nDay = -1;
	int nMonth = -1;
	int64_t nUserId = 0;
};
DailyPing s_dailyPing;

// True for the logged-out status alone; any other status passes. VlServer_PostDau is stricter and
// asks for the logged-in status itself.
bool LoggedOut()
{
	return g_eVlServerLoginStatus == eVlServerLogin_LoggedOut;
}

// The enum value is the array index and is not range-checked here.
VlServerPost* Slot(VlServerPostType eType)
{
	return &g_postStateDataArray[eType];
}

bool Post(VlServerPostType eType, const char* szScript, const FormBody& body)
{
	return VlServer_Post(Slot(eType), VlServer_ScriptAddress(szScript), body.Text());
}

// With a null slot the request leaves no state behind for a caller to poll; the return value is
// all it learns.
bool PostForgotten(const char* szScript, const FormBody& body)
{
	return VlServer_Post(nullptr, VlServer_ScriptAddress(szScript), body.Text());
}

// The current login's identity, first in most bodies.
FormBody& AddUser(FormBody& body)
{
	// Returns the same body so that a caller can chain its own keys behind these two. Where the
	// call stands in the chain decides where the pair lands in the body.
	return body.Add("userId", VlServer_nUserId).Add("userSuh", VlServer_szUserShu);
}

const char* OrEmpty(const char* sz)
{
	return sz != nullptr ? sz : "";
}
}   // namespace

bool VlServer_PostHighScoreForLevel(const char* szLeaderboardId, int nScore, int nLevelId, int nMode,
	const void* pReplay, int nReplayLength, bool bPost, int nNoTrack)
{
	// These refusals come before any slot is touched, so the state of an earlier post stays
	// readable. A null replay is accepted only with a length of 0.
	if (szLeaderboardId == nullptr || !bPost || LoggedOut() || nReplayLength < 0 ||
		(nReplayLength > 0 && pReplay == nullptr))
	{
		return false;
	}
	WireWriter writer;
	// The replay is by far the largest part: room for all of it at once, then the body is handed
	// over, so its bytes are copied once on their way to the transport.
	writer.Reserve(k_nVlServerBinaryHeadLimit + static_cast<size_t>(nReplayLength));
	// The head has no keys, so the order and type of these writes are the format itself: moving,
	// adding or dropping one shifts everything behind it.
	writer.WriteI32(1001);
	writer.WriteI32(VlServer_nGameId);
	writer.WriteI32(nLevelId);
	writer.WriteI32(nMode);
	writer.WriteText(std::to_string(VlServer_nUserId));
	writer.WriteText(VlServer_szUserShu);
	writer.WriteText(szLeaderboardId);
	writer.WriteI32(nScore);
	writer.WriteI32(0);
	writer.WriteI32(nReplayLength);
	// Measured before the replay is appended, so the limit covers the head alone: a head of
	// exactly 1024 bytes still passes.
	if (writer.Size() > k_nVlServerBinaryHeadLimit)
	{
		// A tracked post that is too long shows up as failed to whoever polls the slot. A slot in
		// progress is left alone because its state belongs to the request already running, and an
		// untracked post never reports there.
		if ((nNoTrack & 1) == 0 && Slot(eVlServerPost_PostHighScore)->eState != eVlServerPostState_InProgress)
		{
			Slot(eVlServerPost_PostHighScore)->eState = eVlServerPostState_Failed;
		}
		return false;
	}
	writer.WriteBytes(pReplay, static_cast<size_t>(nReplayLength));
	// The move empties the writer, so this has to be its last use. Only bit 0 of nNoTrack counts:
	// 3 is passed on as 1, and 2 as 0.
	return VlServer_PostRaw(eVlServerPost_PostHighScore, VlServer_ScriptAddress("postHighScore.php"),
		std::move(writer.Bytes()), nNoTrack & 1);
}

bool VlServer_PostLogin()
{
	// No login check here or in the two account requests below. All three use the login slot, so
	// they share one state.
	FormBody body;
	AddUser(body).Add("gameId", VlServer_nGameId);
	return Post(eVlServerPost_Login, "login.php", body);
}

bool VlServer_PostAddUser()
{
	FormBody body;
	body.Add("gameId", VlServer_nGameId);
	return Post(eVlServerPost_Login, "addUser.php", body);
}

bool VlServer_PostAddUserWithFacebook(const char* szAccessToken)
{
	FormBody body;
	body.Add("facebookAT", OrEmpty(szAccessToken)).Add("gameId", VlServer_nGameId);
	return Post(eVlServerPost_Login, "addUser.php", body);
}

bool VlServer_PostGetChallenges()
{
	if (LoggedOut())
	{
		return false;
	}
	FormBody body;
	// Asks for 15 challenges, within the 30 items a ChallengeMailBox has room for.
	AddUser(body).Add("maxNumChallenges", 15).Add("gameId", VlServer_nGameId);
	return Post(eVlServerPost_GetChallenges, "getChallenges.php", body);
}

bool VlServer_PostGetChallenge(int64_t nChallengeId)
{
	if (LoggedOut())
	{
		return false;
	}
	FormBody body;
	AddUser(body).Add("challengeId", nChallengeId).Add("gameId", VlServer_nGameId);
	return Post(eVlServerPost_GetChallenge, "getChallenge.php", body);
}

bool VlServer_PostGetLeaderboardData(const char* szBoard, int nLevelId, int nMode, int nPeriod,
	const char* szAccessToken)
{
	if (LoggedOut())
	{
		return false;
	}
	// Cancelled only after the login check, so a refused call does not disturb a request already
	// running.
	VlServer_CancelPost(Slot(eVlServerPost_GetLeaderboardData));
	FormBody body;
	// The two counts of 10 match k_nLeaderboardListMax, the size of the top and friends arrays in
	// LeaderboardData; change them together.
	AddUser(body)
		.Add("leaderboard", OrEmpty(szBoard))
		.Add("topCount", 10)
		.Add("friendCount", 10)
		.Add("neighborCount", 1)
		.Add("gameId", VlServer_nGameId);
	// Without a usable token the key is left out altogether instead of being sent empty.
	if (g_eVlServerLoginType == eVlServerLoginType_Social && szAccessToken != nullptr && szAccessToken[0] != '\0')
	{
		body.Add("facebookAT", szAccessToken);
	}
	if (nLevelId != -1)
	{
		body.Add("levelId", nLevelId);
	}
	body.Add("mode", nMode).Add("timeperiod", nPeriod);
	return Post(eVlServerPost_GetLeaderboardData, "getLeaderboardData.php", body);
}

bool VlServer_PostSendChallenge(const VlServerFriend_* pFriends, int nCount, int nPark, const void* pReplay,
	size_t nReplayLength)
{
	// The upper bound is there because the length travels as a signed 32-bit number; a larger one
	// would turn negative in the cast below. An empty list of addressees is accepted, even with a
	// null pointer.
	if (LoggedOut() || nCount < 0 || (nCount > 0 && pFriends == nullptr) || pReplay == nullptr ||
		nReplayLength == 0 || nReplayLength > size_t(INT32_MAX))
	{
		return false;
	}
	WireWriter writer;
	writer.Reserve(k_nVlServerBinaryHeadLimit + nReplayLength);
	writer.WriteI32(1000);
	writer.WriteI32(VlServer_nGameId);
	writer.WriteText(std::to_string(VlServer_nUserId));
	writer.WriteText(VlServer_szUserShu);
	writer.WriteText("Ten Second Challenge");
	writer.WriteText("Try to beat this!");
	writer.WriteI32(nCount);
	for (int i = 0; i < nCount; i++)
	{
		writer.WriteI32(pFriends[i].nSocial);
		writer.WriteText(OrEmpty(pFriends[i].szId));
		// Checked as the head grows, so a long list of long ids stops early.
		if (writer.Size() > k_nVlServerBinaryHeadLimit)
		{
			return false;
		}
	}
	writer.WriteI32(nPark);
	writer.WriteI32(static_cast<int32_t>(nReplayLength));
	// The check in the loop has not seen the park and the length, nor does it run for an empty
	// list. With 1020 bytes after the last addressee the loop is content, but the two numbers add
	// 8, and the 1028 bytes are refused here. Unlike the high score, a refusal leaves the slot's
	// state as it was.
	if (writer.Size() > k_nVlServerBinaryHeadLimit)
	{
		return false;
	}
	writer.WriteBytes(pReplay, nReplayLength);
	return VlServer_PostRaw(eVlServerPost_SendChallenge, VlServer_ScriptAddress("sendChallenge.php"),
		std::move(writer.Bytes()), 0);
}

bool VlServer_SendChallengeResult(int64_t nChallengeId, int nResult)
{
	if (LoggedOut())
	{
		return false;
	}
	FormBody body;
	AddUser(body)
		.Add("challengeId", nChallengeId)
		.Add("challengeResult", nResult)
		.Add("gameId", VlServer_nGameId)
		.Add("unlimitedAttempts", 1);
	return Post(eVlServerPost_SetChallengeResult, "setChallengeResult.php", body);
}

bool VlServer_PostGetLeaderboardUserData(const char* szBoard, int nScoreId)
{
	if (LoggedOut())
	{
		return false;
	}
	VlServer_CancelPost(Slot(eVlServerPost_GetLeaderboardUserData));
	FormBody body;
	// The score id picks the replay, so this body carries no user identity although the call needs
	// a login.
	body.Add("leaderboard", OrEmpty(szBoard)).Add("gameId", VlServer_nGameId).Add("scoreId", nScoreId);
	return Post(eVlServerPost_GetLeaderboardUserData, "getLeaderboardUserData.php", body);
}

bool VlServer_SetDisplayName(const char* szName)
{
	// Stored ahead of the login check, so a name chosen while logged out is kept although the
	// function returns false.
	VlServer_CopyText(VlServer_szDisplayName, szName);
	if (LoggedOut())
	{
		return false;
	}
	// The server gets the name as asked for and decides itself what it keeps.
	FormBody body;
	AddUser(body).Add("gameId", VlServer_nGameId).Add("displayName", OrEmpty(szName));
	return Post(eVlServerPost_UpdateUser, "updateUser.php", body);
}

bool VlServer_PostAttachFacebookAccount(const char* szAccessToken)
{
	// Goes to the same script and slot as VlServer_SetDisplayName; the key facebookAT in place of
	// displayName is what sets the two apart.
	FormBody body;
	AddUser(body).Add("gameId", VlServer_nGameId).Add("facebookAT", OrEmpty(szAccessToken));
	return Post(eVlServerPost_UpdateUser, "updateUser.php", body);
}

bool VlServer_PostGetServerStatus()
{
	// Has to come before the flags are reset, or a second call would wipe the status the running
	// request is about to fill.
	if (Slot(eVlServerPost_GetServerStatus)->eState == eVlServerPostState_InProgress)
	{
		return false;
	}
	g_vlServerStatus.bAvailable = 0;
	g_vlServerStatus.bPending = 1;
	return Post(eVlServerPost_GetServerStatus, "getServerStatus.php", FormBody());
}

bool VlServer_PostGetFacebookUserInfo(const char* szAccessToken)
{
	FormBody body;
	body.Add("facebookAT", OrEmpty(szAccessToken)).Add("gameId", VlServer_nGameId);
	return Post(eVlServerPost_GetUserInfo, "getUserInfo.php", body);
}

bool VlServer_PostGetUserInfo(int64_t nUserId)
{
	// Shares slot and script with the Facebook lookup above; the body names the user by id instead
	// of by token.
	FormBody body;
	body.Add("userId", nUserId).Add("gameId", VlServer_nGameId);
	return Post(eVlServerPost_GetUserInfo, "getUserInfo.php", body);
}

bool VlServer_PostFirstLoginAddUser()
{
	// The same script as VlServer_PostAddUser but a slot of its own, so its outcome is not mixed
	// with the login slot's state.
	FormBody body;
	body.Add("gameId", VlServer_nGameId);
	// The server has always been sent this body with a leading separator.
	return VlServer_Post(Slot(eVlServerPost_AddUser), VlServer_ScriptAddress("addUser.php"), "&" + body.Text());
}

bool VlServer_PostCanPostHighScore(int nLevelId, int nMode, const char* szBoard, int nScore)
{
	if (LoggedOut())
	{
		return false;
	}
	FormBody body;
	body.Add("gameId", VlServer_nGameId).Add("levelId", nLevelId).Add("mode", nMode);
	AddUser(body).Add("leaderboard", OrEmpty(szBoard)).Add("score", nScore);
	return Post(eVlServerPost_CanPostHighScore, "canPostHighScore.php", body);
}

bool VlServer_PostGetNews(int nSkipId)
{
	FormBody body;
	// maxNews equals k_nNewsMax, the number of items a NewsBox can hold.
	AddUser(body).Add("gameId", VlServer_nGameId).Add("maxNews", 5).Add("skipId", nSkipId).Add("platformId", 0);
	return Post(eVlServerPost_GetNews, "getNews.php", body);
}

bool VlServer_PostSessionTimes(int nSessionCount, int nSessionTime, const char* szDate)
{
	FormBody body;
	// Written out instead of using AddUser, because this request sends the user id without
	// userSuh.
	body.Add("userId", VlServer_nUserId)
		.Add("gameId", VlServer_nGameId)
		.Add("platform", 0)
		.Add("sessionCount", nSessionCount)
		.Add("sessionTime", nSessionTime)
		.Add("date", OrEmpty(szDate));
	return Post(eVlServerPost_PostSessionTimes, "postSessionTimes.php", body);
}

bool VlServer_PostGetAllGifts()
{
	VlServer_CancelPost(Slot(eVlServerPost_GetAllGifts));
	FormBody body;
	body.Add("gameId", VlServer_nGameId).Add("platformId", 0);
	AddUser(body);
	return Post(eVlServerPost_GetAllGifts, "getAllGifts.php", body);
}

bool VlServer_PostVideoViewed(const char* szVideoId)
{
	FormBody body;
	body.Add("gameId", VlServer_nGameId).Add("platformId", 0);
	AddUser(body).Add("videoId", OrEmpty(szVideoId));
	return Post(eVlServerPost_VideoViewed, "videoViewed.php", body);
}

bool VlServer_PostChangeFacebook(const char* szAccessToken)
{
	FormBody body;
	body.Add("facebookAT", OrEmpty(szAccessToken)).Add("gameId", VlServer_nGameId);
	AddUser(body).Add("platform", 0);
	return Post(eVlServerPost_ChangeFacebook, "changeFacebook.php", body);
}

bool VlServer_GetAssetInfo()
{
	// While a request runs, the record still belongs to it: its reply is reported through the
	// callback stored there. Refusing first keeps that record whole.
	if (Slot(eVlServerPost_GetAssetInfo)->eState == eVlServerPostState_InProgress)
	{
		return false;
	}
	g_vlServerAssetInfoData = VlServerAssetInfoData();
	std::snprintf(g_vlServerAssetInfoData.szAssetName, sizeof(g_vlServerAssetInfoData.szAssetName), "%s",
		"signage_texture");
	// Copied when the request starts, so a callback installed later applies from the next request
	// on.
	g_vlServerAssetInfoData.pfnCallback = g_pfnVlServerAssetInfoCallback;
	g_vlServerAssetInfoData.pUser = nullptr;
	FormBody body;
	body.Add("gameId", VlServer_nGameId).Add("platformId", 0);
	AddUser(body).Add("asset", g_vlServerAssetInfoData.szAssetName);
	return Post(eVlServerPost_GetAssetInfo, "getAssetInfo.php", body);
}

bool VlServer_PostGetVideoChallenges(int nLevel)
{
	FormBody body;
	body.Add("gameId", VlServer_nGameId).Add("level", nLevel).Add("platformId", 0);
	return Post(eVlServerPost_GetVideoChallenges, "getVideoChallenges.php", body);
}

bool VlServer_PostDau()
{
	if (g_eVlServerLoginStatus != eVlServerLogin_LoggedIn)
	{
		return false;
	}
	// The day is the device's local one, so the ping becomes due again at local midnight. If the
	// time cannot be converted, nothing is sent or recorded.
	const time_t nNow = time(nullptr);
	struct tm local;
	if (localtime_r(&nNow, &local) == nullptr)
	{
		return false;
	}
	// After a ping for user 7 on 5 March (day 5, month 2, as tm_mon counts from 0), another call
	// that day stops here; on 6 March, or as user 8, it goes on.
	if (local.tm_mday == s_dailyPing.nDay && local.tm_mon == s_dailyPing.nMonth &&
		VlServer_nUserId == s_dailyPing.nUserId)
	{
		return false;
	}
	// Recorded before the post and whatever its outcome, so a ping that fails to start is not
	// repeated at the next call.
	s_dailyPing = {local.tm_mday, local.tm_mon, VlServer_nUserId};
	FormBody body;
	body.Add("userId", VlServer_nUserId).Add("gameId", VlServer_nGameId).Add("platform", 0);
	return PostForgotten("dau.php", body);
}

bool VlServer_PostRevokeGift(const char* szResponse, int nGiftId, int nGlobal)
{
	FormBody body;
	body.Add("gameId", VlServer_nGameId).Add("platformId", 0);
	AddUser(body).Add("response", OrEmpty(szResponse)).Add("giftId", nGiftId).Add("global", nGlobal);
	return PostForgotten("revokeGift.php", body);
}

void VlServer_ResetDailyPing()
{
	s_dailyPing = DailyPing();
}
