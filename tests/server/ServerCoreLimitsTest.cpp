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

class ServerCoreLimits : public ServerCoreFixture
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

TEST_F(ServerCoreLimits, PostsPastTheMinuteLimitWaitForTheNextMinute)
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

TEST_F(ServerCoreLimits, ChallengesPastTheHourLimitWaitForTheNextHour)
{
	const int nLimit = ServerLimits().nChallengesPerHour;
	for (int i = 0; i < nLimit; ++i)
		ASSERT_EQ(SendChallenge().nStatus, 200) << i;
	EXPECT_EQ(SendChallenge().nStatus, 429);
	EXPECT_EQ(core.StoreForTests().CountChallengesSince(nUserA, 0), nLimit);
	core.SetTimeForTests(k_nNow + 3600);
	EXPECT_EQ(SendChallenge().nStatus, 200);
}

TEST_F(ServerCoreLimits, WritesDatedAheadOfAClockSetBackHoldNothingBack)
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
	// The log tells the operator once why writes are refused, and calls none of them a failure.
	const std::string sLog = ::testing::internal::GetCapturedStderr();
	EXPECT_EQ(sLog, "zembra-server: the store holds 1 MiB, its store_max_mib is 1: new rows are answered busy\n");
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
	}
	ServerCore core;
	EXPECT_EQ(core.Initialise(TestCoreSetup({}, temp.Path() + "/zembra.sqlite")), GetParam().bAccepted);
}

INSTANTIATE_TEST_SUITE_P(Cases, ServerLimitsFile, ::testing::Values(
	LimitsFileCase{"Good", "posts_per_minute = 5\nstore_max_mib = 2\n", true},
	LimitsFileCase{"Zero", "posts_per_minute = 0\n", false},
	LimitsFileCase{"Negative", "store_max_mib = -1\n", false},
	LimitsFileCase{"NotANumber", "challenges_per_hour = many\n", false},
	LimitsFileCase{"Huge", "disk_reserve_mib = 99999999999999\n", false},
	LimitsFileCase{"UnknownKey", "posts_per_second = 5\n", false}),
	[](const ::testing::TestParamInfo<LimitsFileCase>& info) { return std::string(info.param.szName); });
}
