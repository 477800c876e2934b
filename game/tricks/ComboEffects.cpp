/*
 * Applies a landed combo to the running mission and to the combo achievements.
 * Game::OnTrickSucceeded is the entry: it passes the mission to Mission_CountCombo and
 * FollowTheLeader_MatchCombo, then updates the streaks and the big score. The combo is read from
 * g_pCurrentTrickBuffer, so all of this must run before the caller empties that buffer. Ghost
 * matching walks a byte copy of the ghost's events and overwrites the code byte of each event it
 * uses up, which is how a match is remembered from one combo to the next.
 */
#include "board/ComboRules.h"
#include "board/TrickState.h"
#include "board/TrickTables.h"
#include "game/frame/Game.h"
#include "game/frame/GameStep.h"
#include "game/hud/Hud.h"
#include "game/missions/MissionState.h"
#include "game/replay/Replay.h"
#include "game/tricks/AchievementState.h"
#include "game/tricks/Achievements.h"
#include "game/tricks/ComboEffects.h"
#include "world/WorldInfo.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

uint32_t g_nGhostNextTrickColour = 0;
// Shares the layout of the ghost's trick ring: WalkGhostEvents takes its start and length from
// g_ghost but the bytes from here.
uint8_t g_pnGhostTricksForFindMatchingTrick[k_nGhostTricksForMatchBytes] = {};

namespace
{
constexpr int32_t k_nMissionRunning = 2;
constexpr int32_t k_nTrickKickflip = 0;
constexpr int32_t k_nTrickShoveIt = 8;
constexpr int32_t k_nTrickShoveItOther = 12;
constexpr int32_t k_nTrickLateStart = 43;
constexpr int32_t k_nKickflipStreak = 10;
constexpr int32_t k_nShoveItStreak = 50;
constexpr int32_t k_nBigScore = 1000;
// Code bytes of events already matched: they keep the length of a grind and of a trick event.
constexpr uint8_t k_nMatchedGrind = 0xF7;
constexpr uint8_t k_nMatchedTrick = 0xFB;
constexpr int32_t k_nMaxModifiers = 30;

// The combo is exactly this one trick.
bool ComboIsOnly(int32_t nTrick)
{
	// The lowest bit of a code marks a grind and the rest is the id: trick 8 is stored as 16,
	// grind 8 as 17, so a grind with the same id does not pass.
	return g_nTrickBufferSize == 1 && g_pCurrentTrickBuffer[0].nCode == uint32_t(nTrick) * 2;
}

// Treats pairs of grinds as one. Both the player's and the ghost's id go through it, so 19 matches
// 18 in either direction.
int32_t EquivalentGrind(int32_t nKind)
{
	switch (nKind)
	{
	case 19: return 18;
	case 6: return 5;
	case 4: return 3;
	default: return nKind;
	}
}

// After a late start, tricks 4 to 6 count as 0 to 2, so 5 matches 1. Both sides of a comparison
// must be given the same flag.
int32_t EquivalentTrick(int32_t nTrick, bool bAfterLateStart)
{
	if (bAfterLateStart && nTrick >= 4 && nTrick <= 6)
		return nTrick - 4;
	return nTrick;
}

struct MatchRules
{
	bool bListAll = false;
	float fMatchDistance = 0.0f;
	const MissionModifier* pModifiers = nullptr;
};

// The list ends at its end key or after k_nMaxModifiers entries; without a list the defaults stay.
// If the height tolerance appears twice, the later one holds.
MatchRules ReadModifiers(const MissionInfo& mission)
{
	MatchRules rules;
	rules.pModifiers = mission.pModifiers;
	for (int i = 0; mission.pModifiers && i < k_nMaxModifiers && mission.pModifiers[i].nKey != k_nModifierEnd; ++i)
	{
		const MissionModifier& modifier = mission.pModifiers[i];
		if (modifier.nKey == k_nModifierHeightTolerance)
			rules.fMatchDistance = modifier.fValue;
		else if (modifier.nKey == k_nModifierIgnoreHeightAllTricks)
			rules.bListAll = true;
	}
	return rules;
}

// A listed trick has a key of its own, the base key plus the trick's id.
bool IsListed(const MatchRules& rules, int32_t nTrick)
{
	if (rules.bListAll)
		return true;
	for (int i = 0; rules.pModifiers && i < k_nMaxModifiers && rules.pModifiers[i].nKey != k_nModifierEnd; ++i)
	{
		if (rules.pModifiers[i].nKey == k_nModifierIgnoreHeight + uint32_t(nTrick))
			return true;
	}
	return false;
}

// One event of the ghost's copy: where its code byte is, its frame and what it is.
struct GhostEvent
{
	int32_t nCodePosition = 0;
	int32_t nFrame = 0;
	bool bGrind = false;
	bool bTrick = false;
	int32_t nId = 0;
	bool bLongTrick = false;        // a trick stored with its id in a second byte
};

// Walks the copy of the ghost's events from the oldest, never beyond the ring's held bytes nor
// outside the ring: ghost events come from replays of other players and may be damaged.
template <typename Visit>
void WalkGhostEvents(Visit visit)
{
	const uint8_t* pBytes = g_pnGhostTricksForFindMatchingTrick;
	const int32_t nHeld = std::clamp(g_ghost.nTrickBytes, 0, k_nReplayTrickRingHeld);
	if (g_ghost.nTrickStart < 0 || g_ghost.nTrickStart >= k_nReplayTrickRingBytes)
		return;
	int32_t nPosition = g_ghost.nTrickStart;
	int32_t nWalked = 0;
	// The smallest event takes three bytes: two for the frame and one code.
	while (nWalked + 3 <= nHeld)
	{
		GhostEvent event;
		// The frame is stored low byte first and may wrap round the ring's end: bytes 44 and 1
		// give 44 + 256 = 300.
		event.nFrame = pBytes[nPosition] | (pBytes[(nPosition + 1) % k_nReplayTrickRingBytes] << 8);
		event.nCodePosition = (nPosition + 2) % k_nReplayTrickRingBytes;
		const uint8_t nCode = pBytes[event.nCodePosition];
		int nNext = event.nCodePosition;
		// A matched event is only measured, not decoded. Its grind and trick flags stay false, so
		// the visitor passes over it while the walk still lands on the next event.
		if (nCode == k_nMatchedGrind)
			nNext = event.nCodePosition + 3;
		else if (nCode == k_nMatchedTrick)
			nNext = event.nCodePosition + (s_bNewTrickRepresentation ? 2 : 3);
		else
		{
			const uint64_t nEvent = Replay::GetTrickDataFromBuffer(pBytes, nNext);
			const uint8_t nKind = ReplayEvent_Kind(nEvent);
			event.bGrind = nKind == k_nReplayEventGrind;
			event.bTrick = nKind == k_nReplayEventTrick;
			event.nId = ReplayEvent_Id(nEvent);
			event.bLongTrick = event.bTrick && s_bNewTrickRepresentation && nCode == 255;
			// The decoder moves nNext past the event. If that wrapped to the ring's start, adding
			// the ring's length back keeps the size below positive.
			if (nNext < event.nCodePosition)
				nNext += k_nReplayTrickRingBytes;
		}
		const int32_t nSize = 2 + (nNext - event.nCodePosition);
		nWalked += nSize;
		// An event that runs past the held bytes is cut short, so the walk ends before visiting
		// it.
		if (nWalked > nHeld)
			break;
		nPosition = nNext % k_nReplayTrickRingBytes;
		// A frame the ghost does not have skips the event but not the walk. GhostFramePosition and
		// GhostTravel index without a check and rely on this test.
		if (event.nFrame < g_ghost.nFrames && g_ghost.pFrames && event.nFrame < k_nReplayFrameStorage)
			visit(event);
	}
}

VL::Vec3 GhostFramePosition(int32_t nFrame)
{
	const ReplayFrame& frame = g_ghost.pFrames[nFrame];
	return VL::Vec3(frame.v3Position[0], frame.v3Position[1], frame.v3Position[2]);
}

// The ghost's horizontal travel into a frame; none for a key frame, which may follow a jump.
VL::Vec3 GhostTravel(int32_t nFrame)
{
	// The first frame has no earlier one to measure from.
	if (nFrame < 1 || (g_ghost.pFrames[nFrame].nFlags & k_nReplayFlagKey))
		return VL::Vec3();
	const VL::Vec3 v = GhostFramePosition(nFrame) - GhostFramePosition(nFrame - 1);
	return VL::Vec3(v.x, 0.0f, v.z);
}

// The match value of one combo entry against the ghost's events, marking the event it matched.
float MatchEntry(int32_t nEntry, MissionType eType, const MatchRules& rules)
{
	const TrickBufferElement& entry = g_pCurrentTrickBuffer[nEntry];
	const bool bGrind = (entry.nCode & 1) != 0;
	const int32_t nId = int32_t(entry.nCode >> 1);
	// Following the leader scores grinds only; tricks in the combo add nothing.
	if (eType == eMissionFollowLeader && !bGrind)
		return 0.0f;
	bool bAfterLateStart = false;
	// The late start may be any entry up to and including this one; one that comes later in the
	// combo has no effect.
	for (int32_t i = 0; i <= nEntry; ++i)
		bAfterLateStart = bAfterLateStart || g_pCurrentTrickBuffer[i].nCode == uint32_t(k_nTrickLateStart) * 2;
	const bool bListed = !bGrind && IsListed(rules, nId);

	bool bFound = false;
	float fBest = 0.0f;
	GhostEvent best;
	// Keeps the candidate with the smallest distance value. The comparison is strict, so of two
	// equal ones the older event wins.
	WalkGhostEvents([&](const GhostEvent& event) {
		bool bCandidate = false;
		// When following the leader any ghost grind will do; when repeating the ghost it must be
		// the same or an equivalent grind.
		if (bGrind)
			bCandidate = event.bGrind && (eType == eMissionFollowLeader || EquivalentGrind(event.nId) == EquivalentGrind(nId));
		else
			bCandidate = event.bTrick && EquivalentTrick(event.nId, bAfterLateStart) == EquivalentTrick(nId, bAfterLateStart);
		if (!bCandidate)
			return;
		const float fValue = FollowTheLeader_DistanceValue(entry.v3Position, GhostFramePosition(event.nFrame),
			GhostTravel(event.nFrame), bGrind, bListed, rules.fMatchDistance);
		if (!bFound || fValue < fBest)
		{
			bFound = true;
			fBest = fValue;
			best = event;
		}
	});
	if (!bFound)
		return 0.0f;
	const float fMatch = FollowTheLeader_MatchValue(fBest);
	// Only a positive match uses the event up; one too far away stays free for later entries. The
	// marker must keep the event's length, or the next walk would read from the middle of an
	// event, so a long trick takes the grind's marker.
	if (fMatch > 0.0f)
		g_pnGhostTricksForFindMatchingTrick[best.nCodePosition] =
			(best.bGrind || best.bLongTrick) ? k_nMatchedGrind : k_nMatchedTrick;
	return fMatch;
}

// Shows the match as a colour and a percentage. A match of 0.5 gives shade 127, first byte 128 and
// the text "50%"; a full match brings the first and third bytes to 0. The third byte can only fall
// here, since it is limited by its previous value.
void ShowMatch(float fMatch)
{
	const int32_t nShade = std::clamp(int32_t(fMatch * 255.0f), 0, 255);
	uint8_t anColour[4];
	std::memcpy(anColour, &g_nGhostNextTrickColour, 4);
	anColour[0] = uint8_t(255 - nShade);
	anColour[1] = 255;
	anColour[2] = std::min<uint8_t>(uint8_t(255 - nShade), anColour[2]);
	anColour[3] = 0;
	std::memcpy(&g_nGhostNextTrickColour, anColour, 4);
	wchar_t szText[16];
	std::swprintf(szText, 16, L"%d%%", int32_t(fMatch * 100.0f));
	g_hud.AddMessage(szText, 0, nullptr, 0.0f);
}

}   // namespace

void FollowTheLeader_MatchCombo(const MissionInfo& mission)
{
	if (mission.eType != eMissionFollowLeader && mission.eType != eMissionRepeatGhost)
		return;
	const MatchRules rules = ReadModifiers(mission);
	// Entries are matched in combo order, so an earlier one has first claim on a ghost event.
	for (int32_t i = 0; i < g_nTrickBufferSize && i < k_nCurrentTrickBufferSize; ++i)
	{
		float fMatch = MatchEntry(i, mission.eType, rules);
		const bool bGrind = (g_pCurrentTrickBuffer[i].nCode & 1) != 0;
		// Makes a near match count as full: 0.8 * 1.33 is capped at 1, while 0.5 becomes 0.665.
		if (mission.eType == eMissionFollowLeader)
			fMatch = std::min(fMatch * 1.33f, 1.0f);
		else
		{
			// Grinds get a smaller allowance here: 0.96 is enough for a full match.
			if (bGrind)
				fMatch = std::min(fMatch * 1.05f, 1.0f);
			if (g_bGhostNextTrickSet)
				ShowMatch(fMatch);
		}
		g_missionState.fMatchedTricks += fMatch;
	}
}

void Mission_CountCombo(const MissionInfo& mission)
{
	const uint32_t nA = uint32_t(mission.nTrickA);
	const uint32_t nB = uint32_t(mission.nTrickB);
	switch (mission.eType)
	{
	case eMissionOllie:
	case eMissionShoveIt:
	case eMissionKickflip:
	case eMissionTrickCount:
		// A longer combo does not count even if it contains the wanted trick, and neither does a
		// single grind.
		if (g_nTrickBufferSize == 1 && (g_pCurrentTrickBuffer[0].nCode & 1) == 0)
		{
			const uint32_t nTrick = g_pCurrentTrickBuffer[0].nCode >> 1;
			if (nTrick == nA || nTrick == nB)
				++g_missionState.nObjectiveCount;
		}
		break;
	case eMissionGrindCount:
		for (int32_t i = 0; i < g_nTrickBufferSize && i < k_nCurrentTrickBufferSize; ++i)
		{
			const uint32_t nId = g_pCurrentTrickBuffer[i].nCode >> 1;
			if (nId == nA || nId == nB)
			{
				++g_missionState.nObjectiveCount;
				// One combo adds at most one, however many of its entries match.
				break;
			}
		}
		break;
	default:
		break;
	}
}

namespace
{
// Extends or breaks the streak it is given: nine kickflip combos followed by anything else go back
// to 0. Completed achievements are reported as 1.0.
void CountStreak(int32_t& nStreak, bool bCounts, int32_t nTarget, AchievementType eType)
{
	if (Achievement_GetProgress(eType) > 1.0f)
		return;
	nStreak = bCounts ? nStreak + 1 : 0;
	if (nStreak >= nTarget)
		Achievement_Achieved(eType, 1.0f);
}
}   // namespace

void Game::OnTrickSucceeded()
{
	if (g_fReadySetGoTime > 0.0f)
		return;
	if (g_eGameType == eGameTypeMission)
	{
		// Leaves the whole method, so a combo landed while the mission is not running counts for
		// no achievement either.
		if (g_missionState.nState != k_nMissionRunning)
			return;
		if (const MissionInfo* pMission = MissionState_RunningMission())
		{
			// Both calls get every mission; each ignores the types it does not handle.
			Mission_CountCombo(*pMission);
			FollowTheLeader_MatchCombo(*pMission);
		}
	}
	CountStreak(g_achievementState.nKickflipStreak, ComboIsOnly(k_nTrickKickflip), k_nKickflipStreak,
		eAchievementKickflip);
	// Either shove-it id continues the same streak, so the two can be mixed.
	CountStreak(g_achievementState.nShoveItStreak, ComboIsOnly(k_nTrickShoveIt) || ComboIsOnly(k_nTrickShoveItOther),
		k_nShoveItStreak, eAchievementShoveIt);
	// The score must be above the limit: exactly 1000 is not enough.
	if (Achievement_GetProgress(eAchievementBigScore) <= 1.0f && g_nCurrentTrickScore > k_nBigScore)
		Achievement_Achieved(eAchievementBigScore, 1.0f);
}
