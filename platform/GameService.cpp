#include "platform/GameService.h"

#include <map>

namespace
{

struct GameServiceState
{
	bool bAvailable = true;
	bool bAuthenticated = false;
	std::string sPlayerId = k_szGameServiceLocalPlayerId;
	std::map<std::string, int64_t> bestScores;
	std::map<std::string, double> achievements;
	std::vector<GameServiceReport> reports;
};

GameServiceState& State()
{
	static GameServiceState s_state;
	return s_state;
}

bool Reachable()
{
	return State().bAvailable && State().bAuthenticated;
}

}   // namespace

bool GameService_IsAvailable()
{
	return State().bAvailable;
}

bool GameService_Authenticate()
{
	State().bAuthenticated = State().bAvailable;
	return State().bAuthenticated;
}

bool GameService_IsAuthenticated()
{
	return State().bAuthenticated;
}

const char* GameService_GetLocalPlayerId()
{
	return State().bAuthenticated ? State().sPlayerId.c_str() : "";
}

bool GameService_ReportScore(const char* szCategory, int64_t nScore)
{
	State().reports.push_back({eGameServiceReportScore, szCategory, static_cast<double>(nScore)});
	if (!Reachable())
		return false;
	auto [it, bNew] = State().bestScores.emplace(szCategory, nScore);
	if (!bNew && nScore > it->second)
		it->second = nScore;
	return true;
}

bool GameService_LoadScore(const char* szCategory, int64_t* pnScore)
{
	if (!Reachable())
		return false;
	const auto it = State().bestScores.find(szCategory);
	*pnScore = it == State().bestScores.end() ? 0 : it->second;
	return true;
}

bool GameService_ReportAchievement(const char* szIdentifier, double fPercentComplete)
{
	State().reports.push_back({eGameServiceReportAchievement, szIdentifier, fPercentComplete});
	if (!Reachable())
		return false;
	auto [it, bNew] = State().achievements.emplace(szIdentifier, fPercentComplete);
	if (!bNew && fPercentComplete > it->second)
		it->second = fPercentComplete;
	return true;
}

bool GameService_LoadAchievements(std::vector<GameServiceAchievement>* pAchievements)
{
	if (!Reachable())
		return false;
	pAchievements->clear();
	for (const auto& [sIdentifier, fPercent] : State().achievements)
		pAchievements->push_back({sIdentifier, fPercent});
	return true;
}

const std::vector<GameServiceReport>& GameService_GetReports()
{
	return State().reports;
}

void GameService_ClearReports()
{
	State().reports.clear();
}

void GameService_SetAvailable(bool bAvailable)
{
	State().bAvailable = bAvailable;
}

void GameService_SetLocalPlayerId(const char* szId)
{
	State().sPlayerId = szId;
}

void GameService_SignOut()
{
	State().bAuthenticated = false;
}

void GameService_Reset()
{
	State() = GameServiceState();
}
