#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "ParkGeometry.h"
#include "ParkScaleRules.h"
#include "ParkScene.h"
#include "support/TempFolders.h"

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

std::vector<std::string> Refusals(const char* szPrimitive, bool bMarked, const char* szMark = "scaleRules")
{
	const std::string sScene = std::string(R"({"parkIndex": 0, "parkFile": "p.bin", "octreeFile": "o.bin",
		"bounds": [-60, -60, 60, 60], ")") + szMark + "\": " + (bMarked ? "true" : "false") + R"(,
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

// Transitions, one at a time: curves a board rolls up keeping its speed and lone joints it rolls
// across pass; tight curves, coarse facets and sharp feet are refused with the rule they break.
class TransitionRules : public ::testing::TestWithParam<Feature>
{
};

TEST_P(TransitionRules, HoldEachCurveAndFootToWhatTheBoardRollsUp)
{
	const Feature& c = GetParam();
	const std::vector<std::string> messages = Refusals(c.szPrimitive, true, "transitionRules");
	if (!c.szRefusal)
	{
		EXPECT_TRUE(messages.empty()) << messages.front();
		return;
	}
	ASSERT_EQ(messages.size(), 1u) << "one line for the feature, naming what it breaks";
	EXPECT_NE(messages[0].find(c.szRefusal), std::string::npos) << messages[0];
	EXPECT_TRUE(Refusals(c.szPrimitive, false, "transitionRules").empty()) << "a scene not marked is not held to them";
	EXPECT_TRUE(Refusals(c.szPrimitive, true, "scaleRules").empty()) << "the scale rules leave transitions alone";
}

INSTANTIATE_TEST_SUITE_P(Parkgen, TransitionRules, ::testing::Values(
	Feature{"QuarterOfRadius8InFineFacets",
		R"({"type": "quarter", "coping": [[-10, 7.95, 0], [10, 7.95, 0]], "facing": [0, 0, 1], "radius": 8, "step": 0.5})", nullptr},
	Feature{"QuarterOfRadius5",
		R"({"type": "quarter", "coping": [[-10, 7.95, 0], [10, 7.95, 0]], "facing": [0, 0, 1], "radius": 5, "step": 0.3})",
		"radius of 5.0"},
	Feature{"QuarterOfRadius8InCoarseFacets",
		R"({"type": "quarter", "coping": [[-10, 11.95, 0], [10, 11.95, 0]], "facing": [0, 0, 1], "radius": 8, "step": 1.6})",
		"facets of 11.3"},
	Feature{"QuarterOfRadius12InCoarseFacets",
		R"({"type": "quarter", "coping": [[-10, 11.95, 0], [10, 11.95, 0]], "facing": [0, 0, 1], "radius": 12, "step": 2})", nullptr},
	Feature{"QuarterOfRadius10InFacetsOf18Degrees",
		R"({"type": "quarter", "coping": [[-10, 11.95, 0], [10, 11.95, 0]], "facing": [0, 0, 1], "radius": 10, "step": 3.2})",
		"facets of 18.0"},
	Feature{"QuarterOfRadius12InFacetsSharperThanABanksFoot",
		R"({"type": "quarter", "coping": [[-10, 11.95, 0], [10, 11.95, 0]], "facing": [0, 0, 1], "radius": 12, "step": 9.5})",
		"turns 45 degrees"},
	Feature{"BankOf18Degrees", R"({"type": "bank", "top": [[-10, 3.2, 10], [10, 3.2, 10]], "bottom": [[-10, -0.05, 0], [10, -0.05, 0]]})",
		nullptr},
	Feature{"BankOf31Degrees", R"({"type": "bank", "top": [[-10, 5.95, 10], [10, 5.95, 10]], "bottom": [[-10, -0.05, 0], [10, -0.05, 0]]})",
		"turns 31 degrees"},
	Feature{"SteepKickerOnACurveOfRadius12",
		R"({"type": "kicker", "lip": [[-10, 5.95, 0], [10, 5.95, 0]], "facing": [0, 0, 1], "run": 13.6, "angle": 30, "step": 0.5})",
		nullptr},
	Feature{"LipBowlWithATightCurveBelowItsLip",
		R"({"type": "bowl", "floor": [-10, -10, 10, 10], "floorY": -5.05, "radius": 5, "lip": 50, "step": 0.1, "cornerSteps": 1})",
		"radius of 1.7"},
	Feature{"HumpOfGentleSidesRolledOverItsCrest",
		R"({"type": "profile", "from": [0, 0, -10], "to": [0, 0, 10], "across": [1, 0, 0],
			"points": [[0, -0.05], [12, 3.2], [20, 3.2], [32, -0.05]]})", nullptr},
	Feature{"HumpOfSteepSides",
		R"({"type": "profile", "from": [0, 0, -10], "to": [0, 0, 10], "across": [1, 0, 0],
			"points": [[0, -0.05], [4, 3], [8, 3], [12, -0.05]]})", "turns 37 degrees"},
	Feature{"PyramidOfSteepSides", R"({"type": "pyramid", "centre": [0, -0.05, 0], "height": 6, "top": 8, "run": 8})",
		"turns 37 degrees"},
	// 19.9 degrees at its foot, 19.1 more at its break 4.04 up the bank: two lone joints.
	Feature{"PyramidBentTwiceUnder20Degrees",
		R"({"type": "pyramid", "centre": [0, -0.05, 0], "height": 4.8, "top": 10, "run": 8.0288, "breakHeight": 1.3756, "breakRun": 3.8})",
		nullptr},
	// A gentle foot of 9 degrees, then 45 to its top: the break turns 36.
	Feature{"PyramidBentSharplyAtItsBreak",
		R"({"type": "pyramid", "centre": [0, -0.05, 0], "height": 4.8, "top": 10, "run": 8.0288, "breakHeight": 0.6, "breakRun": 3.8})",
		"turns 36 degrees"},
	// A scene's own quads meet the ground and each other at lone joints: a quad bank's foot is held
	// to a bank's, a wall is no transition, a flat quad on the ground no joint at all.
	Feature{"QuadBankOf18Degrees",
		R"({"type": "quad", "points": [[-10, -0.05, 0], [10, -0.05, 0], [10, 3.2, 10], [-10, 3.2, 10]], "facing": [0, 1, -0.3]})",
		nullptr},
	Feature{"QuadBankOf31Degrees",
		R"({"type": "quad", "points": [[-10, -0.05, 0], [10, -0.05, 0], [10, 5.95, 10], [-10, 5.95, 10]], "facing": [0, 1, -0.6]})",
		"turns 31 degrees"},
	Feature{"QuadWall",
		R"({"type": "quad", "points": [[-10, -0.05, 0], [10, -0.05, 0], [10, 9.95, 0], [-10, 9.95, 0]], "facing": [0, 0, -1]})",
		nullptr},
	Feature{"QuadFlatOnTheGround",
		R"({"type": "quad", "points": [[-10, -0.05, 0], [10, -0.05, 0], [10, -0.05, 10], [-10, -0.05, 10]], "facing": [0, 1, 0]})",
		nullptr},
	Feature{"QuadBankOf31DegreesThatCollidesWithNothing",
		R"({"type": "quad", "points": [[-10, -0.05, 0], [10, -0.05, 0], [10, 5.95, 10], [-10, 5.95, 10]], "facing": [0, 1, -0.6],
			"collide": false})", nullptr}),
	[](const ::testing::TestParamInfo<Feature>& info) { return std::string(info.param.szName); });

}   // namespace

namespace
{

std::vector<std::string> ShippedScenes()
{
	std::vector<std::string> names;
	for (const auto& entry : std::filesystem::directory_iterator(ZEMBRA_SOURCE_DIR "/content/parks"))
		if (entry.path().extension() == ".json")
			names.push_back(entry.path().filename().string());
	std::sort(names.begin(), names.end());
	return names;
}

class ShippedScene : public ::testing::TestWithParam<std::string>
{
};

}   // namespace

// A scene is held to the rules only when it carries their marks: every park the build ships must,
// so that none of its features is left unchecked.
TEST_P(ShippedScene, IsHeldToTheScaleAndTransitionRules)
{
	const nlohmann::json scene =
		nlohmann::json::parse(TempFolders::ReadFile(ZEMBRA_SOURCE_DIR "/content/parks/" + GetParam()), nullptr, false);
	ASSERT_TRUE(scene.is_object()) << GetParam() << " cannot be read";
	for (const char* szMark : {"scaleRules", "transitionRules"})
		EXPECT_TRUE(scene.contains(szMark) && scene[szMark].is_boolean() && scene[szMark].get<bool>())
			<< GetParam() << " is not marked \"" << szMark << "\": true";
}

INSTANTIATE_TEST_SUITE_P(Parkgen, ShippedScene, ::testing::ValuesIn(ShippedScenes()),
	[](const ::testing::TestParamInfo<std::string>& info) {
		std::string sName = info.param.substr(0, info.param.find('.'));
		std::replace_if(sName.begin(), sName.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
		return sName;
	});

