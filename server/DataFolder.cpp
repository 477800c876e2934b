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
	// A keys.conf is what an earlier --init leaves: one that is not, or that others may read, is
	// refused before anything in the folder changes.
	ServerKeys keys;
	std::string sKeysError;
	const ServerKeysRead eKeys = bHasKeys ? ServerConfig_ReadKeys(sPath, &keys, &sKeysError) : ServerKeysRead::Missing;
	if (eKeys == ServerKeysRead::NotOurs)
	{
		*pReport = sPath + " holds a keys.conf that zembra-server did not write; name a new or empty folder";
		return false;
	}
	if (eKeys != ServerKeysRead::Read && eKeys != ServerKeysRead::Missing)
	{
		*pReport = sKeysError;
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

namespace
{
// The process the last holder noted in the lock file, as " (process N)", or "".
std::string NotedHolder(const std::string& sLock)
{
	const int nFd = open(sLock.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
	char szPid[32] = "";
	const ssize_t nRead = nFd >= 0 ? pread(nFd, szPid, sizeof szPid - 1, 0) : -1;
	if (nFd >= 0)
		close(nFd);
	szPid[nRead > 0 ? nRead : 0] = '\0';
	szPid[std::strcspn(szPid, "\n")] = '\0';
	return szPid[0] ? " (process " + std::string(szPid) + ")" : std::string();
}

// True when another process holds the lock file's own lock, as a server of before held it.
bool LockFileHeld(const std::string& sLock)
{
	const int nFd = open(sLock.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
	if (nFd < 0)
		return false;
	const bool bHeld = flock(nFd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
	close(nFd);
	return bHeld;
}
}

// The lock is the folder's own, which nothing can delete or replace under a running server (the
// folder cannot go while the store is in it): a lock on a file in it ended for every later comer
// as soon as somebody deleted the file, and a second server then shared the store. The lock file
// only tells the operator which process holds the folder.
int DataFolder_Lock(const std::string& sPath, std::string* pError)
{
	const std::string sLock = sPath + "/" + k_szLockName;
	const int nFd = open(sPath.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
	if (nFd < 0)
	{
		*pError = "cannot open " + sPath + ": " + std::strerror(errno);
		return -1;
	}
	const bool bLocked = flock(nFd, LOCK_EX | LOCK_NB) == 0;
	const int nError = errno;
	if (!bLocked || LockFileHeld(sLock))
	{
		*pError = !bLocked && nError != EWOULDBLOCK ? "cannot lock " + sPath + ": " + std::strerror(nError)
			: "another zembra-server" + NotedHolder(sLock) + " is using " + sPath + "; stop it first";
		close(nFd);
		return -1;
	}
	// Only for the operator's eyes.
	const std::string sPid = std::to_string(getpid()) + "\n";
	const int nNote = open(sLock.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
	if (nNote < 0 || write(nNote, sPid.data(), sPid.size()) != static_cast<ssize_t>(sPid.size()))
		std::fprintf(stderr, "zembra-server: cannot note the process in %s\n", sLock.c_str());
	if (nNote >= 0)
		close(nNote);
	return nFd;
}

void DataFolder_Unlock(int nFd)
{
	if (nFd >= 0)
		close(nFd);
}
