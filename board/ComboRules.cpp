/*
 * Turns a landed combo into numbers. Combo_Walk reduces the entry list to a transfer count and two
 * flags, and TrickFlow_ApplyLine pays those into the flow multiplier through a small line state.
 * Street league scoring stands apart and works on finished line scores. For follow-the-leader, the
 * distance value is the input of the match value. Nothing is remembered here; the state lives in
 * the structures passed in.
 */
#include "board/ComboRules.h"

#include "board/TrickTables.h"

#include <cmath>

namespace
{
// Two grinds further apart than 20 units (squared) are a transfer.
constexpr float k_fTransferDistanceSquared = 400.0f;
// The line state's timer: a line state 2 older than this pays a transfer again.
constexpr float k_fLineStateRenewSeconds = 0.5f;
constexpr int32_t k_nLineStateNone = 0;
constexpr int32_t k_nLineStateTricks = 1;
constexpr int32_t k_nLineStateGrinds = 2;
constexpr int32_t k_nLineStateRenewed = 3;
}   // namespace

float StreetLeague_LineRating(int32_t nScore)
{
	return 1.0f + 9.0f * (1.0f - std::exp(-0.0015f * float(nScore)));
}

int32_t StreetLeague_AddLine(StreetLeagueScoring& scoring, int32_t nScore)
{
	for (int i = 0; i < 4; ++i)
	{
		if (nScore <= scoring.pnLineScores[i])
			continue;
		// Shifts from the bottom up, so each score is copied before its slot is overwritten.
		for (int j = 3; j > i; --j)
			scoring.pnLineScores[j] = scoring.pnLineScores[j - 1];
		scoring.pnLineScores[i] = nScore;
		break;
	}
	if (scoring.nLines < 4)
		++scoring.nLines;
	int32_t nTotal = 0;
	// A line of 1000 rates about 7.9918 and adds 7991.
	for (int i = 0; i < scoring.nLines; ++i)
		nTotal += int32_t(std::floor(StreetLeague_LineRating(scoring.pnLineScores[i]) * 1000.0f));
	return nTotal;
}

bool Grind_IsHandGrind(int32_t nKind)
{
	return nKind >= 23 && nKind <= 26;
}

bool Trick_IsMarker(int32_t nTrick)
{
	return nTrick == 16 || nTrick == 17 || nTrick == 43;
}

ComboWalk Combo_Walk(const TrickBufferElement* pEntries, int32_t nEntries)
{
	ComboWalk walk;
	VL::Vec3 v3LastGrind;
	for (int32_t i = 0; i < nEntries; ++i)
	{
		// The low bit tells a grind (1) from a trick (0), the rest is the id: 47 is grind 23, 32
		// is trick 16.
		const uint32_t nCode = pEntries[i].nCode;
		const int32_t nId = int32_t(nCode >> 1);
		if ((nCode & 1) == 0)
		{
			if (nId < k_nNumTricks)
				walk.bTrick = walk.bTrick || !Trick_IsMarker(nId);
			continue;
		}
		if (nId < 1 || nId >= k_nNumGrinds)
			continue;
		// bGrind also keeps the first ordinary grind from being measured against a position not
		// yet set.
		if (walk.bGrind && walk.bTrick && (pEntries[i].v3Position - v3LastGrind).LengthSqrd() > k_fTransferDistanceSquared)
			++walk.nTransfers;
		v3LastGrind = pEntries[i].v3Position;
		walk.bGrind = walk.bGrind || !Grind_IsHandGrind(nId);
		// An ordinary grind uses up the trick, so the next transfer needs a new one.
		walk.bTrick = Grind_IsHandGrind(nId);
	}
	return walk;
}

void TrickFlow_ApplyLine(TrickFlow& flow, const ComboWalk& walk)
{
	if (flow.fStateTimer > k_fLineStateRenewSeconds && flow.nLineState == k_nLineStateGrinds)
		flow.nLineState = k_nLineStateRenewed;
	const int32_t nState = flow.nLineState;
	if (walk.nTransfers >= 1)
	{
		if (nState == k_nLineStateGrinds)
			return;
		// Two transfers add 2 from state 0, but 3 from state 1 or 3.
		flow.fMultiplier += float(nState == k_nLineStateNone ? walk.nTransfers : walk.nTransfers + 1);
		flow.nLineState = k_nLineStateGrinds;
		flow.fStateTimer = 0.0f;
	}
	else if (walk.bGrind)
	{
		if (nState == k_nLineStateGrinds)
			return;
		if (nState != k_nLineStateNone)
			flow.fMultiplier += 1.0f;
		flow.nLineState = k_nLineStateGrinds;
		flow.fStateTimer = 0.0f;
	}
	else if (walk.bTrick && nState != k_nLineStateTricks)
	{
		if (nState != k_nLineStateNone)
			flow.fMultiplier += 1.0f;
		flow.nLineState = k_nLineStateTricks;
	}
}

float FollowTheLeader_MatchValue(float fDistanceValue)
{
	const float fValue = fDistanceValue > 0.0f ? fDistanceValue : 0.0f;
	const float fDistance = std::sqrt(fValue);
	// Up to 4 units is a full match; 10 units give 0.4.
	const float fMatch = 4.0f / (fDistance > 4.0f ? fDistance : 4.0f);
	return fMatch < 0.1f ? 0.0f : fMatch;
}

float FollowTheLeader_DistanceValue(const VL::Vec3& v3Entry, const VL::Vec3& v3Ghost, const VL::Vec3& v3Travel,
	bool bGrind, bool bListed, float fMatchDistance)
{
	VL::Vec3 v = v3Ghost - v3Entry;
	const VL::Vec3 v3Flat(v3Travel.x, 0.0f, v3Travel.z);
	const float fTravel = v3Flat.Length();
	if (fTravel > 0.00001f)
	{
		const VL::Vec3 d = v3Flat * (1.0f / fTravel);
		const float fAlong = v.x * d.x + v.z * d.z;
		// An offset of 10 straight along the travel shrinks to 3.
		v.x -= 0.7f * fAlong * d.x;
		v.z -= 0.7f * fAlong * d.z;
	}
	if (bGrind)
		return v.LengthSqrd();
	const float fHeight = bListed ? 0.0f : v.y;
	return v.x * v.x + v.z * v.z + fHeight * fHeight - fMatchDistance * fMatchDistance;
}
