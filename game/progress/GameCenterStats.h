#pragma once

#include <cstdint>

#include "game/progress/Stats.h"

// The values reported to the platform game service for the signed-in player, per park: the best
// scores of the two park leaderboards and the mission scores. Reconciled with the service, and
// the achievement progress of g_stats with it, after every sign-in and score reload. One instance,
// g_gameCenterStats.
class GameCenterStats
{
public:
	static constexpr int k_nPlayerIdSize = 64;
	static constexpr int k_nFileNameSize = 71;   // "gc_" + 63 characters + ".bin"
	static constexpr int k_nFileVersion = 2;

	// Achievement ids in the order of g_stats.afAchievementProgress.
	static const char* const k_apszAchievementIds[Stats::k_nNumAchievements];

	GameCenterStats();
	~GameCenterStats();
	GameCenterStats(const GameCenterStats&) = delete;
	GameCenterStats& operator=(const GameCenterStats&) = delete;

	// Sizes the per-park arrays as g_stats's and sets bClearOnSync. Once, at start-up, with
	// Stats::Initialise.
	void Initialise();

	// The achievement progress of g_stats and every mirrored value of this record to 0.
	void ClearMirroredValues();

	// Sign-in callback: takes the player's id and file name (a new player starts from cleared
	// values), and signs in or switches the service on or off by the player's choice.
	static void OnGameCenterLogin();
	// Score-reload callback: reconciles with the service.
	static void OnLeaderboardReload();

	// The larger of local and service values wins on both sides: achievements through the
	// manager, park and mission bests taken from the service or reported to it.
	void SyncronizeWithServer();

	// Writes "gc_%s.bin" when a player has signed in.
	void Save();

	Stats::WorldRecord aWorld[k_nNumWorlds];
	char szPlayerId[k_nPlayerIdSize] = {};
	char szFileName[k_nFileNameSize] = {};
	uint8_t bClearOnSync = 0;
};

extern GameCenterStats g_gameCenterStats;

// The game service exists, the player uses it and has signed in: the service's bests are kept.
bool GameCenterStats_PlayerSignedIn();
