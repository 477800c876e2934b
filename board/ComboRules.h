#pragma once

#include <cstdint>

#include "board/TrickState.h"
#include "engine/common/Vec3.h"

// The rules a landed line is scored by, kept free of the HUD, the replay and the statistics so
// that each can be checked on its own numbers.

// Street league rates a line 1 to 10: 1 + 9 (1 - e^(-0.0015 s)).
float StreetLeague_LineRating(int32_t nScore);
// Keeps the line among the four best (best first; one not above the fourth is dropped), counts
// it (at most 4 lines) and returns the run's street-league score: the sum over the kept lines of
// the rating x 1000, each cut to a whole number.
int32_t StreetLeague_AddLine(StreetLeagueScoring& scoring, int32_t nScore);

// What a walk over a landed combo's entries found.
struct ComboWalk
{
	int32_t nTransfers = 0;       // grinds more than 20 units from the previous grind, with a
	                              // real trick or a hand grind between them
	bool bGrind = false;          // a grind other than a hand grind
	bool bTrick = false;          // since the last grind a real trick, or the last grind was a hand grind
};

// A hand grind (kinds 23 to 26) counts as a trick for the next grind's transfer.
bool Grind_IsHandGrind(int32_t nKind);
// Tricks 16, 17 and 43 mark how a trick began rather than being one.
bool Trick_IsMarker(int32_t nTrick);

ComboWalk Combo_Walk(const TrickBufferElement* pEntries, int32_t nEntries);

// Raises the flow multiplier for a landed line by its walk and moves the line state: transfers
// pay once per line state 2; grinds alone and tricks alone move between states 1 and 2.
void TrickFlow_ApplyLine(TrickFlow& flow, const ComboWalk& walk);

// The match value of a follow-the-leader candidate from its distance value (a squared distance,
// less the squared match distance for a trick): 4 / max(4, sqrt(v)), 0 below 0.1. A negative value
// (a trick inside the match distance) counts as 0, a full match.
float FollowTheLeader_MatchValue(float fDistanceValue);

// The distance value of a ghost candidate at v3Ghost for a combo entry at v3Entry: the offset
// loses 70 % of its horizontal part along the ghost's horizontal travel (when that is longer than
// 0.00001). A grind gives its squared length; a trick its squared horizontal part plus its squared
// height (none for a listed trick) minus fMatchDistance squared.
float FollowTheLeader_DistanceValue(const VL::Vec3& v3Entry, const VL::Vec3& v3Ghost, const VL::Vec3& v3Travel,
	bool bGrind, bool bListed, float fMatchDistance);
