/*
 * Checks what a landed combo sets off besides its score. Game::OnTrickSucceeded feeds mission
 * counts, the kickflip and shove-it achievements and the big score, while
 * FollowTheLeader_MatchCombo compares the combo with the events recorded in the ghost's ring. The
 * tests write the combo into the global trick buffer and ghost events into the ring as raw bytes,
 * then read back the matched total and the bytes marked as used. An event names its frame by
 * number, so that frame has to be placed before matching. Since all this state is global, Reset
 * rebuilds it before each test and between the rows of a table.
 */
#include "game/tricks/ComboEffects.h"

#include "board/TrickState.h"
#include "game/frame/Game.h"
#include "game/frame/GameStep.h"
#include "game/hud/Hud.h"
#include "game/missions/MissionState.h"
#include "game/replay/Replay.h"
#include "game/tricks/AchievementState.h"
#include "game/tricks/Achievements.h"
#include "world/WorldInfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
struct AchievementCall
{
	AchievementType eType;
	float fProgress;
};

std::vector<AchievementCall> s_achieved;
// One slot per achievement type. RecordAchieved leaves it alone, so progress changes just where a
// test writes it, as the kickflip test does with 1.5.
float s_afProgress[8] = {};
std::vector<std::wstring> s_messages;

void RecordAchieved(AchievementType eType, float fProgress)
{
	s_achieved.push_back({eType, fProgress});
}

float ReadProgress(AchievementType eType)
{
	return s_afProgress[eType];
}

void RecordMessage(const wchar_t* szText, int, void*)
{
	// The string is copied, so the record stays valid after the caller's buffer changes.
	s_messages.emplace_back(szText);
}

TrickBufferElement Entry(uint32_t nCode, const VL::Vec3& v3Position = VL::Vec3())
{
	TrickBufferElement e;
	e.nCode = nCode;
	e.v3Position = v3Position;
	return e;
}

// The lowest bit of a code tells the two sorts apart: trick 3 is code 6 and grind 3 is code 7.
uint32_t TrickCode(int32_t nTrick) { return uint32_t(nTrick) * 2; }
uint32_t GrindCode(int32_t nKind) { return uint32_t(nKind) * 2 + 1; }

// A landed combo with the game, the mission, the ghost and the achievements under test control.
class ComboEffects : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// Taken before Reset, which points the ghost at the fixture's own frames.
		savedGhostFrames = g_ghost.pFrames;
		savedGhostCount = g_ghost.nFrames;
		Reset();
	}

	// Everything back to a landed combo outside any mission, with a still ghost of 64 frames.
	void Reset()
	{
		s_achieved.clear();
		s_messages.clear();
		std::fill(std::begin(s_afProgress), std::end(s_afProgress), 0.0f);
		g_pfnAchievementAchieved = RecordAchieved;
		g_pfnAchievementProgress = ReadProgress;
		Hud_SetMessageListener(RecordMessage, nullptr);
		g_achievementState = AchievementState();
		g_missionState = MissionState();
		g_fReadySetGoTime = 0.0f;
		g_eGameType = eGameTypeFreeSkate;
		g_eCurrentWorld = 0;
		g_nTrickBufferSize = 0;
		g_nCurrentTrickScore = 0;

		frames.assign(64, ReplayFrame{});
		for (ReplayFrame& frame : frames)
			frame.nTrickOffset = -1;
		// The ghost borrows the vector's storage, so frames must not be resized during a test.
		// TearDown gives the old pointer back before the vector is destroyed.
		g_ghost.pFrames = frames.data();
		g_ghost.nFrames = int32_t(frames.size());
		g_ghost.nTrickStart = 0;
		g_ghost.nTrickBytes = 0;
		// Matching overwrites bytes in the ring, so the marks of the previous row are wiped
		// together with its events.
		std::memset(g_pnGhostTricksForFindMatchingTrick, 0, sizeof(g_pnGhostTricksForFindMatchingTrick));
		s_bNewTrickRepresentation = false;
		g_bGhostNextTrickSet = false;
		g_nGhostNextTrickColour = 0;
	}
	void TearDown() override
	{
		g_ghost.pFrames = savedGhostFrames;
		g_ghost.nFrames = savedGhostCount;
		g_ghost.nTrickBytes = 0;
		g_pfnAchievementAchieved = Achievement_Raise;
		g_pfnAchievementProgress = Achievement_ProgressFromStats;
		Hud_SetMessageListener(nullptr, nullptr);
		g_nTrickBufferSize = 0;
		g_eGameType = eGameTypeFreeSkate;
		g_missionState = MissionState();
		// A marker left set would be drawn by the next test that renders the mission's arrows.
		g_bGhostNextTrickSet = false;
		g_nGhostNextTrickColour = 0;
	}

	// Fills the first slots and sets the size to match. Entries of a longer, earlier combo may
	// remain behind them, but the size keeps them out of play.
	static void SetCombo(const std::vector<TrickBufferElement>& entries)
	{
		g_nTrickBufferSize = int32_t(entries.size());
		for (size_t i = 0; i < entries.size(); ++i)
			g_pCurrentTrickBuffer[i] = entries[i];
	}

	// Frames are key frames unless a test says otherwise. A key frame gives no direction of
	// travel, so the match then depends on the plain distance. The flags are replaced as a whole,
	// not added to.
	void PlaceGhostFrame(int32_t nFrame, const VL::Vec3& v3Position, bool bKey = true)
	{
		frames[size_t(nFrame)].v3Position[0] = v3Position.x;
		frames[size_t(nFrame)].v3Position[1] = v3Position.y;
		frames[size_t(nFrame)].v3Position[2] = v3Position.z;
		frames[size_t(nFrame)].nFlags = bKey ? k_nReplayFlagKey : 0;
	}

	// Appends an event to the ghost's copy as the recording writes it; the position of its code byte.
	int32_t AddGhostEvent(int32_t nFrame, std::vector<uint8_t> code)
	{
		// The next free byte lies after the events written so far, wrapped at the ring's end, so
		// several calls put their events one behind the other.
		const int32_t nStart = (g_ghost.nTrickStart + g_ghost.nTrickBytes) % k_nReplayTrickRingBytes;
		// An event starts with its frame number in two bytes, low byte first: frame 5 is written
		// as 5, 0.
		std::vector<uint8_t> bytes = {uint8_t(nFrame), uint8_t(nFrame >> 8)};
		bytes.insert(bytes.end(), code.begin(), code.end());
		for (size_t i = 0; i < bytes.size(); ++i)
			g_pnGhostTricksForFindMatchingTrick[(size_t(nStart) + i) % k_nReplayTrickRingBytes] = bytes[i];
		g_ghost.nTrickBytes += int32_t(bytes.size());
		// The code byte comes after the two frame bytes, so the first event in an empty ring
		// returns 2. This is the byte a match overwrites, which is why the tests keep its
		// position.
		return (nStart + 2) % k_nReplayTrickRingBytes;
	}
	int32_t AddGhostTrick(int32_t nFrame, int32_t nTrick)
	{
		// The low six bits go in the first byte and the rest in the second: trick 3 gives 3, 0 and
		// trick 70 would give 6, 1. The first byte stays below 64, so its top bit is clear, unlike
		// a grind's.
		return AddGhostEvent(nFrame, {uint8_t(nTrick & 63), uint8_t(nTrick / 64), 200});
	}
	int32_t AddGhostGrind(int32_t nFrame, int32_t nKind)
	{
		// The top bit marks a grind: kind 9 is written as 0x89.
		return AddGhostEvent(nFrame, {uint8_t(0x80 | nKind), 10, 0});
	}

	// Fields other than the type and the modifiers are zero. The modifier list is kept as a
	// pointer, so the caller's array has to live as long as the mission is used.
	static MissionInfo Mission(MissionType eType, const MissionModifier* pModifiers = g_pDefaultMissionModifiers)
	{
		MissionInfo mission{};
		mission.eType = eType;
		mission.pModifiers = pModifiers;
		return mission;
	}

	// The index of park 0's first mission of a type.
	static int32_t FindMission(MissionType eType)
	{
		const WorldInfo& world = g_pWorldInfo[0];
		for (int32_t i = 0; i < world.nNumMissions; ++i)
		{
			if (world.pMissionList[i].eType == eType)
				return i;
		}
		// -1 means that the park has no such mission. The counting test asserts against it before
		// using the result as an index.
		return -1;
	}

	std::vector<ReplayFrame> frames;
	ReplayFrame* savedGhostFrames = nullptr;
	int32_t savedGhostCount = 0;
};
}   // namespace

TEST_F(ComboEffects, CountingMissionsCountTheirTricks)
{
	struct Case
	{
		const char* szName;
		MissionType eType;
		std::vector<TrickBufferElement> combo;
		int32_t nCount;
	};
	const int32_t nKickflip = FindMission(eMissionKickflip);
	const int32_t nGrinds = FindMission(eMissionGrindCount);
	ASSERT_GE(nKickflip, 0);
	ASSERT_GE(nGrinds, 0);
	const MissionInfo& kickflip = g_pWorldInfo[0].pMissionList[nKickflip];
	const MissionInfo& grinds = g_pWorldInfo[0].pMissionList[nGrinds];
	// Trick numbers come from the park's own mission data, so the rows follow a change there. A
	// kickflip behind trick 17 does not count, whereas a grind is found behind trick 16. Two
	// accepted grinds in one combo still add just 1.
	const Case cases[] = {
		{"kickflip alone", eMissionKickflip, {Entry(TrickCode(kickflip.nTrickA))}, 1},
		{"the other accepted trick", eMissionKickflip, {Entry(TrickCode(kickflip.nTrickB))}, 1},
		{"nollie marker then kickflip", eMissionKickflip, {Entry(TrickCode(17)), Entry(TrickCode(kickflip.nTrickA))}, 0},
		{"another trick", eMissionKickflip, {Entry(TrickCode(8))}, 0},
		{"a grind of the kind", eMissionGrindCount, {Entry(TrickCode(16)), Entry(GrindCode(grinds.nTrickA))}, 1},
		{"two grinds count once", eMissionGrindCount, {Entry(GrindCode(grinds.nTrickA)), Entry(GrindCode(grinds.nTrickB))}, 1},
		{"no grind of the kind", eMissionGrindCount, {Entry(GrindCode(1))}, 0},
	};
	for (const Case& c : cases)
	{
		// Reset also goes back to free skate and clears the mission, so the mission has to be set
		// up after it.
		Reset();
		g_eGameType = eGameTypeMission;
		// Tricks count in state 2; the next test shows that state 1 counts nothing.
		g_missionState.nState = 2;
		g_missionState.nMission = c.eType == eMissionKickflip ? nKickflip : nGrinds;
		SetCombo(c.combo);
		g_game.OnTrickSucceeded();
		EXPECT_EQ(g_missionState.nObjectiveCount, c.nCount) << c.szName;
	}
}

TEST_F(ComboEffects, NothingDuringTheCountdownOrOutsideARunningMission)
{
	// The same kickflip combo worth 5000 is reported three times: during the countdown, in mission
	// state 1 and in state 2. The totals of 1 at the end show that the first two left no trace.
	SetCombo({Entry(TrickCode(0))});
	g_nCurrentTrickScore = 5000;
	g_fReadySetGoTime = 1.0f;
	g_game.OnTrickSucceeded();
	g_fReadySetGoTime = 0.0f;
	g_eGameType = eGameTypeMission;
	g_missionState.nMission = FindMission(eMissionKickflip);
	g_missionState.nState = 1;
	g_game.OnTrickSucceeded();
	EXPECT_TRUE(s_achieved.empty());
	EXPECT_EQ(g_achievementState.nKickflipStreak, 0);
	EXPECT_EQ(g_missionState.nObjectiveCount, 0);

	g_missionState.nState = 2;
	g_game.OnTrickSucceeded();
	EXPECT_EQ(g_achievementState.nKickflipStreak, 1);
	EXPECT_EQ(g_missionState.nObjectiveCount, 1);
	// The one raise is for the score, as 5000 is above 1000. A kickflip streak of 1 is still far
	// from ten.
	ASSERT_EQ(s_achieved.size(), 1u);
	EXPECT_EQ(s_achieved[0].eType, eAchievementBigScore);
}

TEST_F(ComboEffects, KickflipStreakUnlocksAtTheTenthInARow)
{
	// Nine, a break and nine more make eighteen kickflip combos without a raise, so it is the
	// unbroken run that counts and not the total.
	for (int i = 0; i < 9; ++i)
	{
		SetCombo({Entry(TrickCode(0))});
		g_game.OnTrickSucceeded();
	}
	// A 50-50 in the combo breaks the streak.
	SetCombo({Entry(TrickCode(0)), Entry(GrindCode(1))});
	// This combo contains a kickflip and still sets the streak to 0, so a kickflip has to be
	// landed without the grind to count.
	g_game.OnTrickSucceeded();
	EXPECT_EQ(g_achievementState.nKickflipStreak, 0);
	for (int i = 0; i < 9; ++i)
	{
		SetCombo({Entry(TrickCode(0))});
		g_game.OnTrickSucceeded();
	}
	EXPECT_TRUE(s_achieved.empty());
	SetCombo({Entry(TrickCode(0))});
	g_game.OnTrickSucceeded();
	ASSERT_EQ(s_achieved.size(), 1u);
	EXPECT_EQ(s_achieved[0].eType, eAchievementKickflip);
	EXPECT_FLOAT_EQ(s_achieved[0].fProgress, 1.0f);

	// Once it is past 1.0 it is left alone.
	s_achieved.clear();
	s_afProgress[eAchievementKickflip] = 1.5f;
	g_game.OnTrickSucceeded();
	EXPECT_TRUE(s_achieved.empty());
}

TEST_F(ComboEffects, FiftyShoveItsUnlockTheirAchievement)
{
	for (int i = 0; i < 50; ++i)
	{
		// Checked before each landing, so a raise that came earlier than the fiftieth would be
		// caught with its number.
		EXPECT_TRUE(s_achieved.empty()) << i;
		// Tricks 12 and 8 take turns, which shows that both count towards the same fifty.
		SetCombo({Entry(TrickCode(i % 2 ? 8 : 12))});
		g_game.OnTrickSucceeded();
	}
	ASSERT_EQ(s_achieved.size(), 1u);
	EXPECT_EQ(s_achieved[0].eType, eAchievementShoveIt);
}

TEST_F(ComboEffects, BigScoreNeedsMoreThan1000)
{
	// Trick 20 is neither the kickflip nor one of the shove-its used above, so the score decides
	// here. Exactly 1000 is refused and 1001 is enough.
	SetCombo({Entry(TrickCode(20))});
	g_nCurrentTrickScore = 1000;
	g_game.OnTrickSucceeded();
	EXPECT_TRUE(s_achieved.empty());
	g_nCurrentTrickScore = 1001;
	g_game.OnTrickSucceeded();
	ASSERT_EQ(s_achieved.size(), 1u);
	EXPECT_EQ(s_achieved[0].eType, eAchievementBigScore);
	EXPECT_FLOAT_EQ(s_achieved[0].fProgress, 1.0f);
}

TEST_F(ComboEffects, RepeatGhostTrickMatchesByDistanceAndOnlyOnce)
{
	struct Case { float fDistance; float fMatch; bool bMarked; };
	// A match is worth 4 divided by the distance, at most 1: 4 away gives 1.0, 10 gives 0.4 and 40
	// gives 0.1. At 41 the formula would still give about 0.098, but matching ends at 40, so the
	// event counts nothing and stays unmarked.
	for (const Case& c : {Case{4.0f, 1.0f, true}, Case{10.0f, 0.4f, true}, Case{40.0f, 0.1f, true}, Case{41.0f, 0.0f, false}})
	{
		Reset();
		PlaceGhostFrame(5, VL::Vec3(0.0f, 0.0f, c.fDistance));
		const int32_t nCode = AddGhostTrick(5, 3);
		SetCombo({Entry(TrickCode(3))});
		FollowTheLeader_MatchCombo(Mission(eMissionRepeatGhost));
		EXPECT_NEAR(g_missionState.fMatchedTricks, c.fMatch, 1e-5f) << c.fDistance;
		// A matched trick's code byte changes from 3 to 0xFB, which no longer reads as trick 3.
		// That is what keeps one event from being matched twice.
		EXPECT_EQ(g_pnGhostTricksForFindMatchingTrick[nCode], c.bMarked ? 0xFB : 3) << c.fDistance;
		// The same trick again finds nothing left to match when the first matched.
		FollowTheLeader_MatchCombo(Mission(eMissionRepeatGhost));
		EXPECT_NEAR(g_missionState.fMatchedTricks, c.bMarked ? c.fMatch : 0.0f, 1e-5f) << c.fDistance;
	}
}

TEST_F(ComboEffects, FollowTheLeaderCountsGrindsOnly)
{
	PlaceGhostFrame(3, VL::Vec3(0.0f, 0.0f, 10.0f));
	PlaceGhostFrame(4, VL::Vec3(0.0f, 0.0f, 0.0f));
	// This ghost trick lies exactly where the combo was done. If tricks counted in this mission,
	// it would add a full 1.0.
	AddGhostTrick(4, 3);
	const int32_t nGrind = AddGhostGrind(3, 9);
	SetCombo({Entry(TrickCode(3)), Entry(GrindCode(1))});
	FollowTheLeader_MatchCombo(Mission(eMissionFollowLeader));
	// Any grind matches the ghost's grind: 0.4 x 1.33; the trick counts nothing.
	EXPECT_NEAR(g_missionState.fMatchedTricks, 0.4f * 1.33f, 1e-5f);
	EXPECT_EQ(g_pnGhostTricksForFindMatchingTrick[nGrind], 0xF7);

	Reset();
	PlaceGhostFrame(3, VL::Vec3(0.0f, 0.0f, 1.0f));
	AddGhostGrind(3, 9);
	SetCombo({Entry(GrindCode(1))});
	FollowTheLeader_MatchCombo(Mission(eMissionFollowLeader));
	// At distance 1 the value is limited to 1.0 even with the factor of 1.33 for grinds.
	EXPECT_FLOAT_EQ(g_missionState.fMatchedTricks, 1.0f);
}

TEST_F(ComboEffects, EquivalentKindsMatch)
{
	struct Case { const char* szName; std::vector<TrickBufferElement> combo; bool bGrindEvent; int32_t nGhostId; bool bMatches; };
	// Grind 5 passes for 6 and 4 for 3, but 4 does not pass for 5, so these are separate pairs and
	// not a range. Trick 43 has to stand earlier in the combo for 4 to pass for 0 or 6 for 2;
	// placed after the trick, as in the last row, it has no effect.
	const Case cases[] = {
		{"grind 19 as 18", {Entry(GrindCode(19))}, true, 18, true},
		{"grind 5 as 6", {Entry(GrindCode(5))}, true, 6, true},
		{"grind 4 as 3", {Entry(GrindCode(4))}, true, 3, true},
		{"grind 4 not 5", {Entry(GrindCode(4))}, true, 5, false},
		{"trick 4 as 0 after a late start", {Entry(TrickCode(43)), Entry(TrickCode(4))}, false, 0, true},
		{"trick 6 as 2 after a late start", {Entry(TrickCode(43)), Entry(TrickCode(6))}, false, 2, true},
		{"trick 4 not 0 without a late start", {Entry(TrickCode(4))}, false, 0, false},
		{"late start after the trick does not count", {Entry(TrickCode(5)), Entry(TrickCode(43))}, false, 1, false},
	};
	for (const Case& c : cases)
	{
		Reset();
		// The frame lies at the combo's own position, so the distance is zero and the kind alone
		// decides.
		PlaceGhostFrame(2, VL::Vec3());
		const int32_t nCode = c.bGrindEvent ? AddGhostGrind(2, c.nGhostId) : AddGhostTrick(2, c.nGhostId);
		SetCombo(c.combo);
		FollowTheLeader_MatchCombo(Mission(eMissionRepeatGhost));
		const uint8_t nMarked = c.bGrindEvent ? 0xF7 : 0xFB;
		EXPECT_EQ(g_pnGhostTricksForFindMatchingTrick[nCode] == nMarked, c.bMatches) << c.szName;
	}
}

TEST_F(ComboEffects, ModifiersListTricksAndGiveAMatchDistance)
{
	// Lists end with k_nModifierEnd. A trick is listed by adding its number to
	// k_nModifierIgnoreHeight, here trick 3; the other list gives a match distance of 6.
	const MissionModifier listed[] = {{k_nModifierIgnoreHeight + 3, 0.0f}, {k_nModifierEnd, 0.0f}};
	const MissionModifier distance[] = {{k_nModifierHeightTolerance, 6.0f}, {k_nModifierEnd, 0.0f}};
	struct Case { const char* szName; const MissionModifier* pModifiers; VL::Vec3 v3Ghost; float fMatch; };
	// A ghost 10 overhead gives 4 / 10 = 0.4, or 1.0 once height is ignored. The match distance is
	// taken off in squares: for the last row 136 - 36 = 100, whose root is 10, so the match is
	// again 0.4.
	const Case cases[] = {
		{"height counts", g_pDefaultMissionModifiers, VL::Vec3(0.0f, 10.0f, 0.0f), 0.4f},
		{"a listed trick ignores height", listed, VL::Vec3(0.0f, 10.0f, 0.0f), 1.0f},
		{"inside the match distance", distance, VL::Vec3(3.0f, 0.0f, 0.0f), 1.0f},
		{"at the match distance", distance, VL::Vec3(6.0f, 0.0f, 0.0f), 1.0f},
		{"beyond it", distance, VL::Vec3(0.0f, 0.0f, std::sqrt(136.0f)), 0.4f},
	};
	for (const Case& c : cases)
	{
		Reset();
		PlaceGhostFrame(2, c.v3Ghost);
		AddGhostTrick(2, 3);
		SetCombo({Entry(TrickCode(3))});
		FollowTheLeader_MatchCombo(Mission(eMissionRepeatGhost, c.pModifiers));
		// At exactly 6 the remainder is 36 - 36 = 0, and inside it is negative. An unguarded root
		// or division would give NaN or infinity there.
		EXPECT_TRUE(std::isfinite(g_missionState.fMatchedTricks)) << c.szName;
		EXPECT_NEAR(g_missionState.fMatchedTricks, c.fMatch, 1e-4f) << c.szName;
	}
}

TEST_F(ComboEffects, MatchColoursTheNextTrickMarker)
{
	PlaceGhostFrame(2, VL::Vec3(10.0f, 0.0f, 0.0f));
	AddGhostTrick(2, 3);
	g_bGhostNextTrickSet = true;
	// None of the starting bytes equals its expected result, so the checks below show that all
	// four are written.
	const uint8_t anBefore[4] = {1, 2, 200, 4};
	// Copying bytes keeps the comparison in memory order, whatever the byte order of the integer.
	std::memcpy(&g_nGhostNextTrickColour, anBefore, 4);
	SetCombo({Entry(TrickCode(3))});
	FollowTheLeader_MatchCombo(Mission(eMissionRepeatGhost));
	uint8_t anColour[4];
	std::memcpy(anColour, &g_nGhostNextTrickColour, 4);
	// The ghost is 10 away, a match of 0.4. 153 equals 255 x 0.6, and the message shows the same
	// match as 40%.
	EXPECT_EQ(anColour[0], 153);
	EXPECT_EQ(anColour[1], 255);
	EXPECT_EQ(anColour[2], 153);
	EXPECT_EQ(anColour[3], 0);
	ASSERT_EQ(s_messages.size(), 1u);
	EXPECT_EQ(s_messages[0], L"40%");
}

TEST_F(ComboEffects, GhostTravelTakesTheAlongOffsetOff)
{
	// The ghost moved along x into frame 6, which is 20 away along x.
	PlaceGhostFrame(5, VL::Vec3(19.0f, 0.0f, 0.0f));
	// Passing false makes this an ordinary frame, so its travel can be taken from frame 5: from 19
	// to 20, along x.
	PlaceGhostFrame(6, VL::Vec3(20.0f, 0.0f, 0.0f), false);
	AddGhostTrick(6, 3);
	SetCombo({Entry(TrickCode(3))});
	FollowTheLeader_MatchCombo(Mission(eMissionRepeatGhost));
	// 70 % of the 20 along the travel does not count: 6 away.
	EXPECT_FLOAT_EQ(g_missionState.fMatchedTricks, 4.0f / 6.0f);

	// A key frame (a jump in the recording) gives no travel: 20 away.
	Reset();
	PlaceGhostFrame(5, VL::Vec3(19.0f, 0.0f, 0.0f));
	PlaceGhostFrame(6, VL::Vec3(20.0f, 0.0f, 0.0f), true);
	AddGhostTrick(6, 3);
	SetCombo({Entry(TrickCode(3))});
	FollowTheLeader_MatchCombo(Mission(eMissionRepeatGhost));
	EXPECT_FLOAT_EQ(g_missionState.fMatchedTricks, 0.2f);
}

TEST_F(ComboEffects, DamagedGhostEventsAreWalkedWithinTheRing)
{
	struct Case { const char* szName; int32_t nStart; int32_t nBytes; };
	// The row order matters: the check after the loop reads the total of the last row, whose start
	// lines up with the good event.
	const Case cases[] = {
		{"count beyond the ring", 0, 100000},
		{"negative count", 0, -5},
		{"start beyond the ring", 5000, 30},
		{"negative start", -3, 30},
		{"wrapping at the end", 2046, 2047},
	};
	for (const Case& c : cases)
	{
		Reset();
		// Every byte a trick event of frame 0x0303, beyond the ghost's frames.
		std::memset(g_pnGhostTricksForFindMatchingTrick, 3, sizeof(g_pnGhostTricksForFindMatchingTrick));
		// One good event, trick 3 of frame 2, that wraps over the ring's end.
		g_pnGhostTricksForFindMatchingTrick[2046] = 2;
		g_pnGhostTricksForFindMatchingTrick[2047] = 0;
		// Byte 0 keeps the 3 from the fill and serves as the code. From 2046 onwards the event
		// therefore reads 2, 0 for the frame and 3, 0 for the trick, followed by one more byte of
		// the fill.
		g_pnGhostTricksForFindMatchingTrick[1] = 0;
		g_ghost.nTrickStart = c.nStart;
		g_ghost.nTrickBytes = c.nBytes;
		SetCombo({Entry(TrickCode(3)), Entry(GrindCode(3))});
		FollowTheLeader_MatchCombo(Mission(eMissionRepeatGhost));
		EXPECT_TRUE(std::isfinite(g_missionState.fMatchedTricks)) << c.szName;
	}
	// The good event at the ring's end is found across the wrap.
	EXPECT_FLOAT_EQ(g_missionState.fMatchedTricks, 1.0f);
}
