// The server client against the game's own server through the stepped in-process transport: the
// requests the client builds, the server's answers, and the records the client reads from them.
#include "game/frame/Game.h"
#include "game/progress/GameGifts.h"
#include "game/progress/Stats.h"
#include "online/JsonExtract.h"
#include "online/VlServer.h"
#include "online/VlServerReplies.h"
#include "online/VlServerRequests.h"
#include "platform/Folders.h"
#include "platform/MainQueue.h"
#include "server/InProcessTransport.h"
#include "server/ServerCore.h"
#include "server/ServerRequestBodies.h"
#include "support/TempFolders.h"
#include "support/TestBuild.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
using namespace ServerTest;

// Who the client is acting as, copied out of its globals so that a test with several users can
// switch between them through Use. The -1 matches the id that TearDown leaves behind.
struct Account
{
	int64_t nUserId = -1;
	std::string sCredential;
};

// One call of the asset callback. The strings are copied, so a report can be checked after the
// callback's pointers are gone.
struct AssetReport
{
	int nId;
	std::string sName;
	int nVersion;
	std::string sFile;
	bool bOk;
};
// Shared by the whole file because the callback is a plain function; SetUp empties it so that one
// test does not see another's reports.
std::vector<AssetReport> s_assetReports;

void RecordAsset(int nId, const char* szName, int nVersion, const char* szFile, bool bOk, void*)
{
	s_assetReports.push_back({nId, szName, nVersion, szFile, bOk});
}

// Joins the client's global state to a server core living in the same process. A test posts a
// request through the client, turns the main queue with Await or Frames until the answer has been
// handled, then reads the client's globals. Since those globals outlive the fixture, both SetUp
// and TearDown put them back.
class LocalServer : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_TRUE(InitialiseTestCore(core));
		// The transport takes the address of the core, so the core is made ready first. If either
		// step fails, the test body is skipped but TearDown still runs.
		ASSERT_TRUE(transport.InitialiseStepped(&core, 1));
		VlServer_ResetState();
		VlServer_ResetDailyPing();
		VlServer_SetBaseAddress("local://game");
		VlServer_SetTransport(&transport);
		g_pfnVlServerAssetInfoCallback = RecordAsset;
		s_assetReports.clear();
	}

	void TearDown() override
	{
		// The client must let go of the transport here: it is a member of the fixture and is
		// destroyed soon after this method, while the client's pointer is global.
		VlServer_SetTransport(nullptr);
		VlServer_ResetState();
		VlServer_nUserId = -1;
		VlServer_szUserShu[0] = '\0';
		VlServer_szDisplayName[0] = '\0';
		g_pfnVlServerAssetInfoCallback = nullptr;
	}

	// Frames until the slot's request has ended.
	static int32_t Await(VlServerPostType eType)
	{
		// Bounded at 20 ticks, so a request that does not end gives back InProgress and fails the
		// caller's check instead of hanging. The delay case below relies on getting that answer.
		for (int i = 0; i < 20 && g_postStateDataArray[eType].eState == eVlServerPostState_InProgress; ++i)
			MainQueue_RunTick();
		return g_postStateDataArray[eType].eState;
	}

	// Turns the queue a fixed number of times, for requests whose outcome is read from a later
	// listing and not from a slot.
	static void Frames(int nCount)
	{
		for (int i = 0; i < nCount; ++i)
			MainQueue_RunTick();
	}

	Account NewAccount()
	{
		// An earlier account in the same test leaves the client logged in; this gives each call
		// the same starting point.
		g_eVlServerLoginStatus = eVlServerLogin_LoggedOut;
		EXPECT_TRUE(VlServer_PostAddUser());
		// Adding a user reports through the login slot, so that is the one to wait for.
		EXPECT_EQ(Await(eVlServerPost_Login), eVlServerPostState_Done);
		return {VlServer_nUserId, VlServer_szUserShu};
	}

	// Switches the client to another account by writing its globals, without any request. The
	// credential was read from this same client buffer earlier, so the strcpy fits.
	static void Use(const Account& account, int32_t eType = eVlServerLoginType_ServerAccount)
	{
		g_eVlServerLoginStatus = eVlServerLogin_LoggedIn;
		g_eVlServerLoginType = eType;
		VlServer_nUserId = account.nUserId;
		std::strcpy(VlServer_szUserShu, account.sCredential.c_str());
	}

	// Acts as the account, posts and waits. When the client refuses to send, the && skips the wait
	// and the result is false. The caller's replay string stays alive until the wait is over. It
	// leaves the client switched to this account.
	bool PostScore(const Account& account, int nScore, const std::string& sReplay)
	{
		Use(account);
		return VlServer_PostHighScoreForLevel("LEADERBOARD_5", nScore, 3074, 0, sReplay.data(),
			static_cast<int>(sReplay.size()), true, 0) && Await(eVlServerPost_PostHighScore) == eVlServerPostState_Done;
	}

	// Declared before the transport, so it is destroyed after it; the transport holds its address.
	ServerCore core;
	InProcessTransport transport;
};

TEST_F(LocalServer, AccountNamesAndTheQuoteThatIsRefused)
{
	const Account a = NewAccount();
	// Each test has a fresh store, so the first account gets id 1. Other tests write that id
	// straight into their request bodies.
	EXPECT_EQ(a.nUserId, 1);
	EXPECT_EQ(a.sCredential.size(), 32u);
	EXPECT_EQ(g_eVlServerLoginStatus, eVlServerLogin_LoggedIn);
	EXPECT_STREQ(VlServer_szDisplayName, "Player");

	ASSERT_TRUE(VlServer_PostLogin());
	EXPECT_EQ(Await(eVlServerPost_Login), eVlServerPostState_Done);
	EXPECT_EQ(VlServer_nUserId, a.nUserId);

	ASSERT_TRUE(VlServer_SetDisplayName("Anna"));
	EXPECT_EQ(Await(eVlServerPost_UpdateUser), eVlServerPostState_Done);
	EXPECT_EQ(g_nVlServerUserUpdateStatus, 0);
	ASSERT_TRUE(VlServer_SetDisplayName("An\"na"));
	// A refused name is still an answered request: the slot ends as Done, and the refusal shows
	// only in the update status, 1 where success gave 0. A refused login further down fails the
	// slot itself.
	EXPECT_EQ(Await(eVlServerPost_UpdateUser), eVlServerPostState_Done);
	EXPECT_EQ(g_nVlServerUserUpdateStatus, 1);
	EXPECT_STREQ(VlServer_szDisplayName, "Anna");

	// A wrong credential is refused, and the client takes its failed path.
	VlServer_szUserShu[0] = 'x';
	ASSERT_TRUE(VlServer_PostLogin());
	EXPECT_EQ(Await(eVlServerPost_Login), eVlServerPostState_Failed);
	EXPECT_EQ(g_eVlServerLoginStatus, eVlServerLogin_Failed);
}

TEST_F(LocalServer, LeaderboardsFriendsPeriodsAndReplays)
{
	const Account a = NewAccount();
	const Account b = NewAccount();
	// Friends are worked out from social identities, so each account needs one, with a token the
	// leaderboard request can present.
	AddSocialWithToken(core.StoreForTests(), "anna", "Anna", k_sTokenA, a.nUserId);
	AddSocialWithToken(core.StoreForTests(), "bob", "Bob", k_sTokenB, b.nUserId);
	// Differs from the replay of the other two posts, so the download at the end shows which post
	// the score id belongs to.
	const std::string sReplay = ReplayBlobBytes(5, 3, 2, 0x61);
	ASSERT_TRUE(PostScore(a, 500, ReplayBlobBytes(1)));
	ASSERT_TRUE(PostScore(a, 700, sReplay));
	ASSERT_TRUE(PostScore(b, 600, ReplayBlobBytes(1)));

	Use(a, eVlServerLoginType_Social);
	ASSERT_TRUE(VlServer_PostGetLeaderboardData("LEADERBOARD_5", 3074, 0, 0, k_sTokenA.c_str()));
	ASSERT_EQ(Await(eVlServerPost_GetLeaderboardData), eVlServerPostState_Done);
	// Three scores were posted but there are two entries: a player's 700 takes the place of the
	// same player's 500, and the other player's 600 comes second.
	EXPECT_EQ(g_leaderboard.nTotalEntries, 2);
	EXPECT_EQ(g_leaderboard.nPlayerRank, 1);
	EXPECT_EQ(g_leaderboard.nPlayerScore, 700);
	ASSERT_EQ(g_leaderboard.nTopCount, 2);
	EXPECT_EQ(g_leaderboard.top[0].nUserId, a.nUserId);
	EXPECT_EQ(g_leaderboard.top[0].nScore, 700);
	EXPECT_EQ(g_leaderboard.top[1].nUserId, b.nUserId);
	EXPECT_EQ(g_leaderboard.top[1].nScore, 600);
	EXPECT_NE(g_leaderboard.top[0].nScoreId, g_leaderboard.top[1].nScoreId);
	// Kept now, because the next leaderboard answer overwrites g_leaderboard.
	const int32_t nScoreIdA = g_leaderboard.nPlayerScoreId;

	Use(b, eVlServerLoginType_Social);
	ASSERT_TRUE(VlServer_PostGetLeaderboardData("LEADERBOARD_5", 3074, 0, 0, k_sTokenB.c_str()));
	ASSERT_EQ(Await(eVlServerPost_GetLeaderboardData), eVlServerPostState_Done);
	// The list holds the other player and leaves out the one who asks.
	ASSERT_EQ(g_leaderboard.nFriendCount, 1);
	EXPECT_EQ(g_leaderboard.friends[0].nUserId, a.nUserId);

	// Moves the server's clock on by one day, 86400 seconds. With 3 in place of 0 as the fourth
	// argument the board no longer counts yesterday's scores, so it has no entries and the
	// player's rank is -1.
	core.SetTimeForTests(k_nNow + 86400);
	ASSERT_TRUE(VlServer_PostGetLeaderboardData("LEADERBOARD_5", 3074, 0, 3, k_sTokenB.c_str()));
	ASSERT_EQ(Await(eVlServerPost_GetLeaderboardData), eVlServerPostState_Done);
	EXPECT_EQ(g_leaderboard.nTotalEntries, 0);
	EXPECT_EQ(g_leaderboard.nPlayerRank, -1);

	ASSERT_TRUE(VlServer_PostGetLeaderboardUserData("LEADERBOARD_5", nScoreIdA));
	ASSERT_EQ(Await(eVlServerPost_GetLeaderboardUserData), eVlServerPostState_Done);
	// Built from iterators so that zero bytes in the replay would not cut the comparison short.
	// The replay can still be fetched by score id after the day has passed.
	EXPECT_EQ(std::string(g_leaderboardUserData.begin(), g_leaderboardUserData.end()), sReplay);
}

TEST_F(LocalServer, HighScoreCheckCountsTodayOnly)
{
	const Account a = NewAccount();
	ASSERT_TRUE(PostScore(a, 700, ReplayBlobBytes(1)));
	ASSERT_TRUE(VlServer_PostCanPostHighScore(3074, 0, "LEADERBOARD_5", 650));
	ASSERT_EQ(Await(eVlServerPost_CanPostHighScore), eVlServerPostState_Done);
	// 650 does not beat the 700 already posted today, so there is nothing to update.
	EXPECT_FALSE(g_highScoreCheck.bCanUpdate);
	EXPECT_EQ(g_highScoreCheck.nTodayScore, 700);
	EXPECT_EQ(g_highScoreCheck.nLevelId, 3074);

	// One day later today's score is 0, so the same 650 may be posted although the 700 was higher.
	core.SetTimeForTests(k_nNow + 86400);
	ASSERT_TRUE(VlServer_PostCanPostHighScore(3074, 0, "LEADERBOARD_5", 650));
	ASSERT_EQ(Await(eVlServerPost_CanPostHighScore), eVlServerPostState_Done);
	EXPECT_TRUE(g_highScoreCheck.bCanUpdate);
	EXPECT_EQ(g_highScoreCheck.nTodayScore, 0);
}

TEST_F(LocalServer, SocialTokensLogIntoOneAccount)
{
	ServerRequest request;
	request.sMethod = "POST";
	request.sPath = "/social/login";
	request.sBody = "identity=anna&secret=" + std::string(32, '0');
	ServerResponse response;
	core.Handle(request, &response);
	EXPECT_EQ(response.nStatus, 403);
	request.sBody = "identity=anna&secret=" + k_sSocialSecret;
	core.Handle(request, &response);
	// The key, its quotes, the colon and the opening quote take 16 characters; the 32 after them
	// are the token.
	const std::string sToken = response.sBody.substr(response.sBody.find("\"access_token\":\"") + 16, 32);
	// A second identity is needed, since the friends list leaves out the one who asks.
	request.sBody = "identity=bob&secret=" + k_sSocialSecret;
	core.Handle(request, &response);
	request.sPath = "/social/friends";
	request.sBody = "access_token=" + sToken;
	core.Handle(request, &response);
	// Social ids are handed out in order, so bob, the second identity, has the first id plus one.
	EXPECT_EQ(response.sBody, "{\"data\":[{\"id\":\"" + std::to_string(ServerStore::k_nFirstSocialId + 1) + "\",\"name\":\"bob\"}]}");

	ASSERT_TRUE(VlServer_PostAddUserWithFacebook(sToken.c_str()));
	ASSERT_EQ(Await(eVlServerPost_Login), eVlServerPostState_Done);
	const Account first{VlServer_nUserId, VlServer_szUserShu};
	ASSERT_TRUE(VlServer_PostAddUserWithFacebook(sToken.c_str()));
	ASSERT_EQ(Await(eVlServerPost_Login), eVlServerPostState_Done);
	const Account second{VlServer_nUserId, VlServer_szUserShu};
	EXPECT_EQ(first.nUserId, second.nUserId);
	// Logging in again with the same token finds the same user but issues a new credential.
	EXPECT_NE(first.sCredential, second.sCredential);
	// Both credentials are tried, which shows that issuing the second one did not end the first,
	// as when one player uses two devices.
	for (const Account& account : {first, second})
	{
		Use(account);
		ASSERT_TRUE(VlServer_PostLogin());
		EXPECT_EQ(Await(eVlServerPost_Login), eVlServerPostState_Done);
	}
}

TEST_F(LocalServer, ChallengeResultsCountAttemptsThenTheWin)
{
	const Account a = NewAccount();
	const Account b = NewAccount();
	// The first identity in this store, so its social id is k_nFirstSocialId, the recipient named
	// in the challenge body below.
	AddSocialWithToken(core.StoreForTests(), "bob", "Bob", k_sTokenB, b.nUserId);
	const std::string sReplay = ReplayBlobBytes(3, 0, 1, 0x77);
	Use(a);
	const std::string sBody = ChallengeBody(std::to_string(a.nUserId), a.sCredential,
		{{1, std::to_string(ServerStore::k_nFirstSocialId)}}, 4, sReplay);
	ASSERT_TRUE(VlServer_PostRaw(eVlServerPost_SendChallenge, VlServer_ScriptAddress("sendChallenge.php"),
		reinterpret_cast<const uint8_t*>(sBody.data()), sBody.size(), 0));
	ASSERT_EQ(Await(eVlServerPost_SendChallenge), eVlServerPostState_Done);

	// Fetches the mailbox as the given account and returns a copy of its one item, since the next
	// fetch overwrites the global. The checks are EXPECT because ASSERT cannot be used where a
	// value is returned.
	auto mail = [&](const Account& account) {
		Use(account);
		EXPECT_TRUE(VlServer_PostGetChallenges());
		EXPECT_EQ(Await(eVlServerPost_GetChallenges), eVlServerPostState_Done);
		EXPECT_EQ(g_challengeMailBox.nCount, 1);
		return g_challengeMailBox.items[0];
	};
	ChallengeMailItem received = mail(b);
	// The same challenge is seen from both ends: direction 0 for the one who received it, 1 for
	// the sender.
	EXPECT_EQ(received.nDirection, 0);
	EXPECT_EQ(received.nResult, 0);
	EXPECT_STREQ(received.szOtherUserId, std::to_string(a.nUserId).c_str());
	EXPECT_EQ(received.nPark, 4);
	EXPECT_EQ(mail(a).nDirection, 1);

	ServerRequest request;
	request.sMethod = "POST";
	request.sPath = "/getChallenge.php";
	request.sBody = "userId=" + std::to_string(b.nUserId) + "&userSuh=" + b.sCredential + "&challengeId=" +
		received.szChallengeId + "&gameId=0";
	ServerResponse response;
	// Goes to the core directly, past the client. The answer is the replay's raw bytes with
	// nothing wrapped around them.
	core.Handle(request, &response);
	EXPECT_EQ(response.sBody, sReplay);

	// The size of the stored result counts the reports and its sign tells whether a win has come.
	// Two losses give -1 and -2, a win on the third gives 3, and a later loss gives 4: the count
	// goes on but the win is kept.
	const struct { int nReport; int nResult; } reports[] = {{-1, -1}, {-1, -2}, {1, 3}, {-1, 4}};
	for (const auto& report : reports)
	{
		// The client is still acting as the sender after the mailbox checks above, so it must be
		// switched back before reporting.
		Use(b);
		ASSERT_TRUE(VlServer_SendChallengeResult(std::stoll(received.szChallengeId), report.nReport));
		ASSERT_EQ(Await(eVlServerPost_SetChallengeResult), eVlServerPostState_Done);
		EXPECT_EQ(mail(b).nResult, report.nResult);
	}
}

TEST_F(LocalServer, AssetInfoDefaultsToTheUniversalSignage)
{
	ASSERT_TRUE(VlServer_GetAssetInfo());
	// With no asset seeded the server still answers with a default entry, version 0 and the
	// universal file, so the client's callback is called once here too.
	ASSERT_EQ(Await(eVlServerPost_GetAssetInfo), eVlServerPostState_Done);
	ASSERT_TRUE(core.Seed("asset|signage_texture|4|3|signage_3.jpg\n", nullptr));
	ASSERT_TRUE(VlServer_GetAssetInfo());
	ASSERT_EQ(Await(eVlServerPost_GetAssetInfo), eVlServerPostState_Done);
	// The first report comes from before the seeding, the second from after it, when the seeded
	// version 3 has replaced the default.
	ASSERT_EQ(s_assetReports.size(), 2u);
	EXPECT_EQ(s_assetReports[0].nId, 0);
	EXPECT_EQ(s_assetReports[0].sName, "signage_texture");
	EXPECT_EQ(s_assetReports[0].nVersion, 0);
	EXPECT_EQ(s_assetReports[0].sFile, "signage_universal.jpg");
	EXPECT_TRUE(s_assetReports[0].bOk);
	EXPECT_EQ(s_assetReports[1].nVersion, 3);
}

TEST_F(LocalServer, NewsPagesBackwardsFromTheSkipId)
{
	for (int i = 1; i <= 7; ++i)
		core.StoreForTests().AddNews("Title " + std::to_string(i), "2023-11-14", "Text");
	// A page holds at most five items, newest first. Skip 0 starts from the newest, and another
	// value gives the ids below it: 3 was the last id of the first page, so the next page is 2 and
	// 1, and after id 1 nothing is left.
	const struct { int nSkip; std::vector<int> ids; } pages[] = {{0, {7, 6, 5, 4, 3}}, {3, {2, 1}}, {1, {}}};
	for (const auto& page : pages)
	{
		ASSERT_TRUE(VlServer_PostGetNews(page.nSkip));
		ASSERT_EQ(Await(eVlServerPost_GetNews), eVlServerPostState_Done);
		std::vector<int> ids;
		for (int i = 0; i < g_newsBox.nCount; ++i)
			ids.push_back(g_newsBox.items[i].nId);
		EXPECT_EQ(ids, page.ids) << "skip " << page.nSkip;
	}
}

TEST_F(LocalServer, AGiftStaysListedUntilAcknowledgedWithTheLatestNonce)
{
	const Account a = NewAccount();
	const Account b = NewAccount();
	// The star gives the gift to all accounts, yet acknowledging it counts per account, as the
	// last two checks show.
	ASSERT_TRUE(core.Seed("gift|*|0|100\n", nullptr));
	auto list = [&](const Account& account) {
		Use(account);
		EXPECT_TRUE(VlServer_PostGetAllGifts());
		EXPECT_EQ(Await(eVlServerPost_GetAllGifts), eVlServerPostState_Done);
		return g_vlServerGiftList;
	};
	GiftList gifts = list(a);
	ASSERT_EQ(gifts.nCount, 1);
	int32_t nAmount = 0;
	// The amount sits in the first four payload bytes; memcpy reads it without asking for
	// alignment.
	std::memcpy(&nAmount, gifts.gifts[0].payload, 4);
	EXPECT_EQ(nAmount, 100);
	EXPECT_EQ(std::strlen(gifts.szResponse), 16u);

	ASSERT_TRUE(VlServer_PostRevokeGift("0000000000000000", gifts.gifts[0].nGiftId, 1));
	// No slot is checked for the acknowledgement. Three ticks let it through, and the next listing
	// tells what the server made of it.
	Frames(3);
	EXPECT_EQ(list(a).nCount, 1);
	// The listing just made brought a new response, and the acknowledgement must carry the nonce
	// from that one, so the older copy is replaced first.
	gifts = g_vlServerGiftList;
	ASSERT_TRUE(VlServer_PostRevokeGift(gifts.szResponse, gifts.gifts[0].nGiftId, 1));
	Frames(3);
	EXPECT_EQ(list(a).nCount, 0);
	EXPECT_EQ(list(b).nCount, 1);
}

TEST_F(LocalServer, AGiftWhoseAcknowledgementGotLostIsCreditedOnce)
{
	TempFolders folders;
	// The record of credited gifts is kept between runs, so the game's folders point to temporary
	// ones until Folders_Reset.
	Folders_Set(folders.sDocuments.c_str(), folders.sCaches.c_str(), TestBuild_BinaryDir());
	// The statistics are global and may have been set up by an earlier test, so they are
	// initialised only when the missions are still null.
	if (g_stats.aWorld[0].pMissions == nullptr)
		g_stats.Initialise();
	g_stats.SetToDefaults();
	// UpdateGifts works from this flag, which is global; it is saved here and put back at the end.
	const bool bCheckingBefore = s_bCheckingForGifts;
	const Account a = NewAccount();
	ASSERT_TRUE(core.Seed("gift|" + std::to_string(a.nUserId) + "|0|100\n", nullptr));
	// One full round: ask for the list, wait for it, let the game credit what is new, then give
	// the acknowledgement three ticks. A failing ASSERT leaves only this lambda, not the test.
	auto handOut = [&]() {
		ASSERT_TRUE(VlServer_PostGetAllGifts());
		s_bCheckingForGifts = true;
		ASSERT_EQ(Await(eVlServerPost_GetAllGifts), eVlServerPostState_Done);
		g_game.UpdateGifts();
		Frames(3);
	};
	Use(a);
	// Adds both counters, so the checks hold whichever of them the credit goes to.
	auto balance = []() { return g_stats.nStarCredits + g_stats.nStarCreditsOtherDevices; };
	const int32_t nStart = balance();

	// Credited, but the acknowledgement never leaves: the connection is gone.
	ASSERT_TRUE(VlServer_PostGetAllGifts());
	ASSERT_EQ(Await(eVlServerPost_GetAllGifts), eVlServerPostState_Done);
	// Taken away after the list has arrived and before the game handles it, so the credit goes
	// through while the acknowledgement cannot.
	VlServer_SetTransport(nullptr);
	s_bCheckingForGifts = true;
	g_game.UpdateGifts();
	VlServer_SetTransport(&transport);
	EXPECT_EQ(balance(), nStart + 100);

	// The next run: the server lists the gift again, and hears of it this time.
	g_vlServerGiftList = GiftList();
	handOut();
	EXPECT_EQ(balance(), nStart + 100) << "not credited twice";
	// The gift was listed again, but its id was already on record from the first round. That is
	// what kept the balance at 100 above the start.
	EXPECT_EQ(CreditedGifts_Load(a.nUserId).nCount, 1);
	// The round before got its acknowledgement through, so this listing is empty and the record
	// can drop the id.
	handOut();
	EXPECT_EQ(g_vlServerGiftList.nCount, 0) << "acknowledged";
	EXPECT_EQ(CreditedGifts_Load(a.nUserId).nCount, 0) << "a gift no longer listed leaves the record";
	EXPECT_EQ(balance(), nStart + 100);

	s_bCheckingForGifts = bCheckingBefore;
	g_vlServerGiftList = GiftList();
	g_stats.SetToDefaults();
	Folders_Reset();
}

// Every JSON answer is one compact flat object that the client's key finder reads whole.
struct JsonReplyCase
{
	// Names the test, so it must be unique and made of letters, digits and underscores. It is
	// separate from the script because getUserInfo appears twice.
	const char* szName;
	const char* szScript;
	std::string sBody;
	std::vector<const char*> keys;
};

class LocalServerJsonReplies : public LocalServer, public ::testing::WithParamInterface<JsonReplyCase> {};

TEST_P(LocalServerJsonReplies, ReadWholeByTheKeyFinder)
{
	const Account a = NewAccount();
	// Not tied to an account, so the changeFacebook case can link it to the one made above.
	AddSocialWithToken(core.StoreForTests(), "cleo", "Cleo", k_sTokenC, 0);
	// The request bodies in the table say userId=1, so the account must have that id.
	ASSERT_EQ(a.nUserId, 1);
	std::string sBody = GetParam().sBody;
	// The table is built before any account exists, so its bodies mark the credential's place with
	// CRED and the real one goes in here.
	const size_t nAt = sBody.find("CRED");
	if (nAt != std::string::npos)
		sBody.replace(nAt, 4, a.sCredential);
	// This body needs the credential and a replay, so it is built here in full and the table
	// leaves it empty.
	if (std::string(GetParam().szScript) == "postHighScore")
		sBody = HighScoreBody("1", a.sCredential, "LEADERBOARD_5", 3074, 0, 10, ReplayBlobBytes(1));
	ServerRequest request;
	request.sMethod = "POST";
	request.sPath = std::string("/") + GetParam().szScript + ".php";
	request.sBody = sBody;
	ServerResponse response;
	core.Handle(request, &response);
	ASSERT_EQ(response.nStatus, 200) << response.sBody;
	ASSERT_EQ(response.sContentType, "application/json");
	std::string sText = response.sBody;
	// Flips at each quote, so blanks and braces inside texts are not counted: {"a":"x {"} has one
	// object and no stray space. It knows no escapes, so the replies in the table must not hold a
	// quote inside a text.
	bool bInText = false;
	int nObjects = 0;
	for (char c : sText)
	{
		if (c == '"')
			bInText = !bInText;
		EXPECT_FALSE(!bInText && (c == ' ' || c == '\n')) << sText;
		nObjects += !bInText && c == '{';
	}
	EXPECT_EQ(nObjects, 1) << sText;
	std::vector<JsonItem> items(GetParam().keys.size());
	// Only the key is filled in. What matters here is that the finder returns 0, so all keys were
	// there and the text ended properly, not what the values are.
	for (size_t i = 0; i < items.size(); ++i)
		items[i].szKey = GetParam().keys[i];
	EXPECT_EQ(JsonExtract(items.data(), static_cast<int>(items.size()), sText.data()), 0) << response.sBody;
}

INSTANTIATE_TEST_SUITE_P(Scripts, LocalServerJsonReplies, ::testing::Values(
	JsonReplyCase{"addUser", "addUser", "gameId=0", {"userId", "userSuh", "displayName", "newUser"}},
	JsonReplyCase{"login", "login", "userId=1&userSuh=CRED&gameId=0", {"userId", "userSuh", "displayName", "newUser"}},
	JsonReplyCase{"updateUser", "updateUser", "userId=1&userSuh=CRED&gameId=0&displayName=Zo%EB",
		{"userId", "displayName", "hasFacebook", "hasTwitter", "errors"}},
	JsonReplyCase{"getServerStatus", "getServerStatus", "", {"exists"}},
	JsonReplyCase{"getUserInfo", "getUserInfo", "userId=1&gameId=0", {"userId", "exists", "displayName"}},
	JsonReplyCase{"getUserInfo_unknown", "getUserInfo", "userId=9&gameId=0", {"userId", "exists", "displayName"}},
	JsonReplyCase{"postHighScore", "postHighScore", "", {"rank"}},
	JsonReplyCase{"canPostHighScore", "canPostHighScore",
		"gameId=0&levelId=3074&mode=0&userId=1&userSuh=CRED&leaderboard=LEADERBOARD_5&score=1",
		{"canUpdate", "lastPostDate", "currentDate", "topScore", "todayScore", "levelId"}},
	JsonReplyCase{"changeFacebook", "changeFacebook", "facebookAT=" + k_sTokenC + "&gameId=0&userId=1&userSuh=CRED&platform=0",
		{"success"}}), [](const ::testing::TestParamInfo<JsonReplyCase>& info) { return std::string(info.param.szName); });
}

namespace
{
// A fault put on the login request, with the slot state and login status the client must end in.
struct ClientFaultCase
{
	const char* szName;
	InProcessFault eFault;
	int32_t eState;
	int32_t eLoginStatus;
};

// Global because the callback takes no context; each test sets it to 0 before use.
int s_nLoginFailures = 0;
void CountLoginFailure()
{
	++s_nLoginFailures;
}

class LocalServerFaults : public LocalServer, public ::testing::WithParamInterface<ClientFaultCase> {};

TEST_P(LocalServerFaults, GiveTheClientStateItMust)
{
	const ClientFaultCase& c = GetParam();
	const Account a = NewAccount();
	Use(a);
	s_nLoginFailures = 0;
	g_pfnServerLoginFailCallback = CountLoginFailure;
	// Set after the account exists and only for the login script, so creating the account is not
	// disturbed.
	transport.SetFault("login", c.eFault);
	ASSERT_TRUE(VlServer_PostLogin());
	const int32_t eState = Await(eVlServerPost_Login);
	// A delayed answer must leave the slot waiting through all of Await's ticks, neither done nor
	// failed. Only after the release can the second Await see it end; in the other cases that call
	// returns at once.
	if (c.eFault == InProcessFault::Delay)
	{
		EXPECT_EQ(eState, eVlServerPostState_InProgress);
		transport.ReleaseDelayed();
	}
	EXPECT_EQ(Await(eVlServerPost_Login), c.eState);
	EXPECT_EQ(g_eVlServerLoginStatus, c.eLoginStatus);
	// The failure callback must come exactly once when login fails and not at all when it
	// succeeds.
	EXPECT_EQ(s_nLoginFailures, c.eLoginStatus == eVlServerLogin_Failed ? 1 : 0);
	g_pfnServerLoginFailCallback = nullptr;
}

// A missing length is no failure as long as the whole body arrives; a wrong type or a damaged body
// is, even though the server answered.
INSTANTIATE_TEST_SUITE_P(Faults, LocalServerFaults, ::testing::Values(
	ClientFaultCase{"none", InProcessFault::None, eVlServerPostState_Done, eVlServerLogin_LoggedIn},
	ClientFaultCase{"delay", InProcessFault::Delay, eVlServerPostState_Done, eVlServerLogin_LoggedIn},
	ClientFaultCase{"dropped", InProcessFault::DroppedConnection, eVlServerPostState_Failed, eVlServerLogin_Failed},
	ClientFaultCase{"http500", InProcessFault::Http500, eVlServerPostState_Failed, eVlServerLogin_Failed},
	ClientFaultCase{"wrong_type", InProcessFault::WrongContentType, eVlServerPostState_Failed, eVlServerLogin_Failed},
	ClientFaultCase{"html_page", InProcessFault::HtmlPage, eVlServerPostState_Failed, eVlServerLogin_Failed},
	ClientFaultCase{"truncated", InProcessFault::TruncatedBody, eVlServerPostState_Failed, eVlServerLogin_Failed},
	ClientFaultCase{"malformed", InProcessFault::MalformedBody, eVlServerPostState_Failed, eVlServerLogin_Failed},
	ClientFaultCase{"no_length", InProcessFault::NoContentLength, eVlServerPostState_Done, eVlServerLogin_LoggedIn}),
	[](const ::testing::TestParamInfo<ClientFaultCase>& info) { return std::string(info.param.szName); });
}
