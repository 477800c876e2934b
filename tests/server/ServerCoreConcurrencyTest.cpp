// The core served from many threads at once over a store file, as the daemon's handler threads
// call it: reads beside a write that waits for the disk, writes that arrive meanwhile kept together
// in one sync, and every reply answered as the one-at-a-time core would answer it.
#include "server/FaultyDiskVfs.h"
#include "server/ServerRequestBodies.h"
#include "server/ServerTempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace ServerTest;

std::string BoardFields(int nUser)
{
	return UserFields(nUser) + "&leaderboard=LEADERBOARD_5&topCount=10&friendCount=10&neighborCount=1&gameId=0"
		"&levelId=3074&mode=0&timeperiod=0";
}

ServerResponse Post(ServerCore& core, int nUser, int32_t nScore)
{
	static const std::string s_sReplay = ReplayBlobBytes(6);
	return PostTo(core, "postHighScore", HighScoreBody(std::to_string(nUser), Credential(nUser), "LEADERBOARD_5", 3074, 0,
		nScore, s_sReplay));
}

// Waits until the slowed disk has begun a sync beyond the first nBefore.
bool WaitForSync(int nBefore)
{
	for (int i = 0; i < 1000 && FaultyDiskVfs::SyncsBegun() <= nBefore; ++i)
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	return FaultyDiskVfs::SyncsBegun() > nBefore;
}

class ServerCoreConcurrency : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_TRUE(vfs.IsInstalled());
		ServerCoreSetup setup = TestCoreSetup({}, temp.Path() + "/zembra.sqlite");
		setup.limits.nDiskReserveBytes = 1;
		ASSERT_TRUE(core.Initialise(setup));
		core.SetTimeForTests(k_nNow);
		ServerStore::Write seed(core.StoreForTests());
		for (int i = 1; i <= k_nUsers; ++i)
			ASSERT_EQ(AddUserWithCredential(core.StoreForTests(), "Player " + std::to_string(i), Credential(i)), i);
		ASSERT_TRUE(seed.Commit());
	}
	void TearDown() override { FaultyDiskVfs::Disarm(); }

	static constexpr int k_nUsers = 8;
	FaultyDiskVfs vfs;
	ServerTempDir temp;
	ServerCore core;
};

TEST_F(ServerCoreConcurrency, ManyThreadsPostAndReadAtOnceAndEveryPostIsKept)
{
	const int k_nPosts = 6;
	std::atomic<int> nFailed{0};
	std::vector<std::thread> threads;
	for (int nUser = 1; nUser <= k_nUsers; ++nUser)
	{
		threads.emplace_back([&, nUser] {
			for (int i = 0; i < k_nPosts; ++i)
			{
				nFailed += Post(core, nUser, nUser * 100 + i).nStatus != 200;
				nFailed += PostTo(core, "login", UserFields(nUser) + "&gameId=0").nStatus != 200;
				nFailed += PostTo(core, "getLeaderboardData", BoardFields(nUser)).nStatus != 200;
			}
		});
	}
	for (std::thread& thread : threads)
		thread.join();
	EXPECT_EQ(nFailed.load(), 0);
	EXPECT_TRUE(core.StoreForTests().IsIdle());
	// Every user's last post is its best, and every post counts against its user's limit.
	for (int nUser = 1; nUser <= k_nUsers; ++nUser)
	{
		EXPECT_EQ(core.StoreForTests().CountPostsSince(nUser, 0), k_nPosts) << nUser;
		StoreBoardKey key;
		key.sLeaderboard = "LEADERBOARD_5";
		key.nLevelId = 3074;
		int32_t nBest = 0;
		int64_t nPosted = 0;
		ASSERT_TRUE(core.StoreForTests().GetBestScore(nUser, key, &nBest, &nPosted));
		EXPECT_EQ(nBest, nUser * 100 + k_nPosts - 1);
	}
}

TEST_F(ServerCoreConcurrency, ReadsAreAnsweredWhileAWriteWaitsForTheDisk)
{
	ASSERT_EQ(Post(core, 1, 500).nStatus, 200);
	FaultyDiskVfs::SlowSyncs(1500);
	const int nSyncs = FaultyDiskVfs::SyncsBegun();
	std::atomic<bool> bPosted{false};
	std::thread writer([&] {
		EXPECT_EQ(Post(core, 2, 700).nStatus, 200);
		bPosted = true;
	});
	ASSERT_TRUE(WaitForSync(nSyncs));
	// The post is in its sync: the reads are answered from the last commit, without it.
	const ServerResponse login = PostTo(core, "login", UserFields(3) + "&gameId=0");
	const ServerResponse board = PostTo(core, "getLeaderboardData", BoardFields(3));
	const bool bPostedDuringReads = bPosted;
	writer.join();
	EXPECT_FALSE(bPostedDuringReads);
	EXPECT_EQ(login.nStatus, 200);
	EXPECT_EQ(board.nStatus, 200);
	const ServerResponse after = PostTo(core, "getLeaderboardData", BoardFields(3));
	ASSERT_EQ(after.nStatus, 200);
	EXPECT_NE(board.sBody, after.sBody);   // the second post shows once it is kept
}

TEST_F(ServerCoreConcurrency, WritesArrivingDuringASyncAreSyncedTogether)
{
	ASSERT_EQ(Post(core, 1, 500).nStatus, 200);
	// The disk stalls until all five later posts are waiting, however slowly their threads start.
	FaultyDiskVfs::HoldSyncs(true);
	const int nSyncs = FaultyDiskVfs::SyncsBegun();
	std::vector<std::thread> threads;
	std::atomic<int> nFailed{0};
	threads.emplace_back([&] { nFailed += Post(core, 1, 600).nStatus != 200; });
	const bool bSyncing = WaitForSync(nSyncs);
	// Five posts arrive while the first is being synced: they wait for it, then share one sync.
	for (int nUser = 2; nUser <= 6; ++nUser)
		threads.emplace_back([&, nUser] { nFailed += Post(core, nUser, 600 + nUser).nStatus != 200; });
	bool bAllWaiting = false;
	for (int i = 0; i < 6000 && !bAllWaiting; ++i)
	{
		bAllWaiting = core.PendingWritesForTests() == 5;
		if (!bAllWaiting)
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
	const int nSyncsWhileHeld = FaultyDiskVfs::SyncsBegun() - nSyncs;
	FaultyDiskVfs::HoldSyncs(false);
	for (std::thread& thread : threads)
		thread.join();
	ASSERT_TRUE(bSyncing);
	ASSERT_TRUE(bAllWaiting);
	EXPECT_EQ(nSyncsWhileHeld, 1) << "only the first post's sync began while it stalled";
	EXPECT_EQ(nFailed.load(), 0);
	EXPECT_LE(FaultyDiskVfs::SyncsBegun() - nSyncs, 3);
	for (int nUser = 1; nUser <= 6; ++nUser)
		EXPECT_EQ(core.StoreForTests().CountPostsSince(nUser, 0), nUser == 1 ? 2 : 1) << nUser;
}

// The write-ahead log is copied back into the file by a connection of its own: the post whose
// commit grows the log past its size syncs its own commit only (and the log's new header once the
// log starts again), never the copy's syncs of the log and the file; and the copy does happen.
TEST_F(ServerCoreConcurrency, APostNeverWaitsForTheLogToBeCopiedBack)
{
	struct stat before;
	ASSERT_EQ(stat((temp.Path() + "/zembra.sqlite").c_str(), &before), 0);
	const std::string sReplay = ReplayBlobBytes(3000);
	for (int i = 0; i < 6 * k_nUsers; ++i)
	{
		const int nUser = 1 + i % k_nUsers;
		const int nSyncs = FaultyDiskVfs::SyncsBegunOnThisThread();
		ASSERT_EQ(PostTo(core, "postHighScore", HighScoreBody(std::to_string(nUser), Credential(nUser), "LEADERBOARD_5",
			3074, 0, 1000 + i, sReplay)).nStatus, 200) << i;
		EXPECT_LE(FaultyDiskVfs::SyncsBegunOnThisThread() - nSyncs, 2) << i;
	}
	struct stat after = before;
	for (int i = 0; i < 1000 && after.st_size <= before.st_size; ++i)
	{
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
		ASSERT_EQ(stat((temp.Path() + "/zembra.sqlite").c_str(), &after), 0);
	}
	EXPECT_GT(after.st_size, before.st_size + 100 * 4096);
}

// A core on a file store whose limits never refuse a post, however many and however large: the
// log's tests write tens of megabytes in a few seconds.
// A core without the posting limits over a store file, four players, and two players' boards read
// over and over while the test posts replays of about 160 KB, some 48 MiB of log in all.
class ServerCoreLog : public ::testing::Test
{
protected:
	static constexpr int k_nPlayers = 4;

	void SetUp() override
	{
		ServerCoreSetup setup = TestCoreSetup({}, temp.Path() + "/zembra.sqlite");
		setup.limits.nPostsPerMinute = 1 << 30;
		setup.limits.nStoreMaxBytes = 1LL << 40;
		setup.limits.nDiskReserveBytes = 1;
		ASSERT_TRUE(core.Initialise(setup));
		core.SetTimeForTests(k_nNow);
		for (int i = 1; i <= k_nPlayers; ++i)
			ASSERT_EQ(AddUserWithCredential(core.StoreForTests(), "Player " + std::to_string(i), Credential(i)), i);
		for (int nUser = 1; nUser <= 2; ++nUser)
			readers.emplace_back([this, nUser] {
				while (!bDone)
					nFailed += PostTo(core, "getLeaderboardData", BoardFields(nUser)).nStatus != 200;
			});
	}
	void TearDown() override { StopReading(); }

	void StopReading()
	{
		bDone = true;
		for (std::thread& reader : readers)
			reader.join();
		readers.clear();
	}
	// Player nUser's i-th post of the load.
	int Post(int nUser, int i)
	{
		return PostTo(core, "postHighScore", HighScoreBody(std::to_string(nUser), Credential(nUser), "LEADERBOARD_5",
			GameLevel(i), GameMode(i), 1000 + i, sReplay)).nStatus;
	}
	// The log's size now, or 0 while there is none.
	off_t LogSize() const
	{
		struct stat info;
		return stat(sLog.c_str(), &info) == 0 ? info.st_size : 0;
	}

	ServerTempDir temp;
	ServerCore core;
	const std::string sReplay = ReplayBlobBytes(6000);
	const std::string sLog = temp.Path() + "/zembra.sqlite-wal";
	std::atomic<bool> bDone{false};
	std::atomic<int> nFailed{0};
	std::vector<std::thread> readers;
};

// Under a steady load of posts and reads the next write always begins before the log is all copied
// back, and only a write that begins then starts the log again: the log must still be started
// again now and then, or it grows for as long as the load lasts (and counts against the store's size).
TEST_F(ServerCoreLog, StartsAgainUnderASteadyLoadOfWritesAndReads)
{
	off_t nLargest = 0;
	for (int i = 0; i < 300; ++i)
	{
		nFailed += Post(1 + i % k_nPlayers, i) != 200;
		nLargest = std::max(nLargest, LogSize());
	}
	StopReading();
	EXPECT_EQ(nFailed.load(), 0);
	EXPECT_LT(nLargest, off_t{32} << 20) << "the log was never started again";
}

// With posts from many threads at once the writing lock is hardly ever free, and a log started
// again through SQLite's wait for that lock waited for as long as the load lasted, copying nothing
// meanwhile, while a post that found the lock taken by it slept on after its release. The log is
// started again between two groups instead: no post ever waits for the lock, and the log still
// starts again.
TEST_F(ServerCoreLog, StartsAgainBetweenGroupsWhileManyThreadsPost)
{
	const int k_nPostsEach = 75;
	std::atomic<int> nWaits{0};
	std::atomic<off_t> nLargest{0};
	std::vector<std::thread> posters;
	for (int nUser = 1; nUser <= k_nPlayers; ++nUser)
		posters.emplace_back([&, nUser] {
			const int nWaitsBefore = ServerStore::LockWaitsOnThisThread();
			for (int i = 0; i < k_nPostsEach; ++i)
			{
				nFailed += Post(nUser, i) != 200;
				const off_t nSize = LogSize();
				off_t nSeen = nLargest;
				while (nSize > nSeen && !nLargest.compare_exchange_weak(nSeen, nSize))
				{
				}
			}
			nWaits += ServerStore::LockWaitsOnThisThread() - nWaitsBefore;
		});
	for (std::thread& poster : posters)
		poster.join();
	StopReading();
	EXPECT_EQ(nFailed.load(), 0);
	// The posters call the core side by side rather than through the listener's one batch lane, so
	// now and then two of them still meet at the lock (once in 300 posts under the sanitizers);
	// a restart through SQLite's wait made 200 and more of them.
	EXPECT_LE(nWaits.load(), 10);
	EXPECT_LT(nLargest.load(), off_t{32} << 20) << "the log was never started again";
}

// The listener's slow lane is exactly the requests that go through the writing connection: the
// writes, and whatever no read connection can serve; downloads and reads never wait behind them.
struct LaneCase
{
	const char* szMethod;
	const char* szPath;
	bool bFileStoreWrites;     // over a store file
	bool bMemoryStoreWrites;   // over a store in memory, whose rows only the writing connection sees
};

class ServerCoreLanes : public ::testing::TestWithParam<LaneCase> {};

TEST_P(ServerCoreLanes, OnlyWhatTakesTheWriterIsSlow)
{
	const LaneCase& laneCase = GetParam();
	ServerTempDir temp;
	ServerCore fileCore, memoryCore;
	ASSERT_TRUE(fileCore.Initialise(TestCoreSetup({}, temp.Path() + "/zembra.sqlite")));
	ASSERT_TRUE(memoryCore.Initialise(TestCoreSetup({}, ":memory:")));
	ServerRequest request;
	request.sMethod = laneCase.szMethod;
	request.sPath = laneCase.szPath;
	EXPECT_EQ(ServerCore::TakesWriter(request, &fileCore), laneCase.bFileStoreWrites);
	EXPECT_EQ(ServerCore::TakesWriter(request, &memoryCore), laneCase.bMemoryStoreWrites);
}

const LaneCase k_aLaneCases[] = {
	{"POST", "/login.php", false, true},
	{"POST", "/getLeaderboardData.php", false, true},
	{"POST", "/canPostHighScore.php", false, true},
	{"POST", "/getNews.php", false, true},
	{"GET", "/storage/zembra-raw-files/bench/object.png", false, false},
	{"POST", "/postHighScore.php", true, true},
	{"POST", "/addUser.php", true, true},
	{"POST", "/getAllGifts.php", true, true},
	{"POST", "/social/login", true, true},
	{"POST", "/noSuchScript.php", true, true},
};

INSTANTIATE_TEST_SUITE_P(Requests, ServerCoreLanes, ::testing::ValuesIn(k_aLaneCases));
}
