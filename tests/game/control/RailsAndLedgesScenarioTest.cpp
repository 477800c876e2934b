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

// Every rail and ledge of the first park ridden from where a start stood facing it, with the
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
	StartPosition place;   // as a start row: where the board sets off and the camera behind it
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
		PlaceAt(c.place, c.v3From, c.v3To);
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

// The places the rails and ledges are ridden from: the first park's starts as they stood while
// these edges were their lines, kept here so that the edges are ridden as they were after the starts
// moved to lines of their own. One faces the low and one the high rails' ends (the second rail of
// each pair lies behind the first), one the rail by the east wall end-on, one the ledge's end from
// its side; the kinked rail is ridden from beside it on its platform, where a start still stands.
constexpr StartPosition k_lowRails = {{-115.0f, 0.95f, -24.0f}, {0.0f, -1.570796f, 0.0f}, {-119.98f, 6.5206f, -24.0f}};
constexpr StartPosition k_highRails = {{-115.0f, 0.95f, -35.0f}, {0.0f, -1.570796f, 0.0f}, {-119.98f, 6.5206f, -35.0f}};
constexpr StartPosition k_eastRail = {{112.0f, 0.95f, -30.0f}, {0.0f, 0.0f, 0.0f}, {112.0f, 6.5206f, -34.98f}};
constexpr StartPosition k_kinkedRail = {{-52.0f, 5.0f, -44.0f}, {0.0f, -1.570796f, 0.0f}, {-56.98f, 10.5706f, -44.0f}};
constexpr StartPosition k_ledge = {{-140.0f, 0.95f, -14.0f}, {0.0f, -1.570796f, 0.0f}, {-144.98f, 6.5206f, -14.0f}};

INSTANTIATE_TEST_SUITE_P(FirstPark, RailsAndLedges, ::testing::Values(
	EdgeLine{"LowRail", k_lowRails, VL::Vec3(-100, 2, -20), VL::Vec3(-84, 2, -20), 0.0f, 2},
	EdgeLine{"SecondLowRail", k_lowRails, VL::Vec3(-78, 2, -20), VL::Vec3(-54, 2, -20), 2.5f, 1},
	EdgeLine{"HighRail", k_highRails, VL::Vec3(-108, 3.5, -35), VL::Vec3(-84, 3.5, -35), 0.0f, 3},
	EdgeLine{"SecondHighRail", k_highRails, VL::Vec3(-78, 3.5, -35), VL::Vec3(-62, 3.5, -35), 2.5f, 0},
	EdgeLine{"EastRail", k_eastRail, VL::Vec3(112, 2, -6), VL::Vec3(112, 2, 22), 0.0f, 3},
	EdgeLine{"KinkedRailTop", k_kinkedRail, VL::Vec3(-54, 7, -50), VL::Vec3(-36, 7, -50), 0.0f, 0},
	EdgeLine{"KinkedRailDown", k_kinkedRail, VL::Vec3(-36, 7, -50), VL::Vec3(-26, 3.8, -50), 0.0f, 0},
	EdgeLine{"LedgeNearSide", k_ledge, VL::Vec3(-126, 1.95, -16), VL::Vec3(-106, 1.95, -16), 0.0f, 2},
	EdgeLine{"LedgeFarSide", k_ledge, VL::Vec3(-126, 1.95, -20), VL::Vec3(-106, 1.95, -20), 0.0f, 0}));

}   // namespace
