/*
 * Holds the shared trick-achievement counters and resets them when a run starts again.
 */
#include "game/AchievementState.h"

#include "board/DynamicObjectSkateboard.h"
#include "game/Achievements.h"

AchievementState g_achievementState;

void AchievementState_RestartRun()
{
	// Progress of exactly 1 still resets the take-off; only a value above 1 leaves it alone.
	if (Achievement_GetProgress(eAchievementLongJump) <= 1.0f)
	{
		g_achievementState.nTakeOffTick = -1;
		if (g_pDynamicObjectSkateboard)
			g_achievementState.v3TakeOffPosition = g_pDynamicObjectSkateboard->frame.v3Translation;
	}
	g_achievementState.nKickflipStreak = 0;
	g_achievementState.nShoveItStreak = 0;
}
