#pragma once

#include <cstdint>

// The eight achievements, in the order of the achievement table and of the progress the
// statistics keep.
enum AchievementType : int32_t
{
	eAchievementSkateboardLicense = 0,
	eAchievementKickflip = 1,
	eAchievementShoveIt = 2,
	eAchievementGrinder = 3,
	eAchievementLongJump = 4,
	eAchievementBigScore = 5,
	eAchievementTrickMaster = 6,
	eAchievementInvisibleWall = 7,
};

// The achievements as the rest of the game reaches them: a progress read (0 to 1 and above) and
// the one operation that raises progress. They go through these two function pointers, so that the
// achievements module can install its own and tests a recorder; by default the progress is read
// from the player's statistics and raising it does nothing.
typedef float (*AchievementProgressFunction)(AchievementType eType);
typedef void (*AchievementAchievedFunction)(AchievementType eType, float fProgress);

extern AchievementProgressFunction g_pfnAchievementProgress;
extern AchievementAchievedFunction g_pfnAchievementAchieved;

float Achievement_GetProgress(AchievementType eType);
void Achievement_Achieved(AchievementType eType, float fProgress);
