#include "online/EmbeddedServer.h"

#include "online/VlServer.h"
#include "platform/Folders.h"
#include "platform/MainQueue.h"
#include "server/InProcessTransport.h"
#include "server/ServerCore.h"
#include "server/ServerStore.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace
{
InProcessTransport s_transport;
ServerKeys s_keys;
bool s_bInstalled = false;

// Adds <data>/seed.txt on the main thread before the worker opens the store, then sets the file
// aside so a restart does not add the same content again.
void ApplySeedFile(const std::string& sDataFolder, const ServerCoreSetup& setup)
{
	const std::string sSeed = sDataFolder + "/seed.txt";
	std::ifstream file(sSeed, std::ios::binary);
	if (!file)
		return;
	std::ostringstream text;
	text << file.rdbuf();
	ServerCore core;
	std::string sError;
	if (!core.Initialise(setup))
		return;
	if (!core.Seed(text.str(), &sError))
		std::fprintf(stderr, "zembra: seed.txt stops at a line it cannot add; the lines before it were added\n");
	core.Finalise();
	std::rename(sSeed.c_str(), (sSeed + ".done").c_str());
}

// Beside the game's own data folder ($XDG_DATA_HOME/zembra), so a run with folders of its own
// (tests, a second player) gets a server of its own too.
std::string DefaultDataFolder()
{
	const std::string sDocuments = Folders_GetDocuments();
	const size_t nSlash = sDocuments.find_last_of('/');
	if (nSlash == std::string::npos || nSlash == 0)
		return ServerConfig_DefaultDataFolder();
	return sDocuments.substr(0, nSlash) + "/zembra-server";
}

// The daemon refuses keys others may read and leaves them for its operator to judge; this folder
// and its keys are the game's own, which no operator tends (a backup copied back, another
// machine's modes): they are made private again, as the folder is, rather than leave the player
// without a server and every account on it out of reach.
bool MakeKeysPrivate(const std::string& sDataFolder)
{
	ServerKeys keys;
	std::string sError;
	if (ServerConfig_ReadKeys(sDataFolder, &keys, &sError) != ServerKeysRead::Exposed)
		return true;
	const std::string sPath = sDataFolder + "/keys.conf";
	if (chmod(sPath.c_str(), 0600) != 0)
	{
		std::fprintf(stderr, "zembra: %s\n", sError.c_str());
		return false;
	}
	std::fprintf(stderr, "zembra: %s could be read by others; it is private again\n", sPath.c_str());
	return true;
}
}

bool EmbeddedServer_ConfigureSqlite()
{
	return ServerStore::ConfigureSqlite();
}

bool EmbeddedServer_Install(const std::string& sDataFolderIn)
{
	EmbeddedServer_Uninstall();
	const std::string sDataFolder = sDataFolderIn.empty() ? DefaultDataFolder() : sDataFolderIn;
	errno = 0;
	if (sDataFolder.empty() || !ServerConfig_MakePrivateFolder(sDataFolder) || !MakeKeysPrivate(sDataFolder) ||
		!ServerConfig_LoadOrMakeKeys(sDataFolder, &s_keys))
	{
		const int nError = errno != 0 ? errno : ENOTDIR;
		std::fprintf(stderr,
			"zembra: the embedded server cannot prepare its data folder %s (%s); playing offline, and nothing "
			"online will be kept\n",
			sDataFolder.empty() ? "(no home folder)" : sDataFolder.c_str(), std::strerror(nError));
		return false;
	}
	ServerCoreSetup setup;
	setup.sStorePath = sDataFolder + "/zembra.sqlite";
	setup.keys = s_keys;
	setup.storageRoots.push_back(sDataFolder + "/storage");
	const std::string sBundle = Folders_GetBundle();
	if (!sBundle.empty())
		setup.storageRoots.push_back(sBundle + "/res/storage");
	ApplySeedFile(sDataFolder, setup);
	if (!s_transport.InitialiseThreaded(setup, MainQueue_Post))
		return false;
	VlServer_SetBaseAddress("local://game");
	VlServer_SetTransport(&s_transport);
	s_bInstalled = true;
	return true;
}

void EmbeddedServer_Uninstall()
{
	if (VlServer_GetTransport() == &s_transport)
		VlServer_SetTransport(nullptr);
	s_transport.Finalise();
	s_bInstalled = false;
}

bool EmbeddedServer_IsInstalled()
{
	return s_bInstalled;
}

const ServerKeys& EmbeddedServer_GetKeys()
{
	return s_keys;
}
