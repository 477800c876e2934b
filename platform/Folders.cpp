/*
 * Picks the folders for saves, caches, settings and bundled resources, and creates the writable
 * ones when they are first asked for. The choice sits in one state guarded by a mutex:
 * ChooseLocked fills it from the environment and the executable's path unless a choice was already
 * made or injected. The getters return pointers into that state, which hold until the folder is
 * chosen or set anew. Helpers ending in Locked expect the caller to hold the mutex, which cannot
 * be taken twice by one thread.
 */
#include "platform/Folders.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr unsigned int k_nPrivateFolderMode = 0700;
constexpr int k_nBundleSearchLevels = 4;   // build/test/tests/<folder>/program reaches build/test

struct FolderState
{
	bool bChosen = false;
	std::string sDocuments;
	std::string sCaches;
	std::string sBundle;
	std::string sConfig;
	bool bDocumentsReady = false;
	bool bCachesReady = false;
	bool bConfigReady = false;
};

// The path functions are also used on the background queue that unpacks content packs.
std::mutex s_mutex;
FolderState s_folders;

// A variable counts only when it holds an absolute path; otherwise HOME is used, and without an
// absolute HOME the result is "". HOME=/home/player gives /home/player/.local/share/zembra for the
// documents.
std::string EnvironmentFolder(const char* szVariable, const char* szHomeRelative)
{
	const char* szValue = std::getenv(szVariable);
	if (szValue != nullptr && szValue[0] == '/')
	{
		return std::string(szValue) + "/zembra";
	}
	const char* szHome = std::getenv("HOME");
	if (szHome == nullptr || szHome[0] != '/')
	{
		return std::string();
	}
	return std::string(szHome) + "/" + szHomeRelative + "/zembra";
}

// A path directly under the root counts as having no parent: "/usr" gives "", which ends the climb
// in FindBundle.
std::string ParentOf(const std::string& sPath)
{
	const size_t nSlash = sPath.find_last_of('/');
	if (nSlash == std::string::npos || nSlash == 0)
	{
		return std::string();
	}
	return sPath.substr(0, nSlash);
}

bool IsFolder(const std::string& sPath)
{
	struct stat info;
	return stat(sPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string FindBundle()
{
	char szExe[4096];
	// readlink writes no terminating zero, so one byte is kept free for it.
	const ssize_t nLength = readlink("/proc/self/exe", szExe, sizeof(szExe) - 1);
	if (nLength <= 0)
	{
		return std::string();
	}
	szExe[nLength] = '\0';
	const std::string sExeFolder = ParentOf(szExe);
	std::string sFolder = sExeFolder;
	// Tries the executable's own folder and up to four above it: for /b/test/tests/unit/prog that
	// is /b/test/tests/unit, /b/test/tests, then /b/test.
	for (int i = 0; i <= k_nBundleSearchLevels && !sFolder.empty(); i++)
	{
		if (IsFolder(sFolder + "/res"))
		{
			return sFolder;
		}
		sFolder = ParentOf(sFolder);
	}
	// An executable in /usr/bin looks in /usr/share/zembra.
	const std::string sInstalled = ParentOf(sExeFolder) + "/share/zembra";
	if (IsFolder(sInstalled + "/res"))
	{
		return sInstalled;
	}
	return std::string();
}

void ChooseLocked()
{
	if (s_folders.bChosen)
	{
		return;
	}
	s_folders = FolderState();
	s_folders.bChosen = true;
	s_folders.sDocuments = EnvironmentFolder("XDG_DATA_HOME", ".local/share");
	s_folders.sCaches = EnvironmentFolder("XDG_CACHE_HOME", ".cache");
	s_folders.sConfig = EnvironmentFolder("XDG_CONFIG_HOME", ".config");
	s_folders.sBundle = FindBundle();
}

// A folder that could not be created is not marked ready, so the next call tries again; once it is
// ready, the disk is left alone.
const char* ReadyFolderLocked(std::string& sFolder, bool& bReady)
{
	ChooseLocked();
	if (!bReady && !sFolder.empty())
	{
		bReady = Folders_CreateAll(sFolder.c_str(), k_nPrivateFolderMode);
		if (!bReady)
		{
			return "";
		}
	}
	return sFolder.c_str();
}
}   // namespace

void Folders_InitialiseFromEnvironment()
{
	std::lock_guard<std::mutex> lock(s_mutex);
	s_folders.bChosen = false;
	ChooseLocked();
}

void Folders_Set(const char* szDocuments, const char* szCaches, const char* szBundle)
{
	std::lock_guard<std::mutex> lock(s_mutex);
	s_folders = FolderState();
	s_folders.bChosen = true;
	s_folders.sDocuments = szDocuments != nullptr ? szDocuments : "";
	s_folders.sCaches = szCaches != nullptr ? szCaches : "";
	s_folders.sBundle = szBundle != nullptr ? szBundle : "";
}

void Folders_Reset()
{
	std::lock_guard<std::mutex> lock(s_mutex);
	s_folders = FolderState();
}

const char* Folders_GetDocuments()
{
	std::lock_guard<std::mutex> lock(s_mutex);
	return ReadyFolderLocked(s_folders.sDocuments, s_folders.bDocumentsReady);
}

const char* Folders_GetCaches()
{
	std::lock_guard<std::mutex> lock(s_mutex);
	return ReadyFolderLocked(s_folders.sCaches, s_folders.bCachesReady);
}

const char* Folders_GetConfig()
{
	std::lock_guard<std::mutex> lock(s_mutex);
	return ReadyFolderLocked(s_folders.sConfig, s_folders.bConfigReady);
}

void Folders_SetConfig(const char* szConfig)
{
	std::lock_guard<std::mutex> lock(s_mutex);
	// The choice has to exist first, or the next getter would make it and overwrite the folder set
	// here.
	ChooseLocked();
	s_folders.sConfig = szConfig != nullptr ? szConfig : "";
	s_folders.bConfigReady = false;
}

const char* Folders_GetBundle()
{
	std::lock_guard<std::mutex> lock(s_mutex);
	ChooseLocked();
	return s_folders.sBundle.c_str();
}

std::string Folders_DocumentsProblem()
{
	std::lock_guard<std::mutex> lock(s_mutex);
	ChooseLocked();
	const std::string sFolder = s_folders.sDocuments;
	if (sFolder.empty())
		return "no data folder (neither XDG_DATA_HOME nor HOME is set)";
	// Cleared so that an error left by an earlier call is not reported as the reason.
	errno = 0;
	if (!Folders_CreateAll(sFolder.c_str(), k_nPrivateFolderMode))
		return sFolder + " (" + strerror(errno != 0 ? errno : ENOTDIR) + ")";
	// A folder that already existed passes the step above even if the user may not write in it.
	if (access(sFolder.c_str(), W_OK) != 0)
		return sFolder + " (" + strerror(errno) + ")";
	return std::string();
}

const char* Folders_GetBundleIdentifier()
{
	return "net.zembra.game";
}

bool Folders_Exists(const char* szPath)
{
	struct stat info;
	return szPath != nullptr && stat(szPath, &info) == 0;
}

bool Folders_IsFile(const char* szPath)
{
	struct stat info;
	return szPath != nullptr && stat(szPath, &info) == 0 && S_ISREG(info.st_mode);
}

bool Folders_CreateAll(const char* szPath, unsigned int nMode)
{
	if (szPath == nullptr || szPath[0] == '\0')
	{
		return false;
	}
	const std::string sPath = szPath;
	// Starting at 1 passes over a leading slash: "/a/b" makes "/a", then, with no slash left,
	// "/a/b" itself.
	for (size_t nSlash = sPath.find('/', 1); ; nSlash = sPath.find('/', nSlash + 1))
	{
		const std::string sPart = sPath.substr(0, nSlash);
		if (!sPart.empty() && mkdir(sPart.c_str(), nMode) != 0 && errno != EEXIST)
		{
			return false;
		}
		if (nSlash == std::string::npos)
		{
			break;
		}
	}
	// mkdir also gives EEXIST for a plain file, so this check decides.
	return IsFolder(sPath);
}
