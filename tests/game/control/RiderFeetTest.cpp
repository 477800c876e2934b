#include "support/scenario/TrickScenario.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "board/DynamicObjectSkateboard.h"
#include "board/TrickTables.h"
#include "game/GameTouchScripts.h"
#include "game/control/BoardControl.h"
#include "game/frame/Game.h"
#include "game/frame/GameFrame.h"
#include "support/GLTest.h"

// What the rider's feet make of a flicked-and-lifted pop, flick by flick: they keep the ollie the
// player means and ride a shove-it's spin round to where its ends come round, but they make no trick
// the flick did not ask for: a casual diagonal flick lands a pop shove-it, and a whole turn takes a
// quick sweep clearly across the board. Every flick is played through the game's own touch path at
// 60 and at 144 frames a second, quick and drawn over 80 to 150 ms, from standstill and rolling, with
// the finger lifted 30 ms after it.

namespace
{

constexpr int32_t k_nTrickPopShoveIt = 8;
constexpr int32_t k_nTrickPopShoveItOtherWay = 9;
constexpr int32_t k_nTrick360ShoveIt = 10;
constexpr int32_t k_nTrick360ShoveItOtherWay = 11;
// Where the tail and the nose of the harness's board are on the view.
constexpr float k_fTailY = 634.0f;
constexpr float k_fNoseY = 430.0f;
constexpr double k_fQuick = 0.0;

TouchScriptEvent Event(double fTimeMs, TouchScriptEvent::Kind eKind, float x, float y)
{
	return GameTouchScripts_Event(fTimeMs, eKind, 1, x, y);
}

// A finger down at (320, y), still for 64 ms, drawn by (fRight, fDown) and lifted 30 ms after its
// last move: quick (k_fQuick, two moves 16 ms apart) or over fFlickMs in moves every 8 ms, as a
// mouse reports them.
std::vector<TouchScriptEvent> Flick(float y, float fRight, float fDown, double fFlickMs)
{
	const float x = 320.0f;
	std::vector<TouchScriptEvent> events{Event(160.0, TouchScriptEvent::eDown, x, y)};
	if (fFlickMs == k_fQuick)
	{
		events.push_back(Event(224.0, TouchScriptEvent::eMove, x + 0.5f * fRight, y + 0.5f * fDown));
		events.push_back(Event(240.0, TouchScriptEvent::eMove, x + fRight, y + fDown));
		events.push_back(Event(270.0, TouchScriptEvent::eUp, x + fRight, y + fDown));
		return events;
	}
	const int nMoves = int(fFlickMs / 8.0 + 0.5);
	for (int i = 1; i <= nMoves; ++i)
	{
		const float f = float(i) / float(nMoves);
		events.push_back(Event(224.0 + fFlickMs * f, TouchScriptEvent::eMove, x + fRight * f, y + fDown * f));
	}
	events.push_back(Event(224.0 + fFlickMs + 30.0, TouchScriptEvent::eUp, x + fRight, y + fDown));
	return events;
}

struct FeetFlick
{
	const char* szName;
	float fY;
	float fRight;
	float fDown;
	int32_t nFirstTrick;   // what it lands as
	int32_t nLastTrick;
};

struct FeetRow
{
	FeetFlick flick;
	double fFlickMs;
	float fRollingSpeed;
	double fFramePeriodMs;
};

void PrintTo(const FeetRow& c, std::ostream* pStream)
{
	*pStream << c.flick.szName << " over " << c.fFlickMs << " ms at " << c.fRollingSpeed << ", frames of "
			 << c.fFramePeriodMs << " ms";
}

// What one flick came to: the tricks recorded, and whether the board stood on its four wheels grip
// up at the end with the landing scored and no bail.
struct Outcome
{
	std::vector<int32_t> tricks;
	bool bLanded = false;
	bool bCrashed = false;
};

// bCrashOption: the crash option as a fresh game has it, on, so that a landing the game judges a
// bail ends the run.
Outcome Ride(const FeetRow& c, bool bCrashOption = false)
{
	Outcome outcome;
	TrickScenario harness;
	std::string sError;
	if (!harness.Start(&sError))
	{
		ADD_FAILURE() << sError;
		return outcome;
	}
	g_game.bCrashCam = bCrashOption ? 1 : 0;
	harness.scenario.PlaceBoard(Scenario::Standing(), Scenario::Rolling(c.fRollingSpeed));
	harness.scenario.PlayScript(Flick(c.flick.fY, c.flick.fRight, c.flick.fDown, c.fFlickMs), c.fFramePeriodMs,
		2600.0);
	outcome.bCrashed = g_game.bCrashed != 0;
	const ScenarioStep& last = harness.scenario.Steps().back();
	for (int32_t nTrick : harness.log.TrickIds())
		if (nTrick != k_nTrickBackwardsStart)
			outcome.tricks.push_back(nTrick);
	outcome.bLanded =
		last.nWheels == 4 && last.frame.m33Rotation[1].y > 0.9f && g_nScore > 0 && g_game.bCrashed == 0;
	return outcome;
}

class RiderFeet : public ::testing::TestWithParam<FeetRow>
{
protected:
	void SetUp() override { ASSERT_TRUE(GLTest_MakeContextCurrent()); }
	void TearDown() override { g_game.bCrashCam = 0; }
};

TEST_P(RiderFeet, LandTheTrickTheFlickAsksFor)
{
	const FeetRow& c = GetParam();
	const Outcome outcome = Ride(c);
	EXPECT_TRUE(outcome.bLanded) << "on its wheels, grip up, the landing scored";
	ASSERT_EQ(outcome.tricks.size(), 1u);
	EXPECT_GE(outcome.tricks[0], c.flick.nFirstTrick);
	EXPECT_LE(outcome.tricks[0], c.flick.nLastTrick);
}

// A fresh game judges bails: the same flick, ridden with the crash option on, is an ordinary
// landing and never a bail, though the feet may still be bringing the board round as it lands.
TEST_P(RiderFeet, NeverBailsWithTheCrashOptionOn)
{
	const FeetRow& c = GetParam();
	const Outcome outcome = Ride(c, true);
	EXPECT_FALSE(outcome.bCrashed) << "an ordinary flick is no bail";
	EXPECT_TRUE(outcome.bLanded) << "on its wheels, grip up, the landing scored";
	ASSERT_EQ(outcome.tricks.size(), 1u);
	EXPECT_GE(outcome.tricks[0], c.flick.nFirstTrick);
	EXPECT_LE(outcome.tricks[0], c.flick.nLastTrick);
}

std::vector<FeetRow> Rows(const std::vector<FeetFlick>& flicks, const std::vector<double>& flickMs)
{
	std::vector<FeetRow> rows;
	for (const FeetFlick& flick : flicks)
		for (double fFlickMs : flickMs)
			for (float fSpeed : {0.0f, 20.0f})
				for (double fPeriodMs : {16.0, 1000.0 / 144.0})
					rows.push_back({flick, fFlickMs, fSpeed, fPeriodMs});
	return rows;
}

std::string RowName(const ::testing::TestParamInfo<FeetRow>& info)
{
	const FeetRow& row = info.param;
	return std::string(row.flick.szName) +
		(row.fFlickMs == k_fQuick ? std::string("Quick") : "In" + std::to_string(int(row.fFlickMs)) + "ms") +
		(row.fRollingSpeed > 0.0f ? "Rolling" : "Standing") + (row.fFramePeriodMs < 10.0 ? "At144Hz" : "At60Hz");
}

// Straight down the tail or up the nose: the ollie and the nollie, every time. Down and a little to
// the side, or diagonally across a third of the view: an ollie or the pop shove-it, never more.
INSTANTIATE_TEST_SUITE_P(Flicks, RiderFeet,
	::testing::ValuesIn(Rows({{"TailDown", k_fTailY, 0.0f, 306.0f, k_nTrickOllie, k_nTrickOllie},
								 {"NoseUp", k_fNoseY, 0.0f, -306.0f, k_nTrickNollie, k_nTrickNollie},
								 {"DownSlightlyRight", k_fTailY, 80.0f, 300.0f, k_nTrickOllie, k_nTrickOllie},
								 {"DiagonalRight", k_fTailY, 300.0f, 306.0f, k_nTrickPopShoveIt, k_nTrickPopShoveIt},
								 {"DiagonalLeft", k_fTailY, -300.0f, 306.0f, k_nTrickPopShoveItOtherWay,
									 k_nTrickPopShoveItOtherWay}},
		{k_fQuick, 80.0, 110.0, 150.0})),
	RowName);

// Sideways across the tail, the pop shove-it the lessons teach.
INSTANTIATE_TEST_SUITE_P(Sideways, RiderFeet,
	::testing::ValuesIn(Rows({{"Sideways", k_fTailY, 300.0f, 6.0f, k_nTrickPopShoveIt, k_nTrickPopShoveIt}},
		{k_fQuick, 80.0, 110.0})),
	RowName);

// The whole turn is earned: a quick sweep across half the view, clearly further across the board
// than down it, yet down far enough to pop the board high enough to come round.
INSTANTIATE_TEST_SUITE_P(WholeTurn, RiderFeet,
	::testing::ValuesIn(Rows({{"SweptAcrossRight", k_fTailY, 300.0f, 150.0f, k_nTrick360ShoveIt, k_nTrick360ShoveIt},
								 {"SweptAcrossLeft", k_fTailY, -300.0f, 150.0f, k_nTrick360ShoveItOtherWay,
									 k_nTrick360ShoveItOtherWay}},
		{k_fQuick})),
	RowName);

}   // namespace

namespace
{

// What the feet cannot stand on falls as it would without them. The tail is flicked down and the
// finger lifted; high in the air the board is turned about its long axis past its side, as a
// gesture could have turned it. The feet must not right it: no landing is scored.
struct CrookedCase
{
	const char* szName;
	float fDegrees;
	float fRollingSpeed;
};

void PrintTo(const CrookedCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

// v turned by fRadians about the unit axis a.
VL::Vec3 Turned(const VL::Vec3& v, const VL::Vec3& a, float fRadians)
{
	const float c = std::cos(fRadians);
	const float s = std::sin(fRadians);
	return v * c + a.Cross(v) * s + a * (a.Dot(v) * (1.0f - c));
}

class CrookedBoard : public ::testing::TestWithParam<CrookedCase>
{
protected:
	void SetUp() override { ASSERT_TRUE(GLTest_MakeContextCurrent()); }
};

TEST_P(CrookedBoard, FallsWithNoLandingScored)
{
	const CrookedCase& c = GetParam();
	TrickScenario harness;
	std::string sError;
	ASSERT_TRUE(harness.Start(&sError)) << sError;
	harness.scenario.PlaceBoard(Scenario::Standing(), Scenario::Rolling(c.fRollingSpeed));
	harness.scenario.PlayScript(Flick(k_fTailY, 0.0f, 306.0f, k_fQuick), 16.0, 480.0);
	ASSERT_EQ(harness.scenario.Steps().back().nWheels, 0) << "high in the air";
	ASSERT_TRUE(BoardControl_FeetOn());

	VL::DynamicObjectSkateboard& body = harness.scenario.Body();
	VL::Mat33& R = body.frame.m33Rotation;
	const VL::Vec3 a = R[2];
	const float fRadians = c.fDegrees * 3.14159265f / 180.0f;
	for (int i = 0; i < 3; ++i)
		R[i] = Turned(R[i], a, fRadians);
	harness.scenario.PlayScript({}, 16.0, 2400.0);

	EXPECT_EQ(g_nScore, 0) << "no landing scored";
	const ScenarioStep& last = harness.scenario.Steps().back();
	EXPECT_FALSE(last.nWheels == 4 && last.frame.m33Rotation[1].y > 0.9f && g_game.bCrashed == 0)
		<< "not stood on its wheels";
}

INSTANTIATE_TEST_SUITE_P(Turns, CrookedBoard,
	::testing::Values(CrookedCase{"TippedPastItsSideStanding", 110.0f, 0.0f},
		CrookedCase{"TurnedOverStanding", 150.0f, 0.0f}),
	[](const ::testing::TestParamInfo<CrookedCase>& info) { return std::string(info.param.szName); });

}   // namespace

namespace
{

// The same flicks with the feet taken off, as the board rides without them: a straight flick down
// the tail or up the nose, ended by lifting the finger, turns the board over before it lands, every
// time. This is what the feet are for, and it shows that the rows above land because of them.
class WithoutTheFeet : public ::testing::TestWithParam<FeetRow>
{
protected:
	void SetUp() override { ASSERT_TRUE(GLTest_MakeContextCurrent()); }
	void TearDown() override { BoardControl_SetRiderFeet(true); }
};

TEST_P(WithoutTheFeet, AStraightFlickLiftedTurnsTheBoardOver)
{
	BoardControl_SetRiderFeet(false);
	const Outcome outcome = Ride(GetParam());
	EXPECT_FALSE(outcome.bLanded);
}

INSTANTIATE_TEST_SUITE_P(Flicks, WithoutTheFeet,
	::testing::ValuesIn(Rows({{"TailDown", k_fTailY, 0.0f, 306.0f, k_nTrickOllie, k_nTrickOllie},
								 {"NoseUp", k_fNoseY, 0.0f, -306.0f, k_nTrickNollie, k_nTrickNollie}},
		{k_fQuick, 80.0, 110.0, 150.0})),
	RowName);

}   // namespace
