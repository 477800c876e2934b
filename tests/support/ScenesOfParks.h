#pragma once

// The park scene descriptions of content/parks that name their park, as the content build reads
// them: tests that cover every park walk these rather than a list of their own.

#include "support/TempFolders.h"

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

struct SceneOfPark
{
	std::string sScene;   // the scene's file name
	int nPark = -1;       // its row in the park table
};

// In the folder's order; a scene that names no park is left out.
inline std::vector<SceneOfPark> ScenesOfParks()
{
	std::vector<SceneOfPark> scenes;
	const std::regex parkIndex("\"parkIndex\"\\s*:\\s*([0-9]+)");
	for (const auto& entry : std::filesystem::directory_iterator(ZEMBRA_SOURCE_DIR "/content/parks"))
	{
		if (entry.path().extension() != ".json")
			continue;
		const std::string sText = TempFolders::ReadFile(entry.path().string());
		std::smatch match;
		if (!std::regex_search(sText, match, parkIndex))
			continue;
		scenes.push_back(SceneOfPark{entry.path().filename().string(), std::stoi(match[1].str())});
	}
	return scenes;
}
