/*
 * Turns a finished server reply into game records. VlServer_ProcessReceivedData hands the reply to
 * Read, which picks a reader by request type; the reader's true or false becomes the slot state
 * that the post-complete callback hears. Account, status and score-check replies are JSON looked
 * up by key. Mail, leaderboard, news, gift, asset and video replies are binary and read strictly
 * in order through a WireReader, so a field left out or moved shifts everything after it. Results
 * land in the globals below.
 */
#include "online/VlServerReplies.h"

#include "board/BoardContactRecords.h"
#include "game/frame/Game.h"
#include "game/replay/Replay.h"
#include "game/replay/ReplayCompressed.h"
#include "online/ChallengeInfo.h"
#include "online/JsonExtract.h"
#include "online/StorageDownloads.h"
#include "online/VlServerRequests.h"
#include "protocol/ReplayBlob.h"
#include "protocol/WireReader.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string_view>

ChallengeMailBox g_challengeMailBox;
LeaderboardData g_leaderboard;
// nIndex picks the slot the next leaderboard reply is written to; ReadLeaderboard sets an index
// out of range to 0.
LeaderboardCache g_leaderboardCache;
std::vector<uint8_t> g_leaderboardUserData;
RequestedUserInfo g_requestedUserInfo;
NewsBox g_newsBox;
bool g_bCheckNews = false;
GiftList g_vlServerGiftList;
bool s_bCheckingForGifts = false;
VideoChallengeList g_videoChallengeList;
HighScoreCheck g_highScoreCheck;
int32_t g_nVlServerUserUpdateStatus = -1;

namespace
{
constexpr int32_t k_nReplyMagic = 1000;
constexpr int32_t k_nCredentialMinimum = 2;   // the stored-account loader drops shorter ones

template <size_t N>
void CopyText(char (&szField)[N], size_t nMaxCharacters, std::string_view sText)
{
	VlServer_CopyServerText(szField, N, nMaxCharacters, sText.data(), sText.size());
}

template <size_t N>
void CopyText(char (&szField)[N], std::string_view sText)
{
	CopyText(szField, N - 1, sText);
}

// A string_view built from a null pointer is undefined, so a text without a value counts as empty.
std::string_view Value(const JsonItem& item)
{
	return item.szValue != nullptr ? std::string_view(item.szValue) : std::string_view();
}

// Asked before a 64-bit JSON number is cast: 4294967297 would otherwise turn into 1.
bool FitsI32(int64_t n)
{
	return n >= INT32_MIN && n <= INT32_MAX;
}

// JSON replies: the reply read as text against a table of keys.
bool Extract(JsonItem* pItems, int nCount, uint8_t* pReply)
{
	// No length goes along, so the reply has to carry its own text end. A result of 0 means
	// success.
	return JsonExtract(pItems, nCount, reinterpret_cast<char*>(pReply)) == 0;
}

// The login and both account creations: id, credential and name from the reply.
bool ReadAccount(uint8_t* pReply)
{
	// In these tables the second field is 0 for a value read as a number and 1 for one read as
	// text.
	JsonItem items[] = {
		{"userId", 0, 0, nullptr, 0},
		{"userSuh", 1, 0, nullptr, 0},
		{"displayName", 1, 0, nullptr, 0},
		{"newUser", 0, 0, nullptr, 0},
	};
	// The checks come before the first write, so a refused reply leaves the current id, credential
	// and name as they were. An id of 0 or below refuses it, and so does a credential of one
	// character.
	if (!Extract(items, 4, pReply) || items[0].nValue <= 0 ||
		Value(items[1]).size() < static_cast<size_t>(k_nCredentialMinimum))
	{
		return false;
	}
	VlServer_nUserId = items[0].nValue;
	CopyText(VlServer_szUserShu, Value(items[1]));
	CopyText(VlServer_szDisplayName, Value(items[2]));
	return true;
}

// Settles the login either way. The status is set before the callback runs, so the callback sees
// the outcome, and nothing it changes is overwritten here afterwards.
bool ReadLogin(uint8_t* pReply)
{
	if (!ReadAccount(pReply))
	{
		g_eVlServerLoginStatus = eVlServerLogin_Failed;
		if (g_pfnServerLoginFailCallback != nullptr)
		{
			g_pfnServerLoginFailCallback();
		}
		return false;
	}
	g_eVlServerLoginStatus = eVlServerLogin_LoggedIn;
	if (g_pfnServerAccountChangeCallback != nullptr)
	{
		g_pfnServerAccountChangeCallback();
	}
	return true;
}

// Keeps the new account's id, credential and name but leaves the player logged out with no login
// type, and calls neither login callback. The post-complete callback then has the new account
// written.
bool ReadFirstLoginAccount(uint8_t* pReply)
{
	if (!ReadAccount(pReply))
	{
		return false;
	}
	g_eVlServerLoginStatus = eVlServerLogin_LoggedOut;
	g_eVlServerLoginType = eVlServerLoginType_None;
	return true;
}

bool ReadUpdateUser(uint8_t* pReply)
{
	JsonItem items[] = {
		{"userId", 0, 0, nullptr, 0},
		{"displayName", 1, 0, nullptr, 0},
		{"hasFacebook", 0, 0, nullptr, 0},
		{"hasTwitter", 0, 0, nullptr, 0},
		{"errors", 0, 0, nullptr, 0},
	};
	if (!Extract(items, 5, pReply) || !FitsI32(items[4].nValue))
	{
		g_nVlServerUserUpdateStatus = -1;
		return false;
	}
	// A reply about another user, such as one asked for before an account change, must not rename
	// the current player.
	if (items[0].nValue == VlServer_nUserId)
	{
		char szName[256];
		CopyText(szName, Value(items[1]));
		if (std::strcmp(szName, VlServer_szDisplayName) != 0)
		{
			std::memcpy(VlServer_szDisplayName, szName, sizeof(szName));
		}
	}
	// Any errors value that fits still ends the slot as done, so whoever waits has to look at this
	// number too; -1 is also what an unreadable reply leaves.
	g_nVlServerUserUpdateStatus = static_cast<int32_t>(items[4].nValue);
	return true;
}

bool ReadServerStatus(uint8_t* pReply)
{
	JsonItem items[] = {{"exists", 0, 0, nullptr, 0}};
	// Cleared before parsing, so an unreadable reply leaves the server neither available nor
	// pending.
	g_vlServerStatus = VlServerStatus();
	if (!Extract(items, 1, pReply))
	{
		return false;
	}
	g_vlServerStatus.bAvailable = items[0].nValue == 1 ? 1 : 0;
	return true;
}

bool ReadUserInfo(uint8_t* pReply)
{
	g_requestedUserInfo = RequestedUserInfo();
	JsonItem items[] = {
		{"userId", 0, 0, nullptr, 0},
		{"exists", 0, 0, nullptr, 0},
		{"displayName", 1, 0, nullptr, 0},
	};
	if (!Extract(items, 3, pReply))
	{
		return false;
	}
	g_requestedUserInfo.nUserId = items[0].nValue;
	g_requestedUserInfo.bExists = items[1].nValue == 1 ? 1 : 0;
	CopyText(g_requestedUserInfo.szDisplayName, Value(items[2]));
	return true;
}

// "%d-%d-%d %d:%d:%d" with every field present and in range, as a local calendar time.
bool ReadDate(const char* szDate, time_t* pTime)
{
	int nYear;
	int nMonth;
	int nDay;
	int nHour;
	int nMinute;
	int nSecond;
	if (std::sscanf(szDate, "%d-%d-%d %d:%d:%d", &nYear, &nMonth, &nDay, &nHour, &nMinute, &nSecond) != 6 ||
		nMonth < 1 || nMonth > 12 || nDay < 1 || nDay > 31 || nHour < 0 || nHour > 23 || nMinute < 0 ||
		nMinute > 59 || nSecond < 0 || nSecond > 59 || nYear < 1900 || nYear > 9999)
	{
		return false;
	}
	// Years count from 1900 and months from 0: 2012-03-05 becomes 112, 2 and 5. The zeroed
	// daylight-saving field makes mktime take each date as standard time.
	struct tm calendar = {};
	calendar.tm_year = nYear - 1900;
	calendar.tm_mon = nMonth - 1;
	calendar.tm_mday = nDay;
	calendar.tm_hour = nHour;
	calendar.tm_min = nMinute;
	calendar.tm_sec = nSecond;
	*pTime = mktime(&calendar);
	return *pTime != static_cast<time_t>(-1);
}

bool ReadCanPostHighScore(uint8_t* pReply)
{
	JsonItem items[] = {
		{"canUpdate", 0, 0, nullptr, 0},
		{"lastPostDate", 1, 0, nullptr, 0},
		{"currentDate", 1, 0, nullptr, 0},
		{"topScore", 0, 0, nullptr, 0},
		{"todayScore", 0, 0, nullptr, 0},
		{"levelId", 0, 0, nullptr, 0},
	};
	time_t nLast = 0;
	time_t nCurrent = 0;
	if (!Extract(items, 6, pReply) || !FitsI32(items[4].nValue) || !FitsI32(items[5].nValue) ||
		!ReadDate(items[1].szValue, &nLast) || !ReadDate(items[2].szValue, &nCurrent))
	{
		g_highScoreCheck = HighScoreCheck();
		return false;
	}
	// Full 24-hour spans between the two dates of the reply, the fraction cut off. From 23:00 to
	// 01:00 the next day is 7200 seconds, about 0.08, so 0 and the score below is kept; 30 hours
	// is 1.25, so 1 and the score becomes 0.
	const int64_t nDays = static_cast<int64_t>(difftime(nCurrent, nLast) * (1.0 / 86400.0));
	g_highScoreCheck.bCanUpdate = items[0].nValue == 1;
	g_highScoreCheck.nTodayScore = nDays > 0 ? 0 : static_cast<int32_t>(items[4].nValue);
	g_highScoreCheck.nLevelId = static_cast<int32_t>(items[5].nValue);
	return true;
}

bool ReadChangeFacebook(uint8_t* pReply)
{
	JsonItem items[] = {{"success", 0, 0, nullptr, 0}};
	return Extract(items, 1, pReply) && items[0].nValue == 1;
}

bool ReadChallengeMail(const uint8_t* pReply, size_t nLength)
{
	// The count stays 0 until the last item has been read, so a reply that fails midway shows an
	// empty box, not half-filled items.
	g_challengeMailBox.nCount = 0;
	WireReader reader(pReply, nLength);
	int32_t nMagic = 0;
	if (!reader.TryReadI32(&nMagic) || nMagic != k_nReplyMagic)
	{
		return false;
	}
	g_challengeMailBox.nWord1 = reader.ReadI32();
	g_challengeMailBox.nWord2 = reader.ReadI32();
	int32_t nCount = 0;
	if (!reader.TryReadI32(&nCount) || nCount < 1)
	{
		return true;
	}
	if (nCount > k_nChallengeMailMax)
	{
		return false;
	}
	for (int32_t i = 0; i < nCount; i++)
	{
		ChallengeMailItem& item = g_challengeMailBox.items[i];
		item = ChallengeMailItem();
		item.nDirection = reader.ReadI32();
		// This is the order of the texts in the reply. The array holds only pointers, so the size
		// of 256 passed below has to be true of each field named here.
		char* apszTexts[] = {item.szOtherUserId, item.szOtherUserName, item.szChallengeId, item.szSecondId,
			item.szTitle, item.szMessage, item.szUnread, item.szDate};
		for (char* szField : apszTexts)
		{
			std::string_view sText;
			if (!reader.ReadTerminatedText(&sText))
			{
				g_challengeMailBox.nCount = 0;
				return false;
			}
			VlServer_CopyServerText(szField, 256, 255, sText.data(), sText.size());
		}
		item.nResult = reader.ReadI32();
		item.nPark = reader.ReadI32();
	}
	g_challengeMailBox.nCount = nCount;
	return true;
}

// Counts out of range fail the whole list; an entry cut short keeps those read before it.
enum class ListResult
{
	Good,
	BadCount,
	CutShort,
};

ListResult ReadLeaderboardList(WireReader& reader, int32_t* pCount, LeaderboardEntry* pEntries)
{
	int32_t nCount = 0;
	if (!reader.TryReadI32(&nCount))
	{
		*pCount = 0;
		return ListResult::Good;
	}
	if (nCount < 0 || nCount > k_nLeaderboardListMax)
	{
		return ListResult::BadCount;
	}
	*pCount = 0;
	// The count grows only when an entry is complete: if the third of five breaks off, the first
	// two stay valid.
	for (int32_t i = 0; i < nCount; i++)
	{
		LeaderboardEntry& entry = pEntries[i];
		entry = LeaderboardEntry();
		entry.nRank = reader.ReadI32();
		entry.nScore = reader.ReadI32();
		entry.nScoreId = reader.ReadI32();
		std::string_view sUserId;
		std::string_view sName;
		if (!reader.ReadTerminatedText(&sUserId) || !reader.ReadTerminatedText(&sName))
		{
			return ListResult::CutShort;
		}
		char szUserId[32];
		CopyText(szUserId, sUserId);
		entry.nUserId = JsonExtract_ReadInteger(szUserId);
		CopyText(entry.szDisplayName, sName);
		*pCount = i + 1;
	}
	return ListResult::Good;
}

bool ReadLeaderboard(const uint8_t* pReply, size_t nLength)
{
	if (g_leaderboardCache.nIndex < 0 || g_leaderboardCache.nIndex >= k_nLeaderboardCacheSlots)
	{
		g_leaderboardCache.nIndex = 0;
	}
	LeaderboardCacheSlot& slot = g_leaderboardCache.slots[g_leaderboardCache.nIndex];
	// The time stays 0 when the reply is refused further down, since the slot's data may be partly
	// overwritten by then.
	slot.nTime = 0;
	WireReader reader(pReply, nLength);
	int32_t nMagic = 0;
	if (!reader.TryReadI32(&nMagic) || nMagic != k_nReplyMagic)
	{
		return false;
	}
	LeaderboardData& data = slot.data;
	data.nTotalEntries = reader.ReadI32();
	data.nPlayerRank = reader.ReadI32();
	data.nPlayerScore = reader.ReadI32();
	data.nPlayerScoreId = reader.ReadI32();
	data.nTopCount = 0;
	data.nFriendCount = 0;
	bool bDone = true;
	ListResult eResult = ReadLeaderboardList(reader, &data.nTopCount, data.top);
	if (eResult == ListResult::BadCount)
	{
		return false;
	}
	if (eResult == ListResult::CutShort)
	{
		// After a broken entry the reader no longer stands at the start of a list, so the friends
		// are not read and their count stays 0.
		bDone = false;
	}
	else
	{
		eResult = ReadLeaderboardList(reader, &data.nFriendCount, data.friends);
		if (eResult == ListResult::BadCount)
		{
			return false;
		}
		bDone = eResult == ListResult::Good;
	}
	// Lists cut short are still stamped and published, although the request ends as failed. A bad
	// count has returned before this and leaves g_leaderboard alone.
	slot.nTime = static_cast<int32_t>(time(nullptr));
	g_leaderboard = data;
	return bDone;
}

bool ReadNews(const uint8_t* pReply, size_t nLength)
{
	WireReader reader(pReply, nLength);
	int32_t nCount = reader.ReadI32();
	// A count out of range means no news, not a failure, and none of the items is read.
	if (nCount > k_nNewsMax || nCount < 0)
	{
		nCount = 0;
	}
	g_newsBox.nCount = nCount;
	for (int32_t i = 0; i < nCount; i++)
	{
		NewsItem& item = g_newsBox.items[i];
		item = NewsItem();
		item.nId = reader.ReadI32();
		std::string_view sText;
		if (reader.ReadTerminatedText(&sText))
		{
			CopyText(item.szTitle, 20, sText);
		}
		if (reader.ReadTerminatedText(&sText))
		{
			CopyText(item.szDate, 30, sText);
		}
		if (reader.ReadTerminatedText(&sText))
		{
			CopyText(item.szText, 1022, sText);
		}
	}
	return true;
}

bool ReadGifts(const uint8_t* pReply, size_t nLength)
{
	// The global stays empty until the whole reply has passed: the gifts gather in a local list
	// that is published in one step at the end.
	g_vlServerGiftList = GiftList();
	WireReader reader(pReply, nLength);
	int32_t nVersion = 0;
	if (reader.TryReadI32(&nVersion) && nVersion > 1)
	{
		return false;
	}
	const int32_t nCount = reader.ReadI32();
	std::string_view sResponse;
	if (!reader.ReadTerminatedText(&sResponse))
	{
		return false;
	}
	GiftList list;
	CopyText(list.szResponse, 31, sResponse);
	list.nCount = nCount < 0 ? 0 : (nCount > k_nGiftsMax ? k_nGiftsMax : nCount);
	for (int32_t i = 0; i < list.nCount; i++)
	{
		Gift& gift = list.gifts[i];
		gift.nGiftId = reader.ReadI32();
		gift.bGlobal = reader.ReadI32() == 1 ? 1 : 0;
		gift.nKind = reader.ReadI32();
		gift.nPayloadLength = reader.ReadI32();
		const uint8_t* pPayload = nullptr;
		// Nothing is credited from a reply whose payloads do not hold together.
		if (gift.nPayloadLength < 0 || gift.nPayloadLength > k_nGiftPayloadMax ||
			!reader.ReadBytes(static_cast<size_t>(gift.nPayloadLength), &pPayload))
		{
			return false;
		}
		if (gift.nPayloadLength > 0)
		{
			std::memcpy(gift.payload, pPayload, static_cast<size_t>(gift.nPayloadLength));
		}
		// A payload of kind 0 has to open with an integer above 0. One of 0 to 3 bytes cannot hold
		// it, and that refuses the whole list, not just this gift.
		if (gift.nKind == 0)
		{
			WireReader amount(gift.payload, static_cast<size_t>(gift.nPayloadLength));
			int32_t nAmount = 0;
			if (!amount.TryReadI32(&nAmount) || nAmount <= 0)
			{
				return false;
			}
		}
	}
	g_vlServerGiftList = list;
	return true;
}

bool ReadAssetInfo(const uint8_t* pReply, size_t nLength)
{
	const VlServerAssetInfoData& request = g_vlServerAssetInfoData;
	const std::string_view sReply(reinterpret_cast<const char*>(pReply), nLength);
	// An HTML page or an error text can arrive as the body of a finished request; it must not be
	// parsed as an id and a name.
	bool bOk = sReply.find("<!DOCTYPE") == std::string_view::npos &&
		sReply.find("400 Bad Request") == std::string_view::npos;
	WireReader reader(pReply, nLength);
	int32_t nId = 0;
	char szName[256] = {};
	char szFile[256] = {};
	int32_t nVersion = 0;
	if (bOk)
	{
		int32_t nRead = 0;
		if (reader.TryReadI32(&nRead))
		{
			nId = nRead;
		}
		std::string_view sName;
		bOk = nId >= 0 && reader.ReadTerminatedText(&sName);
		if (bOk)
		{
			CopyText(szName, sName);
			nVersion = reader.ReadI32();
			std::string_view sFile;
			if (reader.ReadTerminatedText(&sFile))
			{
				CopyText(szFile, sFile);
			}
		}
	}
	// A callback hears of success and failure alike. On success both texts are locals, valid only
	// during the call; on failure it gets the requested name back, with -1 as id and version.
	if (request.pfnCallback != nullptr)
	{
		if (bOk)
		{
			request.pfnCallback(nId, szName, nVersion, szFile, true, request.pUser);
		}
		else
		{
			request.pfnCallback(-1, request.szAssetName, -1, "", false, request.pUser);
		}
	}
	return bOk;
}

bool ReadVideoChallenges(const uint8_t* pReply, size_t nLength)
{
	WireReader reader(pReply, nLength);
	int32_t nVersion = 0;
	if (!reader.TryReadI32(&nVersion) || nVersion != 1)
	{
		g_videoChallengeList.nCount = 0;
		return false;
	}
	int32_t nCount = reader.ReadI32();
	nCount = nCount < 0 ? 0 : (nCount > k_nVideoChallengesMax ? k_nVideoChallengesMax : nCount);
	g_videoChallengeList.nCount = nCount;
	for (int32_t i = 0; i < nCount; i++)
	{
		// Filled in place: the post-complete callback gives the overlay's markers the addresses of
		// these records, so a new list changes what earlier markers point to.
		VideoChallengeItem& item = g_videoChallengeList.items[i];
		item = VideoChallengeItem();
		item.nPark = reader.ReadI32();
		// Position and angle travel as integer thousandths: 12500 becomes 12.5 and -1500 becomes
		// -1.5.
		item.fX = static_cast<float>(reader.ReadI32()) * 0.001f;
		item.fY = static_cast<float>(reader.ReadI32()) * 0.001f;
		item.fZ = static_cast<float>(reader.ReadI32()) * 0.001f;
		item.fAngle = static_cast<float>(reader.ReadI32()) * 0.001f;
		std::string_view sText;
		if (reader.ReadTerminatedText(&sText))
		{
			CopyText(item.szTitle, 62, sText);
		}
		if (reader.ReadTerminatedText(&sText))
		{
			CopyText(item.szTag, 14, sText);
		}
		if (reader.ReadTerminatedText(&sText))
		{
			CopyText(item.szVideoId, 254, sText);
		}
	}
	return true;
}

// Copies the bytes because a float at this address need not be aligned; they are taken in the
// machine's own byte order. The offset is not checked here, so the caller has to check the length
// first.
float HeaderFloat(const uint8_t* pHeader, size_t nOffset)
{
	float f = 0.0f;
	std::memcpy(&f, pHeader + nOffset, sizeof(f));
	return f;
}

int32_t HeaderI32(const uint8_t* pHeader, size_t nOffset)
{
	int32_t n = 0;
	std::memcpy(&n, pHeader + nOffset, sizeof(n));
	return n;
}

// A fetched challenge is the challenger's compressed run: its header carries the challenge.
bool ReadChallenge(uint8_t* pReply, size_t nLength)
{
	// Leaving the challenge returns to the run as it stands now, whatever the reply holds.
	g_game.BackupRunClock();
	std::memset(g_pnCollided, 0, sizeof(g_pnCollided));
	// A run that could never end, or a score no run makes, is no challenge to play.
	if (nLength < sizeof(ReplayCompressedHeader) || !ReplayBlob_ChallengeInRange(pReply))
	{
		return false;
	}
	// Filled as a copy, so a run that fails to decompress leaves g_challenge untouched, and fields
	// not set here keep their present values. The header is read before Decompress gets the same
	// buffer as writable memory.
	ChallengeInfo fetched = g_challenge;
	fetched.eState = eChallengeFetched;
	fetched.eKind = HeaderI32(pReply, 28);
	fetched.fClock = 0.0f;
	fetched.fDuration = HeaderFloat(pReply, 36);
	fetched.fChallengerClock = HeaderFloat(pReply, 40);
	fetched.nRespawnLimit = HeaderI32(pReply, 44);
	fetched.nScoreToBeat = HeaderI32(pReply, 48);
	fetched.start.v3Position = VL::Vec3(HeaderFloat(pReply, 64), HeaderFloat(pReply, 68), HeaderFloat(pReply, 72));
	fetched.start.angles = VL::EulerAngles(HeaderFloat(pReply, 80), HeaderFloat(pReply, 84), HeaderFloat(pReply, 88));
	fetched.start.v3CameraPosition =
		VL::Vec3(HeaderFloat(pReply, 96), HeaderFloat(pReply, 100), HeaderFloat(pReply, 104));
	std::snprintf(fetched.szChallengerName, sizeof(fetched.szChallengerName), "%s", "somebody");
	if (Replay::Decompress(reinterpret_cast<ReplayCompressedHeader*>(pReply), nLength) != 1)
	{
		return false;
	}
	// Set before Restart, so the run restarts with the fetched challenge in place.
	g_challenge = fetched;
	Replay::Restart();
	return true;
}

bool Read(VlServerPostType eType, uint8_t* pReply, size_t nLength)
{
	switch (eType)
	{
	case eVlServerPost_PostHighScore:
	{
		JsonItem items[] = {{"rank", 0, 0, nullptr, 0}};
		return Extract(items, 1, pReply);
	}
	case eVlServerPost_Login:
		return ReadLogin(pReply);
	case eVlServerPost_AddUser:
		return ReadFirstLoginAccount(pReply);
	case eVlServerPost_UpdateUser:
		return ReadUpdateUser(pReply);
	case eVlServerPost_GetServerStatus:
		return ReadServerStatus(pReply);
	case eVlServerPost_GetUserInfo:
		return ReadUserInfo(pReply);
	case eVlServerPost_CanPostHighScore:
		return ReadCanPostHighScore(pReply);
	case eVlServerPost_ChangeFacebook:
		return ReadChangeFacebook(pReply);
	case eVlServerPost_GetChallenges:
		return ReadChallengeMail(pReply, nLength);
	case eVlServerPost_GetChallenge:
		return ReadChallenge(pReply, nLength);
	case eVlServerPost_GetLeaderboardData:
		return ReadLeaderboard(pReply, nLength);
	case eVlServerPost_GetLeaderboardUserData:
		g_leaderboardUserData.assign(pReply, pReply + nLength);
		return true;
	case eVlServerPost_GetNews:
		return ReadNews(pReply, nLength);
	case eVlServerPost_GetAllGifts:
		return ReadGifts(pReply, nLength);
	case eVlServerPost_GetAssetInfo:
		return ReadAssetInfo(pReply, nLength);
	case eVlServerPost_GetVideoChallenges:
		return ReadVideoChallenges(pReply, nLength);
	case eVlServerPost_RawFile:
		return VlServer_ReadRawFile(pReply, nLength);
	// Their replies are not read: any reply that arrived means done.
	case eVlServerPost_SendChallenge:
	case eVlServerPost_SetChallengeResult:
	case eVlServerPost_PostSessionTimes:
	case eVlServerPost_VideoViewed:
		return true;
	default:
		return false;
	}
}
}   // namespace

void VlServer_CopyServerText(char* szField, size_t nFieldSize, size_t nMaxCharacters, const char* pText,
	size_t nTextLength)
{
	if (nFieldSize == 0)
	{
		return;
	}
	// One byte is held back for the terminator: a 256-byte field with a maximum of 300 takes 255
	// bytes, with a maximum of 20 it takes 20.
	const size_t nLimit = nMaxCharacters < nFieldSize - 1 ? nMaxCharacters : nFieldSize - 1;
	size_t nOut = 0;
	for (size_t i = 0; i < nTextLength && nOut < nLimit; i++)
	{
		// Has to be unsigned: as signed chars the bytes of non-ASCII UTF-8 text would be negative
		// and dropped below like control characters.
		const unsigned char c = static_cast<unsigned char>(pText[i]);
		if (c == '\0')
		{
			break;
		}
		// Other control characters, such as tab and carriage return, are left out and do not count
		// towards the limit: A, tab, B becomes AB.
		if (c >= 0x20 || c == '\n')
		{
			szField[nOut++] = static_cast<char>(c);
		}
	}
	szField[nOut] = '\0';
}

VlServerPostState VlServer_ProcessReceivedData(VlServerPostType eType, uint8_t* pReply, int nLength)
{
	const size_t nBytes = nLength > 0 ? static_cast<size_t>(nLength) : 0;
	// A null reply fails without a reader running, so the type's records and its own callbacks are
	// not touched.
	const VlServerPostState eState =
		pReply != nullptr && Read(eType, pReply, nBytes) ? eVlServerPostState_Done : eVlServerPostState_Failed;
	if (g_vlServerPostCompleteCallback != nullptr)
	{
		// Runs after the reader, so the records are already filled, and hears of failures as well.
		g_vlServerPostCompleteCallback(eType, eState, nullptr);
	}
	return eState;
}

// The leaderboard cache, news, gifts and the other records keep their contents. Old mail items
// stay in memory too, but lie beyond a count of 0.
void VlServer_ClearReplyRecords()
{
	g_leaderboard = LeaderboardData();
	g_challengeMailBox.nWord1 = 0;
	g_challengeMailBox.nWord2 = 0;
	g_challengeMailBox.nCount = 0;
	std::vector<uint8_t>().swap(g_leaderboardUserData);
}
