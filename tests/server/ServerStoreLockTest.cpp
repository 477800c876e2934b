// The store beside other processes that open it.
//
// The server's process holds SQLite's shared lock on its store for as long as it has the store open.
// Other processes (an operator's sqlite3 shell, a backup) read the lock to tell whether they are
// the last user of the store: one that finds it free copies the log into the file when it closes
// and deletes it, under the server, whose later commits then go to a file nobody opens again.
// POSIX locks belong to the process and go with any descriptor of the file it closes, so opening
// one more connection must not take them away.
//
// A reader outside the server (a sqlite3 session, a backup) keeps the log from being copied
// whole and started again for as long as it reads: the server waits for nothing of it.
#include "server/ServerRequestBodies.h"
#include "server/ServerTempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace
{
using namespace ServerTest;

// SQLite's lock bytes in the file (its unix file locks): a shared lock reads the whole range.
const off_t k_nSharedFirst = 0x40000000 + 2;
const off_t k_nSharedSize = 510;

// Asked from another process, as SQLite asks before deleting the log: could it lock the store
// for writing? The child only makes system calls, safe after a fork beside other threads.
bool AnotherProcessFindsTheStoreUnused(const std::string& sStore)
{
	const pid_t nChild = fork();
	if (nChild == 0)
	{
		const int nFd = open(sStore.c_str(), O_RDWR);
		if (nFd < 0)
			_exit(2);
		struct flock lock = {};
		lock.l_type = F_WRLCK;
		lock.l_whence = SEEK_SET;
		lock.l_start = k_nSharedFirst;
		lock.l_len = k_nSharedSize;
		_exit(fcntl(nFd, F_SETLK, &lock) == 0 ? 1 : 0);
	}
	int nStatus = 0;
	waitpid(nChild, &nStatus, 0);
	EXPECT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) != 2);
	return WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 1;
}

TEST(ServerStoreLock, HeldByTheServerWhateverConnectionsItOpens)
{
	ServerTempDir temp;
	const std::string sStore = temp.Path() + "/zembra.sqlite";
	ServerCore core;
	// A new store, then one made before (the start that reopens it).
	for (int nStart = 0; nStart < 2; ++nStart)
	{
		SCOPED_TRACE(nStart == 0 ? "a new store" : "a store made before");
		core.Finalise();
		ASSERT_TRUE(InitialiseTestCore(core, {}, sStore));
		EXPECT_FALSE(AnotherProcessFindsTheStoreUnused(sStore)) << "once started";
		const ServerResponse added = PostTo(core, "addUser", "gameId=0");
		ASSERT_EQ(added.nStatus, 200);
		EXPECT_FALSE(AnotherProcessFindsTheStoreUnused(sStore)) << "after a write";
		// A read opens a reading connection of its own.
		EXPECT_EQ(PostTo(core, "getLeaderboardData", UserFields(1) +
			"&leaderboard=LEADERBOARD_5&topCount=10&friendCount=10&neighborCount=1&gameId=0&mode=0&timeperiod=0").nStatus, 403);
		EXPECT_FALSE(AnotherProcessFindsTheStoreUnused(sStore)) << "after a read";
	}
	core.Finalise();
	EXPECT_TRUE(AnotherProcessFindsTheStoreUnused(sStore)) << "the check sees a store nobody holds";
}

// Waits for the log's copier to be done with what the writes so far left it; false if it never is.
bool WaitForCheckpoints(ServerCore& core)
{
	for (int i = 0; i < 1000; ++i)
	{
		if (core.CheckpointsIdleForTests())
			return true;
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
	return false;
}

TEST(ServerStoreOutsideReader, HoldsNoWriteWhileItReadsAndTheLogStartsAgainOnceItIsGone)
{
	ServerTempDir temp;
	const std::string sStore = temp.Path() + "/zembra.sqlite";
	std::ofstream(temp.Path() + "/limits.conf") << "posts_per_minute = 100000\n";
	ServerCore core;
	ASSERT_TRUE(InitialiseTestCore(core, {}, sStore));
	const nlohmann::json account = nlohmann::json::parse(PostTo(core, "addUser", "gameId=0").sBody);
	const std::string sUser = std::to_string(account["userId"].get<int64_t>());
	const std::string sCredential = account["userSuh"].get<std::string>();
	// The largest replays: about 46 pages of the log each, so the posts take it well past the
	// length at which it is started again.
	const std::string sReplay = ReplayBlobBytes(7200);
	int32_t nScore = 0;
	auto post = [&](int nCount) {
		for (int i = 0; i < nCount; ++i)
			ASSERT_EQ(PostTo(core, "postHighScore", HighScoreBody(sUser, sCredential, "LEADERBOARD_5", 3074, 0, ++nScore, sReplay)).nStatus, 200);
	};

	sqlite3* pOutside = nullptr;
	ASSERT_EQ(sqlite3_open_v2(sStore.c_str(), &pOutside, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
	ASSERT_EQ(sqlite3_exec(pOutside, "BEGIN; SELECT count(*) FROM users;", nullptr, nullptr, nullptr), SQLITE_OK);
	post(200);
	EXPECT_TRUE(WaitForCheckpoints(core));
	EXPECT_EQ(core.WriteHoldsForTests(), 0);
	struct stat log;
	ASSERT_EQ(stat((sStore + "-wal").c_str(), &log), 0);
	EXPECT_GT(log.st_size, off_t{32} << 20) << "the reader let the log grow";

	ASSERT_EQ(sqlite3_exec(pOutside, "COMMIT;", nullptr, nullptr, nullptr), SQLITE_OK);
	sqlite3_close(pOutside);
	post(1);
	EXPECT_TRUE(WaitForCheckpoints(core));
	EXPECT_GE(core.WriteHoldsForTests(), 1);
	// The first write into the log started again cuts its file back.
	post(1);
	ASSERT_EQ(stat((sStore + "-wal").c_str(), &log), 0);
	EXPECT_LE(log.st_size, off_t{32} << 20);
	EXPECT_EQ(core.StoreForTests().CountPostsSince(account["userId"].get<int64_t>(), 0), 202);
}
}
