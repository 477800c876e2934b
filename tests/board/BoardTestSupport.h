#pragma once

#include <filesystem>
#include <string>

#include "platform/Folders.h"
#include "support/TempFolders.h"
#include "support/TestBuild.h"

// Board tests read the built board files: the bundle is the build tree (res/ holds the shipped
// board), the documents folder a fresh temporary one.
class BoardFolders
{
public:
	BoardFolders()
	{
		std::filesystem::create_directories(temp.sDocuments);
		Folders_Set(temp.sDocuments.c_str(), temp.sCaches.c_str(), TestBuild_BinaryDir());
	}

	static std::string ResPath(const std::string& sName) { return std::string(TestBuild_BinaryDir()) + "/res/" + sName; }
	static std::string TestBoardPath(const std::string& sName)
	{
		return std::string(TestBuild_BinaryDir()) + "/generated/fixtures/testboard/" + sName;
	}
	static std::string ReadRes(const std::string& sName) { return TempFolders::ReadFile(ResPath(sName)); }
	std::string DocumentPath(const std::string& sName) const { return temp.sDocuments + "/" + sName; }

	TempFolders temp;
};
