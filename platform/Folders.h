#pragma once

#include <string>

// The phone's standard places, stood in for by ordinary folders:
//   documents  $XDG_DATA_HOME/zembra  (default ~/.local/share/zembra): save files and downloads
//   caches     $XDG_CACHE_HOME/zembra (default ~/.cache/zembra)
//   config     $XDG_CONFIG_HOME/zembra (default ~/.config/zembra): settings the player edits
//   bundle     the folder holding "res/": next to the executable (the build tree) or the
//              installed data folder <prefix>/share/zembra
// They are chosen once at start-up (or injected by tests) and read everywhere else. The documents,
// caches and config folders are created, private to the user, the first time they are asked for.

// Chooses the folders from the environment and the executable's place. Called once at start-up;
// the getters call it themselves when nothing was chosen yet.
void Folders_InitialiseFromEnvironment();

// Injects the three folders (tests, tools). Null or empty leaves that folder unknown, so that
// lookups in it fail. The config folder is left unknown too until Folders_SetConfig names it.
void Folders_Set(const char* szDocuments, const char* szCaches, const char* szBundle);
void Folders_SetConfig(const char* szConfig);

// Forgets every choice; the next getter chooses again from the environment.
void Folders_Reset();

// Full folder paths without a trailing slash; "" when the folder is unknown or cannot be created.
const char* Folders_GetDocuments();
const char* Folders_GetCaches();
const char* Folders_GetConfig();
const char* Folders_GetBundle();

// Why the documents folder cannot take the game's files ("" when it can): the folder and the
// system's reason, for the one line that tells the player nothing will be saved.
std::string Folders_DocumentsProblem();

// The application's identifier, used as a folder name inside the caches folder.
const char* Folders_GetBundleIdentifier();

// True when something (file or folder) exists at the path.
bool Folders_Exists(const char* szPath);

// True when a regular file exists at the path.
bool Folders_IsFile(const char* szPath);

// Creates the folder and any missing parents with the given mode; true when it exists afterwards.
bool Folders_CreateAll(const char* szPath, unsigned int nMode);
