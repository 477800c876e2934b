/*
 * Checks that TrickState_Reset returns the trick globals to the values they have at program start.
 * Dirty moves them away from those values, the reset runs, and ExpectStartValues compares them one
 * by one. The same comparison is made on an untouched process, which ties the reset to the real
 * initial values and not to a second list. A global added to the reset needs a line in both
 * helpers, since a check without a dirty value would pass even if the reset skipped it.
 */
#include "board/RecentTricks.h"
#include "board/TrickState.h"

#include <gtest/gtest.h>

namespace
{
// The state a run leaves behind: something in every record the reset owns.
void Dirty()
{
	g_grindState.eGrind = 5;
	// This flag and bNoseManual start out true, so the value that differs from the start is false.
	g_grindState.bAsApproached = false;
	g_wallRideState = {12, 3, 40};
	g_manualState.nManualSteps = 20;
	g_manualState.nThreshold = 16;
	g_manualState.bNoseManual = false;
	g_nCurrentTrickScore = 350;
	g_pCurrentTrickBuffer[0].nCode = 8;
	g_nTrickBufferSize = 3;
	g_eTrickStartFromGrind = 5;
	g_nInAirStuntCounter = 40;
	s_nTrickTime = 60;
	g_fCurrentTrickStartHeight = 3.0f;
	g_fCurrentTrickMaxHeight = 4.0f;
	g_fLastTrickHeightDiff = 1.0f;
	g_fLastTrickMaxHeight = 2.0f;
	g_nWheelsOrTailOnGroundTime = 7;
	g_nWheelsOffTailOnGroundTime = 8;
	g_nSupressOllieTime = 60;
	g_transformTrickLaunchPos.v3Translation = VL::Vec3(1.0f, 2.0f, 3.0f);
	g_bRewindIsExitingCancelTricksUntilWeAreSafelyOnGround = true;
	g_trickDetectorStatics.bFirst = true;
	// The start value of both matrices is the identity, so zero is a value that only a real reset
	// can turn back.
	g_trickDetectorStatics.m33Last.SetZero();
	g_trickDetectorStatics.m33LastCam.SetZero();
	g_trickDetectorStatics.v3FirstVelocity = VL::Vec3(0.0f, 0.0f, 20.0f);
	g_trickDetectorStatics.nFailTime = 4;
	g_trickDetectorStatics.bFlickOccuredLast = true;
	g_eTrickStart = 2;
	g_bTrickStartBoardReversed = true;
	g_bLandingPending = true;
	g_nInAirTime = 9;
	g_flipTrickTracker.fFlipAngle = 6.0f;
	g_flipTrickTracker.bRidingBackward = true;
	g_nDroppingIn = 30;
	g_v3DroppingInAngle = VL::Vec3(0.0f, 0.5f, 0.5f);
	TrickBufferElement element;
	element.nCode = 8;
	Tricks_AddTrickToRecentBuffer(element);
}

// Every value the reset owns is at its program-start value.
void ExpectStartValues()
{
	EXPECT_EQ(g_grindState.eGrind, 0);
	EXPECT_TRUE(g_grindState.bAsApproached);
	EXPECT_EQ(g_wallRideState.nWallSteps, 0);
	EXPECT_EQ(g_wallRideState.nWallOffSteps, 0);
	EXPECT_EQ(g_wallRideState.nWallQuality, 0);
	EXPECT_EQ(g_manualState.nManualSteps, 0);
	// The largest int32_t, not 0: a reset that merely zeroed the record would fail here.
	EXPECT_EQ(g_manualState.nThreshold, 2147483647);
	EXPECT_EQ(g_manualState.fManualFraction, 0.0f);
	EXPECT_TRUE(g_manualState.bNoseManual);
	EXPECT_EQ(g_nCurrentTrickScore, 0);
	EXPECT_EQ(g_nTrickBufferSize, 0);
	EXPECT_EQ(g_eTrickStartFromGrind, 0);
	EXPECT_EQ(g_nInAirStuntCounter, 0);
	EXPECT_EQ(s_nTrickTime, 0);
	EXPECT_EQ(g_fCurrentTrickStartHeight, 0.0f);
	EXPECT_EQ(g_fCurrentTrickMaxHeight, 0.0f);
	EXPECT_EQ(g_fLastTrickHeightDiff, 0.0f);
	EXPECT_EQ(g_fLastTrickMaxHeight, 0.0f);
	EXPECT_EQ(g_nWheelsOrTailOnGroundTime, 0);
	EXPECT_EQ(g_nWheelsOffTailOnGroundTime, 0);
	EXPECT_EQ(g_nSupressOllieTime, 0);
	EXPECT_EQ(g_transformTrickLaunchPos, VL::k_mFrameIdentity);
	EXPECT_FALSE(g_bRewindIsExitingCancelTricksUntilWeAreSafelyOnGround);
	EXPECT_FALSE(g_trickDetectorStatics.bFirst);
	EXPECT_EQ(g_trickDetectorStatics.m33Last, VL::k_m33Identity);
	EXPECT_EQ(g_trickDetectorStatics.m33LastCam, VL::k_m33Identity);
	EXPECT_EQ(g_trickDetectorStatics.v3FirstVelocity, VL::Vec3(0.0f, 0.0f, 0.0f));
	EXPECT_EQ(g_trickDetectorStatics.nFailTime, 0);
	EXPECT_FALSE(g_trickDetectorStatics.bFlickOccuredLast);
	EXPECT_EQ(g_eTrickStart, 0);
	EXPECT_FALSE(g_bTrickStartBoardReversed);
	EXPECT_FALSE(g_bLandingPending);
	EXPECT_EQ(g_nInAirTime, 0);
	EXPECT_EQ(g_flipTrickTracker.fFlipAngle, 0.0f);
	EXPECT_FALSE(g_flipTrickTracker.bRidingBackward);
	EXPECT_EQ(g_nDroppingIn, 0);
	EXPECT_EQ(g_v3DroppingInAngle, VL::Vec3(0.0f, 0.0f, 0.0f));
	// An empty entry has code 720 and multiplier 1, so clearing the buffer to zeros would not do.
	// The loop covers the whole buffer, including the entry Dirty added.
	for (const RecentTrickEntry& entry : g_pRecentTrickBuffer)
	{
		EXPECT_EQ(entry.nCode, 720u);
		EXPECT_EQ(entry.fMultiplier, 1.0f);
	}
}

// ctest runs each case in a process of its own: this one sees the program-start values.
TEST(TrickState, StartsWithNoTrickComboOrFlow)
{
	ExpectStartValues();
	// The flow and street-league records are checked here and not in ExpectStartValues because the
	// reset leaves them as they are.
	EXPECT_EQ(g_trickFlow.fMultiplier, 0.0f);
	EXPECT_EQ(g_trickFlow.bActive, 0);
	EXPECT_EQ(g_trickFlow.nFlowScore, 0);
	EXPECT_EQ(g_slsScoring.bEnabled, 0);
	EXPECT_EQ(g_slsScoring.nLines, 0);
}

TEST(TrickState, ResetPutsTheRunBackToTheStartValues)
{
	Dirty();
	// Set outside Dirty because these values must survive the reset.
	g_trickFlow.bActive = 1;
	g_trickFlow.nFlowScore = 900;
	g_slsScoring.nLines = 2;
	TrickState_Reset();
	ExpectStartValues();
	// A flow run is paid out by its owner and street-league lines belong to the run's score.
	EXPECT_EQ(g_trickFlow.bActive, 1);
	EXPECT_EQ(g_trickFlow.nFlowScore, 900);
	EXPECT_EQ(g_slsScoring.nLines, 2);
	// Since the reset does not touch these two, they are put back by hand so that a later test in
	// the same process does not inherit them.
	g_trickFlow = TrickFlow();
	g_slsScoring = StreetLeagueScoring();
}
}   // namespace
