#include "game/FirstParkRide.h"

#include "board/DynamicObjectSkateboard.h"
#include "board/TrickState.h"
#include "game/frame/GameStep.h"
#include "game/replay/Replay.h"
#include "support/GLTest.h"
#include "support/TrickLog.h"
#include "world/WorldInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

// Every rail and ledge of the first park ridden from the start nearest it that faces it, with the
// help page's gestures: two pushes, the tail dragged sideways to line the board up (the tail swings
// the way it is dragged), an ollie flicked down the tail and let go at one of several distances
// before the edge, and a finger touched on the deck in the air and held still to press the board
// down. Each edge prints how many of the pops grind it, and every edge is held to what it grinds
// today: at least the pops measured (the lines that meet an edge from their start, end-on or
// alongside close by, grind at one pop or more). An edge no pop grinds yet is asserted to grind
// none, so that the day one does its figure is raised and held, rather than the row passing
// whatever it does.

namespace
{

struct EdgeLine
{
	const char* szName;
	int nStart;
	VL::Vec3 v3From;       // the edge, in the direction the board rides it
	VL::Vec3 v3To;
	float fPass;           // rides this far to the start's side of the edge's line until near it
	int nGrindsAtLeast;    // of the pops, as measured
};

void PrintTo(const EdgeLine& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

// Pop distances before the edge's near end.
constexpr float k_afLeads[] = {2.0f, 4.0f, 6.0f, 8.0f, 10.0f};

class RailsAndLedges : public ::testing::TestWithParam<EdgeLine>, protected FirstParkRide
{
protected:
	void TearDown() override { TrickLog::Remove(); }

	void AfterFrame() override
	{
		const VL::Vec3 p = scenario.Body().frame.v3Translation;
		if (g_grindState.eGrind != 0 && Along(p) > -1.0f && Along(p) < fLength + 1.0f && std::fabs(Across(p)) < 2.0f)
		{
			++nGrindSteps;
			fGrindDistance += std::fabs(Along(p) - fLastAlong);
		}
		fLastAlong = Along(p);
	}

	// One ride with the pop fLead before the edge; true when it grinds the edge: a grind scored and
	// the board on the edge for a few steps.
	bool Ride(const EdgeLine& c, float fLead)
	{
		PlaceAtStart(c.nStart, c.v3From, c.v3To);
		nGrindSteps = 0;
		fGrindDistance = 0.0f;
		fLastAlong = Along(scenario.Body().frame.v3Translation);
		Push();
		LineUpAndOllie(c.fPass, fLead);
		for (int i = 0; i < 150; ++i)
			Frame({});
		int nGrindEvents = 0;
		for (uint64_t nEvent : log.events)
			nGrindEvents += ReplayEvent_Kind(nEvent) == k_nReplayEventGrind ? 1 : 0;
		return nGrindEvents > 0 && nGrindSteps >= 8;
	}

	TrickLog log;
	int nGrindSteps = 0;
	float fGrindDistance = 0.0f;   // along the edge while grinding it
	float fLastAlong = 0.0f;
};

TEST_P(RailsAndLedges, TheHelpGesturesGrindIt)
{
	const EdgeLine& c = GetParam();
	int nGrinds = 0;
	for (float fLead : k_afLeads)
	{
		ASSERT_TRUE(GLTest_MakeContextCurrent());
		ASSERT_TRUE(scenario.Start(1, k_nFirstParkRide));
		log.Clear();
		log.Install();
		const bool bGrind = Ride(c, fLead);
		nGrinds += bGrind ? 1 : 0;
		std::printf("%s, pop %.0f before: %s (%.2f s on the edge over %.1f of it)\n", c.szName, double(fLead),
			bGrind ? "grind" : "no grind", 0.016 * nGrindSteps, double(fGrindDistance));
		TrickLog::Remove();
		scenario.Stop();
	}
	std::printf("%s: %d of %d pops grind\n", c.szName, nGrinds, int(std::size(k_afLeads)));
	EXPECT_GE(nGrinds, c.nGrindsAtLeast) << c.szName;
	if (c.nGrindsAtLeast == 0)
	{
		EXPECT_EQ(nGrinds, 0) << c.szName << " grinds now: raise its figure so that it stays held";
	}
}

// The first park's starts: 7 and 8 face the low and the high rails' ends (the second rail of each
// pair lies behind the first), 15 the rail by the east wall end-on, 9 stands beside the kinked rail
// on its platform, 10 faces the ledge's end from its side.
INSTANTIATE_TEST_SUITE_P(FirstPark, RailsAndLedges, ::testing::Values(
	EdgeLine{"LowRail", 7, VL::Vec3(-100, 2, -20), VL::Vec3(-84, 2, -20), 0.0f, 2},
	EdgeLine{"SecondLowRail", 7, VL::Vec3(-78, 2, -20), VL::Vec3(-54, 2, -20), 2.5f, 1},
	EdgeLine{"HighRail", 8, VL::Vec3(-108, 3.5, -35), VL::Vec3(-84, 3.5, -35), 0.0f, 3},
	EdgeLine{"SecondHighRail", 8, VL::Vec3(-78, 3.5, -35), VL::Vec3(-62, 3.5, -35), 2.5f, 0},
	EdgeLine{"EastRail", 15, VL::Vec3(112, 2, -6), VL::Vec3(112, 2, 22), 0.0f, 3},
	EdgeLine{"KinkedRailTop", 9, VL::Vec3(-54, 7, -50), VL::Vec3(-36, 7, -50), 0.0f, 0},
	EdgeLine{"KinkedRailDown", 9, VL::Vec3(-36, 7, -50), VL::Vec3(-26, 3.8, -50), 0.0f, 0},
	EdgeLine{"LedgeNearSide", 10, VL::Vec3(-126, 1.95, -16), VL::Vec3(-106, 1.95, -16), 0.0f, 2},
	EdgeLine{"LedgeFarSide", 10, VL::Vec3(-126, 1.95, -20), VL::Vec3(-106, 1.95, -20), 0.0f, 0}));

}   // namespace
