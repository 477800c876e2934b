/*
 * Signs the player in to the game service and keeps the player's scores and achievements cached in
 * the manager. GameCenterManager_Login makes the one manager; its sign-in reports, score reloads
 * and achievement submissions then become messages in a queue. Each message has one main-queue
 * call to Deliver, which hands it to the manager's delegate or to a registered callback.
 * GameCenterManager_Release raises the generation number, so messages queued before it are
 * discarded.
 */
#include "online/GameCenterManager.h"

#include "platform/GameService.h"
#include "platform/MainQueue.h"

#include <cstdio>
#include <deque>
#include <vector>

void (*g_pfnGameCenterLoginCallback)() = nullptr;
void (*g_pfnGameCenterLeaderboardReloadCallback)() = nullptr;
void (*g_pfnGameCenterUiFailedCallback)() = nullptr;
bool g_bIsAuthenticating = false;
bool bPreventLoginUi = false;

namespace
{
GameCenterManager* s_pManager = nullptr;
GameCenterManagerDelegate* s_pApplicationDelegate = nullptr;
// Set when a login view is handed over or the service's app is opened. The next failed sign-in, or
// the next call that finds the handler installed, then clears it instead of asking for the
// UI-failed callback.
bool s_bIgnoreNextAuthentication = false;
// Counts releases of the manager: what was queued for a released manager is dropped.
uint32_t s_nGeneration = 0;

// A load or report the stand-in could not do.
constexpr int k_nErrorNotDone = 1;

enum MessageKind
{
	eMessage_ShowView,
	eMessage_Auth,
	eMessage_ScoresReloaded,
	eMessage_AchievementSubmitted,
	eMessage_LoginCallback,
	eMessage_UiFailedCallback,
};

// NewMessage must make these, as the generation and kind have no default. Texts are held by value
// because the caller's pointer may be gone by the time of delivery.
struct Message
{
	uint32_t nGeneration;
	MessageKind eKind;
	int nError = 0;
	GameServiceLoginView view;
	std::string sCategory;
	bool bAchievement = false;
	GameCenterManager::Achievement achievement;
};

// Messages wait here, in posting order, each with one call posted to the main queue: what is still
// waiting when the program ends is released with the module.
std::deque<Message>& Pending()
{
	static std::deque<Message> s_pending;
	return s_pending;
}

void Deliver(void*)
{
	if (Pending().empty())
		return;
	// Taken off the queue before anyone is called, so this call owns the message whatever the
	// receiver posts or releases meanwhile.
	const Message message = std::move(Pending().front());
	Pending().pop_front();
	const Message* pMessage = &message;
	// A message made at generation 0 is dropped once a release has raised it to 1, even if a new
	// manager exists by then.
	if (pMessage->nGeneration == s_nGeneration && s_pManager)
	{
		// Read at delivery, not at posting, so a delegate forgotten in between is not called.
		GameCenterManagerDelegate* pDelegate = s_pManager->delegate;
		switch (pMessage->eKind)
		{
		case eMessage_ShowView:
			if (pDelegate)
				pDelegate->showGameCenterViewController(pMessage->view, pMessage->nError);
			break;
		case eMessage_Auth:
			if (pDelegate)
				pDelegate->processGameCenterAuth(pMessage->nError);
			break;
		case eMessage_ScoresReloaded:
			if (pDelegate)
				pDelegate->reloadScoresComplete(pMessage->sCategory.c_str(), pMessage->nError);
			break;
		case eMessage_AchievementSubmitted:
			// The pointer leads into this call's own message, so the delegate must copy what it
			// wants to keep.
			if (pDelegate)
				pDelegate->achievementSubmitted(pMessage->bAchievement ? &pMessage->achievement : nullptr, pMessage->nError);
			break;
		case eMessage_LoginCallback:
			if (g_pfnGameCenterLoginCallback)
				g_pfnGameCenterLoginCallback();
			break;
		case eMessage_UiFailedCallback:
			// Read again here: the screen that registered it may have gone meanwhile.
			if (g_pfnGameCenterUiFailedCallback && !bPreventLoginUi)
				g_pfnGameCenterUiFailedCallback();
			break;
		}
	}
}

Message NewMessage(MessageKind eKind, int nError = 0)
{
	Message message;
	message.nGeneration = s_nGeneration;
	message.eKind = eKind;
	message.nError = nError;
	return message;
}

// Delegate messages and the game's callbacks always go through the main queue, also from the
// main thread, so that nothing changes the game's state from inside a platform report.
void Post(Message message)
{
	// Queued before the post, so that the Deliver call finds its message.
	Pending().push_back(std::move(message));
	MainQueue_Post(Deliver, nullptr);
}

void OnAuthenticationReport(const GameServiceLoginView* pView, int nError, void*)
{
	g_bIsAuthenticating = false;
	if (pView && nError == k_nGameServiceErrorNone)
	{
		Message message = NewMessage(eMessage_ShowView, nError);
		message.view = *pView;
		Post(std::move(message));
		s_bIgnoreNextAuthentication = true;
		return;
	}
	// Goes first in the queue, so the delegate hears the result before the login callback runs.
	Post(NewMessage(eMessage_Auth, nError));
	if (GameService_IsAuthenticated())
		Post(NewMessage(eMessage_LoginCallback));
	else if (nError == k_nGameServiceErrorCancelled && !s_bIgnoreNextAuthentication)
	{
		if (g_pfnGameCenterUiFailedCallback && !bPreventLoginUi)
			Post(NewMessage(eMessage_UiFailedCallback));
	}
	else
		s_bIgnoreNextAuthentication = false;
}

}   // namespace

// These base versions do nothing, so a delegate that leaves one as it is ignores that message.
void GameCenterManagerDelegate::showGameCenterViewController(const GameServiceLoginView&, int)
{
}

void GameCenterManagerDelegate::processGameCenterAuth(int)
{
}

void GameCenterManagerDelegate::reloadScoresComplete(const char*, int)
{
}

void GameCenterManagerDelegate::achievementSubmitted(const GameCenterManager::Achievement*, int)
{
}

bool GameCenterManager_GetIgnoreNextAuthentication()
{
	return s_bIgnoreNextAuthentication;
}

void GameCenterManager_SetIgnoreNextAuthentication(bool bIgnore)
{
	s_bIgnoreNextAuthentication = bIgnore;
}

void GameCenterManager_SetApplicationDelegate(GameCenterManagerDelegate* pDelegate)
{
	// Remembered apart from the manager, so it can be set before GameCenterManager_Login makes
	// one.
	s_pApplicationDelegate = pDelegate;
	if (s_pManager)
		s_pManager->delegate = pDelegate;
}

void GameCenterManager_ForgetDelegate(GameCenterManagerDelegate* pDelegate)
{
	// Only a matching pointer is cleared, so an object that goes away cannot remove a delegate set
	// after it.
	if (s_pApplicationDelegate == pDelegate)
		s_pApplicationDelegate = nullptr;
	if (s_pManager && s_pManager->delegate == pDelegate)
		s_pManager->delegate = nullptr;
}

bool GameCenterManager::isGameCenterAvailable()
{
	return GameService_IsAvailable();
}

void GameCenterManager::forceGameCenterUi()
{
	s_bIgnoreNextAuthentication = true;
	GameService_OpenServiceApp();
}

void GameCenterManager::authenticateLocalUser()
{
	if (bPreventLoginUi || g_bIsAuthenticating)
		return;
	// With a handler already installed the service is not asked again: the call either uses up the
	// ignore flag or, for a signed-out player, asks for the UI-failed callback.
	if (GameService_HasAuthenticateHandler())
	{
		if (s_bIgnoreNextAuthentication)
			s_bIgnoreNextAuthentication = false;
		else if (g_pfnGameCenterUiFailedCallback && !GameService_IsAuthenticated() && !bPreventLoginUi)
			Post(NewMessage(eMessage_UiFailedCallback));
		return;
	}
	// Set before the call, because a report arriving inside it clears the flag.
	g_bIsAuthenticating = true;
	GameService_Authenticate(OnAuthenticationReport, nullptr);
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
	// A category not cached yet counts as 0, so only a positive score makes an entry. With 500
	// cached, 450 changes nothing and 620 replaces it.
	const int64_t nCached = it == localPlayerScoresCache.end() ? 0 : it->second;
	if (nCached < nScore)
		localPlayerScoresCache[szCategory] = nScore;
}

void GameCenterManager::reloadHighScoresForCategory(const char* szCategory)
{
	int64_t nScore = 0;
	const bool bLoaded = GameService_LoadScore(szCategory, &nScore);
	if (bLoaded)
	{
		bLocalPlayerScoresCache = true;
		localPlayerScoresCache[szCategory] = nScore;
		std::printf("Game service scores reloaded: %s\n", szCategory);
		// Called directly, after the cache holds the new score and only on success; the delegate's
		// message follows through the queue in both cases.
		if (g_pfnGameCenterLeaderboardReloadCallback)
			g_pfnGameCenterLeaderboardReloadCallback();
	}
	Message message = NewMessage(eMessage_ScoresReloaded, bLoaded ? 0 : k_nErrorNotDone);
	message.sCategory = szCategory;
	Post(std::move(message));
}

bool GameCenterManager::getLocalHighScore(const char* szCategory, int64_t* pnScore)
{
	if (!bUserEnabled)
		return false;
	// The first query only starts a load and answers false; a later one can find the score. The
	// flag is set first, so a failed load is not repeated by every query.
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
	// Loaded into a local list first, so a failed load leaves the old cache as it was.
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
	getAchievementCacheWithHandler(nullptr, nullptr);
}

void GameCenterManager::getAchievementCacheWithHandler(AchievementCacheHandler pfnHandler, void* pUser)
{
	// When signed out, the handler is not called at all, so a caller must not wait for it.
	// Otherwise it runs before this method returns, with null after a failed load.
	if (!GameService_IsAuthenticated())
		return;
	if (bEarnedAchievementCache)
	{
		reloadAchievementCache(pfnHandler, pUser);
		return;
	}
	const bool bLoaded = LoadAchievementCache();
	if (pfnHandler)
		pfnHandler(bLoaded ? &earnedAchievementCache : nullptr, pUser);
}

void GameCenterManager::reloadAchievementCache(AchievementCacheHandler pfnHandler, void* pUser)
{
	if (!GameService_IsAuthenticated())
		return;
	const bool bLoaded = LoadAchievementCache();
	if (!bLoaded)
		std::printf("Error reloading achievements\n");
	if (pfnHandler)
		pfnHandler(bLoaded ? &earnedAchievementCache : nullptr, pUser);
}

void GameCenterManager::submitAchievement(const char* szIdentifier, double fPercentComplete)
{
	if (!bUserEnabled)
		return;
	if (!bEarnedAchievementCache)
	{
		// The repeated call goes one level deep at most, because a successful load sets
		// bEarnedAchievementCache.
		if (LoadAchievementCache())
			submitAchievement(szIdentifier, fPercentComplete);
		else
			Post(NewMessage(eMessage_AchievementSubmitted, k_nErrorNotDone));
		return;
	}
	const auto it = earnedAchievementCache.find(szIdentifier);
	if (it != earnedAchievementCache.end())
	{
		Achievement& achievement = it->second;
		// Progress only rises: with 40 percent cached, submitting 30 or 40 ends here without a
		// report or message, while 60 goes on.
		if (achievement.fPercentComplete >= 100.0 || achievement.fPercentComplete >= fPercentComplete)
			return;
		achievement.bShowsCompletionBanner = true;
		achievement.fPercentComplete = fPercentComplete;
	}
	else
		earnedAchievementCache[szIdentifier] = Achievement{szIdentifier, fPercentComplete, true};
	const bool bReported = GameService_ReportAchievement(szIdentifier, fPercentComplete);
	Message message = NewMessage(eMessage_AchievementSubmitted, bReported ? 0 : k_nErrorNotDone);
	message.bAchievement = true;
	message.achievement = earnedAchievementCache[szIdentifier];
	Post(std::move(message));
}

const GameCenterManager::Achievement* GameCenterManager::getAchievementFromCache(const char* szIdentifier) const
{
	if (!bUserEnabled || !GameService_IsAuthenticated())
		return nullptr;
	const auto it = earnedAchievementCache.find(szIdentifier);
	// Points into the cache itself, so it must not be kept past a reload, which clears the map, or
	// a release.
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
	{
		s_pManager = new GameCenterManager();
		s_pManager->delegate = s_pApplicationDelegate;
	}
	if (!GameService_IsAuthenticated())
		s_pManager->authenticateLocalUser();
}

void GameCenterManager_Release()
{
	delete s_pManager;
	s_pManager = nullptr;
	++s_nGeneration;
	// These flags live outside the manager, so deleting it does not reset them for the next login.
	g_bIsAuthenticating = false;
	s_bIgnoreNextAuthentication = false;
}

void VlServer_SyncronizeAchievement(const char* szIdentifier, float* pfProgress)
{
	GameCenterManager* pManager = GameCenterManager_GetManager();
	if (!pManager)
		return;
	const GameCenterManager::Achievement* pCached = pManager->getAchievementFromCache(szIdentifier);
	// The game counts progress as a fraction and the service in percent; the higher one wins. For
	// a local 0.25, a cached 40 writes 0.4 back, while a cached 10 or no entry submits 25.
	const float fLocalPercent = *pfProgress * 100.0f;
	if (pCached && pCached->fPercentComplete >= fLocalPercent)
	{
		*pfProgress = static_cast<float>(pCached->fPercentComplete * 0.01);
		return;
	}
	pManager->submitAchievement(szIdentifier, static_cast<double>(*pfProgress) * 100.0);
}
