/*
 * Builds replay poses and checks them against the engine's own angle reader and against recorded
 * units. The angle cases turn three angles into a matrix and read them back, so both sides must
 * agree on axis order. The frame case then takes that rotation as its expected value, and the unit
 * cases cover the cut of a float to 16 bits.
 */
#include "game/replay/ReplayPose.h"

#include "game/replay/Replay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

struct AnglesCase
{
	float fA, fB, fC;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// AnglesCase; without it a failing case prints as raw bytes.
void PrintTo(const AnglesCase& c, std::ostream* pOut)
{
	*pOut << c.fA << ", " << c.fB << ", " << c.fC;
}

class ReplayPoseAngles : public ::testing::TestWithParam<AnglesCase>
{
};

// The engine reads the same three angles back from the rotation the pose builds.
TEST_P(ReplayPoseAngles, AreTheEngineAnglesOfTheirRotation)
{
	const AnglesCase& c = GetParam();
	const VL::Mat33 m33 = ReplayPose_Rotation(c.fA, c.fB, c.fC);
	for (int r = 0; r < 3; ++r)
		EXPECT_NEAR(m33[r].Length(), 1.0f, 1e-5f);
	EXPECT_NEAR(m33[0].Dot(m33[1]), 0.0f, 1e-5f);
	// This is the determinant: +1 rules out a mirrored basis, which the length and right-angle
	// checks would let through.
	EXPECT_NEAR(m33[0].Cross(m33[1]).Dot(m33[2]), 1.0f, 1e-5f);
	VL::EulerAngles angles;
	angles.Initialise(m33);
	EXPECT_NEAR(angles.x, c.fA, 1e-4f);
	EXPECT_NEAR(angles.y, c.fB, 1e-4f);
	EXPECT_NEAR(angles.z, c.fC, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReplayPoseAngles,
	::testing::Values(AnglesCase{0.0f, 0.0f, 0.0f}, AnglesCase{0.3f, 0.0f, 0.0f}, AnglesCase{0.0f, 1.2f, 0.0f},
		AnglesCase{0.0f, 0.0f, -2.5f}, AnglesCase{-1.1f, 2.9f, 0.7f}, AnglesCase{1.4f, -3.0f, -3.1f}));

TEST(ReplayPose, ReadsRecordedAnglesAsUnsignedTurns)
{
	ReplayFrame frame{};
	frame.anAngles[0] = 8192;       // an eighth of a turn
	frame.anAngles[1] = -16384;     // three quarters
	frame.anAngles[2] = 0;
	frame.v3Position[0] = 1.0f;
	frame.v3Position[1] = -2.0f;
	frame.v3Position[2] = 3.5f;
	const VL::MFrame pose = ReplayPose_Get(frame);
	// 8192 / 65536 of 2π is 0.785398; -16384 read as unsigned is 49152, and 49152 / 65536 of 2π is
	// 4.712389.
	const VL::Mat33 m33Expected = ReplayPose_Rotation(0.78539816f, 4.71238898f, 0.0f);
	for (int r = 0; r < 3; ++r)
	{
		EXPECT_NEAR(pose.m33Rotation[r].x, m33Expected[r].x, 1e-5f);
		EXPECT_NEAR(pose.m33Rotation[r].y, m33Expected[r].y, 1e-5f);
		EXPECT_NEAR(pose.m33Rotation[r].z, m33Expected[r].z, 1e-5f);
	}
	EXPECT_EQ(pose.v3Translation.x, 1.0f);
	EXPECT_EQ(pose.v3Translation.y, -2.0f);
	EXPECT_EQ(pose.v3Translation.z, 3.5f);
}

struct UnitsCase
{
	float fUnits;
	int16_t nStored;
};

void PrintTo(const UnitsCase& c, std::ostream* pOut)
{
	*pOut << c.fUnits;
}

class ReplayPoseUnits : public ::testing::TestWithParam<UnitsCase>
{
};

// The fraction is cut toward zero before the wrap: 32767.9 gives 32767, 32768 gives -32768, and
// 65541 - 65536 gives 5. NaN and infinity need a defined 0, because C++ leaves their conversion to
// an integer undefined.
TEST_P(ReplayPoseUnits, TruncateAndWrapIntoSixteenBits)
{
	EXPECT_EQ(ReplayPose_WrapUnits(GetParam().fUnits), GetParam().nStored);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReplayPoseUnits,
	::testing::Values(UnitsCase{-32767.03f, -32767}, UnitsCase{32767.9f, 32767}, UnitsCase{32768.0f, -32768},
		UnitsCase{-32768.5f, -32768}, UnitsCase{65541.0f, 5}, UnitsCase{-0.9f, 0},
		UnitsCase{std::numeric_limits<float>::quiet_NaN(), 0}, UnitsCase{std::numeric_limits<float>::infinity(), 0}));

} // namespace
