/*
 * Feeds points to Tricks_AddPathPoint and checks the global path it fills: when recording begins,
 * how the ring of points wraps, and what enters the short key list.
 */
#include "board/TrickPath.h"

#include <gtest/gtest.h>

namespace
{

class TrickPathPoints : public ::testing::Test
{
protected:
	// The path is a global, so points left by one test would otherwise count in the next.
	void SetUp() override { g_trickPath = TrickPath(); }
};

TEST_F(TrickPathPoints, NothingIsRecordedUntilALineStarts)
{
	Tricks_AddPathPoint(VL::Vec3(1.0f, 0.0f, 0.0f), TrickPath::eNodeOrdinary);
	Tricks_AddPathPoint(VL::Vec3(2.0f, 0.0f, 0.0f), TrickPath::eNodeTrickClose);
	EXPECT_EQ(g_trickPath.nCount, 0);
	EXPECT_EQ(g_trickPath.nState, 0);

	Tricks_AddPathPoint(VL::Vec3(3.0f, 0.0f, 0.0f), TrickPath::eNodeLineStart);
	// This point lies exactly where the line started and adds nothing, so the count stays at 1.
	Tricks_AddPathPoint(VL::Vec3(3.0f, 0.0f, 0.0f), TrickPath::eNodeOrdinary);
	EXPECT_EQ(g_trickPath.nCount, 1);
	EXPECT_EQ(g_trickPath.nState, 1);
	EXPECT_EQ(g_trickPath.nKeyCount, 1);
	EXPECT_EQ(g_trickPath.keyPoints[0].eType, TrickPath::eNodeLineStart);
	EXPECT_EQ(g_trickPath.nNext, 1);
}

TEST_F(TrickPathPoints, TheRingWrapsAndTheKeyListKeepsFive)
{
	Tricks_AddPathPoint(VL::Vec3(0.0f, 0.0f, 0.0f), TrickPath::eNodeLineStart);
	for (int i = 1; i <= 40; ++i)
		Tricks_AddPathPoint(VL::Vec3(float(i), 0.0f, 0.0f), TrickPath::eNodeOrdinary);
	EXPECT_EQ(g_trickPath.nCount, TrickPath::k_nPoints);
	EXPECT_EQ(g_trickPath.nLast, 40 % TrickPath::k_nPoints);
	EXPECT_EQ(g_trickPath.nNext, 41 % TrickPath::k_nPoints);
	// Only one line start was added, so the other three keys came from ordinary points.
	EXPECT_EQ(g_trickPath.nKeyCount, 4);

	Tricks_AddPathPoint(VL::Vec3(50.0f, 0.0f, 0.0f), TrickPath::eNodeTrickClose);
	EXPECT_EQ(g_trickPath.nKeyCount, 5);
	EXPECT_EQ(g_trickPath.nState, 2);
}

}
