/*
 * Records scores and answers ranks and boards from tables of bests kept in step with them.
 * AddScore is the entry for writing: for each period it updates the user's best, the number of
 * bests per rank bucket and the counts of tied scores, then frees replays that no best holds. Its
 * helpers open no Write of their own and rely on the one AddScore holds, so the tables are
 * committed together or not at all. For reading, GetRank and GetLeaderboard use the buckets for
 * period and all-time keys, and separate statements for other time spans.
 */
#include "server/ServerStore.h"

#include "server/StoreQuery.h"
#include "server/StoreSchema.h"

#include <algorithm>
#include <ctime>

// nScoreId is also the success flag. A failing step sets it to 0, which skips the later database
// steps and the commit, and 0 is returned.
int64_t ServerStore::AddScore(int64_t nUserId, const StoreBoardKey& key, int32_t nScore, int64_t nPosted,
	const std::string& sReplay)
{
	Write write(*this);
	int64_t nScoreId = 0;
	if (write.IsOpen())
	{
		StoreQuery query(Prepared(eAddScore));
		StoreKey_BindBoard(query, key);
		query.Int(6, nUserId).Int(7, nScore).Int(8, nPosted).Blob(9, sReplay);
		if (query.Run())
			nScoreId = pDb->LastInsertId();
	}
	// One of the user's bests as it stood before this post. nStart tells which month, week or day
	// it belongs to, and is 0 for all time.
	struct Held
	{
		int64_t nPeriod, nStart, nScore, nScoreId, nPosted;
	};
	std::vector<Held> held;
	if (nScoreId)
	{
		// The bests are read to the end before the loop below, which changes those same rows.
		StoreQuery rows(Prepared(eUserBests));
		StoreKey_BindBoard(rows, key);
		rows.Int(6, nUserId);
		while (rows.Row())
			held.push_back({rows.ColumnInt(0), rows.ColumnInt(1), rows.ColumnInt(2), rows.ColumnInt(3), rows.ColumnInt(4)});
		// Row() also returns false when reading fails. Done() tells that from the end of the rows,
		// so a partial list is not taken for the whole.
		if (!rows.Done())
			nScoreId = 0;
	}
	bool bAllTimeBest = false;
	std::vector<StorePeriod> periodBests;
	for (int nPeriod = eStorePeriod_AllTime; nScoreId && nPeriod < eStorePeriod_Count; ++nPeriod)
	{
		const StoreBoardKey table = PeriodKey(key, static_cast<StorePeriod>(nPeriod), nPosted);
		const int64_t nStart = nPeriod == eStorePeriod_AllTime ? 0 : table.nFrom;
		const Held* pHad = nullptr;
		// These point into held, which no longer grows from here on, so they stay valid.
		std::vector<const Held*> expiring;
		for (const Held& row : held)
		{
			if (row.nPeriod != nPeriod)
				continue;
			// An equal start means the period still running, whose best the new score has to beat.
			if (row.nStart == nStart)
				pHad = &row;
			// The user's rows of earlier periods go, and with them their counts.
			else if (row.nStart < nStart)
			{
				// Counts are filed under the start of their period, so the count comes off the old
				// period's table and not the running one.
				StoreBoardKey earlier = table;
				earlier.nFrom = row.nStart;
				expiring.push_back(&row);
				if (!CountInBucket(earlier, row.nScore, -1))
					nScoreId = 0;
			}
		}
		if (nScoreId && !KeepBest(nPeriod == eStorePeriod_AllTime ? eUpsertBest : eUpsertPeriod, table, nUserId, nScore,
				nPosted, nScoreId, pHad != nullptr, pHad ? pHad->nScore : 0, pHad ? pHad->nPosted : 0))
			nScoreId = 0;
		// The new score is this best now (a tie keeps the earlier post).
		if (!pHad || nScore > pHad->nScore)
		{
			if (nPeriod == eStorePeriod_AllTime)
				bAllTimeBest = true;
			else
				periodBests.push_back(static_cast<StorePeriod>(nPeriod));
		}
		if (nScoreId && !expiring.empty())
		{
			// The rows are deleted before the tie counts are mended, because LeftTie looks at how
			// many bests remain at the score.
			StoreQuery expire(Prepared(eExpirePeriod));
			StoreKey_BindPeriod(expire, table);
			expire.Int(6, nUserId);
			if (!expire.Run())
				nScoreId = 0;
		}
		// With two bests at 500 and one expired, LeftTie now finds 1 and clears the counts. Before
		// the deletion it would have found 2 and merely taken one off.
		for (size_t i = 0; nScoreId && i < expiring.size(); ++i)
		{
			StoreBoardKey earlier = table;
			earlier.nFrom = expiring[i]->nStart;
			if (!LeftTie(earlier, expiring[i]->nScore, expiring[i]->nPosted))
				nScoreId = 0;
		}
	}
	// The scores that were this user's bests on the table before, and the new one: once a better
	// one or a new period replaces them (or the new one is no best at all), nothing can serve
	// their replays any more.
	std::vector<int64_t> candidates;
	for (const Held& row : held)
		candidates.push_back(row.nScoreId);
	// One score can be the best of several periods at once. Held ids 7, 7, 5, 7 sort to 5, 7, 7, 7
	// and shrink to 5, 7; unique drops only neighbours, hence the sort. The new id is added after
	// that.
	std::sort(candidates.begin(), candidates.end());
	candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
	candidates.push_back(nScoreId);
	for (size_t i = 0; nScoreId && i < candidates.size(); ++i)
	{
		// This runs for candidates that are still a best as well, so the statement itself must
		// spare a replay that a best still holds.
		StoreQuery empty(Prepared(eEmptyReplay));
		empty.Int(1, candidates[i]);
		if (!empty.Run())
			nScoreId = 0;
	}
	bool bKeeps = true;
	// Asked once the bests and buckets are up to date, so the place is reckoned with this post's
	// own changes in them.
	if (nScoreId && !KeepsReplay(key, nScore, nPosted, nScoreId, bAllTimeBest, periodBests, &bKeeps))
		nScoreId = 0;
	if (nScoreId && !bKeeps)
	{
		StoreQuery drop(Prepared(eDropReplay));
		drop.Int(1, nScoreId);
		if (!drop.Run())
			nScoreId = 0;
	}
	return nScoreId && write.Commit() ? nScoreId : 0;
}

// An all-time best keeps its replay whatever its place. A best of a shorter period keeps it if it
// is within the first k_nKeptPlaces of at least one of them. HeldChangeOfPost asks the same
// question before a post is stored, so this must not depend on the score being in the tables.
bool ServerStore::KeepsReplay(const StoreBoardKey& key, int32_t nScore, int64_t nPosted, int64_t nScoreId,
	bool bAllTimeBest, const std::vector<StorePeriod>& periodBests, bool* pKeeps)
{
	*pKeeps = bAllTimeBest;
	for (size_t i = 0; !*pKeeps && i < periodBests.size(); ++i)
	{
		int64_t nPlace = 0;
		if (!PlaceOfBest(PeriodKey(key, periodBests[i], nPosted), nScore, nPosted, nScoreId, &nPlace))
			return false;
		*pKeeps = nPlace <= k_nKeptPlaces;
	}
	return true;
}

// Moves the number of bests in the score's bucket by nChange, which is 1 or -1 in the calls here.
// Places and totals are summed from these numbers, so each best added, moved or removed has to
// pass through here.
bool ServerStore::CountInBucket(const StoreBoardKey& key, int64_t nScore, int nChange)
{
	const int64_t nBucket = RankBucket(nScore);
	StoreQuery add(Prepared(eBucketAdd));
	StoreKey_BindBuckets(add, key);
	add.Int(6, nBucket).Int(7, nChange);
	if (!add.Run())
		return false;
	// Only a decrease can leave a bucket empty: a count of 1 changed by -1 becomes 0, and the
	// statement below removes it.
	if (nChange > 0)
		return true;
	// An empty bucket goes, so the buckets of a table never outnumber its bests.
	StoreQuery drop(Prepared(eBucketDrop));
	StoreKey_BindBuckets(drop, key);
	drop.Int(6, nBucket);
	return drop.Run();
}

// Counts the bests themselves, not the tie counts, so JoinTie and LeftTie get a true number even
// when no tie is recorded yet.
bool ServerStore::CountAtScore(const StoreBoardKey& key, int64_t nScore, int64_t* pnAtScore)
{
	StoreQuery count(Prepared(key.ePeriod == eStorePeriod_AllTime ? eTieCountAll : eTieCountPeriod));
	StoreKey_BindBuckets(count, key);
	count.Int(7, nScore);
	if (!count.Row())
		return false;
	*pnAtScore = count.ColumnInt(0);
	return true;
}

// Call this after the new best is written, as the number at the score must include it. Tie counts
// exist only where two or more bests share a score.
bool ServerStore::JoinTie(const StoreBoardKey& key, int64_t nScore, int64_t nPosted)
{
	int64_t nAtScore = 0;
	if (!CountAtScore(key, nScore, &nAtScore))
		return false;
	// Alone at its score: nothing ties with it, and nothing is counted.
	if (nAtScore <= 1)
		return true;
	// The first of the two was alone until now and was never counted, so adding one would miss it.
	// Both are counted afresh from the bests, after anything left at this score is cleared.
	if (nAtScore == 2)
	{
		StoreQuery clear(Prepared(eTieDropScore));
		StoreKey_BindBuckets(clear, key);
		clear.Int(7, nScore);
		StoreQuery rebuild(Prepared(key.ePeriod == eStorePeriod_AllTime ? eTieRebuildAll : eTieRebuildPeriod));
		StoreKey_BindBuckets(rebuild, key);
		rebuild.Int(7, nScore);
		return clear.Run() && rebuild.Run();
	}
	// From the third on, the others are already counted and one is added under its posting time.
	StoreQuery add(Prepared(eTieAdd));
	StoreKey_BindBuckets(add, key);
	add.Int(7, nScore).Int(8, nPosted).Int(9, 1);
	return add.Run();
}

// Undoes JoinTie, and must be called once the old best has been replaced or deleted. nPosted has
// to be the time that best was posted, since its count is filed under it.
bool ServerStore::LeftTie(const StoreBoardKey& key, int64_t nScore, int64_t nPosted)
{
	int64_t nAtScore = 0;
	if (!CountAtScore(key, nScore, &nAtScore))
		return false;
	// It was alone at its score, so nothing had been counted.
	if (nAtScore == 0)
		return true;
	// The one left is alone again: its score's counts go.
	if (nAtScore == 1)
	{
		StoreQuery clear(Prepared(eTieDropScore));
		StoreKey_BindBuckets(clear, key);
		clear.Int(7, nScore);
		return clear.Run();
	}
	// Two or more remain: one comes off at its posting time, and a count that reaches zero is
	// removed.
	StoreQuery take(Prepared(eTieAdd));
	StoreKey_BindBuckets(take, key);
	take.Int(7, nScore).Int(8, nPosted).Int(9, -1);
	StoreQuery drop(Prepared(eTieDropZero));
	StoreKey_BindBuckets(drop, key);
	drop.Int(7, nScore);
	return take.Run() && drop.Run();
}

// Replaces the user's best on one table and brings the ties and buckets along. nUpsert names the
// statement for the kind of table, and the nHad values matter only when bHad is set.
bool ServerStore::KeepBest(int nUpsert, const StoreBoardKey& key, int64_t nUserId, int32_t nScore,
	int64_t nPosted, int64_t nScoreId, bool bHad, int64_t nHadScore, int64_t nHadPosted)
{
	// The best stays on a tie (the earlier post ranks first): nothing to write.
	if (bHad && nScore <= nHadScore)
		return true;
	StoreQuery upsert(Prepared(nUpsert));
	StoreKey_BindBuckets(upsert, key);
	upsert.Int(6, nUserId).Int(7, nScore).Int(8, nPosted).Int(9, nScoreId);
	// The order matters: with the row replaced first, the old score's count no longer includes
	// this user and the new score's count does.
	if (!upsert.Run() || (bHad && !LeftTie(key, nHadScore, nHadPosted)) || !JoinTie(key, nScore, nPosted))
		return false;
	// Within one bucket the -1 and the +1 would cancel out.
	if (bHad && RankBucket(nScore) == RankBucket(nHadScore))
		return true;
	// A first best adds one to the table's total. A better one moves from its old bucket to the
	// new one and leaves the total as it was.
	return (!bHad || CountInBucket(key, nHadScore, -1)) && CountInBucket(key, nScore, 1);
}

// Gives the local midnight at which the period holding nTime starts, moved by nShift periods.
// Stored bests are matched by this exact value, so a change of the server's time zone would set
// new starts apart from those already stored.
int64_t ScoreStore::PeriodStart(StorePeriod ePeriod, int64_t nTime, int nShift)
{
	const std::time_t t = static_cast<std::time_t>(nTime);
	std::tm tm{};
	localtime_r(&t, &tm);
	tm.tm_hour = 0;
	tm.tm_min = 0;
	tm.tm_sec = 0;
	// Leaves it to mktime to find whether summer time applies on the resulting date, which may
	// differ from nTime's.
	tm.tm_isdst = -1;
	switch (ePeriod)
	{
	case eStorePeriod_Month:
		tm.tm_mday = 1;
		// mktime carries the excess: December is month 11, and 12 becomes January of the next
		// year. The day is 1 by now, so a shift from the 31st can't spill over a short month.
		tm.tm_mon += nShift;
		break;
	// The days back to Monday are (tm_wday + 6) % 7: Wednesday, 3, goes back 2 and Sunday, 0, goes
	// back 6.
	case eStorePeriod_Week:
		// Weeks start on Monday; tm_wday counts from Sunday.
		tm.tm_mday -= (tm.tm_wday + 6) % 7;
		// Shifting by calendar days instead of seconds still lands on midnight when a day has 23
		// or 25 hours.
		tm.tm_mday += 7 * nShift;
		break;
	case eStorePeriod_Day:
		tm.tm_mday += nShift;
		break;
	default:
		return 0;
	}
	return static_cast<int64_t>(std::mktime(&tm));
}

// Turns a board key into the table of one period. For a time on 15 March the month's key has nFrom
// at 1 March and nTo at 1 April. All time has the fixed bounds 0 and INT64_MAX, and its start of 0
// is what AddScore compares with.
StoreBoardKey ScoreStore::PeriodKey(StoreBoardKey key, StorePeriod ePeriod, int64_t nTime)
{
	key.ePeriod = ePeriod;
	if (ePeriod == eStorePeriod_AllTime)
	{
		key.nFrom = 0;
		key.nTo = INT64_MAX;
		return key;
	}
	key.nFrom = PeriodStart(ePeriod, nTime);
	key.nTo = PeriodStart(ePeriod, nTime, 1);
	return key;
}

bool ServerStore::GetBestScore(int64_t nUserId, const StoreBoardKey& key, int32_t* pScore, int64_t* pPosted)
{
	const bool bPeriod = key.ePeriod != eStorePeriod_AllTime;
	// Both statements give the score in column 1 and the posting time in column 2, and take the
	// user as parameter 6, so the rest is shared.
	StoreQuery query(Prepared(bPeriod ? ePeriodOwn : eBestScore));
	if (bPeriod)
		StoreKey_BindPeriod(query, key);
	else
		StoreKey_BindBoard(query, key);
	query.Int(6, nUserId);
	if (!query.Row())
		return false;
	*pScore = StoreClampI32(query.ColumnInt(1));
	*pPosted = query.ColumnInt(2);
	return true;
}

bool ServerStore::GetLastPost(int64_t nUserId, const StoreBoardKey& key, int64_t* pPosted)
{
	StoreQuery query(Prepared(eLastPost));
	// Only the leaderboard, level and mode are bound; the period and time span in the key play no
	// part.
	query.Blob(1, key.sLeaderboard).Int(2, key.nLevelId).Int(3, key.nMode).Int(6, nUserId);
	// A row holding null means no post, just as no row does.
	if (!query.Row() || query.ColumnIsNull(0))
		return false;
	*pPosted = query.ColumnInt(0);
	return true;
}

// Finds the user's own best first, then how many are ahead of it. Returns false with pOut
// untouched when the user has no score on the board or a read fails.
bool ServerStore::GetRank(const StoreBoardKey& key, int64_t nUserId, StoreRankedScore* pOut)
{
	const bool bAllTime = StoreKey_IsAllTime(key);
	const bool bPeriod = key.ePeriod != eStorePeriod_AllTime;
	int64_t nScoreId, nScore, nPosted;
	{
		StoreQuery best(Prepared(bPeriod ? ePeriodOwn : bAllTime ? eBestsOwn : eBestScore));
		StoreKey_BindBoard(best, key);
		if (bPeriod)
			StoreKey_BindPeriod(best, key);
		best.Int(6, nUserId);
		if (!best.Row())
			return false;
		nScoreId = best.ColumnInt(0);
		nScore = best.ColumnInt(1);
		nPosted = best.ColumnInt(2);
	}
	int64_t nAhead = 0;
	// Period and all-time tables have buckets to add up. A key for another span has none, so those
	// ahead are counted by a statement of its own.
	if (bPeriod || bAllTime)
	{
		int64_t nPlace = 0;
		if (!PlaceOfBest(key, nScore, nPosted, nScoreId, &nPlace))
			return false;
		// Places count from 1, so the best at place 1 has 0 ahead; the 1 is put back when nRank is
		// set.
		nAhead = nPlace - 1;
	}
	else
	{
		StoreQuery ahead(Prepared(eUsersAhead));
		StoreKey_BindBoard(ahead, key);
		ahead.Int(6, nUserId).Int(7, nScore).Int(8, nPosted).Int(9, nScoreId);
		if (!ahead.Row())
			return false;
		nAhead = ahead.ColumnInt(0);
	}
	pOut->nRank = static_cast<int>(nAhead) + 1;
	pOut->nScoreId = nScoreId;
	pOut->nUserId = nUserId;
	pOut->nScore = StoreClampI32(nScore);
	// The result is not checked: a missing name does not cost the user the rank.
	GetUserName(nUserId, &pOut->sName);
	return true;
}

// The bests of the higher buckets, then those ahead within the score's own bucket.
bool ServerStore::PlaceOfBest(const StoreBoardKey& key, int64_t nScore, int64_t nPosted, int64_t nScoreId, int64_t* pPlace)
{
	// With 40 bests in higher buckets and 3 ahead in its own, a score is at place 44. The score
	// itself is not looked up, so a post not yet stored can be placed too.
	const int64_t nBucket = RankBucket(nScore);
	StoreQuery above(Prepared(eBucketsAbove));
	StoreKey_BindBuckets(above, key);
	above.Int(6, nBucket);
	StoreQuery within(Prepared(key.ePeriod != eStorePeriod_AllTime ? ePeriodWithin : eBestsWithin));
	StoreKey_BindBuckets(within, key);
	// The top of the bucket bounds the second count, so bests already counted in higher buckets
	// are not counted twice.
	within.Int(7, nScore).Int(8, nPosted).Int(9, nScoreId).Int(10, RankBucketTop(nBucket));
	if (!above.Row() || !within.Row())
		return false;
	*pPlace = above.ColumnInt(0) + within.ColumnInt(0) + 1;
	return true;
}

// Fills the total, the user's own rank, the top and the friends. Only a failed total returns
// false.
bool ServerStore::GetLeaderboard(const StoreBoardKey& key, int64_t nUserId, int nTopCount,
	const std::vector<int64_t>& friendUserIds, int nFriendCount, StoreLeaderboard* pOut)
{
	*pOut = StoreLeaderboard();
	const bool bPeriod = key.ePeriod != eStorePeriod_AllTime;
	{
		const bool bBuckets = bPeriod || StoreKey_IsAllTime(key);
		StoreQuery total(Prepared(bBuckets ? eBucketTotal : eBoardTotal));
		if (bBuckets)
			StoreKey_BindBuckets(total, key);
		else
			StoreKey_BindBoard(total, key);
		if (!total.Row())
			return false;
		pOut->nTotal = static_cast<int>(total.ColumnInt(0));
	}
	// A user with no score here is no error: own keeps the defaults set above.
	GetRank(key, nUserId, &pOut->own);
	{
		StoreQuery top(Prepared(bPeriod ? ePeriodTop : StoreKey_IsAllTime(key) ? eBestsTop : eBoardTop));
		StoreKey_BindBoard(top, key);
		if (bPeriod)
			StoreKey_BindPeriod(top, key);
		top.Int(6, nTopCount);
		int nRank = 0;
		while (top.Row())
		{
			StoreRankedScore entry;
			// Ranks are numbered in the order of the rows, so the statement must sort as
			// PlaceOfBest does, or the same user could show two different ranks.
			entry.nRank = ++nRank;
			entry.nScoreId = top.ColumnInt(0);
			entry.nUserId = top.ColumnInt(1);
			entry.nScore = StoreClampI32(top.ColumnInt(2));
			entry.sName = top.ColumnBytes(3);
			pOut->top.push_back(std::move(entry));
		}
	}
	for (int64_t nFriend : friendUserIds)
	{
		StoreRankedScore entry;
		// The user is already in own, and friends with no score on this board are left out.
		if (nFriend != nUserId && GetRank(key, nFriend, &entry))
			pOut->friends.push_back(std::move(entry));
	}
	std::sort(pOut->friends.begin(), pOut->friends.end(),
		[](const StoreRankedScore& a, const StoreRankedScore& b) { return a.nRank < b.nRank; });
	// Cut after sorting, so the best placed stay: ranks 9, 2, 5 with room for two leave 2 and 5. A
	// negative count is taken as 0.
	if (pOut->friends.size() > static_cast<size_t>(std::max(nFriendCount, 0)))
		pOut->friends.resize(static_cast<size_t>(std::max(nFriendCount, 0)));
	return true;
}

// AddScore frees the replays of scores that are no longer a best, so a valid score id is no
// promise of a replay.
bool ServerStore::GetScoreReplay(int64_t nScoreId, std::string* pReplay)
{
	StoreQuery query(Prepared(eScoreReplay));
	query.Int(1, nScoreId);
	if (!query.Row())
		return false;
	*pReplay = query.ColumnBytes(0);
	return true;
}
