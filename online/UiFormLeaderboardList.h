#pragma once

#include <cstdint>

// The list of the game's leaderboards, opened from the main menu.
class UiFormLeaderboardList
{
public:
	// The game type when the list was opened (-1 for a type of 4 or above), so that leaving the
	// list can return to that game.
	static int32_t s_nPreviousGameType;
};
