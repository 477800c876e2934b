// Ranks and totals read from the rank buckets (each table's bests counted by score bucket as posts
// arrive) and the tie counts (the bests sharing a score counted by when they were posted) are
// exactly those of counting every best ahead: on random posts with ties in score and time, posts on
// period boundaries and out of order, for all time and every period, the current ones and the
// earlier ones alike; and a store from before the buckets gets them when opened.
#include "server/ServerStore.h"

#include "server/ServerStoreVersions.h"
#include "server/ServerTempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <ctime>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace
{
// 2023-11-15 12:00 UTC, a Wednesday.
const int64_t k_nNow = 1700049600;

TEST(ServerStoreRankBucket, BucketsFollowTheOrderOfScoresAndTileThemWithoutGaps)
{
	std::vector<int64_t> scores = {INT32_MIN, INT32_MIN + 1, INT32_MAX - 1, INT32_MAX};
	for (int64_t n = -5000; n <= 5000; ++n)
		scores.push_back(n);
	for (int nBit = 0; nBit < 31; ++nBit)
		for (int64_t nNear = -2; nNear <= 2; ++nNear)
		{
			scores.push_back((int64_t{1} << nBit) + nNear);
			scores.push_back(-(int64_t{1} << nBit) + nNear);
		}
	std::mt19937 random(3);
	for (int i = 0; i < 20000; ++i)
		scores.push_back(static_cast<int32_t>(random()));
	std::sort(scores.begin(), scores.end());
	for (size_t i = 0; i < scores.size(); ++i)
	{
		const int64_t nScore = scores[i];
		const int64_t nBucket = ServerStore::RankBucket(nScore);
		ASSERT_LE(ServerStore::RankBucketBottom(nBucket), nScore) << nScore;
		ASSERT_GE(ServerStore::RankBucketTop(nBucket), nScore) << nScore;
		// A bucket spans at most a 32nd of its scores (and single scores near zero).
		const int64_t nWidth = ServerStore::RankBucketTop(nBucket) - ServerStore::RankBucketBottom(nBucket) + 1;
		ASSERT_LE(nWidth, std::max<int64_t>(1, std::abs(nScore) / 32 + 1)) << nScore;
		if (i > 0)
		{
			ASSERT_LE(ServerStore::RankBucket(scores[i - 1]), nBucket) << nScore;
		}
	}
	for (int64_t nBucket = ServerStore::RankBucket(INT32_MIN); nBucket < ServerStore::RankBucket(INT32_MAX); ++nBucket)
	{
		ASSERT_EQ(ServerStore::RankBucketTop(nBucket) + 1, ServerStore::RankBucketBottom(nBucket + 1)) << nBucket;
		ASSERT_EQ(ServerStore::RankBucket(ServerStore::RankBucketBottom(nBucket)), nBucket) << nBucket;
		ASSERT_EQ(ServerStore::RankBucket(ServerStore::RankBucketTop(nBucket)), nBucket) << nBucket;
	}
}

StoreBoardKey Table(int nTable)
{
	StoreBoardKey key;
	key.sLeaderboard = "LEADERBOARD_5";
	key.nLevelId = 3072 + nTable / 2;
	key.nMode = nTable % 2;
	return key;
}

// One best as the store keeps it: its table's period and start, and what ranks it.
struct Best
{
	int64_t nUserId, nScore, nPosted, nScoreId;
};
using PeriodId = std::tuple<int, int, int64_t>;   // table, period (0: all time), start

class ServerStoreRankBuckets : public ::testing::Test
{
protected:
	void SetUp() override
	{
		setenv("TZ", "UTC", 1);
		tzset();
		sPath = folder.Path() + "/zembra.sqlite";
		ASSERT_TRUE(store.Initialise(sPath));
	}
	void TearDown() override
	{
		store.Finalise();
		if (pDb)
			sqlite3_close(pDb);
	}

	// Posts over 70 days, across month, week and day boundaries: scores from a few values shared by
	// many players (ties), negatives and the 32-bit extremes among them; times on the hour, so that
	// ties in time happen too, and some on a period's very first or last second; a few arrive late.
	void PostRandomly(int nUsers, int nPosts)
	{
		ServerStore::Write write(store);
		for (int i = 0; i < nUsers; ++i)
			users.push_back(store.AddUser("P" + std::to_string(i), 0));
		std::mt19937 random(17);
		const int32_t aShared[] = {0, 100, 250, 1000, 1024, 65535, 65536, -1, -300, INT32_MAX, INT32_MIN};
		std::vector<int64_t> times;
		for (int i = 0; i < nPosts; ++i)
		{
			int64_t nTime = k_nNow - static_cast<int64_t>(random() % (70 * 24)) * 3600;
			if (random() % 10 == 0)
				nTime = ServerStore::PeriodStart(static_cast<StorePeriod>(1 + random() % 3), nTime) - random() % 2;
			times.push_back(nTime);
		}
		std::sort(times.begin(), times.end());
		for (size_t i = 0; i + 1 < times.size(); i += 9)
			std::swap(times[i], times[i + 1 + random() % std::min<size_t>(40, times.size() - i - 1)]);
		for (int64_t nTime : times)
		{
			const int32_t nScore = random() % 3 == 0 ? static_cast<int32_t>(random() % 2000000) - 500000 :
				aShared[random() % (sizeof aShared / sizeof aShared[0])];
			ASSERT_GT(store.AddScore(users[random() % users.size()], Table(static_cast<int>(random() % 4)), nScore, nTime,
				"r"), 0);
		}
		ASSERT_TRUE(write.Commit());
	}

	// Every best the store holds, by table, period and start, read with a connection of the test's own.
	std::map<PeriodId, std::vector<Best>> ReadBests()
	{
		if (!pDb)
		{
			EXPECT_EQ(sqlite3_open_v2(sPath.c_str(), &pDb, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
		}
		std::map<PeriodId, std::vector<Best>> bests;
		for (int nTable = 0; nTable < 4; ++nTable)
		{
			sqlite3_stmt* pRows = nullptr;
			EXPECT_EQ(sqlite3_prepare_v2(pDb,
				"SELECT 0, 0, user_id, score, posted, score_id FROM bests WHERE leaderboard = ?1 AND level_id = ?2 AND mode = ?3 "
				"UNION ALL SELECT period, start, user_id, score, posted, score_id FROM period_bests "
				"WHERE leaderboard = ?1 AND level_id = ?2 AND mode = ?3", -1, &pRows, nullptr), SQLITE_OK);
			const StoreBoardKey key = Table(nTable);
			sqlite3_bind_blob(pRows, 1, key.sLeaderboard.data(), static_cast<int>(key.sLeaderboard.size()), SQLITE_TRANSIENT);
			sqlite3_bind_int(pRows, 2, key.nLevelId);
			sqlite3_bind_int(pRows, 3, key.nMode);
			while (sqlite3_step(pRows) == SQLITE_ROW)
				bests[{nTable, sqlite3_column_int(pRows, 0), sqlite3_column_int64(pRows, 1)}].push_back({
					sqlite3_column_int64(pRows, 2), sqlite3_column_int64(pRows, 3), sqlite3_column_int64(pRows, 4),
					sqlite3_column_int64(pRows, 5)});
			sqlite3_finalize(pRows);
		}
		return bests;
	}

	// The buckets hold exactly the count of each bucket's bests, and no empty bucket.
	void ExpectBucketsCountTheBests(const std::map<PeriodId, std::vector<Best>>& bests)
	{
		std::map<std::tuple<int, int, int64_t, int64_t>, int64_t> expected, held;
		for (const auto& [period, rows] : bests)
			for (const Best& best : rows)
				++expected[{std::get<0>(period), std::get<1>(period), std::get<2>(period), ServerStore::RankBucket(best.nScore)}];
		sqlite3_stmt* pRows = nullptr;
		ASSERT_EQ(sqlite3_prepare_v2(pDb, "SELECT level_id, mode, period, start, bucket, n FROM rank_buckets", -1, &pRows,
			nullptr), SQLITE_OK);
		while (sqlite3_step(pRows) == SQLITE_ROW)
		{
			const int nTable = (sqlite3_column_int(pRows, 0) - 3072) * 2 + sqlite3_column_int(pRows, 1);
			held[{nTable, sqlite3_column_int(pRows, 2), sqlite3_column_int64(pRows, 3), sqlite3_column_int64(pRows, 4)}] =
				sqlite3_column_int64(pRows, 5);
		}
		sqlite3_finalize(pRows);
		EXPECT_EQ(held, expected);
	}

	// The tie counts hold, for each score two bests or more of a table's period share, how many of
	// them were posted in each slot of each span, and nothing for a score held by one best alone.
	void ExpectTiesCountTheTiedBests(const std::map<PeriodId, std::vector<Best>>& bests)
	{
		using TieKey = std::tuple<int, int, int64_t, int64_t, int, int64_t>;   // table, period, start, score, span, slot
		std::map<TieKey, int64_t> expected, held;
		for (const auto& [period, rows] : bests)
		{
			std::map<int64_t, int> atScore;
			for (const Best& best : rows)
				++atScore[best.nScore];
			for (const Best& best : rows)
				for (int nSpan = 0; nSpan < 3 && atScore[best.nScore] > 1; ++nSpan)
					++expected[{std::get<0>(period), std::get<1>(period), std::get<2>(period), best.nScore, nSpan,
						best.nPosted >> (24 - 8 * nSpan)}];
		}
		sqlite3_stmt* pRows = nullptr;
		ASSERT_EQ(sqlite3_prepare_v2(pDb, "SELECT level_id, mode, period, start, score, span, slot, n FROM rank_ties", -1,
			&pRows, nullptr), SQLITE_OK);
		while (sqlite3_step(pRows) == SQLITE_ROW)
		{
			const int nTable = (sqlite3_column_int(pRows, 0) - 3072) * 2 + sqlite3_column_int(pRows, 1);
			held[{nTable, sqlite3_column_int(pRows, 2), sqlite3_column_int64(pRows, 3), sqlite3_column_int64(pRows, 4),
				sqlite3_column_int(pRows, 5), sqlite3_column_int64(pRows, 6)}] = sqlite3_column_int64(pRows, 7);
		}
		sqlite3_finalize(pRows);
		EXPECT_EQ(held, expected);
	}

	// Every user's rank and every table's total as counting the bests ahead gives them.
	void ExpectRanksAsCounting(const std::map<PeriodId, std::vector<Best>>& bests, int nMinChecked)
	{
		int nChecked = 0;
		for (const auto& [period, rows] : bests)
		{
			StoreBoardKey key = Table(std::get<0>(period));
			key.ePeriod = static_cast<StorePeriod>(std::get<1>(period));
			key.nFrom = std::get<2>(period);
			if (key.ePeriod != eStorePeriod_AllTime)
				key.nTo = ServerStore::PeriodStart(key.ePeriod, key.nFrom, 1);
			StoreLeaderboard board;
			ASSERT_TRUE(store.GetLeaderboard(key, users[0], 3, {}, 0, &board));
			EXPECT_EQ(board.nTotal, static_cast<int>(rows.size()));
			for (int64_t nUser : users)
			{
				int nRank = 0;
				for (const Best& best : rows)
					if (best.nUserId == nUser)
					{
						nRank = 1;
						for (const Best& other : rows)
							nRank += std::tie(other.nScore, best.nPosted, best.nScoreId) >
								std::tie(best.nScore, other.nPosted, other.nScoreId);
					}
				StoreRankedScore ranked;
				ASSERT_EQ(store.GetRank(key, nUser, &ranked), nRank > 0) << nUser;
				if (nRank > 0)
				{
					EXPECT_EQ(ranked.nRank, nRank) << "table " << std::get<0>(period) << " period " << key.ePeriod
						<< " from " << key.nFrom << " user " << nUser;
					++nChecked;
				}
			}
		}
		EXPECT_GT(nChecked, nMinChecked);
	}

	ServerTempDir folder;
	std::string sPath;
	ServerStore store;
	sqlite3* pDb = nullptr;
	std::vector<int64_t> users;
};

TEST_F(ServerStoreRankBuckets, RanksAndTotalsAreThoseOfCountingEveryBestAhead)
{
	PostRandomly(60, 2500);
	const std::map<PeriodId, std::vector<Best>> bests = ReadBests();
	// All time, and more than one start of every period.
	std::map<int, int> starts;
	for (const auto& entry : bests)
		++starts[std::get<1>(entry.first)];
	ASSERT_EQ(starts.size(), 4u);
	for (const auto& [nPeriod, nStarts] : starts)
		EXPECT_GT(nStarts, nPeriod == 0 ? 3 : 4) << nPeriod;
	ExpectBucketsCountTheBests(bests);
	ExpectTiesCountTheTiedBests(bests);
	ExpectRanksAsCounting(bests, 800);
}

TEST_F(ServerStoreRankBuckets, AStoreFromBeforeTheBucketsGetsThemWhenOpened)
{
	PostRandomly(30, 800);
	store.Finalise();
	ASSERT_EQ(ServerTest::TakeStoreBackTo(sPath, 2, ServerStore::k_nSchemaVersion), "");
	ASSERT_TRUE(store.Initialise(sPath));
	const std::map<PeriodId, std::vector<Best>> bests = ReadBests();
	ExpectBucketsCountTheBests(bests);
	ExpectTiesCountTheTiedBests(bests);
	ExpectRanksAsCounting(bests, 300);
	// And they are kept from then on.
	ASSERT_GT(store.AddScore(users[0], Table(1), 777, k_nNow, "r"), 0);
	const std::map<PeriodId, std::vector<Best>> after = ReadBests();
	ExpectBucketsCountTheBests(after);
	ExpectTiesCountTheTiedBests(after);
	ExpectRanksAsCounting(after, 300);
}
}
