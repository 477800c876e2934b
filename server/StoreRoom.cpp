#include "server/StoreRoom.h"

#include "server/ServerDates.h"

#include <algorithm>
#include <cstdio>

namespace
{
// A full store looks at this many accounts for replays to reclaim at a time, and after a look that
// left it full waits this long before the next (every refused write would otherwise look again).
const int k_nReclaimAccounts = 2000;
const int64_t k_nReclaimPauseSeconds = 60;

// Empties the replays of accounts long unseen that hold no place on a board, longest unseen first,
// until the store is a sixteenth of its size below nLimit; says in the log what it took. The logins
// noted in memory are written first: an account that logged in a moment ago is no unseen one. The
// size the store has then; a look that leaves it at nLimit is not tried again for a while.
int64_t MakeRoom(StoreOperations& store, const ServerLimits& limits, AccountLedger& ledger, int64_t nNow,
	int64_t nLimit)
{
	if (!ledger.MayReclaim(nNow))
		return store.SizeBytes();
	ledger.WriteLogins(store);
	const int64_t nTarget = nLimit - std::max<int64_t>(limits.nStoreMaxBytes / 16, 1 << 20);
	const int64_t nUnseenSince = nNow - static_cast<int64_t>(limits.nReclaimAfterDays) * 86400;
	StoreReclaimed reclaimed;
	const bool bReclaimed = store.Reclaim(nUnseenSince, k_nStoreRoomBoardPlaces, nTarget, k_nReclaimAccounts, &reclaimed);
	const int64_t nSize = store.SizeBytes();
	if (reclaimed.nAccounts > 0)
		std::fprintf(stderr, "zembra-server: the store was full: emptied the replays of accounts unseen since %s that hold "
			"no place on a board (%d of them, %lld MiB); it holds %lld MiB now\n",
			ServerDates_Format(reclaimed.nLatestSeen, false).substr(0, 10).c_str(), reclaimed.nAccounts,
			static_cast<long long>(reclaimed.nBytes >> 20), static_cast<long long>(nSize >> 20));
	if (!bReclaimed || nSize >= nLimit)
		ledger.PauseReclaim(nNow + k_nReclaimPauseSeconds);
	return nSize;
}
}

// False when the store has reached its size or its disk its reserve: new rows are refused well
// before a full disk could fail a write. Accounts past their first day may fill the store to its
// size; everything else (new accounts and identities, the rows of accounts in their first day, and
// the reports that take no credential) stops at seven eighths of it, so that a crowd of new
// accounts never refuses the players who have played. Before refusing, the store reclaims the
// replays of accounts long unseen. The log says when the store starts answering "busy", to
// newcomers and to everyone, and when it stops, once each: the operator learns why writes are
// refused, and no client can fill the log by being refused.
bool StoreRoom_HasRoom(StoreOperations& store, const ServerLimits& limits, const std::string& sStoreFolder, std::atomic<bool>& bFull,
	AccountLedger& ledger, int64_t nNow, bool bNewcomer)
{
	const int64_t nFree = sStoreFolder.empty() ? -1 : ServerLimits_FreeDiskBytes(sStoreFolder);
	const int64_t nTight = limits.nStoreMaxBytes / 8 * 7;
	const int64_t nLimit = bNewcomer ? nTight : limits.nStoreMaxBytes;
	int64_t nSize = store.SizeBytes();
	if (nSize >= nLimit)
		nSize = MakeRoom(store, limits, ledger, nNow, nLimit);
	const bool bStoreCap = nSize >= limits.nStoreMaxBytes;
	const bool bDiskReserve = nFree >= 0 && nFree < limits.nDiskReserveBytes;
	const bool bRoom = !bStoreCap && !bDiskReserve;
	const bool bTight = nSize >= nTight;
	const long long nMiB = 1 << 20;
	if (ledger.bTight.exchange(bTight) != bTight)
	{
		if (bTight)
			std::fprintf(stderr, "zembra-server: the store holds %lld MiB, seven eighths of its store_max_mib of %lld: new "
				"accounts, accounts in their first day and reports without an account are answered busy\n",
				static_cast<long long>(nSize) / nMiB, static_cast<long long>(limits.nStoreMaxBytes) / nMiB);
		else
			std::fprintf(stderr, "zembra-server: the store has room for new accounts again\n");
	}
	if (bFull.exchange(!bRoom) != !bRoom)
	{
		if (bStoreCap)
			std::fprintf(stderr, "zembra-server: the store holds %lld MiB, its store_max_mib is %lld: new rows are answered busy\n",
				static_cast<long long>(nSize) / nMiB, static_cast<long long>(limits.nStoreMaxBytes) / nMiB);
		else if (bDiskReserve)
			std::fprintf(stderr, "zembra-server: the store's disk has %lld MiB free, its disk_reserve_mib is %lld: new rows are answered busy\n",
				static_cast<long long>(nFree) / nMiB, static_cast<long long>(limits.nDiskReserveBytes) / nMiB);
		else
			std::fprintf(stderr, "zembra-server: the store has room again: new rows are kept\n");
	}
	return !bDiskReserve && nSize < nLimit;
}
