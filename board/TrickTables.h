#pragma once

#include <cstdint>

// The constant tables of tricks and grinds: what rotation each trick is, the text ids of their
// names in both stances, the grind families and the score tables.

constexpr int32_t k_nNumTricks = 360;   // trick ids 0 to 359
constexpr int32_t k_nNumGrinds = 27;    // grind kinds 0 (none) to 26

// Trick ids with a meaning of their own.
constexpr int32_t k_nTrickOllie = 16;
constexpr int32_t k_nTrickNollie = 17;
constexpr int32_t k_nTrickImpossible = 18;
constexpr int32_t k_nTrickLate = 43;
constexpr int32_t k_nTrickDoubleImpossible = 52;
constexpr int32_t k_nTrickWallRide = 93;
constexpr int32_t k_nTrickManual = 126;
constexpr int32_t k_nTrickNoseManual = 127;
constexpr int32_t k_nTrickBackwardsStart = 358;
constexpr int32_t k_nTrickBackwardsNollieStart = 359;

// Descriptor flags.
constexpr uint32_t k_nTrickDescCounts = 1;      // every descriptor has it; 0 ends the table
constexpr uint32_t k_nTrickDescVertical = 2;    // end-over-end family, worth 50 more in street league
constexpr uint32_t k_nTrickDescFlipsOnly = 4;   // scored by its flips alone in street league
// The two families classification looks tricks up in.
constexpr uint32_t k_nTrickFamilyPlain = k_nTrickDescCounts;
constexpr uint32_t k_nTrickFamilyVertical = k_nTrickDescCounts | k_nTrickDescVertical;

// One rotation trick: flips about the long axis, board spin and rider body rotation in half
// turns, each signed by its direction.
struct TrickDesc
{
	uint32_t nFlags;
	int32_t nFlips;
	int32_t nSpin;
	int32_t nBody;
	int32_t nTrick;
};

constexpr int32_t k_nNumTrickDescs = 386;
// Ends with a descriptor of flags 0. Some tricks are listed twice, alike; searches take the first.
extern const TrickDesc g_pTrickDescArray[k_nNumTrickDescs + 1];

// Text ids of the trick names: 536 + id, and 896 + id for goofy riders.
extern const int32_t g_pszTrickNamesId[k_nNumTricks];
extern const int32_t g_pszTrickNamesGoofyId[k_nNumTricks];

// Points of each trick under normal scoring.
extern const int32_t g_pnTrickScores[k_nNumTricks];

// The first descriptor of a trick, or null for ids that are no rotation (ollie, markers, manuals).
const TrickDesc* Trick_FindDesc(int32_t nTrick);
// The trick of the first descriptor with exactly these flags and counts, or -1.
int32_t Trick_FindByRotation(uint32_t nFamily, int32_t nFlips, int32_t nSpin, int32_t nBody);
// Text id of a trick's name in the given stance; 0 for ids outside 0..359.
int32_t Trick_GetNameId(int32_t nTrick, bool bGoofy);
// A trick's street-league value: from its rotation, or a fixed value for the ids without one.
int32_t Trick_GetStreetLeagueScore(int32_t nTrick);
// A trick's base value under the scoring in force (g_slsScoring); 0 for ids outside 0..359.
int32_t Trick_GetScore(int32_t nTrick);

// Text id of a grind's name (kinds 3 and 4 share one); 0 outside 0..26.
int32_t Grind_GetNameId(int32_t nKind);
// Grinds of one family halve each other's points; 0 outside 0..26.
int32_t Grind_GetFamily(int32_t nKind);
// The kind as seen from the other side of the edge: single-truck kinds swap in pairs.
int32_t Grind_GetSwappedKind(int32_t nKind);
// Points of a grind kind in the normal and the street-league table; 0 outside 0..26.
int32_t Grind_GetTableScore(int32_t nKind, bool bStreetLeague);
// The grind's scoring unit under the scoring in force: the normal points / 8, or the street-league
// points x 2.
int32_t Grind_GetUnit(int32_t nKind);
