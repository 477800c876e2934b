#pragma once
// Whether the store has room for new rows: its size against its cap and its disk against the
// reserve, with the replays of long-unseen accounts reclaimed before anything is refused.
#include "server/AccountLedger.h"
#include "server/ServerLimits.h"
#include "server/StoreOperations.h"

#include <atomic>
#include <cstdint>
#include <string>

// The top places of a board, whose replays the reclaim never takes.
constexpr int k_nStoreRoomBoardPlaces = 10;

// False when the store has reached its size or its disk its reserve: new rows are refused well
// before a full disk could fail a write. Accounts past their first day may fill the store to its
// size; everything else (bNewcomer: new accounts and identities, the rows of accounts in their
// first day, and the reports that take no credential) stops at seven eighths of it. sStoreFolder
// is "" for a store in memory; bFull is what the log last said.
bool StoreRoom_HasRoom(StoreOperations& store, const ServerLimits& limits, const std::string& sStoreFolder,
	std::atomic<bool>& bFull, AccountLedger& ledger, int64_t nNow, bool bNewcomer);
