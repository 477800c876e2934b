#pragma once

#include <cstdint>
#include <map>
#include <string>

struct GameServiceLoginView;
class GameCenterManagerDelegate;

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
	// This platform always has the sign-in handler of the newer systems.
	static bool useNewAuthenticateMethod() { return true; }
	// The next sign-in request or cancellation is ignored once; then the service's own
	// application opens.
	static void forceGameCenterUi();

	// The player's switch: while off, nothing is reported and the caches answer nothing.
	bool isUserEnabled() const { return bUserEnabled; }
	void setIsUserEnabled(bool bEnabled) { bUserEnabled = bEnabled; }

	// Installs the sign-in handler, or, once installed, may ask the force-login question. Every
	// report reaches the delegate and the callbacks from the main queue.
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
	using AchievementCacheHandler = void (*)(const std::map<std::string, Achievement>* pCache, void* pUser);
	// Signed in: with a cache, reloads it; without, loads it. The handler gets the cache, or null
	// when the load failed.
	void getAchievementCacheWithHandler(AchievementCacheHandler pfnHandler, void* pUser);
	void reloadAchievementCache(AchievementCacheHandler pfnHandler, void* pUser);
	// The cached achievement; null while the switch is off, nobody is signed in or it is not cached.
	const Achievement* getAchievementFromCache(const char* szIdentifier) const;

	// Receives the sign-in and report messages, on the main thread; not owned.
	GameCenterManagerDelegate* delegate = nullptr;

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
// Releases the manager (termination); what was queued for it is dropped.
void GameCenterManager_Release();
// The receiver every manager gets as its delegate: the application delegate.
void GameCenterManager_SetApplicationDelegate(GameCenterManagerDelegate* pDelegate);
// A delegate that goes away is forgotten wherever it was set.
void GameCenterManager_ForgetDelegate(GameCenterManagerDelegate* pDelegate);

// Keeps the larger of the service's progress and the local progress (0 to 1): the service wins
// when its percentage is at least progress x 100, else progress x 100 is submitted. Nothing
// without a manager.
void VlServer_SyncronizeAchievement(const char* szIdentifier, float* pfProgress);

// Run after a sign-in, and after a category's scores were reloaded.
extern void (*g_pfnGameCenterLoginCallback)();
extern void (*g_pfnGameCenterLeaderboardReloadCallback)();
// Run when the service reports a cancelled sign-in the player may want to force; set by the
// server-login screen, which then asks the force-login question.
extern void (*g_pfnGameCenterUiFailedCallback)();

// A sign-in request is under way.
extern bool g_bIsAuthenticating;
// Neither a sign-in nor the force-login question may start (the server-login screen sets it).
extern bool bPreventLoginUi;
// The next sign-in request, or the next cancellation, is ignored once.
bool GameCenterManager_GetIgnoreNextAuthentication();
void GameCenterManager_SetIgnoreNextAuthentication(bool bIgnore);

// What the manager tells the application about; a message a receiver does not take is skipped.
// Each arrives on the main thread from the main queue.
class GameCenterManagerDelegate
{
public:
	virtual ~GameCenterManagerDelegate() = default;
	// A login view to present.
	virtual void showGameCenterViewController(const GameServiceLoginView& view, int nError);
	// A sign-in ended; nError 0 with the player signed in is a success.
	virtual void processGameCenterAuth(int nError);
	virtual void reloadScoresComplete(const char* szCategory, int nError);
	virtual void achievementSubmitted(const GameCenterManager::Achievement* pAchievement, int nError);
};
