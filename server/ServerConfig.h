#pragma once
// The server's data folder and its private files: keys.conf (the storage key pair and the social
// secret, made at first start) and client.conf (what a game needs to reach this server), both
// 0600 in a 0700 folder. Files are "key = value" lines with "#" comments.
#include <string>
#include <utility>
#include <vector>

struct ServerKeys
{
	std::string sStorageKeyId;    // 20 upper-case letters and digits
	std::string sStorageSecret;   // 40 characters of the Base64 alphabet
	std::string sSocialSecret;    // 32 lower-case hex characters
};

using ServerConfigLines = std::vector<std::pair<std::string, std::string>>;

// $XDG_DATA_HOME/zembra-server, or ~/.local/share/zembra-server; "" when neither is known.
std::string ServerConfig_DefaultDataFolder();

// Makes the folder (and its parents) and sets it to 0700. False when it cannot.
bool ServerConfig_MakePrivateFolder(const std::string& sPath);

// Makes one folder, mode 0700, and syncs the folder that holds it: a new folder is only an entry
// in its parent until the parent itself is synced, and a power cut could take it with everything
// written into it since. True with *pMade false when it was there already; false, errno set, when
// it cannot be made or its parent cannot be synced.
bool ServerConfig_MakeFolder(const std::string& sPath, bool* pMade);

// Writes the whole file under a temporary name with mode 0600, syncs it, renames it into place and
// syncs its folder: true only once both the new content and its name would survive a power cut.
// On a failure before the rename the old file is left as it was and the temporary one removed.
bool ServerConfig_WritePrivateFile(const std::string& sPath, const std::string& sContent);

// The system calls a private file's write goes through. A test puts its own in to see their order
// (a power cut keeps only what was synced before it) and to fail any one of them.
struct ServerFileCalls
{
	int (*pfnOpen)(const char* szPath, int nFlags, unsigned int nMode);
	long (*pfnWrite)(int nFd, const void* pData, size_t nBytes);
	int (*pfnFsync)(int nFd);
	int (*pfnClose)(int nFd);
	int (*pfnRename)(const char* szFrom, const char* szTo);
	int (*pfnMkdir)(const char* szPath, unsigned int nMode);
};
// Null puts the system's own back.
void ServerConfig_SetFileCallsForTests(const ServerFileCalls* pCalls);

// Reads "key = value" lines (spaces around both trimmed, blank lines and "#" lines skipped).
// False when the file cannot be read or a line has no "=".
bool ServerConfig_ReadLines(const std::string& sPath, ServerConfigLines* pLines);
const std::string* ServerConfig_Find(const ServerConfigLines& lines, const std::string& sKey);

bool ServerConfig_MakeKeys(ServerKeys* pKeys);
bool ServerConfig_AreKeysValid(const ServerKeys& keys);

// Reads <data>/keys.conf: Read, or Missing when there is none; Unreadable, NotOurs (no valid keys
// in it) and Exposed (group or others may read it) with the reason, naming the file, in *pError.
enum class ServerKeysRead { Read, Missing, Unreadable, NotOurs, Exposed };
ServerKeysRead ServerConfig_ReadKeys(const std::string& sDataFolder, ServerKeys* pKeys, std::string* pError);

// Reads <data>/keys.conf, or makes new keys and writes it when there is none. A file that is
// there but damaged, or that others may read, is left alone and refused (saying so): replacing it
// would cut off every configured game, and keys others could read are no secret.
bool ServerConfig_LoadOrMakeKeys(const std::string& sDataFolder, ServerKeys* pKeys);

// The port <data>/client.conf names in its server address: the port the daemon keeps across
// restarts. 0 when the file, its line or a port in range is missing.
int ServerConfig_ReadClientConfPort(const std::string& sDataFolder);

// The client's view of this server: its address, CA file, storage address and keys.
std::string ServerConfig_ClientConf(int nPort, const std::string& sCaPath, const ServerKeys& keys);
