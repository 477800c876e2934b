#pragma once

#include "media/LocalisationManager.h"

// Where a bare file name is looked up. Three places: the documents folder (save files and
// downloads), the support folder (downloaded parks and content packs) and the bundle resources
// shipped with the game ("res/<name>" first, then "<name>" at the bundle's top level).
//
// Returned paths are temporary: each lives in one of a few rotating buffers of the calling thread,
// so callers open the file at once and keep nothing. Names that would leave their folder
// (absolute, or with a ".." component) and empty names give null.

// Where location-0 loads look: 0 bundle resources, 1 documents folder, 2 support folder.
// Loaders of downloaded content save it, set their own place, load, and put it back.
extern int PathOverRideWithLocation;

// Whether the system keeps the support files in the documents folder. Ours always does; only a
// test turns it off to reach the caches-folder variant.
extern bool g_bIsiOS5_0_1OrLater;

// True when the name stays inside the folder it is appended to.
bool FilePaths_IsSafeName(const char* szName);

// The name in the documents folder; null for an unsafe name or an unusable folder.
const char* GetDocumentsPath(const char* szName);

// The bundle resource "res/<name>", else "<name>", that exists; null when neither does, and a
// resource missing from the bundle is named once on standard error.
const char* GetResPath(const char* szName);

// GetResPath for a resource that may well be absent (a look before a download): nothing reported.
const char* FindResPath(const char* szName);

// The name in the place chosen by PathOverRideWithLocation; for the bundle, szSubdirectory ("" the
// top level) is searched as GetResPath searches the top level. Null when a bundle resource is not
// found, and reported once as GetResPath reports it.
const char* GetPath(const char* szName, const char* szSubdirectory);

// GetPath for a file that may well be absent: nothing reported.
const char* FindPath(const char* szName, const char* szSubdirectory);

// The name in the support folder.
const char* GetSupportPath(const char* szName);

// The name in the support folder of systems that keep it among the caches: a folder named after
// the application inside the caches folder, created when missing.
const char* GetSupportPathForCopy(const char* szName);

// The user's preferred language as one of the game's language slots (English when none fits).
LocalisationManager::Language GetLanguageCode();

// The rule behind GetLanguageCode: the first of a fixed list of texts that the tag contains.
LocalisationManager::Language GetLanguageCodeForTag(const char* szTag);
