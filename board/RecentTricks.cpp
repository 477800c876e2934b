#include "board/RecentTricks.h"

#include "board/TrickTables.h"

RecentTrickEntry g_pRecentTrickBuffer[k_nRecentTrickEntries];

namespace
{
bool IsEmpty(uint32_t nCode)
{
	return (nCode & 1) ? (nCode & ~1u) == k_nRecentGrindEmpty - 1 : nCode == k_nRecentTrickEmpty;
}
}   // namespace

void Tricks_AddTrickToRecentBuffer(const TrickBufferElement& element)
{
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
