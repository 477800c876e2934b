// The server's process holds SQLite's shared lock on its store for as long as it has the store open.
// Other processes (an operator's sqlite3 shell, a backup) read the lock to tell whether they are
// the last user of the store: one that finds it free copies the log into the file when it closes
// and deletes it, under the server, whose later commits then go to a file nobody opens again.
// POSIX locks belong to the process and go with any descriptor of the file it closes, so opening
// one more connection must not take them away.
#include "server/ServerRequestBodies.h"
#include "server/ServerTempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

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
}
