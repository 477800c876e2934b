/*
 * Turns a bare file name into a full path in the documents, caches or bundle folder, and a
 * language tag into a language slot. Names are checked before they are joined to a folder, and
 * finished paths go through KeepPath, which owns their storage. Bundle lookups test that the file
 * exists, while documents and support paths are only composed, so there a missing file shows up
 * when it is opened.
 */
#include "media/FilePaths.h"

#include "platform/Folders.h"
#include "platform/Locale.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

// One plain global, unlike the per-thread path buffers: a value set on one thread also steers
// GetPath and FindPath on the others.
int PathOverRideWithLocation = 0;
bool g_bIsiOS5_0_1OrLater = true;

namespace
{
constexpr int k_nPathBuffers = 16;
constexpr unsigned int k_nFolderMode = 0700;

// The returned pointer lasts until the same thread has kept 16 more paths, when its slot is
// overwritten. Taking sPath by value means text built from an older slot is already copied before
// a slot is replaced.
const char* KeepPath(std::string sPath)
{
	thread_local std::string s_paths[k_nPathBuffers];
	thread_local int s_nNext = 0;
	std::string& sSlot = s_paths[s_nNext];
	s_nNext = (s_nNext + 1) % k_nPathBuffers;
	sSlot = std::move(sPath);
	return sSlot.c_str();
}

const char* JoinIfSafe(const char* szFolder, const char* szName)
{
	if (szFolder == nullptr || szFolder[0] == '\0' || !FilePaths_IsSafeName(szName))
	{
		return nullptr;
	}
	return KeepPath(std::string(szFolder) + "/" + szName);
}

// A resource the game asked for and the bundle lacks is named once on standard error, so that a
// bundle built without some of its content says so instead of playing silently without it.
void ReportMissing(const char* szName, const char* szSubdirectory)
{
	static std::mutex s_mutex;
	static std::set<std::string> s_reported;
	std::string sName = szSubdirectory != nullptr && szSubdirectory[0] != '\0'
		? std::string(szSubdirectory) + "/" + szName : std::string(szName);
	std::lock_guard<std::mutex> lock(s_mutex);
	// The set is shared between threads, hence the lock; insert gives true only the first time a
	// name goes in.
	if (s_reported.insert(sName).second)
		std::fprintf(stderr, "zembra: missing resource %s\n", sName.c_str());
}

const char* FindInBundle(const char* szName, const char* szSubdirectory)
{
	if (!FilePaths_IsSafeName(szName))
	{
		return nullptr;
	}
	std::string sFolder = Folders_GetBundle();
	if (sFolder.empty())
	{
		return nullptr;
	}
	if (szSubdirectory != nullptr && szSubdirectory[0] != '\0')
	{
		if (!FilePaths_IsSafeName(szSubdirectory))
		{
			return nullptr;
		}
		sFolder += "/";
		sFolder += szSubdirectory;
	}
	// The "res" folder is looked for inside the subdirectory: "a.png" in "x" tries "x/res/a.png"
	// and then "x/a.png" under the bundle. The first file that exists wins.
	for (const std::string& sPath : {sFolder + "/res/" + szName, sFolder + "/" + szName})
	{
		if (Folders_IsFile(sPath.c_str()))
		{
			return KeepPath(sPath);
		}
	}
	return nullptr;
}
}   // namespace

bool FilePaths_IsSafeName(const char* szName)
{
	if (szName == nullptr || szName[0] == '\0' || szName[0] == '/')
	{
		return false;
	}
	for (const char* szPart = szName; ; )
	{
		const char* szEnd = std::strchr(szPart, '/');
		const size_t nLength = szEnd != nullptr ? static_cast<size_t>(szEnd - szPart) : std::strlen(szPart);
		// Only a component that is exactly ".." is refused: "a/../b" fails at its second part,
		// while "a..b/c" passes. The test is purely on the text and looks at nothing on disk.
		if (nLength == 2 && szPart[0] == '.' && szPart[1] == '.')
		{
			return false;
		}
		if (szEnd == nullptr)
		{
			return true;
		}
		szPart = szEnd + 1;
	}
}

const char* GetDocumentsPath(const char* szName)
{
	return JoinIfSafe(Folders_GetDocuments(), szName);
}

const char* GetResPath(const char* szName)
{
	const char* szPath = FindInBundle(szName, "");
	// Null also comes back for an unsafe name or an unknown bundle folder; neither is a missing
	// resource, so neither is reported.
	if (szPath == nullptr && FilePaths_IsSafeName(szName) && Folders_GetBundle()[0] != '\0')
		ReportMissing(szName, "");
	return szPath;
}

const char* FindResPath(const char* szName)
{
	return FindInBundle(szName, "");
}

const char* GetPath(const char* szName, const char* szSubdirectory)
{
	// With 1 or 2 the subdirectory is ignored.
	switch (PathOverRideWithLocation)
	{
	case 1:
		return GetDocumentsPath(szName);
	case 2:
		return GetSupportPath(szName);
	default:
		break;
	}
	const char* szPath = FindInBundle(szName, szSubdirectory);
	if (szPath == nullptr && FilePaths_IsSafeName(szName) && Folders_GetBundle()[0] != '\0')
		ReportMissing(szName, szSubdirectory);
	return szPath;
}

const char* FindPath(const char* szName, const char* szSubdirectory)
{
	// For 1 and 2 GetPath returns before it reaches its report, so this stays silent there too.
	return PathOverRideWithLocation == 0 ? FindInBundle(szName, szSubdirectory) : GetPath(szName, szSubdirectory);
}

const char* GetSupportPath(const char* szName)
{
	return g_bIsiOS5_0_1OrLater ? GetDocumentsPath(szName) : GetSupportPathForCopy(szName);
}

const char* GetSupportPathForCopy(const char* szName)
{
	const char* szCaches = Folders_GetCaches();
	// Checked before the folder is made, so a refused name creates nothing on disk.
	if (szCaches[0] == '\0' || !FilePaths_IsSafeName(szName))
	{
		return nullptr;
	}
	const std::string sFolder = std::string(szCaches) + "/" + Folders_GetBundleIdentifier();
	if (!Folders_Exists(sFolder.c_str()))
	{
		// A folder that cannot be made shows up as a failed open later.
		Folders_CreateAll(sFolder.c_str(), k_nFolderMode);
	}
	return KeepPath(sFolder + "/" + szName);
}

LocalisationManager::Language GetLanguageCodeForTag(const char* szTag)
{
	struct TagRule
	{
		const char* szContained;
		LocalisationManager::Language eLanguage;
	};
	// Plain substring tests in this order, so "pt-BR" is Portuguese and "zh-Hant-HK" traditional
	// Chinese; Italian has no texts of its own and reads English.
	static const TagRule s_aRules[] = {
		{"zh-Hans", LocalisationManager::eLanguageSimplifiedChinese},
		{"zh-Hant", LocalisationManager::eLanguageTraditionalChinese},
		{"ja", LocalisationManager::eLanguageJapanese},
		{"it", LocalisationManager::eLanguageEnglish},
		{"fr", LocalisationManager::eLanguageFrench},
		{"de", LocalisationManager::eLanguageGerman},
		{"es", LocalisationManager::eLanguageSpanish},
		{"ko", LocalisationManager::eLanguageKorean},
		{"pt", LocalisationManager::eLanguagePortuguese},
		{"id", LocalisationManager::eLanguageIndonesian},
		{"ru", LocalisationManager::eLanguageRussian},
	};
	if (szTag != nullptr)
	{
		// The match may lie anywhere in the tag and is case-sensitive. "fr-CA" passes the Chinese,
		// Japanese and Italian rules and stops at French; a tag that fits no rule, or a null one,
		// gives English.
		for (const TagRule& rule : s_aRules)
		{
			if (std::strstr(szTag, rule.szContained) != nullptr)
			{
				return rule.eLanguage;
			}
		}
	}
	return LocalisationManager::eLanguageEnglish;
}

// The tag is asked for on each call; nothing is cached here.
LocalisationManager::Language GetLanguageCode()
{
	char szTag[64];
	Locale_GetPreferredLanguageTag(szTag, sizeof(szTag));
	return GetLanguageCodeForTag(szTag);
}
