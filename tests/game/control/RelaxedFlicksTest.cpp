#include "support/scenario/TrickScenario.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "board/TrickTables.h"
#include "game/GameTouchScripts.h"
#include "game/control/FlickSpeed.h"
#include "game/frame/GameFrame.h"
#include "support/GLTest.h"

// Flicks as players make them on our 640 x 960 view with a relaxed thumb or the mouse: a third of
// the way down the view in 80 ms, 220 pixels in 140 ms, a mouse dragged 300 pixels in a fifth of a
// second, each lifted soon after, played through the game's own touch path at 60 and at 144 frames a
// second. Each must pop the trick its end and direction name, from standstill and rolling, and land
// it on its wheels. A drag too slow to pop is told by a knock of the tail, once.

namespace
{

constexpr int32_t k_nTrickPopShoveIt = 8;
constexpr int32_t k_nTrickPopShoveItOtherWay = 9;
// Where the tail and the nose of the harness's board are on the view.
constexpr float k_fTailY = 634.0f;
constexpr float k_fNoseY = 430.0f;

TouchScriptEvent Event(double fTimeMs, TouchScriptEvent::Kind eKind, float x, float y)
{
	return GameTouchScripts_Event(fTimeMs, eKind, 1, x, y);
}

// A finger down at (x, y), still for 64 ms, drawn by (fRight, fDown) over fFlickMs in moves every
// 8 ms (as a mouse reports them), and lifted fLiftMs after its last move.
std::vector<TouchScriptEvent> Flick(float x, float y, float fRight, float fDown, double fFlickMs, double fLiftMs)
{
	std::vector<TouchScriptEvent> events{Event(160.0, TouchScriptEvent::eDown, x, y)};
	const double fStartMs = 224.0;
	const int nMoves = int(fFlickMs / 8.0 + 0.5);
	for (int i = 1; i <= nMoves; ++i)
	{
		const float f = float(i) / float(nMoves);
		events.push_back(Event(fStartMs + fFlickMs * f, TouchScriptEvent::eMove, x + fRight * f, y + fDown * f));
	}
	events.push_back(Event(fStartMs + fFlickMs + fLiftMs, TouchScriptEvent::eUp, x + fRight, y + fDown));
	return events;
}

struct RelaxedFlickCase
{
	const char* szName;
	float fY;              // where the finger goes down, at the view's middle across
	float fRight;          // the flick, in pixels of the 640 x 960 view
	float fDown;
	double fFlickMs;
	int32_t nFirstTrick;   // the tricks it may land as
	int32_t nLastTrick;
};

struct RelaxedFlickRow
{
	RelaxedFlickCase gesture;
	float fRollingSpeed;
	double fFramePeriodMs;
};

void PrintTo(const RelaxedFlickRow& c, std::ostream* pStream)
{
	*pStream << c.gesture.szName << " at " << c.fRollingSpeed << ", frames of " << c.fFramePeriodMs << " ms";
}

class RelaxedFlick : public ::testing::TestWithParam<RelaxedFlickRow>
{
protected:
	void SetUp() override { ASSERT_TRUE(GLTest_MakeContextCurrent()); }
};

TEST_P(RelaxedFlick, PopsTheTrickItNamesAndLands)
{
	const RelaxedFlickRow& c = GetParam();
	const RelaxedFlickCase& g = c.gesture;
	TrickScenario harness;
	std::string sError;
	ASSERT_TRUE(harness.Start(&sError)) << sError;
	harness.scenario.PlaceBoard(Scenario::Standing(), Scenario::Rolling(c.fRollingSpeed));
	const int32_t nKnocks = FlickSpeed_TooSlowCount();
	harness.scenario.PlayScript(Flick(320.0f, g.fY, g.fRight, g.fDown, g.fFlickMs, 30.0), c.fFramePeriodMs, 2600.0);

	float fHighest = 0.0f;
	const float fStart = harness.scenario.Steps().front().frame.v3Translation.y;
	for (const ScenarioStep& step : harness.scenario.Steps())
		fHighest = std::max(fHighest, step.frame.v3Translation.y - fStart);
	EXPECT_GT(fHighest, 1.0f) << "the board popped off the ground";
	const ScenarioStep& last = harness.scenario.Steps().back();
	EXPECT_EQ(last.nWheels, 4) << "the board stands on its four wheels";
	EXPECT_GT(last.frame.m33Rotation[1].y, 0.9f) << "grip side up";
	const std::vector<int32_t> tricks = harness.log.TrickIds();
	ASSERT_EQ(tricks.size(), 1u);
	EXPECT_GE(tricks[0], g.nFirstTrick);
	EXPECT_LE(tricks[0], g.nLastTrick);
	EXPECT_EQ(FlickSpeed_TooSlowCount(), nKnocks) << "a flick that popped is not too slow";
}

std::vector<RelaxedFlickRow> Rows()
{
	const RelaxedFlickCase gestures[] = {
		{"TailDownIn80ms", k_fTailY, 0.0f, 306.0f, 80.0, k_nTrickOllie, k_nTrickOllie},
		{"TailDownIn140ms", k_fTailY, 0.0f, 220.0f, 140.0, k_nTrickOllie, k_nTrickOllie},
		{"TailDownMouseDragIn200ms", k_fTailY, 0.0f, 300.0f, 200.0, k_nTrickOllie, k_nTrickOllie},
		{"NoseUpIn80ms", k_fNoseY, 0.0f, -306.0f, 80.0, k_nTrickNollie, k_nTrickNollie},
		{"TailSidewaysIn80ms", k_fTailY, 300.0f, 6.0f, 80.0, k_nTrickPopShoveIt, k_nTrickPopShoveItOtherWay},
	};
	std::vector<RelaxedFlickRow> rows;
	for (const RelaxedFlickCase& gesture : gestures)
		for (float fSpeed : {0.0f, 20.0f})
			for (double fPeriodMs : {16.0, 1000.0 / 144.0})
				rows.push_back({gesture, fSpeed, fPeriodMs});
	return rows;
}

INSTANTIATE_TEST_SUITE_P(Gestures, RelaxedFlick, ::testing::ValuesIn(Rows()),
	[](const ::testing::TestParamInfo<RelaxedFlickRow>& info) {
		const RelaxedFlickRow& row = info.param;
		return std::string(row.gesture.szName) + (row.fRollingSpeed > 0.0f ? "Rolling" : "Standing") +
			(row.fFramePeriodMs < 10.0 ? "At144Hz" : "At60Hz");
	});

// The tail drawn down the view too slowly to pop (a third of the view in 0.6 s or 1 s): no trick,
// the board stays on its wheels, and the tail knocks once to tell the player the flick was too slow.
struct TooSlowRow
{
	double fDragMs;
	double fFramePeriodMs;
};

void PrintTo(const TooSlowRow& c, std::ostream* pStream)
{
	*pStream << c.fDragMs << " ms drag, frames of " << c.fFramePeriodMs << " ms";
}

class TooSlowFlick : public ::testing::TestWithParam<TooSlowRow>
{
protected:
	void SetUp() override { ASSERT_TRUE(GLTest_MakeContextCurrent()); }
};

TEST_P(TooSlowFlick, KnocksTheTailOnceAndPopsNothing)
{
	const TooSlowRow& c = GetParam();
	TrickScenario harness;
	std::string sError;
	ASSERT_TRUE(harness.Start(&sError)) << sError;
	harness.scenario.PlaceBoard(Scenario::Standing());
	const int32_t nKnocks = FlickSpeed_TooSlowCount();
	harness.scenario.PlayScript(Flick(320.0f, k_fTailY, 0.0f, 306.0f, c.fDragMs, 300.0), c.fFramePeriodMs,
		c.fDragMs + 1200.0);
	EXPECT_EQ(FlickSpeed_TooSlowCount() - nKnocks, 1);
	EXPECT_TRUE(harness.log.TrickIds().empty());
	EXPECT_EQ(harness.scenario.Steps().back().nWheels, 4);
}

INSTANTIATE_TEST_SUITE_P(Drags, TooSlowFlick,
	::testing::Values(TooSlowRow{600.0, 16.0}, TooSlowRow{1000.0, 16.0}, TooSlowRow{600.0, 1000.0 / 144.0},
		TooSlowRow{1000.0, 1000.0 / 144.0}),
	[](const ::testing::TestParamInfo<TooSlowRow>& info) {
		return std::to_string(int(info.param.fDragMs)) + "ms" + (info.param.fFramePeriodMs < 10.0 ? "At144Hz" : "At60Hz");
	});

}   // namespace
