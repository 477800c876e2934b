#include "support/scenario/TrickScenario.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "board/DynamicObjectSkateboard.h"
#include "game/GameTouchScripts.h"
#include "game/control/BoardControl.h"
#include "game/frame/Game.h"
#include "game/frame/GameFrame.h"
#include "support/GLTest.h"

// What comes down from the air and is not stood on is a bail, decided as the game's other bails
// are (with the crash option on): a flip left uncaught that lands on its side or upside down, a
// board tipped over in the air, and a board landing across its own travel. A board that comes
// down on its wheels nose or tail first, rolling on or rolling back, does not bail. Played through
// the game's own touch path at 60 and at 144 frames a second, from standstill and rolling.

namespace
{

constexpr float k_fTailY = 634.0f;
constexpr double k_f144 = 1000.0 / 144.0;

TouchScriptEvent Event(double fTimeMs, TouchScriptEvent::Kind eKind, uint64_t nId, float x, float y)
{
	return GameTouchScripts_Event(fTimeMs, eKind, nId, x, y);
}

// The tail flicked quickly down the screen and lifted 30 ms after.
std::vector<TouchScriptEvent> Ollie()
{
	return {Event(160.0, TouchScriptEvent::eDown, 1, 320.0f, k_fTailY),
		Event(224.0, TouchScriptEvent::eMove, 1, 320.0f, k_fTailY + 153.0f),
		Event(240.0, TouchScriptEvent::eMove, 1, 320.0f, k_fTailY + 306.0f),
		Event(270.0, TouchScriptEvent::eUp, 1, 320.0f, k_fTailY + 306.0f)};
}

// The kickflip as taught with no catch: the tail flicked down and let go, then a finger flicked off
// the deck's side, and nothing more.
std::vector<TouchScriptEvent> UncaughtKickflip()
{
	const float x = 320.0f;
	std::vector<TouchScriptEvent> events = {Event(160.0, TouchScriptEvent::eDown, 1, x, k_fTailY),
		Event(224.0, TouchScriptEvent::eMove, 1, x, k_fTailY + 150.0f),
		Event(240.0, TouchScriptEvent::eMove, 1, x + 2.0f, k_fTailY + 306.0f),
		Event(320.0, TouchScriptEvent::eUp, 1, x + 2.0f, k_fTailY + 306.0f),
		Event(400.0, TouchScriptEvent::eDown, 2, 272.0f, 507.0f)};
	events.push_back(Event(416.0, TouchScriptEvent::eMove, 2, 272.0f - 102.0f, 508.5f));
	events.push_back(Event(432.0, TouchScriptEvent::eMove, 2, 272.0f - 204.0f, 510.0f));
	events.push_back(Event(464.0, TouchScriptEvent::eUp, 2, 272.0f - 204.0f, 510.0f));
	return events;
}

// v turned by fRadians about the unit axis a.
VL::Vec3 Turned(const VL::Vec3& v, const VL::Vec3& a, float fRadians)
{
	const float c = std::cos(fRadians);
	const float s = std::sin(fRadians);
	return v * c + a.Cross(v) * s + a * (a.Dot(v) * (1.0f - c));
}

enum class Turn
{
	eNone,
	eAboutItsLength,   // rolled over towards its side
	eAboutItsUp,       // swung round across its travel
};

struct LandingCase
{
	const char* szName;
	bool bFlip;            // the uncaught kickflip, else the ollie
	float fRollingSpeed;   // nose first; below 0 tail first (fakie)
	Turn eTurn;            // how the board is turned high in the air
	float fDegrees;
	double fFramePeriodMs;
	bool bBails;
};

void PrintTo(const LandingCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class LandingBail : public ::testing::TestWithParam<LandingCase>
{
protected:
	void SetUp() override { ASSERT_TRUE(GLTest_MakeContextCurrent()); }
	void TearDown() override { g_game.bCrashCam = 0; }
};

TEST_P(LandingBail, BailsOnlyWhenNotStoodOn)
{
	const LandingCase& c = GetParam();
	TrickScenario harness;
	std::string sError;
	ASSERT_TRUE(harness.Start(&sError)) << sError;
	g_game.bCrashCam = 1;
	harness.scenario.PlaceBoard(Scenario::Standing(), Scenario::Rolling(c.fRollingSpeed));
	const double fRunMs = 2800.0;
	if (c.eTurn == Turn::eNone)
		harness.scenario.PlayScript(c.bFlip ? UncaughtKickflip() : Ollie(), c.fFramePeriodMs, fRunMs);
	else
	{
		// Turned high in the air, as a gesture could have turned it, and left to come down.
		const double fTurnMs = 480.0;
		harness.scenario.PlayScript(Ollie(), c.fFramePeriodMs, fTurnMs);
		ASSERT_EQ(harness.scenario.Steps().back().nWheels, 0) << "high in the air";
		ASSERT_EQ(g_game.bCrashed, 0);
		VL::Mat33& R = harness.scenario.Body().frame.m33Rotation;
		const VL::Vec3 a = c.eTurn == Turn::eAboutItsLength ? R[2] : R[1];
		const float fRadians = c.fDegrees * 3.14159265f / 180.0f;
		for (int i = 0; i < 3; ++i)
			R[i] = Turned(R[i], a, fRadians);
		harness.scenario.PlayScript({}, c.fFramePeriodMs, fRunMs - fTurnMs);
	}

	const ScenarioStep& last = harness.scenario.Steps().back();
	if (c.bBails)
	{
		EXPECT_EQ(g_game.bCrashed, 1) << "a bail, wheels " << last.nWheels << ", up " << last.frame.m33Rotation[1].y;
		EXPECT_EQ(g_nScore, 0) << "nothing paid";
	}
	else
	{
		EXPECT_EQ(g_game.bCrashed, 0) << "no bail";
		EXPECT_TRUE(last.nWheels == 4 && last.frame.m33Rotation[1].y > 0.9f) << "on its wheels, grip up";
		EXPECT_GT(g_nScore, 0) << "the landing scored";
	}
}

std::vector<LandingCase> Cases()
{
	std::vector<LandingCase> cases;
	for (double fPeriod : {16.0, k_f144})
	{
		const bool b60 = fPeriod > 10.0;
		auto name = [b60](const char* sz) { return std::string(sz) + (b60 ? "At60Hz" : "At144Hz"); };
		static std::vector<std::string> s_names;
		s_names.reserve(64);
		auto add = [&](const char* sz, bool bFlip, float fSpeed, Turn eTurn, float fDegrees, bool bBails) {
			s_names.push_back(name(sz));
			cases.push_back({s_names.back().c_str(), bFlip, fSpeed, eTurn, fDegrees, fPeriod, bBails});
		};
		add("UncaughtKickflipStanding", true, 0.0f, Turn::eNone, 0.0f, true);
		add("UncaughtKickflipRolling", true, 20.0f, Turn::eNone, 0.0f, true);
		add("TurnedOverStanding", false, 0.0f, Turn::eAboutItsLength, 150.0f, true);
		add("CrosswiseRolling", false, 20.0f, Turn::eAboutItsUp, 90.0f, true);
		add("CrosswiseTheOtherWayRolling", false, 20.0f, Turn::eAboutItsUp, -90.0f, true);
		// Swung well round but not square: it lands, as the feet's rolling shove-its and slightly
		// sideways ollies do.
		add("SwungOffItsTravelRolling", false, 20.0f, Turn::eAboutItsUp, -60.0f, false);
		add("OllieStanding", false, 0.0f, Turn::eNone, 0.0f, false);
		add("OllieRolling", false, 20.0f, Turn::eNone, 0.0f, false);
		add("OllieFakie", false, -20.0f, Turn::eNone, 0.0f, false);
		add("SwungRoundToFakieRolling", false, 20.0f, Turn::eAboutItsUp, 180.0f, false);
		add("SlightlyOffItsTravelRolling", false, 20.0f, Turn::eAboutItsUp, 30.0f, false);
	}
	return cases;
}

INSTANTIATE_TEST_SUITE_P(Landings, LandingBail, ::testing::ValuesIn(Cases()),
	[](const ::testing::TestParamInfo<LandingCase>& info) { return std::string(info.param.szName); });

}   // namespace
