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
	if (nHour != nLoginHour)
	{
		loggedInThisHour.clear();
		nLoginHour = nHour;
	}
	if (logins.size() < k_nMaxLoginNotes && loggedInThisHour.insert(nUserId).second)
		logins.emplace_back(nUserId, nNow);
}

bool AccountLedger::HasLogins()
{
	std::lock_guard<std::mutex> lock(mutex);
	return !logins.empty();
}

void AccountLedger::WriteLogins(ServerStore& store)
{
	std::vector<std::pair<int64_t, int64_t>> noted;
	{
		std::lock_guard<std::mutex> lock(mutex);
		noted.swap(logins);
	}
	if (noted.empty())
		return;
	ServerStore::Write write(store);
	for (const auto& [nUserId, nTime] : noted)
		store.NoteSeen(nUserId, nTime);
	write.Commit();
}

bool AccountLedger::MayMakeAccount(const std::string& sAddress, const ServerLimits& limits, int64_t nNow)
{
	std::lock_guard<std::mutex> lock(mutex);
	// Forgets the minutes gone by, for every address: the map holds no address that made nothing lately.
	for (auto it = made.begin(); it != made.end();)
	{
		std::vector<int64_t>& times = it->second;
		times.erase(std::remove_if(times.begin(), times.end(), [nNow](int64_t n) { return n <= nNow - 60 || n > nNow; }),
			times.end());
		it = times.empty() ? made.erase(it) : std::next(it);
	}
	const auto it = made.find(ClientAddress_Key(sAddress));
	return it == made.end() || static_cast<int>(it->second.size()) < limits.nAccountsPerMinute;
}

void AccountLedger::NoteAccountMade(const std::string& sAddress, int64_t nNow)
{
	std::lock_guard<std::mutex> lock(mutex);
	made[ClientAddress_Key(sAddress)].push_back(nNow);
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
