#pragma once
// The game's own server inside the game: its store and keys in $XDG_DATA_HOME/zembra-server/,
// its core on a worker thread behind the in-process transport, under the server client at
// "local://game". The storage keys stay in memory for the game's own signed downloads.
#include "server/ServerConfig.h"

#include <string>

// Makes the process-wide SQLite settings the server's store is tuned for (ServerStore::
// ConfigureSqlite). The program's start-up calls it before anything opens SQLite (the cloud store
// does too); false when SQLite had started already.
bool EmbeddedServer_ConfigureSqlite();

// Starts the worker and installs the transport; sDataFolder "" means zembra-server beside the
// game's data folder ($XDG_DATA_HOME/zembra-server for a player). False
// (and the client left without a transport) when the folder or its keys cannot be made. Operator
// content in <data>/seed.txt is added once, and the file is renamed seed.txt.done.
bool EmbeddedServer_Install(const std::string& sDataFolder = std::string());

// Takes the transport away from the client, stops the worker and joins it.
void EmbeddedServer_Uninstall();

bool EmbeddedServer_IsInstalled();

// The storage key pair and social secret of the running embedded server.
const ServerKeys& EmbeddedServer_GetKeys();
