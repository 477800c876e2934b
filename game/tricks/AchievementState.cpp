/*
 * Measures the long jump and the grinder achievements from the play step and reports them through
 * Achievement_Achieved. AchievementState_Step runs both checks: the jump compares the board with
 * the take-off kept in g_achievementState, the grinder reads the total in g_stats.
 * AchievementState_RestartRun clears that take-off and the two trick streaks, which are only reset
 * here and counted where combos land.
 */
#include "game/tricks/AchievementState.h"

#include "board/DynamicObjectSkateboard.h"
#include "game/progress/Stats.h"
#include "game/tricks/Achievements.h"

#include <cmath>

AchievementState g_achievementState;

void AchievementState_RestartRun()
{
	if (Achievement_GetProgress(eAchievementLongJump) <= 1.0f)
	{
		// No take-off is known: CheckLongJump needs a tick of 0 or more, so a step on the ground
		// or in contact must come first.
		g_achievementState.nTakeOffTick = -1;
		if (g_pDynamicObjectSkateboard)
			g_achievementState.v3TakeOffPosition = g_pDynamicObjectSkateboard->frame.v3Translation;
	}
	g_achievementState.nKickflipStreak = 0;
	g_achievementState.nShoveItStreak = 0;
}

namespace
{

constexpr int32_t k_nLongJumpMinSteps = 17;
constexpr float k_fLongJumpMinDistanceSquared = 4000.0f;
// The grind distance at which the grinder is complete is 1 / this (about 717.2 units); progress
// is reported in fifths of it.
constexpr float k_fGrinderProgressPerUnit = 0.00139435974f;
constexpr float k_fGrinderFifthsPerUnit = 0.00697179884f;
constexpr float k_fGrinderReportStep = 0.2f;

void CheckLongJump(int32_t nPlayTick, const VL::Vec3& v3BoardPosition, bool bWheelOnGround, bool bContactImpulse)
{
	if (Achievement_GetProgress(eAchievementLongJump) > 1.0f || !(bWheelOnGround || bContactImpulse))
		return;
	AchievementState& state = g_achievementState;
	// Contact alone moves the take-off but cannot land a jump. With a take-off at tick 100, a
	// wheel down at tick 117 qualifies and at 116 does not.
	if (bWheelOnGround && state.nTakeOffTick >= 0 && nPlayTick - state.nTakeOffTick >= k_nLongJumpMinSteps)
	{
		// Height is left out, so a long drop adds nothing. Travelling 64 units gives 4096 and
		// passes; 63 gives 3969 and does not.
		const float dx = v3BoardPosition.x - state.v3TakeOffPosition.x;
		const float dz = v3BoardPosition.z - state.v3TakeOffPosition.z;
		if (dx * dx + dz * dz > k_fLongJumpMinDistanceSquared)
			Achievement_Achieved(eAchievementLongJump, 1.0f);
	}
	// Every step on the ground or in contact moves the take-off: a jump counts from the last one.
	state.nTakeOffTick = nPlayTick;
	state.v3TakeOffPosition = v3BoardPosition;
}

void CheckGrinder()
{
	const float fStored = Achievement_GetProgress(eAchievementGrinder);
	if (fStored > 1.0f)
		return;
	const float fDistance = g_stats.fGrindDistance;
	// With nothing stored, 300 units give about 0.42, which is over one step, and floor(2.09) *
	// 0.2 reports 0.4. The next report then waits until v passes 0.6, at about 430 units.
	const float v = fDistance * k_fGrinderProgressPerUnit;
	if (v > 1.0f)
		Achievement_Achieved(eAchievementGrinder, 1.0f);
	else if (v - fStored > k_fGrinderReportStep)
		Achievement_Achieved(eAchievementGrinder, std::floor(fDistance * k_fGrinderFifthsPerUnit) * k_fGrinderReportStep);
}

}

void AchievementState_Step(int32_t nPlayTick, const VL::Vec3& v3BoardPosition, bool bWheelOnGround,
	bool bContactImpulse)
{
	CheckLongJump(nPlayTick, v3BoardPosition, bWheelOnGround, bContactImpulse);
	CheckGrinder();
}
