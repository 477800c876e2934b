/*
 * Finds the player's pictures folder and lists the pictures in it. PictureFolder_Find reads the
 * desktop's user-dirs.dirs line by line and falls back to a fixed folder under the home;
 * PictureFolder_GetPath calls it unless a path was injected. PictureFolder_Scan runs ScanOne on
 * the folder, which also collects the subfolders' names, then once on each of those, and finally
 * sorts and cuts the joined list.
 */
#include "platform/PictureFolder.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace
{

std::string s_sInjected;
bool s_bInjected = false;
// Holds the last path found, so that the pointer PictureFolder_GetPath returns outlives the call.
std::string s_sFound;

// The quoted value of a user-dirs.dirs line: backslash escapes the next character, $HOME is
// replaced. False for an unquoted or unended value.
bool ReadQuotedValue(const std::string& sValue, const std::string& sHome, std::string& sOut)
{
	if (sValue.empty() || sValue[0] != '"')
		return false;
	sOut.clear();
	for (size_t n = 1; n < sValue.size(); ++n)
	{
		const char c = sValue[n];
		if (c == '"')
			return true;
		if (c == '\\' && n + 1 < sValue.size())
		{
			sOut += sValue[++n];
			continue;
		}
		if (c == '$' && sValue.compare(n, 5, "$HOME") == 0)
		{
			sOut += sHome;
			// Four here and one from the loop step pass the five characters of $HOME: in
			// "$HOME/Pictures" with its quotes, n goes from 1 to 5, then to 6, the slash.
			n += 4;
			continue;
		}
		sOut += c;
	}
	return false;
}

bool HasPictureExtension(const char* szName)
{
	const char* szDot = strrchr(szName, '.');
	return szDot != nullptr && (strcasecmp(szDot, ".png") == 0 || strcasecmp(szDot, ".jpg") == 0 || strcasecmp(szDot, ".jpeg") == 0);
}

enum class EntryKind
{
	eOther,
	eFile,
	eFolder,
};

// Links are followed: a picture linked into the folder is the player's choice to show it.
EntryKind KindOf(const std::string& sPath)
{
	struct stat info;
	if (stat(sPath.c_str(), &info) != 0)
		return EntryKind::eOther;
	if (S_ISREG(info.st_mode))
		return EntryKind::eFile;
	return S_ISDIR(info.st_mode) ? EntryKind::eFolder : EntryKind::eOther;
}

// The pictures directly in sFolder, their paths prefixed; subfolders' names go to pSubfolders.
void ScanOne(const std::string& sFolder, const std::string& sPrefix, std::vector<std::string>& paths,
	std::vector<std::string>* pSubfolders)
{
	DIR* pDir = opendir(sFolder.c_str());
	if (pDir == nullptr)
		return;
	while (const dirent* pEntry = readdir(pDir))
	{
		const char* szName = pEntry->d_name;
		// This also drops "." and "..", which would otherwise be scanned as subfolders.
		if (szName[0] == '.')
			continue;
		const EntryKind eKind = KindOf(sFolder + "/" + szName);
		if (eKind == EntryKind::eFile && HasPictureExtension(szName))
		{
			std::string sPath = sPrefix + szName;
			// The prefix counts towards the length: "holiday/b.jpg" is 13 characters.
			if (sPath.size() <= size_t(k_nPictureFolderLongestPath))
				paths.push_back(std::move(sPath));
		}
		else if (eKind == EntryKind::eFolder && pSubfolders != nullptr)
		{
			pSubfolders->push_back(szName);
		}
	}
	closedir(pDir);
}

}

std::string PictureFolder_Find(const char* szHome, const char* szConfigHome)
{
	if (szHome == nullptr || szHome[0] != '/')
		return std::string();
	const std::string sHome = szHome;
	// A relative XDG_CONFIG_HOME is treated like an unset one.
	const std::string sConfig =
		szConfigHome != nullptr && szConfigHome[0] == '/' ? std::string(szConfigHome) : sHome + "/.config";
	std::ifstream file(sConfig + "/user-dirs.dirs");
	std::string sLine;
	std::string sFound;
	while (std::getline(file, sLine))
	{
		const size_t nStart = sLine.find_first_not_of(" \t");
		if (nStart == std::string::npos || sLine.compare(nStart, 17, "XDG_PICTURES_DIR=") != 0)
			continue;
		std::string sValue;
		// The last valid line wins; an invalid one leaves an earlier find in place.
		if (ReadQuotedValue(sLine.substr(nStart + 17), sHome, sValue) && !sValue.empty() && sValue[0] == '/')
			sFound = sValue;
	}
	if (!sFound.empty())
	{
		// Trailing slashes go, but a lone "/" stays: "/pics//" becomes "/pics".
		while (sFound.size() > 1 && sFound.back() == '/')
			sFound.pop_back();
		return sFound;
	}
	return sHome + "/Pictures";
}

const char* PictureFolder_GetPath()
{
	if (s_bInjected)
		return s_sInjected.c_str();
	s_sFound = PictureFolder_Find(std::getenv("HOME"), std::getenv("XDG_CONFIG_HOME"));
	return s_sFound.c_str();
}

void PictureFolder_Set(const char* szPath)
{
	s_bInjected = szPath != nullptr;
	s_sInjected = szPath != nullptr ? szPath : "";
}

bool PictureFolder_Exists(const char* szFolder)
{
	return szFolder != nullptr && szFolder[0] != '\0' && KindOf(szFolder) == EntryKind::eFolder;
}

int PictureFolder_Scan(const char* szFolder, std::vector<std::string>& paths)
{
	paths.clear();
	if (!PictureFolder_Exists(szFolder))
		return 0;
	const std::string sFolder = szFolder;
	std::vector<std::string> subfolders;
	ScanOne(sFolder, "", paths, &subfolders);
	// The null list ends the descent here: folders inside a subfolder are not collected.
	for (const std::string& sSub : subfolders)
		ScanOne(sFolder + "/" + sSub, sSub + "/", paths, nullptr);
	// Ties of case alone fall back to bytes, so the order never depends on the folder's.
	std::sort(paths.begin(), paths.end(), [](const std::string& a, const std::string& b) {
		// "A.png" and "a.png" compare equal here, so the byte order puts "A.png" first.
		const int nOrder = strcasecmp(a.c_str(), b.c_str());
		return nOrder != 0 ? nOrder < 0 : a < b;
	});
	// Cut only after sorting, so the entries kept are the first by name, not the first the
	// directory yielded.
	if (paths.size() > size_t(k_nPictureFolderMostEntries))
		paths.resize(size_t(k_nPictureFolderMostEntries));
	return int(paths.size());
}
