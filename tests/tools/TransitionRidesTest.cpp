// The transition rules ridden with the game's own board: a curve or bank the rules pass sends a
// rolling board up it and back down keeping most of its speed, while one they refuse (a tight
// curve, coarse facets, a steep sharp foot) takes much of it. Each case builds a small park of one
// feature with parkgen's library, rolls the board at it nose first along -z at a pushed board's
// speed, and compares its speed coming back out over the flat with its speed going in. A change to
// the board's wheels, its deck or the physics that moves a figure across the line the rules draw
// fails here, and the rules (content/parks/README.md, "Curves and feet") must be measured again.
#include "ParkScaleRules.h"
#include "ParkGeometry.h"
#include "ParkScene.h"
#include "ParkWriter.h"

#include "board/DynamicObjectSkateboard.h"
#include "platform/Folders.h"
#include "support/GLTest.h"
#include "support/TestBuild.h"
#include "support/scenario/Scenario.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

// A pushed board's speed: two pushes leave it at 20 to 24 on level ground.
constexpr float k_fSpeedIn = 20.0f;
// Where the speed is read, in and out: on the flat, clear of the feature's foot at z = 0.
constexpr float k_fReadAt = 6.0f;
constexpr float k_fPutAt = 14.0f;
constexpr int k_nRideFrames = 240;
// Up a wall and back out, the shapes the rules pass keep this much of the board's speed or more
// (flat rolling alone keeps about 93 % over the same time); those they refuse keep less than the
// second figure, or stop the board on the wall.
constexpr float k_fKeptByWhatPasses = 0.78f;
constexpr float k_fKeptByWhatIsRefused = 0.76f;

struct Transition
{
	const char* szName;
	const char* szPrimitive;   // one primitive of the scene, its foot at z = 0, rising towards -z
	bool bPasses;              // the rules pass it
};

void PrintTo(const Transition& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

std::string Bytes(const std::vector<uint8_t>& bytes)
{
	return std::string(bytes.begin(), bytes.end());
}

class TransitionRides : public ::testing::TestWithParam<Transition>
{
protected:
	void TearDown() override { scenario.Stop(); }

	Scenario scenario;
};

TEST_P(TransitionRides, KeepTheBoardsSpeedWhereTheRulesPassThem)
{
	const Transition& c = GetParam();
	const std::string sScene = std::string(R"({"parkIndex": 1, "parkFile": "p.bin", "octreeFile": "o.bin",
		"bounds": [-60, -60, 60, 60], "transitionRules": true,
		"light": {"sky": [1, 1, 1], "sun": [1, 1, 1]},
		"materials": [{"name": "m", "textures": ["skatepark02_01"]}],
		"primitives": [{"type": "ground", "rect": [-60, -60, 60, 60], "y": -0.05, "material": "m"}, )") +
		c.szPrimitive + R"(], "volumes": []})";
	ParkScene scene;
	std::string sError;
	ASSERT_TRUE(ParkScene_Load(sScene, scene, sError)) << sError;
	const ParkFileData park = ParkScene_Build(scene);
	ParkGeometry geometry;
	geometry.Initialise(park, false);
	std::vector<std::string> messages;
	ParkScaleRules_Check(scene, geometry, messages);
	EXPECT_EQ(messages.empty(), c.bPasses) << (messages.empty() ? "the rules pass it" : messages[0]);

	OctreeData octree;
	octree.v3Min = VL::Vec3(-60.0f, -60.0f, -60.0f);
	octree.v3Max = VL::Vec3(60.0f, 80.0f, 60.0f);
	octree.nodes.resize(1);
	octree.nodes[0].nLight = 0xC0;
	ASSERT_TRUE(GLTest_MakeContextCurrent());
	// A downloadable park's row (the first) loads with its surfaces, which the build makes into
	// pack_files/: the park's own surface goes into the documents folder as its download puts it.
	const std::vector<std::string> textures = park.textures;
	scenario.beforeParkLoads = [textures]() {
		const std::filesystem::path packFiles = std::filesystem::path(TestBuild_BinaryDir()) / "pack_files";
		std::error_code error;
		for (const auto& entry : std::filesystem::directory_iterator(packFiles, error))
			for (const std::string& sTexture : textures)
				if (entry.path().filename().string().rfind(sTexture, 0) == 0)
					std::filesystem::copy_file(entry.path(), std::filesystem::path(Folders_GetDocuments()) / entry.path().filename(),
						std::filesystem::copy_options::overwrite_existing, error);
		return true;
	};
	ASSERT_TRUE(scenario.StartInPark(1, Bytes(ParkWriter_Write(park)), Bytes(OctreeWriter_Write(octree))));
	VL::MFrame frame = Scenario::Standing();
	frame.v3Translation.z = k_fPutAt;
	scenario.PlaceBoard(frame, Scenario::Rolling(k_fSpeedIn));

	// The speed over the flat on the way in and on the way back out.
	float fIn = 0.0f, fOut = 0.0f, fHighest = 0.0f;
	std::string sPath;
	for (int i = 0; i < k_nRideFrames && fOut == 0.0f; ++i)
	{
		scenario.Frame({});
		const ScenarioStep& step = scenario.Steps().back();
		const VL::Vec3& v3At = step.frame.v3Translation;
		fHighest = std::max(fHighest, v3At.y);
		if (fIn == 0.0f && v3At.z < k_fReadAt)
			fIn = step.v3Velocity.Length();
		if (fIn > 0.0f && step.v3Velocity.z > 0.0f && v3At.z > k_fReadAt)
			fOut = step.v3Velocity.Length();
		if (i % 10 == 0)
		{
			char szLine[128];
			std::snprintf(szLine, sizeof(szLine), "\n  frame %d at (%.2f, %.2f, %.2f) speed %.2f wheels %d", i, v3At.x, v3At.y, v3At.z,
				step.v3Velocity.Length(), step.nWheels);
			sPath += szLine;
		}
	}
	ASSERT_GT(fIn, 0.0f) << "the board never reached the feature" << sPath;
	const float fKept = fOut / fIn;
	std::printf("[ transition ] %s: in %.2f, out %.2f, kept %.2f, highest %.2f\n", c.szName, fIn, fOut, fKept, fHighest);
	if (c.bPasses)
		EXPECT_GE(fKept, k_fKeptByWhatPasses) << "in " << fIn << ", out " << fOut << sPath;
	else
		EXPECT_LT(fKept, k_fKeptByWhatIsRefused) << "in " << fIn << ", out " << fOut << sPath;
}

INSTANTIATE_TEST_SUITE_P(Parkgen, TransitionRides, ::testing::Values(
	Transition{"QuarterOfRadius8InFineFacets",
		R"({"type": "quarter", "coping": [[-10, 11.95, -8], [10, 11.95, -8]], "facing": [0, 0, 1], "radius": 8, "step": 0.55})", true},
	Transition{"QuarterOfRadius10InFacetsOf10Degrees",
		R"({"type": "quarter", "coping": [[-10, 11.95, -10], [10, 11.95, -10]], "facing": [0, 0, 1], "radius": 10, "step": 1.96})", true},
	Transition{"QuarterOfRadius12InFacetsOf15Degrees",
		R"({"type": "quarter", "coping": [[-10, 11.95, -12], [10, 11.95, -12]], "facing": [0, 0, 1], "radius": 12, "step": 3.2})", true},
	Transition{"QuarterOfRadius5",
		R"({"type": "quarter", "coping": [[-10, 11.95, -5], [10, 11.95, -5]], "facing": [0, 0, 1], "radius": 5, "step": 0.3})", false},
	Transition{"QuarterOfRadius7InFineFacets",
		R"({"type": "quarter", "coping": [[-10, 11.95, -7], [10, 11.95, -7]], "facing": [0, 0, 1], "radius": 7, "step": 0.47})", false},
	Transition{"QuarterOfRadius8InFacetsOf13Degrees",
		R"({"type": "quarter", "coping": [[-10, 11.95, -8], [10, 11.95, -8]], "facing": [0, 0, 1], "radius": 8, "step": 2.05})", false},
	Transition{"BankOf18Degrees",
		R"({"type": "bank", "top": [[-10, 3.20, -10], [10, 3.20, -10]], "bottom": [[-10, -0.05, 0], [10, -0.05, 0]]})", true},
	Transition{"BankOf24Degrees",
		R"({"type": "bank", "top": [[-10, 4.40, -10], [10, 4.40, -10]], "bottom": [[-10, -0.05, 0], [10, -0.05, 0]]})", false},
	Transition{"BankOf31Degrees",
		R"({"type": "bank", "top": [[-10, 5.95, -10], [10, 5.95, -10]], "bottom": [[-10, -0.05, 0], [10, -0.05, 0]]})", false},
	Transition{"BankOf40Degrees",
		R"({"type": "bank", "top": [[-10, 8.35, -10], [10, 8.35, -10]], "bottom": [[-10, -0.05, 0], [10, -0.05, 0]]})", false},
	Transition{"BankOf30DegreesOnAFootOfRadius12",
		R"({"type": "kicker", "lip": [[-10, 5.95, -13.6], [10, 5.95, -13.6]], "facing": [0, 0, 1], "run": 13.6, "angle": 30,
			"step": 0.5})", true}),
	[](const ::testing::TestParamInfo<Transition>& info) { return std::string(info.param.szName); });

}   // namespace
