#include "game/FirstParkRide.h"

#include "board/DynamicObjectSkateboard.h"
#include "support/GLTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

// What the parks' scale rules (content/parks/README.md) rest on, measured on level ground with the
// help page's gestures: how fast two pushes roll the board, and how high and how far an ollie
// flicked down the tail carries it at a pushed board's speeds. A change to the board or its
// controls that moves one of these outside the range the rules assume fails here, so the rules
// and the parks held to them are looked at again.

namespace
{

struct Pop
{
	float fRise = 0.0f;      // the board's middle, above where it left the ground
	float fCarry = 0.0f;     // level distance from leaving the ground to being down again
	float fAirTime = 0.0f;   // seconds
	bool bLanded = false;
};

class BoardScale : public ::testing::Test, protected FirstParkRide
{
protected:
	void SetUp() override
	{
		ASSERT_TRUE(GLTest_MakeContextCurrent());
		ASSERT_TRUE(scenario.Start());
	}
	void TearDown() override { scenario.Stop(); }

	float LevelSpeed() const
	{
		const VL::Vec3& v = scenario.Body().v3Velocity;
		return std::sqrt(v.x * v.x + v.z * v.z);
	}

	// The help page's ollie from a board rolling at fSpeed: the tail flicked down the screen and
	// let go, then a finger held on the deck's middle.
	Pop Ollie(float fSpeed)
	{
		scenario.PlaceBoard(Scenario::Standing(), Scenario::Rolling(fSpeed));
		scenario.PlaceCamera();
		for (int i = 0; i < 10; ++i)
			Frame({});
		const size_t nFirst = scenario.Steps().size();
		const VL::Vec2 v2Tail = OnBoard(k_v3Tail);
		Frame({At(0, ScenarioAction::ePress, v2Tail)});
		for (int i = 0; i < 8; ++i)
			Frame({At(0, ScenarioAction::eMove, v2Tail)});
		Frame({At(0, ScenarioAction::eMove, VL::Vec2(v2Tail.x, v2Tail.y + 150.0f))});
		Frame({At(0, ScenarioAction::eMove, VL::Vec2(v2Tail.x + 2.0f, v2Tail.y + 300.0f))});
		Frame({});
		Frame({At(0, ScenarioAction::eRelease, VL::Vec2(v2Tail.x + 2.0f, v2Tail.y + 300.0f))});
		Frame({At(0, ScenarioAction::ePress, OnBoard(VL::Vec3(0.0f, 0.1f - 0.5f, 0.0f)))});
		for (int i = 0; i < 150; ++i)
			Frame({});
		// From the last step on the wheels before the flight to the first one down again.
		Pop pop;
		const std::vector<ScenarioStep>& steps = scenario.Steps();
		size_t nOff = 0;
		for (size_t i = nFirst + 1; i < steps.size() && nOff == 0; ++i)
			nOff = steps[i].nWheels == 0 && steps[i - 1].nWheels > 0 ? i : 0;
		for (size_t i = nOff; nOff > 0 && i < steps.size() && !pop.bLanded; ++i)
		{
			const VL::Vec3 a = steps[nOff - 1].frame.v3Translation, p = steps[i].frame.v3Translation;
			pop.fRise = std::max(pop.fRise, p.y - a.y);
			if (steps[i].nWheels > 0)
			{
				pop.bLanded = true;
				pop.fCarry = std::hypot(p.x - a.x, p.z - a.z);
				pop.fAirTime = 0.016f * float(i - (nOff - 1));
			}
		}
		Frame({At(0, ScenarioAction::eRelease, scenario.Pixel(ScenarioTarget::Here()))});
		return pop;
	}
};

// A push is a finger dragged on the ground beside the board towards the tail: a short drag and a
// long one, from standstill, and the two pushes the scenarios ride with.
TEST_F(BoardScale, PushesRollTheBoardAtAPushedBoardsSpeed)
{
	scenario.PlaceBoard(Scenario::Standing());
	scenario.PlaceCamera();
	for (int i = 0; i < 10; ++i)
		Frame({});
	const VL::DynamicObjectSkateboard& body = scenario.Body();
	ASSERT_EQ(body.wheels.GetCount(), 4);
	const float fWheelBase = (body.wheels[0].v3Centre - body.wheels[2].v3Centre).Length();
	float afAfter[3] = {};
	for (int nPush = 0; nPush < 3; ++nPush)
	{
		const int nMoves = nPush == 1 ? 16 : 6;
		Frame({At(0, ScenarioAction::ePress, VL::Vec2(560.0f, 500.0f))});
		for (int i = 1; i <= nMoves; ++i)
			Frame({At(0, ScenarioAction::eMove, VL::Vec2(560.0f, 500.0f + 25.0f * float(i)))});
		Frame({At(0, ScenarioAction::eRelease, VL::Vec2(560.0f, 500.0f + 25.0f * float(nMoves)))});
		for (int i = 0; i < 10; ++i)
			Frame({});
		afAfter[nPush] = LevelSpeed();
	}
	std::printf("a short push: %.1f a second, a long one after it: %.1f, a short one more: %.1f; wheel base %.2f\n",
		double(afAfter[0]), double(afAfter[1]), double(afAfter[2]), double(fWheelBase));
	EXPECT_GE(afAfter[0], 6.0f);
	EXPECT_LE(afAfter[0], 12.0f);
	EXPECT_GE(afAfter[1], 18.0f);
	EXPECT_LE(afAfter[1], 30.0f);
	EXPECT_GT(afAfter[2], afAfter[1]) << "a push on a rolling board adds to its speed";
}

// A pushed board's speeds: the rules take a pop to rise 11 to 14 and to stay in the air 1.1 to
// 1.4 s, so that it carries the board about 1.2 s of its speed.
TEST_F(BoardScale, AnOllieRisesAndCarriesAsTheRulesTakeIt)
{
	for (float fSpeed : {10.0f, 15.0f, 20.0f, 25.0f})
	{
		scenario.Stop();
		ASSERT_TRUE(scenario.Start());
		const Pop pop = Ollie(fSpeed);
		std::printf("ollie at %.0f: rises %.1f, carries %.1f in %.2f s\n", double(fSpeed), double(pop.fRise),
			double(pop.fCarry), double(pop.fAirTime));
		ASSERT_TRUE(pop.bLanded) << "at " << fSpeed;
		EXPECT_GE(pop.fRise, 11.0f) << "at " << fSpeed;
		EXPECT_LE(pop.fRise, 14.0f) << "at " << fSpeed;
		EXPECT_GE(pop.fAirTime, 1.1f) << "at " << fSpeed;
		EXPECT_LE(pop.fAirTime, 1.4f) << "at " << fSpeed;
		EXPECT_NEAR(pop.fCarry, fSpeed * pop.fAirTime, 0.25f * fSpeed) << "at " << fSpeed;
	}
}

}   // namespace
