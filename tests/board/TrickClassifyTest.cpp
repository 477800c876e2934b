/*
 * Checks how measured board turns become a trick id, and which ids a start adds to the combo. Each
 * row of the first table pairs the turns with the circumstances of the take-off and the id
 * Trick_Classify must return, and many rows sit just on one side of a threshold. The band offset
 * some rows take from Trick_GetSpinBandOffset is itself tested further down. The last table feeds
 * Trick_GetRecordedIds, which puts marker ids ahead of the trick. The tests set no shared state,
 * so a row can be added or moved without touching the others.
 */
#include "board/TrickClassify.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct ClassifyCase
{
	// Only labels the case in failure output through PrintTo; the classifier is not given it.
	const char* szName;
	TrickTurns turns;
	TrickReading reading;
	int32_t nTrick;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ClassifyCase; without it a failing row would be printed as raw bytes.
void PrintTo(const ClassifyCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

// Turns with an upright spin axis.
TrickTurns Turns(float fImpossible, float fFlip, float fSpin, float fBody = 0.0f, float fSpinAxisY = 1.0f)
{
	TrickTurns turns;
	turns.fImpossible = fImpossible;
	turns.fFlip = fFlip;
	turns.fSpin = fSpin;
	turns.fBody = fBody;
	turns.fSpinAxisY = fSpinAxisY;
	return turns;
}

// The defaults describe a plain start: -0.05 is what Trick_GetSpinBandOffset gives when no slide
// is involved. Arguments are positional, so a row that changes fTravelDot has to repeat the ones
// before it.
TrickReading Reading(float fOffset = -0.05f, int32_t eStart = 1, bool bReversed = false, float fTravelDot = 1.0f,
	bool bSpinCam = false)
{
	TrickReading reading;
	reading.fSpinOffset = fOffset;
	reading.eTrickStart = eStart;
	reading.bStartBoardReversed = bReversed;
	reading.fTravelDot = fTravelDot;
	reading.bSpinCamButton = bSpinCam;
	return reading;
}

class TrickClassify : public ::testing::TestWithParam<ClassifyCase>
{
};

TEST_P(TrickClassify, GivesTheTrickOfTheMeasuredTurns)
{
	EXPECT_EQ(Trick_Classify(GetParam().turns, GetParam().reading), GetParam().nTrick);
}

// For kind 3 this is 0.075 against the usual -0.05. A spin of 0.26 therefore counts as id 8 from a
// plain start but gives 16 with this offset, while 0.38 is enough to count again.
const float o = Trick_GetSpinBandOffset(3, 0, 0);

INSTANTIATE_TEST_SUITE_P(Rotations, TrickClassify, ::testing::Values(
	ClassifyCase{"impossible 0.65 is none", Turns(0.65f, 0, 0), Reading(), 16},
	ClassifyCase{"impossible 0.66", Turns(0.66f, 0, 0), Reading(), 18},
	ClassifyCase{"impossible 1.8", Turns(1.8f, 0, 0), Reading(), 18},
	ClassifyCase{"impossible 1.81 is double", Turns(1.81f, 0, 0), Reading(), 52},
	ClassifyCase{"impossible backwards", Turns(-0.7f, 0, 0), Reading(), 18},
	ClassifyCase{"impossible with a flip is not one", Turns(0.9f, 0.1f, 0), Reading(), 16},
	ClassifyCase{"flip -1", Turns(0, -1.0f, 0), Reading(), 0},
	ClassifyCase{"flip +1", Turns(0, 1.0f, 0), Reading(), 4},
	ClassifyCase{"flip -2", Turns(0, -2.0f, 0), Reading(), 1},
	ClassifyCase{"flip +3", Turns(0, 3.0f, 0), Reading(), 6},
	ClassifyCase{"flip -4.2", Turns(0, -4.2f, 0), Reading(), 3},
	ClassifyCase{"flip 0.7 is none", Turns(0, 0.7f, 0), Reading(), 16},
	ClassifyCase{"spin 0.26", Turns(0, 0, 0.26f), Reading(), 8},
	ClassifyCase{"spin 0.26 from a board slide", Turns(0, 0, 0.26f), Reading(o), 16},
	ClassifyCase{"spin 0.38 from a board slide", Turns(0, 0, 0.38f), Reading(o), 8},
	ClassifyCase{"spin -0.5", Turns(0, 0, -0.5f), Reading(), 9},
	ClassifyCase{"spin 1 flip 0.5", Turns(0, 0.5f, 1.0f), Reading(), 10},
	ClassifyCase{"spin 1 flip 0.51", Turns(0, 0.51f, 1.0f), Reading(), 28},
	ClassifyCase{"spin 1 flip -1.0 stays no flip", Turns(0, -1.0f, 1.0f), Reading(), 10},
	ClassifyCase{"spin 1 flip -1.01", Turns(0, -1.01f, 1.0f), Reading(), 34},
	ClassifyCase{"spin -1 flip 1.0 stays no flip", Turns(0, 1.0f, -1.0f), Reading(), 11},
	ClassifyCase{"spin -0.5 flip -1", Turns(0, -1.0f, -0.5f), Reading(), 19},
	// A single half turn narrows the no-flip band by 0.2 on both sides, worked out in double
	// precision: the float nearest 0.3 lies above 0.5 - 0.2, so it already flips.
	ClassifyCase{"spin 0.5 flip 0.29 no flip", Turns(0, 0.29f, 0.5f), Reading(), 8},
	ClassifyCase{"spin 0.5 flip 0.3", Turns(0, 0.3f, 0.5f), Reading(), 25},
	ClassifyCase{"spin 0.5 flip -0.79 no flip", Turns(0, -0.79f, 0.5f), Reading(), 8},
	ClassifyCase{"spin 0.5 flip -0.8", Turns(0, -0.8f, 0.5f), Reading(), 31},
	ClassifyCase{"spin -0.5 flip 0.79 no flip", Turns(0, 0.79f, -0.5f), Reading(), 9},
	ClassifyCase{"spin -0.5 flip 0.8", Turns(0, 0.8f, -0.5f), Reading(), 37},
	ClassifyCase{"spin -0.5 flip -0.29 no flip", Turns(0, -0.29f, -0.5f), Reading(), 9},
	ClassifyCase{"spin -0.5 flip -0.3", Turns(0, -0.3f, -0.5f), Reading(), 19},
	ClassifyCase{"spin 2 flip -4.1", Turns(0, -4.1f, 2.0f), Reading(), 82},
	ClassifyCase{"shove-it, body with it", Turns(0, 0, 0.5f, -0.5f), Reading(), 12},
	ClassifyCase{"shove-it, body against it", Turns(0, 0, 0.5f, 0.5f), Reading(), 8},
	ClassifyCase{"shove-it, little body", Turns(0, 0, 0.5f, -0.29f), Reading(), 8},
	ClassifyCase{"flip shove-it, body with", Turns(0, -1.0f, -0.5f, -0.5f), Reading(), 138},
	ClassifyCase{"flip shove-it, body against", Turns(0, -1.0f, -0.5f, 0.5f), Reading(), 134},
	ClassifyCase{"360 shove-it, body half", Turns(0, 0, 1.0f, -0.5f), Reading(), 128},
	ClassifyCase{"360 shove-it, body full", Turns(0, 0, 1.0f, -1.0f), Reading(), 14},
	ClassifyCase{"flips alone take no body", Turns(0, -1.0f, 0, -1.0f), Reading(), 0},
	ClassifyCase{"vertical", Turns(0.5f, -1.2f, 0.2f), Reading(), 96},
	ClassifyCase{"vertical other way", Turns(0.5f, 1.2f, 0.2f), Reading(), 99},
	ClassifyCase{"vertical two half turns", Turns(0.5f, -1.4f, 1.0f), Reading(), 102},
	ClassifyCase{"vertical two half turns, 1.6", Turns(0.5f, -1.6f, 1.0f), Reading(), 103},
	ClassifyCase{"spin axis on its side follows the flip", Turns(0, 1.2f, -0.5f, 0, 0.38f), Reading(), 25},
	ClassifyCase{"spin axis on its side, flip back", Turns(0, -1.2f, 0.5f, 0, 0.38f), Reading(), 19},
	ClassifyCase{"spin axis upright enough", Turns(0, 1.2f, -0.5f, 0, 0.383f), Reading(), 37},
	ClassifyCase{"reversed start flips the flip", Turns(0, 1.0f, 0), Reading(-0.05f, 1, true), 0},
	ClassifyCase{"reversed start flips the impossible", Turns(-0.5f, 1.2f, 0.2f), Reading(-0.05f, 1, true), 96},
	ClassifyCase{"nollie negates the spin", Turns(0, -1.0f, 0.5f), Reading(-0.05f, 2), 19},
	ClassifyCase{"nollie negates the impossible", Turns(-0.5f, -1.2f, -0.2f), Reading(-0.05f, 2), 96},
	ClassifyCase{"nollie shove-it keeps its side", Turns(0, 0, 0.5f), Reading(-0.05f, 2), 8},
	ClassifyCase{"travel reversed: board and rider", Turns(0, 0, 0.5f), Reading(-0.05f, 1, false, -0.2f), 12},
	ClassifyCase{"travel reversed, other side", Turns(0, 0, -1.0f), Reading(-0.05f, 1, false, -0.2f), 15},
	ClassifyCase{"travel reversed with the spin camera", Turns(0, 0, 0.5f), Reading(-0.05f, 1, false, -0.2f, true), 8},
	ClassifyCase{"travel at -0.1 is not reversed", Turns(0, 0, 0.5f), Reading(-0.05f, 1, false, -0.1f), 8}));

// A slide kind (3, 5 or 6) widens the band as the first argument, or as the third while the second
// is 4.
TEST(TrickSpinBandOffset, IsWiderForSlides)
{
	for (int32_t nKind : {3, 5, 6})
	{
		EXPECT_FLOAT_EQ(Trick_GetSpinBandOffset(nKind, 0, 0), 0.075f);
		EXPECT_FLOAT_EQ(Trick_GetSpinBandOffset(0, 4, nKind), 0.075f);
		// With 3 as the second argument the third has no effect, so the same slide kind leaves the
		// narrow offset.
		EXPECT_FLOAT_EQ(Trick_GetSpinBandOffset(0, 3, nKind), -0.05f);
	}
	// These kinds go in both places at once, with the second argument at 4 where a slide would
	// count, so neither path may take them for one.
	for (int32_t nKind : {0, 1, 4, 7})
		EXPECT_FLOAT_EQ(Trick_GetSpinBandOffset(nKind, 4, nKind), -0.05f);
}

struct RecordCase
{
	int32_t eStart;
	int32_t nTrick;
	bool bBackward;
	bool bBufferEmpty;
	bool bMidAir;
	std::vector<int32_t> recorded;
};

class TrickRecording : public ::testing::TestWithParam<RecordCase>
{
};

TEST_P(TrickRecording, PutsTheStartMarkersFirst)
{
	const RecordCase& c = GetParam();
	int32_t pnIds[k_nMaxRecordedIds] = {};
	// The call takes bMidAir before bBufferEmpty, the reverse of the struct's order; both are
	// bool, so a swap would still compile. Only the first nCount slots are compared, since an
	// untouched slot holds 0, which is also a real trick id.
	const int32_t nCount = Trick_GetRecordedIds(c.nTrick, c.eStart, c.bBackward, c.bMidAir, c.bBufferEmpty, pnIds);
	EXPECT_EQ(std::vector<int32_t>(pnIds, pnIds + nCount), c.recorded);
}

// With id 16, start 1 records 16, start 2 records 17, and the other starts or mid-air record
// nothing. A trick after start 2 or 3 gets its marker first, as in {17, 0} and {43, 0}. Riding
// backward changes the marker to 358 for start 1 and 359 for start 2, but only while the buffer is
// empty; start 3 keeps 43.
INSTANTIATE_TEST_SUITE_P(Starts, TrickRecording, ::testing::Values(
	RecordCase{1, 16, false, true, false, {16}},
	RecordCase{2, 16, false, true, false, {17}},
	RecordCase{2, 16, true, false, false, {16}},
	RecordCase{2, 16, true, true, false, {359, 16}},
	RecordCase{3, 16, false, true, false, {}},
	RecordCase{4, 16, false, true, false, {}},
	RecordCase{0, 16, false, true, false, {}},
	RecordCase{1, 16, false, true, true, {}},
	RecordCase{2, 16, false, true, true, {}},
	RecordCase{2, 0, false, true, false, {17, 0}},
	RecordCase{3, 0, false, true, false, {43, 0}},
	RecordCase{3, 0, true, true, false, {43, 0}},
	RecordCase{1, 0, true, true, false, {358, 0}},
	RecordCase{2, 0, true, true, false, {359, 0}},
	RecordCase{1, 0, true, true, true, {0}},
	RecordCase{1, 0, true, false, false, {0}},
	RecordCase{4, 8, false, true, false, {8}}));
}   // namespace
