#include "support/scenario/TrickScenario.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "game/GameTouchScripts.h"
#include "support/GLTest.h"

// Players' touches from tests/game/touches, played as the shell plays a touch script (its slots,
// its hold-back of short taps, 16 ms frames) on the board rolling nose first on level ground, and
// what the board must have done.

namespace
{

struct PlayerPathCase
{
	const char* szName;
	const char* szScript;
	float fRollingSpeed;
	double fDurationMs;
	std::function<void(const TrickScenario&)> check;
};

void PrintTo(const PlayerPathCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

// Each step's records hold distinct touch slots: a slot is one finger. The first step where two
// share one, or -1.
int FirstStepWithASharedSlot(const std::vector<ScenarioStep>& steps)
{
	for (size_t i = 0; i < steps.size(); ++i)
	{
		const ScenarioStep& s = steps[i];
		const int32_t anSlots[3] = {s.first.nTouch, s.second.nTouch, s.inAir.nTouch};
		for (int a = 0; a < 3; ++a)
			for (int b = a + 1; b < 3; ++b)
				if (anSlots[a] >= 0 && anSlots[a] == anSlots[b])
					return int(i);
	}
	return -1;
}

bool Finite(const VL::Vec3& v)
{
	return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The first step whose board has a position, velocity or spin that is not a number, or -1.
int FirstStepNotFinite(const std::vector<ScenarioStep>& steps)
{
	for (size_t i = 0; i < steps.size(); ++i)
		if (!Finite(steps[i].frame.v3Translation) || !Finite(steps[i].v3Velocity) || !Finite(steps[i].v3AngularVelocity))
			return int(i);
	return -1;
}

// The first step whose board heads further than fMost (sine of the angle) off the -z axis, or -1.
int FirstStepTurnedAway(const std::vector<ScenarioStep>& steps, float fMost)
{
	for (size_t i = 0; i < steps.size(); ++i)
		if (!(std::fabs(steps[i].frame.m33Rotation[2].x) <= fMost))
			return int(i);
	return -1;
}

// The board's last step: on its four wheels, upright.
void ExpectUprightOnTheGround(const TrickScenario& run)
{
	const ScenarioStep& last = run.scenario.Steps().back();
	EXPECT_EQ(last.nWheels, 4);
	EXPECT_GT(last.frame.m33Rotation[1].y, 0.9f);
}

class PlayerPath : public ::testing::TestWithParam<PlayerPathCase>
{
protected:
	void SetUp() override { ASSERT_TRUE(GLTest_MakeContextCurrent()); }
};

TEST_P(PlayerPath, DoesWhatTheFingersAsk)
{
	const PlayerPathCase& c = GetParam();
	TrickScenario harness;
	std::string sError;
	ASSERT_TRUE(harness.Start(&sError)) << sError;
	harness.scenario.PlaceBoard(Scenario::Standing(), Scenario::Rolling(c.fRollingSpeed));
	harness.scenario.PlayScript(GameTouchScripts_Read(c.szScript), 16, c.fDurationMs);
	const std::vector<ScenarioStep>& steps = harness.scenario.Steps();
	ASSERT_FALSE(steps.empty());
	EXPECT_EQ(FirstStepWithASharedSlot(steps), -1);
	EXPECT_EQ(FirstStepNotFinite(steps), -1);
	c.check(harness);
}

INSTANTIATE_TEST_SUITE_P(Scripts, PlayerPath, ::testing::Values(
	// One finger resting on the deck holds it: the board rolls on nose first, as it was heading.
	// Once the tap's record kept the slot beside the new finger's, and the two, at one point, steered
	// the board round at full lock.
	PlayerPathCase{"TapThenRestOnTheDeck", "tap-then-rest-on-the-deck.txt", 20.0f, 1500.0,
		[](const TrickScenario& run) {
			const std::vector<ScenarioStep>& steps = run.scenario.Steps();
			EXPECT_EQ(FirstStepTurnedAway(steps, 0.02f), -1);
			EXPECT_EQ(steps.back().nWheels, 4);
			EXPECT_LT(steps.back().v3Velocity.z, -15.0f);
		}},
	// A finger that leaves the screen goes on acting where it is reported: the tail pop carried
	// past the bottom edge is still the ollie, and the finger held off the screen lands it.
	PlayerPathCase{"OllieDraggedOffTheScreen", "ollie-dragged-off-the-screen.txt", 20.0f, 2200.0,
		[](const TrickScenario& run) {
			EXPECT_EQ(run.log.TrickIds(), std::vector<int32_t>{16});
			ExpectUprightOnTheGround(run);
		}},
	PlayerPathCase{"KickflipFlickedOffTheScreen", "kickflip-flicked-off-the-screen.txt", 20.0f, 2200.0,
		[](const TrickScenario& run) {
			EXPECT_EQ(run.log.TrickIds(), std::vector<int32_t>{0});
			ExpectUprightOnTheGround(run);
		}},
	// A swipe in the air that jumps far off the screen, nowhere near the board, catches nothing;
	// the square of its reach once overflowed.
	PlayerPathCase{"GrabSwipeOffTheScreen", "grab-swipe-off-the-screen.txt", 20.0f, 2200.0,
		[](const TrickScenario& run) {
			const std::vector<ScenarioStep>& steps = run.scenario.Steps();
			bool bSwiped = false;
			for (const ScenarioStep& s : steps)
			{
				bSwiped = bSwiped || s.inAir.eKind == 7;
				EXPECT_NE(s.inAir.eKind, 8) << "caught at play tick " << s.nPlayTick;
			}
			EXPECT_TRUE(bSwiped) << "the miss became the swiping finger";
		}}),
	[](const ::testing::TestParamInfo<PlayerPathCase>& info) { return std::string(info.param.szName); });

}   // namespace
