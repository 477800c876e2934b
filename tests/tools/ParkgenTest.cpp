#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ParkChecks.h"
#include "ParkGeometry.h"
#include "ParkLighting.h"
#include "ParkScene.h"
#include "ParkWriter.h"
#include "support/TempFolders.h"

namespace
{

std::string SceneText()
{
	return TempFolders::ReadFile(std::string(ZEMBRA_SOURCE_DIR) + "/content/parks/skatepark.json");
}

bool Mentions(const std::vector<std::string>& messages, const std::string& sText)
{
	return std::any_of(messages.begin(), messages.end(), [&](const std::string& s) { return s.find(sText) != std::string::npos; });
}

std::vector<std::string> Check(const ParkScene& scene)
{
	const ParkFileData park = ParkScene_Build(scene);
	ParkGeometry geometry;
	geometry.Initialise(park, false);
	std::vector<std::string> messages;
	ParkChecks_Run(scene, park, geometry, messages);
	return messages;
}

TEST(Parkgen, ParkZeroIsBuiltTheSameEveryTime)
{
	ParkScene scene;
	std::string sError;
	ASSERT_TRUE(ParkScene_Load(SceneText(), scene, sError)) << sError;
	const std::vector<uint8_t> first = ParkWriter_Write(ParkScene_Build(scene));
	ParkScene again;
	ASSERT_TRUE(ParkScene_Load(SceneText(), again, sError));
	EXPECT_EQ(ParkWriter_Write(ParkScene_Build(again)), first);
	const std::string sBuilt = TempFolders::ReadFile(std::string(ZEMBRA_BINARY_DIR) + "/res/skatepark.bin");
	EXPECT_EQ(std::vector<uint8_t>(sBuilt.begin(), sBuilt.end()), first) << "the build wrote the same bytes";
	EXPECT_TRUE(Check(scene).empty());
}

TEST(Parkgen, LightingIsTheSameWhateverTheThreadsDo)
{
	// A small scene: a slab over a floor.
	const char* szScene = R"({
		"parkIndex": 0, "parkFile": "p.bin", "octreeFile": "o.bin", "bounds": [-20, -20, 20, 20],
		"light": {"sky": [0.5, 0.5, 0.5], "sun": [0.6, 0.6, 0.6], "sunDirection": [0, 1, 0], "nearDepth": 3},
		"materials": [{"name": "m", "textures": ["t"]}],
		"primitives": [
			{"type": "ground", "rect": [-20, -20, 20, 20], "material": "m"},
			{"type": "box", "min": [-5, 6, -20], "max": [5, 7, 20], "bottom": true, "material": "m"}
		],
		"volumes": []
	})";
	ParkScene scene;
	std::string sError;
	ASSERT_TRUE(ParkScene_Load(szScene, scene, sError)) << sError;
	const ParkFileData park = ParkScene_Build(scene);
	ParkGeometry geometry;
	geometry.Initialise(park, true);
	const std::vector<uint8_t> first = OctreeWriter_Write(ParkLighting_Build(scene, geometry, park));
	EXPECT_EQ(OctreeWriter_Write(ParkLighting_Build(scene, geometry, park)), first);
	EXPECT_LT(ParkLighting_Sample(scene, geometry, VL::Vec3(0, 1, 0)), ParkLighting_Sample(scene, geometry, VL::Vec3(15, 1, 0)))
		<< "darker under the slab";
	EXPECT_EQ(ParkLighting_Sample(scene, geometry, VL::Vec3(15, -3, 0)), ParkLighting_Sample(scene, geometry, VL::Vec3(15, 0.45f, 0)))
		<< "a point inside the ground is lifted onto it";
}

TEST(Parkgen, ChecksNameWhatBreaks)
{
	ParkScene scene;
	std::string sError;
	ASSERT_TRUE(ParkScene_Load(SceneText(), scene, sError)) << sError;

	ParkScene noWitness = scene;
	noWitness.witnesses.erase(std::remove_if(noWitness.witnesses.begin(), noWitness.witnesses.end(),
		[](const SceneWitness& w) { return w.nGapId == 19; }), noWitness.witnesses.end());
	EXPECT_TRUE(Mentions(Check(noWitness), "gap 19 ")) << "a gap without a witness";

	ParkScene tooFast = scene;
	for (SceneWitness& w : tooFast.witnesses)
		w.fSpeed = std::max(w.fSpeed, 36.0f);
	EXPECT_TRUE(Mentions(Check(tooFast), "speed or pop out of range"));

	ParkScene noVolume = scene;
	noVolume.volumes.erase(std::remove_if(noVolume.volumes.begin(), noVolume.volumes.end(),
		[](const SceneVolume& v) { return v.sName == "B3_In"; }), noVolume.volumes.end());
	EXPECT_TRUE(Mentions(Check(noVolume), "gap 10: a marker is not a volume"));

	// The stair platform gone: start 9 stands on nothing.
	ParkScene noPlatform = scene;
	noPlatform.faces.erase(std::remove_if(noPlatform.faces.begin(), noPlatform.faces.end(), [](const SceneFace& f) {
		return std::all_of(f.points.begin(), f.points.end(), [](const VL::Vec3& p) { return p.y == 4.0f; });
	}), noPlatform.faces.end());
	EXPECT_TRUE(Mentions(Check(noPlatform), "start 9 "));

	ParkScene badName = scene;
	badName.materials[0].textures[0] = "ground_signage";
	EXPECT_TRUE(Mentions(Check(badName), "would not load as a plain texture"));
}

TEST(Parkgen, ScenesWithMistakesAreRefused)
{
	ParkScene scene;
	std::string sError;
	EXPECT_FALSE(ParkScene_Load("{ not json", scene, sError));
	EXPECT_FALSE(ParkScene_Load(R"({"bounds": [0, 0, 1, 1], "light": {"sky": [1, 1, 1], "sun": [1, 1, 1]},
		"materials": [], "primitives": [{"type": "spiral"}], "volumes": []})", scene, sError));
	EXPECT_NE(sError.find("spiral"), std::string::npos);
	EXPECT_FALSE(ParkScene_Load(R"({"bounds": [0, 0, 1, 1], "light": {"sky": [1, 1, 1], "sun": [1, 1, 1]},
		"materials": [{"name": "m", "textures": []}], "primitives": [], "volumes": []})", scene, sError));
}

} // namespace
