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

constexpr int k_nAchievementCount = 8;

// One row of the achievement table: its texts, its name at the platform game service (and at a
// second service this game does not use) and its StarCredits reward on first completion.
struct AchievementRow
{
	int32_t nTitleTextId;
	int32_t nDescriptionTextId;
	const char* szPlatformId;
	const char* szOtherServiceId;
	int32_t nReward;
};

// Indexed by AchievementType.
extern const AchievementRow g_pAchievmentList[k_nAchievementCount];

// The achievements as the rest of the game reaches them: a progress read (0 to 1 and above) and
// the one operation that raises progress. They go through these two function pointers, so that
// tests can put a recorder in their place; by default the progress is read from the player's
// statistics and raised by Achievement_Raise.
typedef float (*AchievementProgressFunction)(AchievementType eType);
typedef void (*AchievementAchievedFunction)(AchievementType eType, float fProgress);

extern AchievementProgressFunction g_pfnAchievementProgress;
extern AchievementAchievedFunction g_pfnAchievementAchieved;

float Achievement_GetProgress(AchievementType eType);
// The default progress read: the player's statistics (0 for a type outside the table).
float Achievement_ProgressFromStats(AchievementType eType);
void Achievement_Achieved(AchievementType eType, float fProgress);

// Raises the stored progress of an achievement to fProgress; a lower or equal value (or a type
// outside the table) changes nothing. A raise is reported to the game service when one is signed
// in, pays the row's reward the first time it reaches 1.0, and saves the statistics to their next
// revision.
void Achievement_Raise(AchievementType eType, float fProgress);
