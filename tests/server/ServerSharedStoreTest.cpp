// Several daemons over one PostgreSQL database serve the same players: what one keeps, another
// reads, and an account's share of posts is counted in the database, whichever daemon it posts to.
#include "server/ServerRequestBodies.h"
#include "server/StoreEngines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using namespace ServerTest;

struct SharedPost
{
	int nThrough;     // which daemon the post goes to
	int32_t nScore;
	int nStatus;      // what it is answered
	int32_t nBest;    // the best every daemon then reads
};

class ServerSharedStore : public ::testing::Test
{
protected:
	void SetUp() override
	{
		SKIP_WITHOUT_POSTGRES(StoreEngine::Postgres);
		std::string sAddress;
		ASSERT_TRUE(site.Make(StoreEngine::Postgres, "", &sAddress));
		for (ServerCore& core : cores)
			ASSERT_TRUE(InitialiseTestCore(core, {}, sAddress));
		nUser = AddUserWithCredential(cores[0].StoreForTests(), "Anna", k_sCredentialA);
		ASSERT_GT(nUser, 0);
	}

	ServerResponse PostScore(int nThrough, int32_t nScore)
	{
		return PostTo(cores[nThrough], "postHighScore", HighScoreBody(std::to_string(nUser), k_sCredentialA,
			"LEADERBOARD_5", 3074, 0, nScore, ReplayBlobBytes(1)), "local");
	}

	TestStoreSite site;
	ServerCore cores[2];
	int64_t nUser = 0;
};

TEST_F(ServerSharedStore, TwoDaemonsServeOnePlayerAlikeAndCountItsPostsTogether)
{
	// Twelve posts a minute in all, half through each daemon: the thirteenth is refused by either.
	std::vector<SharedPost> posts;
	for (int i = 0; i < 12; ++i)
		posts.push_back({i % 2, 100 + i, 200, 100 + i});
	posts.push_back({0, 9999, 429, 111});
	posts.push_back({1, 9999, 429, 111});
	StoreBoardKey key;
	key.sLeaderboard = "LEADERBOARD_5";
	key.nLevelId = 3074;
	for (size_t i = 0; i < posts.size(); ++i)
	{
		const SharedPost& post = posts[i];
		EXPECT_EQ(PostScore(post.nThrough, post.nScore).nStatus, post.nStatus) << "post " << i;
		for (ServerCore& core : cores)
		{
			StoreRankedScore ranked;
			ASSERT_TRUE(core.StoreForTests().GetRank(key, nUser, &ranked)) << "post " << i;
			EXPECT_EQ(ranked.nScore, post.nBest) << "post " << i;
			EXPECT_EQ(ranked.nRank, 1);
		}
	}
	// A leaderboard asked of the other daemon lists what the first one kept.
	StoreLeaderboard board;
	ASSERT_TRUE(cores[1].StoreForTests().GetLeaderboard(key, nUser, 10, {}, 0, &board));
	ASSERT_EQ(board.top.size(), 1u);
	EXPECT_EQ(board.top[0].nScore, 111);
	std::string sReplay;
	ASSERT_TRUE(cores[1].StoreForTests().GetScoreReplay(board.top[0].nScoreId, &sReplay));
	EXPECT_EQ(sReplay, ReplayBlobBytes(1));
}
}

namespace
{
// An address makes its few accounts a minute in all, whichever daemon it asks.
TEST_F(ServerSharedStore, AnAddressMakesItsFewAccountsAMinuteAcrossTheDaemons)
{
	const int nLimit = ServerLimits().nAccountsPerMinute;
	for (int i = 0; i < nLimit + 2; ++i)
	{
		const int nStatus = PostTo(cores[i % 2], "addUser", "gameId=0", "203.0.113.7").nStatus;
		EXPECT_EQ(nStatus, i < nLimit ? 200 : 429) << "account " << i << " through daemon " << i % 2;
	}
	EXPECT_EQ(PostTo(cores[1], "addUser", "gameId=0", "203.0.113.8").nStatus, 200) << "another address has its own";
	for (ServerCore& core : cores)
		core.SetTimeForTests(k_nNow + 60);
	EXPECT_EQ(PostTo(cores[0], "addUser", "gameId=0", "203.0.113.7").nStatus, 200) << "a minute later";
}
}

namespace
{
// A database that drops the store's connection (restarted, or an operator ended it) fails the
// write under way, which is answered as failed; the next write connects again and is kept, and
// nothing of the failed one is there.
TEST(ServerStoreConnection, AWriteAfterTheDatabaseDroppedTheConnectionConnectsAgain)
{
	SKIP_WITHOUT_POSTGRES(StoreEngine::Postgres);
	TestStoreSite site;
	std::string sAddress;
	ASSERT_TRUE(site.Make(StoreEngine::Postgres, "", &sAddress));
	ServerStore store;
	ASSERT_TRUE(store.Initialise(sAddress));
	ASSERT_EQ(store.AddUser("Before", 0), 1);
	::testing::internal::CaptureStderr();
	ASSERT_TRUE(site.CutConnections());
	struct AfterCut
	{
		const char* szName;
		int64_t nId;
	};
	for (const AfterCut& write : {AfterCut{"Lost", 0}, AfterCut{"After", 2}})
		EXPECT_EQ(store.AddUser(write.szName, 0), write.nId) << write.szName;
	EXPECT_TRUE(store.IsIdle());
	std::string sName;
	ASSERT_TRUE(store.GetUserName(2, &sName));
	EXPECT_EQ(sName, "After");
	EXPECT_FALSE(store.GetUserName(3, &sName));
	const std::string sLog = ::testing::internal::GetCapturedStderr();
	EXPECT_NE(sLog.find("failed"), std::string::npos) << sLog;
}
}
