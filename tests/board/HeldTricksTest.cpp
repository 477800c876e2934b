/*
 * Drives the manual and wall ride detectors one step at a time with made-up wheel and speed
 * inputs, and checks when a trick registers, what it earns and when it is recorded. The detectors
 * keep their progress in globals shared with the combo score and the trick buffer, so a result
 * depends on the whole sequence of steps before it. The fixture therefore resets that state around
 * each test, and tests that loop over cases call SetUp again for each one.
 */
#include "board/HeldTricks.h"

#include "board/ComboState.h"
#include "board/RecentTricks.h"
#include "board/TrickTables.h"

#include <gtest/gtest.h>

namespace
{
class HeldTricks : public ::testing::Test
{
protected:
	void SetUp() override
	{
		TrickState_Reset();
		g_eTrickStart = 0;
		g_slsScoring = StreetLeagueScoring();
		g_trickFlow = TrickFlow();
		g_comboStatics = ComboStatics();
	}
	// Resets once more so that no trick state leaks into tests outside this fixture.
	void TearDown() override { SetUp(); }

	// Rolling on one truck: two wheels down by the mask, no contact, moving.
	static ManualStepInput OnOneTruck(uint32_t nMask = 0x3, bool bFacingForward = true)
	{
		ManualStepInput in;
		in.nWheelsOnGround = 2;
		in.nWhichWheelsOnGround = nMask;
		in.fSpeedSquared = 4.0f;
		in.bFacingForward = bFacingForward;
		in.bBoardDown = true;
		return in;
	}
	static ManualStepInput Off(int32_t nWheels)
	{
		ManualStepInput in;
		in.nWheelsOnGround = nWheels;
		// Three wheels give mask 0x7, so the board is down but no longer on one truck. One wheel
		// gives 0x1, and none means airborne.
		in.nWhichWheelsOnGround = nWheels == 0 ? 0 : (nWheels == 1 ? 0x1 : 0x7);
		in.fSpeedSquared = 4.0f;
		in.bBoardDown = nWheels > 0;
		return in;
	}
	// Steps until the manual registers; the step it did, or -1.
	static int32_t StepsToRegister(int32_t nLimit)
	{
		for (int32_t i = 1; i <= nLimit; ++i)
		{
			// A step that registers returns the trick number, and other steps return a negative
			// one, so the count includes the registering step itself.
			if (Manual_Step(OnOneTruck()).nRegistered >= 0)
				return i;
		}
		return -1;
	}
};
}   // namespace

TEST_F(HeldTricks, ManualRegistersAtItsThreshold)
{
	// The opening threshold of 32 steps is halved by street league scoring and halved again inside
	// a combo: 32, 16, 16 and 8.
	struct Case { const char* szName; bool bInCombo; bool bStreetLeague; int32_t nStep; };
	for (const Case& c : {Case{"opening", false, false, 32}, Case{"opening street league", false, true, 16},
			 Case{"in a combo", true, false, 16}, Case{"in a combo street league", true, true, 8}})
	{
		SetUp();
		g_slsScoring.bEnabled = c.bStreetLeague;
		g_eTrickStart = c.bInCombo ? 1 : 0;
		EXPECT_EQ(StepsToRegister(40), c.nStep) << c.szName;
		EXPECT_EQ(g_manualState.eManualPhase, 1) << c.szName;
		EXPECT_EQ(s_nTrickTime, 1) << c.szName;
	}
}

TEST_F(HeldTricks, ManualWithoutThresholdNeverRegisters)
{
	// A manual under way before the detector chose a threshold: the start value holds.
	g_manualState.nManualSteps = 5;
	// Steps already above zero keep the detector from treating this as a new manual, which is when
	// it would pick a threshold.
	for (int i = 0; i < 100; ++i)
		EXPECT_LT(Manual_Step(OnOneTruck()).nRegistered, 0);
	EXPECT_EQ(g_manualState.nThreshold, k_nManualThresholdNone);
}

TEST_F(HeldTricks, ManualNameBySideAndCamera)
{
	// Swapping the truck or turning the camera side swaps the name between 126 and 127, and doing
	// both brings it back: 0xc facing forward and 0x3 facing away both give 127.
	struct Case { uint32_t nMask; bool bFacingForward; int32_t nTrick; };
	for (const Case& c : {Case{0xc, true, 127}, Case{0xc, false, 126}, Case{0x3, true, 126}, Case{0x3, false, 127}})
	{
		SetUp();
		int32_t nRegistered = -1;
		for (int i = 0; i < 32 && nRegistered < 0; ++i)
			nRegistered = Manual_Step(OnOneTruck(c.nMask, c.bFacingForward)).nRegistered;
		EXPECT_EQ(nRegistered, c.nTrick) << c.nMask << " " << c.bFacingForward;
	}
}

TEST_F(HeldTricks, ManualEarnsTheHarmonicSeriesWithItsFractionCarried)
{
	ASSERT_EQ(StepsToRegister(32), 32);
	// Step k of the manual earns 50 / k, and the registering step 32 earns nothing. Steps 33 to 40
	// add up to about 11.002, so 11 whole points are counted and the rest stays in the fraction.
	// Dropping the fraction at each step would give only 8.
	float fExpected = 0.0f;
	for (int k = 33; k <= 40; ++k)
	{
		Manual_Step(OnOneTruck());
		fExpected += 50.0f / float(k);
	}
	EXPECT_EQ(g_manualState.nManualPoints, 11);
	EXPECT_EQ(g_nCurrentTrickScore, 11 * (Trick_GetScore(126) / 255));
	EXPECT_EQ(g_trickFlow.nComboScore, g_nCurrentTrickScore);
	EXPECT_NEAR(float(g_manualState.nManualPoints) + g_manualState.fManualFraction, fExpected, 1e-4f);
}

TEST_F(HeldTricks, ManualPointsStopAtTheCap)
{
	// From 3 points below the cap, 500 more steps would earn well over 100 points, so ending
	// exactly on 300 or 1000 shows that the total is clamped.
	for (bool bStreetLeague : {false, true})
	{
		SetUp();
		g_slsScoring.bEnabled = bStreetLeague;
		ASSERT_GT(StepsToRegister(40), 0);
		// Lift the steps far along the series so that the cap comes within a few hundred steps.
		g_manualState.nManualPoints = Manual_MaximumPoints() - 3;
		for (int i = 0; i < 500; ++i)
			Manual_Step(OnOneTruck());
		EXPECT_EQ(g_manualState.nManualPoints, bStreetLeague ? 300 : 1000);
	}
}

TEST_F(HeldTricks, ManualSurvivesFourOffStepsAndIsRecordedOnTheFifth)
{
	for (int32_t nWheels : {1, 3})
	{
		SetUp();
		ASSERT_EQ(StepsToRegister(32), 32);
		for (int i = 0; i < 8; ++i)
			Manual_Step(OnOneTruck());
		// Off steps are forgiven up to four in a row. They earn nothing either, since the quality
		// recorded below is still the 11 from the eight ridden steps.
		for (int i = 0; i < 4; ++i)
			EXPECT_LT(Manual_Step(Off(nWheels)).nRecorded, 0) << nWheels;
		EXPECT_GT(g_manualState.nManualSteps, 0);
		const ManualStepResult result = Manual_Step(Off(nWheels));
		EXPECT_EQ(result.nRecorded, 126) << nWheels;
		EXPECT_EQ(result.nQuality, 11);
		ASSERT_EQ(g_nTrickBufferSize, 1);
		// A trick's code is twice its number, here 126 * 2.
		EXPECT_EQ(g_pCurrentTrickBuffer[0].nCode, 252u);
		// Down on the ground with no trick under way: nothing of the manual is left.
		EXPECT_EQ(g_manualState.nManualsInCombo, 0);
		EXPECT_EQ(g_manualState.nThreshold, k_nManualThresholdNone);
	}
}

TEST_F(HeldTricks, LongManualRecordsTheLowByteOfItsPoints)
{
	// The recorded quality is a single byte and wraps: 256 becomes 0, 300 becomes 44 and 1000
	// becomes 232. The result's nPoints is worked out from the full total, so the score loses
	// nothing.
	struct Case { bool bStreetLeague; int32_t nPoints; uint8_t nQuality; };
	for (const Case& c : {Case{true, 255, 255}, Case{true, 256, 0}, Case{true, 300, 44}, Case{false, 1000, 232}})
	{
		SetUp();
		g_slsScoring.bEnabled = c.bStreetLeague;
		ASSERT_GT(StepsToRegister(32), 0) << c.nPoints;
		g_manualState.nManualPoints = c.nPoints;
		ManualStepResult result;
		for (int i = 0; i < 5; ++i)
			result = Manual_Step(Off(0));
		EXPECT_EQ(result.nRecorded, 126) << c.nPoints;
		EXPECT_EQ(result.nQuality, c.nQuality) << c.nPoints;
		EXPECT_EQ(result.nPoints, c.nPoints * (Trick_GetScore(126) / 255)) << c.nPoints;
		EXPECT_EQ(g_manualState.nManualPoints, 0) << c.nPoints;
		EXPECT_EQ(g_pCurrentTrickBuffer[0].nCode, 252u) << c.nPoints;
	}
}

TEST_F(HeldTricks, ManualLostInTheAirDuringACombo)
{
	// An attempt lost before it registered is kept alive only in a combo, shown by a trick time of
	// 17 (16 is not enough) or a filled trick buffer. It then stands at 16 steps, the in-combo
	// threshold, although only five were ridden. With three wheels down it is dropped even in a
	// combo.
	struct Case { const char* szName; int32_t nTrickTime; int32_t nBuffer; int32_t nWheelsOff; int32_t ePhase; int32_t nManualSteps; };
	const Case cases[] = {
		{"combo by trick time", 17, 0, 0, 1, 16},
		{"combo by buffer", 0, 1, 1, 1, 16},
		{"no combo", 16, 0, 0, 0, 0},
		{"three wheels still down", 20, 1, 3, 0, 0},
	};
	for (const Case& c : cases)
	{
		SetUp();
		g_eTrickStart = 1;
		for (int i = 0; i < 5; ++i)
			Manual_Step(OnOneTruck());
		// Set after the ridden steps so that they cannot alter the values under test.
		s_nTrickTime = c.nTrickTime;
		g_nTrickBufferSize = c.nBuffer;
		for (int i = 0; i < 5; ++i)
			Manual_Step(Off(c.nWheelsOff));
		EXPECT_EQ(g_manualState.eManualPhase, c.ePhase) << c.szName;
		EXPECT_EQ(g_manualState.nManualSteps, c.nManualSteps) << c.szName;
	}
}

TEST_F(HeldTricks, ResultCorrection)
{
	// A manual running holds the combo.
	ASSERT_EQ(StepsToRegister(32), 32);
	// While a manual runs, both a landing (1) and a failure (-1) are held back as 0, because the
	// combo is still open.
	EXPECT_EQ(Manual_CorrectResult(1, true, false), 0);
	EXPECT_EQ(Manual_CorrectResult(-1, true, false), 0);

	// A registered manual that ended on the ground lands it.
	for (int i = 0; i < 5; ++i)
		Manual_Step(Off(1));
	EXPECT_EQ(Manual_CorrectResult(0, true, false), 1);
	EXPECT_EQ(Manual_CorrectResult(0, true, true), 0) << "grinding";

	// An attempt lost before it registered, inside a combo, lands the combo.
	SetUp();
	// Three steps are well short of the in-combo threshold of 16, so nothing registers here. The
	// appended trick is what there is to land.
	g_eTrickStart = 1;
	Combo_AppendTrick(0, VL::Vec3());
	s_nTrickTime = 5;
	for (int i = 0; i < 3; ++i)
		Manual_Step(OnOneTruck());
	for (int i = 0; i < 5; ++i)
		Manual_Step(Off(3));
	EXPECT_EQ(g_manualState.nManualSteps, 0);
	EXPECT_EQ(Manual_CorrectResult(0, true, false), 1);

	// No manual: the result stands.
	SetUp();
	EXPECT_EQ(Manual_CorrectResult(-1, false, false), -1);
	EXPECT_EQ(Manual_CorrectResult(1, true, false), 1);
}

TEST_F(HeldTricks, WallRideCountsFromItsTenthStep)
{
	// The first nine steps give neither a name nor points. The tenth starts the quality at 5, and
	// each quality point is worth 2, hence the score of 10.
	for (int i = 0; i < 9; ++i)
		EXPECT_FALSE(WallRide_Step(true, 4.0f).bShowName);
	EXPECT_EQ(g_nCurrentTrickScore, 0);
	EXPECT_TRUE(WallRide_Step(true, 4.0f).bShowName);
	EXPECT_EQ(g_wallRideState.nWallQuality, 5);
	EXPECT_EQ(g_nCurrentTrickScore, 10);
	// A speed value of 0.25 adds no quality while 0.3 adds one, so the two calls together move it
	// from 5 to 6.
	WallRide_Step(true, 0.25f);   // not moving along the wall
	WallRide_Step(true, 0.3f);
	EXPECT_EQ(g_wallRideState.nWallQuality, 6);
	EXPECT_EQ(g_nCurrentTrickScore, 12);
	EXPECT_EQ(g_trickFlow.nComboScore, 12);
}

TEST_F(HeldTricks, WallRideQualityStopsAt250)
{
	// Unclamped, 400 steps would reach 5 + 390 = 395. The score stops along with the quality, at
	// 500.
	for (int i = 0; i < 400; ++i)
		WallRide_Step(true, 4.0f);
	EXPECT_EQ(g_wallRideState.nWallQuality, 250);
	EXPECT_EQ(g_nCurrentTrickScore, 10 + 245 * 2);
}

TEST_F(HeldTricks, WallRideEndsOnTheEleventhStepOff)
{
	// Twelve steps give quality 5 on the tenth, then 6 and 7.
	for (int i = 0; i < 12; ++i)
		WallRide_Step(true, 4.0f);
	for (int i = 0; i < 10; ++i)
		EXPECT_FALSE(WallRide_Step(false, 0.0f).bRecorded) << i;
	const WallRideStepResult result = WallRide_Step(false, 0.0f);
	EXPECT_TRUE(result.bRecorded);
	EXPECT_EQ(result.nQuality, 7);
	EXPECT_EQ(g_wallRideState.nWallSteps, 0);
	EXPECT_EQ(g_wallRideState.nWallOffSteps, 10);
	// The ride was cleared when it was recorded, so staying off the wall must not record it twice.
	EXPECT_FALSE(WallRide_Step(false, 0.0f).bRecorded);
	// A short ride gives nothing.
	for (int i = 0; i < 9; ++i)
		WallRide_Step(true, 4.0f);
	for (int i = 0; i < 20; ++i)
		EXPECT_FALSE(WallRide_Step(false, 0.0f).bRecorded);
}
