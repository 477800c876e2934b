#include "shell/RunReport.h"

#include "game/Game.h"
#include "game/GameFrame.h"
#include "world/WorldInfo.h"

#include <cstdio>

namespace
{
// Appends `"name": value` with the separator the object needs before every field but the first.
void AddField(std::string& sJson, const char* szName, const std::string& sValue)
{
	sJson += sJson.size() > 1 ? ", \"" : "\"";
	sJson += szName;
	sJson += "\": ";
	sJson += sValue;
}
}

std::string RunReport_Build(int nFramesRun)
{
	std::string sJson = "{";
	AddField(sJson, "frames", std::to_string(nFramesRun));
	AddField(sJson, "startupFinished", g_nFirstUpdate == 0 ? "true" : "false");
	AddField(sJson, "gameMode", std::to_string(int(g_eGameMode)));
	AddField(sJson, "gameType", std::to_string(int(g_eGameType)));
	AddField(sJson, "park", std::to_string(g_eCurrentWorld));
	AddField(sJson, "score", std::to_string(g_nScore));
	AddField(sJson, "board", "null");
	sJson += "}\n";
	return sJson;
}

bool RunReport_Write(const char* szPath, int nFramesRun)
{
	const std::string sText = RunReport_Build(nFramesRun);
	FILE* pFile = fopen(szPath, "wb");
	bool bWritten = pFile && fwrite(sText.data(), 1, sText.size(), pFile) == sText.size();
	if (pFile && fclose(pFile) != 0)
		bWritten = false;
	if (!bWritten)
		fprintf(stderr, "zembra: cannot write the report %s\n", szPath);
	return bWritten;
}
