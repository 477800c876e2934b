#include "support/scenario/TrickScenario.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "board/DynamicObjectSkateboard.h"
#include "game/GameTouchScripts.h"
#include "game/camera/Camera.h"
#include "game/control/BoardControl.h"
#include "game/frame/Game.h"
#include "game/frame/GameFrame.h"
#include "support/GLTest.h"
#include "support/scenario/ScenarioPark.h"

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

// The tail flicked fDown pixels down the screen over fFlickMs in moves every 8 ms, as a mouse reports
// them, and lifted 30 ms after; a flick of 0 ms is the quick one above.
std::vector<TouchScriptEvent> Ollie(double fFlickMs, float fDown)
{
	if (fFlickMs == 0.0)
		return Ollie();
	std::vector<TouchScriptEvent> events = {Event(160.0, TouchScriptEvent::eDown, 1, 320.0f, k_fTailY)};
	const int nMoves = int(fFlickMs / 8.0 + 0.5);
	for (int i = 1; i <= nMoves; ++i)
		events.push_back(Event(224.0 + fFlickMs * float(i) / float(nMoves), TouchScriptEvent::eMove, 1, 320.0f,
			k_fTailY + fDown * float(i) / float(nMoves)));
	events.push_back(Event(224.0 + fFlickMs + 30.0, TouchScriptEvent::eUp, 1, 320.0f, k_fTailY + fDown));
	return events;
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

namespace
{

// A board whose side a wall knocks in the air is taken from under its rider: it bails, and the
// trick pays nothing. The harness's wall stands at x = 90 facing -x, with no grind edge near. The board rolls at 20 beside it, its heading
// turned towards the wall, is popped with the tail flick, and (for a knock mid-flight) is thrown
// sideways against the wall high in the air, as a gust or a clipped corner would throw it. A board
// that flies beside the wall without meeting it lands.
struct WallCase
{
	const char* szName;
	float fX;              // where the board starts, x
	float fDegrees;        // its heading turned from -z towards the wall
	float fThrow;          // sideways speed towards the wall given high in the air, 0 for none
	double fFlickMs;       // the ollie's flick: 0 quick, else drawn over this long
	float fFlickDown;
	double fFramePeriodMs;
	bool bMeetsTheWall;    // the board reaches the wall while no wheel touches
	bool bBails;
};

void PrintTo(const WallCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class WallInTheAir : public ::testing::TestWithParam<WallCase>
{
protected:
	void SetUp() override { ASSERT_TRUE(GLTest_MakeContextCurrent()); }
	void TearDown() override { g_game.bCrashCam = 0; }
};

// Whether some corner of the deck (1 to either side, 4 along) lies within fReach of the wall's plane.
bool AtTheWall(const VL::MFrame& frame, float fReach)
{
	const VL::Mat33& R = frame.m33Rotation;
	bool bAt = false;
	for (float fAcross : {-1.0f, 1.0f})
		for (float fAlong : {-4.0f, 4.0f})
			bAt = bAt || (frame.v3Translation + R[0] * fAcross + R[2] * fAlong).x > k_fScenarioWallX - fReach;
	return bAt;
}

TEST_P(WallInTheAir, BailsWhenItsSideMeetsTheWall)
{
	const WallCase& c = GetParam();
	TrickScenario harness;
	std::string sError;
	ASSERT_TRUE(harness.Start(&sError)) << sError;
	g_game.bCrashCam = 1;
	// The board and the camera behind it, as the harness placed them, turned about the vertical
	// through the board and carried to the start.
	const float fRadians = -c.fDegrees * 3.14159265f / 180.0f;
	const VL::Vec3 Y(0.0f, 1.0f, 0.0f);
	const VL::Vec3 v3Shift(c.fX, 0.0f, 0.0f);
	auto turn = [&](const VL::Vec3& v) { return Turned(v, Y, fRadians); };
	auto carry = [&](const VL::Vec3& p) { return turn(p) + v3Shift; };
	VL::MFrame frame = Scenario::Standing();
	for (int i = 0; i < 3; ++i)
		frame.m33Rotation[i] = turn(frame.m33Rotation[i]);
	frame.v3Translation = carry(frame.v3Translation);
	harness.scenario.PlaceBoard(frame, frame.m33Rotation[2] * 20.0f);
	Camera& camera = *g_pCamera;
	for (VL::MFrame* pFrame : {&camera.transform, &camera.transformPrevious})
	{
		for (int i = 0; i < 3; ++i)
			pFrame->m33Rotation[i] = turn(pFrame->m33Rotation[i]);
		pFrame->v3Translation = carry(pFrame->v3Translation);
	}
	camera.v3Anchor = carry(camera.v3Anchor);
	camera.v3AnchorLast = carry(camera.v3AnchorLast);
	camera.v3AnchorOffset = turn(camera.v3AnchorOffset);
	camera.v3Heading = turn(camera.v3Heading);
	harness.scenario.PlaceCamera();
	const double fRunMs = 2800.0;
	const double fThrowMs = 480.0 + c.fFlickMs;
	const std::vector<TouchScriptEvent> ollie = Ollie(c.fFlickMs, c.fFlickDown);
	if (c.fThrow == 0.0f)
		harness.scenario.PlayScript(ollie, c.fFramePeriodMs, fRunMs);
	else
	{
		harness.scenario.PlayScript(ollie, c.fFramePeriodMs, fThrowMs);
		ASSERT_EQ(harness.scenario.Steps().back().nWheels, 0) << "high in the air";
		harness.scenario.Body().v3Velocity.x += c.fThrow;
		harness.scenario.PlayScript({}, c.fFramePeriodMs, fRunMs - fThrowMs);
	}

	const std::vector<ScenarioStep>& steps = harness.scenario.Steps();
	bool bMetInTheAir = false;
	bool bMetOnTheGround = false;
	for (const ScenarioStep& step : steps)
	{
		if (!AtTheWall(step.frame, 0.5f))
			continue;
		bMetInTheAir = bMetInTheAir || step.nWheels == 0;
		bMetOnTheGround = bMetOnTheGround || (step.nWheels > 0 && !bMetInTheAir);
	}
	ASSERT_EQ(bMetInTheAir, c.bMeetsTheWall) << "where the board meets the wall";
	ASSERT_FALSE(bMetOnTheGround) << "the board rolled into the wall before it flew";
	const ScenarioStep& last = steps.back();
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

std::vector<WallCase> WallCases()
{
	struct Flick
	{
		const char* szName;
		double fMs;
		float fDown;
	};
	const Flick flicks[] = {{"Quick", 0.0, 306.0f}, {"Over80Ms", 80.0, 306.0f}, {"Over140Ms", 140.0, 220.0f}};
	std::vector<WallCase> cases;
	static std::vector<std::string> s_names;
	s_names.reserve(64);
	for (const Flick& flick : flicks)
		for (double fPeriod : {16.0, k_f144})
		{
			const std::string sSuffix = std::string(flick.szName) + (fPeriod > 10.0 ? "At60Hz" : "At144Hz");
			auto add = [&](const char* sz, float fX, float fDegrees, float fThrow, bool bMeets, bool bBails) {
				s_names.push_back(std::string(sz) + sSuffix);
				cases.push_back({s_names.back().c_str(), fX, fDegrees, fThrow, flick.fMs, flick.fDown, fPeriod, bMeets, bBails});
			};
			add("FlownIntoItAslant", 80.0f, 30.0f, 0.0f, true, true);
			add("ThrownSidewaysAgainstIt", 86.0f, 0.0f, 15.0f, true, true);
			add("FlownBesideIt", 86.0f, 0.0f, 0.0f, false, false);
			add("FlownAwayFromIt", 84.0f, -20.0f, 0.0f, false, false);
		}
	return cases;
}

INSTANTIATE_TEST_SUITE_P(Walls, WallInTheAir, ::testing::ValuesIn(WallCases()),
	[](const ::testing::TestParamInfo<WallCase>& info) { return std::string(info.param.szName); });

}   // namespace

namespace
{

// A rolling board tipped past its side (onto its edge, its side or its back) and left sliding on
// the flat, no rail or ledge in reach, is not ridden: with the crash option on it bails, and either
// way it pays nothing. The board rolls on its wheels, then is kicked over about its length with a
// little hop, too short a flight for a landing; a board kicked less rocks back onto its wheels and
// rolls on, and one standing still is left lying where it tipped.
struct TipCase
{
	const char* szName;
	float fRollingSpeed;
	float fDegrees;        // turned about its length, lifted clear of the ground
	bool bCrashOption;
	double fFramePeriodMs;
	bool bTipsOver;        // it lies past its side for a while
	bool bBails;
};

void PrintTo(const TipCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

// How far the tipped board is lifted, so that no edge of it starts in the ground: it drops back in
// a few steps, too short a flight for a landing.
constexpr float k_fTipLift = 0.5f;

class TippedWhileRolling : public ::testing::TestWithParam<TipCase>
{
protected:
	void SetUp() override { ASSERT_TRUE(GLTest_MakeContextCurrent()); }
	void TearDown() override { g_game.bCrashCam = 0; }
};

TEST_P(TippedWhileRolling, BailsAndPaysNothing)
{
	const TipCase& c = GetParam();
	TrickScenario harness;
	std::string sError;
	ASSERT_TRUE(harness.Start(&sError)) << sError;
	g_game.bCrashCam = c.bCrashOption ? 1 : 0;
	harness.scenario.PlaceBoard(Scenario::Standing(), Scenario::Rolling(c.fRollingSpeed));
	const double fTipMs = 320.0;
	harness.scenario.PlayScript({}, c.fFramePeriodMs, fTipMs);
	ASSERT_EQ(harness.scenario.Steps().back().nWheels, 4) << "rolling on its wheels";
	VL::DynamicObjectSkateboard& body = harness.scenario.Body();
	VL::MFrame frame = body.frame;
	const VL::Vec3 a = frame.m33Rotation[2];
	for (int i = 0; i < 3; ++i)
		frame.m33Rotation[i] = Turned(frame.m33Rotation[i], a, c.fDegrees * 3.14159265f / 180.0f);
	frame.v3Translation.y += k_fTipLift;
	harness.scenario.PlaceBoard(frame, body.v3Velocity);
	harness.scenario.PlayScript({}, c.fFramePeriodMs, 2400.0);

	const std::vector<ScenarioStep>& steps = harness.scenario.Steps();
	int nTippedSteps = 0;
	for (const ScenarioStep& step : steps)
		nTippedSteps += step.frame.m33Rotation[1].y < 0.42f ? 1 : 0;
	ASSERT_EQ(nTippedSteps > 20, c.bTipsOver) << "steps past its side: " << nTippedSteps;
	EXPECT_EQ(g_game.bCrashed, c.bBails ? 1 : 0);
	EXPECT_EQ(g_nScore, 0) << "nothing paid";
}

std::vector<TipCase> TipCases()
{
	std::vector<TipCase> cases;
	for (double fPeriod : {16.0, k_f144})
	{
		const bool b60 = fPeriod > 10.0;
		static std::vector<std::string> s_names;
		s_names.reserve(32);
		auto add = [&](const char* sz, float fSpeed, float fDegrees, bool bCrash, bool bTips, bool bBails) {
			s_names.push_back(std::string(sz) + (b60 ? "At60Hz" : "At144Hz"));
			cases.push_back({s_names.back().c_str(), fSpeed, fDegrees, bCrash, fPeriod, bTips, bBails});
		};
		add("OntoItsSide", 20.0f, 95.0f, true, true, true);
		add("OntoItsOtherSide", 20.0f, -95.0f, true, true, true);
		add("OntoItsBack", 20.0f, 170.0f, true, true, true);
		add("OntoItsSideSlowly", 8.0f, 95.0f, true, true, true);
		add("OntoItsSideWithTheCrashOptionOff", 20.0f, 95.0f, false, true, false);
		add("RocksBackOntoItsWheels", 20.0f, 40.0f, true, false, false);
		add("StandingStill", 0.0f, 95.0f, true, true, false);
	}
	return cases;
}

INSTANTIATE_TEST_SUITE_P(Tips, TippedWhileRolling, ::testing::ValuesIn(TipCases()),
	[](const ::testing::TestParamInfo<TipCase>& info) { return std::string(info.param.szName); });

}   // namespace
