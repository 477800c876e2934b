/*
 * Plays the part of an online game service on the local machine: sign-in, best scores and
 * achievements, kept in memory and, when a folder is configured, in one text file per player.
 * Signing in reads the file, and each accepted report writes it again. Sign-in results go through
 * GameService_PostReport, which queues them, and the main queue later hands them to the registered
 * handler. Reads and reports are refused until the service is available and the player signed in.
 * The state has no lock of its own.
 */
#include "platform/GameService.h"

#include "platform/Folders.h"
#include "platform/MainQueue.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <sstream>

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
	GameServiceConfig config;
	GameServiceAuthHandler pfnHandler = nullptr;
	void* pHandlerUser = nullptr;
	GameServiceAuthenticator* pAuthenticator = nullptr;
};

GameServiceState& State()
{
	static GameServiceState s_state;
	return s_state;
}

// Counts resets: a report queued before one is dropped.
uint32_t s_nGeneration = 0;

bool Reachable()
{
	return GameService_IsAvailable() && State().bAuthenticated;
}

// The name becomes part of a path, so a slash is refused, and a leading dot too, which rules out
// "..". 64 characters pass, 65 do not.
bool IsFileNameSafe(const std::string& sName)
{
	if (sName.empty() || sName.size() > 64 || sName[0] == '.')
		return false;
	for (char c : sName)
	{
		const bool bSafe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.'
			|| c == '_' || c == '-';
		if (!bSafe)
			return false;
	}
	return true;
}

// An empty folder gives an empty path, on which loading and saving both do nothing: scores then
// last only for the run.
std::string PlayerFile()
{
	const GameServiceConfig& config = State().config;
	return config.sFolder.empty() ? std::string() : config.sFolder + "/" + config.sPlayer + ".txt";
}

// Lines "score <category> <value>" and "achievement <identifier> <percent>"; a line that does not
// read is skipped.
void LoadPlayerFile()
{
	const std::string sPath = PlayerFile();
	if (sPath.empty())
		return;
	std::ifstream file(sPath);
	std::string sLine;
	// A missing file ends the loop at once, leaving the player with no stored scores.
	while (std::getline(file, sLine))
	{
		std::istringstream line(sLine);
		std::string sKind;
		std::string sIdentifier;
		line >> sKind >> sIdentifier;
		if (sKind == "score")
		{
			int64_t nScore = 0;
			if (line >> nScore)
				State().bestScores[sIdentifier] = nScore;
		}
		else if (sKind == "achievement")
		{
			double fPercent = 0.0;
			if (line >> fPercent && fPercent >= 0.0 && fPercent <= 100.0)
				State().achievements[sIdentifier] = fPercent;
		}
	}
}

// Names and identifiers go into a file of space-separated words: one with a space or a line break
// is kept for the run but cannot be stored.
bool IsStorable(const char* sz)
{
	return sz && *sz && std::strpbrk(sz, " \t\r\n") == nullptr;
}

void SavePlayerFile()
{
	const std::string sPath = PlayerFile();
	if (sPath.empty())
		return;
	Folders_CreateAll(State().config.sFolder.c_str(), 0700);
	// The text is written beside the real file and then renamed over it, so a write that fails
	// halfway leaves the earlier file whole.
	const std::string sTemporary = sPath + ".tmp";
	{
		std::ofstream file(sTemporary, std::ios::trunc);
		if (!file)
		{
			std::fprintf(stderr, "game service: cannot write the player's file\n");
			return;
		}
		char szPercent[64];
		for (const auto& [sCategory, nScore] : State().bestScores)
			if (IsStorable(sCategory.c_str()))
				file << "score " << sCategory << ' ' << nScore << '\n';
		for (const auto& [sIdentifier, fPercent] : State().achievements)
		{
			if (!IsStorable(sIdentifier.c_str()))
				continue;
			// 17 significant digits bring the same double back on reading; 0.1 is written as
			// 0.10000000000000001.
			std::snprintf(szPercent, sizeof(szPercent), "%.17g", fPercent);
			file << "achievement " << sIdentifier << ' ' << szPercent << '\n';
		}
		// A full disk may show only when the buffered text is flushed. The enclosing block closes
		// the stream before the rename.
		if (!file.flush())
		{
			std::remove(sTemporary.c_str());
			return;
		}
	}
	std::rename(sTemporary.c_str(), sPath.c_str());
}

struct QueuedReport
{
	uint32_t nGeneration;
	bool bView;
	GameServiceLoginView view;
	int nError;
};

// Reports wait here, in posting order, each with one call posted to the main queue: what is still
// waiting when the program ends is released with the module.
std::deque<QueuedReport>& PendingReports()
{
	static std::deque<QueuedReport> s_pending;
	return s_pending;
}

void DeliverReport(void*)
{
	if (PendingReports().empty())
		return;
	// Taken off the queue before the handler runs, so that the handler may post further reports.
	const QueuedReport report = std::move(PendingReports().front());
	PendingReports().pop_front();
	// A report from before a reset is still removed here, which keeps entries and posted calls in
	// step, but the handler does not hear of it.
	if (report.nGeneration == s_nGeneration && State().pfnHandler)
		State().pfnHandler(report.bView ? &report.view : nullptr, report.nError, State().pHandlerUser);
}

// The stand-in's own sign-in, as configured.
class LocalAuthenticator : public GameServiceAuthenticator
{
public:
	// With Ask, a player not yet signed in is shown a login view and nothing more happens until it
	// is answered. Otherwise the empty report posted here itself signs the player in. An
	// unavailable service posts nothing.
	void Start() override
	{
		if (!GameService_IsAvailable())
			return;
		if (State().config.eSignIn == GameServiceSignIn::Ask && !State().bAuthenticated)
		{
			GameServiceLoginView view{State().config.sPlayer};
			GameService_PostReport(&view, k_nGameServiceErrorNone);
			return;
		}
		GameService_PostReport(nullptr, k_nGameServiceErrorNone);
	}
	void AnswerLoginView(bool bYes) override
	{
		GameService_PostReport(nullptr, bYes ? k_nGameServiceErrorNone : k_nGameServiceErrorCancelled);
	}
	void OpenServiceApp() override { Start(); }
};

LocalAuthenticator s_localAuthenticator;

GameServiceAuthenticator& Authenticator()
{
	return State().pAuthenticator ? *State().pAuthenticator : s_localAuthenticator;
}

}   // namespace

// The match is case-sensitive, and *peSignIn is left unchanged when the result is false.
bool GameService_ParseSignIn(const char* szValue, GameServiceSignIn* peSignIn)
{
	if (!szValue)
		return false;
	if (std::strcmp(szValue, "auto") == 0)
		*peSignIn = GameServiceSignIn::Auto;
	else if (std::strcmp(szValue, "ask") == 0)
		*peSignIn = GameServiceSignIn::Ask;
	else if (std::strcmp(szValue, "off") == 0)
		*peSignIn = GameServiceSignIn::Off;
	else
		return false;
	return true;
}

// Configure before signing in, since the player's file is read only then. A name such as "../x" is
// replaced by "local".
void GameService_Configure(const GameServiceConfig& config)
{
	State().config = config;
	if (!IsFileNameSafe(config.sPlayer))
	{
		std::fprintf(stderr, "game service: the player name must be letters, digits, '.', '_' or '-'; \"local\" it is\n");
		State().config.sPlayer = "local";
	}
}

const GameServiceConfig& GameService_GetConfig()
{
	return State().config;
}

bool GameService_IsAvailable()
{
	return State().bAvailable && State().config.eSignIn != GameServiceSignIn::Off;
}

// Signs in on the spot, even when the configuration says Ask, and without a report to the handler.
bool GameService_Authenticate()
{
	if (!GameService_IsAvailable())
		return false;
	GameService_SignIn();
	return true;
}

// The early return keeps a second sign-in from reading the file again.
void GameService_SignIn()
{
	if (State().bAuthenticated)
		return;
	State().bAuthenticated = true;
	LoadPlayerFile();
}

// The first handler stays until GameService_Reset; later ones are ignored and start nothing.
void GameService_Authenticate(GameServiceAuthHandler pfnHandler, void* pUser)
{
	if (State().pfnHandler)
		return;
	State().pfnHandler = pfnHandler;
	State().pHandlerUser = pUser;
	// Signing in at once is the service's part; the handler still hears of it from the queue.
	if (State().config.eSignIn == GameServiceSignIn::Auto && !State().pAuthenticator && GameService_IsAvailable())
		GameService_SignIn();
	Authenticator().Start();
}

bool GameService_HasAuthenticateHandler()
{
	return State().pfnHandler != nullptr;
}

// A report with neither view nor error means success and signs the player in now, before the
// handler hears of it. The view is copied, so the caller's may be a local variable, as in
// LocalAuthenticator::Start.
void GameService_PostReport(const GameServiceLoginView* pView, int nError)
{
	if (!pView && nError == k_nGameServiceErrorNone && GameService_IsAvailable())
		GameService_SignIn();
	// Queued before the call is posted, so that the call finds its entry.
	PendingReports().push_back({s_nGeneration, pView != nullptr, pView ? *pView : GameServiceLoginView(), nError});
	MainQueue_Post(DeliverReport, nullptr);
}

void GameService_AnswerLoginView(bool bYes)
{
	Authenticator().AnswerLoginView(bYes);
}

void GameService_OpenServiceApp()
{
	std::printf("game service: opening the service's application\n");
	Authenticator().OpenServiceApp();
}

// The pointer is not owned and must stay valid until it is replaced; null brings back the local
// sign-in.
void GameService_SetAuthenticator(GameServiceAuthenticator* pAuthenticator)
{
	State().pAuthenticator = pAuthenticator;
}

bool GameService_IsAuthenticated()
{
	return State().bAuthenticated;
}

const char* GameService_GetLocalPlayerId()
{
	return State().bAuthenticated ? State().sPlayerId.c_str() : "";
}

// The report is logged before the check, so GameService_GetReports shows refused ones too. Only
// the best score is kept: 500, then 300, then 700 leaves 500, 500 and 700.
bool GameService_ReportScore(const char* szCategory, int64_t nScore)
{
	State().reports.push_back({eGameServiceReportScore, szCategory, static_cast<double>(nScore)});
	if (!Reachable())
		return false;
	auto [it, bNew] = State().bestScores.emplace(szCategory, nScore);
	if (!bNew && nScore > it->second)
		it->second = nScore;
	SavePlayerFile();
	return true;
}

// A category never reported gives 0 and true; false leaves *pnScore unchanged.
bool GameService_LoadScore(const char* szCategory, int64_t* pnScore)
{
	if (!Reachable())
		return false;
	const auto it = State().bestScores.find(szCategory);
	*pnScore = it == State().bestScores.end() ? 0 : it->second;
	return true;
}

// Progress never falls: 25 after 40 leaves 40.
bool GameService_ReportAchievement(const char* szIdentifier, double fPercentComplete)
{
	State().reports.push_back({eGameServiceReportAchievement, szIdentifier, fPercentComplete});
	if (!Reachable())
		return false;
	auto [it, bNew] = State().achievements.emplace(szIdentifier, fPercentComplete);
	if (!bNew && fPercentComplete > it->second)
		it->second = fPercentComplete;
	SavePlayerFile();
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

// Does not sign the player out: scores are refused while it is false and reachable again
// afterwards.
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
	// A scripted sign-in stays until its owner takes it away.
	GameServiceAuthenticator* pAuthenticator = State().pAuthenticator;
	// Clears the handler and the configuration as well, so a new handler can be registered.
	State() = GameServiceState();
	State().pAuthenticator = pAuthenticator;
	// The counter lives outside the state, or the line above would set it back and old reports
	// would match again.
	++s_nGeneration;
}
