/*
 * Applies an operator's key and value lines over limits the caller has already filled in, and
 * measures a disk's free space. Each value passes one digit and range check before it is scaled to
 * its field's unit. The first bad line ends the load, with the lines before it already applied.
 */
#include "server/ServerLimits.h"

#include "server/ServerConfig.h"

#include <sys/statvfs.h>
#include <unistd.h>

namespace
{
bool ParseCount(const std::string& s, int64_t nMax, int64_t* pValue)
{
	// Twelve digits at most keep stoll from overflowing and throwing; the digit test also refuses
	// signs, spaces and fractions.
	if (s.empty() || s.size() > 12 || s.find_first_not_of("0123456789") != std::string::npos)
		return false;
	const int64_t n = std::stoll(s);
	if (n < 1 || n > nMax)
		return false;
	*pValue = n;
	return true;
}
}

bool ServerLimits_Load(const std::string& sDataFolder, ServerLimits* pLimits, std::string* pError)
{
	const std::string sPath = sDataFolder + "/limits.conf";
	if (access(sPath.c_str(), F_OK) != 0)
		return true;
	ServerConfigLines lines;
	if (!ServerConfig_ReadLines(sPath, &lines))
	{
		*pError = "limits.conf";
		return false;
	}
	for (const auto& [sKey, sValue] : lines)
	{
		int64_t n = 0;
		bool bOk = false;
		// An unknown key matches no branch and leaves bOk false, so it is refused like a bad
		// value. Sizes are shifted as 64-bit numbers: store_max_mib 2048 becomes 2147483648 bytes.
		if (sKey == "posts_per_minute" && (bOk = ParseCount(sValue, 100000, &n)))
			pLimits->nPostsPerMinute = static_cast<int>(n);
		else if (sKey == "challenges_per_hour" && (bOk = ParseCount(sValue, 100000, &n)))
			pLimits->nChallengesPerHour = static_cast<int>(n);
		else if (sKey == "store_max_mib" && (bOk = ParseCount(sValue, 1LL << 24, &n)))
			pLimits->nStoreMaxBytes = n << 20;
		else if (sKey == "disk_reserve_mib" && (bOk = ParseCount(sValue, 1LL << 24, &n)))
			pLimits->nDiskReserveBytes = n << 20;
		else if (sKey == "accounts_per_minute" && (bOk = ParseCount(sValue, 100000, &n)))
			pLimits->nAccountsPerMinute = static_cast<int>(n);
		else if (sKey == "new_account_kib" && (bOk = ParseCount(sValue, 1LL << 30, &n)))
			pLimits->nNewAccountBytes = n << 10;
		else if (sKey == "account_max_mib" && (bOk = ParseCount(sValue, 1LL << 24, &n)))
			pLimits->nAccountMaxBytes = n << 20;
		else if (sKey == "reclaim_after_days" && (bOk = ParseCount(sValue, 100000, &n)))
			pLimits->nReclaimAfterDays = static_cast<int>(n);
		if (!bOk)
		{
			*pError = sKey;
			return false;
		}
	}
	return true;
}

int64_t ServerLimits_FreeDiskBytes(const std::string& sPath)
{
	struct statvfs info;
	if (statvfs(sPath.c_str(), &info) != 0)
		return -1;
	// Blocks open to unprivileged processes, widened before the multiplication.
	return static_cast<int64_t>(info.f_bavail) * static_cast<int64_t>(info.f_frsize);
}
