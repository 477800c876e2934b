/*
 * Gathers logins in memory under a mutex until WriteLogins hands them to the store, and tells
 * whether an address may make another account or a full store may be searched again. The account
 * counts live in the store alone, so the two functions for them take no lock.
 */
#include "server/AccountLedger.h"

#include "server/ClientAddress.h"

#include <algorithm>
#include <iterator>

namespace
{
// Logins waiting to be written are dropped past this many (they are noted again the next hour).
const size_t k_nMaxLoginNotes = 1 << 16;
}

void AccountLedger::NoteLogin(int64_t nUserId, int64_t nNow)
{
	std::lock_guard<std::mutex> lock(mutex);
	const int64_t nHour = nNow / 3600;
	// A time of 7199 falls in hour 1 and 7200 in hour 2, where the set starts empty.
	if (nHour != nLoginHour)
	{
		loggedInThisHour.clear();
		nLoginHour = nHour;
	}
	// The size is tested first, so a login dropped here is not marked as noted.
	if (logins.size() < k_nMaxLoginNotes && loggedInThisHour.insert(nUserId).second)
		logins.emplace_back(nUserId, nNow);
}

bool AccountLedger::HasLogins()
{
	std::lock_guard<std::mutex> lock(mutex);
	return !logins.empty();
}

void AccountLedger::WriteLogins(StoreOperations& store)
{
	std::vector<std::pair<int64_t, int64_t>> noted;
	{
		std::lock_guard<std::mutex> lock(mutex);
		// Swapped out under the lock, so that NoteLogin need not wait for the store.
		noted.swap(logins);
	}
	if (noted.empty())
		return;
	StoreOperations::Write write(store);
	for (const auto& [nUserId, nTime] : noted)
		store.NoteSeen(nUserId, nTime);
	write.Commit();
}

// Counted in the store, so that daemons sharing a database count an address's accounts together.
bool AccountLedger::MayMakeAccount(StoreOperations& store, const std::string& sAddress, const ServerLimits& limits, int64_t nNow)
{
	return store.CountAccountsMadeFrom(ClientAddress_Key(sAddress), nNow - 60, nNow) < limits.nAccountsPerMinute;
}

void AccountLedger::NoteAccountMade(StoreOperations& store, const std::string& sAddress, int64_t nNow)
{
	store.NoteAccountMadeFrom(ClientAddress_Key(sAddress), nNow, nNow - 3600);
}

bool AccountLedger::MayReclaim(int64_t nNow)
{
	std::lock_guard<std::mutex> lock(mutex);
	return nNow >= nNextReclaim;
}

void AccountLedger::PauseReclaim(int64_t nUntil)
{
	std::lock_guard<std::mutex> lock(mutex);
	nNextReclaim = nUntil;
}
