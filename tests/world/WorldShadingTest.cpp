#include <gtest/gtest.h>

#include "world/World.h"

namespace
{

struct BrightnessCase
{
	const char* szName;
	int nQuirk;
	VL::Vec3 v3Eye;
	VL::Vec3 v3Axis;
	float fExpected;
};

class BoardBrightness : public ::testing::TestWithParam<BrightnessCase> {};

TEST_P(BoardBrightness, FollowsTheParkFormula)
{
	const BrightnessCase& c = GetParam();
	EXPECT_NEAR(World::GetBoardBrightness(c.nQuirk, c.v3Eye, c.v3Axis), c.fExpected, 2e-5f);
}

const VL::Vec3 k_v3Back(0.0f, 0.0f, 1.0f);

INSTANTIATE_TEST_SUITE_P(Table, BoardBrightness, ::testing::Values(
	// Indoor park: at the reference height c and m meet the floor; far below, the floor holds.
	BrightnessCase{"IndoorAtReference", 2, VL::Vec3(5.0f, 3.0f, 63.561836f), k_v3Back, 1.0f},
	BrightnessCase{"IndoorLow", 2, VL::Vec3(0.0f, 0.0f, 26.0f), k_v3Back, 0.85f},
	BrightnessCase{"IndoorFarBelow", 2, VL::Vec3(0.0f, 0.0f, -500.0f), k_v3Back, 0.85f},
	// Looking away from the light, the limit m caps c.
	BrightnessCase{"IndoorCapped", 2, VL::Vec3(0.0f, 0.0f, 300.0f), VL::Vec3(0.0f, 0.0f, 4.0f), 1.5f},
	BrightnessCase{"CentralAtOrigin", 1, VL::Vec3(25.943338f, 13.026357f, -97.56184f), k_v3Back, 1.2f},
	BrightnessCase{"CentralCapped", 1, VL::Vec3(325.943338f, 13.026357f, -97.56184f), VL::Vec3(1.0f, 0.0f, 0.0f), 1.3214363f},
	BrightnessCase{"CentralSecondPlane", 1, VL::Vec3(-31.38946f, 5.845337f, 145.24443f), k_v3Back, 1.0017428f},
	// Looking almost straight up or down: the horizontal part is used unscaled.
	BrightnessCase{"CentralSteepAxis", 1, VL::Vec3(325.943338f, 13.026357f, -97.56184f), VL::Vec3(0.1f, 0.995f, 0.0f), 1.4821436f},
	BrightnessCase{"OpeningsAhead", 3, VL::Vec3(0.0f, 0.0f, 243.2293f), k_v3Back, 1.2212934f},
	BrightnessCase{"OpeningsInnerBox", 3, VL::Vec3(0.0f, 0.0f, 134.66385f), k_v3Back, 1.2f},
	BrightnessCase{"OpeningsWest", 3, VL::Vec3(-176.06258f, 0.0f, 100.0f), VL::Vec3(0.0f, 0.0f, 1.0f), 1.5f},
	BrightnessCase{"NoFormula", 0, VL::Vec3(1000.0f, 0.0f, 1000.0f), k_v3Back, 1.0f}),
	[](const auto& info) { return std::string(info.param.szName); });

} // namespace
