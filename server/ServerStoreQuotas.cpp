#include "server/ServerStore.h"

#include "server/StoreQuery.h"
#include "server/StoreSchema.h"

#include <algorithm>
#include <map>

int ServerStore::CountPostsSince(int64_t nUserId, int64_t nSince, int64_t nUntil)
{
	StoreQuery query(Prepared(eCountPosts));
	query.Int(1, nUserId).Int(2, nSince).Int(3, nUntil);
	return query.Row() ? static_cast<int>(query.ColumnInt(0)) : INT32_MAX;
}

int ServerStore::CountChallengesSince(int64_t nUserId, int64_t nSince, int64_t nUntil)
{
	StoreQuery query(Prepared(eCountChallenges));
	query.Int(1, nUserId).Int(2, nSince).Int(3, nUntil);
	return query.Row() ? static_cast<int>(query.ColumnInt(0)) : INT32_MAX;
}

int64_t ServerStore::SizeBytes()
{
	// Asked before every new row: inside a group of replies, the size when the group began serves
	// them all (it grows by no more than the group's own replies, each a bounded body).
	if (bGroupOpen && nGroupSizeBytes >= 0)
		return nGroupSizeBytes;
	const int64_t nBytes = MeasureBytes();
	if (bGroupOpen)
		nGroupSizeBytes = nBytes;
	return nBytes;
}

int64_t ServerStore::MeasureBytes()
{
	return pDb ? pDb->SizeBytes() : 0;
}

// Walks every candidate, nMaxAccounts at a time, until the store is under nTargetBytes.
bool ServerStore::Reclaim(int64_t nUnseenSince, int nPlaces, int64_t nTargetBytes, int nMaxAccounts, StoreReclaimed* pOut)
{
	*pOut = StoreReclaimed();
	// The size a group measured when it began is no longer the store's.
	nGroupSizeBytes = -1;
	int64_t nAfterSeen = INT64_MIN, nAfterId = INT64_MIN;
	while (MeasureBytes() > nTargetBytes)
	{
		// The candidates are read first: the statement cannot go on while the accounts it walks change.
		std::vector<std::pair<int64_t, int64_t>> candidates;
		{
			StoreQuery query(Prepared(eReclaimCandidates));
			query.Int(1, nUnseenSince).Int(2, std::max(nMaxAccounts, 1)).Int(3, nAfterSeen).Int(4, nAfterId);
			while (query.Row())
				candidates.emplace_back(query.ColumnInt(0), query.ColumnInt(1));
			if (!query.Done())
				return false;
		}
		if (candidates.empty())
			return true;
		nAfterId = candidates.back().first;
		nAfterSeen = candidates.back().second;
		for (const auto& [nUserId, nSeen] : candidates)
		{
			if (MeasureBytes() <= nTargetBytes)
				return true;
			bool bPlaced = false;
			if (!HoldsAPlace(nUserId, nPlaces, &bPlaced))
				return false;
			if (bPlaced)
				continue;
			StoreAccount account;
			if (!GetAccount(nUserId, &account))
				return false;
			Write write(*this);
			StoreQuery scores(Prepared(eEmptyUserScores));
			scores.Int(1, nUserId);
			StoreQuery challenges(Prepared(eEmptyUserChallenges));
			challenges.Int(1, nUserId);
			if (!write.IsOpen() || !scores.Run() || !challenges.Run() || !write.Commit())
				return false;
			++pOut->nAccounts;
			pOut->nBytes += account.nHeldBytes;
			pOut->nLatestSeen = std::max(pOut->nLatestSeen, nSeen);
		}
	}
	return true;
}

// An account with a place that players see on a board keeps its replays: they are watched. A
// table that nobody else posts on is no board anyone watches, and anyone can make one up.
bool ServerStore::HoldsAPlace(int64_t nUserId, int nPlaces, bool* pPlaced)
{
	*pPlaced = false;
	StoreQuery places(Prepared(eUserPlaces));
	places.Int(1, nUserId);
	while (!*pPlaced && places.Row())
	{
		StoreBoardKey key;
		key.sLeaderboard = places.ColumnBytes(0);
		key.nLevelId = StoreClampI32(places.ColumnInt(1));
		key.nMode = StoreClampI32(places.ColumnInt(2));
		int64_t nPlace = 0;
		if (!PlaceOfBest(key, places.ColumnInt(3), places.ColumnInt(4), places.ColumnInt(5), &nPlace))
			return false;
		if (nPlace > nPlaces)
			continue;
		StoreQuery total(Prepared(eBucketTotal));
		StoreKey_BindBuckets(total, key);
		if (!total.Row())
			return false;
		*pPlaced = total.ColumnInt(0) >= 2;
	}
	return places.Done() || *pPlaced;
}

// A post replaces the user's best of a period when it beats it (a tie keeps the earlier post) or
// the best is of a period gone by; a replay is freed once every best that held it is replaced.
bool ServerStore::HeldChangeOfPost(int64_t nUserId, const StoreBoardKey& key, int32_t nScore, int64_t nPosted,
	int64_t nReplayBytes, int64_t* pChange)
{
	bool abHeld[eStorePeriod_Count] = {};   // the user has a best of the running period
	bool abBeats[eStorePeriod_Count] = {};  // and the post beats it
	std::map<int64_t, bool> replaced;         // by score id: every best holding it is replaced
	bool bBest = false;
	{
		StoreQuery rows(Prepared(eUserBests));
		StoreKey_BindBoard(rows, key);
		rows.Int(6, nUserId);
		while (rows.Row())
		{
			const int64_t nPeriod = rows.ColumnInt(0);
			if (nPeriod < eStorePeriod_AllTime || nPeriod >= eStorePeriod_Count)
				continue;
			const int64_t nStart = nPeriod == eStorePeriod_AllTime ? 0 : PeriodStart(static_cast<StorePeriod>(nPeriod), nPosted);
			const bool bRunning = rows.ColumnInt(1) >= nStart;
			const bool bBeaten = nScore > rows.ColumnInt(2);
			if (bRunning)
			{
				abHeld[nPeriod] = true;
				abBeats[nPeriod] = bBeaten;
			}
			bBest = bBest || (bRunning && bBeaten);
			auto [it, bNew] = replaced.emplace(rows.ColumnInt(3), true);
			it->second = it->second && (!bRunning || bBeaten);
		}
		if (!rows.Done())
			return false;
	}
	// Where the post would be the user's best: of all time, and of which running periods.
	bool bAllTimeBest = !abHeld[eStorePeriod_AllTime] || abBeats[eStorePeriod_AllTime];
	std::vector<StorePeriod> periodBests;
	for (int nPeriod = eStorePeriod_Month; nPeriod < eStorePeriod_Count; ++nPeriod)
	{
		if (!abHeld[nPeriod] || abBeats[nPeriod])
			periodBests.push_back(static_cast<StorePeriod>(nPeriod));
	}
	for (int nPeriod = eStorePeriod_AllTime; nPeriod < eStorePeriod_Count; ++nPeriod)
		bBest = bBest || !abHeld[nPeriod];
	bool bKeeps = false;
	if (bBest && !KeepsReplay(key, nScore, nPosted, INT64_MAX, bAllTimeBest, periodBests, &bKeeps))
		return false;
	int64_t nFreed = 0;
	for (const auto& [nScoreId, bReplaced] : replaced)
	{
		if (!bBest || !bReplaced)
			continue;
		StoreQuery length(Prepared(eReplayLength));
		length.Int(1, nScoreId);
		if (!length.Row())
			return false;
		nFreed += length.ColumnInt(0);
	}
	*pChange = (bKeeps ? nReplayBytes : 0) - nFreed;
	return true;
}
