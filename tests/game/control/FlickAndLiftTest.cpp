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
#include "game/frame/GameFrame.h"
#include "support/GLTest.h"

// The pops the lessons teach, made as a phone player makes them: the finger flicks the tail and
// lifts off the screen, any time from a few hundredths of a second after the flick to just before
// the landing. The board must come down on its wheels with the trick scored, and nothing else,
// from standstill and rolling, whenever the finger lifted.

namespace
{

constexpr int32_t k_nTrickPopShoveIt = 8;
constexpr int32_t k_nTrickPopShoveItOtherWay = 9;
constexpr int32_t k_nTrick360ShoveItOtherWay = 11;

struct LiftCase
{
	const char* szGesture;
	float fSwipeRight;     // how far the flick runs to the right and down the screen, in pixels
	float fSwipeDown;
	int32_t nFirstTrick;   // the tricks it may land as
	int32_t nLastTrick;
	float fRollingSpeed;   // nose first, when the finger goes down
	double fLiftMs;        // after the flick's last move
};

void PrintTo(const LiftCase& c, std::ostream* pStream)
{
	*pStream << c.szGesture << " at " << c.fRollingSpeed << ", lifted " << c.fLiftMs << " ms after the flick";
}

TouchScriptEvent Event(double fTimeMs, TouchScriptEvent::Kind eKind, uint64_t nId, float x, float y)
{
	return GameTouchScripts_Event(fTimeMs, eKind, nId, x, y);
}

// The tail pressed, flicked across the screen in 80 ms, and let go.
std::vector<TouchScriptEvent> FlickTheTail(float fSwipeRight, float fSwipeDown, double fLiftMs)
{
	const float x = 320.0f;
	const float y = 634.0f;
	return {Event(160.0, TouchScriptEvent::eDown, 1, x, y),
		Event(224.0, TouchScriptEvent::eMove, 1, x + 0.5f * fSwipeRight, y + 0.5f * fSwipeDown),
		Event(240.0, TouchScriptEvent::eMove, 1, x + fSwipeRight, y + fSwipeDown),
		Event(240.0 + fLiftMs, TouchScriptEvent::eUp, 1, x + fSwipeRight, y + fSwipeDown)};
}

class FlickAndLift : public ::testing::TestWithParam<LiftCase>
{
protected:
	void SetUp() override { ASSERT_TRUE(GLTest_MakeContextCurrent()); }
};

TEST_P(FlickAndLift, LandsOnItsWheelsWithTheTrickScored)
{
	const LiftCase& c = GetParam();
	TrickScenario harness;
	std::string sError;
	ASSERT_TRUE(harness.Start(&sError)) << sError;
	harness.scenario.PlaceBoard(Scenario::Standing(), Scenario::Rolling(c.fRollingSpeed));
	harness.scenario.PlayScript(FlickTheTail(c.fSwipeRight, c.fSwipeDown, c.fLiftMs), 16, 2600.0);

	const ScenarioStep& last = harness.scenario.Steps().back();
	EXPECT_EQ(last.nWheels, 4) << "the board stands on its four wheels";
	EXPECT_GT(last.frame.m33Rotation[1].y, 0.9f) << "grip side up";
	const std::vector<int32_t> tricks = harness.log.TrickIds();
	ASSERT_EQ(tricks.size(), 1u);
	EXPECT_GE(tricks[0], c.nFirstTrick);
	EXPECT_LE(tricks[0], c.nLastTrick);
	EXPECT_GT(g_nScore, 0) << "the landing scored";
}

// The ollie flicked down the screen, the lessons' sideways flick of a pop shove-it, and a flick
// down and to the right, which spins the board on as long as the finger is off it: a pop or a 360
// shove-it.
std::vector<LiftCase> Cases()
{
	std::vector<LiftCase> cases;
	for (float fSpeed : {0.0f, 20.0f})
	{
		for (double fLiftMs = 30.0; fLiftMs <= 300.0; fLiftMs += 30.0)
			cases.push_back({"Ollie", 0.0f, 306.0f, k_nTrickOllie, k_nTrickOllie, fSpeed, fLiftMs});
		for (double fLiftMs : {30.0, 120.0, 210.0, 300.0, 700.0, 1000.0})
			cases.push_back(
				{"PopShoveIt", 300.0f, 6.0f, k_nTrickPopShoveIt, k_nTrickPopShoveItOtherWay, fSpeed, fLiftMs});
		for (double fLiftMs : {30.0, 120.0, 210.0, 300.0})
			cases.push_back({"ShoveItDownAndRight", 300.0f, 306.0f, k_nTrickPopShoveIt, k_nTrick360ShoveItOtherWay,
				fSpeed, fLiftMs});
	}
	// Lifted late in the air, down to the last steps before the wheels touch: the board has little
	// time left to come level and lands with a knock that used to rock it onto one truck long
	// enough to count a manual, at some speeds and not others.
	for (float fSpeed : {0.0f, 10.0f, 20.0f, 30.0f})
	{
		for (double fLiftMs : {450.0, 600.0, 700.0, 750.0, 800.0, 1000.0, 1150.0})
			cases.push_back({"OllieLate", 0.0f, 306.0f, k_nTrickOllie, k_nTrickOllie, fSpeed, fLiftMs});
	}
	return cases;
}

INSTANTIATE_TEST_SUITE_P(Timings, FlickAndLift, ::testing::ValuesIn(Cases()),
	[](const ::testing::TestParamInfo<LiftCase>& info) {
		const int32_t nSpeed = int32_t(info.param.fRollingSpeed);
		return std::string(info.param.szGesture) + (nSpeed > 0 ? "Rolling" + std::to_string(nSpeed) : "Standing") +
			"LiftedAfter" + std::to_string(int(info.param.fLiftMs)) + "ms";
	});

// A board a flick in the air has let go is not held level when that finger lifts: the tail
// popped and let go, a second finger flicked off the deck's edge and lifted, and nothing caught
// the board. It turns over about its long axis as a flip does.
TEST(FlickAndLiftLetGo, AFlipFlickedAndLiftedKeepsTurning)
{
	ASSERT_TRUE(GLTest_MakeContextCurrent());
	TrickScenario harness;
	std::string sError;
	ASSERT_TRUE(harness.Start(&sError)) << sError;
	harness.scenario.PlaceBoard(Scenario::Standing(), Scenario::Rolling(20.0f));
	std::vector<TouchScriptEvent> events = FlickTheTail(0.0f, 306.0f, 80.0);
	events.push_back(Event(400.0, TouchScriptEvent::eDown, 2, 272.0f, 507.0f));
	events.push_back(Event(416.0, TouchScriptEvent::eMove, 2, 172.0f, 507.0f));
	events.push_back(Event(432.0, TouchScriptEvent::eMove, 2, 68.0f, 510.0f));
	events.push_back(Event(464.0, TouchScriptEvent::eUp, 2, 68.0f, 510.0f));
	harness.scenario.PlayScript(events, 16, 800.0);

	const std::vector<ScenarioStep>& steps = harness.scenario.Steps();
	ASSERT_FALSE(steps.empty());
	const ScenarioStep& last = steps.back();
	ASSERT_EQ(last.nWheels, 0) << "still in the air";
	const VL::Vec3& z = last.frame.m33Rotation[2];
	EXPECT_GT(std::fabs(last.v3AngularVelocity.Dot(z)), 5.0f) << "the board still rolls about its long axis";
}

// A flip let go earlier and landed without a catch leaves the board marked as let go until a
// finger catches it in the air; that mark is no flick of the next ollie, whose lifted finger still
// leaves the feet on the board.
TEST(FlickAndLiftLetGo, AnOllieAfterAnUncaughtFlipLandsToo)
{
	ASSERT_TRUE(GLTest_MakeContextCurrent());
	TrickScenario harness;
	std::string sError;
	ASSERT_TRUE(harness.Start(&sError)) << sError;
	harness.scenario.PlaceBoard(Scenario::Standing(), Scenario::Rolling(20.0f));
	g_bCancelStabalizeBoard = true;
	harness.scenario.PlayScript(FlickTheTail(0.0f, 306.0f, 210.0), 16, 2600.0);
	g_bCancelStabalizeBoard = false;

	const ScenarioStep& last = harness.scenario.Steps().back();
	EXPECT_EQ(last.nWheels, 4);
	EXPECT_GT(last.frame.m33Rotation[1].y, 0.9f);
	EXPECT_EQ(harness.log.TrickIds(), std::vector<int32_t>{k_nTrickOllie});
	EXPECT_GT(g_nScore, 0);
}

// An impossible as a phone player makes it: the tail flicked down, the finger kept on while the
// board stands up on its tail, then drawn quickly up the screen and lifted. The finger's pull
// brings the nose round over the tail; once it lifts, the board has to go on round, end over end,
// to land on its wheels as the impossible. Holding it level then would have undone the turn and
// scored an ollie. The pull may start any time within a few hundredths of a second.
class DrawnRoundAndLifted : public ::testing::TestWithParam<double>
{
protected:
	void SetUp() override { ASSERT_TRUE(GLTest_MakeContextCurrent()); }
};

TEST_P(DrawnRoundAndLifted, GoesOnRoundAndLandsTheImpossible)
{
	TrickScenario harness;
	std::string sError;
	ASSERT_TRUE(harness.Start(&sError)) << sError;
	harness.scenario.PlaceBoard(Scenario::Standing(), Scenario::Rolling(20.0f));
	const float x = 320.0f;
	float y = 840.0f;
	std::vector<TouchScriptEvent> events = {Event(160.0, TouchScriptEvent::eDown, 1, x, 634.0f),
		Event(224.0, TouchScriptEvent::eMove, 1, x, 720.0f), Event(240.0, TouchScriptEvent::eMove, 1, x, y)};
	const double fPullMs = GetParam();
	for (int i = 0; i < 6; ++i)
	{
		y -= 110.0f;
		events.push_back(Event(fPullMs + 16.0 * i, TouchScriptEvent::eMove, 1, x, y));
	}
	events.push_back(Event(fPullMs + 96.0, TouchScriptEvent::eUp, 1, x, y));
	harness.scenario.PlayScript(events, 16, 2600.0);

	const ScenarioStep& last = harness.scenario.Steps().back();
	EXPECT_EQ(last.nWheels, 4) << "the board stands on its four wheels";
	EXPECT_GT(last.frame.m33Rotation[1].y, 0.9f) << "grip side up";
	EXPECT_EQ(harness.log.TrickIds(), std::vector<int32_t>{k_nTrickImpossible});
	EXPECT_GT(g_nScore, 0) << "the landing scored";
}

INSTANTIATE_TEST_SUITE_P(PullStarts, DrawnRoundAndLifted, ::testing::Values(464.0, 496.0, 528.0),
	[](const ::testing::TestParamInfo<double>& info) { return "After" + std::to_string(int(info.param)) + "ms"; });

}   // namespace

namespace
{

// A flip let go and never caught leaves the board marked as let go, and the touches of its
// gesture cancelled. Whatever the game does next that starts a run afresh starts it with the
// rider's feet and fingers cleared: the mark is no part of the board the player gets back.
struct FreshStartCase
{
	const char* szName;
	void (*start)();
};

void PrintTo(const FreshStartCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class FreshStart : public ::testing::TestWithParam<FreshStartCase>
{
protected:
	void SetUp() override { ASSERT_TRUE(GLTest_MakeContextCurrent()); }
};

TEST_P(FreshStart, ClearsTheLetGoOfAnUncaughtFlip)
{
	TrickScenario harness;
	std::string sError;
	ASSERT_TRUE(harness.Start(&sError)) << sError;
	harness.scenario.PlaceBoard(Scenario::Standing(), Scenario::Rolling(20.0f));
	std::vector<TouchScriptEvent> events = FlickTheTail(0.0f, 306.0f, 80.0);
	events.push_back(Event(400.0, TouchScriptEvent::eDown, 2, 272.0f, 507.0f));
	events.push_back(Event(416.0, TouchScriptEvent::eMove, 2, 172.0f, 507.0f));
	events.push_back(Event(432.0, TouchScriptEvent::eMove, 2, 68.0f, 510.0f));
	events.push_back(Event(464.0, TouchScriptEvent::eUp, 2, 68.0f, 510.0f));
	harness.scenario.PlayScript(events, 16, 600.0);
	ASSERT_TRUE(g_bCancelStabalizeBoard) << "the flip let the board go";
	ASSERT_TRUE(BoardControl_FeetOn()) << "the feet stand by the board the flip let go";

	GetParam().start();
	EXPECT_FALSE(g_bCancelStabalizeBoard);
	EXPECT_FALSE(g_bTouchesCancelled);
	EXPECT_FALSE(g_bFlickOccured);
	EXPECT_FALSE(BoardControl_FeetOn());
}

INSTANTIATE_TEST_SUITE_P(Starts, FreshStart, ::testing::Values(
	FreshStartCase{"Respawn", [] { g_game.ReSpawn(false); }},
	// What a park's load, a mission's start and a run's restart each run.
	FreshStartCase{"RunStart", [] { g_game.ClearVariablesOnStartOrRestartOrRespawn(); }},
	FreshStartCase{"RunReset", [] { g_game.ClearVariables(); }},
	// Replay viewing begins by marking the run's clock.
	FreshStartCase{"ReplayStart", [] { g_game.BackupRunClock(); g_game.RestoreRunClock(); }}),
	[](const ::testing::TestParamInfo<FreshStartCase>& info) { return std::string(info.param.szName); });

}   // namespace
