#pragma once

#include <string>
#include <vector>

// The player's pictures folder, the one place the in-game picture chooser looks: the desktop's
// XDG_PICTURES_DIR (from $XDG_CONFIG_HOME/user-dirs.dirs, default ~/.config/user-dirs.dirs),
// else $HOME/Pictures.

// The chooser lists at most this many pictures.
constexpr int k_nPictureFolderMostEntries = 1000;
// A relative path longer than this is left out: "pictures:" and the path must fit 127 bytes.
constexpr int k_nPictureFolderLongestPath = 118;

// The folder for these values of HOME and XDG_CONFIG_HOME (either may be null): the quoted
// XDG_PICTURES_DIR of user-dirs.dirs, where only $HOME is expanded and the result must be
// absolute, else $HOME/Pictures; "" without an absolute HOME.
std::string PictureFolder_Find(const char* szHome, const char* szConfigHome);

// The folder the game uses: the injected one, else found from the environment at each call.
// The pointer stays valid until the next call.
const char* PictureFolder_GetPath();
// Injects the folder (tests); null goes back to the environment.
void PictureFolder_Set(const char* szPath);

// True when the folder exists and is a folder.
bool PictureFolder_Exists(const char* szFolder);

// The pictures of the folder: regular files ending in ".png", ".jpg" or ".jpeg" (any case) in it
// and in its direct subfolders, as paths relative to it ("a.png", "holiday/b.jpg"). Hidden names
// are skipped, and so is a path longer than k_nPictureFolderLongestPath. Sorted case-insensitively,
// at most k_nPictureFolderMostEntries. Returns the count.
int PictureFolder_Scan(const char* szFolder, std::vector<std::string>& paths);
