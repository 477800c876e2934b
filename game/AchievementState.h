#pragma once

#include <cstdint>

#include "engine/common/Vec3.h"

// What the trick achievements count between combos: landed combos of exactly one kickflip, and of
// exactly one shove-it, in a row; and where and when the board last left the ground, for the long
// jump.
struct AchievementState
{
	int32_t nKickflipStreak = 0;
	int32_t nShoveItStreak = 0;
	VL::Vec3 v3TakeOffPosition;
	int32_t nTakeOffTick = -1;
};

extern AchievementState g_achievementState;

// A run starts again (a start, restart, respawn or rewind): until the long jump has been achieved
// it is measured from where the board is now; the trick streaks start again.
void AchievementState_RestartRun();
