#include "board/BoardCollisionShape.h"
#include "board/BoardContactRecords.h"
#include "board/ComboState.h"
#include "board/DurorTouch.h"
#include "board/DynamicObjectSkateboard.h"
#include "board/RecentTricks.h"
#include "board/TrickPath.h"
#include "board/TrickState.h"
#include "game/control/BoardContactCallback.h"
#include "game/control/BoardControl.h"
#include "game/frame/Game.h"
#include "game/frame/GameFrame.h"
#include "game/frame/GameStep.h"
#include "game/frame/OptionsFile.h"
#include "game/hud/Hud.h"
#include "game/progress/Stats.h"
#include "game/replay/Replay.h"
#include "game/tricks/TrickDetector.h"
#include "media/LocalisationManager.h"
#include "platform/Folders.h"
#include "support/EnglishTexts.h"
#include "support/GameWorld.h"
#include "support/HeapCounter.h"
#include "support/TempFolders.h"
#include "support/TrickLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
constexpr float k_fPi = 3.14159265f;

// The detector on the real engine: the game's world with level ground, the board's body of the
// built-in shape, and each step the detector followed by the play step after the board control
// (no fingers, no camera). Bodies are only placed between steps.
class TrickDetector : public ::testing::Test
{
protected:
	void SetUp() override
	{
		EnglishTexts_Load(temp);
		pWorld = GameWorld_Create(Game_PreProcessCollisionCallBack);
		ASSERT_NE(pWorld, nullptr);
		pGround = GameWorld_MakeGround(400.0f, 16);
		pWorld->AddStaticObject(pGround);
		VL::Vec3 centres[4];
		const float radii[4] = {0.27f, 0.27f, 0.27f, 0.27f};
		for (int i = 0; i < 4; ++i)
			centres[i] = VL::Vec3(i % 2 ? -0.9f : 0.9f, -0.73f, i < 2 ? 1.85f : -1.85f);
		VL::Vec3 points[k_nBoardCollisionPoints];
		BoardCollisionShape_GetBuiltInPoints(points);
		pBody = DynamicObjectSkateboard_Create(centres, radii, points, 1.0f);
		pWorld->AddDynamicObject(pBody, true);
		pBody->fFriction = 0.1f;
		pBody->Clear();
		g_pDynamicObjectSkateboard = pBody;

		g_eGameMode = eGameModePlay;
		g_eGameType = eGameTypeFreeSkate;
		g_fReadySetGoTime = 0.0f;
		g_bSoundLoopsOff = true;
		g_game.bCrashed = 0;
		g_game.nPlayTick = 0;
		g_game.nRunStartTick = 0;
		g_bIsGoofy = false;
		g_nScore = 0;
		Reset();
		log.Install();

		// Rolling nose first along -z on four wheels, away from the (absent) camera's eye.
		Place(VL::Vec3(0.0f, 1.02f, 0.0f), VL::Vec3(0.0f, 0.0f, -20.0f));
		Step(20);
		log.Clear();
	}
	void TearDown() override
	{
		TrickLog::Remove();
		g_pDynamicObjectSkateboard = nullptr;
		pWorld->RemoveDynamicObject(pBody);
		pBody->Release();
		pWorld->RemoveStaticObject(pGround);
		pGround->Release();
		GameWorld_Destroy();
		Reset();
		g_eGameMode = eGameModeStartUp;
		g_bSoundLoopsOff = false;
		Folders_Reset();
	}

	static void Reset()
	{
		// The detector reads the last step's contacts before this test's first step makes any.
		BoardContactRecords_Clear();
		TrickState_Reset();
		g_grindState = GrindState();
		g_bGapStartWasGrind = false;
		// What a scenario's run leaves of the combo, the gap search and the coping assists.
		g_comboStatics = ComboStatics();
		g_bLookingForGap = false;
		g_transformLookingForGapStart = VL::MFrame();
		g_v3LookingForGapGroundNomral = VL::Vec3();
		g_bCoapingGrindHackTail = false;
		g_bCoapingBoardSlideHack = false;
		g_copingAssist = CopingAssistState();
		g_trickPath = TrickPath();
		g_slsScoring = StreetLeagueScoring();
		g_trickFlow = TrickFlow();
		LandedTrickLog_Clear();
		g_bFlickOccured = false;
		g_bTouchesCancelled = false;
		g_durorTouchPosFirst.Reset();
		g_durorTouchPosSecond.Reset();
		g_bTrickWasSlowMo = false;
	}

	void Place(const VL::Vec3& v3Position, const VL::Vec3& v3Velocity, const VL::Vec3& v3Spin = VL::Vec3())
	{
		VL::MFrame frame;
		frame.m33Rotation.SetRotation(VL::Vec3(0.0f, 1.0f, 0.0f), k_fPi);
		frame.v3Translation = v3Position;
		pBody->SetFrame(frame);
		pBody->v3Velocity = v3Velocity;
		pBody->v3AngularVelocity = v3Spin;
	}

	// One play step as the frame runs it without fingers.
	void Step(int nSteps = 1)
	{
		for (int i = 0; i < nSteps; ++i)
		{
			++g_game.nPlayTick;
			g_game.UpdateDurorBoardTrickDetector();
			g_game.StepAfterBoardControl(0.0f);
		}
	}

	// Pops the board as the board control would: the take-off side, and the board thrown up.
	void Pop(int eStart, float fUp, const VL::Vec3& v3SpinInBoard = VL::Vec3())
	{
		g_eTrickStart = eStart;
		pBody->v3Velocity.y = fUp;
		pBody->v3AngularVelocity = pBody->frame.m33Rotation.Rotate(v3SpinInBoard);
	}

	// Steps until the combo has ended (landed or failed) or nMost steps ran; the steps run.
	int UntilComboEnds(int nMost = 400)
	{
		int nSteps = 0;
		bool bStarted = false;
		for (; nSteps < nMost; ++nSteps)
		{
			Step();
			bStarted = bStarted || s_nTrickTime > 0;
			if (bStarted && s_nTrickTime == 0)
				return nSteps + 1;
		}
		return nSteps;
	}

	std::vector<int32_t> TrickIds() const { return log.TrickIds(); }

	TempFolders temp;
	VL::Physics* pWorld = nullptr;
	VL::StaticObject* pGround = nullptr;
	VL::DynamicObjectSkateboard* pBody = nullptr;
	TrickLog log;
};

// Markers of the replay's start events.
constexpr uint8_t k_nLateStartCode = 195;

struct FlipCase
{
	VL::Vec3 v3Spin;    // board space, radians per second, given at the pop
	int32_t nTrick;
};

class TrickDetectorFlip : public TrickDetector, public ::testing::WithParamInterface<FlipCase>
{
};

// The pop's take-off and a spin about the board's own axes that the measured turns put mid-band.
TEST_P(TrickDetectorFlip, ClassifiesTheMeasuredTurns)
{
	Pop(1, 30.0f, GetParam().v3Spin);
	UntilComboEnds();
	EXPECT_EQ(TrickIds(), std::vector<int32_t>{GetParam().nTrick});
	EXPECT_EQ(g_eTrickStart, 0);
	EXPECT_EQ(s_nTrickTime, 0);
	EXPECT_EQ(g_nCurrentTrickScore, 0);
	ASSERT_EQ(g_landedTrickLog.nLanded, 1);
	EXPECT_EQ(g_nScore, g_landedTrickLog.aLanded[0].nPoints);
	EXPECT_GT(g_nScore, 0);
}

INSTANTIATE_TEST_SUITE_P(Spins, TrickDetectorFlip, ::testing::Values(
	FlipCase{VL::Vec3(0, 0, -10.8f), 0},
	FlipCase{VL::Vec3(0, 0, 10.8f), 4},
	FlipCase{VL::Vec3(0, 0, -21.0f), 1},
	FlipCase{VL::Vec3(0, 0, 21.0f), 5},
	FlipCase{VL::Vec3(0, 22.4f, 0), 8},
	FlipCase{VL::Vec3(0, -22.4f, 0), 9},
	FlipCase{VL::Vec3(0, 50.0f, 0), 10},
	FlipCase{VL::Vec3(12.0f, 0, 0), 18},
	FlipCase{VL::Vec3(0, -22.4f, -9.5f), 19}));

TEST_F(TrickDetector, AllocatesNothingInAStep)
{
	if (!HeapCounter_Available())
		GTEST_SKIP() << "no sanitizer runtime to count allocations";
	// Take-off, air tracking, the classification, scoring and the landing: every kind of step. The
	// test's own listeners would allocate, and so would saving the statistics for a first landing
	// of the two tricks.
	TrickLog::Remove();
	g_stats.abTrickLanded[0] = 1;
	g_stats.abTrickLanded[17] = 1;
	Pop(2, 30.0f, VL::Vec3(0, 0, -10.8f));
	int nMost = 0;
	for (int i = 0; i < 90; ++i)
	{
		++g_game.nPlayTick;
		HeapCounter_Start();
		g_game.UpdateDurorBoardTrickDetector();
		nMost = std::max(nMost, HeapCounter_Stop());
		g_game.StepAfterBoardControl(0.0f);
	}
	ASSERT_EQ(g_landedTrickLog.nLanded, 2);
	EXPECT_EQ(g_landedTrickLog.aLanded[0].nTrick, 17);
	EXPECT_EQ(g_landedTrickLog.aLanded[1].nTrick, 0);
	EXPECT_EQ(nMost, 0);
}

TEST_F(TrickDetector, AFlickKeepsFifteenStepsInTrackingWithWheelsDown)
{
	g_durorTouchPosFirst.nTouch = 0;
	g_eTrickStart = 1;
	g_bFlickOccured = true;
	for (int i = 1; i <= 15; ++i)
	{
		Step();
		ASSERT_EQ(g_nNumWheelsOnGround, 4);
		EXPECT_EQ(g_nInAirStuntCounter, i);
		EXPECT_TRUE(g_trickDetectorStatics.bFirst);
	}
	Step();   // past 14 the wheels on the ground evaluate: too short to classify
	EXPECT_EQ(g_nInAirStuntCounter, 0);
	EXPECT_TRUE(TrickIds().empty());
	EXPECT_EQ(g_eTrickStart, 1);        // nor long enough to end a combo
}

TEST_F(TrickDetector, ABounceAfterALongAirTimeEvaluatesAtTheBounce)
{
	Pop(1, 30.0f, VL::Vec3(0, 0, -10.8f));
	int nSteps = 0;
	while (!g_bLandingPending && nSteps++ < 200)
		Step();
	ASSERT_TRUE(g_bLandingPending);
	EXPECT_TRUE(TrickIds().empty());
	// Thrown up again by the touch: the trick is classified in the air.
	pBody->v3Velocity.y = 12.0f;
	while (TrickIds().empty() && nSteps++ < 200)
		Step();
	EXPECT_EQ(TrickIds(), std::vector<int32_t>{0});
	EXPECT_GT(g_nInAirTime, 1);
	// The touch on two wheels began a manual attempt, which holds the combo open until the board
	// is down again.
	while (g_eTrickStart != 0 && nSteps++ < 400)
		Step();
	EXPECT_FALSE(g_bLandingPending);
	EXPECT_EQ(g_eTrickStart, 0);
	EXPECT_EQ(g_nTrickBufferSize, 0);
}

struct LongComboCase
{
	int32_t nTricks;      // in the combo's buffer
	int32_t nSinceStart;  // steps since nRunStartTick
	bool bEnds;
};

class TrickDetectorLongCombo : public TrickDetector, public ::testing::WithParamInterface<LongComboCase>
{
};

// A grind that never ends keeps the combo going.
TEST_P(TrickDetectorLongCombo, EndsAcrossAGrindAfter1801StepsOr16Tricks)
{
	g_grindState.eGrind = 1;
	g_eTrickStart = 1;
	s_nTrickTime = 20;
	g_nTrickBufferSize = GetParam().nTricks;
	g_game.nRunStartTick = g_game.nPlayTick + 1 - GetParam().nSinceStart;
	Step();
	EXPECT_EQ(s_nTrickTime == 0, GetParam().bEnds);
	EXPECT_EQ(g_nTrickBufferSize == 0, GetParam().bEnds);
	g_grindState = GrindState();
}

INSTANTIATE_TEST_SUITE_P(Lengths, TrickDetectorLongCombo, ::testing::Values(
	LongComboCase{3, 1800, false}, LongComboCase{3, 1801, true}, LongComboCase{15, 10, false},
	LongComboCase{16, 10, true}));

TEST_F(TrickDetector, AHopWithoutAPopLeavesNoTrickAndNoCombo)
{
	pBody->v3Velocity.y = 7.0f;
	int nMostAir = 0;
	for (int i = 0; i < 30; ++i)
	{
		Step();
		nMostAir = std::max(nMostAir, g_nInAirTime);
	}
	EXPECT_GE(nMostAir, 2);
	EXPECT_LE(nMostAir, 16);
	EXPECT_TRUE(log.events.empty());
	EXPECT_EQ(g_nTrickBufferSize, 0);
	EXPECT_EQ(g_nCurrentTrickScore, 0);
	EXPECT_FALSE(g_trickDetectorStatics.bFirst);
	EXPECT_EQ(g_nScore, 0);
}

TEST_F(TrickDetector, SixteenStuntStepsOrFewerNeverClassify)
{
	Pop(1, 8.0f, VL::Vec3(0, 0, -20.0f));
	int nMostStunt = 0;
	for (int i = 0; i < 40; ++i)
	{
		Step();
		nMostStunt = std::max(nMostStunt, g_nInAirStuntCounter);
	}
	EXPECT_GT(nMostStunt, 2);
	EXPECT_LE(nMostStunt, 16);
	EXPECT_TRUE(TrickIds().empty());
	EXPECT_EQ(g_nScore, 0);
}

struct StartCase
{
	int eStart;
	VL::Vec3 v3Spin;
	bool bBackwards;
	std::vector<int32_t> ids;
};

class TrickDetectorStart : public TrickDetector, public ::testing::WithParamInterface<StartCase>
{
};

TEST_P(TrickDetectorStart, RecordsTheStartMarkers)
{
	if (GetParam().bBackwards)
	{
		Place(pBody->frame.v3Translation, VL::Vec3(0.0f, 0.0f, 20.0f));
		Step(5);
	}
	Pop(GetParam().eStart, 30.0f, GetParam().v3Spin);
	UntilComboEnds();
	EXPECT_EQ(TrickIds(), GetParam().ids);
}

INSTANTIATE_TEST_SUITE_P(Starts, TrickDetectorStart, ::testing::Values(
	StartCase{1, VL::Vec3(), false, {16}},
	StartCase{2, VL::Vec3(), false, {17}},
	StartCase{2, VL::Vec3(0, 0, -10.8f), false, {17, 0}},
	StartCase{1, VL::Vec3(0, 0, -10.8f), true, {358, 0}},
	StartCase{2, VL::Vec3(0, 0, -10.8f), true, {359, 0}}));

TEST_F(TrickDetector, ASecondFlickHighInTheAirStartsALateTrick)
{
	g_durorTouchPosFirst.nTouch = 0;   // a finger stays on the board, so the flick holds
	Pop(1, 45.0f, VL::Vec3(0, 0, -16.0f));
	while (g_nInAirStuntCounter <= 30)
		Step();
	EXPECT_TRUE(log.events.empty());
	g_bFlickOccured = true;
	Step();
	EXPECT_EQ(TrickIds(), std::vector<int32_t>{0});
	EXPECT_EQ(g_eTrickStart, 3);
	ASSERT_FALSE(log.events.empty());
	EXPECT_EQ(ReplayEvent_Code(log.events.back()), k_nLateStartCode);
	EXPECT_FALSE(g_trickDetectorStatics.bFirst);
	EXPECT_EQ(g_nInAirStuntCounter, 0);

	const VL::Mat33 m33AtNextStep = pBody->frame.m33Rotation;
	Step();
	EXPECT_TRUE(g_trickDetectorStatics.bFirst);
	EXPECT_TRUE(g_flipTrickTracker.m33TakeOff == m33AtNextStep);
	EXPECT_EQ(g_nInAirStuntCounter, 1);
}

// Lying on its back the board's contacts come and go; every step upside down counts.
TEST_F(TrickDetector, UpsideDownWithAContactFailsAtTheFifthStep)
{
	for (const bool bWallRide : {false, true})
	{
		Reset();
		VL::MFrame frame;
		frame.m33Rotation.SetRotation(VL::Vec3(0.0f, 0.0f, 1.0f), k_fPi);
		frame.v3Translation = VL::Vec3(0.0f, 0.4f, 0.0f);
		pBody->SetFrame(frame);
		pBody->v3Velocity = VL::Vec3(0.0f, 0.0f, -20.0f);
		pBody->v3AngularVelocity = VL::Vec3();
		Step(2);   // the wheel count the detector reads is the previous step's
		ASSERT_EQ(g_nNumWheelsOnGround, 0);
		g_trickDetectorStatics.nFailTime = 0;
		g_eTrickStart = 1;
		s_nTrickTime = 30;
		g_nCurrentTrickScore = 100;
		g_wallRideState = WallRideState();
		g_wallRideState.nWallSteps = bWallRide ? 1 : 0;
		bool bContact = false;
		int nSteps = 0;
		// Ten steps off the wall keep a wall ride counting; the eleventh would end it.
		while (g_trickDetectorStatics.nFailTime < 4 && nSteps < (bWallRide ? 9 : 20))
		{
			Step();
			++nSteps;
			bContact = bContact || g_bCollisionOccured;
			EXPECT_EQ(g_eTrickStart, 1) << nSteps;
		}
		EXPECT_TRUE(bContact);
		EXPECT_EQ(g_trickDetectorStatics.nFailTime, bWallRide ? 0 : 4);
		Step();
		EXPECT_EQ(g_eTrickStart, bWallRide ? 1 : 0);
		EXPECT_EQ(g_nCurrentTrickScore, bWallRide ? 100 : 0);
		if (bWallRide)
			EXPECT_GE(s_nTrickTime, 30);   // the combo goes on
		else
			EXPECT_EQ(s_nTrickTime, 0);
	}
	g_wallRideState = WallRideState();
}

TEST_F(TrickDetector, ABailedBoardWithNoTrickLeavesEverything)
{
	g_game.bCrashed = 1;
	g_nDroppingIn = 30;
	g_nSupressOllieTime = 7;
	g_game.UpdateDurorBoardTrickDetector();
	EXPECT_EQ(g_nDroppingIn, 30);
	EXPECT_EQ(g_nSupressOllieTime, 7);
	g_game.bCrashed = 0;
	g_game.UpdateDurorBoardTrickDetector();
	EXPECT_EQ(g_nDroppingIn, 29);
	EXPECT_EQ(g_nSupressOllieTime, 8);
}

struct DropInCase
{
	float fUp;
	float fUpAfter;
};

class TrickDetectorDropIn : public TrickDetector, public ::testing::WithParamInterface<DropInCase>
{
};

TEST_P(TrickDetectorDropIn, PressesTheBoardDownAndForcesTheGroundNormal)
{
	Place(VL::Vec3(0.0f, 20.0f, 0.0f), VL::Vec3());
	Step(2);
	ASSERT_EQ(g_nNumWheelsOnGround, 0);
	g_nDroppingIn = 30;
	g_v3DroppingInAngle = VL::Vec3(0.0f, 0.6f, 0.8f);
	pBody->v3Velocity.y = GetParam().fUp;
	g_game.UpdateDurorBoardTrickDetector();
	EXPECT_FLOAT_EQ(pBody->v3Velocity.y, GetParam().fUpAfter);
	EXPECT_EQ(pBody->v3GroundNormal, g_v3DroppingInAngle);
	EXPECT_EQ(pBody->v3LastGroundNormal, g_v3DroppingInAngle);
	EXPECT_EQ(g_nDroppingIn, 29);
}

INSTANTIATE_TEST_SUITE_P(Speeds, TrickDetectorDropIn, ::testing::Values(
	DropInCase{0.5f, 0.4f}, DropInCase{-0.95f, -1.0f}, DropInCase{-1.0f, -1.0f}, DropInCase{-3.0f, -3.0f}));

TEST_F(TrickDetector, HeightsTimersAndTheLaunchFrame)
{
	g_game.UpdateDurorBoardTrickDetector();
	EXPECT_TRUE(g_transformTrickLaunchPos == pBody->frame);
	g_nSupressOllieTime = 100;
	Pop(1, 30.0f);
	for (int i = 0; i < 10 && g_nSupressOllieTime >= 100; ++i)
		Step();
	EXPECT_EQ(g_nSupressOllieTime, 59);   // the first step in the air caps it at 60, then one less
	EXPECT_FALSE(g_transformTrickLaunchPos == pBody->frame);
	UntilComboEnds();
	// The highest rise above the take-off, and the height change, of this air time.
	EXPECT_GT(g_fLastTrickMaxHeight, 4.0f);
	EXPECT_LT(g_fLastTrickMaxHeight, 7.0f);
	EXPECT_NEAR(g_fLastTrickHeightDiff, 0.0f, 1.0f);
}
}   // namespace
