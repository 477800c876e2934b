#include "support/scenario/TrickScenario.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "board/DynamicObjectSkateboard.h"
#include "board/TrickTables.h"
#include "game/GameTouchScripts.h"
#include "game/frame/Game.h"
#include "game/frame/GameFrame.h"
#include "support/GLTest.h"
#include "support/Sanitized.h"

// The flip as the README teaches it: the tail flicked down the screen and let go, a second finger
// flicked off one side of the deck, and, once the grip has turned away and faces up again, a third
// finger on the deck that holds on until the board is down. Whenever in that window the finger
// comes down, the board lands on its wheels with the flip scored, from standstill and rolling,
// with the quick flicks and with a relaxed thumb's (both flicks drawn over 80 or 140 ms), at 60 and
// at 144 frames a second.

namespace
{

constexpr int32_t k_nTrickKickflip = 0;
constexpr int32_t k_nTrickHeelflip = 4;

struct FlipCatchCase
{
	const char* szName;
	bool bHeelflip;        // the flick runs off the deck's right side instead of its left
	int nFlickSteps;       // moves of each flick, 16 ms apart: 2 the quick one, 5 and 9 relaxed
	float fRollingSpeed;   // nose first
	double fFramePeriodMs;
};

void PrintTo(const FlipCatchCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

TouchScriptEvent Event(double fTimeMs, TouchScriptEvent::Kind eKind, uint64_t nId, float x, float y)
{
	return GameTouchScripts_Event(fTimeMs, eKind, nId, x, y);
}

// The tail flicked down (306 px, or 220 px over 140 ms) and lifted 80 ms later; 160 ms after that
// the side flick, 204 px across the deck, lifted 32 ms after its last move. fCatchMs < 0: no catch.
std::vector<TouchScriptEvent> Flip(const FlipCatchCase& c, double fCatchMs)
{
	const float x = 320.0f;
	const float y = 634.0f;
	const float fDown = c.nFlickSteps >= 9 ? 220.0f : 306.0f;
	std::vector<TouchScriptEvent> events = {Event(160.0, TouchScriptEvent::eDown, 1, x, y)};
	double t = 160.0;
	if (c.nFlickSteps <= 2)
	{
		events.push_back(Event(224.0, TouchScriptEvent::eMove, 1, x, y + 150.0f));
		events.push_back(Event(240.0, TouchScriptEvent::eMove, 1, x + 2.0f, y + fDown));
		t = 240.0;
	}
	else
	{
		for (int i = 1; i <= c.nFlickSteps; ++i)
			events.push_back(Event(t + 16.0 * i, TouchScriptEvent::eMove, 1, x, y + fDown * float(i) / float(c.nFlickSteps)));
		t += 16.0 * c.nFlickSteps;
	}
	events.push_back(Event(t + 80.0, TouchScriptEvent::eUp, 1, x, y + fDown));
	const double fSide = t + 160.0;
	const float fSideX = c.bHeelflip ? 368.0f : 272.0f;
	const float fWay = c.bHeelflip ? 1.0f : -1.0f;
	events.push_back(Event(fSide, TouchScriptEvent::eDown, 2, fSideX, 507.0f));
	for (int i = 1; i <= c.nFlickSteps; ++i)
	{
		const float f = float(i) / float(c.nFlickSteps);
		events.push_back(Event(fSide + 16.0 * i, TouchScriptEvent::eMove, 2, fSideX + fWay * 204.0f * f, 507.0f + 3.0f * f));
	}
	events.push_back(
		Event(fSide + 16.0 * c.nFlickSteps + 32.0, TouchScriptEvent::eUp, 2, fSideX + fWay * 204.0f, 510.0f));
	if (fCatchMs >= 0.0)
	{
		events.push_back(Event(fCatchMs, TouchScriptEvent::eDown, 3, 318.0f, 539.0f));
		events.push_back(Event(fCatchMs + 1500.0, TouchScriptEvent::eUp, 3, 318.0f, 539.0f));
	}
	return events;
}

constexpr double k_fRunMs = 2800.0;
// The grip faces up when the board's up axis is more than 10 degrees above level.
constexpr float k_fGripUp = 0.17f;

class FlipCatch : public ::testing::TestWithParam<FlipCatchCase>
{
protected:
	void SetUp() override { ASSERT_TRUE(GLTest_MakeContextCurrent()); }
};

TEST_P(FlipCatch, LandsOnItsWheelsWheneverTheGripFacesUpAgain)
{
	const FlipCatchCase& c = GetParam();
	// Uncaught, the frames after which the grip, having turned to the ground, faces up again: the
	// first such stretch is the window a player catches in.
	std::vector<int> window;
	{
		TrickScenario harness;
		std::string sError;
		ASSERT_TRUE(harness.Start(&sError)) << sError;
		harness.scenario.PlaceBoard(Scenario::Standing(), Scenario::Rolling(c.fRollingSpeed));
		harness.scenario.PlayScript(Flip(c, -1.0), c.fFramePeriodMs, k_fRunMs);
		const std::vector<ScenarioStep>& steps = harness.scenario.Steps();
		bool bTurnedAway = false;
		for (size_t k = 0; k < steps.size(); ++k)
		{
			const float fUp = steps[k].frame.m33Rotation[1].y;
			if (steps[k].eTrickStart == 0 || steps[k].nWheels != 0)
				continue;
			bTurnedAway = bTurnedAway || fUp < 0.0f;
			if (bTurnedAway && fUp > k_fGripUp)
				window.push_back(int(k));
			else if (!window.empty())
				break;
		}
	}
	ASSERT_GE(window.size(), 5u) << "the flick flips the board, and its grip faces up again in the air";

	// A finger down in the frame after each window frame (at 144 a second, every other one): the
	// press sees the board as that frame left it. Record k is of the frame drawn at (k + 1) periods.
	// The sanitized tree, there for memory faults rather than for the window's every frame, catches
	// at its first, middle and last frames.
	std::vector<size_t> catches;
	const size_t nStride = c.fFramePeriodMs < 10.0 ? 2 : 1;
	if (k_bSanitized)
		catches = {0, window.size() / 2, window.size() - 1};
	else
		for (size_t i = 0; i < window.size(); i += nStride)
			catches.push_back(i);
	std::string sFailed;
	int nTried = 0;
	for (size_t i : catches)
	{
		const double fCatchMs = double(window[i] + 2) * c.fFramePeriodMs - 0.5;
		TrickScenario harness;
		std::string sError;
		ASSERT_TRUE(harness.Start(&sError)) << sError;
		harness.scenario.PlaceBoard(Scenario::Standing(), Scenario::Rolling(c.fRollingSpeed));
		harness.scenario.PlayScript(Flip(c, fCatchMs), c.fFramePeriodMs, k_fRunMs);
		const ScenarioStep& last = harness.scenario.Steps().back();
		// The flip, and at most the manual that the finger still held on the deck makes of a board
		// that comes down rocking onto one truck.
		const std::vector<int32_t> tricks = harness.log.TrickIds();
		bool bFlipOnly = !tricks.empty() && tricks[0] == (c.bHeelflip ? k_nTrickHeelflip : k_nTrickKickflip);
		for (size_t j = 1; j < tricks.size(); ++j)
			bFlipOnly = bFlipOnly && (tricks[j] == k_nTrickManual || tricks[j] == k_nTrickNoseManual);
		const bool bLanded =
			last.nWheels == 4 && last.frame.m33Rotation[1].y > 0.9f && !g_game.bCrashed && bFlipOnly && g_nScore > 0;
		if (!bLanded)
		{
			sFailed += " " + std::to_string(int(fCatchMs)) + " (wheels " + std::to_string(last.nWheels) + ", up "
				+ std::to_string(last.frame.m33Rotation[1].y) + ", tricks";
			for (int32_t nTrick : harness.log.TrickIds())
				sFailed += " " + std::to_string(nTrick);
			sFailed += ")";
		}
		++nTried;
	}
	EXPECT_EQ(sFailed, "") << "caught at these ms of " << nTried << " tried, in the window from "
						   << (window.front() + 1) * c.fFramePeriodMs << " to " << (window.back() + 1) * c.fFramePeriodMs << " ms";
}

std::vector<FlipCatchCase> Cases()
{
	return {
		{"KickflipStandingQuick60", false, 2, 0.0f, 16.0},
		{"KickflipRollingQuick60", false, 2, 20.0f, 16.0},
		{"HeelflipStandingQuick60", true, 2, 0.0f, 16.0},
		{"HeelflipRollingQuick60", true, 2, 20.0f, 16.0},
		{"KickflipStandingIn80ms60", false, 5, 0.0f, 16.0},
		{"KickflipRollingIn80ms60", false, 5, 20.0f, 16.0},
		{"HeelflipStandingIn80ms60", true, 5, 0.0f, 16.0},
		{"HeelflipRollingIn80ms60", true, 5, 20.0f, 16.0},
		{"KickflipStandingIn140ms60", false, 9, 0.0f, 16.0},
		{"KickflipRollingIn140ms60", false, 9, 20.0f, 16.0},
		{"HeelflipStandingIn140ms60", true, 9, 0.0f, 16.0},
		{"HeelflipRollingIn140ms60", true, 9, 20.0f, 16.0},
		{"KickflipStandingQuick144", false, 2, 0.0f, 1000.0 / 144.0},
		{"KickflipRollingQuick144", false, 2, 20.0f, 1000.0 / 144.0},
		{"HeelflipStandingQuick144", true, 2, 0.0f, 1000.0 / 144.0},
		{"HeelflipRollingQuick144", true, 2, 20.0f, 1000.0 / 144.0},
		{"KickflipStandingIn80ms144", false, 5, 0.0f, 1000.0 / 144.0},
		{"KickflipRollingIn80ms144", false, 5, 20.0f, 1000.0 / 144.0},
		{"HeelflipStandingIn80ms144", true, 5, 0.0f, 1000.0 / 144.0},
		{"HeelflipRollingIn80ms144", true, 5, 20.0f, 1000.0 / 144.0},
		{"KickflipStandingIn140ms144", false, 9, 0.0f, 1000.0 / 144.0},
		{"KickflipRollingIn140ms144", false, 9, 20.0f, 1000.0 / 144.0},
		{"HeelflipStandingIn140ms144", true, 9, 0.0f, 1000.0 / 144.0},
		{"HeelflipRollingIn140ms144", true, 9, 20.0f, 1000.0 / 144.0},
	};
}

INSTANTIATE_TEST_SUITE_P(Gestures, FlipCatch, ::testing::ValuesIn(Cases()),
	[](const ::testing::TestParamInfo<FlipCatchCase>& info) { return std::string(info.param.szName); });

}   // namespace
