#pragma once

#include <cstdint>

// Every scored element of the landed combos of the run (tricks, manuals, wall rides and grinds),
// with the name it showed and its points, oldest first (a test aid: the run report lists them).
// The elements of the running combo wait until it lands and are dropped when it fails.
struct LandedTrick
{
	int32_t nTrick = 0;     // trick id, or the grind kind when bGrind is set
	int32_t nNameId = 0;    // text id of the name as shown (the rider's stance at the time)
	int32_t nPoints = 0;
	bool bGrind = false;
};

constexpr int32_t k_nLandedTricksKept = 256;

struct LandedTrickLog
{
	LandedTrick aLanded[k_nLandedTricksKept];
	int32_t nLanded = 0;                // the newest k_nLandedTricksKept are kept
	LandedTrick aPending[k_nLandedTricksKept];
	int32_t nPending = 0;
};

extern LandedTrickLog g_landedTrickLog;

// The running combo scored a trick or closed a grind segment; it lands with the combo, or is
// dropped.
void LandedTrickLog_AddPending(int32_t nTrick, int32_t nNameId, int32_t nPoints);
void LandedTrickLog_AddPendingGrind(int32_t nKind, int32_t nNameId, int32_t nPoints);
void LandedTrickLog_Land();
void LandedTrickLog_Drop();
// Empties the log.
void LandedTrickLog_Clear();

// Every gap the run cleared, oldest first, as the HUD named it (a test aid beside the landed
// tricks: the run report lists them). A gap scores no points of its own; whether it was new to the
// park's gap book is kept instead.
struct ClearedGap
{
	const char* szName = nullptr;   // the park table's gap name, which lives as long as the program
	int32_t nPark = 0;
	bool bNew = false;
};

constexpr int32_t k_nClearedGapsKept = 64;

struct ClearedGapLog
{
	ClearedGap aCleared[k_nClearedGapsKept];
	int32_t nCleared = 0;   // the newest k_nClearedGapsKept are kept
};

extern ClearedGapLog g_clearedGapLog;

void ClearedGapLog_Add(const char* szName, int32_t nPark, bool bNew);
void ClearedGapLog_Clear();
