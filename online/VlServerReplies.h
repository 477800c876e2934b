#pragma once

#include "online/VlServer.h"

#include <cstdint>
#include <vector>

// The records the server's replies fill, and the reader that fills them. Every record owns its
// texts (fixed fields, cut where the field ends), so nothing points into a freed reply. Texts
// lose every byte below 0x20 but the line feed, so a server cannot slip the font's colour codes
// into a name.

struct ChallengeMailItem
{
	int32_t nDirection = 0;              // 0 received: the other user challenged the player
	char szOtherUserId[256] = {};        // decimal
	char szOtherUserName[256] = {};
	char szChallengeId[256] = {};        // decimal
	char szSecondId[256] = {};           // decimal
	char szTitle[256] = {};
	char szMessage[256] = {};
	char szUnread[256] = {};             // an eighth text the game does not show
	char szDate[256] = {};
	int32_t nResult = 0;                 // positive, zero or negative
	int32_t nPark = 0;
};

constexpr int32_t k_nChallengeMailMax = 30;

struct ChallengeMailBox
{
	int32_t nWord1 = 0;                  // kept, not read by the game
	int32_t nWord2 = 0;
	int32_t nCount = 0;
	ChallengeMailItem items[k_nChallengeMailMax];
};
extern ChallengeMailBox g_challengeMailBox;

struct LeaderboardEntry
{
	int32_t nRank = 0;
	int32_t nScore = 0;
	int32_t nScoreId = 0;
	int64_t nUserId = 0;
	char szDisplayName[256] = {};
};

constexpr int32_t k_nLeaderboardListMax = 10;

struct LeaderboardData
{
	int32_t nTotalEntries = 0;
	int32_t nPlayerRank = -1;            // -1 when not ranked
	int32_t nPlayerScore = 0;
	int32_t nPlayerScoreId = 0;
	int32_t nTopCount = 0;
	LeaderboardEntry top[k_nLeaderboardListMax];
	int32_t nFriendCount = 0;
	LeaderboardEntry friends[k_nLeaderboardListMax];
};
extern LeaderboardData g_leaderboard;

struct LeaderboardCacheSlot
{
	int32_t nTime = 0;                   // seconds since 1970 when fetched; 0 none
	int32_t nLevelId = -1;
	int32_t nMode = -1;
	int32_t nPeriod = -1;
	LeaderboardData data;
};

constexpr int32_t k_nLeaderboardCacheSlots = 6;

struct LeaderboardCache
{
	int32_t nIndex = 0;                  // the slot the next reply fills
	LeaderboardCacheSlot slots[k_nLeaderboardCacheSlots];
};
extern LeaderboardCache g_leaderboardCache;

// The last getLeaderboardUserData reply (a score's compressed replay with its header), whole.
extern std::vector<uint8_t> g_leaderboardUserData;

struct RequestedUserInfo
{
	int64_t nUserId = -1;
	uint8_t bExists = 0;
	char szDisplayName[256] = {};
};
extern RequestedUserInfo g_requestedUserInfo;

struct NewsItem
{
	int32_t nId = 0;
	char szTitle[22] = {};               // at most 20 characters
	char szDate[32] = {};                // at most 30
	char szText[1024] = {};              // at most 1022
};

constexpr int32_t k_nNewsMax = 5;

struct NewsBox
{
	int32_t nCount = 0;
	NewsItem items[k_nNewsMax];
};
extern NewsBox g_newsBox;
// A news check is due: play reads the getNews reply once its request has ended.
extern bool g_bCheckNews;

constexpr int32_t k_nGiftPayloadMax = 64;

struct Gift
{
	uint8_t bHandled = 0;
	uint8_t bGlobal = 0;
	int32_t nGiftId = 0;
	int32_t nKind = 0;                   // 0 StarCredits: the payload's first i32 is the amount
	int32_t nPayloadLength = 0;
	uint8_t payload[k_nGiftPayloadMax] = {};
};

constexpr int32_t k_nGiftsMax = 5;

struct GiftList
{
	int32_t nCount = 0;
	char szResponse[32] = {};            // at most 31 characters
	Gift gifts[k_nGiftsMax];
};
extern GiftList g_vlServerGiftList;
// A getAllGifts reply is awaited; set wherever the gift list is asked for.
extern bool s_bCheckingForGifts;

struct VideoChallengeItem
{
	int32_t nPark = 0;
	float fX = 0.0f;
	float fY = 0.0f;
	float fZ = 0.0f;
	float fAngle = 0.0f;
	char szTitle[64] = {};               // at most 62 characters
	char szTag[16] = {};                 // at most 14
	char szVideoId[256] = {};            // at most 254
};

constexpr int32_t k_nVideoChallengesMax = 5;

struct VideoChallengeList
{
	int32_t nCount = 0;
	VideoChallengeItem items[k_nVideoChallengesMax];
};
extern VideoChallengeList g_videoChallengeList;

// The canPostHighScore answer.
struct HighScoreCheck
{
	bool bCanUpdate = false;
	int32_t nTodayScore = 0;
	int32_t nLevelId = -1;
};
extern HighScoreCheck g_highScoreCheck;

// The "errors" value of the last updateUser reply, -1 after a failed one.
extern int32_t g_nVlServerUserUpdateStatus;

// Reads a complete reply of its type into its record and returns the slot's new state (done or
// failed); the post-complete callback hears of it first. pReply holds nLength bytes and a zero
// after them, and may be changed in place.
VlServerPostState VlServer_ProcessReceivedData(VlServerPostType eType, uint8_t* pReply, int nLength);

// Start-up: the leaderboard record, the mailbox and the leaderboard user data emptied.
void VlServer_ClearReplyRecords();

// Copies a server text into a record's field of nFieldSize bytes: at most nMaxCharacters kept
// (and never more than the field holds), control bytes but the line feed left out.
void VlServer_CopyServerText(char* szField, size_t nFieldSize, size_t nMaxCharacters, const char* pText,
	size_t nTextLength);
