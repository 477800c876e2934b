/*
 * Turns a grind's kind, length and repetition into points: the repeat factor scales the rate, and
 * rate times length is added to a total kept on the unit's grain.
 */
#include "board/GrindScoring.h"

#include <algorithm>

#include "board/RecentTricks.h"
#include "board/TrickTables.h"

float Grind_RepeatFactor(int32_t nKind, bool bNearPath)
{
	float fRepeat = 1.0f;
	float fFamily = 1.0f;
	const int32_t nFamily = Grind_GetFamily(nKind);
	for (const RecentTrickEntry& entry : g_pRecentTrickBuffer)
	{
		if (!(entry.nCode & 1u))
			continue;
		const int32_t nEntryKind = int32_t(entry.nCode >> 1);
		// The empty marker is a grind code one past the table.
		if (nEntryKind < 1 || nEntryKind >= k_nNumGrinds)
			continue;
		if (nEntryKind == nKind)
			fRepeat = entry.fMultiplier;
		else if (Grind_GetFamily(nEntryKind) == nFamily)
			fFamily *= 0.5f;
	}
	float m = fFamily * fRepeat;
	if (bNearPath)
		m *= 0.5f;
	return m;
}

int32_t Grind_StepRate(int32_t nKind, float fDistance, float fFactor)
{
	const float d = std::max(fDistance - 4.0f, 0.0f);
	float fBase = std::max(float(Grind_GetTableScore(nKind, false)) / (0.2f * d + 0.5f), 50.0f);
	if (nKind >= 23 && nKind <= 26 && d > 0.0f)
		fBase *= 0.1f;
	// For a kind outside 23 to 26, a table score of 1000 at distance 9 gives d = 5, a base of 1000
	// / 1.5 = 666.7 and, at factor 1, a rate of 83. A factor outside 0 to 1 counts as 1.
	const float q = fFactor >= 0.0f && fFactor <= 1.0f ? 0.125f * fFactor : 0.125f;
	return std::max(int32_t(q * fBase), 2);
}

float Grind_AddPoints(float fPoints, int32_t nRate, float fLength, int32_t nUnit)
{
	if (nUnit == 0)
		return fPoints;
	const float fUnit = float(nUnit);
	// Truncation drops the remainder: 11.5 points with a unit of 512 make 5.75 steps, kept as 5,
	// which is 10 points.
	const int32_t nSteps = int32_t((fPoints + float(nRate) * fLength) * 256.0f / fUnit);
	return float(nSteps) * fUnit / 256.0f;
}
