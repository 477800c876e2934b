#pragma once
// Binds and steps one prepared statement of a store's database, and resets it when it goes out of
// scope. Shared by the files the store's operations are split into.
#include "server/ServerStore.h"
#include "server/StoreDatabase.h"

#include <cstdint>
#include <string>

class StoreQuery
{
public:
	explicit StoreQuery(StoreStatement* pStatement) : p(pStatement) {}
	~StoreQuery()
	{
		if (p)
			p->Reset();
	}
	StoreQuery(const StoreQuery&) = delete;
	StoreQuery& operator=(const StoreQuery&) = delete;

	StoreQuery& Int(int nIndex, int64_t n)
	{
		if (p)
			p->BindInt(nIndex, n);
		return *this;
	}
	// A zero-length blob is still bytes, never NULL.
	StoreQuery& Blob(int nIndex, const void* pData, size_t nLength)
	{
		if (p)
			p->BindBlob(nIndex, nLength ? pData : "", nLength);
		return *this;
	}
	StoreQuery& Blob(int nIndex, const std::string& s) { return Blob(nIndex, s.data(), s.size()); }
	StoreQuery& Text(int nIndex, const std::string& s)
	{
		if (p)
			p->BindText(nIndex, s);
		return *this;
	}
	bool Row() { return p && (eLast = p->Step()) == StoreStep::Row; }
	bool Run() { return p && (eLast = p->Step()) == StoreStep::Done; }
	// After Row returned false: true when the rows ended, false on an error.
	bool Done() const { return eLast == StoreStep::Done; }
	int64_t ColumnInt(int n) const { return p->ColumnInt(n); }
	bool ColumnIsNull(int n) const { return p->ColumnIsNull(n); }
	std::string ColumnBytes(int n) const { return p->ColumnBytes(n); }

private:
	StoreStatement* p;
	StoreStep eLast = StoreStep::Done;
};

// The board statements take the table as ?1 to ?3 and the span of posts as ?4 and ?5; the period
// and rank-bucket statements take the period's start as ?4 (0 for all time) and the period as ?5.
inline bool StoreKey_IsAllTime(const StoreBoardKey& key)
{
	return key.ePeriod == eStorePeriod_AllTime && key.nFrom <= 0 && key.nTo == INT64_MAX;
}

inline void StoreKey_BindBoard(StoreQuery& query, const StoreBoardKey& key)
{
	query.Blob(1, key.sLeaderboard).Int(2, key.nLevelId).Int(3, key.nMode).Int(4, key.nFrom).Int(5, key.nTo);
}

inline void StoreKey_BindPeriod(StoreQuery& query, const StoreBoardKey& key)
{
	query.Blob(1, key.sLeaderboard).Int(2, key.nLevelId).Int(3, key.nMode).Int(4, key.nFrom).Int(5, key.ePeriod);
}

inline void StoreKey_BindBuckets(StoreQuery& query, const StoreBoardKey& key)
{
	const bool bPeriod = key.ePeriod != eStorePeriod_AllTime;
	query.Blob(1, key.sLeaderboard).Int(2, key.nLevelId).Int(3, key.nMode).Int(4, bPeriod ? key.nFrom : 0)
		.Int(5, bPeriod ? key.ePeriod : 0);
}

inline void StoreQuery_ReadSocialUser(const StoreQuery& query, StoreSocialUser* pOut)
{
	pOut->nId = query.ColumnInt(0);
	pOut->sIdentity = query.ColumnBytes(1);
	pOut->sName = query.ColumnBytes(2);
	pOut->nLinkedUserId = query.ColumnInt(3);
}

inline int32_t StoreClampI32(int64_t n)
{
	return static_cast<int32_t>(n < INT32_MIN ? INT32_MIN : n > INT32_MAX ? INT32_MAX : n);
}
