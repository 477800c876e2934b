/*
 * Keeps the two repetition memories that scoring draws on. Landed codes sit in a fixed array,
 * where adding a code renews its entry or claims a slot, and ageing must run once per step for the
 * timers to mean seconds. The path test measures a point's distance to the recorded segments and
 * can leave out the line in progress.
 */
#include "board/RecentTricks.h"

#include "board/DynamicObjectSkateboard.h"
#include "board/TrickTables.h"

RecentTrickEntry g_pRecentTrickBuffer[k_nRecentTrickEntries];

namespace
{
constexpr float k_fCloseToPathSqrd = 64.0f;

bool IsKeyStart(const TrickPath& path, const TrickPath::Point& point)
{
	return point.eType == TrickPath::eNodeLineStart && point.v3Position == path.keyPoints[0].v3Position;
}

float SegmentDistanceSqrd(const VL::Vec3& a, const VL::Vec3& b, const VL::Vec3& p)
{
	const VL::Vec3 v3Along = b - a;
	// The two dot products sum to the segment's squared length, so coincident ends give 0 and the
	// distance is measured to a.
	const float fDenominator = (p - a).Dot(v3Along) + (b - p).Dot(v3Along);
	float t = fDenominator > 0.0f ? (p - a).Dot(v3Along) / fDenominator : 0.0f;
	t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
	return VL::DistanceSqrd(a + v3Along * t, p);
}

bool IsEmpty(uint32_t nCode)
{
	return (nCode & 1) ? (nCode & ~1u) == k_nRecentGrindEmpty - 1 : nCode == k_nRecentTrickEmpty;
}
}   // namespace

void Tricks_AddTrickToRecentBuffer(const TrickBufferElement& element)
{
	// The whole buffer is searched for the code before a slot is chosen, or a repeat could land in
	// an earlier empty slot as a duplicate. Three landings in time leave multipliers of 0.25,
	// 0.0625 and 0.015625.
	for (RecentTrickEntry& entry : g_pRecentTrickBuffer)
	{
		if (entry.nCode == element.nCode)
		{
			entry.fTimer = k_fRecentTrickSeconds;
			entry.fMultiplier *= 0.25f;
			return;
		}
	}
	RecentTrickEntry* pTarget = nullptr;
	RecentTrickEntry* pOldest = &g_pRecentTrickBuffer[0];
	for (RecentTrickEntry& entry : g_pRecentTrickBuffer)
	{
		if (IsEmpty(entry.nCode))
		{
			pTarget = &entry;
			break;
		}
		// This pick counts only when the loop finds no empty slot; on equal timers the earlier
		// slot is kept.
		if (entry.fTimer < pOldest->fTimer)
			pOldest = &entry;
	}
	if (!pTarget)
		pTarget = pOldest;
	pTarget->nCode = element.nCode;
	pTarget->fTimer = k_fRecentTrickSeconds;
	pTarget->fMultiplier = 0.25f;
	const int32_t nKind = static_cast<int32_t>(element.nCode / 2);
	pTarget->nFamily = ((element.nCode & 1) && nKind >= 1 && nKind < k_nNumGrinds) ? Grind_GetFamily(nKind) : 0;
}

void Tricks_AgeRecentBuffer()
{
	for (RecentTrickEntry& entry : g_pRecentTrickBuffer)
	{
		if (entry.nCode == k_nRecentGrindEmpty || entry.nCode == k_nRecentTrickEmpty)
			continue;
		// At 0.016 s a step, an entry lasts about 1875 steps. Expiry changes just the code, as the
		// other fields are overwritten when the slot is reused.
		entry.fTimer -= 0.016f;
		if (entry.fTimer <= 0.0f)
			entry.nCode = k_nRecentTrickEmpty;
	}
}

void Tricks_ClearRecentBuffer()
{
	for (RecentTrickEntry& entry : g_pRecentTrickBuffer)
		entry = RecentTrickEntry();
}

float Tricks_GetRecentMultiplier(uint32_t nCode)
{
	for (int32_t i = k_nRecentTrickEntries - 1; i >= 0; --i)
		if (g_pRecentTrickBuffer[i].nCode == nCode)
			return g_pRecentTrickBuffer[i].fMultiplier;
	return 1.0f;
}

bool Tricks_IsPointCloseToPath(const TrickPath& path, const VL::Vec3& v3Point)
{
	const int32_t nCount = path.nCount < TrickPath::k_nPoints ? path.nCount : TrickPath::k_nPoints;
	if (nCount < 2)
		return false;
	const bool bSkipOwnLine = path.nKeyCount > 0 && path.nState != 2;
	bool bSkipping = false;
	if (bSkipOwnLine && path.points[0].eType != TrickPath::eNodeLineStart)
	{
		// After the ring wrapped, its first points may continue the line whose start lies further on.
		for (int32_t j = nCount - 1; j >= 1; --j)
		{
			if (path.points[j].eType == TrickPath::eNodeLineStart)
			{
				bSkipping = IsKeyStart(path, path.points[j]);
				break;
			}
		}
	}
	for (int32_t i = 0; i + 1 < nCount; ++i)
	{
		const TrickPath::Point& start = path.points[i];
		if (bSkipOwnLine)
		{
			if (IsKeyStart(path, start))
			{
				bSkipping = true;
				continue;
			}
			if (start.eType == TrickPath::eNodeTrickClose)
			{
				// The segment leaving a closing point is skipped too, since it joins one stretch
				// to the next; testing can resume with the one after it.
				bSkipping = false;
				continue;
			}
			if (bSkipping)
				continue;
		}
		if (SegmentDistanceSqrd(start.v3Position, path.points[i + 1].v3Position, v3Point) < k_fCloseToPathSqrd)
			return true;
	}
	return false;
}

bool Tricks_IsCloseToPath(float)
{
	if (!g_pDynamicObjectSkateboard)
		return false;
	return Tricks_IsPointCloseToPath(g_trickPath, g_pDynamicObjectSkateboard->frame.v3Translation);
}
