#include "game/AchievementState.h"

AchievementState g_achievementState;
