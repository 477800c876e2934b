#include "game/FirstParkRide.h"

#include "board/TrickState.h"
#include "game/progress/Stats.h"
#include "game/replay/Replay.h"
#include "support/GLTest.h"
#include "support/TrickLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

// Every start of the first park ridden as a player rides from it: two pushes, the board lined up
// with the take-off or the rail its line leads to (the help page's lean on the tail), an ollie at
// one of several distances before it and a finger on the deck in the air. The pushes come two
// ways: at once, as the board appears, when the first is pressed while the board still drops onto
// the ground and is lost (it rolls off at about 8), and once the board stands, when both push (about
// 23, as a player's pushes leave it). A slow board climbs no start's bank onto its ledge, and a fast
// one carries further past a rail before its ollie comes down. Each start prints how many of the pops
// land a gap or a grind the game counts each way, and is held to what it makes today: at least the
// pops measured. The gap start 5 faced before it moved is ridden from where it stood. A start that
// makes none one way faces a wall, a quarter pipe or a gap a pushed board cannot line up with or
// reach, or a bank a board pushed at once does not climb: it is asserted to reach none, so that the
// day one does its figure is raised and held.
// Scenes/StartLines in tools_tests rides every start of every park as a player does, unaided.

namespace
{

struct StartLine
{
	const char* szName;
	int nStart;
	VL::Vec3 v3From;   // a take-off's far end or a rail's near end, in the direction the board rides
	VL::Vec3 v3To;
	bool bGrind;       // a rail or a ledge: the pops come 2 to 10 before it; a gap: 0 to 8 before v3From
	int nReachedAtLeast;   // of the pops pushed at once, as measured
	int nStandingAtLeast;  // of the pops pushed once the board stands, as measured
	// A line no start faces now, ridden from where its start stood (as a start row) instead of the
	// park's start nStart.
	const StartPosition* pPlace = nullptr;
};

void PrintTo(const StartLine& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class StartLines : public ::testing::TestWithParam<StartLine>, protected FirstParkRide
{
protected:
	void TearDown() override { TrickLog::Remove(); }

	// One ride with the pop fLead before the line's start; true when the game counted a gap or a
	// grind.
	bool Ride(const StartLine& c, float fLead, bool bOnceItStands)
	{
		Stats::WorldRecord& record = g_stats.aWorld[k_nFirstParkRide];
		std::fill(record.pnGapLanded, record.pnGapLanded + record.nGapCount, 0u);
		if (c.pPlace)
			PlaceAt(*c.pPlace, c.v3From, c.v3To);
		else
			PlaceAtStart(c.nStart, c.v3From, c.v3To);
		Push(bOnceItStands);
		LineUpAndOllie(0.0f, fLead);
		for (int i = 0; i < 150; ++i)
			Frame({});
		const bool bGap = std::any_of(record.pnGapLanded, record.pnGapLanded + record.nGapCount, [](uint32_t n) { return n != 0; });
		const bool bGrind = std::any_of(log.events.begin(), log.events.end(),
			[](uint64_t nEvent) { return ReplayEvent_Kind(nEvent) == k_nReplayEventGrind; });
		return bGap || bGrind;
	}

	TrickLog log;
};

TEST_P(StartLines, APushedBoardReachesAGapOrAGrind)
{
	const StartLine& c = GetParam();
	const char* szAs = c.pPlace ? " as it stood" : "";
	for (bool bOnceItStands : {false, true})
	{
		const char* szPushed = bOnceItStands ? "pushed once it stands" : "pushed at once";
		int nReached = 0;
		for (int i = 0; i < 5; ++i)
		{
			const float fLead = (c.bGrind ? 2.0f : 0.0f) + 2.0f * float(i);
			ASSERT_TRUE(GLTest_MakeContextCurrent());
			ASSERT_TRUE(scenario.Start(1, k_nFirstParkRide));
			log.Clear();
			log.Install();
			const bool bReached = Ride(c, fLead, bOnceItStands);
			nReached += bReached ? 1 : 0;
			std::printf("start %d%s (%s), %s, pop %.0f before: %s\n", c.nStart, szAs, c.szName, szPushed, double(fLead),
				bReached ? "counted" : "nothing");
			TrickLog::Remove();
			scenario.Stop();
		}
		std::printf("start %d%s (%s), %s: %d of 5 pops counted\n", c.nStart, szAs, c.szName, szPushed, nReached);
		const int nAtLeast = bOnceItStands ? c.nStandingAtLeast : c.nReachedAtLeast;
		EXPECT_GE(nReached, nAtLeast) << "start " << c.nStart << ", " << szPushed;
		if (nAtLeast == 0)
		{
			EXPECT_EQ(nReached, 0) << "start " << c.nStart << ", " << szPushed << ", reaches its line now: raise its figure so that it stays held";
		}
	}
}

// Where start 5 stood, facing the ramp-to-hump gap, before it moved to a ledge of its own.
constexpr StartPosition k_rampToHump = {{-160.0f, 0.95f, 6.0f}, {0.0f, -1.570796f, 0.0f}, {-164.98f, 6.5206f, 6.0f}};

INSTANTIATE_TEST_SUITE_P(FirstPark, StartLines, ::testing::Values(
	StartLine{"RollInToTheDip", 0, VL::Vec3(-176, 0, 10), VL::Vec3(-160, 0, 10), false, 0, 0},
	// A ledge the board rolls onto up a low bank: popped on its top, it comes down on it, so the line
	// starts some way along the ledge (its rides at a player's pushes and pops are the tools' sweep's).
	StartLine{"RollInToTheLongLedge", 1, VL::Vec3(78.0f, 1.2f, 104.32f), VL::Vec3(32.0f, 1.2f, 102.57f), true, 1, 4},
	StartLine{"ToTheHighRail", 2, VL::Vec3(-108, 3.5, -35), VL::Vec3(-84, 3.5, -35), true, 0, 4},
	StartLine{"BackToTheDip", 3, VL::Vec3(-176, 0, 10), VL::Vec3(-160, 0, 10), false, 0, 0},
	StartLine{"OverTheDip", 4, VL::Vec3(-176, 0, 10), VL::Vec3(-160, 0, 10), false, 0, 1},
	// A ledge of a start's own up a low bank, ridden straight ahead from the start along the ledge.
	StartLine{"RampToHump", 5, VL::Vec3(-139, 0, 6), VL::Vec3(-118, 0, 6), false, 1, 1, &k_rampToHump},
	StartLine{"NorthWallLedge", 5, VL::Vec3(-236, 1.2f, -66), VL::Vec3(-208, 1.2f, -66), true, 0, 5},
	StartLine{"EastLedge", 6, VL::Vec3(74, 1.2f, -58), VL::Vec3(118, 1.2f, -58), true, 0, 5},
	StartLine{"LedgeBehindBowlTwo", 7, VL::Vec3(74, 1.2f, -26), VL::Vec3(104, 1.2f, -26), true, 0, 5},
	StartLine{"WestLedge", 8, VL::Vec3(-236, 1.2f, 86), VL::Vec3(-204, 1.2f, 86), true, 0, 5},
	StartLine{"KinkedRailDown", 9, VL::Vec3(-36, 7, -50), VL::Vec3(-26, 3.8, -50), true, 4, 2},
	StartLine{"NorthEastLedge", 10, VL::Vec3(88, 1.2f, -42), VL::Vec3(52, 1.2f, -42), true, 0, 5},
	StartLine{"UnderpassToTheLowRails", 11, VL::Vec3(-54, 2, -20), VL::Vec3(-78, 2, -20), true, 0, 0},
	StartLine{"SouthWestLedge", 12, VL::Vec3(-236, 1.2f, 100), VL::Vec3(-196, 1.2f, 100), true, 0, 5},
	StartLine{"ToTheEastRail", 13, VL::Vec3(112, 2, -6), VL::Vec3(112, 2, 22), true, 4, 5},
	StartLine{"JumpBowlThree", 14, VL::Vec3(87, 0, 36), VL::Vec3(105, 0, 36), false, 0, 5},
	StartLine{"FenceLedge", 15, VL::Vec3(-138, 1.2f, 107), VL::Vec3(-106, 1.2f, 107), true, 0, 5},
	StartLine{"WallToTheEastRail", 16, VL::Vec3(112, 2, 22), VL::Vec3(112, 2, -6), true, 0, 0},
	StartLine{"UnderpassLedge", 17, VL::Vec3(-35, 1.2f, 30), VL::Vec3(-68, 1.2f, 30), true, 0, 4}),
	[](const ::testing::TestParamInfo<StartLine>& info) {
		return (info.param.pPlace ? "WhereStart" : "Start") + std::to_string(info.param.nStart) + (info.param.pPlace ? "Stood" : "") +
			info.param.szName;
	});

}   // namespace
