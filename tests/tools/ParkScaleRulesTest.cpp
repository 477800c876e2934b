#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ParkGeometry.h"
#include "ParkScaleRules.h"
#include "ParkScene.h"

// The scale rules on one feature at a time, on level ground: what a pushed board's ollie lands on
// and grinds, and what stair sets it clears, pass; what it overshoots, cannot reach or cannot
// clear is refused with the rule it breaks.

namespace
{

struct Feature
{
	const char* szName;
	const char* szPrimitive;   // one primitive of the scene, JSON
	const char* szRefusal;     // a word of the refusal; null when it fits the rules
};

void PrintTo(const Feature& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

std::vector<std::string> Refusals(const char* szPrimitive, bool bScaleRules)
{
	const std::string sScene = std::string(R"({"parkIndex": 0, "parkFile": "p.bin", "octreeFile": "o.bin",
		"bounds": [-60, -60, 60, 60], "scaleRules": )") + (bScaleRules ? "true" : "false") + R"(,
		"light": {"sky": [1, 1, 1], "sun": [1, 1, 1]},
		"materials": [{"name": "m", "textures": ["skatepark01_01"]}],
		"primitives": [{"type": "ground", "rect": [-60, -60, 60, 60], "y": -0.05, "material": "m"}, )" + szPrimitive +
		R"(], "volumes": []})";
	ParkScene scene;
	std::string sError;
	EXPECT_TRUE(ParkScene_Load(sScene, scene, sError)) << sError;
	ParkGeometry geometry;
	geometry.Initialise(ParkScene_Build(scene), false);
	std::vector<std::string> messages;
	ParkScaleRules_Check(scene, geometry, messages);
	return messages;
}

class ScaleRules : public ::testing::TestWithParam<Feature>
{
};

TEST_P(ScaleRules, HoldEachFeatureToTheBoardsScale)
{
	const Feature& c = GetParam();
	const std::vector<std::string> messages = Refusals(c.szPrimitive, true);
	if (!c.szRefusal)
	{
		EXPECT_TRUE(messages.empty()) << messages.front();
		return;
	}
	ASSERT_FALSE(messages.empty());
	EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [&](const std::string& s) { return s.find(c.szRefusal) != std::string::npos; }))
		<< messages[0];
	EXPECT_TRUE(Refusals(c.szPrimitive, false).empty()) << "a scene not marked is not held to them";
}

INSTANTIATE_TEST_SUITE_P(Parkgen, ScaleRules, ::testing::Values(
	Feature{"LongLowRail", R"({"type": "rail", "points": [[-15, 2, 0], [15, 2, 0]]})", nullptr},
	Feature{"ShortRail", R"({"type": "rail", "points": [[-8, 2, 0], [8, 2, 0]]})", "16.0 long"},
	Feature{"RailOnTheGround", R"({"type": "rail", "points": [[-15, 0.45, 0], [15, 0.45, 0]]})", "0.5 to 0.5 above"},
	Feature{"RailOverHead", R"({"type": "rail", "points": [[-15, 6.95, 0], [15, 6.95, 0]]})", "7.0 to 7.0 above"},
	Feature{"KinkedRailOfShortPieces", R"({"type": "rail", "points": [[-20, 2, 0], [0, 2, 0], [10, 4, 0]]})", nullptr},
	Feature{"LongLedge", R"({"type": "ledge", "from": [0, -0.05, -15], "to": [0, -0.05, 15], "width": 3, "height": 2})", nullptr},
	Feature{"ShortLedge", R"({"type": "ledge", "from": [0, -0.05, -9], "to": [0, -0.05, 9], "width": 3, "height": 2})", "18.0 long"},
	Feature{"FourStairs", R"({"type": "stairs", "from": [0, -0.05, 0], "to": [0, 3.95, 10], "width": 10, "steps": 4})", nullptr},
	Feature{"TwelveStairs", R"({"type": "stairs", "from": [0, -0.05, 0], "to": [0, 3.95, 10], "width": 10, "steps": 12})",
		"12 steps"},
	Feature{"LongHighSet", R"({"type": "stairs", "from": [0, -0.05, 0], "to": [0, 7.95, 20], "width": 10, "steps": 8})",
		"rise 8.0 over 20.0"}),
	[](const ::testing::TestParamInfo<Feature>& info) { return std::string(info.param.szName); });

}   // namespace
