/*
 * Finds and creates the data folder, and reads, checks and writes the small "key = value" files in
 * it. Loading keys first classifies the existing file and makes new keys only when there is none,
 * writing them through a temporary file that is synced and renamed. Folder creation and file
 * writing share one table of system calls, held in s_pFileCalls, which tests can replace. The
 * client file is composed here as text, and its server line is later parsed to recover the port.
 */
#include "server/ServerConfig.h"
#include "server/ServerRandom.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace
{
const char k_szKeyIdAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
const char k_szBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string Trim(const std::string& s)
{
	// Carriage return is in the set because std::getline removes only the newline, so a file with
	// CRLF line ends still gives clean values.
	const size_t nStart = s.find_first_not_of(" \t\r");
	if (nStart == std::string::npos)
		return std::string();
	const size_t nEnd = s.find_last_not_of(" \t\r");
	return s.substr(nStart, nEnd - nStart + 1);
}

// An empty string passes, so callers check the length as well.
bool AllOf(const std::string& s, const char* szAlphabet)
{
	return s.find_first_not_of(szAlphabet) == std::string::npos;
}

// The folder to sync after a change to sPath: "/a/b" gives "/a", "/b" gives "/", and a bare "b"
// gives ".".
std::string FolderOf(const std::string& sPath)
{
	const size_t nSlash = sPath.rfind('/');
	if (nSlash == std::string::npos)
		return ".";
	return nSlash == 0 ? "/" : sPath.substr(0, nSlash);
}

// open is variadic and mode_t and ssize_t are platform types, so these wrappers give the calls the
// plain signatures ServerFileCalls needs.
int SystemOpen(const char* szPath, int nFlags, unsigned int nMode)
{
	return open(szPath, nFlags, static_cast<mode_t>(nMode));
}

long SystemWrite(int nFd, const void* pData, size_t nBytes)
{
	return static_cast<long>(write(nFd, pData, nBytes));
}

int SystemMkdir(const char* szPath, unsigned int nMode)
{
	return mkdir(szPath, static_cast<mode_t>(nMode));
}

const ServerFileCalls k_systemFileCalls{SystemOpen, SystemWrite, fsync, close, rename, SystemMkdir};
const ServerFileCalls* s_pFileCalls = &k_systemFileCalls;

bool SyncFolder(const std::string& sFolder)
{
	const ServerFileCalls& calls = *s_pFileCalls;
	const int nFolderFd = calls.pfnOpen(sFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
	if (nFolderFd < 0)
		return false;
	const bool bSynced = calls.pfnFsync(nFolderFd) == 0;
	// Closing may overwrite errno, so the fsync's error is kept and put back for the caller to
	// report.
	const int nError = errno;
	if (calls.pfnClose(nFolderFd) != 0 || !bSynced)
	{
		if (!bSynced)
			errno = nError;
		return false;
	}
	return true;
}
}

std::string ServerConfig_DefaultDataFolder()
{
	// Only absolute values count: a relative XDG_DATA_HOME is passed over and HOME is tried next.
	const char* szXdg = std::getenv("XDG_DATA_HOME");
	if (szXdg && szXdg[0] == '/')
		return std::string(szXdg) + "/zembra-server";
	const char* szHome = std::getenv("HOME");
	if (szHome && szHome[0] == '/')
		return std::string(szHome) + "/.local/share/zembra-server";
	return std::string();
}

bool ServerConfig_MakePrivateFolder(const std::string& sPath)
{
	if (sPath.empty())
		return false;
	// Makes each level from the top, as mkdir makes only one. The search starts at 1 to skip the
	// root slash: "/a/b" makes "/a", then finds no further slash, and substr with npos gives the
	// whole path for the last round.
	for (size_t nSlash = sPath.find('/', 1); ; nSlash = sPath.find('/', nSlash + 1))
	{
		bool bMade = false;
		if (!ServerConfig_MakeFolder(sPath.substr(0, nSlash), &bMade))
			return false;
		if (nSlash == std::string::npos)
			break;
	}
	// MakeFolder also accepts a plain file of that name, since mkdir reports EEXIST for it too, so
	// the type is checked here. The chmod narrows a folder that was already there; existing
	// parents keep their modes.
	struct stat info;
	return stat(sPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && chmod(sPath.c_str(), 0700) == 0;
}

bool ServerConfig_MakeFolder(const std::string& sPath, bool* pMade)
{
	*pMade = false;
	if (s_pFileCalls->pfnMkdir(sPath.c_str(), 0700) != 0)
		return errno == EEXIST;
	*pMade = true;
	return SyncFolder(FolderOf(sPath));
}

// Only the pointer is kept, so the table must outlive its use.
void ServerConfig_SetFileCallsForTests(const ServerFileCalls* pCalls)
{
	s_pFileCalls = pCalls ? pCalls : &k_systemFileCalls;
}

// False can also come from the last folder sync, when the new content is already in place under
// sPath.
bool ServerConfig_WritePrivateFile(const std::string& sPath, const std::string& sContent)
{
	const ServerFileCalls& calls = *s_pFileCalls;
	const std::string sTemp = sPath + ".tmp";
	// A temporary file left by an interrupted run would make the O_EXCL open fail.
	unlink(sTemp.c_str());
	const int nFd = calls.pfnOpen(sTemp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
	if (nFd < 0)
		return false;
	// The mode given to open is cut by the umask; this sets exactly 0600.
	bool bOk = fchmod(nFd, 0600) == 0;
	size_t nDone = 0;
	// A write may take only part of the data: if 100 of 300 bytes go out, the next round starts at
	// byte 100. An interrupted call is simply repeated.
	while (bOk && nDone < sContent.size())
	{
		const long nWritten = calls.pfnWrite(nFd, sContent.data() + nDone, sContent.size() - nDone);
		if (nWritten > 0)
			nDone += static_cast<size_t>(nWritten);
		else if (nWritten == 0 || errno != EINTR)
			bOk = false;
	}
	// The content reaches the disk before its name does: a rename the disk keeps without the data
	// behind it would leave an empty or partial file where the old whole one was.
	bOk = bOk && calls.pfnFsync(nFd) == 0;
	// The close stands before bOk in the condition so that it runs even after an earlier failure;
	// the other way round would leak the descriptor.
	bOk = calls.pfnClose(nFd) == 0 && bOk;
	if (bOk)
		bOk = calls.pfnRename(sTemp.c_str(), sPath.c_str()) == 0;
	if (!bOk)
	{
		unlink(sTemp.c_str());
		return false;
	}
	// The new name is only an entry in the folder until the folder itself is synced.
	return SyncFolder(FolderOf(sPath));
}

bool ServerConfig_ReadLines(const std::string& sPath, ServerConfigLines* pLines)
{
	pLines->clear();
	std::ifstream file(sPath);
	if (!file)
		return false;
	std::string sLine;
	while (std::getline(file, sLine))
	{
		const std::string sTrimmed = Trim(sLine);
		if (sTrimmed.empty() || sTrimmed[0] == '#')
			continue;
		// Splits at the first "=", so a value may contain more of them. A "#" later in the line
		// belongs to the value.
		const size_t nEquals = sTrimmed.find('=');
		if (nEquals == std::string::npos)
		{
			// Drops the lines already read, so a caller never works with half a file.
			pLines->clear();
			return false;
		}
		pLines->emplace_back(Trim(sTrimmed.substr(0, nEquals)), Trim(sTrimmed.substr(nEquals + 1)));
	}
	return true;
}

// The first of several equal keys wins. The pointer leads into lines and lasts only while that
// vector is unchanged.
const std::string* ServerConfig_Find(const ServerConfigLines& lines, const std::string& sKey)
{
	for (const auto& line : lines)
	{
		if (line.first == sKey)
			return &line.second;
	}
	return nullptr;
}

bool ServerConfig_MakeKeys(ServerKeys* pKeys)
{
	// Lengths and alphabets must agree with ServerConfig_AreKeysValid, or the file written now
	// would be refused at the next start.
	return ServerRandom_FromAlphabet(k_szKeyIdAlphabet, 20, &pKeys->sStorageKeyId) &&
		ServerRandom_FromAlphabet(k_szBase64Alphabet, 40, &pKeys->sStorageSecret) &&
		ServerRandom_Hex(16, &pKeys->sSocialSecret);
}

bool ServerConfig_AreKeysValid(const ServerKeys& keys)
{
	return keys.sStorageKeyId.size() == 20 && AllOf(keys.sStorageKeyId, k_szKeyIdAlphabet) &&
		keys.sStorageSecret.size() == 40 && AllOf(keys.sStorageSecret, k_szBase64Alphabet) &&
		keys.sSocialSecret.size() == 32 && AllOf(keys.sSocialSecret, "0123456789abcdef");
}

ServerKeysRead ServerConfig_ReadKeys(const std::string& sDataFolder, ServerKeys* pKeys, std::string* pError)
{
	const std::string sPath = sDataFolder + "/keys.conf";
	struct stat info;
	if (stat(sPath.c_str(), &info) != 0)
	{
		if (errno == ENOENT)
			return ServerKeysRead::Missing;
		*pError = "cannot reach " + sPath + ": " + std::strerror(errno);
		return ServerKeysRead::Unreadable;
	}
	// Keys this user may not read are no damaged keys: new ones would part every client from the
	// server, so the advice to make them is kept for a file that says nothing usable.
	const int nFd = open(sPath.c_str(), O_RDONLY | O_CLOEXEC);
	if (nFd < 0)
	{
		*pError = "cannot read " + sPath + ": " + std::strerror(errno);
		return ServerKeysRead::Unreadable;
	}
	// The open only tested access and kept errno for the message; the reading below uses its own
	// stream.
	close(nFd);
	ServerConfigLines lines;
	ServerKeys keys;
	if (ServerConfig_ReadLines(sPath, &lines))
	{
		const std::string* psKeyId = ServerConfig_Find(lines, "storage_key_id");
		const std::string* psSecret = ServerConfig_Find(lines, "storage_secret");
		const std::string* psSocial = ServerConfig_Find(lines, "social_secret");
		keys.sStorageKeyId = psKeyId ? *psKeyId : "";
		keys.sStorageSecret = psSecret ? *psSecret : "";
		keys.sSocialSecret = psSocial ? *psSocial : "";
	}
	// A file that could not be parsed leaves the keys empty, so it ends here too, as does one with
	// a missing key.
	if (!ServerConfig_AreKeysValid(keys))
	{
		*pError = sPath + " holds no keys of zembra-server";
		return ServerKeysRead::NotOurs;
	}
	// Whoever could read them could sign downloads and register identities as this server: they
	// are not used until they are private again.
	if ((info.st_mode & 077) != 0)
	{
		char szMode[8];
		std::snprintf(szMode, sizeof szMode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
		*pError = sPath + " can be read by others (mode " + szMode + "); make it private first: chmod 600 " + sPath;
		return ServerKeysRead::Exposed;
	}
	*pKeys = keys;
	return ServerKeysRead::Read;
}

bool ServerConfig_LoadOrMakeKeys(const std::string& sDataFolder, ServerKeys* pKeys)
{
	std::string sError;
	switch (ServerConfig_ReadKeys(sDataFolder, pKeys, &sError))
	{
	case ServerKeysRead::Read:
		return true;
	case ServerKeysRead::NotOurs:
		std::fprintf(stderr, "zembra-server: keys.conf is damaged; move it away to make new keys\n");
		return false;
	case ServerKeysRead::Unreadable:
	case ServerKeysRead::Exposed:
		std::fprintf(stderr, "zembra-server: %s\n", sError.c_str());
		return false;
	case ServerKeysRead::Missing:
		break;
	}
	// Only Missing gets here. The keys stay local until they are on disk, so the caller never
	// receives keys the next start would not find.
	ServerKeys keys;
	if (!ServerConfig_MakeKeys(&keys))
		return false;
	const std::string sContent = "# The local server's storage key pair and social secret. Keep this file private.\n"
		"storage_key_id = " + keys.sStorageKeyId + "\n"
		"storage_secret = " + keys.sStorageSecret + "\n"
		"social_secret = " + keys.sSocialSecret + "\n";
	if (!ServerConfig_WritePrivateFile(sDataFolder + "/keys.conf", sContent))
		return false;
	*pKeys = keys;
	return true;
}

int ServerConfig_ReadClientConfPort(const std::string& sDataFolder)
{
	static const std::string k_sPrefix = "https://127.0.0.1:";
	ServerConfigLines lines;
	const std::string* psServer = nullptr;
	if (!ServerConfig_ReadLines(sDataFolder + "/client.conf", &lines) || !(psServer = ServerConfig_Find(lines, "server")) ||
		psServer->compare(0, k_sPrefix.size(), k_sPrefix) != 0)
		return 0;
	const std::string sPort = psServer->substr(k_sPrefix.size());
	// At most five digits reach std::stoi, so it cannot throw: "8443" gives 8443, while "99999"
	// parses but is out of range and gives 0.
	if (sPort.empty() || sPort.size() > 5 || sPort.find_first_not_of("0123456789") != std::string::npos)
		return 0;
	const int nPort = std::stoi(sPort);
	return nPort <= 65535 ? nPort : 0;
}

std::string ServerConfig_ClientConf(int nPort, const std::string& sCaPath, const ServerKeys& keys)
{
	std::ostringstream out;
	// Must keep the form of k_sPrefix in ServerConfig_ReadClientConfPort, or the port could not be
	// read back.
	const std::string sBase = "https://127.0.0.1:" + std::to_string(nPort);
	out << "# Written by zembra-server --init: name this file in online.conf with \"use = <path>\".\n"
		<< "server = " << sBase << "\n"
		<< "server_ca = " << sCaPath << "\n"
		<< "storage = " << sBase << "/storage\n"
		<< "storage_key_id = " << keys.sStorageKeyId << "\n"
		<< "storage_secret = " << keys.sStorageSecret << "\n"
		<< "social_secret = " << keys.sSocialSecret << "\n";
	return out.str();
}
