#pragma once

#include <filesystem>

#include "media/LocalisationManager.h"
#include "platform/Folders.h"
#include "support/TempFolders.h"
#include "support/TestBuild.h"

// The game's own English texts, as the build made them: the build tree is the bundle and the
// documents folder a fresh temporary one. Folders_Reset undoes the folders.
inline void EnglishTexts_Load(const TempFolders& temp)
{
	std::filesystem::create_directories(temp.sDocuments);
	Folders_Set(temp.sDocuments.c_str(), temp.sCaches.c_str(), TestBuild_BinaryDir());
	g_localisationManager.SetFileName(LocalisationManager::eLanguageEnglish, "text/english.bin");
	g_localisationManager.SetLanguage(LocalisationManager::eLanguageEnglish);
}
