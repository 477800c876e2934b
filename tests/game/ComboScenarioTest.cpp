#include "support/scenario/Scenario.h"

#include "board/DynamicObjectSkateboard.h"
#include "board/TrickState.h"
#include "game/GameFrame.h"
#include "support/GLTest.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The board held nose-up by fAngle over its back axle, rolling on, as if balanced there.
VL::MFrame NoseUp(const VL::DynamicObjectSkateboard& body, float fAngle, float z)
{
	const float c = std::cos(fAngle), s = std::sin(fAngle);
	const VL::MFrame standing = Scenario::Standing();
	const VL::Vec3& v3Wheel = body.wheels[2].v3Centre;
	const float y = standing.v3Translation.y + v3Wheel.y - v3Wheel.y * c - v3Wheel.z * s;
	return VL::MFrame(VL::Mat33(VL::Vec3(-1.0f, 0.0f, 0.0f), VL::Vec3(0.0f, c, s), VL::Vec3(0.0f, s, -c)),
		VL::Vec3(0.0f, y, z));
}
}   // namespace

TEST(ComboScenarios, ManualHeldOnTheBackWheelsLands)
{
	ASSERT_TRUE(GLTest_MakeContextCurrent());
	Scenario scenario;
	ASSERT_TRUE(scenario.Start());
	float z = 0.0f;
	for (int i = 0; i < 60; ++i)
	{
		scenario.PlaceBoard(NoseUp(scenario.Body(), 0.15f, z), Scenario::Rolling(12.0f));
		scenario.Frame({});
		z -= 12.0f * 0.016f;
	}
	// The trace: steps on the back wheels alone, moving, without another contact, until the fifth
	// step in a row without them.
	auto Count = [&scenario]() {
		int nOn = 0, nOff = 0;
		for (const ScenarioStep& step : scenario.Steps())
		{
			const bool bManual = step.nWheelMask == 0xc && step.nWheels == 2 && !step.bCollisionOccured &&
				step.v3Velocity.LengthSqrd() > 1.0f;
			if (bManual)
			{
				++nOn;
				nOff = 0;
			}
			else if (nOn > 0 && ++nOff == 5)
				break;
		}
		return nOn;
	};
	ASSERT_GE(Count(), 40) << "the board must roll on its back wheels";
	scenario.Run({}, 60);
	const int nManualSteps = Count();
	// Registered at the 32nd of them, then 50/k points a step, the fraction carried: the landed
	// combo is the manual's points.
	float fFraction = 0.0f;
	int32_t nPoints = 0;
	for (int k = 33; k <= nManualSteps; ++k)
	{
		fFraction += 50.0f / float(k);
		if (fFraction >= 1.0f)
		{
			nPoints += int32_t(fFraction);
			fFraction -= float(int32_t(fFraction));
		}
	}
	EXPECT_EQ(g_nScore, nPoints);
	EXPECT_EQ(g_eTrickStart, 0);
	EXPECT_EQ(g_nTrickBufferSize, 0);
}
