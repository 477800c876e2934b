#pragma once
// What the core keeps of accounts between requests, in memory: the accounts each address made in
// the last minute, the logins not yet written, and when a full store may next look for room.
#include "server/ServerLimits.h"
#include "server/StoreOperations.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

class AccountLedger
{
public:
	// An account that proved itself has logged in: noted once an hour, and written with the next
	// writes. An account long unseen may lose its replays to a full store.
	void NoteLogin(int64_t nUserId, int64_t nNow);
	// True when logins wait to be written.
	bool HasLogins();
	// Writes the logins noted so far, in one write of their own (or as one reply of the group open).
	void WriteLogins(StoreOperations& store);

	// True when the client's address (as ClientAddress_Of tells it) has made fewer accounts and
	// identities than its share in the last minute; counted by ClientAddress_Key.
	// Counted in the store, so that daemons sharing one database count them together.
	static bool MayMakeAccount(StoreOperations& store, const std::string& sAddress, const ServerLimits& limits, int64_t nNow);
	static void NoteAccountMade(StoreOperations& store, const std::string& sAddress, int64_t nNow);

	// A store found full with nothing more to reclaim looks again from then; false while it waits.
	bool MayReclaim(int64_t nNow);
	void PauseReclaim(int64_t nUntil);

	std::atomic<bool> bTight{false};   // the log last said newcomers' rows are answered busy

private:
	std::mutex mutex;
	std::vector<std::pair<int64_t, int64_t>> logins;    // account and time, not yet written
	std::unordered_set<int64_t> loggedInThisHour;       // noted already in the hour nLoginHour
	int64_t nLoginHour = -1;
	int64_t nNextReclaim = 0;
};
