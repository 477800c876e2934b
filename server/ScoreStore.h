#pragma once
// What the store keeps of leaderboards and their replays: each user's best of all time and of the
// running periods on each table, ranked, with the replays the boards can still serve.
#include <cstdint>
#include <string>
#include <vector>

// One user's best in a leaderboard table, with its rank (1 = best).
struct StoreRankedScore
{
	int nRank = 0;
	int64_t nScoreId = 0;
	int64_t nUserId = 0;
	int32_t nScore = 0;
	std::string sName;
};

struct StoreLeaderboard
{
	int nTotal = 0;                        // distinct users with a score in the period
	StoreRankedScore own;                  // nRank 0 when the asking user has none
	std::vector<StoreRankedScore> top;
	std::vector<StoreRankedScore> friends;
};

// The periods a table is ranked over besides all time, each from a server-local start: the
// calendar month, the week from Monday and the day.
enum StorePeriod : int32_t { eStorePeriod_AllTime = 0, eStorePeriod_Month, eStorePeriod_Week, eStorePeriod_Day,
	eStorePeriod_Count };

// Which scores a leaderboard table counts: with a period, that period's rows from nFrom (its
// start); without one, scores posted at or after nFrom and before nTo (seconds).
struct StoreBoardKey
{
	std::string sLeaderboard;
	int32_t nLevelId = 0;
	int32_t nMode = 0;
	int64_t nFrom = 0;
	int64_t nTo = INT64_MAX;
	StorePeriod ePeriod = eStorePeriod_AllTime;
};

class ScoreStore
{
public:
	// A table keeps the replays of its first places (of all time and of each running period) and of
	// each player's own best of all time; a period's lesser best keeps its score but not its replay.
	static constexpr int k_nKeptPlaces = 10;

	// The server-local start of the period holding nTime, and of the one nShift periods on.
	static int64_t PeriodStart(StorePeriod ePeriod, int64_t nTime, int nShift = 0);
	// A key for the period that holds nTime.
	static StoreBoardKey PeriodKey(StoreBoardKey key, StorePeriod ePeriod, int64_t nTime);

	virtual ~ScoreStore() = default;

	// A post updates the user's best of all time and of each period it falls in; a replay is kept
	// only while it is some user's best of all time or of a period still running, and is emptied
	// once nothing can serve it.
	virtual int64_t AddScore(int64_t nUserId, const StoreBoardKey& key, int32_t nScore, int64_t nPosted,
		const std::string& sReplay) = 0;
	// The user's best in the key's period, with when it was posted; false when none.
	virtual bool GetBestScore(int64_t nUserId, const StoreBoardKey& key, int32_t* pScore, int64_t* pPosted) = 0;
	// The user's latest post on the table, whatever the period; false when none.
	virtual bool GetLastPost(int64_t nUserId, const StoreBoardKey& key, int64_t* pPosted) = 0;
	// How much the replay bytes the user holds would change if it posted nScore with a replay of
	// nReplayBytes on the key's table at nPosted: the new replay counts only if it would be some best
	// of the user's, and the replays of the bests it would replace are taken off. False when the
	// store cannot tell.
	virtual bool HeldChangeOfPost(int64_t nUserId, const StoreBoardKey& key, int32_t nScore, int64_t nPosted,
		int64_t nReplayBytes, int64_t* pChange) = 0;
	// How many scores the user posted from nSince to nUntil.
	virtual int CountPostsSince(int64_t nUserId, int64_t nSince, int64_t nUntil = INT64_MAX) = 0;
	virtual bool GetLeaderboard(const StoreBoardKey& key, int64_t nUserId, int nTopCount,
		const std::vector<int64_t>& friendUserIds, int nFriendCount, StoreLeaderboard* pOut) = 0;
	// The user's best in the key's period with its rank; false when the user has none there.
	virtual bool GetRank(const StoreBoardKey& key, int64_t nUserId, StoreRankedScore* pOut) = 0;
	virtual bool GetScoreReplay(int64_t nScoreId, std::string* pReplay) = 0;
};
