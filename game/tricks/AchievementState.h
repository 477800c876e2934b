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

// The achievements the play step measures itself, once per step after the countdown and never
// while rewinding: the long jump (at least 17 steps from the last step on the ground or in
// contact, landing more than sqrt(4000) units away across the ground) and the grinder (in fifths
// of the total grind distance, complete past about 717.2 units).
void AchievementState_Step(int32_t nPlayTick, const VL::Vec3& v3BoardPosition, bool bWheelOnGround,
	bool bContactImpulse);
