/*
 * Pins the scoring rules for lines of tricks with small hand-made inputs: which line scores are
 * kept and how they are rated, how a combo is walked for transfers, how a walked line raises the
 * flow multiplier, and how closely a trick matches a ghost's. The walk's result is the input of
 * the flow rule, though the flow tests fill it in by hand so that the two can fail separately. The
 * distance value likewise feeds the match value.
 */
#include "board/ComboRules.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
TrickBufferElement Trick(int32_t nTrick)
{
	TrickBufferElement e;
	// The lowest bit of a code tells tricks from grinds: tricks are even and grinds odd. Trick 0
	// has code 0, so a zero code is a real trick, while grind 2 has code 5.
	e.nCode = uint32_t(nTrick) * 2;
	return e;
}

TrickBufferElement Grind(int32_t nKind, float x)
{
	TrickBufferElement e;
	e.nCode = uint32_t(nKind) * 2 + 1;
	e.v3Position = VL::Vec3(x, 0.0f, 0.0f);
	return e;
}
}   // namespace

TEST(StreetLeague, KeepsTheFourBestLinesAndRatesThem)
{
	StreetLeagueScoring scoring;
	int32_t nTotal = 0;
	// The lines arrive out of order, so 100 has to move down as better ones come in. The 50 finds
	// four better lines and is dropped.
	for (int32_t nLine : {100, 400, 300, 200, 50})
		nTotal = StreetLeague_AddLine(scoring, nLine);
	EXPECT_EQ(scoring.nLines, 4);
	EXPECT_EQ(scoring.pnLineScores[0], 400);
	EXPECT_EQ(scoring.pnLineScores[1], 300);
	EXPECT_EQ(scoring.pnLineScores[2], 200);
	EXPECT_EQ(scoring.pnLineScores[3], 100);
	// The total adds the ratings of the kept lines, not their scores: 14906 here, of which the
	// line of 100 gives 2253.
	EXPECT_EQ(nTotal, 5060 + 4261 + 3332 + 2253);
}

TEST(StreetLeague, OneLineIsRatedAlone)
{
	StreetLeagueScoring scoring;
	EXPECT_EQ(StreetLeague_AddLine(scoring, 100), 2253);
	EXPECT_EQ(scoring.nLines, 1);
	EXPECT_NEAR(StreetLeague_LineRating(100), 2.25f, 0.01f);
}

TEST(ComboWalk, CountsTransfersBetweenDistantGrindsWithATrickBetween)
{
	struct Case
	{
		const char* szName;
		std::vector<TrickBufferElement> entries;
		int32_t nTransfers;
		bool bGrind;
		bool bTrick;
	};
	// The distances of 19 and 30 lie on either side of the transfer limit without fixing it
	// exactly. Hand grinds, kinds 23 and 24 here, count as tricks, and bTrick stays false as soon
	// as the line has a real grind.
	const Case cases[] = {
		{"grind, trick, far grind", {Grind(1, 0.0f), Trick(0), Grind(2, 30.0f)}, 1, true, false},
		{"grind, trick, near grind", {Grind(1, 0.0f), Trick(0), Grind(2, 19.0f)}, 0, true, false},
		{"grind, far grind without a trick", {Grind(1, 0.0f), Grind(2, 30.0f)}, 0, true, false},
		{"an ollie marker is no trick", {Grind(1, 0.0f), Trick(16), Grind(2, 30.0f)}, 0, true, false},
		{"a hand grind counts as the trick", {Grind(1, 0.0f), Grind(24, 10.0f), Grind(2, 40.0f)}, 1, true, false},
		{"tricks only", {Trick(0), Trick(8)}, 0, false, true},
		{"a hand grind alone is no grind", {Grind(23, 0.0f)}, 0, false, true},
	};
	for (const Case& c : cases)
	{
		const ComboWalk walk = Combo_Walk(c.entries.data(), int32_t(c.entries.size()));
		EXPECT_EQ(walk.nTransfers, c.nTransfers) << c.szName;
		EXPECT_EQ(walk.bGrind, c.bGrind) << c.szName;
		EXPECT_EQ(walk.bTrick, c.bTrick) << c.szName;
	}
}

struct LineStateCase
{
	const char* szName;
	int32_t nStateBefore;
	float fTimerBefore;
	int32_t nTransfers;
	bool bGrind;
	bool bTrick;
	float fMultiplierGain;
	int32_t nStateAfter;
	float fTimerAfter;
};

class FlowLineState : public ::testing::TestWithParam<LineStateCase> {};

TEST_P(FlowLineState, RaisesTheMultiplierByTheLine)
{
	const LineStateCase& c = GetParam();
	TrickFlow flow;
	flow.fMultiplier = 1.0f;
	flow.nLineState = c.nStateBefore;
	flow.fStateTimer = c.fTimerBefore;
	ComboWalk walk;
	walk.nTransfers = c.nTransfers;
	walk.bGrind = c.bGrind;
	walk.bTrick = c.bTrick;
	TrickFlow_ApplyLine(flow, walk);
	// The multiplier starts at 1, so what lies above it is the gain from this one line.
	EXPECT_FLOAT_EQ(flow.fMultiplier - 1.0f, c.fMultiplierGain);
	EXPECT_EQ(flow.nLineState, c.nStateAfter);
	EXPECT_FLOAT_EQ(flow.fStateTimer, c.fTimerAfter);
}

// State 1 follows a line of tricks and state 2 a line with a grind. Changing between them earns 1,
// and so does a grind line once the timer has run out; each transfer adds 1 more, so one transfer
// after tricks gives 2. At 0.5 a grind line is still fresh and earns nothing, at 0.6 it is
// renewed. The timer goes back to 0 when a grind line counts, and tricks leave it alone.
INSTANTIATE_TEST_SUITE_P(Lines, FlowLineState, ::testing::Values(
	LineStateCase{"transfer from none", 0, 0.3f, 1, true, false, 1.0f, 2, 0.0f},
	LineStateCase{"transfer after tricks", 1, 0.3f, 1, true, false, 2.0f, 2, 0.0f},
	LineStateCase{"transfer while fresh", 2, 0.4f, 1, true, false, 0.0f, 2, 0.4f},
	LineStateCase{"transfer when renewed", 2, 0.6f, 1, true, false, 2.0f, 2, 0.0f},
	LineStateCase{"two transfers from none", 0, 0.0f, 2, true, false, 2.0f, 2, 0.0f},
	LineStateCase{"grinds from none", 0, 0.3f, 0, true, false, 0.0f, 2, 0.0f},
	LineStateCase{"grinds after tricks", 1, 0.3f, 0, true, false, 1.0f, 2, 0.0f},
	LineStateCase{"grinds while fresh", 2, 0.5f, 0, true, false, 0.0f, 2, 0.5f},
	LineStateCase{"tricks from none", 0, 0.3f, 0, false, true, 0.0f, 1, 0.3f},
	LineStateCase{"tricks again", 1, 0.3f, 0, false, true, 0.0f, 1, 0.3f},
	LineStateCase{"tricks after grinds", 2, 0.3f, 0, false, true, 1.0f, 1, 0.3f},
	LineStateCase{"nothing of either", 2, 0.3f, 0, false, false, 0.0f, 2, 0.3f}),
	[](const ::testing::TestParamInfo<LineStateCase>& info) {
		std::string s = info.param.szName;
		// Test names may hold just letters, digits and underscores, so spaces and commas are
		// replaced. The cast keeps a negative char out of isalnum.
		for (char& ch : s)
			ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
		return s;
	});

TEST(FollowTheLeader, MatchFallsWithDistance)
{
	struct Case { float fDistance; float fMatch; };
	// The match is 4 divided by the distance, held at 1 up to 4 and cut to 0 beyond 40. At 10 the
	// squared distance is 100 and the match 4 / 10 = 0.4; at 41 the quotient would still be about
	// 0.098.
	for (const Case& c : {Case{0.0f, 1.0f}, Case{4.0f, 1.0f}, Case{10.0f, 0.4f}, Case{40.0f, 0.1f}, Case{41.0f, 0.0f}})
	{
		const float fValue = FollowTheLeader_DistanceValue(VL::Vec3(), VL::Vec3(0.0f, 0.0f, c.fDistance), VL::Vec3(),
			false, false, 0.0f);
		EXPECT_NEAR(FollowTheLeader_MatchValue(fValue), c.fMatch, 1e-5f) << c.fDistance;
	}
}

TEST(FollowTheLeader, ATrickInsideTheMatchDistanceIsAFullMatch)
{
	for (float fAway : {3.0f, 6.0f})
	{
		const float fValue = FollowTheLeader_DistanceValue(VL::Vec3(), VL::Vec3(fAway, 0.0f, 0.0f), VL::Vec3(), false,
			false, 6.0f);
		const float fMatch = FollowTheLeader_MatchValue(fValue);
		// Taking the match distance off can leave a value of zero or less, from which a root or a
		// division must not yield NaN or infinity.
		EXPECT_TRUE(std::isfinite(fMatch)) << fAway;
		EXPECT_FLOAT_EQ(fMatch, 1.0f) << fAway;
	}
}

TEST(FollowTheLeader, DistanceValueByKind)
{
	const VL::Vec3 v3Entry(0.0f, 0.0f, 0.0f);
	const VL::Vec3 v3Ghost(3.0f, 2.0f, 4.0f);
	// Travel along x takes 70 % of the x offset off.
	const VL::Vec3 v3Travel(5.0f, 0.0f, 0.0f);
	const float fX = 3.0f * 0.3f;
	// The value is a squared distance: 0.81 + 4 + 16 = 20.81 here. The next two take 1 off for the
	// match distance, giving 19.81, and 15.81 once the height's 4 is left out.
	EXPECT_NEAR(FollowTheLeader_DistanceValue(v3Entry, v3Ghost, v3Travel, true, false, 0.0f), fX * fX + 4.0f + 16.0f, 1e-4f);
	EXPECT_NEAR(FollowTheLeader_DistanceValue(v3Entry, v3Ghost, v3Travel, false, false, 1.0f), fX * fX + 16.0f + 4.0f - 1.0f, 1e-4f);
	// A listed trick ignores height.
	EXPECT_NEAR(FollowTheLeader_DistanceValue(v3Entry, v3Ghost, v3Travel, false, true, 1.0f), fX * fX + 16.0f - 1.0f, 1e-4f);
	// No travel: the whole offset.
	EXPECT_NEAR(FollowTheLeader_DistanceValue(v3Entry, v3Ghost, VL::Vec3(), true, false, 0.0f), 29.0f, 1e-4f);
}
