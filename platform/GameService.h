#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Linux has no platform game service: this local stand-in plays its part. It has one local
// player with a fixed id; it keeps the best score reported per leaderboard category and the
// highest percentage per achievement, and answers reads from them. Once configured with a folder
// it keeps them per player name in "<folder>/<player>.txt" (written to a temporary name and
// renamed), read back at sign-in. Nothing leaves the machine. Every report is logged for tests.
//
// Signing in with a handler works as the platform's does: the handler is installed once and then
// hears every report (a login view to present, or none, and an error code) from the main queue.
// How the stand-in signs in is configured: at once (auto), after the player answered a login view
// (ask), or never, with no service at all (off).

constexpr const char* k_szGameServiceLocalPlayerId = "G:1000001";

// The error codes a sign-in report carries.
constexpr int k_nGameServiceErrorNone = 0;
constexpr int k_nGameServiceErrorCancelled = 2;
constexpr int k_nGameServiceErrorInProgress = 7;

enum class GameServiceSignIn
{
	Auto,   // signed in at once, no view
	Ask,    // a login view naming the player is reported; its answer signs in or cancels
	Off,    // no service
};

struct GameServiceConfig
{
	std::string sPlayer = "local";   // letters, digits, '.', '_' and '-' only; else "local"
	GameServiceSignIn eSignIn = GameServiceSignIn::Auto;
	std::string sFolder;             // where the player files live; empty: kept for the run only
};

// Reads "auto", "ask" or "off"; false (the mode left alone) for anything else.
bool GameService_ParseSignIn(const char* szValue, GameServiceSignIn* peSignIn);
// Takes the configuration; a player name that cannot be a file name becomes "local", with a
// diagnostic line.
void GameService_Configure(const GameServiceConfig& config);
const GameServiceConfig& GameService_GetConfig();

// False while the service is off or a test has made it unreachable.
bool GameService_IsAvailable();

// Signs the local player in at once; false when the service is unavailable.
bool GameService_Authenticate();

// The login view the stand-in reports in ask mode: who would sign in.
struct GameServiceLoginView
{
	std::string sPlayer;
};

// A sign-in report: a login view to present (or null) and an error code.
using GameServiceAuthHandler = void (*)(const GameServiceLoginView* pView, int nError, void* pUser);

// The sign-in half of the service, which tests replace with a scripted one.
class GameServiceAuthenticator
{
public:
	virtual ~GameServiceAuthenticator() = default;
	// The handler was just installed: report, later, through GameService_PostReport.
	virtual void Start() = 0;
	// The presented login view was answered.
	virtual void AnswerLoginView(bool bYes) = 0;
	// The player asked for the service's own application.
	virtual void OpenServiceApp() = 0;
};

// Installs the handler (once: a later call keeps the first) and starts signing in.
void GameService_Authenticate(GameServiceAuthHandler pfnHandler, void* pUser);
// A handler has been installed.
bool GameService_HasAuthenticateHandler();
// Hands a report to the installed handler through the main queue; a success signs the player in
// first. Reports still queued when the service is reset are dropped.
void GameService_PostReport(const GameServiceLoginView* pView, int nError);
// The answer of the login view the application presented.
void GameService_AnswerLoginView(bool bYes);
// Opens the service's own application; here the sign-in simply runs again.
void GameService_OpenServiceApp();
// Null: the stand-in's own sign-in. Tests install a scripted one and restore null.
void GameService_SetAuthenticator(GameServiceAuthenticator* pAuthenticator);
// Signs the player in (loading the player's file), as a successful report does.
void GameService_SignIn();
bool GameService_IsAuthenticated();
// The signed-in player's id; "" when nobody is signed in.
const char* GameService_GetLocalPlayerId();

// Files a score; the category keeps the best. False when not signed in or unavailable.
bool GameService_ReportScore(const char* szCategory, int64_t nScore);
// The player's best score in a category, 0 when none. False when not signed in or unavailable.
bool GameService_LoadScore(const char* szCategory, int64_t* pnScore);

struct GameServiceAchievement
{
	std::string sIdentifier;
	double fPercentComplete = 0.0;   // 0 to 100
};

// Files achievement progress; the achievement keeps the highest. False when not signed in or
// unavailable.
bool GameService_ReportAchievement(const char* szIdentifier, double fPercentComplete);
// Every achievement the player has progress in. False when not signed in or unavailable.
bool GameService_LoadAchievements(std::vector<GameServiceAchievement>* pAchievements);

// What was reported, in order, accepted or not.
enum GameServiceReportKind
{
	eGameServiceReportScore,
	eGameServiceReportAchievement,
};

struct GameServiceReport
{
	GameServiceReportKind eKind;
	std::string sIdentifier;   // category or achievement
	double fValue;             // score or percentage
};

const std::vector<GameServiceReport>& GameService_GetReports();
void GameService_ClearReports();

// For tests: reachability, another local player's id, signing out, and a fresh run (the
// configuration back to its defaults, the handler removed, queued reports dropped; an installed
// authenticator stays).
void GameService_SetAvailable(bool bAvailable);
void GameService_SetLocalPlayerId(const char* szId);
void GameService_SignOut();
void GameService_Reset();
