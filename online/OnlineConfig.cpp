/*
 * Turns settings text into an OnlineConfig and puts that configuration to work. Reading parses the
 * main file first and then, over the same record, the file its "use" line names, so the second
 * file's lines win. Installing begins by uninstalling, keeps a copy in s_installed, configures the
 * game service and then branches on the server mode: the embedded server brings its own storage
 * keys, a remote one gets the curl transport. Install and uninstall share that transport and its
 * started flag, which keep start and stop paired.
 */
#include "online/OnlineConfig.h"

#include "online/EmbeddedServer.h"
#include "online/StorageDownloads.h"
#include "online/VlServer.h"
#include "platform/CurlTransport.h"
#include "platform/Folders.h"
#include "platform/GameService.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <strings.h>
#include <sys/stat.h>

namespace
{
CurlTransport s_curlTransport;
OnlineConfig s_installed;
bool s_bCurlInitialised = false;
// The embedded server answers its storage under its own address.
const char* const k_szEmbeddedStorage = "local://storage";

// The result is a view into the caller's text, so it lives no longer than that text. '\r' goes
// only at the back, which makes files with "\r\n" line ends read like the others.
std::string_view Trim(std::string_view s)
{
	while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
	{
		s.remove_prefix(1);
	}
	while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
	{
		s.remove_suffix(1);
	}
	return s;
}

bool StartsWithNoCase(std::string_view s, std::string_view sPrefix)
{
	// The size must exceed the prefix, so a bare scheme without a host does not match. The
	// comparison is bounded by the prefix because a view need not end in a zero byte.
	return s.size() > sPrefix.size() && strncasecmp(s.data(), sPrefix.data(), sPrefix.size()) == 0;
}

void ReadServer(std::string_view sValue, OnlineConfig* pConfig)
{
	// Cleared for every value, so a later "server = embedded" or "off" leaves no address behind
	// from an earlier line.
	pConfig->sServerBase.clear();
	if (sValue == "embedded")
	{
		pConfig->eServer = OnlineServerMode::Embedded;
		return;
	}
	while (!sValue.empty() && sValue.back() == '/')
	{
		sValue.remove_suffix(1);
	}
	if (StartsWithNoCase(sValue, "https://"))
	{
		pConfig->eServer = OnlineServerMode::Remote;
		pConfig->sServerBase = sValue;
	}
	else if (StartsWithNoCase(sValue, "local://"))
	{
		pConfig->eServer = OnlineServerMode::Embedded;
		pConfig->sServerBase = sValue;
	}
	else
	{
		if (sValue != "off")
		{
			std::fprintf(stderr, "online.conf: server must be off, embedded or an https address; off it is\n");
		}
		pConfig->eServer = OnlineServerMode::Off;
	}
}
// The whole of a file, or false with the system's reason.
bool ReadWholeFile(const std::string& sPath, std::string* psText, std::string* psReason)
{
	FILE* pFile = std::fopen(sPath.c_str(), "rb");
	if (!pFile)
	{
		*psReason = std::strerror(errno);
		return false;
	}
	char buffer[4096];
	size_t nRead = 0;
	while ((nRead = std::fread(buffer, 1, sizeof(buffer), pFile)) > 0)
		psText->append(buffer, nRead);
	// fread gives 0 both at the end of the file and on an error; only ferror tells them apart. The
	// reason is taken before fclose, which may change errno.
	const bool bFailed = std::ferror(pFile) != 0;
	if (bFailed)
		*psReason = std::strerror(errno);
	std::fclose(pFile);
	return !bFailed;
}
}   // namespace

void OnlineConfig_Parse(std::string_view sText, OnlineConfig* pConfig)
{
	while (!sText.empty())
	{
		size_t nEnd = sText.find('\n');
		if (nEnd == std::string_view::npos)
		{
			nEnd = sText.size();
		}
		std::string_view sLine = Trim(sText.substr(0, nEnd));
		// The newline goes with its line, but a last line may have none: "a\nb" first loses 2
		// characters, then the remaining 1, which ends the loop.
		sText.remove_prefix(nEnd < sText.size() ? nEnd + 1 : nEnd);
		if (sLine.empty() || sLine.front() == '#')
		{
			continue;
		}
		// Only the first '=' splits the line, so a value may hold more of them: "storage_secret =
		// ab=" gives "ab=".
		const size_t nEquals = sLine.find('=');
		if (nEquals == std::string_view::npos)
		{
			continue;
		}
		const std::string_view sKey = Trim(sLine.substr(0, nEquals));
		const std::string_view sValue = Trim(sLine.substr(nEquals + 1));
		if (sKey == "server")
		{
			ReadServer(sValue, pConfig);
		}
		else if (sKey == "server_ca")
		{
			pConfig->sServerCa = sValue;
		}
		else if (sKey == "storage")
		{
			pConfig->sStorage = sValue;
		}
		else if (sKey == "storage_key_id")
		{
			pConfig->sStorageKeyId = sValue;
		}
		else if (sKey == "storage_secret")
		{
			pConfig->sStorageSecret = sValue;
		}
		else if (sKey == "use")
		{
			pConfig->sUse = sValue;
		}
		else if (sKey == "cloud_file")
		{
			pConfig->sCloudFile = sValue;
		}
		else if (sKey == "cloud_account")
		{
			pConfig->sCloudAccount = sValue;
		}
		else if (sKey == "gameservice_player")
		{
			pConfig->sGameServicePlayer = sValue;
		}
		else if (sKey == "gameservice_signin")
		{
			pConfig->sGameServiceSignIn = sValue;
		}
		else if (sKey == "video_player_api")
		{
			pConfig->sVideoPlayerApi = sValue;
		}
		else if (sKey == "social_identity")
		{
			pConfig->sSocialIdentity = sValue;
		}
		else if (sKey == "social_secret")
		{
			pConfig->sSocialSecret = sValue;
		}
	}
}

bool OnlineConfig_Read(const char* szPath, OnlineConfig* pConfig)
{
	std::ifstream file(szPath, std::ios::binary);
	if (!file)
	{
		return false;
	}
	struct stat info;
	// Tests the permission bits of group and others: 0640 brings the message, 0600 does not.
	if (stat(szPath, &info) == 0 && (info.st_mode & 0077) != 0)
	{
		std::fprintf(stderr, "online.conf: others may read it; make it private with chmod 600\n");
	}
	std::ostringstream text;
	text << file.rdbuf();
	// A path left in the caller's record must not be followed when this file has no "use" line.
	pConfig->sUse.clear();
	OnlineConfig_Parse(text.str(), pConfig);
	// Kept aside because parsing the second file may overwrite sUse; putting it back at the end
	// leaves the path that was really followed.
	const std::string sUse = pConfig->sUse;
	if (!sUse.empty())
	{
		std::string sUsedText;
		std::string sReason;
		if (!ReadWholeFile(sUse, &sUsedText, &sReason))
		{
			// The server this file names is the one the player chose: playing on the embedded one
			// instead would make an account there and leave the chosen server's progress behind.
			std::fprintf(stderr, "online.conf: cannot read %s, named by \"use\" (%s); playing offline until it can be read\n",
				sUse.c_str(), sReason.c_str());
			pConfig->eServer = OnlineServerMode::Off;
			pConfig->sServerBase.clear();
		}
		else
		{
			OnlineConfig_Parse(sUsedText, pConfig);
		}
	}
	pConfig->sUse = sUse;
	return true;
}

std::string OnlineConfig_DefaultPath()
{
	const std::string sFolder = Folders_GetConfig();
	return sFolder.empty() ? std::string() : sFolder + "/online.conf";
}

void OnlineConfig_Install(const OnlineConfig& config)
{
	// Has to come before the copy, since uninstalling resets s_installed to the defaults.
	OnlineConfig_Uninstall();
	s_installed = config;
	GameServiceConfig service;
	service.sPlayer = config.sGameServicePlayer;
	if (!GameService_ParseSignIn(config.sGameServiceSignIn.c_str(), &service.eSignIn))
		std::fprintf(stderr, "online.conf: gameservice_signin must be auto, ask or off; auto it is\n");
	const std::string sDocuments = Folders_GetDocuments();
	if (!sDocuments.empty())
		service.sFolder = sDocuments + "/gameservice";
	GameService_Configure(service);
	if (config.eServer == OnlineServerMode::Embedded)
	{
		if (EmbeddedServer_Install())
		{
			const ServerKeys& keys = EmbeddedServer_GetKeys();
			VlServer_SetStorage({k_szEmbeddedStorage, keys.sStorageKeyId, keys.sStorageSecret});
			// A secret from the settings wins; the embedded server's own fills in only when none
			// was given.
			if (s_installed.sSocialSecret.empty())
				s_installed.sSocialSecret = keys.sSocialSecret;
		}
		return;
	}
	if (config.eServer != OnlineServerMode::Remote)
	{
		return;
	}
	if (!s_bCurlInitialised)
	{
		s_bCurlInitialised = s_curlTransport.Initialise();
		if (!s_bCurlInitialised)
		{
			std::fprintf(stderr, "online: the network transport could not start\n");
			return;
		}
	}
	s_curlTransport.SetCaFile(HttpKind::GameServer, config.sServerCa);
	s_curlTransport.SetCaFile(HttpKind::Storage, config.sServerCa);
	s_curlTransport.SetCaFile(HttpKind::Pack, config.sServerCa);
	// With one of the three absent the storage stays empty, as the uninstall above left it, and
	// downloads fail at once.
	if (!config.sStorage.empty() && !config.sStorageKeyId.empty() && !config.sStorageSecret.empty())
	{
		VlServer_SetStorage({config.sStorage, config.sStorageKeyId, config.sStorageSecret});
	}
	VlServer_SetBaseAddress(config.sServerBase);
	VlServer_SetTransport(&s_curlTransport);
}

const OnlineConfig& OnlineConfig_GetInstalled()
{
	// The reference follows the next install or uninstall; copy what must outlast them.
	return s_installed;
}

void OnlineConfig_Uninstall()
{
	s_installed = OnlineConfig();
	VlServer_SetStorage(StorageCredentials());
	EmbeddedServer_Uninstall();
	// Another transport set in the meantime stays. This one is taken from the client before it is
	// finalised, so the client does not keep a stopped transport.
	if (VlServer_GetTransport() == &s_curlTransport)
	{
		VlServer_SetTransport(nullptr);
	}
	if (s_bCurlInitialised)
	{
		s_curlTransport.Finalise();
		s_bCurlInitialised = false;
	}
}
