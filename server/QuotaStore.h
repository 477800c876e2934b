#pragma once
// The store's size and the reclaim that makes room in it: what the limits on one account's share
// and on the whole store weigh.
#include <cstdint>

// What making room took: the accounts whose replays were emptied, and the replay bytes they held.
struct StoreReclaimed
{
	int nAccounts = 0;
	int64_t nBytes = 0;
	int64_t nLatestSeen = 0;   // the most recent last login among them
};

class QuotaStore
{
public:
	virtual ~QuotaStore() = default;

	// The bytes the store takes on disk, its log included; inside a group of writes, as its first
	// reply found them.
	virtual int64_t SizeBytes() = 0;
	// Empties the replays of accounts last seen before nUnseenSince that hold no place among the first
	// nPlaces of any table of all time that others post on too, longest unseen first, until the
	// store has shrunk to nTargetBytes or every such account was emptied; the accounts are read
	// nMaxAccounts at a time.
	virtual bool Reclaim(int64_t nUnseenSince, int nPlaces, int64_t nTargetBytes, int nMaxAccounts,
		StoreReclaimed* pOut) = 0;
};
