#pragma once
// What one account may write and how large the store may grow. Past a rate limit a write is
// answered 429, past the store's size or the disk's reserve 503 ("busy"): both take the game's
// ordinary failed path, and reads go on being served. Accounts cost nothing to make, so making them
// is limited too, and an account in its first day holds little: a crowd of new accounts cannot fill
// the store for the players who have played.
#include <cstdint>
#include <string>

struct ServerLimits
{
	int nPostsPerMinute = 12;                    // high-score posts per account
	int nChallengesPerHour = 30;                 // challenges sent per account
	int64_t nStoreMaxBytes = 1024LL << 20;       // the store file and its log
	int64_t nDiskReserveBytes = 256LL << 20;     // free space left on the store's disk
	int nAccountsPerMinute = 6;                  // new accounts and social identities per client address
	int64_t nNewAccountBytes = 1024LL << 10;     // the replays an account holds in its first day, and gains each day after
	int64_t nAccountMaxBytes = 64LL << 20;       // the most replays any account holds
	int nReclaimAfterDays = 60;                  // an account unseen this long may lose its replays to a full store
};

// Reads the optional "limits.conf" of the data folder ("posts_per_minute", "challenges_per_hour",
// "store_max_mib", "disk_reserve_mib", "accounts_per_minute", "new_account_kib",
// "account_max_mib", "reclaim_after_days"); what it does not name keeps its default. True when
// there is no file; false (with the bad line's key in *pError) when a value is not a whole number
// in range.
bool ServerLimits_Load(const std::string& sDataFolder, ServerLimits* pLimits, std::string* pError);

// The free bytes on the disk that holds sPath, or -1 when it cannot be told.
int64_t ServerLimits_FreeDiskBytes(const std::string& sPath);
