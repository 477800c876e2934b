// Several daemons over one PostgreSQL database serve the same players: what one keeps, another
// reads, and an account's share of posts is counted in the database, whichever daemon it posts to.
#include "server/ServerRequestBodies.h"
#include "server/StoreEngines.h"

#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>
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
		ASSERT_TRUE(site.Make(StoreEngine::Postgres, "", &sAddress));
		for (ServerCore& core : cores)
			ASSERT_TRUE(InitialiseTestCore(core, {}, sAddress));
		nUser = AddUserWithCredential(cores[0].StoreForTests(), "Anna", k_sCredentialA);
		ASSERT_GT(nUser, 0);
		// Someone to challenge.
		ASSERT_EQ(AddUserWithCredential(cores[0].StoreForTests(), "Bob", k_sCredentialB), nUser + 1);
	}

	ServerResponse PostScore(int nThrough, int32_t nScore)
	{
		return PostTo(cores[nThrough], "postHighScore", HighScoreBody(std::to_string(nUser), k_sCredentialA,
			"LEADERBOARD_5", 3074, 0, nScore, ReplayBlobBytes(1)), "local");
	}

	TestStoreSite site;
	std::string sAddress;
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

namespace
{
// What two daemons racing for an account's or an address's last place in a limit send, after the
// requests that bring it to that last place.
struct LastPlaceRace
{
	const char* szName;
	int nBefore;   // the requests sent first, alternately through each daemon
	ServerRequest (*pfnRequest)(int nIndex, int64_t nUser);
	// Brings the store to the last place first, instead, and names the account the race is for.
	int64_t (*pfnPrepare)(ServerStore& store) = nullptr;
};

// An account made today, holding all but 12,000 bytes of its first day's share of replays.
int64_t NewcomerNearItsShare(ServerStore& store)
{
	const int64_t nUser = store.AddUser("Newcomer", k_nNow);
	uint8_t aDigest[32];
	SecretDigest_Compute(Credential(static_cast<int>(nUser)), aDigest);
	StoreBoardKey key;
	key.sLeaderboard = "LEADERBOARD_5";
	key.nLevelId = GameLevel(0);
	if (!store.AddCredential(nUser, aDigest, k_nNow) ||
		store.AddScore(nUser, key, 100, k_nNow - 60, std::string(ServerLimits().nNewAccountBytes - 12000, 'r')) <= 0)
		return 0;
	return nUser;
}

ServerRequest RaceRequest(const std::string& sPath, const std::string& sBody, const std::string& sPeer)
{
	ServerRequest request;
	request.sMethod = "POST";
	request.sPath = sPath;
	request.sBody = sBody;
	request.sPeer = sPeer;
	return request;
}

// The write lock every daemon's write takes in the database, held from outside: each daemon's
// request goes as far as it can without it and waits there, until both wait and it is let go.
class HeldWriteLock
{
public:
	explicit HeldWriteLock(const std::string& sAddress) : pConn(PQconnectdb(sAddress.c_str())) {}
	~HeldWriteLock() { PQfinish(pConn); }
	HeldWriteLock(const HeldWriteLock&) = delete;
	HeldWriteLock& operator=(const HeldWriteLock&) = delete;

	bool Run(const char* szSql, std::string* pValue = nullptr)
	{
		PGresult* pResult = PQexec(pConn, szSql);
		const bool bOk = PQresultStatus(pResult) == PGRES_TUPLES_OK || PQresultStatus(pResult) == PGRES_COMMAND_OK;
		if (bOk && pValue && PQntuples(pResult) == 1)
			*pValue = PQgetvalue(pResult, 0, 0);
		PQclear(pResult);
		return bOk;
	}
	bool Take() { return Run("SELECT pg_advisory_lock(2051829077, 1)"); }
	bool Release() { return Run("SELECT pg_advisory_unlock(2051829077, 1)"); }
	// Waits until nCount connections wait for the lock; false if they never do.
	bool WaitForWaiters(int nCount)
	{
		const std::string sWant = std::to_string(nCount);
		for (int i = 0; i < 120000; ++i)
		{
			std::string sWaiting;
			if (!Run("SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND NOT granted AND "
					"classid = 2051829077 AND objid = 1", &sWaiting))
				return false;
			if (sWaiting == sWant)
				return true;
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
		return false;
	}

private:
	PGconn* pConn;
};

class ServerSharedLimits : public ServerSharedStore, public ::testing::WithParamInterface<LastPlaceRace> {};

// Each daemon checks a limit and keeps the write in one transaction under the database's write
// lock: two daemons asked for the last place at once give it to one of them only.
TEST_P(ServerSharedLimits, TwoDaemonsRacingForTheLastPlaceGiveItOnce)
{
	const LastPlaceRace& race = GetParam();
	const int64_t nRacer = race.pfnPrepare ? race.pfnPrepare(cores[0].StoreForTests()) : nUser;
	ASSERT_GT(nRacer, 0) << race.szName;
	for (int i = 0; i < race.nBefore; ++i)
	{
		ServerResponse response;
		cores[i % 2].Handle(race.pfnRequest(i, nRacer), &response);
		ASSERT_EQ(response.nStatus, 200) << race.szName << ": request " << i << ": " << response.sBody;
	}
	HeldWriteLock lock(sAddress);
	ASSERT_TRUE(lock.Take());
	const ServerRequest requests[2] = {race.pfnRequest(race.nBefore, nRacer), race.pfnRequest(race.nBefore + 1, nRacer)};
	ServerResponse responses[2];
	std::thread racers[2];
	for (int i = 0; i < 2; ++i)
		racers[i] = std::thread([&, i] { cores[i].Handle(requests[i], &responses[i]); });
	const bool bBothWaited = lock.WaitForWaiters(2);
	ASSERT_TRUE(lock.Release());
	for (std::thread& racer : racers)
		racer.join();
	ASSERT_TRUE(bBothWaited) << race.szName;
	std::multiset<int> statuses{responses[0].nStatus, responses[1].nStatus};
	EXPECT_EQ(statuses, (std::multiset<int>{200, 429})) << race.szName << ": " << responses[0].sBody << " "
		<< responses[1].sBody;
}

INSTANTIATE_TEST_SUITE_P(Limits, ServerSharedLimits, ::testing::Values(
	LastPlaceRace{"AccountsFromOneAddress", ServerLimits().nAccountsPerMinute - 1, [](int, int64_t) {
		return RaceRequest("/addUser.php", "gameId=0", "203.0.113.7");
	}},
	LastPlaceRace{"IdentitiesFromOneAddress", ServerLimits().nAccountsPerMinute - 1, [](int nIndex, int64_t) {
		return RaceRequest("/social/login", "identity=racer" + std::to_string(nIndex) + "&secret=" + k_sSocialSecret,
			"203.0.113.9");
	}},
	LastPlaceRace{"PostsOfOneAccount", ServerLimits().nPostsPerMinute - 1, [](int nIndex, int64_t nUser) {
		return RaceRequest("/postHighScore.php", HighScoreBody(std::to_string(nUser), k_sCredentialA, "LEADERBOARD_5",
			3074, 0, 100 + nIndex, ReplayBlobBytes(1)), "local");
	}},
	// Two posts of about 8,000 bytes to boards of their own: either fits the account's share, not both.
	LastPlaceRace{"ReplaysOfANewcomer", 0, [](int nIndex, int64_t nUser) {
		return RaceRequest("/postHighScore.php", HighScoreBody(std::to_string(nUser), Credential(static_cast<int>(nUser)),
			"LEADERBOARD_5", GameLevel(1 + nIndex), 0, 500, ReplayBlobBytes(300)), "local");
	}, NewcomerNearItsShare},
	LastPlaceRace{"ChallengesOfOneAccount", ServerLimits().nChallengesPerHour - 1, [](int, int64_t nUser) {
		return RaceRequest("/sendChallenge.php", ChallengeBody(std::to_string(nUser), k_sCredentialA,
			{{0, std::to_string(nUser + 1)}}, 4, ReplayBlobBytes(1)), "local");
	}}),
	CaseName());
}
