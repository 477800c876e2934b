#pragma once
// The leaderboards the game has, as its requests name them: one of six tables; a level that holds
// a park's leaderboard slot in its low ten bits and the park above them; a mode that is 0 (normal)
// or 1 (realistic), or the index of one of the park's missions for a mission's own score. The
// server keeps scores for these alone. The park counts mirror the park table, which a world test
// holds them to.
#include <cstdint>
#include <string_view>

constexpr int k_nBoardKeyParks = 25;
constexpr int k_nBoardKeySlots = 6;
constexpr int k_nBoardKeyParkShift = 10;
// Each park's missions, by park index.
extern const int k_anBoardKeyParkMissions[k_nBoardKeyParks];

bool BoardKeys_IsTable(std::string_view sTable);
bool BoardKeys_IsPark(int64_t nPark);
bool BoardKeys_IsLevel(int64_t nLevelId);
// nMode on the board of nLevelId, which must be a level.
bool BoardKeys_IsMode(int64_t nLevelId, int64_t nMode);
