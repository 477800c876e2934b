#include "online/GameCenterManager.h"

#include "platform/GameService.h"

#include <cstdio>
#include <vector>

void (*g_pfnGameCenterLoginCallback)() = nullptr;
void (*g_pfnGameCenterLeaderboardReloadCallback)() = nullptr;

namespace
{
GameCenterManager* s_pManager = nullptr;
}

bool GameCenterManager::isGameCenterAvailable()
{
	return GameService_IsAvailable();
}

void GameCenterManager::authenticateLocalUser()
{
	if (GameService_Authenticate() && g_pfnGameCenterLoginCallback)
		g_pfnGameCenterLoginCallback();
}

void GameCenterManager::reportScoreQuietly(int64_t nScore, const char* szCategory)
{
	if (!bUserEnabled)
		return;
	const bool bFiled = GameService_ReportScore(szCategory, nScore);
	bLocalPlayerScoresCache = true;
	if (!bFiled)
		return;
	const auto it = localPlayerScoresCache.find(szCategory);
	const int64_t nCached = it == localPlayerScoresCache.end() ? 0 : it->second;
	if (nCached < nScore)
		localPlayerScoresCache[szCategory] = nScore;
}

void GameCenterManager::reloadHighScoresForCategory(const char* szCategory)
{
	int64_t nScore = 0;
	if (!GameService_LoadScore(szCategory, &nScore))
		return;
	bLocalPlayerScoresCache = true;
	localPlayerScoresCache[szCategory] = nScore;
	std::printf("Game service scores reloaded: %s\n", szCategory);
	if (g_pfnGameCenterLeaderboardReloadCallback)
		g_pfnGameCenterLeaderboardReloadCallback();
}

bool GameCenterManager::getLocalHighScore(const char* szCategory, int64_t* pnScore)
{
	if (!bUserEnabled)
		return false;
	if (!bLocalPlayerScoresCache)
	{
		bLocalPlayerScoresCache = true;
		reloadHighScoresForCategory(szCategory);
		return false;
	}
	const auto it = localPlayerScoresCache.find(szCategory);
	if (it == localPlayerScoresCache.end())
		return false;
	*pnScore = it->second;
	return true;
}

bool GameCenterManager::LoadAchievementCache()
{
	std::vector<GameServiceAchievement> achievements;
	if (!GameService_LoadAchievements(&achievements))
		return false;
	earnedAchievementCache.clear();
	for (const GameServiceAchievement& achievement : achievements)
		earnedAchievementCache[achievement.sIdentifier] = Achievement{achievement.sIdentifier, achievement.fPercentComplete, false};
	bEarnedAchievementCache = true;
	return true;
}

void GameCenterManager::initAchievementCache()
{
	if (GameService_IsAuthenticated())
		LoadAchievementCache();
}

void GameCenterManager::submitAchievement(const char* szIdentifier, double fPercentComplete)
{
	if (!bUserEnabled)
		return;
	if (!bEarnedAchievementCache)
	{
		if (LoadAchievementCache())
			submitAchievement(szIdentifier, fPercentComplete);
		return;
	}
	const auto it = earnedAchievementCache.find(szIdentifier);
	if (it != earnedAchievementCache.end())
	{
		Achievement& achievement = it->second;
		if (achievement.fPercentComplete >= 100.0 || achievement.fPercentComplete >= fPercentComplete)
			return;
		achievement.bShowsCompletionBanner = true;
		achievement.fPercentComplete = fPercentComplete;
	}
	else
		earnedAchievementCache[szIdentifier] = Achievement{szIdentifier, fPercentComplete, true};
	GameService_ReportAchievement(szIdentifier, fPercentComplete);
}

const GameCenterManager::Achievement* GameCenterManager::getAchievementFromCache(const char* szIdentifier) const
{
	if (!bUserEnabled || !GameService_IsAuthenticated())
		return nullptr;
	const auto it = earnedAchievementCache.find(szIdentifier);
	return it == earnedAchievementCache.end() ? nullptr : &it->second;
}

GameCenterManager* GameCenterManager_GetManager()
{
	return s_pManager;
}

void GameCenterManager_Login()
{
	if (!GameCenterManager::isGameCenterAvailable())
		return;
	if (!s_pManager)
		s_pManager = new GameCenterManager();
	if (!GameService_IsAuthenticated())
		s_pManager->authenticateLocalUser();
}

void GameCenterManager_Release()
{
	delete s_pManager;
	s_pManager = nullptr;
}

void VlServer_SyncronizeAchievement(const char* szIdentifier, float* pfProgress)
{
	GameCenterManager* pManager = GameCenterManager_GetManager();
	if (!pManager)
		return;
	const GameCenterManager::Achievement* pCached = pManager->getAchievementFromCache(szIdentifier);
	const float fLocalPercent = *pfProgress * 100.0f;
	if (pCached && pCached->fPercentComplete >= fLocalPercent)
	{
		*pfProgress = static_cast<float>(pCached->fPercentComplete * 0.01);
		return;
	}
	pManager->submitAchievement(szIdentifier, static_cast<double>(*pfProgress) * 100.0);
}
