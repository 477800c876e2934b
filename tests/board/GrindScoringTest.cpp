#include "board/GrindScoring.h"

#include <gtest/gtest.h>

#include "board/RecentTricks.h"
#include "board/TrickTables.h"

namespace
{

// A 50-50 (kind 1: 100 points, unit 12) ridden at 15 units/s: a step covers 0.25 units.
constexpr int32_t k_nFiftyFifty = 1;
constexpr float k_fStep = 15.0f * 0.016666668f;

struct RateCase
{
	float fDistance;
	float fFactor;
	int32_t nRate;
};

class GrindStepRate : public ::testing::TestWithParam<RateCase> {};

TEST_P(GrindStepRate, FallsWithDistanceAndRepeats)
{
	EXPECT_EQ(Grind_StepRate(k_nFiftyFifty, GetParam().fDistance, GetParam().fFactor), GetParam().nRate);
}

INSTANTIATE_TEST_SUITE_P(FiftyFifty, GrindStepRate, ::testing::Values(
	RateCase{0.25f, 1.0f, 25},      // 100 / 0.5 = 200, an eighth of it
	RateCase{9.0f, 1.0f, 8},        // 100 / 1.5
	RateCase{24.0f, 1.0f, 6},       // 100 / 4.5 is below the floor of 50
	RateCase{0.25f, 0.25f, 6},      // a repeat within the recent window
	RateCase{0.25f, 0.0f, 2},       // never below 2
	RateCase{0.25f, 3.0f, 25}));    // a factor outside 0..1 counts as 1

TEST(GrindStepRate, HandGrindsPayATenthOnceTheyHaveRun4Units)
{
	ASSERT_EQ(Grind_GetTableScore(23, false), 50);
	EXPECT_EQ(Grind_StepRate(23, 3.0f, 1.0f), 12);   // 50 / 0.5
	EXPECT_EQ(Grind_StepRate(22, 9.0f, 1.0f), 33);   // 400 / 1.5: no tenth for other kinds
	EXPECT_EQ(Grind_StepRate(23, 9.0f, 1.0f), 2);    // the floor of 50 times 0.1 is below 2
	EXPECT_EQ(Grind_StepRate(26, 104.0f, 1.0f), 2);
}

TEST(GrindPoints, KeepStepsOfAUnitOver256)
{
	const int32_t nUnit = Grind_GetUnit(k_nFiftyFifty);
	ASSERT_EQ(nUnit, 12);
	float fPoints = Grind_AddPoints(0.0f, 25, k_fStep, nUnit);
	EXPECT_FLOAT_EQ(fPoints, 6.234375f);
	// On a coping surface only half the distance counts.
	EXPECT_FLOAT_EQ(Grind_AddPoints(0.0f, 25, 15.0f * 0.008333334f, nUnit), 3.09375f);
	EXPECT_FLOAT_EQ(Grind_AddPoints(fPoints, 25, 0.0f, 0), fPoints) << "a kind without a unit earns nothing";
}

TEST(GrindPoints, SixteenStepsOfAFiftyFifty)
{
	float fPoints = 0.0f;
	float fCoping = 0.0f;
	float fDistance = 0.0f;
	for (int i = 0; i < 16; ++i)
	{
		fDistance += k_fStep;
		const int32_t nRate = Grind_StepRate(k_nFiftyFifty, fDistance, 1.0f);
		fPoints = Grind_AddPoints(fPoints, nRate, k_fStep, 12);
		fCoping = Grind_AddPoints(fCoping, nRate, 15.0f * 0.008333334f, 12);
	}
	EXPECT_FLOAT_EQ(fPoints, 99.75f);
	EXPECT_FLOAT_EQ(fCoping, 49.5f);
}

class GrindRepeat : public ::testing::Test
{
protected:
	void SetUp() override { Tricks_ClearRecentBuffer(); }
	void TearDown() override { Tricks_ClearRecentBuffer(); }
	static void Land(uint32_t nCode)
	{
		TrickBufferElement element;
		element.nCode = nCode;
		Tricks_AddTrickToRecentBuffer(element);
	}
};

TEST_F(GrindRepeat, QuartersARepeatAndHalvesPerGrindOfTheFamily)
{
	EXPECT_FLOAT_EQ(Grind_RepeatFactor(k_nFiftyFifty, false), 1.0f);
	EXPECT_FLOAT_EQ(Grind_RepeatFactor(k_nFiftyFifty, true), 0.5f);
	Land(k_nFiftyFifty * 2 + 1);
	EXPECT_FLOAT_EQ(Grind_RepeatFactor(k_nFiftyFifty, false), 0.25f);
	// A trick with the same number is no grind.
	Land(k_nFiftyFifty * 2);
	EXPECT_FLOAT_EQ(Grind_RepeatFactor(k_nFiftyFifty, false), 0.25f);

	// Kinds 9, 10 and 11 are one family, 13 another.
	ASSERT_EQ(Grind_GetFamily(9), Grind_GetFamily(10));
	ASSERT_EQ(Grind_GetFamily(9), Grind_GetFamily(11));
	ASSERT_NE(Grind_GetFamily(9), Grind_GetFamily(13));
	Land(13 * 2 + 1);
	EXPECT_FLOAT_EQ(Grind_RepeatFactor(9, false), 1.0f);
	Land(10 * 2 + 1);
	EXPECT_FLOAT_EQ(Grind_RepeatFactor(9, false), 0.5f);
	Land(11 * 2 + 1);
	EXPECT_FLOAT_EQ(Grind_RepeatFactor(9, false), 0.25f);
	EXPECT_FLOAT_EQ(Grind_RepeatFactor(9, true), 0.125f);
}

}   // namespace
