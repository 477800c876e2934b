/*
 * Feeds trick ids and finished grinds to the game and checks the points, the quality byte sent to
 * the replay, the buffered codes and the names shown. AddTrick depends on much more than the id:
 * the board's velocity and position, the wheels on the ground, the line's path, the recent tricks
 * and the street league state are globals that it reads, so SetUp puts them in a known state
 * before a test starts. Points and quality are linked, because an ordinary trick's points are
 * worked back from its rounded quality byte, which explains odd totals such as 49 or 101.
 */
#include "board/BoardContactRecords.h"
#include "board/DynamicObjectSkateboard.h"
#include "board/RecentTricks.h"
#include "board/TrickPath.h"
#include "board/TrickState.h"
#include "game/frame/Game.h"
#include "game/frame/GameFrame.h"
#include "game/frame/GameStep.h"
#include "game/frame/OptionsFile.h"
#include "game/hud/Hud.h"
#include "game/replay/Replay.h"
#include "game/tricks/TrickDetector.h"
#include "media/LocalisationManager.h"
#include "platform/Folders.h"
#include "support/EnglishTexts.h"
#include "support/TempFolders.h"
#include "support/TrickLog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
// A board body of its own (no world) rolling along its long axis at the origin; the English texts.
class TrickScoring : public ::testing::Test
{
protected:
	void SetUp() override
	{
		EnglishTexts_Load(temp);
		TrickState_Reset();
		g_trickPath = TrickPath();
		g_slsScoring = StreetLeagueScoring();
		g_trickFlow = TrickFlow();
		g_bTrickWasSlowMo = false;
		g_bIsGoofy = false;
		g_nNumWheelsOnGround = 0;
		g_bCollisionOccured = false;
		g_bDurorBoardWheelsCollided = false;
		LandedTrickLog_Clear();
		g_game.CreateDynamicObjectSkateboard();
		ASSERT_NE(g_pDynamicObjectSkateboard, nullptr);
		// Travel along z, the board's long axis, makes landings count as aligned until a test
		// changes the velocity.
		Travel(VL::Vec3(0.0f, 0.0f, 20.0f));
		log.Install();
	}
	void TearDown() override
	{
		// The log is a member and dies with the fixture, so it is taken out of use while it still
		// exists.
		TrickLog::Remove();
		g_pDynamicObjectSkateboard->Release();
		g_pDynamicObjectSkateboard = nullptr;
		TrickState_Reset();
		g_trickPath = TrickPath();
		g_slsScoring = StreetLeagueScoring();
		g_trickFlow = TrickFlow();
		LandedTrickLog_Clear();
		Folders_Reset();
		g_bIsGoofy = false;
	}

	static void Travel(const VL::Vec3& v3Velocity) { g_pDynamicObjectSkateboard->v3Velocity = v3Velocity; }

	// The points one AddTrick adds to the combo.
	static int32_t Score(int nTrick)
	{
		// The global is a running total for the combo, so one trick's share is the difference.
		const int32_t nBefore = g_nCurrentTrickScore;
		g_game.AddTrick(nTrick);
		return g_nCurrentTrickScore - nBefore;
	}

	TempFolders temp;
	TrickLog log;
};

TEST_F(TrickScoring, RepeatsScoreAQuarterThenASixteenthThenInFullAfterThirtySeconds)
{
	EXPECT_EQ(Score(0), 100);
	EXPECT_EQ(Score(0), 25);
	EXPECT_EQ(Score(0), 6);
	// The 1876 steps just pass the thirty seconds in the test's name, which fits a step of 16 ms:
	// 1875 x 0.016 is exactly 30.
	for (int i = 0; i < 1876; ++i)
		Tricks_AgeRecentBuffer();
	EXPECT_EQ(Score(0), 100);
	ASSERT_EQ(log.events.size(), 4u);
	EXPECT_EQ(ReplayEvent_Quality(log.events[0]), 255u);
	EXPECT_EQ(ReplayEvent_Quality(log.events[1]), 64u);
	EXPECT_EQ(g_nTrickBufferSize, 4);
	EXPECT_EQ(g_pCurrentTrickBuffer[0].nCode, 0u);
	// 100 + 25 + 6 + 100 = 231. A grind that follows builds on this base.
	EXPECT_EQ(g_grindState.nBaseScore, 231);
	EXPECT_EQ(g_trickFlow.nComboScore, 231);
	ASSERT_EQ(log.texts.size(), 4u);
	EXPECT_EQ(log.texts[0], L"Kickflip");
}

TEST_F(TrickScoring, NearTheLinesPathItScoresHalfButNeverBelowTwo)
{
	// The board stands at the origin, on the line from z -50 to 50, so the points are halved
	// before the repeat factor is applied.
	Tricks_AddPathPoint(VL::Vec3(0.0f, 0.0f, -50.0f), TrickPath::eNodeLineStart);
	Tricks_AddPathPoint(VL::Vec3(0.0f, 0.0f, 50.0f), TrickPath::eNodeTrickClose);
	EXPECT_EQ(Score(0), 50);
	EXPECT_EQ(Score(16), 25);
	EXPECT_EQ(Score(16), 6);    // a quarter of a half
	EXPECT_EQ(Score(16), 2);    // 50 / 32 is 1, raised to 2
	// The board is now 30 units past the line's end. Id 4 has not been used yet, so no repeat
	// factor hides the full 100.
	g_pDynamicObjectSkateboard->frame.v3Translation = VL::Vec3(0.0f, 0.0f, 80.0f);
	EXPECT_EQ(Score(4), 100);
}

TEST_F(TrickScoring, ASidewaysLandingKeepsHalf)
{
	Travel(VL::Vec3(20.0f, 0.0f, 0.0f));
	// The 49.8 is cut to 49; its quality 49 x 255 / 100 = 124.95 goes up to 125, and 125 x 100 /
	// 255 gives 49 again.
	EXPECT_EQ(Score(0), 49);    // 127 x 100 / 255, then quantised
	ASSERT_EQ(log.events.size(), 1u);
	EXPECT_EQ(ReplayEvent_Quality(log.events[0]), 125u);
	Travel(VL::Vec3(0.0f, 0.0f, -20.0f));   // backwards along the board is aligned
	EXPECT_EQ(Score(1), 200);
	Travel(VL::Vec3(0.0f, 9.0f, 0.0f));     // no travel in the board's plane: aligned
	EXPECT_EQ(Score(2), 400);
}

TEST_F(TrickScoring, StreetLeagueGradesAgainstSixHundredMore)
{
	g_slsScoring.bEnabled = 1;
	// 100 x 255 / 700 = 36.4 goes up to 37, and 37 x 700 / 255 = 101.6 is cut to 101, one point
	// more than the plain 100.
	EXPECT_EQ(Score(0), 101);   // q 37 of a reference of 700
	ASSERT_EQ(log.events.size(), 1u);
	EXPECT_EQ(ReplayEvent_Quality(log.events[0]), 37u);
}

TEST_F(TrickScoring, StreetLeagueHeightBonusOnlyWithTheBoardDown)
{
	g_slsScoring.bEnabled = 1;
	// The totals expected here and in the next test fit 5 points per unit of maximum height above
	// 10 and 15 per unit of height difference, so 15 and 2 are worth 25 + 30.
	g_fLastTrickMaxHeight = 15.0f;
	g_fLastTrickHeightDiff = 2.0f;
	EXPECT_EQ(Score(0), 101);   // in the air: no bonus, the values stay
	EXPECT_EQ(g_fLastTrickMaxHeight, 15.0f);

	g_nNumWheelsOnGround = 2;
	// 155 of 700 is a quality of 56.5, raised to 57, which is worth 156. The landing also uses up
	// both height values, so they cannot pay twice.
	EXPECT_EQ(Score(4), 156);   // 100 + 25 + 30 = 155 before the quality step
	EXPECT_EQ(g_fLastTrickMaxHeight, 0.0f);
	EXPECT_EQ(g_fLastTrickHeightDiff, 0.0f);

	// After a long air time the values come from this landing.
	g_nInAirTime = 6;
	// The stored values are zero by now, so this bonus has to come from the landing itself: a
	// maximum height of 12 gives 10, and the rise from 1 to 3 gives 30.
	g_pDynamicObjectSkateboard->frame.v3Translation.y = 3.0f;
	g_fCurrentTrickStartHeight = 1.0f;
	g_fCurrentTrickMaxHeight = 12.0f;
	EXPECT_EQ(Score(1), 200 + 10 + 30 + 1);   // 240 graded against 800: q 77
}

TEST_F(TrickScoring, TheQualityByteStopsAt255AndThePointsStay)
{
	g_slsScoring.bEnabled = 1;
	g_nNumWheelsOnGround = 4;
	g_fLastTrickMaxHeight = 40.0f;
	g_fLastTrickHeightDiff = 30.0f;
	// 255 + 30 x 5 + 30 x 15 = 855. The quality would be far above one byte and stops, while the
	// points are not worked back from it.
	EXPECT_EQ(Score(126), 855);   // a manual's reference is its own 255
	ASSERT_EQ(log.events.size(), 1u);
	EXPECT_EQ(ReplayEvent_Id(log.events[0]), 126);
	EXPECT_EQ(ReplayEvent_Quality(log.events[0]), 255u);
}

struct MarkerCase
{
	int nTrick;
	bool bStreetLeague;
	int32_t nPoints;
	uint32_t nQuality;
};

// Adds only the parameter interface, since TrickScoring already derives from ::testing::Test;
// TestWithParam would bring in that base a second time.
class TrickScoringMarker : public TrickScoring, public ::testing::WithParamInterface<MarkerCase>
{
};

TEST_P(TrickScoringMarker, GradesAgainstItsReference)
{
	g_slsScoring.bEnabled = GetParam().bStreetLeague;
	EXPECT_EQ(Score(GetParam().nTrick), GetParam().nPoints);
	ASSERT_EQ(log.events.size(), 1u);
	EXPECT_EQ(ReplayEvent_Quality(log.events[0]), GetParam().nQuality);
	ASSERT_EQ(g_nTrickBufferSize, 1);
	// A trick is stored as twice its id and a grind as twice its kind plus one, so the lowest bit
	// tells them apart in the shared buffer.
	EXPECT_EQ(g_pCurrentTrickBuffer[0].nCode, uint32_t(GetParam().nTrick) * 2);
}

// The 50-point markers keep their exact points: quality 19 of 650 would be worth only 48. Id 358
// has a reference of 0, which street league raises to 600; quality 1 is then worth 600 / 255 =
// 2.35, cut to 2.
INSTANTIATE_TEST_SUITE_P(Markers, TrickScoringMarker, ::testing::Values(
	MarkerCase{43, false, 50, 255},
	MarkerCase{43, true, 50, 19},     // 50 x 255 / 650
	MarkerCase{16, false, 50, 255},
	MarkerCase{17, true, 50, 20},
	MarkerCase{358, false, 0, 0},     // a reference of 0 grades nothing
	MarkerCase{359, false, 0, 0},
	MarkerCase{358, true, 2, 1}));

TEST_F(TrickScoring, IdsOutsideTheTableAreIgnored)
{
	// Ids 358 and 359 are accepted in the marker cases, so 360 is the first one past the end.
	g_game.AddTrick(360);
	g_game.AddTrick(-1);
	g_game.AddTrick(1000);
	EXPECT_TRUE(log.events.empty());
	EXPECT_TRUE(log.texts.empty());
	EXPECT_EQ(g_nTrickBufferSize, 0);
	EXPECT_EQ(g_nCurrentTrickScore, 0);
}

TEST_F(TrickScoring, SlowMotionScoresNothingButRecords)
{
	g_bTrickWasSlowMo = true;
	EXPECT_EQ(Score(0), 0);
	EXPECT_EQ(Score(43), 0);
	ASSERT_EQ(log.events.size(), 2u);
	EXPECT_EQ(ReplayEvent_Quality(log.events[0]), 0u);
	EXPECT_EQ(g_nTrickBufferSize, 2);
	// The slow trick still enters the recent tricks, so a repeat would count a quarter.
	EXPECT_EQ(Tricks_GetRecentMultiplier(0), 0.25f);
}

TEST_F(TrickScoring, GoofyRidersSeeTheMirroredName)
{
	g_bIsGoofy = true;
	g_game.AddTrick(0);
	g_game.AddTrick(4);
	ASSERT_EQ(log.texts.size(), 2u);
	EXPECT_EQ(log.texts[0], L"Heelflip");
	EXPECT_EQ(log.texts[1], L"Kickflip");
	ASSERT_EQ(g_landedTrickLog.nPending, 2);
	EXPECT_EQ(g_landedTrickLog.aPending[0].nNameId, 896);
}

TEST_F(TrickScoring, TheBufferHolds128)
{
	// The remainder keeps the ids inside the table. Replay events are not held back by the full
	// buffer, so 130 arrive for 128 entries.
	for (int i = 0; i < 130; ++i)
		g_game.AddTrick(i % 100);
	EXPECT_EQ(g_nTrickBufferSize, 128);
	EXPECT_EQ(log.events.size(), 130u);
}

struct GrindEndCase
{
	int32_t nKind;
	int32_t nSteps;
	int32_t nMinimum;
	bool bStreetLeague;
	bool bScored;
	bool bNamed;
	uint32_t nQuality;
};

class GrindEnd : public TrickScoring, public ::testing::WithParamInterface<GrindEndCase>
{
};

TEST_P(GrindEnd, ScoresOnlyALongEnoughGrind)
{
	const GrindEndCase& c = GetParam();
	g_slsScoring.bEnabled = c.bStreetLeague;
	g_nCurrentTrickScore = 70;
	g_grindState.eGrind = c.nKind;
	g_grindState.nSteps = c.nSteps;
	g_grindState.nBaseScore = 100;
	g_grindState.fPoints = 40.5f;
	g_game.CheckForGrindFinished(c.nMinimum);
	EXPECT_EQ(g_grindState.eGrind, 0);
	// 140 is the base of 100 plus 40.5 cut to 40; the 70 is replaced, not added to. Without a
	// score the 70 stays.
	EXPECT_EQ(g_nCurrentTrickScore, c.bScored ? 140 : 70);
	EXPECT_EQ(g_nTrickBufferSize, c.bScored ? 1 : 0);
	EXPECT_EQ(log.texts.size(), c.bNamed ? 1u : 0u);
	ASSERT_EQ(log.events.size(), c.bScored ? 1u : 0u);
	if (c.bScored)
	{
		EXPECT_EQ(g_pCurrentTrickBuffer[0].nCode, uint32_t(c.nKind * 2 + 1));
		EXPECT_EQ(ReplayEvent_Kind(log.events[0]), k_nReplayEventGrind);
		EXPECT_EQ(ReplayEvent_Id(log.events[0]), c.nKind);
		EXPECT_EQ(ReplayEvent_Quality(log.events[0]), c.nQuality);
	}
}

// The minimum is inclusive: 3 steps of 4 score nothing, 4 do. The name is shown at 4 and 16 steps
// but not at 17, though the points still count. For street league, 40.5 x 256 / 200 = 51.8 is cut
// to 51.
INSTANTIATE_TEST_SUITE_P(Grinds, GrindEnd, ::testing::Values(
	GrindEndCase{5, 3, 4, false, false, false, 0},
	GrindEndCase{5, 4, 4, false, true, true, 241},     // 40.5 x 256 / 43
	GrindEndCase{5, 16, 4, false, true, true, 241},
	GrindEndCase{5, 17, 4, false, true, false, 241},
	GrindEndCase{5, 15, 16, false, false, false, 0},
	GrindEndCase{3, 20, 4, true, true, false, 51},     // street league: unit 200
	GrindEndCase{0, 20, 4, false, false, false, 0}));  // kind 0 has no unit

TEST_F(TrickScoring, AGrindsNameIsShownInEnglish)
{
	g_grindState.eGrind = 1;
	g_grindState.nSteps = 8;
	g_game.CheckForGrindFinished(4);
	ASSERT_EQ(log.texts.size(), 1u);
	EXPECT_EQ(log.texts[0], L"50-50");
}
}   // namespace
