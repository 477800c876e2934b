#pragma once

// Language tables of a test's own, packed by the game's tool into the temporary documents
// folder's text/, where the localisation manager looks before the bundle. Each starts from the
// shipped English source, with the lines a test replaces.

#include "support/TempFolders.h"
#include "support/TestBuild.h"

#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

extern char** environ;

// The English source with the texts of the map in place of its own (ids the source lacks are
// added at the end; the tool takes the ids in any order).
inline std::string LanguageTables_Source(const std::map<int, std::string>& replaced)
{
	std::ifstream in(ZEMBRA_SOURCE_DIR "/content/text/english.txt");
	std::string sLine, sOut;
	std::map<int, std::string> left = replaced;
	while (std::getline(in, sLine))
	{
		const size_t nTab = sLine.find('\t');
		if (!sLine.empty() && sLine[0] != '#' && nTab != std::string::npos)
		{
			const int nId = std::atoi(sLine.substr(0, nTab).c_str());
			const auto it = left.find(nId);
			if (it != left.end())
			{
				sLine = std::to_string(nId) + "\t" + it->second;
				left.erase(it);
			}
		}
		sOut += sLine + "\n";
	}
	for (const auto& [nId, sText] : left)
		sOut += std::to_string(nId) + "\t" + sText + "\n";
	return sOut;
}

// Writes text/<language>.bin into the documents folder; false when the tool failed.
inline bool LanguageTables_Pack(const TempFolders& temp, const std::string& sLanguage,
	const std::map<int, std::string>& replaced = {})
{
	const std::string sSource = temp.sRoot + "/" + sLanguage + ".txt";
	const std::string sOutput = temp.sDocuments + "/text/" + sLanguage + ".bin";
	if (!TempFolders::WriteFile(sSource, LanguageTables_Source(replaced)) ||
		!TempFolders::WriteFile(sOutput, ""))
		return false;
	char* apszArgs[] = {const_cast<char*>(TestBuild_Langpack()), const_cast<char*>(sSource.c_str()),
		const_cast<char*>(sOutput.c_str()), nullptr};
	pid_t nPid = 0;
	if (posix_spawn(&nPid, TestBuild_Langpack(), nullptr, nullptr, apszArgs, environ) != 0)
		return false;
	int nStatus = 0;
	return waitpid(nPid, &nStatus, 0) == nPid && WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0;
}
