#pragma once

#include <string>
#include <string_view>

// The player's online settings: $XDG_CONFIG_HOME/zembra/online.conf, lines "key = value" and
// "#" comments. Keys read here:
//   server     off | embedded (the default) | an https base address (no trailing slash) | a
//              local:// address
//   server_ca  path of a PEM file that replaces the system's certificates for that server
//   storage, storage_key_id, storage_secret
//              the content storage's https address (no trailing slash) and the key pair the
//              game signs its downloads with; the embedded server hands over its own
//   use        path of another file of the same lines (a local server's client.conf), read after
//              this one; a "use" inside it is not followed
//   cloud_file, cloud_account
//              the cloud store's shared file (default: keyvalue.db in the documents folder's
//              "cloud" folder) and the cloud account signed in on it; no account (the default):
//              signed out, no cloud at all
//   gameservice_player, gameservice_signin
//              the game service's local player (default "local") and how it signs in: auto (the
//              default), ask (a yes/no box naming the player) or off (no game service)
//   social_identity, social_secret
//              who logs into the stand-in social network (default: the system's user name) and
//              the server's local social secret it logs in with; the embedded server hands over
//              its own
//   video_player_api
//              the address of the video player's script that the in-game video page loads
//              (empty by default)
// Any other server value counts as off; unknown keys are left to whoever reads them.
enum class OnlineServerMode
{
	Off,
	Embedded,   // the game's own server, inside the game
	Remote,     // an HTTPS server
};

struct OnlineConfig
{
	OnlineServerMode eServer = OnlineServerMode::Embedded;
	std::string sServerBase;   // for Remote and local:// addresses
	std::string sServerCa;
	std::string sStorage;
	std::string sStorageKeyId;
	std::string sStorageSecret;
	std::string sUse;
	std::string sCloudFile;
	std::string sCloudAccount;
	std::string sGameServicePlayer = "local";
	std::string sGameServiceSignIn = "auto";
	std::string sVideoPlayerApi;
	std::string sSocialIdentity;
	std::string sSocialSecret;
};

// Fills *pConfig from the text; the lines it does not know leave it as it was.
void OnlineConfig_Parse(std::string_view sText, OnlineConfig* pConfig);

// Reads the file; false (defaults kept) when there is none. A file others may read is still
// read, with a console line asking for mode 0600.
bool OnlineConfig_Read(const char* szPath, OnlineConfig* pConfig);

// The file's place in the config folder ("" when the folder is unknown).
std::string OnlineConfig_DefaultPath();

// Puts the configured transport under the server client: a remote server gets the network
// transport, embedded the game's own server on its worker thread; off leaves the client without
// one, so every request fails at once. OnlineConfig_Uninstall takes it away again (and stops
// and joins the embedded server's worker).
// Installing also hands the game service its player, sign-in and folder, and keeps the
// configuration for the rest of the game to read (OnlineConfig_GetInstalled: the defaults until
// one was installed, and again after the uninstall).
void OnlineConfig_Install(const OnlineConfig& config);
void OnlineConfig_Uninstall();
const OnlineConfig& OnlineConfig_GetInstalled();
