#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Linux has no platform game service: this local stand-in plays its part. It has one local
// player with a fixed id, signed in at once when asked; it keeps, for the run only, the best score
// reported per leaderboard category and the highest percentage per achievement, and answers reads
// from them. Nothing leaves the process. Every report is logged for tests to read.

constexpr const char* k_szGameServiceLocalPlayerId = "G:1000001";

// False while a test has made the service unreachable.
bool GameService_IsAvailable();

// Signs the local player in; false when the service is unavailable.
bool GameService_Authenticate();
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

// For tests: reachability, another local player's id, signing out, and a fresh run.
void GameService_SetAvailable(bool bAvailable);
void GameService_SetLocalPlayerId(const char* szId);
void GameService_SignOut();
void GameService_Reset();
