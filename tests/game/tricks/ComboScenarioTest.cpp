#include "support/scenario/Scenario.h"

#include "board/DynamicObjectSkateboard.h"
#include "board/TrickState.h"
#include "board/TrickTables.h"
#include "game/frame/GameFrame.h"
#include "game/frame/GameStep.h"
#include "game/progress/Stats.h"
#include "game/tricks/TrickDetector.h"
#include "media/LocalisationManager.h"
#include "support/GLTest.h"
#include "support/scenario/ScenarioPark.h"
#include "support/scenario/TrickScenario.h"
#include "world/WorldInfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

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
	LandedTrickLog_Clear();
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
	// The run report's list holds the manual with its name and points.
	ASSERT_EQ(g_landedTrickLog.nLanded, 1);
	EXPECT_FALSE(g_landedTrickLog.aLanded[0].bGrind);
	EXPECT_EQ(g_landedTrickLog.aLanded[0].nTrick, k_nTrickManual);
	EXPECT_EQ(g_landedTrickLog.aLanded[0].nPoints, nPoints);
	LandedTrickLog_Clear();
}

namespace
{
constexpr int32_t k_nTextGapNew = 281;
constexpr int32_t k_nTextGapAgain = 282;

std::wstring WideText(int32_t nId)
{
	return g_localisationManager.GetText(nId).GetChars();
}

// The harness park's gap lane as the first park: its gap list, its statistics record and its
// saves. The board rolls at 20 on four wheels through 1_A, is thrown upwards near its end and
// lands further on.
class GapScenario : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_TRUE(GLTest_MakeContextCurrent());
		std::string sError;
		ASSERT_TRUE(run.Start(&sError)) << sError;
		g_eCurrentWorld = 0;
		g_pGapList = g_pWorldInfo[0].pGapList;
		g_nNumGaps = WorldInfo_CountGaps(g_pGapList);
		g_stats.Initialise();
	}
	void TearDown() override
	{
		g_pGapList = nullptr;
		g_nNumGaps = 0;
	}

	// Rolls from z -12 through 1_A, throws the board up at fUp near its end, lets it land and roll
	// on; the HUD texts of the jump and the statistics saves it made.
	void Jump(float fUp)
	{
		VL::MFrame frame = Scenario::Standing();
		frame.v3Translation.x = k_aScenarioVolumes[0].v3Centre.x;
		frame.v3Translation.z = -12.0f;
		run.scenario.PlaceBoard(frame, Scenario::Rolling(20.0f));
		run.log.Clear();
		const int32_t nRevision = g_stats.nRevision;
		while (run.scenario.Body().frame.v3Translation.z > -28.0f && run.scenario.FrameCount() < 10000)
			run.scenario.Frame({});
		const VL::DynamicObjectSkateboard& body = run.scenario.Body();
		ASSERT_EQ(g_nNumWheelsOnGround, 4) << "the board rolls through 1_A on four wheels";
		run.scenario.PlaceBoard(body.frame, body.v3Velocity + VL::Vec3(0.0f, fUp, 0.0f));
		run.scenario.Run({}, 90);
		ASSERT_EQ(g_nNumWheelsOnGround, 4) << "the board lands on four wheels";
		nSaves = g_stats.nRevision - nRevision;
	}

	TrickScenario run;
	int32_t nSaves = 0;
};
}   // namespace

// Thrown up hard enough, the board lands in 1_B: the first time the gap is new, marked and saved;
// the second time it is known and nothing is saved. Landing short of 1_B names nothing.
TEST_F(GapScenario, AJumpFromOneVolumeToTheOtherNamesTheGap)
{
	const struct
	{
		float fUp;
		int32_t nText;      // 0: no text
		int32_t nSaves;
	} jumps[] = {{30.0f, k_nTextGapNew, 1}, {30.0f, k_nTextGapAgain, 0}, {20.0f, 0, 0}};
	ClearedGapLog_Clear();
	int32_t nCleared = 0;
	for (const auto& jump : jumps)
	{
		ASSERT_NO_FATAL_FAILURE(Jump(jump.fUp));
		if (jump.nText == 0)
		{
			EXPECT_TRUE(run.log.texts.empty());
			EXPECT_EQ(g_clearedGapLog.nCleared, nCleared) << "no gap noted";
			continue;
		}
		// The run's report lists the gap as the HUD named it.
		ASSERT_EQ(g_clearedGapLog.nCleared, ++nCleared);
		const ClearedGap& gap = g_clearedGapLog.aCleared[nCleared - 1];
		EXPECT_STREQ(gap.szName, "Over the Dip");
		EXPECT_EQ(gap.nPark, 0);
		EXPECT_EQ(gap.bNew, jump.nText == k_nTextGapNew);
		ASSERT_EQ(run.log.texts.size(), 1u);
		EXPECT_EQ(run.log.texts[0], WideText(jump.nText) + L": Over the Dip");
		EXPECT_EQ(run.log.flags[0], 0);
		EXPECT_EQ(g_stats.aWorld[0].pnGapLanded[0], 1u);
		EXPECT_EQ(nSaves, jump.nSaves);
	}
	for (int i = 1; i < g_stats.aWorld[0].nGapCount; ++i)
		EXPECT_EQ(g_stats.aWorld[0].pnGapLanded[i], 0u) << i;
	ClearedGapLog_Clear();
}

// The board on its wheels against the harness park's wall, rolling along it at 20 as it slides
// down, with a finger held on the deck: the wall ride is named at its tenth step, gains a point of
// quality for every moving step on the wall after that, and is recorded on the eleventh step in a
// row off the wall (here when the board's edge reaches the ground).
TEST(WallRideScenario, RecordsTheStepsRiddenAlongTheWall)
{
	ASSERT_TRUE(GLTest_MakeContextCurrent());
	TrickScenario run;
	std::string sError;
	ASSERT_TRUE(run.Start(&sError)) << sError;
	// Up facing away from the wall, the nose along -z, the wheels on the wall.
	const VL::Mat33 m33OnWall(VL::Vec3(0.0f, -1.0f, 0.0f), VL::Vec3(-1.0f, 0.0f, 0.0f), VL::Vec3(0.0f, 0.0f, -1.0f));
	run.scenario.PlaceBoard(VL::MFrame(m33OnWall, VL::Vec3(k_fScenarioWallX - 1.0f, 6.0f, -20.0f)), Scenario::Rolling(20.0f));
	run.scenario.PlaceCamera();
	const std::vector<ScenarioTouch> finger = {{2, 0, ScenarioAction::ePress, ScenarioTarget::Board(k_v3DeckCentre)}};
	int nRecordedFrame = -1;
	for (int i = 0; i < 120 && nRecordedFrame < 0; ++i)
	{
		run.scenario.Frame(finger);
		if (!run.log.TrickIds().empty())
			nRecordedFrame = i;
	}
	ASSERT_GE(nRecordedFrame, 0) << "no wall ride was recorded";
	EXPECT_EQ(run.scenario.Steps()[3].first.eKind, 3) << "the finger holds the deck";

	// The trace as the detector judged it: each step reads the board the frame before left.
	const std::vector<ScenarioStep>& steps = run.scenario.Steps();
	int nOn = 0, nMovingAfterTenth = 0, nLastOn = -1;
	for (int i = 1; i <= nRecordedFrame; ++i)
	{
		const ScenarioStep& read = steps[i - 1];
		const bool bOnWall = read.nWheels >= 2 && std::fabs(read.v3GroundNormal.y) < 0.01f && !read.bCollisionOccured;
		if (!bOnWall)
			continue;
		nLastOn = i;
		const VL::Vec3& v3Up = read.frame.m33Rotation[1];
		const VL::Vec3 v3Slide = read.v3Velocity - v3Up * read.v3Velocity.Dot(v3Up);
		if (++nOn > 10 && v3Slide.LengthSqrd() > 0.25f)
			++nMovingAfterTenth;
	}
	ASSERT_GT(nOn, 10);
	EXPECT_EQ(nRecordedFrame - nLastOn, 11) << "recorded on the eleventh step off the wall";
	EXPECT_EQ(run.log.TrickIds(), std::vector<int32_t>{93});
	EXPECT_EQ(run.log.TrickQualities(), std::vector<uint32_t>{uint32_t(5 + nMovingAfterTenth)});
	ASSERT_FALSE(run.log.texts.empty());
	EXPECT_EQ(run.log.texts[0], L"Wall Ride");
	// A wall ride alone is its own landed combo: the run report's list holds it with its points.
	ASSERT_EQ(g_landedTrickLog.nLanded, 1);
	EXPECT_EQ(g_landedTrickLog.aLanded[0].nTrick, 93);
	EXPECT_EQ(g_landedTrickLog.aLanded[0].nPoints,
		int32_t(5 + nMovingAfterTenth) * (Trick_GetScore(93) / 255));
	LandedTrickLog_Clear();
}

// The tip that teaches the manual and the gesture that holds one agree: a finger on the tail of a
// rolling board, drawn down a little and held, rides the back wheels into a manual; the tip says
// so. A finger resting still on the end only steadies the board.
TEST(ComboScenarios, TheTipsManualGestureHoldsAManual)
{
	ASSERT_TRUE(GLTest_MakeContextCurrent());
	g_localisationManager.SetFileName(LocalisationManager::eLanguageEnglish, "text/english.bin");
	g_localisationManager.SetLanguage(LocalisationManager::eLanguageEnglish);
	constexpr int32_t k_nTextTipManual = 228;
	EXPECT_NE(WideText(k_nTextTipManual).find(L"press one end down a little and hold it"), std::wstring::npos);

	TrickScenario run;
	std::string sError;
	ASSERT_TRUE(run.Start(&sError)) << sError;
	run.scenario.PlaceBoard(Scenario::Standing(), Scenario::Rolling(12.0f));
	run.scenario.Run({}, 10);
	const VL::Vec3 v3Tail(0.0f, 0.1f, -2.6f);
	const auto Touch = [&run](ScenarioAction eAction, const ScenarioTarget& target) {
		run.scenario.Frame({ScenarioTouch{run.scenario.FrameCount(), 0, eAction, target}});
	};
	Touch(ScenarioAction::ePress, ScenarioTarget::Board(v3Tail));
	run.scenario.Frame({});
	Touch(ScenarioAction::eMove, ScenarioTarget::Board(v3Tail, VL::Vec2(0.0f, 15.0f)));
	run.scenario.Run({}, 100);
	Touch(ScenarioAction::eRelease, ScenarioTarget::Here());
	run.scenario.Run({}, 60);
	const std::vector<int32_t> tricks = run.log.TrickIds();
	ASSERT_FALSE(tricks.empty());
	EXPECT_TRUE(tricks[0] == k_nTrickManual || tricks[0] == k_nTrickNoseManual) << tricks[0];
}
