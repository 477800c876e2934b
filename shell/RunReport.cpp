#include "shell/RunReport.h"

#include "board/DynamicObjectSkateboard.h"
#include "game/frame/Game.h"
#include "game/frame/GameFrame.h"
#include "game/tricks/TrickDetector.h"
#include "media/LocalisationManager.h"
#include "screens/ScreenFactories.h"
#include "screens/UiFormMissionFinished.h"
#include "ui/UiForm.h"
#include "ui/UiManagerBase.h"
#include "world/WorldInfo.h"

#include <cmath>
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

// A coordinate as a JSON number; JSON has none for a position gone non-finite.
std::string Coordinate(float f)
{
	if (!std::isfinite(f))
		return "null";
	char szText[32];
	std::snprintf(szText, sizeof(szText), "%.9g", double(f));
	return szText;
}

// Where the board body is, or null before the board exists.
std::string BoardPosition()
{
	const VL::DynamicObjectSkateboard* pBody = g_pDynamicObjectSkateboard;
	if (pBody == nullptr)
		return "null";
	const VL::Vec3& v3 = pBody->frame.v3Translation;
	return "[" + Coordinate(v3.x) + ", " + Coordinate(v3.y) + ", " + Coordinate(v3.z) + "]";
}

// A text as a JSON string: quotes, backslashes and everything outside printable ASCII escaped.
std::string JsonString(const WString& sText)
{
	std::string sJson = "\"";
	for (uint32_t i = 0; i < sText.GetLength(); ++i)
	{
		const uint32_t c = static_cast<uint32_t>(sText.GetChars()[i]) & 0xFFFF;
		if (c == '"' || c == '\\')
		{
			sJson += '\\';
			sJson += static_cast<char>(c);
		}
		else if (c >= 0x20 && c < 0x7F)
		{
			sJson += static_cast<char>(c);
		}
		else
		{
			char szEscape[8];
			std::snprintf(szEscape, sizeof(szEscape), "\\u%04x", static_cast<unsigned>(c));
			sJson += szEscape;
		}
	}
	return sJson + "\"";
}

// Every trick of the run's landed combos, with the name it showed and its points.
std::string LandedTricks()
{
	std::string sJson = "[";
	for (int32_t i = 0; i < g_landedTrickLog.nLanded; ++i)
	{
		const LandedTrick& trick = g_landedTrickLog.aLanded[i];
		sJson += i > 0 ? ", {\"name\": " : "{\"name\": ";
		sJson += JsonString(g_localisationManager.GetText(trick.nNameId));
		sJson += ", \"points\": " + std::to_string(trick.nPoints) + "}";
	}
	return sJson + "]";
}

// Every gap the run cleared, with its name, the park it lies in and whether it was new to the
// park's gap book (a gap scores no points of its own).
std::string ClearedGaps()
{
	std::string sJson = "[";
	for (int32_t i = 0; i < g_clearedGapLog.nCleared; ++i)
	{
		const ClearedGap& gap = g_clearedGapLog.aCleared[i];
		sJson += i > 0 ? ", {\"name\": " : "{\"name\": ";
		sJson += JsonString(WString(gap.szName));
		sJson += ", \"park\": " + std::to_string(gap.nPark);
		sJson += gap.bNew ? ", \"new\": true}" : ", \"new\": false}";
	}
	return sJson + "]";
}

// A screen's name as a JSON string, or null for an identity without a name.
std::string ScreenName(const UiFormFactory* pFactory)
{
	const char* szName = ScreenFactories_GetName(pFactory);
	return szName ? "\"" + std::string(szName) + "\"" : "null";
}

// The screens constructed during the run, oldest first (the newest ones the ring keeps).
std::string OpenedScreens()
{
	std::string sJson = "[";
	for (int32_t n = 0; const UiFormFactory* pFactory = ScreenFactories_GetNoted(n); ++n)
		sJson += (n > 0 ? ", " : "") + ScreenName(pFactory);
	return sJson + "]";
}

// The last mission result of the run, or null before any mission ended.
std::string LastMission()
{
	const MissionResultRecord& result = g_lastMissionResult;
	if (result.nPark < 0)
		return "null";
	return "{\"park\": " + std::to_string(result.nPark) + ", \"index\": " + std::to_string(result.nMission) +
		", \"state\": " + std::to_string(result.nState) + ", \"score\": " + std::to_string(result.nScore) + "}";
}

std::string TopScreen()
{
	const UiForm* pTop = g_pUiManagerBase ? g_pUiManagerBase->GetTopForm() : nullptr;
	return pTop ? ScreenName(pTop->pIdentity) : "null";
}
}

std::string RunReport_Build(int nFramesRun)
{
	std::string sJson = "{";
	AddField(sJson, "frames", std::to_string(nFramesRun));
	AddField(sJson, "steps", std::to_string(g_game.nTick));
	AddField(sJson, "startupFinished", g_nFirstUpdate == 0 ? "true" : "false");
	AddField(sJson, "gameMode", std::to_string(int(g_eGameMode)));
	AddField(sJson, "gameType", std::to_string(int(g_eGameType)));
	AddField(sJson, "park", std::to_string(g_eCurrentWorld));
	AddField(sJson, "score", std::to_string(g_nScore));
	AddField(sJson, "tricks", LandedTricks());
	AddField(sJson, "gaps", ClearedGaps());
	AddField(sJson, "board", BoardPosition());
	AddField(sJson, "mission", LastMission());
	AddField(sJson, "screens", OpenedScreens());
	AddField(sJson, "topScreen", TopScreen());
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
