#include "server/DataFolder.h"
#include "server/ServerConfig.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace
{
const char* const k_szLockName = "zembra.lock";
const char* const k_szKeysName = "keys.conf";

std::string ModeText(mode_t nMode)
{
	char szMode[8];
	std::snprintf(szMode, sizeof szMode, "%04o", static_cast<unsigned>(nMode & 07777));
	return szMode;
}

bool HasEntries(const std::string& sPath, bool* pHasKeys)
{
	DIR* pDir = opendir(sPath.c_str());
	if (!pDir)
		return true;
	bool bEntries = false;
	*pHasKeys = false;
	while (const dirent* pEntry = readdir(pDir))
	{
		if (std::strcmp(pEntry->d_name, ".") == 0 || std::strcmp(pEntry->d_name, "..") == 0)
			continue;
		bEntries = true;
		if (std::strcmp(pEntry->d_name, k_szKeysName) == 0)
			*pHasKeys = true;
	}
	closedir(pDir);
	return bEntries;
}

// The missing folders of sPath, parents first, each made 0700.
bool MakeMissing(const std::string& sPath, std::string* pReport)
{
	for (size_t nSlash = sPath.find('/', 1); ; nSlash = sPath.find('/', nSlash + 1))
	{
		const std::string sPart = sPath.substr(0, nSlash);
		bool bMade = false;
		if (ServerConfig_MakeFolder(sPart, &bMade))
		{
			if (bMade)
				*pReport += "made " + sPart + " (mode 0700)\n";
		}
		else
		{
			*pReport = "cannot make " + sPart + ": " + std::strerror(errno);
			return false;
		}
		if (nSlash == std::string::npos)
			return true;
	}
}
}

bool DataFolder_PrepareForInit(const std::string& sPath, std::string* pReport)
{
	pReport->clear();
	if (sPath.empty())
	{
		*pReport = "no data folder named";
		return false;
	}
	struct stat info;
	if (lstat(sPath.c_str(), &info) != 0)
		return errno == ENOENT && MakeMissing(sPath, pReport);
	if (!S_ISDIR(info.st_mode))
	{
		*pReport = sPath + " is not a folder" + (S_ISLNK(info.st_mode) ? " but a link; name the folder itself" : "");
		return false;
	}
	if (info.st_uid != geteuid())
	{
		*pReport = sPath + " belongs to another user (uid " + std::to_string(info.st_uid) + "); name a folder of your own";
		return false;
	}
	bool bHasKeys = false;
	if (HasEntries(sPath, &bHasKeys) && !bHasKeys)
	{
		*pReport = sPath + " has files in it and was not made by zembra-server --init; name a new or empty folder";
		return false;
	}
	if ((info.st_mode & 07777) != 0700)
	{
		if (chmod(sPath.c_str(), 0700) != 0)
		{
			*pReport = "cannot set the mode of " + sPath + ": " + std::strerror(errno);
			return false;
		}
		*pReport += "set the mode of " + sPath + " from " + ModeText(info.st_mode) + " to 0700\n";
	}
	return true;
}

int DataFolder_Lock(const std::string& sPath, std::string* pError)
{
	const std::string sLock = sPath + "/" + k_szLockName;
	const int nFd = open(sLock.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
	if (nFd < 0)
	{
		*pError = "cannot open " + sLock + ": " + std::strerror(errno);
		return -1;
	}
	if (flock(nFd, LOCK_EX | LOCK_NB) != 0)
	{
		const bool bHeld = errno == EWOULDBLOCK;
		char szPid[32] = "";
		const ssize_t nRead = pread(nFd, szPid, sizeof szPid - 1, 0);
		szPid[nRead > 0 ? nRead : 0] = '\0';
		szPid[std::strcspn(szPid, "\n")] = '\0';
		*pError = bHeld ? "another zembra-server" + (szPid[0] ? " (process " + std::string(szPid) + ")" : std::string()) +
				" is using " + sPath + "; stop it first"
			: "cannot lock " + sLock + ": " + std::strerror(errno);
		close(nFd);
		return -1;
	}
	// Only for the operator's eyes: the lock itself is the flock, which ends with the process.
	const std::string sPid = std::to_string(getpid()) + "\n";
	if (ftruncate(nFd, 0) != 0 || pwrite(nFd, sPid.data(), sPid.size(), 0) != static_cast<ssize_t>(sPid.size()))
		std::fprintf(stderr, "zembra-server: cannot note the process in %s\n", sLock.c_str());
	return nFd;
}

void DataFolder_Unlock(int nFd)
{
	if (nFd >= 0)
		close(nFd);
}
