#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

namespace
{

// Whether a ray meets a drawn, opaque face of the scene nearer than fFar.
bool MeetsOpaqueLand(const ParkScene& scene, const VL::Vec3& v3From, const VL::Vec3& v3Direction, float fFar)
{
	for (const SceneFace& face : scene.faces)
	{
		if (face.nMaterial < 0 || scene.materials[size_t(face.nMaterial)].bAlpha || face.points.size() < 3)
			continue;
		const std::vector<VL::Vec3>& p = face.points;
		const VL::Vec3 n = (p[1] - p[0]).Cross(p[2] - p[0]);
		const float fAlong = n.Dot(v3Direction);
		if (std::fabs(fAlong) < 1e-9f)
			continue;
		const float t = n.Dot(p[0] - v3From) / fAlong;
		if (t <= 0.0f || t > fFar)
			continue;
		const VL::Vec3 q = v3From + v3Direction * t;
		bool bInside = true;
		for (size_t k = 0; k < p.size() && bInside; ++k)
			bInside = (p[(k + 1) % p.size()] - p[k]).Cross(q - p[k]).Dot(n) >= -1e-3f * n.Dot(n);
		if (bInside)
			return true;
	}
	return false;
}

}

// The sky's pictures end at the horizon and the frame is cleared see-through: every level view
// from the park, at any height a camera reaches, meets the park's own land before the far plane
// (5000), through the see-through fence, so no band of clear colour shows under the sky.
TEST(Parkgen, EveryLevelViewFromParkZeroMeetsLand)
{
	ParkScene scene;
	std::string sError;
	ASSERT_TRUE(ParkScene_Load(SceneText(), scene, sError)) << sError;
	const float fX0 = scene.pfBoundsMin[0], fZ0 = scene.pfBoundsMin[1];
	const float fX1 = scene.pfBoundsMax[0], fZ1 = scene.pfBoundsMax[1];
	int nOpen = 0;
	for (float fU : {0.02f, 0.5f, 0.98f})
		for (float fV : {0.02f, 0.5f, 0.98f})
			for (float fHeight : {1.0f, 12.0f, 60.0f})
				for (int nDegrees = 0; nDegrees < 360; nDegrees += 15)
				{
					const float r = float(nDegrees) * 3.14159265f / 180.0f;
					const VL::Vec3 v3From(fX0 + (fX1 - fX0) * fU, fHeight, fZ0 + (fZ1 - fZ0) * fV);
					if (!MeetsOpaqueLand(scene, v3From, VL::Vec3(std::sin(r), 0.0f, std::cos(r)), 5000.0f))
						++nOpen;
				}
	EXPECT_EQ(nOpen, 0) << "level views that reach past the land";
}
