#include "board/RecentTricks.h"

#include <gtest/gtest.h>

namespace
{
TrickBufferElement Element(uint32_t nCode)
{
	TrickBufferElement element;
	element.nCode = nCode;
	return element;
}

// Ages until the code has left the buffer; the steps it took.
int32_t StepsUntilGone(uint32_t nCode)
{
	int32_t nSteps = 0;
	while (Tricks_GetRecentMultiplier(nCode) != 1.0f && nSteps < 10000)
	{
		Tricks_AgeRecentBuffer();
		++nSteps;
	}
	return nSteps;
}

class RecentTricks : public ::testing::Test
{
protected:
	void SetUp() override { Tricks_ClearRecentBuffer(); }
	void TearDown() override { Tricks_ClearRecentBuffer(); }
};

TEST_F(RecentTricks, EveryEntryStartsAndClearsEmpty)
{
	g_pRecentTrickBuffer[3] = {8, 12.0f, 0.25f, 2};
	Tricks_ClearRecentBuffer();
	for (const RecentTrickEntry& entry : g_pRecentTrickBuffer)
	{
		EXPECT_EQ(entry.nCode, 720u);
		EXPECT_EQ(entry.fTimer, 0.0f);
		EXPECT_EQ(entry.fMultiplier, 1.0f);
		EXPECT_EQ(entry.nFamily, 0);
	}
	EXPECT_EQ(Tricks_GetRecentMultiplier(0), 1.0f);
}

TEST_F(RecentTricks, RepeatsScoreAQuarterEachUntilThirtySecondsPass)
{
	const uint32_t nKickflip = 0 * 2;
	EXPECT_EQ(Tricks_GetRecentMultiplier(nKickflip), 1.0f);
	Tricks_AddTrickToRecentBuffer(Element(nKickflip));
	EXPECT_EQ(Tricks_GetRecentMultiplier(nKickflip), 0.25f);
	for (int32_t i = 0; i < 1000; ++i)
		Tricks_AgeRecentBuffer();
	Tricks_AddTrickToRecentBuffer(Element(nKickflip));   // renews the 30 s
	EXPECT_EQ(Tricks_GetRecentMultiplier(nKickflip), 0.0625f);
	EXPECT_EQ(Tricks_GetRecentMultiplier(nKickflip + 2), 1.0f);
	const int32_t nSteps = StepsUntilGone(nKickflip);
	EXPECT_GE(nSteps, 1874);   // 30 s of 0.016 s steps
	EXPECT_LE(nSteps, 1876);
	Tricks_AddTrickToRecentBuffer(Element(nKickflip));
	EXPECT_EQ(Tricks_GetRecentMultiplier(nKickflip), 0.25f);
}

TEST_F(RecentTricks, TheSeventeenthCodeReplacesTheEntryNearestExpiry)
{
	for (uint32_t nCode = 0; nCode < 16; ++nCode)
	{
		Tricks_AddTrickToRecentBuffer(Element(nCode * 2));
		Tricks_AgeRecentBuffer();
	}
	// The first entry has aged most, but one further on is nearer its end still.
	g_pRecentTrickBuffer[7].fTimer = 2.0f;
	g_pRecentTrickBuffer[11].fTimer = 2.0f;
	Tricks_AddTrickToRecentBuffer(Element(100 * 2));
	EXPECT_EQ(g_pRecentTrickBuffer[7].nCode, 200u);
	EXPECT_EQ(g_pRecentTrickBuffer[7].fTimer, 30.0f);
	EXPECT_EQ(g_pRecentTrickBuffer[7].fMultiplier, 0.25f);
	for (uint32_t i = 0; i < 16; ++i)
		if (i != 7)
		{
			EXPECT_EQ(g_pRecentTrickBuffer[i].nCode, i * 2);
		}
	// Of the two equal timers the first went; the other goes next.
	Tricks_AddTrickToRecentBuffer(Element(101 * 2));
	EXPECT_EQ(g_pRecentTrickBuffer[11].nCode, 202u);
	EXPECT_EQ(g_pRecentTrickBuffer[0].nCode, 0u);
}

TEST_F(RecentTricks, AnEmptiedEntryIsTakenBeforeTheOldest)
{
	for (uint32_t nCode = 0; nCode < 16; ++nCode)
		Tricks_AddTrickToRecentBuffer(Element(nCode * 2));
	g_pRecentTrickBuffer[9].nCode = 55;        // the grind table's empty mark
	g_pRecentTrickBuffer[2].fTimer = 1.0f;
	Tricks_AddTrickToRecentBuffer(Element(7));
	EXPECT_EQ(g_pRecentTrickBuffer[9].nCode, 7u);
	EXPECT_EQ(g_pRecentTrickBuffer[2].nCode, 4u);
}

struct FamilyCase
{
	uint32_t nCode;
	int32_t nFamily;
};

class RecentTrickFamily : public RecentTricks, public ::testing::WithParamInterface<FamilyCase>
{
};

TEST_P(RecentTrickFamily, IsKeptForGrindsOnly)
{
	Tricks_AddTrickToRecentBuffer(Element(GetParam().nCode));
	EXPECT_EQ(g_pRecentTrickBuffer[0].nCode, GetParam().nCode);
	EXPECT_EQ(g_pRecentTrickBuffer[0].nFamily, GetParam().nFamily);
}

INSTANTIATE_TEST_SUITE_P(Codes, RecentTrickFamily, ::testing::Values(
	FamilyCase{1 * 2 + 1, 3},     // 50-50
	FamilyCase{5 * 2 + 1, 1},     // tail slide
	FamilyCase{26 * 2 + 1, 7},
	FamilyCase{0 * 2 + 1, 0},     // no grind
	FamilyCase{5 * 2, 0},         // trick 5
	FamilyCase{30 * 2 + 1, 0}));  // outside the grind table

TEST_F(RecentTricks, AgeingPassesOverEmptyEntries)
{
	Tricks_AddTrickToRecentBuffer(Element(2));
	g_pRecentTrickBuffer[1] = {55, 5.0f, 1.0f, 0};
	g_pRecentTrickBuffer[2] = {720, 5.0f, 1.0f, 0};
	g_pRecentTrickBuffer[3] = {21, 0.016f, 0.25f, 6};
	Tricks_AgeRecentBuffer();
	EXPECT_FLOAT_EQ(g_pRecentTrickBuffer[0].fTimer, 30.0f - 0.016f);
	EXPECT_EQ(g_pRecentTrickBuffer[1].fTimer, 5.0f);
	EXPECT_EQ(g_pRecentTrickBuffer[2].fTimer, 5.0f);
	EXPECT_EQ(g_pRecentTrickBuffer[3].nCode, 720u);   // at 0 it empties
}
}   // namespace

namespace
{
class TrickPathCloseness : public ::testing::Test
{
protected:
	void SetUp() override { g_trickPath = TrickPath(); }
	void TearDown() override { g_trickPath = TrickPath(); }

	static void Add(float x, float z, TrickPath::NodeType eType)
	{
		Tricks_AddPathPoint(VL::Vec3(x, 0.0f, z), eType);
	}
	static bool Close(float x, float y, float z) { return Tricks_IsPointCloseToPath(g_trickPath, VL::Vec3(x, y, z)); }
};

TEST_F(TrickPathCloseness, NeedsTwoPoints)
{
	EXPECT_FALSE(Close(0, 0, 0));
	Add(0, 0, TrickPath::eNodeLineStart);
	EXPECT_FALSE(Close(0, 0, 0));
	EXPECT_FALSE(Tricks_IsCloseToPath(0.0f));   // no board body
}

TEST_F(TrickPathCloseness, AClosedLineCountsEverySegmentWithinEightUnits)
{
	Add(0, 0, TrickPath::eNodeLineStart);
	Add(100, 0, TrickPath::eNodeOrdinary);
	Add(200, 0, TrickPath::eNodeTrickClose);
	ASSERT_EQ(g_trickPath.nState, 2);
	EXPECT_TRUE(Close(50, 5, 0));
	EXPECT_TRUE(Close(150, 0, 7.9f));
	EXPECT_FALSE(Close(150, 0, 8.0f));
	EXPECT_TRUE(Close(-5, 6, 0));            // beyond an end: the distance to the end point
	EXPECT_FALSE(Close(-8, 0, 0));
	EXPECT_TRUE(Close(207.9f, 0, 0));
}

TEST_F(TrickPathCloseness, TheRunningLineSkipsItsOwnApproachButNotEarlierLines)
{
	Add(0, 0, TrickPath::eNodeLineStart);
	Add(100, 0, TrickPath::eNodeOrdinary);
	Add(200, 0, TrickPath::eNodeTrickClose);
	Add(0, 300, TrickPath::eNodeLineStart);
	Add(100, 300, TrickPath::eNodeOrdinary);
	ASSERT_EQ(g_trickPath.nState, 1);
	EXPECT_FALSE(Close(0, 0, 300));          // where the current line started
	EXPECT_FALSE(Close(50, 0, 305));
	EXPECT_TRUE(Close(50, 0, 5));            // the earlier line
	EXPECT_TRUE(Close(150, 0, -5));
	EXPECT_FALSE(Close(100, 0, 150));        // the jump from a closing point to the next start

	// Once the line's first trick closes, its approach counts too.
	Add(200, 300, TrickPath::eNodeTrickClose);
	EXPECT_TRUE(Close(50, 0, 305));
	EXPECT_TRUE(Close(0, 0, 300));
}

TEST_F(TrickPathCloseness, AfterTheRingWrapsTheLinesNewestPointsAreStillItsOwn)
{
	Add(-1000, 0, TrickPath::eNodeLineStart);
	for (int i = 1; i < 29; ++i)
		Add(-1000.0f + i, 500, TrickPath::eNodeOrdinary);
	Add(-1000, 600, TrickPath::eNodeTrickClose);
	Add(0, 0, TrickPath::eNodeLineStart);      // index 30
	for (int i = 1; i <= 4; ++i)
		Add(100.0f * i, 0, TrickPath::eNodeOrdinary);   // 31, then 0 to 2
	ASSERT_EQ(g_trickPath.nNext, 3);
	ASSERT_EQ(g_trickPath.nCount, 32);
	EXPECT_FALSE(Close(250, 0, 5));          // points 0 and 1 of the running line
	EXPECT_FALSE(Close(50, 0, 5));
	// A line start at the ring's first point begins a line of its own.
	g_trickPath.points[0].eType = TrickPath::eNodeLineStart;
	EXPECT_TRUE(Close(250, 0, 5));
}
}   // namespace
