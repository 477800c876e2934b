// What one account may write per minute and per hour, and the store's size cap: past them a write
// is refused with a status the game takes its failed path on, nothing of it is kept, and reads go on.
#include "server/ServerCoreFixture.h"
#include "server/ServerTempDir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace
{
using namespace ServerTest;

const std::string k_sRefused = "{\"error\":1}";

class ServerCoreLimits : public ServerCoreEngineFixture
{
protected:
	ServerResponse PostScore(int32_t nScore)
	{
		return Post("postHighScore", HighScoreBody(std::to_string(nUserA), k_sCredentialA, "LEADERBOARD_5", 3074, 0,
			nScore, ReplayBlobBytes(1)));
	}
	ServerResponse SendChallenge()
	{
		return Post("sendChallenge", ChallengeBody(std::to_string(nUserA), k_sCredentialA, {{0, std::to_string(nUserB)}},
			4, ReplayBlobBytes(1)));
	}
};
INSTANTIATE_OVER_STORE_ENGINES(ServerCoreLimits);


TEST_P(ServerCoreLimits, PostsPastTheMinuteLimitWaitForTheNextMinute)
{
	::testing::internal::CaptureStderr();
	const int nLimit = ServerLimits().nPostsPerMinute;
	for (int i = 0; i < nLimit; ++i)
		ASSERT_EQ(PostScore(100 + i).nStatus, 200) << i;
	const ServerResponse refused = PostScore(9999);
	EXPECT_EQ(refused.nStatus, 429);
	EXPECT_EQ(refused.sBody, k_sRefused);
	EXPECT_EQ(Post("postHighScore", HighScoreBody(std::to_string(nUserB), k_sCredentialB, "LEADERBOARD_5", 3074, 0, 5,
		ReplayBlobBytes(1))).nStatus, 200) << "another account has its own share";
	int32_t nBest = 0;
	int64_t nPosted = 0;
	StoreBoardKey key;
	key.sLeaderboard = "LEADERBOARD_5";
	key.nLevelId = 3074;
	ASSERT_TRUE(core.StoreForTests().GetBestScore(nUserA, key, &nBest, &nPosted));
	EXPECT_EQ(nBest, 100 + nLimit - 1) << "the refused post was not kept";
	core.SetTimeForTests(k_nNow + 60);
	EXPECT_EQ(PostScore(9999).nStatus, 200);
	EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "a refusal is the client's answer, not a failure";
}

TEST_P(ServerCoreLimits, ChallengesPastTheHourLimitWaitForTheNextHour)
{
	const int nLimit = ServerLimits().nChallengesPerHour;
	for (int i = 0; i < nLimit; ++i)
		ASSERT_EQ(SendChallenge().nStatus, 200) << i;
	EXPECT_EQ(SendChallenge().nStatus, 429);
	EXPECT_EQ(core.StoreForTests().CountChallengesSince(nUserA, 0), nLimit);
	core.SetTimeForTests(k_nNow + 3600);
	EXPECT_EQ(SendChallenge().nStatus, 200);
}

TEST_P(ServerCoreLimits, WritesDatedAheadOfAClockSetBackHoldNothingBack)
{
	core.SetTimeForTests(k_nNow + 86400);
	for (int i = 0; i < ServerLimits().nPostsPerMinute; ++i)
		ASSERT_EQ(PostScore(100 + i).nStatus, 200) << i;
	for (int i = 0; i < ServerLimits().nChallengesPerHour; ++i)
		ASSERT_EQ(SendChallenge().nStatus, 200) << i;
	core.SetTimeForTests(k_nNow);
	EXPECT_EQ(PostScore(5).nStatus, 200);
	EXPECT_EQ(SendChallenge().nStatus, 200);
}

TEST(ServerCoreStoreCap, AFullStoreAnswersBusyToWritesAndGoesOnReading)
{
	ServerTempDir temp;
	std::ofstream(temp.Path() + "/limits.conf") << "# a tiny store\nstore_max_mib = 1\nposts_per_minute = 1000\n";
	ServerCore core;
	ASSERT_TRUE(InitialiseTestCore(core, {}, temp.Path() + "/zembra.sqlite"));
	const int64_t nUser = AddUserWithCredential(core.StoreForTests(), "Anna", k_sCredentialA);
	ASSERT_GT(nUser, 0);
	auto post = [&](const std::string& sScript, const std::string& sBody) {
		ServerRequest request;
		request.sMethod = "POST";
		request.sPath = "/" + sScript + ".php";
		request.sBody = sBody;
		ServerResponse response;
		core.Handle(request, &response);
		return response;
	};
	// 100 KB replays: the store passes 1 MiB within a few dozen posts.
	const std::string sReplay = ReplayBlobBytes(3500);
	int nKept = 0;
	ServerResponse last;
	for (int i = 0; i < 100; ++i)
	{
		last = post("postHighScore", HighScoreBody(std::to_string(nUser), k_sCredentialA, "LEADERBOARD_5", 3074 + i, 0, 10,
			sReplay));
		if (last.nStatus != 200)
			break;
		++nKept;
	}
	EXPECT_EQ(last.nStatus, 503);
	EXPECT_EQ(last.sBody, k_sRefused);
	EXPECT_GT(nKept, 0);
	EXPECT_LT(nKept, 100);
	EXPECT_EQ(post("addUser", "gameId=0").nStatus, 503);
	EXPECT_EQ(post("login", "userId=" + std::to_string(nUser) + "&userSuh=" + k_sCredentialA + "&gameId=0").nStatus, 200);
	EXPECT_EQ(post("getLeaderboardData", "userId=" + std::to_string(nUser) + "&userSuh=" + k_sCredentialA +
		"&leaderboard=LEADERBOARD_5&topCount=10&friendCount=10&neighborCount=1&gameId=0&levelId=3074&mode=0&timeperiod=0")
		.nStatus, 200);
}

// Writes that take no credential, or make a new identity: past the cap they are "busy" too, or
// anyone could fill the disk with them after the store refused everything else.
struct FullStoreCase
{
	const char* szName;
	const char* szPath;
	const char* szBody;
};

class ServerCoreFullStore : public ::testing::TestWithParam<FullStoreCase> {};

TEST_P(ServerCoreFullStore, RefusesEveryNewRowAsBusy)
{
	::testing::internal::CaptureStderr();
	ServerTempDir temp;
	std::ofstream(temp.Path() + "/limits.conf") << "store_max_mib = 1\nposts_per_minute = 1000\n";
	ServerCore core;
	ASSERT_TRUE(InitialiseTestCore(core, {}, temp.Path() + "/zembra.sqlite"));
	const int64_t nUser = AddUserWithCredential(core.StoreForTests(), "Anna", k_sCredentialA);
	ASSERT_GT(nUser, 0);
	auto send = [&](const std::string& sPath, const std::string& sBody) {
		ServerRequest request;
		request.sMethod = "POST";
		request.sPath = sPath;
		request.sBody = sBody;
		ServerResponse response;
		core.Handle(request, &response);
		return response;
	};
	const std::string sReplay = ReplayBlobBytes(3500);
	int nPosts = 0;
	while (nPosts < 100 && send("/postHighScore.php", HighScoreBody(std::to_string(nUser), k_sCredentialA, "LEADERBOARD_5",
		3074 + nPosts, 0, 10, sReplay)).nStatus == 200)
		++nPosts;
	ASSERT_LT(nPosts, 100) << "the store never reached its cap";
	const int64_t nFullBytes = core.StoreForTests().SizeBytes();
	// Many of them, so that rows that were kept would show in the store's size.
	for (int i = 0; i < 200; ++i)
	{
		std::string sBody = GetParam().szBody;
		const size_t nAt = sBody.find("%N");
		if (nAt != std::string::npos)
			sBody.replace(nAt, 2, std::to_string(i));
		const ServerResponse response = send(GetParam().szPath, sBody);
		ASSERT_EQ(response.nStatus, 503) << i << ": " << response.sBody;
	}
	EXPECT_EQ(core.StoreForTests().SizeBytes(), nFullBytes);
	// The log tells the operator once why writes are refused (newcomers' from seven eighths of the
	// size on, everyone's at it), and calls none of them a failure.
	const std::string sLog = ::testing::internal::GetCapturedStderr();
	EXPECT_EQ(sLog, "zembra-server: the store holds 0 MiB, seven eighths of its store_max_mib of 1: new accounts, accounts "
		"in their first day and reports without an account are answered busy\n"
		"zembra-server: the store holds 1 MiB, its store_max_mib is 1: new rows are answered busy\n");
}

INSTANTIATE_TEST_SUITE_P(Writes, ServerCoreFullStore, ::testing::Values(
	FullStoreCase{"SessionTimes", "/postSessionTimes.php",
		"userId=%N&sessionCount=1&sessionTime=60&date=2026-12-14+10%3A00%3A00+padding+padding+padding+padding+padding"},
	FullStoreCase{"DailyActivity", "/dau.php", "userId=%N&platform=1"},
	FullStoreCase{"VideoViewedByNobody", "/videoViewed.php", "userId=0&userSuh=&videoId=video%N"},
	FullStoreCase{"NewSocialIdentity", "/social/login",
		"identity=newcomer%N&secret=cccccccccccccccccccccccccccccccc&name=Newcomer"}),
	[](const ::testing::TestParamInfo<FullStoreCase>& info) { return std::string(info.param.szName); });

struct LimitsFileCase
{
	const char* szName;
	const char* szText;
	bool bAccepted;
};

class ServerLimitsFile : public ::testing::TestWithParam<LimitsFileCase> {};

TEST_P(ServerLimitsFile, SetsWhatItNamesAndRefusesBadValues)
{
	ServerTempDir temp;
	std::ofstream(temp.Path() + "/limits.conf") << GetParam().szText;
	ServerLimits limits;
	std::string sError;
	EXPECT_EQ(ServerLimits_Load(temp.Path(), &limits, &sError), GetParam().bAccepted) << sError;
	if (GetParam().bAccepted)
	{
		EXPECT_EQ(limits.nPostsPerMinute, 5);
		EXPECT_EQ(limits.nChallengesPerHour, ServerLimits().nChallengesPerHour);
		EXPECT_EQ(limits.nStoreMaxBytes, 2LL << 20);
		EXPECT_EQ(limits.nAccountsPerMinute, 7);
		EXPECT_EQ(limits.nNewAccountBytes, 64LL << 10);
		EXPECT_EQ(limits.nAccountMaxBytes, 8LL << 20);
		EXPECT_EQ(limits.nReclaimAfterDays, 30);
	}
	ServerCore core;
	EXPECT_EQ(core.Initialise(TestCoreSetup({}, temp.Path() + "/zembra.sqlite")), GetParam().bAccepted);
}

INSTANTIATE_TEST_SUITE_P(Cases, ServerLimitsFile, ::testing::Values(
	LimitsFileCase{"Good", "posts_per_minute = 5\nstore_max_mib = 2\naccounts_per_minute = 7\nnew_account_kib = 64\n"
		"account_max_mib = 8\nreclaim_after_days = 30\n", true},
	LimitsFileCase{"NoAccountShare", "account_max_mib = 0\n", false},
	LimitsFileCase{"NoAccounts", "accounts_per_minute = 0\n", false},
	LimitsFileCase{"NegativeShare", "new_account_kib = -64\n", false},
	LimitsFileCase{"Zero", "posts_per_minute = 0\n", false},
	LimitsFileCase{"Negative", "store_max_mib = -1\n", false},
	LimitsFileCase{"NotANumber", "challenges_per_hour = many\n", false},
	LimitsFileCase{"Huge", "disk_reserve_mib = 99999999999999\n", false},
	LimitsFileCase{"UnknownKey", "posts_per_second = 5\n", false}),
	[](const ::testing::TestParamInfo<LimitsFileCase>& info) { return std::string(info.param.szName); });
}

namespace
{
using namespace ServerTest;

class ServerCoreAccountLimits : public ServerCoreEngineFixture
{
protected:
	ServerResponse MakeAccount(const std::string& sPeer)
	{
		return PostTo(core, "addUser", "gameId=0", sPeer);
	}
	ServerResponse MakeIdentity(const std::string& sIdentity, const std::string& sPeer)
	{
		ServerRequest request;
		request.sMethod = "POST";
		request.sPath = "/social/login";
		request.sBody = "identity=" + sIdentity + "&secret=" + k_sSocialSecret;
		request.sPeer = sPeer;
		ServerResponse response;
		core.Handle(request, &response);
		return response;
	}
};
INSTANTIATE_OVER_STORE_ENGINES(ServerCoreAccountLimits);


// Accounts cost nothing, so each address makes a few a minute, new social identities counted with
// them; the game on this machine (127.0.0.1, ::1, or no address in-process) is one player. An
// account that exists already logs in as before.
TEST_P(ServerCoreAccountLimits, EachAddressMakesAFewAccountsAMinute)
{
	const int nLimit = ServerLimits().nAccountsPerMinute;
	ASSERT_GE(nLimit, 2);
	for (int i = 0; i < nLimit - 1; ++i)
		ASSERT_EQ(MakeAccount("127.0.0.1").nStatus, 200) << i;
	ASSERT_EQ(MakeIdentity("newcomer", "127.0.0.1").nStatus, 200);
	int nOther = 0;
	for (const char* szPeer : {"127.0.0.1", "::1", ""})
	{
		const ServerResponse refused = MakeAccount(szPeer);
		EXPECT_EQ(refused.nStatus, 429) << szPeer;
		EXPECT_EQ(refused.sBody, k_sRefused);
		EXPECT_EQ(MakeIdentity("other" + std::to_string(++nOther), szPeer).nStatus, 429) << szPeer;
	}
	EXPECT_EQ(MakeAccount("192.0.2.7").nStatus, 200) << "another machine has its own share";
	EXPECT_EQ(PostTo(core, "addUser", "facebookAT=" + k_sTokenA + "&gameId=0", "127.0.0.1").nStatus, 200)
		<< "an identity's own account is no new one";
	std::string sName;
	EXPECT_FALSE(core.StoreForTests().GetUserName(nUserB + nLimit + 2, &sName)) << "a refused account was kept";
	core.SetTimeForTests(k_nNow + 60);
	EXPECT_EQ(MakeAccount("127.0.0.1").nStatus, 200);
}

// A local process may send from any address of 127.0.0.0/8: rotating through them, it is held to
// the one share all those addresses have together, and the player on 127.0.0.1 keeps its own.
TEST_P(ServerCoreAccountLimits, AProcessRotatingLoopbackAddressesLeavesThePlayersShare)
{
	const int nLimit = ServerLimits().nAccountsPerMinute;
	int nRotated = 0;
	for (int i = 2; i < 2 + 4 * nLimit; ++i)
		nRotated += MakeAccount("127.0." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1)).nStatus == 200;
	EXPECT_EQ(nRotated, nLimit);
	for (int i = 0; i < nLimit; ++i)
		EXPECT_EQ(MakeAccount("127.0.0.1").nStatus, 200) << "the player's account " << i;
	EXPECT_EQ(MakeAccount("127.0.0.1").nStatus, 429);
}

// Behind a reverse proxy the operator named, each client counts by the address the proxy forwards
// (the last entry of X-Forwarded-For, the one the proxy wrote); IPv6 clients by their /64. The
// header from any other peer, or a forwarded entry that is no address, counts for nothing.
TEST(ServerCoreProxiedAccounts, CountByTheAddressTheNamedProxyForwards)
{
	ServerCore core;
	ServerCoreSetup setup = TestCoreSetup();
	setup.trustedProxies = {"127.0.0.1"};
	ASSERT_TRUE(core.Initialise(setup));
	core.SetTimeForTests(k_nNow);
	auto make = [&core](const std::string& sPeer, const std::string& sForwarded) {
		ServerRequest request;
		request.sMethod = "POST";
		request.sPath = "/addUser.php";
		request.sBody = "gameId=0";
		request.sPeer = sPeer;
		if (!sForwarded.empty())
			request.headers.emplace_back("X-Forwarded-For", sForwarded);
		ServerResponse response;
		core.Handle(request, &response);
		return response.nStatus;
	};
	const int nLimit = ServerLimits().nAccountsPerMinute;
	struct Client { const char* szPeer; const char* szForwarded; int nAccepted; };
	// In order: each row makes nLimit + 1 accounts and is accepted nAccepted times.
	const Client aClients[] = {
		{"127.0.0.1", "198.51.100.7", nLimit},
		{"127.0.0.1", "203.0.113.9, 198.51.100.8", nLimit},   // the client's own entry is passed over
		{"127.0.0.1", "198.51.100.7, 198.51.100.8", 0},       // ... and counts as the proxy's entry
		{"127.0.0.1", "2001:db8:1:2::5", nLimit},
		{"127.0.0.1", "2001:db8:1:2::77", 0},                // the same /64
		{"127.0.0.1", "2001:db8:1:3::5", nLimit},
		{"127.0.0.1", "not an address", nLimit},              // the proxy's own share
		{"127.0.0.1", "", 0},                                // the proxy's own share, spent
		{"127.0.0.2", "192.0.2.50", nLimit},                 // no proxy: its header counts for nothing
		{"127.0.0.3", "192.0.2.51", 0},
	};
	for (const Client& client : aClients)
	{
		int nAccepted = 0;
		for (int i = 0; i <= nLimit; ++i)
			nAccepted += make(client.szPeer, client.szForwarded) == 200;
		EXPECT_EQ(nAccepted, client.nAccepted) << client.szPeer << " forwarding \"" << client.szForwarded << "\"";
	}
}

// In its first day an account holds little of the store: its posts and challenges are refused
// once their replays would pass its share, while an account past its first day posts on; a day
// after it was made, its share is the store's.
TEST_P(ServerCoreAccountLimits, AnAccountInItsFirstDayHoldsASmallShare)
{
	ServerResponse made = MakeAccount("127.0.0.1");
	ASSERT_EQ(made.nStatus, 200);
	const std::string sId = made.sBody.substr(made.sBody.find(':') + 1, made.sBody.find(',') - made.sBody.find(':') - 1);
	const std::string sCredential = made.sBody.substr(made.sBody.find("\"userSuh\":\"") + 11, 32);
	const std::string sReplay = ReplayBlobBytes(4000);   // about 100 KB
	const int64_t nShare = ServerLimits().nNewAccountBytes;
	int nPosted = 0;
	ServerResponse last;
	for (int i = 0; i < 40; ++i)
	{
		last = Post("postHighScore", HighScoreBody(sId, sCredential, "LEADERBOARD_5", GameLevel(i), 0, 10, sReplay));
		if (last.nStatus != 200)
			break;
		++nPosted;
	}
	EXPECT_EQ(last.nStatus, 429);
	EXPECT_EQ(static_cast<int64_t>(nPosted), nShare / static_cast<int64_t>(sReplay.size()));
	EXPECT_EQ(Post("sendChallenge", ChallengeBody(sId, sCredential, {{0, "1"}}, 2, sReplay)).nStatus, 429);
	StoreAccount account;
	ASSERT_TRUE(core.StoreForTests().GetAccount(std::stoll(sId), &account));
	EXPECT_LE(account.nHeldBytes, nShare);
	for (int i = 0; i < nPosted + 2; ++i)
		EXPECT_EQ(Post("postHighScore", HighScoreBody(std::to_string(nUserA), k_sCredentialA, "LEADERBOARD_5", GameLevel(i), 0,
			20, sReplay)).nStatus, 200) << "an account past its first day, post " << i;
	core.SetTimeForTests(k_nNow + 86400);
	EXPECT_EQ(Post("postHighScore", HighScoreBody(sId, sCredential, "LEADERBOARD_5", GameLevel(149), 0, 10, sReplay)).nStatus, 200);
}

// From seven eighths of the store's size on, new accounts and identities, the rows of accounts in
// their first day and reports without an account are answered busy, while the players who have
// played keep posting to the store's size: a crowd of new accounts cannot refuse everyone.
TEST(ServerCoreNewcomers, StopAtSevenEighthsOfTheStoreAndLeaveTheRestToPlayers)
{
	::testing::internal::CaptureStderr();
	ServerTempDir temp;
	std::ofstream(temp.Path() + "/limits.conf") << "store_max_mib = 2\nposts_per_minute = 1000\nnew_account_kib = 10000\n";
	ServerCore core;
	ASSERT_TRUE(InitialiseTestCore(core, {}, temp.Path() + "/zembra.sqlite"));
	const int64_t nPlayer = AddUserWithCredential(core.StoreForTests(), "Anna", k_sCredentialA);
	const ServerResponse made = PostTo(core, "addUser", "gameId=0");
	ASSERT_EQ(made.nStatus, 200);
	const std::string sNewcomer = made.sBody.substr(made.sBody.find("\"userSuh\":\"") + 11, 32);
	const std::string sNewcomerId = std::to_string(nPlayer + 1);
	const std::string sReplay = ReplayBlobBytes(1000);   // about 26 KB
	int nTable = 0;
	auto post = [&](const std::string& sId, const std::string& sCredential) {
		const int nBoard = nTable++;
		return PostTo(core, "postHighScore", HighScoreBody(sId, sCredential, "LEADERBOARD_5", GameLevel(nBoard),
			GameMode(nBoard), 10, sReplay));
	};
	const int64_t nTight = (2LL << 20) / 8 * 7;
	while (core.StoreForTests().SizeBytes() < nTight && nTable < 200)
		ASSERT_EQ(post(sNewcomerId, sNewcomer).nStatus, 200) << nTable;
	ASSERT_LT(nTable, 200) << "the store never reached seven eighths";
	EXPECT_EQ(post(sNewcomerId, sNewcomer).nStatus, 503);
	EXPECT_EQ(PostTo(core, "addUser", "gameId=0").nStatus, 503);
	EXPECT_EQ(PostTo(core, "dau", "userId=7&platform=1").nStatus, 503);
	int nPlayerPosts = 0;
	while (post(std::to_string(nPlayer), k_sCredentialA).nStatus == 200 && nPlayerPosts < 200)
		++nPlayerPosts;
	EXPECT_GT(nPlayerPosts, 0) << "the player kept posting past seven eighths";
	EXPECT_GE(core.StoreForTests().SizeBytes(), 2LL << 20);
	EXPECT_NE(::testing::internal::GetCapturedStderr().find("seven eighths of its store_max_mib of 2: new accounts"),
		std::string::npos);
}

int64_t AddAccountAt(ServerStore& store, const std::string& sName, int64_t nCreated, const std::string& sCredential)
{
	const int64_t nUser = store.AddUser(sName, nCreated);
	uint8_t aDigest[32];
	SecretDigest_Compute(sCredential, aDigest);
	return nUser && store.AddCredential(nUser, aDigest, nCreated) ? nUser : 0;
}

// A full store first takes back the replays of accounts long unseen that hold no place on a board,
// the longest unseen first and no more than it needs, and keeps the new row; an account that
// holds a place, one seen lately, and one that logged in a moment ago (noted in memory only) keep
// theirs. The log says what was taken, and a taken challenge is gone for its players.
TEST(ServerCoreReclaim, AFullStoreTakesBackTheReplaysOfLongUnseenAccountsFirst)
{
	::testing::internal::CaptureStderr();
	ServerTempDir temp;
	std::ofstream(temp.Path() + "/limits.conf") << "store_max_mib = 4\nreclaim_after_days = 60\n";
	const std::string sStore = temp.Path() + "/zembra.sqlite";
	const std::string sReplay = ReplayBlobBytes(4000);   // about 100 KB
	struct Holder
	{
		const char* szName;
		int nDaysUnseen;
		int nChallenges;
		bool bPlaced;
		bool bLogsIn;
		bool bEmptied;
	};
	const Holder k_aHolders[] = {
		{"unseen longest", 300, 20, false, false, true},
		{"unseen long, kept as the store had room by then", 200, 12, false, false, false},
		{"placed on a board", 400, 4, true, false, false},
		{"back a moment ago", 500, 4, false, true, false},
		{"seen lately", 10, 4, false, false, false},
	};
	std::vector<int64_t> holders, firstChallenges;
	int64_t nPoster = 0;
	{
		ServerCore core;
		ASSERT_TRUE(InitialiseTestCore(core, {}, sStore));
		ServerStore& store = core.StoreForTests();
		ServerStore::Write fill(store);
		nPoster = AddAccountAt(store, "Poster", k_nNow - 900 * 86400, k_sCredentialA);
		for (const Holder& holder : k_aHolders)
		{
			const int64_t nUser = AddAccountAt(store, holder.szName, k_nNow - static_cast<int64_t>(holder.nDaysUnseen) * 86400,
				Credential(static_cast<int>(holders.size()) + 1));
			holders.push_back(nUser);
			StoreBoardKey key;
			key.sLeaderboard = "LEADERBOARD_5";
			key.nLevelId = holder.bPlaced ? 1 : 2;
			// A place among the first ten, or the eleventh place behind ten better players.
			ASSERT_GT(store.AddScore(nUser, key, holder.bPlaced ? 900 : 1, k_nNow - 900 * 86400, "r"), 0);
			for (int i = 0; i < holder.nChallenges; ++i)
			{
				const int64_t nChallenge = store.AddChallenge(nUser, "T", "M", 1, k_nNow - 900 * 86400, sReplay);
				ASSERT_GT(store.AddChallengeRecipient(nChallenge, nPoster), 0);
				if (i == 0)
					firstChallenges.push_back(nChallenge);
			}
		}
		// The placed account's table has another poster behind it: a table of one is no board.
		{
			StoreBoardKey key;
			key.sLeaderboard = "LEADERBOARD_5";
			key.nLevelId = 1;
			ASSERT_GT(store.AddScore(AddAccountAt(store, "Behind", k_nNow - 900 * 86400, "x"), key, 800, k_nNow - 86400, "r"),
				0);
		}
		for (int i = 0; i < 10; ++i)
		{
			StoreBoardKey key;
			key.sLeaderboard = "LEADERBOARD_5";
			key.nLevelId = 2;
			ASSERT_GT(store.AddScore(AddAccountAt(store, "Better", k_nNow - 900 * 86400, "x"), key, 100 + i, k_nNow - 86400, "r"),
				0);
		}
		ASSERT_TRUE(fill.Commit());
	}
	ServerCore core;
	ASSERT_TRUE(InitialiseTestCore(core, {}, sStore));
	ASSERT_GE(core.StoreForTests().SizeBytes(), 4LL << 20) << "the store is full";
	ASSERT_EQ(PostTo(core, "login", "userId=" + std::to_string(holders[3]) + "&userSuh=" + Credential(4) + "&gameId=0").nStatus,
		200);
	const ServerResponse post = PostTo(core, "postHighScore", HighScoreBody(std::to_string(nPoster), k_sCredentialA,
		"LEADERBOARD_5", 3074, 0, 10, ReplayBlobBytes(1)));
	EXPECT_EQ(post.nStatus, 200) << post.sBody;
	EXPECT_LT(core.StoreForTests().SizeBytes(), 4LL << 20);
	for (size_t i = 0; i < holders.size(); ++i)
	{
		StoreAccount account;
		ASSERT_TRUE(core.StoreForTests().GetAccount(holders[i], &account));
		EXPECT_EQ(account.nHeldBytes == 0, k_aHolders[i].bEmptied) << k_aHolders[i].szName;
		const ServerResponse challenge = PostTo(core, "getChallenge", "userId=" + std::to_string(nPoster) + "&userSuh=" +
			k_sCredentialA + "&challengeId=" + std::to_string(firstChallenges[i]) + "&gameId=0");
		EXPECT_EQ(challenge.nStatus, k_aHolders[i].bEmptied ? 404 : 200) << k_aHolders[i].szName;
	}
	const std::string sLog = ::testing::internal::GetCapturedStderr();
	EXPECT_NE(sLog.find("zembra-server: the store was full: emptied the replays of accounts unseen since 2023-01-18"),
		std::string::npos) << sLog;
	EXPECT_NE(sLog.find("(1 of them, 1 MiB)"), std::string::npos) << sLog;
}
}

namespace
{
// An account at its share of replays may still post what holds nothing more: a better score on a
// table it holds a replay on frees the old replay before the new one is counted, and a score that
// is no best of it keeps no replay at all. Only a replay that adds to what it holds is refused.
TEST_P(ServerCoreAccountLimits, AnAccountAtItsShareStillBeatsItsOwnBest)
{
	ServerResponse made = MakeAccount("127.0.0.1");
	ASSERT_EQ(made.nStatus, 200);
	const std::string sId = made.sBody.substr(made.sBody.find(':') + 1, made.sBody.find(',') - made.sBody.find(':') - 1);
	const std::string sCredential = made.sBody.substr(made.sBody.find("\"userSuh\":\"") + 11, 32);
	const std::string sReplay = ReplayBlobBytes(4000);   // about 100 KB
	const int64_t nShare = ServerLimits().nNewAccountBytes;
	const int nHeld = static_cast<int>(nShare / static_cast<int64_t>(sReplay.size()));
	for (int i = 0; i < nHeld; ++i)
		ASSERT_EQ(Post("postHighScore", HighScoreBody(sId, sCredential, "LEADERBOARD_5", GameLevel(i), 0, 10, sReplay)).nStatus,
			200) << i;
	struct ShareCase
	{
		int32_t nLevel;
		int32_t nScore;
		int nStatus;
		const char* szWhat;
	};
	const ShareCase k_aCases[] = {
		{GameLevel(0), 20, 200, "a better score frees the best it replaces"},
		{GameLevel(1), 30, 200, "and again on another table"},
		{GameLevel(0), 20, 200, "a tie keeps the earlier post's replay and nothing of its own"},
		{GameLevel(2), 5, 200, "a worse score keeps no replay"},
		{GameLevel(nHeld + 5), 10, 429, "a replay on a new table would add to the share"},
		{GameLevel(0), 40, 200, "a better score still may"},
	};
	// The posts of a minute are limited too: each case is a minute on.
	int64_t nNow = k_nNow;
	for (const ShareCase& c : k_aCases)
	{
		core.SetTimeForTests(nNow += 60);
		EXPECT_EQ(Post("postHighScore", HighScoreBody(sId, sCredential, "LEADERBOARD_5", c.nLevel, 0, c.nScore, sReplay))
			.nStatus, c.nStatus) << c.szWhat;
		StoreAccount account;
		ASSERT_TRUE(core.StoreForTests().GetAccount(std::stoll(sId), &account));
		EXPECT_LE(account.nHeldBytes, nShare) << c.szWhat;
	}
	int32_t nBest = 0;
	int64_t nPosted = 0;
	StoreBoardKey key;
	key.sLeaderboard = "LEADERBOARD_5";
	key.nLevelId = GameLevel(0);
	ASSERT_TRUE(core.StoreForTests().GetBestScore(std::stoll(sId), key, &nBest, &nPosted));
	EXPECT_EQ(nBest, 40);
}

// Accounts a day old, each posting a replay on a table of its own every minute for an hour, hold
// no more than their share for their age: the store stays below the seven eighths at which
// newcomers are refused. (Sizes a sixteenth of the daemon's, the posts as many.)
TEST(ServerCoreShares, DayOldAccountsCannotPushTheStorePastSevenEighthsInAnHour)
{
	ServerCoreSetup setup = TestCoreSetup();
	setup.limits.nStoreMaxBytes = 64LL << 20;
	setup.limits.nNewAccountBytes = 64LL << 10;
	ServerCore core;
	ASSERT_TRUE(core.Initialise(setup));
	const int k_nAccounts = 400;
	std::vector<int64_t> accounts;
	{
		ServerStore::Group group(core.StoreForTests());
		for (int i = 0; i < k_nAccounts; ++i)
			accounts.push_back(AddAccountAt(core.StoreForTests(), "Day old", k_nNow - 86400 - 60, Credential(i + 1)));
		ASSERT_TRUE(group.Commit());
	}
	const std::string sReplay = ReplayBlobBytes(189392 / 16 / 25);   // a sixteenth of the largest replay
	const int64_t nTight = (64LL << 20) / 8 * 7;
	int nKept = 0;
	for (int nMinute = 0; nMinute < 60; ++nMinute)
	{
		core.SetTimeForTests(k_nNow + nMinute * 60);
		for (int i = 0; i < k_nAccounts; ++i)
		{
			const int nStatus = PostTo(core, "postHighScore", HighScoreBody(std::to_string(accounts[i]), Credential(i + 1),
				"LEADERBOARD_5", GameLevel(nMinute), 0, 10, sReplay)).nStatus;
			ASSERT_TRUE(nStatus == 200 || nStatus == 429) << nStatus;
			nKept += nStatus == 200 ? 1 : 0;
		}
		ASSERT_LT(core.StoreForTests().SizeBytes(), nTight) << "minute " << nMinute;
	}
	EXPECT_GT(nKept, k_nAccounts) << "each account kept more than one replay";
}
}
