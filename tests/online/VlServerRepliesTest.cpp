/*
 * Feeds hand-built server replies to the client's reader and checks the post state it returns
 * together with the globals it fills. Apart from one asset test, which sends its reply through the
 * transport and a frame, the replies go straight in through Process. JSON bodies are literal
 * strings; binary ones are written field by field in the order the reader takes them, so the
 * writers here and the reader have to change together. Results land in globals, so many tests
 * preload odd values to tell a reset field from an untouched one. The challenge tests also need a
 * recorded run to compress.
 */
#include "VlServerFixture.h"

#include "board/BoardContactRecords.h"
#include "game/frame/Game.h"
#include "game/frame/GameStep.h"
#include "game/replay/Replay.h"
#include "game/replay/ReplayCompressed.h"
#include "online/ChallengeInfo.h"
#include "protocol/WireWriter.h"
#include "support/ReplayScenes.h"

#include <climits>
#include <cstdio>
#include <limits>

namespace
{
// The reader on a reply as the client hands it over: a copy with a zero byte after it.
VlServerPostState Process(VlServerPostType eType, const std::vector<uint8_t>& reply)
{
	// The length passed on leaves the extra byte out: a reply of 5 bytes sits in a buffer of 6 and
	// is announced as 5. An empty reply still gives the reader a valid pointer, to the zero byte,
	// with length 0.
	std::vector<uint8_t> copy = reply;
	copy.push_back(0);
	return VlServer_ProcessReceivedData(eType, copy.data(), static_cast<int>(reply.size()));
}

// Text goes through the byte version, so JSON and binary replies reach the reader under the same
// terminator rule.
VlServerPostState Process(VlServerPostType eType, const std::string& sReply)
{
	return Process(eType, std::vector<uint8_t>(sReply.begin(), sReply.end()));
}

class VlServerRepliesTest : public VlServerFixture
{
};

// ---- JSON replies

struct JsonReplyCase
{
	// Printed by PrintTo when a case fails, so it should tell the cases apart.
	const char* szLabel;
	VlServerPostType eType;
	std::string sReply;
	VlServerPostState eState;
};

// GoogleTest finds this through argument-dependent lookup, so it must stay in the namespace of the
// type it prints. Without it a failing case would be shown as a dump of the struct's bytes.
void PrintTo(const JsonReplyCase& c, std::ostream* pStream)
{
	*pStream << c.szLabel;
}

class JsonReplies : public VlServerFixture, public ::testing::WithParamInterface<JsonReplyCase>
{
};

// The checks cover the returned state alone; what the reader stores is left to the tests further
// down.
TEST_P(JsonReplies, AreDoneOnlyWithEveryKey)
{
	EXPECT_EQ(Process(GetParam().eType, GetParam().sReply), GetParam().eState);
}

// A key counts when its colon directly follows the closing quote: a space after the colon is
// accepted, one before it makes the key missing. For changeFacebook the value counts too, since 0
// fails. Four types are Done whatever the body holds, even an HTML page or nothing, while type 9
// fails even on valid JSON.
INSTANTIATE_TEST_SUITE_P(Cases, JsonReplies, ::testing::Values(
	JsonReplyCase{"rank", eVlServerPost_PostHighScore, R"({"rank":12})", eVlServerPostState_Done},
	JsonReplyCase{"rank after a space", eVlServerPost_PostHighScore, R"({"rank": 12})", eVlServerPostState_Done},
	JsonReplyCase{"space before the colon", eVlServerPost_PostHighScore, R"({"rank" :12})", eVlServerPostState_Failed},
	JsonReplyCase{"no rank", eVlServerPost_PostHighScore, R"({"error":1})", eVlServerPostState_Failed},
	JsonReplyCase{"changeFacebook success", eVlServerPost_ChangeFacebook, R"({"success":1})", eVlServerPostState_Done},
	JsonReplyCase{"changeFacebook refused", eVlServerPost_ChangeFacebook, R"({"success":0})", eVlServerPostState_Failed},
	JsonReplyCase{"sendChallenge reads nothing", eVlServerPost_SendChallenge, "<html>", eVlServerPostState_Done},
	JsonReplyCase{"setChallengeResult reads nothing", eVlServerPost_SetChallengeResult, "", eVlServerPostState_Done},
	JsonReplyCase{"postSessionTimes reads nothing", eVlServerPost_PostSessionTimes, "x", eVlServerPostState_Done},
	JsonReplyCase{"videoViewed reads nothing", eVlServerPost_VideoViewed, "{}", eVlServerPostState_Done},
	JsonReplyCase{"an unused type", static_cast<VlServerPostType>(9), "{}", eVlServerPostState_Failed}));

TEST_F(VlServerRepliesTest, ServerStatusFindsExistsPastAnObjectValue)
{
	// Both flags start at 1, so a 0 afterwards was written by the reader.
	g_vlServerStatus = {1, 1};
	// The nested "exists" is 0 and the outer one 1. bAvailable ends at 1, so the object value was
	// stepped over and its inner key not taken for the outer one.
	EXPECT_EQ(Process(eVlServerPost_GetServerStatus, R"({"info":{"exists":0},"exists":1})"), eVlServerPostState_Done);
	EXPECT_EQ(g_vlServerStatus.bAvailable, 1);
	EXPECT_EQ(g_vlServerStatus.bPending, 0);
	g_vlServerStatus = {1, 1};
	// Here the key exists inside the object alone. That counts as missing: the reply fails and
	// both flags drop to 0 even though the nested value is 1.
	EXPECT_EQ(Process(eVlServerPost_GetServerStatus, R"({"info":{"exists":1}})"), eVlServerPostState_Failed);
	EXPECT_EQ(g_vlServerStatus.bAvailable, 0);
	EXPECT_EQ(g_vlServerStatus.bPending, 0);
}

// One login reply and whether it should log the user in; the status, the id and the callback
// counts are derived from that single flag.
struct LoginCase
{
	const char* szLabel;
	std::string sReply;
	bool bDone;
};

void PrintTo(const LoginCase& c, std::ostream* pStream)
{
	*pStream << c.szLabel;
}

class LoginReplies : public VlServerFixture, public ::testing::WithParamInterface<LoginCase>
{
};

// Exactly one callback fires per reply: the account change on success, the login failure
// otherwise.
TEST_P(LoginReplies, LogInOnlyWithAUsableAccount)
{
	const LoginCase& c = GetParam();
	g_eVlServerLoginStatus = eVlServerLogin_LoggingIn;
	VlServer_nUserId = -1;
	EXPECT_EQ(Process(eVlServerPost_Login, c.sReply), c.bDone ? eVlServerPostState_Done : eVlServerPostState_Failed);
	EXPECT_EQ(g_eVlServerLoginStatus, c.bDone ? eVlServerLogin_LoggedIn : eVlServerLogin_Failed);
	EXPECT_EQ(s_nAccountChanges, c.bDone ? 1 : 0);
	EXPECT_EQ(s_nLoginFails, c.bDone ? 0 : 1);
	// A refused reply must not leave its id behind: the rows with ids 0, -3 and 42 all have to end
	// at the -1 set above.
	if (!c.bDone)
	{
		EXPECT_EQ(VlServer_nUserId, -1);
	}
}

// The id may be a number or quoted text but must be above 0, and the credential needs more than
// one character. newUser must be present, yet its value does not decide the outcome: 0 and 1 both
// log in.
INSTANTIATE_TEST_SUITE_P(Cases, LoginReplies, ::testing::Values(
	LoginCase{"all four keys", R"({"userId":42,"userSuh":"cred","displayName":"Zo","newUser":0})", true},
	LoginCase{"quoted id", R"({"userId":"42","userSuh":"cred","displayName":"Zo","newUser":1})", true},
	LoginCase{"no newUser", R"({"userId":42,"userSuh":"cred","displayName":"Zo"})", false},
	LoginCase{"id 0", R"({"userId":0,"userSuh":"cred","displayName":"Zo","newUser":0})", false},
	LoginCase{"negative id", R"({"userId":-3,"userSuh":"cred","displayName":"Zo","newUser":0})", false},
	LoginCase{"one-character credential", R"({"userId":42,"userSuh":"c","displayName":"Zo","newUser":0})", false},
	LoginCase{"an error page", "<!DOCTYPE html><html>500</html>", false}));

TEST_F(VlServerRepliesTest, ALoginKeepsTheAccountCutAndCleaned)
{
	const std::string sLong(300, 'x');
	// The id is above 4294967296, so it would not survive a 32-bit field. The credential of 300
	// characters is cut to 255. In the name the raw bytes 0x01 and 0x1B are dropped while the line
	// break stays, which turns the colour sequence into the plain text "[31m".
	const std::string sReply = "{\"userId\":\"5000000000\",\"userSuh\":\"" + sLong +
		"\",\"displayName\":\"Zo\x01\x1B[31m\nrow\",\"newUser\":0}";
	g_eVlServerLoginStatus = eVlServerLogin_LoggingIn;
	ASSERT_EQ(Process(eVlServerPost_Login, sReply), eVlServerPostState_Done);
	EXPECT_EQ(VlServer_nUserId, 5000000000);
	EXPECT_EQ(std::string(VlServer_szUserShu), std::string(255, 'x'));
	EXPECT_STREQ(VlServer_szDisplayName, "Zo[31m\nrow");
}

TEST_F(VlServerRepliesTest, UpdateUserCopiesTheNameOnlyForTheCurrentUser)
{
	VlServer_nUserId = 5;
	std::strcpy(VlServer_szDisplayName, "Old");
	// User 6 is not the current user 5. The reply is still Done and its error value 0 is stored;
	// just the name is passed over.
	EXPECT_EQ(Process(eVlServerPost_UpdateUser,
		R"({"userId":6,"displayName":"Other","hasFacebook":0,"hasTwitter":0,"errors":0})"), eVlServerPostState_Done);
	EXPECT_STREQ(VlServer_szDisplayName, "Old");
	EXPECT_EQ(g_nVlServerUserUpdateStatus, 0);
	EXPECT_EQ(Process(eVlServerPost_UpdateUser,
		R"({"userId":5,"displayName":"New","hasFacebook":0,"hasTwitter":0,"errors":3})"), eVlServerPostState_Done);
	EXPECT_STREQ(VlServer_szDisplayName, "New");
	EXPECT_EQ(g_nVlServerUserUpdateStatus, 3);
	// hasTwitter is missing. The status becomes -1 and neither keeps the 3 of the previous reply
	// nor takes the 3 in this one, and the name "X" is not copied.
	EXPECT_EQ(Process(eVlServerPost_UpdateUser, R"({"userId":5,"displayName":"X","hasFacebook":0,"errors":3})"),
		eVlServerPostState_Failed);
	EXPECT_EQ(g_nVlServerUserUpdateStatus, -1);
	EXPECT_STREQ(VlServer_szDisplayName, "New");
	// 4294967296 is 2 to the 32nd, which cut to 32 bits would read as 0, the same value the first
	// reply stored. It has to fail instead.
	EXPECT_EQ(Process(eVlServerPost_UpdateUser,
		R"({"userId":5,"displayName":"Y","hasFacebook":0,"hasTwitter":0,"errors":4294967296})"),
		eVlServerPostState_Failed) << "a 32-bit field takes no larger value";
	EXPECT_EQ(g_nVlServerUserUpdateStatus, -1);
}

TEST_F(VlServerRepliesTest, UserInfoIsResetFirstEvenWhenTheReplyFails)
{
	EXPECT_EQ(Process(eVlServerPost_GetUserInfo, R"({"userId":9000000000,"exists":1,"displayName":"Zo"})"),
		eVlServerPostState_Done);
	EXPECT_EQ(g_requestedUserInfo.nUserId, 9000000000);
	EXPECT_EQ(g_requestedUserInfo.bExists, 1);
	EXPECT_STREQ(g_requestedUserInfo.szDisplayName, "Zo");
	// The id and exists are readable here, but displayName is missing. The record shows the reset
	// values, neither the 9 of this reply nor the data of the one before.
	EXPECT_EQ(Process(eVlServerPost_GetUserInfo, R"({"userId":9,"exists":1})"), eVlServerPostState_Failed);
	EXPECT_EQ(g_requestedUserInfo.nUserId, -1);
	EXPECT_EQ(g_requestedUserInfo.bExists, 0);
	EXPECT_STREQ(g_requestedUserInfo.szDisplayName, "");
}

// The two dates go into an otherwise fixed reply, so the dates alone decide whether a row passes
// and which score is left for today.
struct HighScoreCheckCase
{
	const char* szLabel;
	const char* szLast;
	const char* szCurrent;
	bool bDone;
	int32_t nTodayScore;
};

void PrintTo(const HighScoreCheckCase& c, std::ostream* pStream)
{
	*pStream << c.szLabel;
}

class HighScoreChecks : public VlServerFixture, public ::testing::WithParamInterface<HighScoreCheckCase>
{
};

// A refused reply must leave the record at false, 0 and -1, which the checks below derive from
// bDone.
TEST_P(HighScoreChecks, CountWholeDaysBetweenTheDates)
{
	const HighScoreCheckCase& c = GetParam();
	char szReply[512];
	// topScore is 900 and todayScore 500, so a reader that mixed the two up would show in the
	// expected 500.
	std::snprintf(szReply, sizeof(szReply),
		R"({"canUpdate":1,"lastPostDate":"%s","currentDate":"%s","topScore":900,"todayScore":500,"levelId":3074})",
		c.szLast, c.szCurrent);
	// Preset to values no row expects, so that both a stored field and a reset one can be told
	// from an untouched one.
	g_highScoreCheck = {true, 77, 77};
	EXPECT_EQ(Process(eVlServerPost_CanPostHighScore, szReply),
		c.bDone ? eVlServerPostState_Done : eVlServerPostState_Failed);
	EXPECT_EQ(g_highScoreCheck.bCanUpdate, c.bDone);
	EXPECT_EQ(g_highScoreCheck.nTodayScore, c.nTodayScore);
	EXPECT_EQ(g_highScoreCheck.nLevelId, c.bDone ? 3074 : -1);
}

// Elapsed time counts, not the change of date: from 10:00 on the 1st to 9:00 on the 2nd is 23
// hours, less than a whole day, and today's 500 stands. Two days and a second later it has become
// 0. A date needs its six fields, each within range, or the whole reply fails.
INSTANTIATE_TEST_SUITE_P(Cases, HighScoreChecks, ::testing::Values(
	HighScoreCheckCase{"23 hours later", "2024-3-1 10:00:00", "2024-3-2 9:00:00", true, 500},
	HighScoreCheckCase{"two days later", "2024-3-1 10:00:00", "2024-3-3 10:00:01", true, 0},
	HighScoreCheckCase{"a date with five fields", "2024-3-1 10:00", "2024-3-2 9:00:00", false, 0},
	HighScoreCheckCase{"month 13", "2024-13-1 10:00:00", "2024-3-2 9:00:00", false, 0},
	HighScoreCheckCase{"minute 60", "2024-3-1 10:60:00", "2024-3-2 9:00:00", false, 0},
	HighScoreCheckCase{"not a date", "yesterday", "2024-3-2 9:00:00", false, 0}));

TEST_F(VlServerRepliesTest, AHighScoreCheckWithoutAKeyFails)
{
	g_highScoreCheck = {true, 77, 77};
	// topScore is the key left out. It is not among the fields checked below, yet its absence
	// still discards the values that were present.
	EXPECT_EQ(Process(eVlServerPost_CanPostHighScore,
		R"({"canUpdate":1,"lastPostDate":"2024-3-1 10:00:00","currentDate":"2024-3-1 11:00:00","todayScore":5,"levelId":1})"),
		eVlServerPostState_Failed);
	EXPECT_FALSE(g_highScoreCheck.bCanUpdate);
	EXPECT_EQ(g_highScoreCheck.nTodayScore, 0);
	EXPECT_EQ(g_highScoreCheck.nLevelId, -1);
}

// ---- Binary replies

void WriteMail(WireWriter& w, int32_t nDirection, const char* szName)
{
	// One mail is a direction, eight texts and two closing words, the result and the park. The
	// reader goes by position, so a text added or dropped here shifts what follows it.
	w.WriteI32(nDirection);
	for (const char* szText : {"77", szName, "123", "456", "title", "message", "eighth", "2026-12-12"})
	{
		w.WriteTerminatedText(szText);
	}
	w.WriteI32(-1);
	w.WriteI32(3);
}

TEST_F(VlServerRepliesTest, ChallengeMailIsReadIntoOwnedTexts)
{
	WireWriter w;
	// The head of a mail reply: the magic 1000, two words that are kept as they are, and the
	// number of mails.
	w.WriteI32(1000);
	w.WriteI32(8);
	w.WriteI32(9);
	w.WriteI32(2);
	WriteMail(w, 0, "Zo");
	WriteMail(w, 1, "Ann");
	ASSERT_EQ(Process(eVlServerPost_GetChallenges, w.Bytes()), eVlServerPostState_Done);
	ASSERT_EQ(g_challengeMailBox.nCount, 2);
	EXPECT_EQ(g_challengeMailBox.nWord1, 8);
	EXPECT_EQ(g_challengeMailBox.nWord2, 9);
	// The second mail reads correctly only if the reader stopped exactly at the end of the first,
	// so this checks the length of a mail as well.
	EXPECT_EQ(g_challengeMailBox.items[1].nDirection, 1);
	EXPECT_STREQ(g_challengeMailBox.items[1].szOtherUserName, "Ann");
	EXPECT_STREQ(g_challengeMailBox.items[0].szChallengeId, "123");
	EXPECT_STREQ(g_challengeMailBox.items[0].szDate, "2026-12-12");
	EXPECT_EQ(g_challengeMailBox.items[0].nResult, -1);
	EXPECT_EQ(g_challengeMailBox.items[0].nPark, 3);
}

// Carries its expected state, because a reply can leave the mailbox empty and still be Done.
struct MailCase
{
	const char* szLabel;
	std::vector<uint8_t> reply;
	VlServerPostState eState;
};

void PrintTo(const MailCase& c, std::ostream* pStream)
{
	*pStream << c.szLabel;
}

// Builds mail replies that stop early. A count other than 1 is written with no mail behind it, so
// 31 is an announcement alone.
std::vector<uint8_t> MailReply(int32_t nMagic, int32_t nCount, bool bCountPresent, bool bBadText)
{
	WireWriter w;
	w.WriteI32(nMagic);
	w.WriteI32(0);
	w.WriteI32(0);
	// Without the count the reply ends after three words, 12 bytes.
	if (bCountPresent)
	{
		w.WriteI32(nCount);
		if (nCount == 1)
		{
			w.WriteI32(0);
			w.WriteTerminatedText("77");
			// A text starts with its length. 500 claims far more than the two bytes that follow,
			// which makes the text invalid.
			w.WriteI32(bBadText ? 500 : 2);
			w.WriteBytes("Zo", 2);
		}
	}
	return w.Bytes();
}

class MailReplies : public VlServerFixture, public ::testing::WithParamInterface<MailCase>
{
};

TEST_P(MailReplies, FailWithAnEmptyMailbox)
{
	// A non-zero count beforehand shows that the reader empties the mailbox itself.
	g_challengeMailBox.nCount = 4;
	EXPECT_EQ(Process(eVlServerPost_GetChallenges, GetParam().reply), GetParam().eState);
	EXPECT_EQ(g_challengeMailBox.nCount, 0);
}

// Two rows are Done: a count that is cut off is taken as no mails, the same as a count of 0. An
// empty reply fails, because it lacks even the magic.
INSTANTIATE_TEST_SUITE_P(Cases, MailReplies, ::testing::Values(
	MailCase{"magic 999", MailReply(999, 0, true, false), eVlServerPostState_Failed},
	MailCase{"31 mails", MailReply(1000, 31, true, false), eVlServerPostState_Failed},
	MailCase{"count cut off", MailReply(1000, 0, false, false), eVlServerPostState_Done},
	MailCase{"count 0", MailReply(1000, 0, true, false), eVlServerPostState_Done},
	MailCase{"an invalid text", MailReply(1000, 1, true, true), eVlServerPostState_Failed},
	MailCase{"empty", {}, eVlServerPostState_Failed}));

// The numbers derive from the rank so that an entry can be recognised in the result: rank 10 gets
// 990 as its second word and 510 as its score id. The user id travels as text, which lets it
// exceed 32 bits.
void WriteEntry(WireWriter& w, int32_t nRank, const char* szUserId, const char* szName)
{
	w.WriteI32(nRank);
	w.WriteI32(1000 - nRank);
	w.WriteI32(500 + nRank);
	w.WriteTerminatedText(szUserId);
	w.WriteTerminatedText(szName);
}

// A leaderboard reply: the head, nTop entries announced with nTopWritten written, then friends.
std::vector<uint8_t> LeaderboardReply(int32_t nTop, int32_t nTopWritten, int32_t nFriends)
{
	// The head holds the magic, the total of 250, the player's rank 17, one further word and the
	// player's score id 99, followed by the count of top entries.
	WireWriter w;
	w.WriteI32(1000);
	w.WriteI32(250);
	w.WriteI32(17);
	w.WriteI32(4321);
	w.WriteI32(99);
	w.WriteI32(nTop);
	for (int32_t i = 0; i < nTopWritten; i++)
	{
		WriteEntry(w, i + 1, "5000000000", "Top");
	}
	// With fewer entries written than announced the reply ends here, before the friends' count, as
	// one cut off in transit would.
	if (nTopWritten < nTop)
	{
		return w.Bytes();
	}
	w.WriteI32(nFriends);
	// At most 10 friends are written whatever the count says: with 11 the announcement alone is
	// out of range.
	for (int32_t i = 0; i < nFriends && i < 10; i++)
	{
		WriteEntry(w, 20 + i, "-1", "Friend");
	}
	return w.Bytes();
}

// Starts from a cleared cache and leaderboard, with slot 2 as the one the next reply belongs to.
class LeaderboardRepliesTest : public VlServerFixture
{
protected:
	void SetUp() override
	{
		VlServerFixture::SetUp();
		g_leaderboardCache = LeaderboardCache();
		g_leaderboardCache.nIndex = 2;
		g_leaderboard = LeaderboardData();
		g_leaderboard.nTotalEntries = -55;   // shows whether the record was replaced
	}
};

TEST_F(LeaderboardRepliesTest, AGoodReplyStampsItsCacheSlotAndBecomesTheLeaderboard)
{
	// Read before the reply is processed, so the slot's stamp can be compared without knowing the
	// exact second.
	const int32_t nBefore = static_cast<int32_t>(time(nullptr));
	ASSERT_EQ(Process(eVlServerPost_GetLeaderboardData, LeaderboardReply(10, 10, 10)), eVlServerPostState_Done);
	const LeaderboardCacheSlot& slot = g_leaderboardCache.slots[2];
	EXPECT_GE(slot.nTime, nBefore);
	EXPECT_EQ(g_leaderboard.nTotalEntries, 250);
	EXPECT_EQ(g_leaderboard.nPlayerRank, 17);
	EXPECT_EQ(g_leaderboard.nPlayerScoreId, 99);
	ASSERT_EQ(g_leaderboard.nTopCount, 10);
	ASSERT_EQ(g_leaderboard.nFriendCount, 10);
	// Index 9 is the tenth entry written, with rank 10 and score id 500 + 10 = 510.
	EXPECT_EQ(g_leaderboard.top[9].nRank, 10);
	EXPECT_EQ(g_leaderboard.top[9].nScoreId, 510);
	EXPECT_EQ(g_leaderboard.top[0].nUserId, 5000000000);
	EXPECT_EQ(g_leaderboard.friends[0].nUserId, -1);
	EXPECT_STREQ(g_leaderboard.friends[3].szDisplayName, "Friend");
	// The data is in the cache slot as well as in g_leaderboard, so a change has to keep both
	// filled.
	EXPECT_EQ(slot.data.nTopCount, 10);
}

TEST_F(LeaderboardRepliesTest, ACountOutOfRangeLeavesTheLeaderboardAlone)
{
	// A stamp from an earlier reply; the refused one has to take it back to 0.
	g_leaderboardCache.slots[2].nTime = 12345;
	// The head and both top entries are valid here, and the friends' count of 11 is what fails.
	// The total is still -55 afterwards, so nothing reaches g_leaderboard before the counts have
	// been accepted.
	EXPECT_EQ(Process(eVlServerPost_GetLeaderboardData, LeaderboardReply(2, 2, 11)), eVlServerPostState_Failed);
	EXPECT_EQ(g_leaderboard.nTotalEntries, -55);
	EXPECT_EQ(g_leaderboardCache.slots[2].nTime, 0);
	EXPECT_EQ(Process(eVlServerPost_GetLeaderboardData, LeaderboardReply(-1, 0, 0)), eVlServerPostState_Failed);
	EXPECT_EQ(g_leaderboard.nTotalEntries, -55);
}

TEST_F(LeaderboardRepliesTest, AListCutShortKeepsTheEntriesRead)
{
	// Five entries are announced and three written. The post fails, but unlike a count out of
	// range this still stamps the slot and replaces the leaderboard, with the count lowered to the
	// 3 entries read.
	EXPECT_EQ(Process(eVlServerPost_GetLeaderboardData, LeaderboardReply(5, 3, 0)), eVlServerPostState_Failed);
	EXPECT_NE(g_leaderboardCache.slots[2].nTime, 0);
	EXPECT_EQ(g_leaderboard.nTotalEntries, 250);
	EXPECT_EQ(g_leaderboard.nTopCount, 3);
	EXPECT_EQ(g_leaderboard.nFriendCount, 0);
	EXPECT_STREQ(g_leaderboard.top[2].szDisplayName, "Top");
}

TEST_F(LeaderboardRepliesTest, AMissingTopCountMeansEmptyListsAndAnIndexOutOfRangeStartsOver)
{
	// Index 6 lies outside the cache's slots. The reader goes back to 0 and stores the reply there
	// instead of indexing with it.
	g_leaderboardCache.nIndex = 6;
	WireWriter w;
	// The reply ends after the total. A missing top count is not an error here, in contrast to a
	// list that breaks off among its entries.
	w.WriteI32(1000);
	w.WriteI32(3);
	ASSERT_EQ(Process(eVlServerPost_GetLeaderboardData, w.Bytes()), eVlServerPostState_Done);
	EXPECT_EQ(g_leaderboardCache.nIndex, 0);
	EXPECT_NE(g_leaderboardCache.slots[0].nTime, 0);
	EXPECT_EQ(g_leaderboard.nTotalEntries, 3);
	EXPECT_EQ(g_leaderboard.nTopCount, 0);
	EXPECT_EQ(g_leaderboard.nFriendCount, 0);
}

TEST_F(VlServerRepliesTest, LeaderboardUserDataIsKeptWhole)
{
	// The zeros in the middle must not end the data, and the comparison of whole vectors also
	// shows that the terminator added by Process is not kept.
	const std::vector<uint8_t> reply = {1, 0, 2, 0, 3};
	EXPECT_EQ(Process(eVlServerPost_GetLeaderboardUserData, reply), eVlServerPostState_Done);
	EXPECT_EQ(g_leaderboardUserData, reply);
}

TEST_F(VlServerRepliesTest, NewsKeepsFiveArticlesAndCutsTheirTexts)
{
	WireWriter w;
	w.WriteI32(2);
	w.WriteI32(11);
	// The three texts are longer than what is stored: 40 becomes 20 for the title, 40 becomes 30
	// for the date and 2000 becomes 1022 for the text. The cursor still passes the full text, or
	// the next id would not read as 12.
	w.WriteTerminatedText(std::string(40, 'T'));
	w.WriteTerminatedText(std::string(40, 'D'));
	w.WriteTerminatedText(std::string(2000, 'X'));
	w.WriteI32(12);
	w.WriteI32(-1);   // an invalid title: the field stays empty, the cursor where it was
	// The reply ends inside the second article and is nevertheless Done with both counted.
	ASSERT_EQ(Process(eVlServerPost_GetNews, w.Bytes()), eVlServerPostState_Done);
	ASSERT_EQ(g_newsBox.nCount, 2);
	EXPECT_EQ(g_newsBox.items[0].nId, 11);
	EXPECT_EQ(std::string(g_newsBox.items[0].szTitle), std::string(20, 'T'));
	EXPECT_EQ(std::string(g_newsBox.items[0].szDate), std::string(30, 'D'));
	EXPECT_EQ(std::string(g_newsBox.items[0].szText), std::string(1022, 'X'));
	EXPECT_EQ(g_newsBox.items[1].nId, 12);
	EXPECT_STREQ(g_newsBox.items[1].szTitle, "");

	WireWriter six;
	// A count of 6 with no articles after it: the post is Done, and the two articles of the
	// previous reply are gone.
	six.WriteI32(6);
	EXPECT_EQ(Process(eVlServerPost_GetNews, six.Bytes()), eVlServerPostState_Done);
	EXPECT_EQ(g_newsBox.nCount, 0);
}

// The announced length is held apart from the payload, so that a case can make the two disagree.
struct GiftEntry
{
	int32_t nKind;
	int32_t nPayloadLength;    // as written in the reply
	std::vector<uint8_t> payload;
};

// The count is passed separately from the gifts, so the two need not agree. The gifts get the ids
// 100, 101 and so on in order, by which a test can tell which ones were kept.
std::vector<uint8_t> GiftReply(int32_t nVersion, int32_t nCount, const std::string& sResponse,
	const std::vector<GiftEntry>& gifts)
{
	WireWriter w;
	w.WriteI32(nVersion);
	w.WriteI32(nCount);
	w.WriteTerminatedText(sResponse);
	int32_t nId = 100;
	for (const GiftEntry& g : gifts)
	{
		w.WriteI32(nId++);
		// This word is the one read back as bGlobal.
		w.WriteI32(1);
		w.WriteI32(g.nKind);
		w.WriteI32(g.nPayloadLength);
		w.WriteBytes(g.payload.data(), g.payload.size());
	}
	return w.Bytes();
}

// The four-byte payload that a gift of kind 0 carries, written like the other words of a reply.
std::vector<uint8_t> Amount(int32_t n)
{
	WireWriter w;
	w.WriteI32(n);
	return w.Bytes();
}

TEST_F(VlServerRepliesTest, GiftsKeepFiveWithTheirPayloads)
{
	std::vector<GiftEntry> gifts(7, GiftEntry{0, 4, Amount(250)});
	// A gift without a payload in second place: the ones after it read correctly only if the
	// cursor moved by nothing for its payload.
	gifts[1] = GiftEntry{3, 0, {}};
	ASSERT_EQ(Process(eVlServerPost_GetAllGifts, GiftReply(1, 7, std::string(40, 'r'), gifts)), eVlServerPostState_Done);
	// Seven gifts are announced and written, and five are kept with the ids 100 to 104. The excess
	// is not an error. The response of 40 characters is cut to 31.
	ASSERT_EQ(g_vlServerGiftList.nCount, 5);
	EXPECT_EQ(std::string(g_vlServerGiftList.szResponse), std::string(31, 'r'));
	EXPECT_EQ(g_vlServerGiftList.gifts[0].nGiftId, 100);
	EXPECT_EQ(g_vlServerGiftList.gifts[0].bGlobal, 1);
	EXPECT_EQ(g_vlServerGiftList.gifts[0].bHandled, 0);
	EXPECT_EQ(g_vlServerGiftList.gifts[0].nPayloadLength, 4);
	EXPECT_EQ(g_vlServerGiftList.gifts[0].payload[0], 250);
	EXPECT_EQ(g_vlServerGiftList.gifts[1].nKind, 3);
	EXPECT_EQ(g_vlServerGiftList.gifts[1].nPayloadLength, 0);
	EXPECT_EQ(g_vlServerGiftList.gifts[4].nGiftId, 104);
}

// A reply that must be refused; no expected state is needed, since the outcome is the same for
// every row.
struct GiftCase
{
	const char* szLabel;
	std::vector<uint8_t> reply;
};

void PrintTo(const GiftCase& c, std::ostream* pStream)
{
	*pStream << c.szLabel;
}

class BadGiftReplies : public VlServerFixture, public ::testing::WithParamInterface<GiftCase>
{
};

TEST_P(BadGiftReplies, FailWithAnEmptyList)
{
	// A good reply first puts a gift and a response in the list, so the empty list afterwards
	// shows that the bad reply cleared it.
	ASSERT_EQ(Process(eVlServerPost_GetAllGifts, GiftReply(1, 1, "ok", {GiftEntry{0, 4, Amount(5)}})),
		eVlServerPostState_Done);
	ASSERT_EQ(g_vlServerGiftList.nCount, 1);
	EXPECT_EQ(Process(eVlServerPost_GetAllGifts, GetParam().reply), eVlServerPostState_Failed);
	EXPECT_EQ(g_vlServerGiftList.nCount, 0);
	EXPECT_STREQ(g_vlServerGiftList.szResponse, "");
}

// The 11-byte row has a readable version and count but falls one short of 12. Kind 0 needs 4
// payload bytes, and a length must be neither negative, nor past the end (16 claimed, 4 present),
// nor above 64, even when the 65 bytes are there. In the last row a valid gift of 5 comes before
// the amount of -100 and is discarded with it.
INSTANTIATE_TEST_SUITE_P(Cases, BadGiftReplies, ::testing::Values(
	GiftCase{"version 2", GiftReply(2, 0, "ok", {})},
	GiftCase{"fewer than 12 bytes", {1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0}},
	GiftCase{"a currency gift with 2 payload bytes", GiftReply(1, 1, "ok", {GiftEntry{0, 2, {5, 0}}})},
	GiftCase{"a payload length of -1", GiftReply(1, 1, "ok", {GiftEntry{1, -1, {}}})},
	GiftCase{"a payload passing the end", GiftReply(1, 1, "ok", {GiftEntry{1, 16, {1, 2, 3, 4}}})},
	GiftCase{"a payload over 64 bytes", GiftReply(1, 1, "ok", {GiftEntry{1, 65, std::vector<uint8_t>(65, 1)}})},
	GiftCase{"an amount of -100", GiftReply(1, 2, "ok", {GiftEntry{0, 4, Amount(5)}, GiftEntry{0, 4, Amount(-100)}})}));

// Holds the texts as strings of its own, so the checks made after the callback do not depend on
// how long its pointers stay valid.
struct AssetCall
{
	int nId;
	std::string sName;
	int nVersion;
	std::string sFile;
	bool bOk;
	void* pUser;
};
// Kept outside the fixture because the callback is a plain function with no access to the test
// object. It outlives a test, so SetUp clears it.
std::vector<AssetCall> s_assetCalls;

void RecordAsset(int nId, const char* szName, int nVersion, const char* szFile, bool bOk, void* pUser)
{
	// Both names are turned into strings, so the callback must be given text even for a refused
	// reply; a null pointer here would be undefined behaviour.
	s_assetCalls.push_back({nId, szName, nVersion, szFile, bOk, pUser});
}

class AssetInfoReplies : public VlServerFixture
{
protected:
	void SetUp() override
	{
		VlServerFixture::SetUp();
		s_assetCalls.clear();
		// This has to follow the base SetUp, which sets the callback to null.
		g_pfnVlServerAssetInfoCallback = RecordAsset;
		LogIn();
		// Leaves a request under way, which Answer needs in order to have an id to reply to.
		ASSERT_TRUE(VlServer_GetAssetInfo());
	}
};

TEST_F(AssetInfoReplies, AGoodReplyReportsTheAsset)
{
	WireWriter w;
	w.WriteI32(7);
	w.WriteTerminatedText("signage_texture");
	w.WriteI32(3);
	w.WriteTerminatedText("signage_07.png");
	Answer(w.Bytes());
	// Only a reply that came through the transport moves the slot; Process returns the state
	// instead.
	EXPECT_EQ(Slot(eVlServerPost_GetAssetInfo).eState, eVlServerPostState_Done);
	ASSERT_EQ(s_assetCalls.size(), 1u);
	const AssetCall& call = s_assetCalls[0];
	EXPECT_EQ(call.nId, 7);
	EXPECT_EQ(call.sName, "signage_texture");
	EXPECT_EQ(call.nVersion, 3);
	EXPECT_EQ(call.sFile, "signage_07.png");
	EXPECT_TRUE(call.bOk);
	EXPECT_EQ(call.pUser, nullptr);
}

TEST_F(AssetInfoReplies, ErrorPagesAndNegativeIdsAreRefused)
{
	WireWriter negative;
	negative.WriteI32(-4);
	negative.WriteTerminatedText("signage_texture");
	negative.WriteI32(3);
	// The page's first four characters, read as an integer, give a large positive id, so a test
	// for a negative id would not catch it.
	const std::string sPage = "<!DOCTYPE html><title>oops</title>";
	// Both replies have to end in the same single call. It reports id -1 rather than the -4 sent,
	// and it names the asset even for the page, which does not contain that name.
	for (const std::vector<uint8_t>& reply : {std::vector<uint8_t>(sPage.begin(), sPage.end()), negative.Bytes()})
	{
		s_assetCalls.clear();
		EXPECT_EQ(Process(eVlServerPost_GetAssetInfo, reply), eVlServerPostState_Failed);
		ASSERT_EQ(s_assetCalls.size(), 1u);
		const AssetCall& call = s_assetCalls[0];
		EXPECT_EQ(call.nId, -1);
		EXPECT_EQ(call.sName, "signage_texture");
		EXPECT_EQ(call.nVersion, -1);
		EXPECT_EQ(call.sFile, "");
		EXPECT_FALSE(call.bOk);
		EXPECT_EQ(call.pUser, nullptr);
	}
}

TEST_F(VlServerRepliesTest, VideoChallengesReadThousandthsAndCutTheirTexts)
{
	WireWriter w;
	w.WriteI32(1);
	// This word is 9 while five items follow, and the list ends with five.
	w.WriteI32(9);
	for (int i = 0; i < 5; i++)
	{
		w.WriteI32(i);
		// Fractions travel as whole thousandths: 12345 becomes 12.345, -500 becomes -0.5 and 1571
		// becomes 1.571.
		w.WriteI32(12345);
		w.WriteI32(-500);
		w.WriteI32(0);
		w.WriteI32(1571);
		// The texts are stored cut: 100 characters to 62, 20 to 14 and 300 to 254. The fifth item
		// still reads park 4, so the cursor passes the full length of each.
		w.WriteTerminatedText(std::string(100, 't'));
		w.WriteTerminatedText(std::string(20, 'g'));
		w.WriteTerminatedText(std::string(300, 'v'));
	}
	ASSERT_EQ(Process(eVlServerPost_GetVideoChallenges, w.Bytes()), eVlServerPostState_Done);
	ASSERT_EQ(g_videoChallengeList.nCount, 5);
	const VideoChallengeItem& item = g_videoChallengeList.items[4];
	EXPECT_EQ(item.nPark, 4);
	EXPECT_FLOAT_EQ(item.fX, 12.345f);
	EXPECT_FLOAT_EQ(item.fY, -0.5f);
	EXPECT_FLOAT_EQ(item.fAngle, 1.571f);
	EXPECT_EQ(std::string(item.szTitle), std::string(62, 't'));
	EXPECT_EQ(std::string(item.szTag), std::string(14, 'g'));
	EXPECT_EQ(std::string(item.szVideoId), std::string(254, 'v'));

	WireWriter version2;
	version2.WriteI32(2);
	version2.WriteI32(1);
	// Another version is refused, and the five items of the good reply do not remain.
	EXPECT_EQ(Process(eVlServerPost_GetVideoChallenges, version2.Bytes()), eVlServerPostState_Failed);
	EXPECT_EQ(g_videoChallengeList.nCount, 0);
}
// ---- A fetched challenge: the challenger's compressed run

class ChallengeReplies : public VlServerRepliesTest
{
protected:
	void SetUp() override
	{
		VlServerRepliesTest::SetUp();
		// The buffers must exist before a scene can be recorded into them, and the recording must
		// exist before ChallengeBlock compresses it.
		ASSERT_TRUE(Replay_InitialiseBuffers());
		ReplayScene scene;
		scene.ePath = ReplayScenePath::Straight;
		scene.nFrames = 120;
		ReplayScenes_Record(scene);
		g_challenge = ChallengeInfo();
		// The id and the park belong to whoever asked for the challenge and should survive the
		// reply; the clock of 3 shows whether the reply set it back.
		g_challenge.nChallengeId = 77;
		g_challenge.nPark = 4;
		g_challenge.fClock = 3.0f;
		g_game.runClockBackup = Game::RunClockBackup();
		// The running game's own tick and level time, which the reader should put into
		// runClockBackup. The backup is cleared just before, so what it holds later came from the
		// reader.
		g_game.nPlayTick = 4321;
		g_fLevelTime = 12.5f;
		g_pnCollided[0] = 9;
	}

	void TearDown() override
	{
		g_challenge = ChallengeInfo();
		g_game.runClockBackup = Game::RunClockBackup();
		VlServerRepliesTest::TearDown();
	}

	// The recording compressed, with a challenge's values in its header.
	static std::vector<uint8_t> ChallengeBlock()
	{
		ReplayCompressedHeader* pHeader = Replay::Compress(0, 0);
		// A function that returns a value cannot use ASSERT, so the null case is reported here and
		// then left by hand.
		EXPECT_NE(pHeader, nullptr);
		if (pHeader == nullptr)
			return {};
		pHeader->nChallengeValueA = 1;
		float fDuration = 10.0f;
		// The duration sits in an integer field as the bit pattern of a float. An ordinary
		// assignment would convert 10.0f to the integer 10, which means something else when read
		// back.
		std::memcpy(&pHeader->nChallengeValueB, &fDuration, sizeof(fDuration));
		pHeader->fLevelTime = 8.5f;
		pHeader->nRespawnCount = 3;
		pHeader->nScore = 2500;
		const float afStart[3] = {1.0f, 2.0f, 3.0f};
		const float afAngles[3] = {0.1f, 0.2f, 0.3f};
		const float afCamera[3] = {4.0f, 5.0f, 6.0f};
		std::memcpy(pHeader->afStartPosition, afStart, sizeof(afStart));
		std::memcpy(pHeader->afStartAngles, afAngles, sizeof(afAngles));
		std::memcpy(pHeader->afStartCameraPosition, afCamera, sizeof(afCamera));
		const uint8_t* p = reinterpret_cast<const uint8_t*>(pHeader);
		// Copied out with the length the header gives, so a test can cut or overwrite its bytes
		// without touching the recording.
		return std::vector<uint8_t>(p, p + Replay_GetStoredLength(pHeader));
	}
};

TEST_F(ChallengeReplies, AGoodRunFillsTheChallengeFromItsHeader)
{
	const std::vector<uint8_t> block = ChallengeBlock();
	ASSERT_EQ(Process(eVlServerPost_GetChallenge, block), eVlServerPostState_Done);
	EXPECT_EQ(g_challenge.eState, eChallengeFetched);
	// The kind comes from nChallengeValueA and the duration from the bits in nChallengeValueB; the
	// challenger's clock, the respawn limit and the score to beat come from the header's ordinary
	// run values.
	EXPECT_EQ(g_challenge.eKind, 1);
	EXPECT_FLOAT_EQ(g_challenge.fDuration, 10.0f);
	EXPECT_FLOAT_EQ(g_challenge.fChallengerClock, 8.5f);
	EXPECT_EQ(g_challenge.nRespawnLimit, 3);
	EXPECT_EQ(g_challenge.nScoreToBeat, 2500);
	EXPECT_EQ(g_challenge.start.v3Position, VL::Vec3(1.0f, 2.0f, 3.0f));
	EXPECT_FLOAT_EQ(g_challenge.start.angles.y, 0.2f);
	EXPECT_EQ(g_challenge.start.v3CameraPosition, VL::Vec3(4.0f, 5.0f, 6.0f));
	// ChallengeBlock does not set a name; this one is already in the compressed run.
	EXPECT_STREQ(g_challenge.szChallengerName, "somebody");
	EXPECT_FLOAT_EQ(g_challenge.fClock, 0.0f);
	EXPECT_EQ(g_challenge.nChallengeId, 77) << "set by the screen that asked";
	EXPECT_EQ(g_challenge.nPark, 4);
	EXPECT_EQ(g_buffer.nFrames, 120);
	EXPECT_EQ(g_buffer.nPlayIndex, 0) << "playback restarted";
	// The values are those of the running game, 4321 and 12.5, not the challenger's 8.5.
	EXPECT_EQ(g_game.runClockBackup.bValid, 1);
	EXPECT_EQ(g_game.runClockBackup.nPlayTick, 4321);
	EXPECT_FLOAT_EQ(g_game.runClockBackup.fLevelTime, 12.5f);
	EXPECT_EQ(g_pnCollided[0], 0u);
}

TEST_F(ChallengeReplies, ARunThatDoesNotDecodeFailsButTheClockIsKept)
{
	std::vector<uint8_t> block = ChallengeBlock();
	// Half the block is gone, so the stored length no longer matches what arrived.
	block.resize(block.size() / 2);
	EXPECT_EQ(Process(eVlServerPost_GetChallenge, block), eVlServerPostState_Failed);
	EXPECT_EQ(Process(eVlServerPost_GetChallenge, std::string("<html>")), eVlServerPostState_Failed);
	EXPECT_EQ(g_challenge.eState, eChallengeNew);
	// The clock keeps its 3, whereas a good run sets it to 0. The backup and the cleared collision
	// entry below appear although neither reply decoded, so they do not depend on success.
	EXPECT_FLOAT_EQ(g_challenge.fClock, 3.0f);
	EXPECT_EQ(g_game.runClockBackup.bValid, 1);
	EXPECT_EQ(g_game.runClockBackup.nPlayTick, 4321);
	EXPECT_EQ(g_pnCollided[0], 0u);
}

// One header value of a sent run set to what a hostile sender may put there.
struct HostileChallengeCase
{
	const char* szName;
	// Counted in bytes from the start of the compressed block, so the rows depend on the header's
	// layout. A field added or moved in ReplayCompressedHeader shifts them without any compile
	// error.
	size_t nOffset;
	float fValue;       // written when bInteger is false
	int32_t nValue;     // written when bInteger is true
	bool bInteger;
};

class HostileChallenges : public ChallengeReplies, public ::testing::WithParamInterface<HostileChallengeCase>
{
};

// Each case changes one value in a block that is otherwise the one accepted in
// AGoodRunFillsTheChallengeFromItsHeader, so the refusal is owed to that value.
TEST_P(HostileChallenges, AreNotPlayable)
{
	const HostileChallengeCase& c = GetParam();
	std::vector<uint8_t> block = ChallengeBlock();
	// Makes sure the four bytes written below lie inside the block; it also stops the test when
	// ChallengeBlock came back empty.
	ASSERT_GT(block.size(), c.nOffset + 4);
	if (c.bInteger)
		std::memcpy(block.data() + c.nOffset, &c.nValue, 4);
	else
		std::memcpy(block.data() + c.nOffset, &c.fValue, 4);
	EXPECT_EQ(Process(eVlServerPost_GetChallenge, block), eVlServerPostState_Failed);
	EXPECT_EQ(g_challenge.eState, eChallengeNew) << "the challenge in hand is left as it was";
	// SetUp left the duration at its default, so 0 means that the rejected header was not copied
	// even in part.
	EXPECT_FLOAT_EQ(g_challenge.fDuration, 0.0f);
}

// A NaN compares false with every number, so a check that rejects values below a minimum or above
// a maximum lets it through. It needs a case of its own beside the infinities.
constexpr float k_fNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float k_fInfinity = std::numeric_limits<float>::infinity();

// Offset 36 is the duration, 40 the clock, 44 the respawn limit and 48 the score. 64 and 72 are
// the first and third float of the start position. The block's own duration is 10, so a clock of
// 1.0e9 is finite and positive but far beyond it.
INSTANTIATE_TEST_SUITE_P(Values, HostileChallenges,
	::testing::Values(HostileChallengeCase{"DurationNaN", 36, k_fNaN, 0, false},
		HostileChallengeCase{"DurationInfinite", 36, k_fInfinity, 0, false},
		HostileChallengeCase{"DurationNegative", 36, -10.0f, 0, false},
		HostileChallengeCase{"DurationHuge", 36, 3.0e38f, 0, false},
		HostileChallengeCase{"DurationAboveAnyRun", 36, 121.0f, 0, false},
		HostileChallengeCase{"ClockNaN", 40, k_fNaN, 0, false},
		HostileChallengeCase{"ClockNegative", 40, -1.0f, 0, false},
		HostileChallengeCase{"ClockFarPastTheDuration", 40, 1.0e9f, 0, false},
		HostileChallengeCase{"RespawnLimitNegative", 44, 0.0f, -1, true},
		HostileChallengeCase{"RespawnLimitHuge", 44, 0.0f, INT32_MAX, true},
		HostileChallengeCase{"ScoreNegative", 48, 0.0f, INT32_MIN, true},
		HostileChallengeCase{"StartNaN", 64, k_fNaN, 0, false},
		HostileChallengeCase{"StartOutOfEveryPark", 72, -1.0e30f, 0, false},
		HostileChallengeCase{"AngleInfinite", 84, -k_fInfinity, 0, false},
		HostileChallengeCase{"CameraNaN", 100, k_fNaN, 0, false}),
	[](const ::testing::TestParamInfo<HostileChallengeCase>& info) { return std::string(info.param.szName); });

// The accepted side of the limits above: a duration of 120 passes where 121 is refused, and the
// clock may stand a second past the duration, at 121. Tightening either check would reject a run
// that can really occur.
TEST_F(ChallengeReplies, TheLongestRunAndItsLastClockArePlayable)
{
	std::vector<uint8_t> block = ChallengeBlock();
	const float fDuration = 120.0f;
	const float fClock = 121.0f;
	// The same offsets as in the table above, 36 for the duration and 40 for the clock.
	std::memcpy(block.data() + 36, &fDuration, 4);
	std::memcpy(block.data() + 40, &fClock, 4);
	ASSERT_EQ(Process(eVlServerPost_GetChallenge, block), eVlServerPostState_Done);
	EXPECT_FLOAT_EQ(g_challenge.fDuration, 120.0f);
}

}   // namespace
