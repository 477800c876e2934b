// The month, week and day boards, read from each user's best per period as posts arrive, rank
// exactly as ranking every score posted in the period would; replays are kept while a board
// can serve them; a store from before the period rows gets them when it is opened.
#include "server/ServerStore.h"

#include "server/ServerStoreVersions.h"
#include "server/ServerTempDir.h"
#include "server/StoreEngines.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <ctime>
#include <random>
#include <string>
#include <tuple>

namespace
{
// 2023-11-15 12:00 UTC, a Wednesday.
const int64_t k_nNow = 1700049600;

StoreBoardKey Board()
{
	StoreBoardKey key;
	key.sLeaderboard = "LEADERBOARD_5";
	key.nLevelId = 3074;
	return key;
}

// The same period as a window over every score, the way the boards were read before.
StoreBoardKey Window(StorePeriod ePeriod)
{
	StoreBoardKey key = ServerStore::PeriodKey(Board(), ePeriod, k_nNow);
	key.ePeriod = eStorePeriod_AllTime;
	return key;
}

// A store of the engine the test names (SQLite in memory unless it says otherwise).
class ServerStorePeriodBoards : public ::testing::Test
{
protected:
	virtual StoreEngine Engine() const { return StoreEngine::Sqlite; }

	void SetUp() override
	{
		setenv("TZ", "UTC", 1);
		tzset();
		SKIP_WITHOUT_POSTGRES(Engine());
		std::string sAddress;
		ASSERT_TRUE(site.Make(Engine(), ":memory:", &sAddress));
		ASSERT_TRUE(store.Initialise(sAddress));
	}

	// Posts over the last 40 days, in time order as a server receives them.
	void PostRandomly(int nUsers, int nPosts)
	{
		for (int i = 0; i < nUsers; ++i)
			users.push_back(store.AddUser("P" + std::to_string(i), 0));
		std::mt19937 random(11);
		std::vector<int64_t> times;
		for (int i = 0; i < nPosts; ++i)
			times.push_back(k_nNow - static_cast<int64_t>(random() % (40 * 86400)));
		std::sort(times.begin(), times.end());
		for (int64_t nTime : times)
			ASSERT_GT(store.AddScore(users[random() % users.size()], Board(), static_cast<int32_t>(random() % 50) * 10,
				nTime, "r"), 0);
	}

	TestStoreSite site;
	ServerStore store;
	std::vector<int64_t> users;
};

class ServerStorePeriod : public ServerStorePeriodBoards, public ::testing::WithParamInterface<StorePeriod> {};

// Each period on each engine.
using PeriodOnEngine = std::tuple<StorePeriod, StoreEngine>;

std::string PeriodName(StorePeriod ePeriod)
{
	return ePeriod == eStorePeriod_Month ? "Month" : ePeriod == eStorePeriod_Week ? "Week" : "Day";
}

class ServerStorePeriodEngines : public ServerStorePeriodBoards, public ::testing::WithParamInterface<PeriodOnEngine>
{
protected:
	StoreEngine Engine() const override { return std::get<1>(GetParam()); }
	StorePeriod Period() const { return std::get<0>(GetParam()); }
};

TEST(ServerStorePeriodStart, MonthWeekAndDayStartInLocalTime)
{
	setenv("TZ", "UTC", 1);
	tzset();
	EXPECT_EQ(ServerStore::PeriodStart(eStorePeriod_Month, k_nNow), 1698796800);   // 2023-11-01
	EXPECT_EQ(ServerStore::PeriodStart(eStorePeriod_Week, k_nNow), 1699833600);    // Monday 2023-11-13
	EXPECT_EQ(ServerStore::PeriodStart(eStorePeriod_Day, k_nNow), 1700006400);     // 2023-11-15
	EXPECT_EQ(ServerStore::PeriodStart(eStorePeriod_Week, 1699833600), 1699833600);
	EXPECT_EQ(ServerStore::PeriodStart(eStorePeriod_Week, 1699833599), 1699228800);   // a Sunday night
	EXPECT_EQ(ServerStore::PeriodStart(eStorePeriod_Month, k_nNow, 1), 1701388800);
}

TEST_P(ServerStorePeriodEngines, RanksAsEveryScoreOfThePeriodWould)
{
	PostRandomly(40, 600);
	const StoreBoardKey period = ServerStore::PeriodKey(Board(), Period(), k_nNow);
	const StoreBoardKey window = Window(Period());
	StoreLeaderboard fromRows, fromScores;
	for (int64_t nUser : users)
	{
		ASSERT_TRUE(store.GetLeaderboard(period, nUser, 10, users, 10, &fromRows));
		ASSERT_TRUE(store.GetLeaderboard(window, nUser, 10, users, 10, &fromScores));
		ASSERT_GT(fromScores.nTotal, 0);
		EXPECT_EQ(fromRows.nTotal, fromScores.nTotal);
		EXPECT_EQ(fromRows.own.nRank, fromScores.own.nRank) << nUser;
		EXPECT_EQ(fromRows.own.nScoreId, fromScores.own.nScoreId) << nUser;
		ASSERT_EQ(fromRows.top.size(), fromScores.top.size());
		for (size_t i = 0; i < fromRows.top.size(); ++i)
		{
			EXPECT_EQ(fromRows.top[i].nScoreId, fromScores.top[i].nScoreId) << i;
			EXPECT_EQ(fromRows.top[i].nRank, fromScores.top[i].nRank) << i;
		}
		ASSERT_EQ(fromRows.friends.size(), fromScores.friends.size());
		for (size_t i = 0; i < fromRows.friends.size(); ++i)
			EXPECT_EQ(fromRows.friends[i].nRank, fromScores.friends[i].nRank) << i;
		int32_t nBest = 0, nWindowBest = 0;
		int64_t nPosted = 0;
		EXPECT_EQ(store.GetBestScore(nUser, period, &nBest, &nPosted), store.GetBestScore(nUser, window, &nWindowBest, &nPosted));
		EXPECT_EQ(nBest, nWindowBest);
	}
}

TEST_P(ServerStorePeriod, AStoreFromBeforeThePeriodRowsGetsThemWhenOpened)
{
	ServerTempDir folder;
	const std::string sPath = folder.Path() + "/zembra.sqlite";
	ASSERT_TRUE(store.Initialise(sPath));
	PostRandomly(20, 300);
	const StoreBoardKey period = ServerStore::PeriodKey(Board(), GetParam(), k_nNow);
	StoreLeaderboard before;
	ASSERT_TRUE(store.GetLeaderboard(period, users[0], 10, {}, 0, &before));
	store.Finalise();
	// Back to the first version of the file: no period rows and none of the indexes that came with them.
	ASSERT_EQ(ServerTest::TakeStoreBackTo(sPath, 1, ServerStore::k_nSchemaVersion), "");

	ASSERT_TRUE(store.Initialise(sPath));
	StoreLeaderboard after;
	ASSERT_TRUE(store.GetLeaderboard(period, users[0], 10, {}, 0, &after));
	EXPECT_EQ(after.nTotal, before.nTotal);
	EXPECT_EQ(after.own.nRank, before.own.nRank);
	ASSERT_EQ(after.top.size(), before.top.size());
	for (size_t i = 0; i < after.top.size(); ++i)
		EXPECT_EQ(after.top[i].nScoreId, before.top[i].nScoreId) << i;
}

INSTANTIATE_TEST_SUITE_P(Periods, ServerStorePeriod,
	::testing::Values(eStorePeriod_Month, eStorePeriod_Week, eStorePeriod_Day),
	[](const ::testing::TestParamInfo<StorePeriod>& info) { return PeriodName(info.param); });

INSTANTIATE_TEST_SUITE_P(Periods, ServerStorePeriodEngines,
	::testing::Combine(::testing::Values(eStorePeriod_Month, eStorePeriod_Week, eStorePeriod_Day),
		::testing::Values(StoreEngine::Sqlite, StoreEngine::Postgres)),
	[](const ::testing::TestParamInfo<PeriodOnEngine>& info) {
		return PeriodName(std::get<0>(info.param)) + "_" +
			StoreEngineName(::testing::TestParamInfo<StoreEngine>(std::get<1>(info.param), info.index));
	});

class ServerStoreReplays : public ::testing::TestWithParam<StoreEngine>
{
protected:
	void SetUp() override
	{
		setenv("TZ", "UTC", 1);
		tzset();
		SKIP_WITHOUT_POSTGRES(GetParam());
		std::string sAddress;
		ASSERT_TRUE(site.Make(GetParam(), ":memory:", &sAddress));
		ASSERT_TRUE(store.Initialise(sAddress));
		nUser = store.AddUser("A", 0);
		nOther = store.AddUser("B", 0);
	}

	bool HasReplay(int64_t nScoreId)
	{
		std::string sReplay;
		return store.GetScoreReplay(nScoreId, &sReplay) && !sReplay.empty();
	}

	TestStoreSite site;
	ServerStore store;
	int64_t nUser = 0, nOther = 0;
};
INSTANTIATE_TEST_SUITE_P(Engines, ServerStoreReplays, ::testing::Values(StoreEngine::Sqlite, StoreEngine::Postgres),
	StoreEngineName);

TEST_P(ServerStoreReplays, KeepsOnlyWhatSomeBoardCanStillServe)
{
	const int64_t nFirst = store.AddScore(nUser, Board(), 500, k_nNow, "first");
	const int64_t nOthers = store.AddScore(nOther, Board(), 100, k_nNow, "other");
	const int64_t nBetter = store.AddScore(nUser, Board(), 700, k_nNow + 60, "better");
	const int64_t nWorse = store.AddScore(nUser, Board(), 300, k_nNow + 120, "worse");
	EXPECT_FALSE(HasReplay(nFirst)) << "beaten everywhere";
	EXPECT_FALSE(HasReplay(nWorse)) << "the best of nothing";
	EXPECT_TRUE(HasReplay(nBetter));
	EXPECT_TRUE(HasReplay(nOthers)) << "another player's post is not touched";

	// Tomorrow: the best of the new day, while yesterday's stays the best of the week and all time.
	const int64_t nTomorrow = store.AddScore(nUser, Board(), 600, k_nNow + 86400, "tomorrow");
	EXPECT_TRUE(HasReplay(nTomorrow));
	EXPECT_TRUE(HasReplay(nBetter));
	// The next week ends the day and week those held.
	const int64_t nNextWeek = store.AddScore(nUser, Board(), 200, k_nNow + 7 * 86400, "next week");
	EXPECT_TRUE(HasReplay(nNextWeek));
	EXPECT_FALSE(HasReplay(nTomorrow)) << "its day and week are over and it is no month's best";
	EXPECT_TRUE(HasReplay(nBetter)) << "still the best of the month and all time";
	int32_t nScore = 0;
	int64_t nPosted = 0;
	ASSERT_TRUE(store.GetBestScore(nUser, ServerStore::PeriodKey(Board(), eStorePeriod_Week, k_nNow + 7 * 86400), &nScore,
		&nPosted));
	EXPECT_EQ(nScore, 200);
}
}
