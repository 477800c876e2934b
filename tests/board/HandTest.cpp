/*
 * Feeds points beside and over the board to a hand holding stale values, and checks the rim point
 * and grip axes it takes, the side flag, and the reset of its held frame and spin.
 */
#include "board/Hand.h"

#include <gtest/gtest.h>

namespace
{

struct GrabCase
{
	float x;
	float z;
	VL::Vec3 v3Point;
	VL::Vec3 v3X;
	VL::Vec3 v3Z;
};

void PrintTo(const GrabCase& c, std::ostream* pStream)
{
	*pStream << "(" << c.x << ", " << c.z << ")";
}

class GrabBoard : public ::testing::TestWithParam<GrabCase>
{
};

void ExpectNear(const VL::Vec3& actual, const VL::Vec3& expected)
{
	EXPECT_NEAR(actual.x, expected.x, 1e-5f);
	EXPECT_NEAR(actual.y, expected.y, 1e-5f);
	EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

TEST_P(GrabBoard, TakesTheNearestPointOfTheRim)
{
	const GrabCase& c = GetParam();
	Hand hand;
	// Bits 1 and 2 are set beforehand to show that a grab changes only bit 0, which follows the
	// second argument: 0x6 becomes 0x7, then 0x6 again.
	hand.nFlags = 0x6;
	hand.mFrameHeld.v3Translation = VL::Vec3(5.0f, 5.0f, 5.0f);
	hand.v3Spin = VL::Vec3(1.0f, 2.0f, 3.0f);
	hand.GrabBoard(VL::Vec3(c.x, 7.0f, c.z), true);
	ExpectNear(hand.v3GrabPoint, c.v3Point);
	ExpectNear(hand.m33Grab[0], c.v3X);
	ExpectNear(hand.m33Grab[1], VL::Vec3(0.0f, -1.0f, 0.0f));
	ExpectNear(hand.m33Grab[2], c.v3Z);
	EXPECT_EQ(hand.nFlags, 0x7u);
	EXPECT_TRUE(hand.bOtherSide);
	EXPECT_EQ(hand.mFrameHeld, VL::k_mFrameIdentity);
	EXPECT_EQ(hand.v3Spin, VL::Vec3());
	hand.GrabBoard(VL::Vec3(c.x, 0.0f, c.z), false);
	EXPECT_EQ(hand.nFlags, 0x6u);
	EXPECT_FALSE(hand.bOtherSide);
}

// The expected rim has straight sides at x = ±1.1 and round ends of radius 1.1 about z = ±3. For
// (0.3, -3.4) the offset from (0, -3) is (0.3, -0.4), of length 0.5, which scales to (0.66, -0.88)
// and so z = -3.88. At (0, 3), the centre of an end, no direction stands out and +x is taken.
INSTANTIATE_TEST_SUITE_P(Rim, GrabBoard,
	::testing::Values(GrabCase{0.0f, 3.5f, {0.0f, 0.4f, 4.1f}, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f}},
		GrabCase{0.2f, 0.0f, {1.1f, 0.4f, 0.0f}, {0.0f, 0.0f, -1.0f}, {-1.0f, 0.0f, 0.0f}},
		GrabCase{-0.5f, 1.0f, {-1.1f, 0.4f, 1.0f}, {0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f}},
		GrabCase{0.0f, 3.0f, {1.1f, 0.4f, 3.0f}, {0.0f, 0.0f, -1.0f}, {-1.0f, 0.0f, 0.0f}},
		GrabCase{0.3f, -3.4f, {0.66f, 0.4f, -3.88f}, {-0.8f, 0.0f, -0.6f}, {-0.6f, 0.0f, 0.8f}}));

}
