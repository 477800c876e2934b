/*
 * Holds the achievement table and the way progress is read and raised. Callers use
 * Achievement_GetProgress and Achievement_Achieved, which forward through two replaceable
 * pointers. By default these lead to g_stats and to Achievement_Raise, which reports, rewards,
 * stores and saves a raise in that order.
 */
#include "game/tricks/Achievements.h"

#include "game/progress/Stats.h"
#include "online/GameCenterManager.h"

// Rows must stay in AchievementType order, since Achievement_Raise indexes by type.
const AchievementRow g_pAchievmentList[k_nAchievementCount] = {
	{1590, 1591, "SKATEBOARD_LICENSE", "skateboard_license", 10},
	{1592, 1593, "KICKFLIP", "kickflip", 20},
	{1594, 1595, "SHOVE_IT", "shove_it", 40},
	{1596, 1597, "GRINDER", "grinder", 40},
	{1598, 1599, "LONG_JUMP", "long_jump", 50},
	{1600, 1601, "BIG_SCORE", "big_score", 20},
	{1602, 1603, "TRICK_MASTER", "trick_master", 50},
	{1604, 1605, "INVISIBLE_WALL", "invisible_wall", 40},
};

namespace
{

bool InTable(AchievementType eType)
{
	return eType >= 0 && eType < k_nAchievementCount;
}

}

float Achievement_ProgressFromStats(AchievementType eType)
{
	return InTable(eType) ? g_stats.afAchievementProgress[eType] : 0.0f;
}

AchievementProgressFunction g_pfnAchievementProgress = Achievement_ProgressFromStats;
AchievementAchievedFunction g_pfnAchievementAchieved = Achievement_Raise;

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

void Achievement_Raise(AchievementType eType, float fProgress)
{
	if (!InTable(eType))
		return;
	// Equal values stop here too, so reporting 1.0 again neither pays nor saves twice.
	float& fStored = g_stats.afAchievementProgress[eType];
	// Written so that a stored NaN (a damaged file) is raised rather than kept.
	if (fStored >= fProgress)
		return;
	const AchievementRow& row = g_pAchievmentList[eType];
	// The service is given percent: 0.4 is sent as 40.
	if (GameCenterManager* pManager = GameCenterManager_GetManager())
		pManager->submitAchievement(row.szPlatformId, double(fProgress) * 100.0);
	// Compares with the old value, so it must come before the store below. The negated test lets a
	// stored NaN count as not yet completed.
	if (fProgress >= 1.0f && !(fStored >= 1.0f))
		g_stats.AddStarCredits(row.nReward, true);
	fStored = fProgress;
	g_stats.SaveToNextRevision();
}
