#pragma once

#include <cstdint>
#include <map>
#include <string>

// The glue to the platform game service: the local player's cached best score per leaderboard
// category and the cached achievement progress, score and achievement reports, and the callbacks
// through which the game core hears of sign-ins and score reloads. Main thread only.
class GameCenterManager
{
public:
	struct Achievement
	{
		std::string sIdentifier;
		double fPercentComplete = 0.0;   // 0 to 100
		bool bShowsCompletionBanner = false;
	};

	// The platform has a game service at all.
	static bool isGameCenterAvailable();

	// The player's switch: while off, nothing is reported and the caches answer nothing.
	bool isUserEnabled() const { return bUserEnabled; }
	void setIsUserEnabled(bool bEnabled) { bUserEnabled = bEnabled; }

	// Signs the local player in; a sign-in runs the login callback.
	void authenticateLocalUser();

	// Files a score without showing anything; a filed score only ever raises the cached best.
	void reportScoreQuietly(int64_t nScore, const char* szCategory);
	// Puts the service's score of the player in the category into the cache, then runs the
	// reload callback.
	void reloadHighScoresForCategory(const char* szCategory);
	// The cached score of the category; false (nil) while the switch is off or none is cached.
	// Without a cache, one is made and the category reloaded.
	bool getLocalHighScore(const char* szCategory, int64_t* pnScore);

	// Reports progress that is above the cached progress (loading the cache first when there is
	// none); an achievement at 100 is never reported again.
	void submitAchievement(const char* szIdentifier, double fPercentComplete);
	// Loads the player's achievements into the cache.
	void initAchievementCache();
	// The cached achievement; null while the switch is off, nobody is signed in or it is not cached.
	const Achievement* getAchievementFromCache(const char* szIdentifier) const;

private:
	bool LoadAchievementCache();

	bool bUserEnabled = false;
	bool bLocalPlayerScoresCache = false;
	std::map<std::string, int64_t> localPlayerScoresCache;
	bool bEarnedAchievementCache = false;
	std::map<std::string, Achievement> earnedAchievementCache;
};

// The application's manager; null until GameCenterManager_Login made it.
GameCenterManager* GameCenterManager_GetManager();
// Makes the manager when there is none, then signs the local player in when not signed in.
// Nothing where the platform has no game service.
void GameCenterManager_Login();
// Releases the manager (termination).
void GameCenterManager_Release();

// Keeps the larger of the service's progress and the local progress (0 to 1): the service wins
// when its percentage is at least progress x 100, else progress x 100 is submitted. Nothing
// without a manager.
void VlServer_SyncronizeAchievement(const char* szIdentifier, float* pfProgress);

// Run after a sign-in, and after a category's scores were reloaded.
extern void (*g_pfnGameCenterLoginCallback)();
extern void (*g_pfnGameCenterLeaderboardReloadCallback)();
