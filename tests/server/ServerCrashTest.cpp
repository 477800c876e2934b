// A server process killed outright (SIGKILL) in the middle of a stream of posts: every post it
// answered as kept is in the store when the next server opens it, and the file checks whole; on
// SQLite and on PostgreSQL alike.
#include "server/ScoresKept.h"
#include "server/ServerRequestBodies.h"
#include "server/ServerTempDir.h"
#include "server/StoreEngines.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace
{
using namespace ServerTest;

// The child: posts scores 1, 2, 3 ... as fast as it can and writes each one it was answered 200
// for into the pipe, after the answer, as a server's reply would leave after the commit.
[[noreturn]] void PostUntilKilled(const std::string& sStore, int nAckFd, int nFirstScore)
{
	ServerCore core;
	if (!InitialiseTestCore(core, {}, sStore))
		_exit(3);
	ServerStore& store = core.StoreForTests();
	const int64_t nUser = AddUserWithCredential(store, "Crash", k_sCredentialA);
	if (!nUser)
		_exit(4);
	const std::string sReplay = ReplayBlobBytes(8);
	for (int32_t nScore = nFirstScore;; ++nScore)
	{
		// A minute between posts keeps the stream inside the per-account posting limit.
		core.SetTimeForTests(k_nNow + static_cast<int64_t>(nScore) * 60);
		const ServerResponse response = PostTo(core, "postHighScore",
			HighScoreBody(std::to_string(nUser), k_sCredentialA, "LEADERBOARD_5", 3074, 0, nScore, sReplay));
		if (response.nStatus != 200)
			_exit(5);
		if (write(nAckFd, &nScore, sizeof nScore) != static_cast<ssize_t>(sizeof nScore))
			_exit(6);
	}
}

class ServerCrash : public ::testing::TestWithParam<StoreEngine>
{
};

INSTANTIATE_TEST_SUITE_P(Engines, ServerCrash, ::testing::Values(StoreEngine::Sqlite, StoreEngine::Postgres), StoreEngineName);

TEST_P(ServerCrash, EveryAnsweredPostSurvivesAKill)
{
	SKIP_WITHOUT_POSTGRES(GetParam());
	ServerTempDir temp;
	TestStoreSite site;
	std::string sStore;
	ASSERT_TRUE(site.Make(GetParam(), temp.Path() + "/zembra.sqlite", &sStore));
	std::vector<int32_t> acknowledged;
	// Rounds that kill after different numbers of posts, each on the store the last one left.
	const int anKillAfter[] = {1, 37, 150};
	for (int nRound = 0; nRound < 3; ++nRound)
	{
		int aPipe[2];
		ASSERT_EQ(pipe(aPipe), 0);
		const pid_t nChild = fork();
		ASSERT_GE(nChild, 0);
		if (nChild == 0)
		{
			close(aPipe[0]);
			PostUntilKilled(sStore, aPipe[1], 1 + nRound * 1000000);
		}
		close(aPipe[1]);
		int nThisRound = 0;
		pollfd fd{aPipe[0], POLLIN, 0};
		auto readAck = [&]() {
			int32_t nScore = 0;
			if (read(aPipe[0], &nScore, sizeof nScore) != static_cast<ssize_t>(sizeof nScore))
				return false;
			acknowledged.push_back(nScore);
			++nThisRound;
			return true;
		};
		while (nThisRound < anKillAfter[nRound] && poll(&fd, 1, 30000) == 1 && readAck())
		{
		}
		kill(nChild, SIGKILL);
		int nStatus = 0;
		waitpid(nChild, &nStatus, 0);
		EXPECT_TRUE(WIFSIGNALED(nStatus)) << "the poster stopped by itself: " << nStatus;
		// Answers already on their way when the kill came count too.
		while (readAck())
		{
		}
		close(aPipe[0]);
		ASSERT_GE(nThisRound, anKillAfter[nRound]);
	}

	if (GetParam() == StoreEngine::Postgres)
	{
		EXPECT_EQ(StoreEngine_PostgresScoresMissing(sStore, acknowledged), 0) << "of " << acknowledged.size() << " answered posts";
		return;
	}
	sqlite3* pDb = nullptr;
	ASSERT_EQ(sqlite3_open_v2(sStore.c_str(), &pDb, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
	sqlite3_stmt* pCheck = nullptr;
	ASSERT_EQ(sqlite3_prepare_v2(pDb, "PRAGMA integrity_check", -1, &pCheck, nullptr), SQLITE_OK);
	ASSERT_EQ(sqlite3_step(pCheck), SQLITE_ROW);
	EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(pCheck, 0)), "ok");
	sqlite3_finalize(pCheck);
	const int nMissing = ScoresKept_Missing(pDb, acknowledged);
	sqlite3_close_v2(pDb);
	EXPECT_EQ(nMissing, 0) << "of " << acknowledged.size() << " answered posts";
}
}
