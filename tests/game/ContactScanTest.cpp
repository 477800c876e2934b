/*
 * Each test starts its own scenario, runs frames with the board standing or dropped, and then
 * reads the contact results from the recorded steps, the globals or a direct scan.
 */
#include "game/ContactScan.h"

#include <gtest/gtest.h>

#include "board/DynamicObjectSkateboard.h"
#include "game/GameStep.h"
#include "support/GLTest.h"
#include "support/scenario/Scenario.h"

// The step's scan of the board's contacts, on the real physics: wheels rolling push nothing worth
// counting; the deck hitting the ground does.
namespace
{

class ContactScan : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// A fatal failure in SetUp makes gtest skip the test body, so no test runs on a scenario
		// that did not start.
		ASSERT_TRUE(GLTest_MakeContextCurrent());
		ASSERT_TRUE(scenario.Start());
	}

	Scenario scenario;
};

TEST_F(ContactScan, WheelsOnTheGroundCarryNoImpulse)
{
	scenario.Run({}, 30);
	EXPECT_EQ(g_nNumWheelsOnGround, 4);
	EXPECT_FALSE(ContactScan_Scan());
	EXPECT_GT(g_v3MostUpFacingNormal.y, 0.99f);
	EXPECT_FALSE(scenario.Steps().back().bCollisionOccured);
}

TEST_F(ContactScan, ADeckDroppedOnItsBackDoes)
{
	VL::MFrame frame = Scenario::Standing();
	// Negating the y and z rows is a half turn about x: the board's up row becomes (0, -1, 0), and
	// the determinant stays +1.
	frame.m33Rotation = VL::Mat33(VL::Vec3(1, 0, 0), VL::Vec3(0, -1, 0), VL::Vec3(0, 0, -1));
	frame.v3Translation.y = 1.5f;
	scenario.PlaceBoard(frame, VL::Vec3(0.0f, -10.0f, 0.0f));
	bool bImpulse = false;
	// Stops at the first frame that ends in a collision, so the last step is still that one when
	// its normal is checked below.
	for (int i = 0; i < 20 && !bImpulse; ++i)
	{
		scenario.Frame({});
		bImpulse = scenario.Steps().back().bCollisionOccured;
	}
	EXPECT_TRUE(bImpulse);
	EXPECT_GT(scenario.Steps().back().v3MostUpFacingNormal.y, 0.99f);
}

TEST_F(ContactScan, WithTheBoardSoundsOffNothingIsScanned)
{
	g_bSoundLoopsOff = false;
	VL::MFrame frame = Scenario::Standing();
	frame.m33Rotation = VL::Mat33(VL::Vec3(1, 0, 0), VL::Vec3(0, -1, 0), VL::Vec3(0, 0, -1));
	frame.v3Translation.y = 1.5f;
	// The same drop as in the test above, so the flag is what differs.
	scenario.PlaceBoard(frame, VL::Vec3(0.0f, -10.0f, 0.0f));
	scenario.Run({}, 20);
	for (const ScenarioStep& step : scenario.Steps())
		EXPECT_FALSE(step.bCollisionOccured);
}

}
