#include "support/scenario/Scenario.h"

#include "board/DynamicObjectSkateboard.h"
#include "game/GameTouchScripts.h"
#include "game/camera/Camera.h"
#include "game/camera/StartPlacement.h"
#include "game/frame/GameStep.h"
#include "game/progress/Stats.h"
#include "support/GLTest.h"
#include "support/TrickLog.h"
#include "world/WorldInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// A player gets out of the first park's deep bowl, 15 deep with walls that end vertical, the way
// its step lets one: two pushes on the floor, an ollie onto the step at the foot of the south wall
// and a second one from the step over the coping onto the deck. The touches are a touch-script
// file played as the shell plays one, in the park as the build made it, and the game itself must
// count the gap and show its name.

namespace
{

constexpr int k_nFirstPark = 0;
constexpr int k_nOutOfBowl = 13;     // the gap's running number in the park's list
constexpr float k_fFloorY = -15.1f;
constexpr float k_fCopingZ = -4.0f;  // the south wall's top; the deck lies beyond, at -0.05

class OutOfBowl : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_TRUE(GLTest_MakeContextCurrent());
		ASSERT_TRUE(scenario.Start(1, k_nFirstPark));
		g_pGapList = g_pWorldInfo[k_nFirstPark].pGapList;
		g_nNumGaps = WorldInfo_CountGaps(g_pGapList);
		g_stats.Initialise();
		log.Install();
	}
	void TearDown() override
	{
		TrickLog::Remove();
		scenario.Stop();
		g_pGapList = nullptr;
		g_nNumGaps = 0;
	}

	// The board standing on the bowl's floor at z, its nose towards the south wall, and the camera
	// behind it as a start places it.
	void StandOnTheFloor(float z)
	{
		VL::MFrame frame = Scenario::Standing();
		frame.v3Translation = VL::Vec3(50.0f, k_fFloorY + 1.0f, z);
		scenario.PlaceBoard(frame);
		const VL::Vec3 v3Back(0.0f, 0.0f, 1.0f);
		Camera& camera = *g_pCamera;
		camera.transform.m33Rotation = StartPlacement_CameraRows(frame.m33Rotation[2]);
		camera.v3Anchor = frame.v3Translation + v3Back * 5.0f + VL::Vec3(0.0f, 5.5f, 0.0f);
		camera.v3Up = VL::Vec3(0.0f, 1.0f, 0.0f);
		camera.v3Heading = v3Back;
		camera.v3AnchorLast = VL::Vec3();
		camera.v3AnchorOffset = VL::Vec3();
		scenario.PlaceCamera();
	}

	bool Counted(int nGapId) const
	{
		const Stats::WorldRecord& record = g_stats.aWorld[k_nFirstPark];
		for (int g = 0; g < record.nGapCount; ++g)
			if ((g_pGapList[g].nId & 0xFFF) == nGapId)
				return record.pnGapLanded[g] != 0;
		return false;
	}

	Scenario scenario;
	TrickLog log;
};

TEST_F(OutOfBowl, TwoOlliesByTheStepLandOnTheDeck)
{
	ASSERT_NE(g_stats.aWorld[k_nFirstPark].pnGapLanded, nullptr);
	StandOnTheFloor(31.0f);
	scenario.PlayScript(GameTouchScripts_Read("out-of-bowl.txt"), 16, 3500.0);

	float fHighestOnTheStep = k_fFloorY;
	for (const ScenarioStep& step : scenario.Steps())
		if (step.nWheels >= 2 && step.frame.v3Translation.z > k_fCopingZ && step.frame.v3Translation.y < -3.0f)
			fHighestOnTheStep = std::max(fHighestOnTheStep, step.frame.v3Translation.y);
	EXPECT_GT(fHighestOnTheStep, k_fFloorY + 9.0f) << "the first ollie came down on the step, 9 above the floor";

	EXPECT_TRUE(Counted(k_nOutOfBowl)) << "the game counted Out of Bowl";
	// "<new gap>: Out of Bowl"
	EXPECT_TRUE(std::any_of(log.texts.begin(), log.texts.end(),
		[](const std::wstring& s) { return s.size() >= 13 && s.compare(s.size() - 13, 13, L": Out of Bowl") == 0; }))
		<< "and showed its name";
	const VL::Vec3 v3End = scenario.Body().frame.v3Translation;
	EXPECT_LT(v3End.z, k_fCopingZ - 2.0f) << "the board is on the deck beyond the coping";
	EXPECT_GT(v3End.y, -0.5f);
	EXPECT_EQ(g_nNumWheelsOnGround, 4);
}

}   // namespace
