/*
 * Forwards achievement reads and raises through two replaceable function pointers, with defaults
 * that read the statistics and ignore raises.
 */
#include "game/Achievements.h"

#include "game/Stats.h"

namespace
{

float ProgressFromStats(AchievementType eType)
{
	// Keeps the type within the progress array, since it is used directly as the index.
	if (eType < 0 || eType >= Stats::k_nNumAchievements)
		return 0.0f;
	return g_stats.afAchievementProgress[eType];
}

void AchievedNothing(AchievementType, float)
{
}

}

AchievementProgressFunction g_pfnAchievementProgress = ProgressFromStats;
AchievementAchievedFunction g_pfnAchievementAchieved = AchievedNothing;

float Achievement_GetProgress(AchievementType eType)
{
	// A null pointer reads as no progress.
	return g_pfnAchievementProgress ? g_pfnAchievementProgress(eType) : 0.0f;
}

void Achievement_Achieved(AchievementType eType, float fProgress)
{
	if (g_pfnAchievementAchieved)
		g_pfnAchievementAchieved(eType, fProgress);
}
