#include "game/FirstParkRide.h"

#include "board/DynamicObjectSkateboard.h"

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
	void SetUp() override { ASSERT_TRUE(scenario.Start()); }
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
		const VL::Vec2 v2Tail = OnBoard(k_v3Tail);
		Frame({At(0, ScenarioAction::ePress, v2Tail)});
		Frame({At(0, ScenarioAction::eMove, VL::Vec2(v2Tail.x, v2Tail.y + 150.0f))});
		Frame({At(0, ScenarioAction::eMove, VL::Vec2(v2Tail.x + 2.0f, v2Tail.y + 300.0f))});
		Frame({});
		Frame({At(0, ScenarioAction::eRelease, VL::Vec2(v2Tail.x + 2.0f, v2Tail.y + 300.0f))});
		Frame({At(0, ScenarioAction::ePress, OnBoard(VL::Vec3(0.0f, 0.1f - 0.5f, 0.0f)))});
		Pop pop;
		bool bAir = false;
		VL::Vec3 v3TakeOff;
		int nAirSteps = 0;
		for (int i = 0; i < 150 && !pop.bLanded; ++i)
		{
			const int nWheelsBefore = scenario.Now().nWheels;
			const VL::Vec3 p0 = scenario.Body().frame.v3Translation;
			Frame({});
			const ScenarioStep now = scenario.Now();
			const VL::Vec3 p = now.frame.v3Translation;
			if (!bAir && now.nWheels == 0 && nWheelsBefore > 0)
			{
				bAir = true;
				v3TakeOff = p0;
			}
			else if (bAir)
			{
				++nAirSteps;
				pop.fRise = std::max(pop.fRise, p.y - v3TakeOff.y);
				if (now.nWheels > 0)
				{
					pop.bLanded = true;
					pop.fCarry = std::hypot(p.x - v3TakeOff.x, p.z - v3TakeOff.z);
					pop.fAirTime = 0.016f * float(nAirSteps);
				}
			}
		}
		Frame({At(0, ScenarioAction::eRelease, scenario.Pixel(ScenarioTarget::Here()))});
		return pop;
	}
};

TEST_F(BoardScale, TwoPushesRollTheBoardAtAPushedBoardsSpeed)
{
	scenario.PlaceBoard(Scenario::Standing());
	scenario.PlaceCamera();
	for (int i = 0; i < 10; ++i)
		Frame({});
	Push();
	float fTop = 0.0f;
	for (int i = 0; i < 30; ++i)
	{
		Frame({});
		fTop = std::max(fTop, LevelSpeed());
	}
	const VL::DynamicObjectSkateboard& body = scenario.Body();
	ASSERT_EQ(body.wheels.GetCount(), 4);
	const float fWheelBase = (body.wheels[0].v3Centre - body.wheels[2].v3Centre).Length();
	std::printf("two pushes: %.1f a second; wheel base %.2f\n", double(fTop), double(fWheelBase));
	EXPECT_GE(fTop, 10.0f);
	EXPECT_LE(fTop, 20.0f);
}

// The pushed board's speeds: the rules take a pop to rise 11 to 14 and to stay in the air 1.1 to
// 1.4 s, so it carries the board about 1.2 s of its speed.
TEST_F(BoardScale, AnOllieRisesAndCarriesAsTheRulesTakeIt)
{
	for (float fSpeed : {10.0f, 15.0f, 20.0f})
	{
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
