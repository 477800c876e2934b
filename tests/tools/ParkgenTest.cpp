#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "ParkChecks.h"
#include "ParkGeometry.h"
#include "ParkLighting.h"
#include "ParkScene.h"
#include "ParkWriter.h"
#include "game/missions/GameIntro.h"
#include "support/ScenesOfParks.h"
#include "support/TempFolders.h"
#include "support/TestBuild.h"
#include "world/ParkFormat.h"
#include "world/SurfaceAttributes.h"
#include "world/WorldInfo.h"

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
	const std::string sBuilt = TempFolders::ReadFile(std::string(TestBuild_BinaryDir()) + "/res/skatepark.bin");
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

// A shape added as a body of its own must leave the main mesh byte for byte as it was (runs recorded
// in the park replay in it), while the checks and the light still meet the shape.
TEST(Parkgen, AShapeOfItsOwnBodyLeavesTheMainMeshAsItWas)
{
	const std::string sHead = R"({"parkIndex": 0, "bounds": [-20, -20, 20, 20],
		"light": {"sky": [1, 1, 1], "sun": [1, 1, 1]}, "materials": [{"name": "m", "textures": ["t"]}], "volumes": [],
		"primitives": [{"type": "ground", "rect": [-20, -20, 20, 20], "material": "m"},
			{"type": "box", "min": [-12, -0.05, -12], "max": [-8, 3, -8], "material": "m"})";
	const std::string sStep = R"(, {"type": "box", "min": [0, -0.05, 0], "max": [4, 2, 4], "material": "m", "ownBody": true})";
	ParkScene without, with;
	std::string sError;
	ASSERT_TRUE(ParkScene_Load(sHead + "]}", without, sError)) << sError;
	ASSERT_TRUE(ParkScene_Load(sHead + sStep + "]}", with, sError)) << sError;
	const ParkFileData plain = ParkScene_Build(without);
	const ParkFileData stepped = ParkScene_Build(with);
	ParkFileOffsets plainOffsets, steppedOffsets;
	const std::vector<uint8_t> plainBytes = ParkWriter_Write(plain, &plainOffsets);
	const std::vector<uint8_t> steppedBytes = ParkWriter_Write(stepped, &steppedOffsets);
	ASSERT_TRUE(plain.bodies.empty());
	EXPECT_EQ(plainOffsets.nBodyHeader, plainOffsets.nEnd) << "no body, no chunk";
	ASSERT_EQ(stepped.bodies.size(), 1u);
	EXPECT_EQ(stepped.bodies[0].polygons.size(), 5u) << "the box's top and sides";
	EXPECT_EQ(stepped.bodies[0].vertices.size(), 8u);
	EXPECT_EQ(std::vector<uint8_t>(steppedBytes.begin() + long(steppedOffsets.nCollisionHeader),
		steppedBytes.begin() + long(steppedOffsets.nEdgeHeader)),
		std::vector<uint8_t>(plainBytes.begin() + long(plainOffsets.nCollisionHeader), plainBytes.begin() + long(plainOffsets.nEdgeHeader)))
		<< "the collision chunk is the same bytes";
	EXPECT_EQ(std::string(steppedBytes.begin() + long(steppedOffsets.nBodyHeader) + 4,
		steppedBytes.begin() + long(steppedOffsets.nBodyHeader) + 8), k_szParkTagBody);

	ParkGeometry geometry;
	geometry.Initialise(stepped, false);
	const ParkGeometry::Hit hit = geometry.TestSegment(VL::Vec3(2, 10, 2), VL::Vec3(2, -5, 2));
	ASSERT_TRUE(hit.bHit);
	EXPECT_NEAR(hit.v3Position.y, 2.0f, 1e-4f) << "the checks meet the body's top";
	EXPECT_NEAR(geometry.TestSegment(VL::Vec3(-10, 10, -10), VL::Vec3(-10, -5, -10)).v3Position.y, 3.0f, 1e-4f);
}

// A ledge's long top corners get a drawn coping in the rails' material; it lies outside the block
// and collides with nothing, so the collision chunk is byte for byte the one a scene without it
// (its rail drawn with no picture) writes, and recorded runs replay as they did.
TEST(Parkgen, ALedgesCornerStripsAreDrawnOnlyAndOutsideTheBlock)
{
	const std::string sHead = R"({"parkIndex": 0, "bounds": [-20, -20, 20, 20],
		"light": {"sky": [1, 1, 1], "sun": [1, 1, 1]}, "volumes": [],
		"materials": [{"name": "m", "textures": ["t"]}, {"name": "g", "textures": ["u"]}], "primitives": [
		{"type": "ground", "rect": [-20, -20, 20, 20], "material": "m"},
		{"type": "ledge", "from": [-10, -0.05, 0], "to": [10, -0.05, 0], "width": 4, "height": 1.5, "material": "m"}, )";
	const std::string sRail = R"({"type": "rail", "points": [[-10, 2, 10], [10, 2, 10]])";
	ParkScene plain, trimmed;
	std::string sError;
	ASSERT_TRUE(ParkScene_Load(sHead + sRail + "}]}", plain, sError)) << sError;
	ASSERT_TRUE(ParkScene_Load(sHead + sRail + R"(, "material": "g"}]})", trimmed, sError)) << sError;
	ASSERT_EQ(trimmed.faces.size(), plain.faces.size() + 4u) << "a strip over the top and one down the side at each long corner";
	int nStrips = 0;
	for (const SceneFace& face : trimmed.faces)
	{
		if (face.bCollide)
			continue;
		if (face.nMaterial != 1 || face.points.size() != 4 || face.points[0].z > 5.0f)
			continue;   // the rail's drawn tube
		++nStrips;
		for (const VL::Vec3& p : face.points)
		{
			EXPECT_TRUE(p.x >= -10.0f && p.x <= 10.0f && std::fabs(p.z) >= 1.69f && std::fabs(p.z) <= 2.04f && p.y >= 1.14f && p.y <= 1.49f)
				<< "(" << p.x << ", " << p.y << ", " << p.z << ") is not at a long top corner";
			EXPECT_TRUE(std::fabs(p.z) > 2.0f || p.y > 1.45f) << "(" << p.x << ", " << p.y << ", " << p.z << ") is inside the block";
		}
	}
	EXPECT_EQ(nStrips, 4);
	ParkFileOffsets plainOffsets, trimmedOffsets;
	const std::vector<uint8_t> plainBytes = ParkWriter_Write(ParkScene_Build(plain), &plainOffsets);
	const std::vector<uint8_t> trimmedBytes = ParkWriter_Write(ParkScene_Build(trimmed), &trimmedOffsets);
	EXPECT_NE(trimmedBytes, plainBytes) << "the strips are drawn";
	EXPECT_EQ(std::vector<uint8_t>(trimmedBytes.begin() + long(trimmedOffsets.nCollisionHeader), trimmedBytes.end()),
		std::vector<uint8_t>(plainBytes.begin() + long(plainOffsets.nCollisionHeader), plainBytes.end()))
		<< "the collision, the grind edges and what follows are the same bytes";
}

// Named bodies take their pieces out of the `true` body, which keeps its chunk first and its bytes
// (runs recorded against it replay), and each name is a chunk of its own in the order names first
// appear; the checks meet every body.
TEST(Parkgen, NamedBodiesAreChunksOfTheirOwnAfterTheFirst)
{
	const std::string sHead = R"({"parkIndex": 0, "bounds": [-20, -20, 20, 20],
		"light": {"sky": [1, 1, 1], "sun": [1, 1, 1]}, "materials": [{"name": "m", "textures": ["t"]}], "volumes": [],
		"primitives": [{"type": "ground", "rect": [-20, -20, 20, 20], "material": "m"})";
	auto box = [](int x, int nHeight, const std::string& sOwnBody) {
		return R"(, {"type": "box", "min": [)" + std::to_string(x) + R"(, -0.05, 0], "max": [)" + std::to_string(x + 2) + ", " +
			std::to_string(nHeight) + R"(, 2], "material": "m", "ownBody": )" + sOwnBody + "}";
	};
	ParkScene trueOnly, named;
	std::string sError;
	ASSERT_TRUE(ParkScene_Load(sHead + box(0, 1, "true") + box(4, 2, "true") + "]}", trueOnly, sError)) << sError;
	// A name before the first `true` piece, a name used twice, and `false`.
	ASSERT_TRUE(ParkScene_Load(sHead + box(-8, 3, R"("b")") + box(0, 1, "true") + box(-12, 4, R"("a")") + box(-16, 5, R"("b")") +
		box(4, 2, "true") + box(8, 6, "false") + "]}", named, sError)) << sError;
	EXPECT_EQ(named.bodyNames, (std::vector<std::string>{"", "b", "a"}));
	const ParkFileData trueData = ParkScene_Build(trueOnly);
	const ParkFileData namedData = ParkScene_Build(named);
	ASSERT_EQ(namedData.bodies.size(), 3u);
	EXPECT_EQ(namedData.bodies[1].polygons.size(), 10u) << "both boxes of \"b\"";
	EXPECT_EQ(namedData.bodies[2].polygons.size(), 5u);
	ParkFileOffsets trueOffsets, namedOffsets;
	const std::vector<uint8_t> trueBytes = ParkWriter_Write(trueData, &trueOffsets);
	const std::vector<uint8_t> namedBytes = ParkWriter_Write(namedData, &namedOffsets);
	ASSERT_EQ(trueOffsets.bodyHeaders.size(), 1u);
	ASSERT_EQ(namedOffsets.bodyHeaders.size(), 3u);
	EXPECT_EQ(std::vector<uint8_t>(namedBytes.begin() + long(namedOffsets.bodyHeaders[0]), namedBytes.begin() + long(namedOffsets.bodyHeaders[1])),
		std::vector<uint8_t>(trueBytes.begin() + long(trueOffsets.bodyHeaders[0]), trueBytes.end()))
		<< "the first body is the `true` pieces' alone, as it was";
	for (size_t nHeader : namedOffsets.bodyHeaders)
		EXPECT_EQ(std::string(namedBytes.begin() + long(nHeader) + 4, namedBytes.begin() + long(nHeader) + 8), k_szParkTagBody);
	EXPECT_EQ(namedOffsets.nEnd, namedBytes.size());

	ParkGeometry geometry;
	geometry.Initialise(namedData, false);
	for (const auto& top : {std::pair{1.0f, 1.0f}, std::pair{-7.0f, 3.0f}, std::pair{-11.0f, 4.0f}, std::pair{-15.0f, 5.0f}, std::pair{9.0f, 6.0f}})
	{
		const ParkGeometry::Hit hit = geometry.TestSegment(VL::Vec3(top.first, 10, 1), VL::Vec3(top.first, -5, 1));
		ASSERT_TRUE(hit.bHit) << top.first;
		EXPECT_NEAR(hit.v3Position.y, top.second, 1e-4f) << "the checks meet the box at " << top.first;
	}

	// Names without any `true` piece start at the first chunk.
	ParkScene namesOnly;
	ASSERT_TRUE(ParkScene_Load(sHead + box(-8, 3, R"("b")") + box(-12, 4, R"("a")") + "]}", namesOnly, sError)) << sError;
	EXPECT_EQ(namesOnly.bodyNames, (std::vector<std::string>{"b", "a"}));
}

// A named body's grind edges go with it, in a chunk after its own, and leave the park's edge chunk as it
// was; the `true` pieces' edges stay in the park's chunk, where runs recorded against them found them.
TEST(Parkgen, ANamedBodysEdgesLeaveTheParksEdgeChunkAsItWas)
{
	const std::string sHead = R"({"parkIndex": 0, "bounds": [-40, -40, 40, 40],
		"light": {"sky": [1, 1, 1], "sun": [1, 1, 1]}, "materials": [{"name": "m", "textures": ["t"]}], "volumes": [],
		"primitives": [{"type": "ground", "rect": [-40, -40, 40, 40], "material": "m"},
			{"type": "rail", "points": [[0, 2, -12], [0, 2, 12]], "material": "m", "posts": [[0, 2, 0]], "ownBody": true})";
	const std::string sNamed = R"(, {"type": "rail", "points": [[8, 2, -12], [8, 2, 12]], "material": "m", "posts": [[8, 2, 0]], "ownBody": "r"})";
	ParkScene without, with;
	std::string sError;
	ASSERT_TRUE(ParkScene_Load(sHead + "]}", without, sError)) << sError;
	ASSERT_TRUE(ParkScene_Load(sHead + sNamed + "]}", with, sError)) << sError;
	const ParkFileData plain = ParkScene_Build(without);
	const ParkFileData named = ParkScene_Build(with);
	ASSERT_FALSE(plain.edges.empty());
	ASSERT_EQ(named.bodies.size(), 2u);
	EXPECT_TRUE(named.bodies[0].edges.empty()) << "the `true` rail's edges stay in the park's chunk";
	EXPECT_EQ(named.bodies[1].edges.size(), plain.edges.size()) << "the same rail, 8 along";
	ParkFileOffsets plainOffsets, namedOffsets;
	const std::vector<uint8_t> plainBytes = ParkWriter_Write(plain, &plainOffsets);
	const std::vector<uint8_t> namedBytes = ParkWriter_Write(named, &namedOffsets);
	EXPECT_EQ(std::vector<uint8_t>(namedBytes.begin() + long(namedOffsets.nCollisionHeader), namedBytes.begin() + long(namedOffsets.nBodyHeader)),
		std::vector<uint8_t>(plainBytes.begin() + long(plainOffsets.nCollisionHeader), plainBytes.begin() + long(plainOffsets.nBodyHeader)))
		<< "collision, edges and volumes are the same bytes";
	ASSERT_EQ(namedOffsets.bodyEdgeHeaders.size(), 1u);
	EXPECT_GT(namedOffsets.bodyEdgeHeaders[0], namedOffsets.bodyHeaders[1]);
	EXPECT_EQ(std::string(namedBytes.begin() + long(namedOffsets.bodyEdgeHeaders[0]) + 4,
		namedBytes.begin() + long(namedOffsets.bodyEdgeHeaders[0]) + 8), k_szParkTagBodyEdges);

	ParkGeometry geometry;
	geometry.Initialise(named, false);
	EXPECT_EQ(geometry.edges.size(), 2 * plain.edges.size()) << "the checks meet both rails' edges";
}

TEST(Parkgen, AnOwnBodyThatIsNoNameIsRefused)
{
	const std::string sHead = R"({"parkIndex": 0, "bounds": [-20, -20, 20, 20],
		"light": {"sky": [1, 1, 1], "sun": [1, 1, 1]}, "materials": [{"name": "m", "textures": ["t"]}], "volumes": [],
		"primitives": [{"type": "box", "min": [0, 0, 0], "max": [2, 1, 2], "material": "m", "ownBody": )";
	for (const std::string sValue : {R"("")", "1", "[]", "null"})
	{
		ParkScene scene;
		std::string sError;
		EXPECT_FALSE(ParkScene_Load(sHead + sValue + "}]}", scene, sError)) << sValue;
		EXPECT_NE(sError.find("ownBody"), std::string::npos) << sValue << ": " << sError;
	}
	std::string sMany = R"({"parkIndex": 0, "bounds": [-20, -20, 20, 20],
		"light": {"sky": [1, 1, 1], "sun": [1, 1, 1]}, "materials": [{"name": "m", "textures": ["t"]}], "volumes": [], "primitives": [)";
	for (int i = 0; i <= k_nParkMaxBodies; ++i)
		sMany += std::string(i ? ", " : "") + R"({"type": "box", "min": [0, 0, 0], "max": [2, 1, 2], "material": "m", "ownBody": "b)" +
			std::to_string(i) + R"("})";
	ParkScene scene;
	std::string sError;
	EXPECT_FALSE(ParkScene_Load(sMany + "]}", scene, sError));
	EXPECT_NE(sError.find("bodies"), std::string::npos) << sError;
	// A body with edges and nothing that collides has no chunk for its edges to follow.
	EXPECT_FALSE(ParkScene_Load(R"({"parkIndex": 0, "bounds": [-20, -20, 20, 20], "light": {"sky": [1, 1, 1], "sun": [1, 1, 1]},
		"materials": [{"name": "m", "textures": ["t"]}], "volumes": [], "primitives": [{"type": "edge", "edgeType": "0x20000",
		"from": [0, 2, 0], "to": [0, 2, 24], "ownBody": "e"}]})", scene, sError));
	EXPECT_NE(sError.find("collides"), std::string::npos) << sError;
}

// A bowl built up on the ground as a body of its own (a figure-of-eight line beside a park whose
// runs are recorded) leaves the ground under it whole, so the main mesh keeps its bytes; a bowl sunk
// into the ground still cuts its hole.
TEST(Parkgen, ABowlStandingOnTheGroundLeavesItWhole)
{
	const std::string sHead = R"({"parkIndex": 0, "bounds": [-20, -20, 20, 20],
		"light": {"sky": [1, 1, 1], "sun": [1, 1, 1]}, "materials": [{"name": "m", "textures": ["t"]}], "volumes": [],
		"primitives": [{"type": "ground", "rect": [-20, -20, 20, 20], "material": "m"})";
	const std::string sRaised = R"(, {"type": "bowl", "floor": [-5, -5, 5, 5], "floorY": 0, "top": 4, "radius": 4,
		"lip": 50, "step": 1, "material": "m", "ownBody": true})";
	const std::string sSunk = R"(, {"type": "bowl", "floor": [-5, -5, 5, 5], "floorY": -4.05, "radius": 4,
		"step": 1, "material": "m"})";
	std::string sError;
	ParkScene without, raised, sunk;
	ASSERT_TRUE(ParkScene_Load(sHead + "]}", without, sError)) << sError;
	ASSERT_TRUE(ParkScene_Load(sHead + sRaised + "]}", raised, sError)) << sError;
	ASSERT_TRUE(ParkScene_Load(sHead + sSunk + "]}", sunk, sError)) << sError;
	ParkFileOffsets plainOffsets, raisedOffsets;
	const std::vector<uint8_t> plainBytes = ParkWriter_Write(ParkScene_Build(without), &plainOffsets);
	const ParkFileData raisedPark = ParkScene_Build(raised);
	const std::vector<uint8_t> raisedBytes = ParkWriter_Write(raisedPark, &raisedOffsets);
	ASSERT_EQ(raisedPark.bodies.size(), 1u);
	EXPECT_FALSE(raisedPark.bodies[0].polygons.empty());
	EXPECT_EQ(std::vector<uint8_t>(raisedBytes.begin() + long(raisedOffsets.nCollisionHeader),
		raisedBytes.begin() + long(raisedOffsets.nEdgeHeader)),
		std::vector<uint8_t>(plainBytes.begin() + long(plainOffsets.nCollisionHeader), plainBytes.begin() + long(plainOffsets.nEdgeHeader)))
		<< "the collision chunk is the same bytes";

	ParkGeometry geometry;
	geometry.Initialise(raisedPark, false);
	EXPECT_NEAR(geometry.TestSegment(VL::Vec3(0, 10, 0), VL::Vec3(0, -5, 0)).v3Position.y, 0.0f, 1e-4f) << "the floor";
	EXPECT_NEAR(geometry.TestSegment(VL::Vec3(7, -0.02f, 7), VL::Vec3(7, -5, 7)).v3Position.y, -0.05f, 1e-4f)
		<< "the ground under the wall";
	ParkGeometry sunkGeometry;
	sunkGeometry.Initialise(ParkScene_Build(sunk), false);
	EXPECT_LT(sunkGeometry.TestSegment(VL::Vec3(0, -0.02f, 0), VL::Vec3(0, -5, 0)).v3Position.y, -4.0f) << "the sunk bowl's floor";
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

	// A witness that does not say where a player's board gets its speed shows no gap a player can make.
	ParkScene noSpeedFrom = scene;
	for (SceneWitness& w : noSpeedFrom.witnesses)
		if (w.nGapId == 19)
			w.sSpeedFrom.clear();
	EXPECT_TRUE(Mentions(Check(noSpeedFrom), "gap 19 ")) << "a witness without its speed's source";
	EXPECT_TRUE(Mentions(Check(noSpeedFrom), "speedFrom"));

	ParkScene tooFast = scene;
	for (SceneWitness& w : tooFast.witnesses)
		w.fSpeed = std::max(w.fSpeed, 36.0f);
	EXPECT_TRUE(Mentions(Check(tooFast), "speed out of range"));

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

// The game leaves one polygon of The Schoolyard's main mesh out of collision, taking it for a coping
// edge; the park must stay short of it, or a face of its own goes missing under the board.
TEST(Parkgen, TheSchoolyardStaysShortOfThePolygonTheGameTakesForACoping)
{
	ParkScene scene;
	std::string sError;
	ASSERT_TRUE(ParkScene_Load(TempFolders::ReadFile(std::string(ZEMBRA_SOURCE_DIR) + "/content/parks/schoolyard.json"),
		scene, sError))
		<< sError;
	ASSERT_EQ(scene.sParkFile, k_szParkCopingPolygonFile);
	const size_t nPolygons = ParkScene_Build(scene).polygons.size();
	ASSERT_LE(nPolygons, size_t(k_nParkCopingPolygon));
	EXPECT_FALSE(Mentions(Check(scene), "for a coping edge"));

	// Grown past it by copies of a face sunk under the park, each a polygon of the main mesh.
	ParkScene grown = scene;
	const auto ground = std::find_if(scene.faces.begin(), scene.faces.end(), [](const SceneFace& f) {
		return f.points.size() == 4 && f.nBody < 0 && f.bCollide &&
			std::all_of(f.points.begin(), f.points.end(), [](const VL::Vec3& p) { return p.y < 0.0f; });
	});
	ASSERT_NE(ground, scene.faces.end());
	for (size_t i = nPolygons; i <= size_t(k_nParkCopingPolygon); ++i)
	{
		SceneFace copy = *ground;
		for (VL::Vec3& p : copy.points)
			p.y -= 20.0f + float(i - nPolygons);
		grown.faces.push_back(copy);
	}
	ASSERT_GT(ParkScene_Build(grown).polygons.size(), size_t(k_nParkCopingPolygon));
	EXPECT_TRUE(Mentions(Check(grown), "takes polygon 2137 of skatepark03.bin for a coping edge"));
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

// Whether a ray meets the front of a drawn, opaque face of the scene nearer than fFar. The park
// draws its opaque faces from the front only: one seen from behind hides nothing.
bool MeetsOpaqueLand(const ParkScene& scene, const VL::Vec3& v3From, const VL::Vec3& v3Direction, float fFar)
{
	for (const SceneFace& face : scene.faces)
	{
		if (face.nMaterial < 0 || scene.materials[size_t(face.nMaterial)].bAlpha || face.points.size() < 3)
			continue;
		const std::vector<VL::Vec3>& p = face.points;
		const VL::Vec3 n = (p[1] - p[0]).Cross(p[2] - p[0]);
		const float fAlong = n.Dot(v3Direction);
		if (fAlong > -1e-9f)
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

// Every scene of content/parks that names a park of the table, by its file name.
std::vector<std::string> EveryParkScene()
{
	std::vector<std::string> scenes;
	for (const SceneOfPark& scene : ScenesOfParks())
		if (scene.nPark < k_nNumWorlds)
			scenes.push_back(scene.sScene);
	std::sort(scenes.begin(), scenes.end());
	return scenes;
}

std::string SceneCaseName(const ::testing::TestParamInfo<std::string>& info)
{
	return info.param.substr(0, info.param.find('.'));
}

// The directions a view must meet the park's own faces in. Above the horizon a park whose row has
// a sky box sees its sky, whose pictures end at the horizon; a park without one has nothing but its
// own roof and walls there, up to the zenith.
std::vector<VL::Vec3> ViewDirections(bool bSky)
{
	const std::vector<float> elevations =
		bSky ? std::vector<float>{0.0f, -20.0f, -45.0f} : std::vector<float>{-45.0f, -20.0f, 0.0f, 20.0f, 45.0f, 70.0f};
	std::vector<VL::Vec3> directions;
	for (float fElevation : elevations)
	{
		const float e = fElevation * 3.14159265f / 180.0f;
		for (int nDegrees = 0; nDegrees < 360; nDegrees += 15)
		{
			const float r = float(nDegrees) * 3.14159265f / 180.0f;
			directions.emplace_back(std::sin(r) * std::cos(e), std::sin(e), std::cos(r) * std::cos(e));
		}
	}
	if (!bSky)
		directions.emplace_back(0.0f, 1.0f, 0.0f);
	return directions;
}

struct ViewPoint
{
	VL::Vec3 v3At;
	std::string sWhat;
};

// Where the park's camera stands: across the park at the heights a rider's camera reaches (over a
// park under a sky, as high as 60; under a roof, a pop's height over a deck), behind every start,
// and along the intro's flight.
std::vector<ViewPoint> ViewPoints(const ParkScene& scene, const WorldInfo& row, bool bSky)
{
	std::vector<ViewPoint> points;
	const float fX0 = scene.pfBoundsMin[0], fZ0 = scene.pfBoundsMin[1];
	const float fX1 = scene.pfBoundsMax[0], fZ1 = scene.pfBoundsMax[1];
	for (float fU : {0.02f, 0.5f, 0.98f})
		for (float fV : {0.02f, 0.5f, 0.98f})
			for (float fHeight : {1.0f, 12.0f, bSky ? 60.0f : 25.0f})
				points.push_back({VL::Vec3(fX0 + (fX1 - fX0) * fU, fHeight, fZ0 + (fZ1 - fZ0) * fV), "over the park"});
	for (int s = 0; s < row.nNumStartPositions; ++s)
		points.push_back({row.pStartPositions[s].v3CameraPosition, "start " + std::to_string(s)});
	for (int n = 0; n + 1 < row.nNumCamPathNodes; ++n)
		for (float t : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f})
			points.push_back({GameIntro_PathPosition(row.pCamPath, row.nNumCamPathNodes, n, t),
				"intro " + std::to_string(n) + "+" + std::to_string(t).substr(0, 4)});
	return points;
}

}

// The frame is cleared see-through: a view that meets none of the park's faces before the far
// plane (5000) shows that bare clear colour. From across the park, every start's camera and the
// intro's flight, a park under a sky meets its land or walls below the horizon (through the
// see-through fence), and a park without a sky its roof and walls in every direction. A course
// without either showed the clear colour over its walls from its first start and over most of its
// intro; a park under a sky without land round it showed a band of it across its far side.
class ParkgenLand : public ::testing::TestWithParam<std::string>
{
};

INSTANTIATE_TEST_SUITE_P(Scenes, ParkgenLand, ::testing::ValuesIn(EveryParkScene()), SceneCaseName);

TEST_P(ParkgenLand, EveryViewFromTheParkAndItsIntroMeetsThePark)
{
	ParkScene scene;
	std::string sError;
	const std::string sText = TempFolders::ReadFile(std::string(ZEMBRA_SOURCE_DIR) + "/content/parks/" + GetParam());
	ASSERT_TRUE(ParkScene_Load(sText, scene, sError)) << sError;
	ASSERT_GE(scene.nParkIndex, 0);
	ASSERT_LT(scene.nParkIndex, k_nNumWorlds);
	const WorldInfo& row = g_pWorldInfo[scene.nParkIndex];
	const bool bSky = (row.nFlags & k_nWorldFlagSkyBox) != 0;
	const std::vector<VL::Vec3> directions = ViewDirections(bSky);
	int nOpen = 0;
	std::string sOpen;
	for (const ViewPoint& point : ViewPoints(scene, row, bSky))
		for (const VL::Vec3& v3Direction : directions)
		{
			if (MeetsOpaqueLand(scene, point.v3At, v3Direction, 5000.0f))
				continue;
			if (++nOpen <= 5)
				sOpen += "\n  " + point.sWhat + " (" + std::to_string(point.v3At.x) + ", " + std::to_string(point.v3At.y) +
					", " + std::to_string(point.v3At.z) + ") looking (" + std::to_string(v3Direction.x) + ", " +
					std::to_string(v3Direction.y) + ", " + std::to_string(v3Direction.z) + ")";
		}
	EXPECT_EQ(nOpen, 0) << "views that meet nothing of the park:" << sOpen;
}

// A witness pops as the game's ollie does: the speed along (n.x kv, n.y + 2, n.z kv), kv = 0.04 of
// the rolling speed (at most 2), raised to 35 x (0.8 n.y + 0.4); level ground gives 42 upwards
// whatever the rolling speed, a bank less and tilted off the vertical; a board already faster
// along that direction keeps its speed.
TEST(Parkgen, AWitnessPopsAsTheGamesOllie)
{
	const VL::Vec3 v3Level = ParkGeometry_PopVelocity(VL::Vec3(15.0f, 0.0f, 0.0f), VL::Vec3(0.0f, 1.0f, 0.0f));
	EXPECT_NEAR((v3Level - VL::Vec3(15.0f, 42.0f, 0.0f)).Length(), 0.0f, 1e-4f);

	const VL::Vec3 v3Normal(0.6f, 0.8f, 0.0f);
	const VL::Vec3 v3Rolling(-8.0f, 6.0f, 0.0f);    // up the bank at 10
	VL::Vec3 u(0.6f * 0.4f, 2.8f, 0.0f);
	u.Normalise();
	const VL::Vec3 v3Bank = ParkGeometry_PopVelocity(v3Rolling, v3Normal);
	EXPECT_NEAR(v3Bank.Dot(u), 35.0f * (0.8f * 0.8f + 0.4f), 1e-3f);
	EXPECT_NEAR((v3Bank - v3Rolling).Cross(u).Length(), 0.0f, 1e-4f) << "the pop is along u only";

	const VL::Vec3 v3Fast(0.0f, 50.0f, 0.0f);
	EXPECT_EQ(ParkGeometry_PopVelocity(v3Fast, VL::Vec3(0.0f, 1.0f, 0.0f)), v3Fast);
}

namespace
{

// Park 0's first witness with the gap it shows, and the park's geometry.
struct ParkZeroWitness
{
	ParkScene scene;
	ParkGeometry geometry;
	SceneWitness witness;
	const GapInfo* pGap = nullptr;
};

bool LoadParkZeroWitness(ParkZeroWitness& out)
{
	std::string sError;
	if (!ParkScene_Load(SceneText(), out.scene, sError) || out.scene.witnesses.empty())
		return false;
	out.geometry.Initialise(ParkScene_Build(out.scene), false);
	out.witness = out.scene.witnesses.front();
	const GapInfo* pGaps = g_pWorldInfo[0].pGapList;
	for (int g = 0; g < WorldInfo_CountGaps(pGaps); ++g)
		if ((pGaps[g].nId & 0xFFF) == out.witness.nGapId)
			out.pGap = &pGaps[g];
	return out.pGap != nullptr;
}

}   // namespace

// The game counts some gaps only from a ramp, and a board pushed on level ground rolls at most 20:
// a witness from level ground is refused for such a gap, and faster than a push on level ground.
TEST(Parkgen, AWitnessTakesOffAsTheGameCountsIt)
{
	ParkZeroWitness p;
	ASSERT_TRUE(LoadParkZeroWitness(p));
	const GapInfo& gap = *p.pGap;
	std::string sReason;
	ASSERT_TRUE(ParkGeometry_CheckWitness(p.geometry, gap.szStartMarker, gap.szEndMarker, p.witness, &sReason)) << sReason;
	const ParkGeometry::Hit below =
		p.geometry.TestSegment(p.witness.v3From + VL::Vec3(0, 0.3f, 0), p.witness.v3From - VL::Vec3(0, 0.3f, 0));
	ASSERT_TRUE(below.bHit);
	ASSERT_GT(below.v3Normal.y, 0.95f) << "park 0's first witness takes off from level ground";

	EXPECT_FALSE(ParkGeometry_CheckWitness(p.geometry, gap.szStartMarker, gap.szEndMarker, p.witness, &sReason, 0.8f));
	EXPECT_NE(sReason.find("flatter than the gap allows"), std::string::npos) << sReason;

	SceneWitness fast = p.witness;
	fast.fSpeed = 25.0f;
	EXPECT_FALSE(ParkGeometry_CheckWitness(p.geometry, gap.szStartMarker, gap.szEndMarker, fast, &sReason));
	EXPECT_NE(sReason.find("faster than a pushed board"), std::string::npos) << sReason;
}

// A gap the scene lists as unwitnessed, with its reason, passes the checks without a witness; the
// list needs a reason for each.
TEST(Parkgen, AnUnwitnessedGapNeedsItsReason)
{
	ParkZeroWitness p;
	ASSERT_TRUE(LoadParkZeroWitness(p));
	ParkScene scene = p.scene;
	const int nGap = p.witness.nGapId;
	scene.witnesses.erase(std::remove_if(scene.witnesses.begin(), scene.witnesses.end(),
		[nGap](const SceneWitness& w) { return w.nGapId == nGap; }), scene.witnesses.end());
	const std::string sGap = "gap " + std::to_string(nGap) + " ";
	EXPECT_TRUE(Mentions(Check(scene), sGap));
	scene.unwitnessed.push_back(SceneUnwitnessed{nGap, "the end volume is out of reach"});
	EXPECT_FALSE(Mentions(Check(scene), sGap));

	const std::string sHead = R"({"bounds": [0, 0, 1, 1], "light": {"sky": [1, 1, 1], "sun": [1, 1, 1]},
		"materials": [], "primitives": [], "volumes": [], "unwitnessed": [{"gap": 1, "why": )";
	ParkScene read;
	std::string sError;
	EXPECT_TRUE(ParkScene_Load(sHead + "\"out of reach\"}]}", read, sError)) << sError;
	ASSERT_EQ(read.unwitnessed.size(), 1u);
	EXPECT_EQ(read.unwitnessed[0].nGapId, 1);
	EXPECT_EQ(read.unwitnessed[0].sWhy, "out of reach");
	EXPECT_FALSE(ParkScene_Load(sHead + "\"\"}]}", read, sError));
	EXPECT_NE(sError.find("reason"), std::string::npos) << sError;
}

namespace
{

// A profile alone, swept along z across x from x = 0, and where a board rolls on it.
struct ProfileFaceCase
{
	const char* szName;
	const char* szPoints;
	std::vector<float> rolledAt;   // x
};

class ProfileFaces : public ::testing::TestWithParam<ProfileFaceCase>
{
};

}   // namespace

// Every face a board rolls on faces up and out of the profile, whatever its outline. Judged from the
// middle of its points, the concave curve of a small quarter, a roll-in's foot below its crest and
// the hollows between waves faced down into the solid, and the board met their backs and stopped.
TEST_P(ProfileFaces, FaceUpWhereTheBoardRolls)
{
	const std::string sScene = std::string(R"({"bounds": [-20, -20, 20, 20], "light": {"sky": [1, 1, 1], "sun": [1, 1, 1]},
		"materials": [{"name": "m", "textures": ["ground"]}], "volumes": [], "primitives": [
		{"type": "profile", "from": [0, 0, -4], "to": [0, 0, 4], "across": [1, 0, 0], "material": "m", "points": )") +
		GetParam().szPoints + "}]}";
	ParkScene scene;
	std::string sError;
	ASSERT_TRUE(ParkScene_Load(sScene, scene, sError)) << sError;
	ParkGeometry geometry;
	geometry.Initialise(ParkScene_Build(scene), false);
	for (float x : GetParam().rolledAt)
	{
		const ParkGeometry::Hit hit = geometry.TestSegment(VL::Vec3(x, 20.0f, 1.0f), VL::Vec3(x, -5.0f, 1.0f));
		ASSERT_TRUE(hit.bHit) << x;
		EXPECT_GT(hit.v3Normal.y, 0.1f) << "the face under x " << x << " faces down";
	}
}

INSTANTIATE_TEST_SUITE_P(Parkgen, ProfileFaces,
	::testing::Values(
		ProfileFaceCase{"SmallQuarter", "[[0, -0.05], [1.5, 0.1], [3.0, 0.55], [4.2, 1.2], [5.0, 1.95], [5.0, -0.05]]",
			{0.75f, 2.2f, 3.6f, 4.6f}},
		ProfileFaceCase{"RollIn", "[[0, -0.05], [0, 6], [2, 6], [4, 5.5], [9.5, 1.2], [12, 0.28], [14.9, -0.05]]",
			{1.0f, 3.0f, 6.0f, 10.5f, 13.5f}},
		ProfileFaceCase{"Waves",
			"[[0, -0.05], [2, 0.125], [4, 0.275], [6, 0.35], [8, 0.275], [10, 0.125], [12, 0.05], [14, 0.125], [16, 0.275], "
			"[18, 0.35], [20, 0.275], [22, 0.125], [24, -0.05]]",
			{1.0f, 5.0f, 9.0f, 11.0f, 13.0f, 17.0f, 23.0f}},
		ProfileFaceCase{"Hump", "[[0, -0.05], [3, 1], [6, 1], [9, -0.05]]", {1.5f, 4.5f, 7.5f}}),
	[](const ::testing::TestParamInfo<ProfileFaceCase>& info) { return std::string(info.param.szName); });

namespace
{

// A profile swept along z from -4 to 4 across x, and a point on its slope near its foot that a board
// rides over past its end.
struct ProfileEndCase
{
	const char* szName;
	const char* szFields;   // its points, and its pivot if it names one
	size_t nFacesAtAnEnd;   // 0: whatever the cut gives
	float fFootU;           // across, where the slope is low
};

class ProfileEnds : public ::testing::TestWithParam<ProfileEndCase>
{
};

float TwiceArea(const std::vector<std::pair<float, float>>& points)
{
	float f = 0.0f;
	for (size_t i = 0; i < points.size(); ++i)
	{
		const auto& p = points[i];
		const auto& q = points[(i + 1) % points.size()];
		f += p.first * q.second - q.first * p.second;
	}
	return f;
}

}   // namespace

// A profile's end is closed by faces that together cover its outline once and nothing outside it: a
// fan from a peak over a curved-in foot reached up to the line from the peak to the foot's end, and a
// board riding past the end low on the slope met a fin there and stopped.
TEST_P(ProfileEnds, CoverTheOutlineAndNothingMore)
{
	const ProfileEndCase& c = GetParam();
	const std::string sScene = std::string(R"({"bounds": [-40, -40, 40, 40], "light": {"sky": [1, 1, 1], "sun": [1, 1, 1]},
		"materials": [{"name": "m", "textures": ["ground"]}], "volumes": [], "primitives": [
		{"type": "profile", "from": [0, 0, -4], "to": [0, 0, 4], "across": [1, 0, 0], "material": "m", )") +
		c.szFields + "}]}";
	ParkScene scene;
	std::string sError;
	ASSERT_TRUE(ParkScene_Load(sScene, scene, sError)) << sError;
	const auto outline = nlohmann::json::parse(std::string("{") + c.szFields + "}")["points"].get<std::vector<std::pair<float, float>>>();
	const float fArea = std::fabs(TwiceArea(outline)) * 0.5f;
	for (float z : {-4.0f, 4.0f})
	{
		float fCovered = 0.0f;
		size_t nFaces = 0;
		for (const SceneFace& face : scene.faces)
		{
			if (!std::all_of(face.points.begin(), face.points.end(), [z](const VL::Vec3& p) { return p.z == z; }))
				continue;
			++nFaces;
			ASSERT_LE(face.points.size(), size_t(k_nParkPolygonMaxVertices));
			std::vector<std::pair<float, float>> flat;
			for (const VL::Vec3& p : face.points)
				flat.push_back({p.x, p.y});
			// Convex, each corner turning the same way as the whole face.
			const float fTurn = TwiceArea(flat);
			for (size_t k = 0; k < flat.size(); ++k)
			{
				const auto& p = flat[k];
				const auto& q = flat[(k + 1) % flat.size()];
				const auto& r = flat[(k + 2) % flat.size()];
				EXPECT_GE(((q.first - p.first) * (r.second - p.second) - (r.first - p.first) * (q.second - p.second)) * fTurn, -1e-4f)
					<< "a face at z " << z << " bends in";
			}
			fCovered += std::fabs(fTurn) * 0.5f;
		}
		EXPECT_NEAR(fCovered, fArea, fArea * 1e-4f) << "the faces at z " << z << " cover more or less than the outline";
		if (c.nFacesAtAnEnd != 0)
		{
			EXPECT_EQ(nFaces, c.nFacesAtAnEnd) << "an outline seen whole from its pivot keeps its fan";
		}
	}
	// Riding past the end, a little above the slope near its foot, the board meets nothing.
	ParkGeometry geometry;
	geometry.Initialise(ParkScene_Build(scene), false);
	const ParkGeometry::Hit slope = geometry.TestSegment(VL::Vec3(c.fFootU, 20.0f, 0.0f), VL::Vec3(c.fFootU, -5.0f, 0.0f));
	ASSERT_TRUE(slope.bHit);
	const float y = slope.v3Position.y + 0.1f;
	EXPECT_FALSE(geometry.TestSegment(VL::Vec3(c.fFootU, y, -8.0f), VL::Vec3(c.fFootU, y, -3.0f)).bHit) << "a fin at its first end";
	EXPECT_FALSE(geometry.TestSegment(VL::Vec3(c.fFootU, y, 8.0f), VL::Vec3(c.fFootU, y, 3.0f)).bHit) << "a fin at its last end";
}

INSTANTIATE_TEST_SUITE_P(Parkgen, ProfileEnds,
	::testing::Values(
		ProfileEndCase{"BellSpine",
			R"("points": [[8.4015, -1.0], [10.7077, -0.7304], [12.8895, 0.0637], [14.8294, 1.3396], [18.0, 4.0], [21.1706, 1.3396],
				[23.1105, 0.0637], [25.2923, -0.7304], [27.5985, -1.0]])",
			0, 26.0f},
		ProfileEndCase{"HumpWithCurvedFeetFannedFromItsPeak",
			R"("capPivot": 4, "points": [[0, -0.05], [2, 0.05], [3.5, 0.4], [4.5, 1.2], [6, 2.6], [7.5, 1.2], [8.5, 0.4], [10, 0.05],
				[12, -0.05]])",
			0, 3.0f},
		ProfileEndCase{"StraightHump", R"("points": [[0, -0.05], [3, 1], [6, 1], [9, -0.05]])", 2, 1.0f}),
	[](const ::testing::TestParamInfo<ProfileEndCase>& info) { return std::string(info.param.szName); });

namespace
{

// A kicker alone on a ground plane: its lip along z at x = 0, 2.8 above the ground, facing +x.
struct KickerCase
{
	const char* szName;
	const char* szShape;       // the kicker's own fields after its lip and facing
	float fLipNormalY;         // the surface's normal just in front of the lip
};

class Kicker : public ::testing::TestWithParam<KickerCase>
{
protected:
	void Build()
	{
		const std::string sScene = std::string(R"({"bounds": [-20, -20, 20, 20], "light": {"sky": [1, 1, 1], "sun": [1, 1, 1]},
			"materials": [{"name": "m", "textures": ["ground"]}], "volumes": [], "primitives": [
			{"type": "ground", "rect": [-20, -20, 20, 20], "y": -1.0, "material": "m"},
			{"type": "kicker", "lip": [[0, 1.8, -4], [0, 1.8, 4]], "facing": [1, 0, 0], "ground": -1.0, "material": "m", )") +
			GetParam().szShape + "}]}";
		ParkScene scene;
		std::string sError;
		EXPECT_TRUE(ParkScene_Load(sScene, scene, sError)) << sError;
		geometry.Initialise(ParkScene_Build(scene), false);
	}

	ParkGeometry::Hit Down(float x) const
	{
		return geometry.TestSegment(VL::Vec3(x, 10.0f, 0.0f), VL::Vec3(x, -5.0f, 0.0f));
	}

	ParkGeometry geometry;
};

}   // namespace

// The board leaves a kicker as steep as its lip, rolls onto it from level ground at its toe, and
// meets its back and sides from outside.
TEST_P(Kicker, RisesFromItsToeToItsLip)
{
	Build();
	const ParkGeometry::Hit lip = Down(0.3f);
	ASSERT_TRUE(lip.bHit);
	EXPECT_NEAR(lip.v3Normal.y, GetParam().fLipNormalY, 0.02f);
	EXPECT_GT(lip.v3Normal.x, 0.0f) << "the surface faces the run-up";
	EXPECT_LT(lip.v3Position.y, 1.8f);
	EXPECT_GT(lip.v3Position.y, 1.0f);

	// From the ground up the run-up's side, never higher than the lip, never a step.
	float fLast = -1.0f;
	for (float x = 6.0f; x > 0.05f; x -= 0.25f)
	{
		const ParkGeometry::Hit hit = Down(x);
		ASSERT_TRUE(hit.bHit) << x;
		EXPECT_GE(hit.v3Position.y, fLast - 1e-3f) << x;
		EXPECT_LT(hit.v3Position.y - fLast, 0.45f) << "a step at " << x;
		EXPECT_LE(hit.v3Position.y, 1.8f + 1e-3f) << x;
		fLast = hit.v3Position.y;
	}
	EXPECT_NEAR(Down(0.02f).v3Position.y, 1.8f, 0.05f) << "the surface reaches the lip";
	EXPECT_NEAR(Down(5.5f).v3Normal.y, 1.0f, 1e-3f) << "level ground past the toe";

	// Behind the lip the ground; the back and the sides face out.
	EXPECT_NEAR(Down(-0.5f).v3Position.y, -1.0f, 1e-3f);
	const ParkGeometry::Hit back = geometry.TestSegment(VL::Vec3(-3.0f, 0.5f, 0.0f), VL::Vec3(3.0f, 0.5f, 0.0f));
	ASSERT_TRUE(back.bHit);
	EXPECT_NEAR(back.v3Position.x, 0.0f, 1e-3f);
	EXPECT_LT(back.v3Normal.x, -0.99f);
	const ParkGeometry::Hit side = geometry.TestSegment(VL::Vec3(0.5f, 0.0f, 9.0f), VL::Vec3(0.5f, 0.0f, 0.0f));
	ASSERT_TRUE(side.bHit);
	EXPECT_NEAR(side.v3Position.z, 4.0f, 1e-3f);
	EXPECT_GT(side.v3Normal.z, 0.99f);
}

INSTANTIATE_TEST_SUITE_P(Parkgen, Kicker,
	::testing::Values(
		// One curve over a run of 5: tangent to the ground at the toe, 58.5 degrees at the lip, drawn in
		// pieces about 1 long (the last one at 53.6 degrees).
		KickerCase{"OneCurve", R"("run": 5)", 0.593f},
		// A curve, then straight at 40 degrees for the last part.
		KickerCase{"StraightAtItsLip", R"("run": 4.5, "angle": 40)", 0.766f},
		// An angle the run and rise cannot reach with a curve and a straight part: one curve.
		KickerCase{"UnreachableAngle", R"("run": 5, "angle": 80)", 0.593f}),
	[](const ::testing::TestParamInfo<KickerCase>& info) { return std::string(info.param.szName); });

namespace
{

// A swept shape with one input wrong, and what its refusal names.
struct BadSweepCase
{
	const char* szName;
	const char* szPrimitive;
	const char* szMessage;
};

class BadSweep : public ::testing::TestWithParam<BadSweepCase>
{
};

}   // namespace

// A quarter or a kicker whose facing has no direction across the ground, or whose curve would be cut
// into pieces of no length (which never ends), or a pyramid bent outside its own bank, is refused
// with what is wrong rather than built.
TEST_P(BadSweep, IsRefusedWithItsReason)
{
	const std::string sHead = R"({"bounds": [-20, -20, 20, 20], "light": {"sky": [1, 1, 1], "sun": [1, 1, 1]},
		"materials": [{"name": "m", "textures": ["ground"]}], "volumes": [], "primitives": [)";
	ParkScene scene;
	std::string sError;
	EXPECT_FALSE(ParkScene_Load(sHead + GetParam().szPrimitive + "]}", scene, sError));
	EXPECT_NE(sError.find(GetParam().szMessage), std::string::npos) << sError;
}

INSTANTIATE_TEST_SUITE_P(Parkgen, BadSweep,
	::testing::Values(
		BadSweepCase{"KickerFacingUp",
			R"({"type": "kicker", "lip": [[0, 1.8, -4], [0, 1.8, 4]], "facing": [0, 1, 0], "run": 5, "material": "m"})",
			"kicker's facing must point across the ground"},
		BadSweepCase{"KickerWithoutFacing", R"({"type": "kicker", "lip": [[0, 1.8, -4], [0, 1.8, 4]], "run": 5, "material": "m"})",
			"kicker needs a facing"},
		BadSweepCase{"KickerStepZero",
			R"({"type": "kicker", "lip": [[0, 1.8, -4], [0, 1.8, 4]], "facing": [1, 0, 0], "step": 0, "material": "m"})",
			"kicker's step must be"},
		BadSweepCase{"KickerStepNegative",
			R"({"type": "kicker", "lip": [[0, 1.8, -4], [0, 1.8, 4]], "facing": [1, 0, 0], "step": -2, "material": "m"})",
			"kicker's step must be"},
		BadSweepCase{"KickerStepText",
			R"({"type": "kicker", "lip": [[0, 1.8, -4], [0, 1.8, 4]], "facing": [1, 0, 0], "step": "1", "material": "m"})",
			"kicker's step must be"},
		BadSweepCase{"QuarterFacingZero",
			R"({"type": "quarter", "coping": [[0, 6, -4], [0, 6, 4]], "facing": [0, 0, 0], "material": "m"})",
			"quarter's facing must point across the ground"},
		BadSweepCase{"QuarterStepTiny",
			R"({"type": "quarter", "coping": [[0, 6, -4], [0, 6, 4]], "facing": [1, 0, 0], "step": 0.001, "material": "m"})",
			"quarter's step must be"},
		BadSweepCase{"ProfileCrossingItself",
			R"({"type": "profile", "from": [0, 0, -4], "to": [0, 0, 4], "across": [1, 0, 0], "points": [[0, 0], [4, 2], [4, 0], [0, 2]], "material": "m"})",
			"profile's points, joined in order and back to the first, cross themselves"},
		BadSweepCase{"ProfileOfOnePoint",
			R"({"type": "profile", "from": [0, 0, -4], "to": [0, 0, 4], "across": [1, 0, 0], "points": [[0, 0]], "material": "m"})",
			"profile needs two or more points"},
		BadSweepCase{"ProfilePointOfText",
			R"({"type": "profile", "from": [0, 0, -4], "to": [0, 0, 4], "across": [1, 0, 0], "points": [[0, 0], [4, "2"]], "material": "m"})",
			"profile needs two or more points"},
		BadSweepCase{"ProfileCapPivotPastItsPoints",
			R"({"type": "profile", "from": [0, 0, -4], "to": [0, 0, 4], "across": [1, 0, 0], "points": [[0, 0], [3, 1], [6, 0]], "capPivot": 3, "material": "m"})",
			"profile's capPivot must be the index of one of its points, 0 to 2"},
		BadSweepCase{"ProfileCapPivotNegative",
			R"({"type": "profile", "from": [0, 0, -4], "to": [0, 0, 4], "across": [1, 0, 0], "points": [[0, 0], [3, 1], [6, 0]], "capPivot": -1, "material": "m"})",
			"profile's capPivot must be"},
		BadSweepCase{"ProfileCapPivotOfText",
			R"({"type": "profile", "from": [0, 0, -4], "to": [0, 0, 4], "across": [1, 0, 0], "points": [[0, 0], [3, 1], [6, 0]], "capPivot": "1", "material": "m"})",
			"profile's capPivot must be"},
		BadSweepCase{"BowlStepZero",
			R"({"type": "bowl", "floor": [-5, -5, 5, 5], "floorY": -6, "radius": 4, "step": 0, "material": "m"})",
			"bowl's step must be"},
		BadSweepCase{"BowlStepText",
			R"({"type": "bowl", "floor": [-5, -5, 5, 5], "floorY": -6, "radius": 4, "step": "2", "material": "m"})",
			"bowl's step must be"},
		BadSweepCase{"BowlCornerStepsZero",
			R"({"type": "bowl", "floor": [-5, -5, 5, 5], "floorY": -6, "radius": 4, "cornerSteps": 0, "material": "m"})",
			"bowl's cornerSteps must be"},
		BadSweepCase{"QuarterRadiusZero",
			R"({"type": "quarter", "coping": [[0, 6, -4], [0, 6, 4]], "facing": [1, 0, 0], "radius": 0, "material": "m"})",
			"quarter's radius must be"},
		BadSweepCase{"QuarterCopingUnderItsGround",
			R"({"type": "quarter", "coping": [[0, -2, -4], [0, -2, 4]], "facing": [1, 0, 0], "material": "m"})",
			"quarter's coping must stand above"},
		BadSweepCase{"QuarterCoveredCopingNotAList",
			R"({"type": "quarter", "coping": [[0, 6, -8], [0, 6, 8]], "facing": [1, 0, 0], "coveredCoping": 4, "material": "m"})",
			"quarter's coveredCoping must be a list of [from, to]"},
		BadSweepCase{"QuarterCoveredCopingOfOneNumber",
			R"({"type": "quarter", "coping": [[0, 6, -8], [0, 6, 8]], "facing": [1, 0, 0], "coveredCoping": [[4]], "material": "m"})",
			"quarter's coveredCoping must be a list of [from, to]"},
		BadSweepCase{"QuarterCoveredCopingOfText",
			R"({"type": "quarter", "coping": [[0, 6, -8], [0, 6, 8]], "facing": [1, 0, 0], "coveredCoping": [[4, "8"]], "material": "m"})",
			"quarter's coveredCoping must be a list of [from, to]"},
		BadSweepCase{"QuarterCoveredCopingBackwards",
			R"({"type": "quarter", "coping": [[0, 6, -8], [0, 6, 8]], "facing": [1, 0, 0], "coveredCoping": [[8, 4]], "material": "m"})",
			"stretch [8, 4] must run forwards within its coping, 0 to 16"},
		BadSweepCase{"QuarterCoveredCopingOfNoLength",
			R"({"type": "quarter", "coping": [[0, 6, -8], [0, 6, 8]], "facing": [1, 0, 0], "coveredCoping": [[4, 4]], "material": "m"})",
			"stretch [4, 4] must run forwards"},
		BadSweepCase{"QuarterCoveredCopingBeforeItsStart",
			R"({"type": "quarter", "coping": [[0, 6, -8], [0, 6, 8]], "facing": [1, 0, 0], "coveredCoping": [[-1, 4]], "material": "m"})",
			"stretch [-1, 4] must run forwards within its coping"},
		BadSweepCase{"QuarterCoveredCopingPastItsEnd",
			R"({"type": "quarter", "coping": [[0, 6, -8], [0, 6, 8]], "facing": [1, 0, 0], "coveredCoping": [[12, 17]], "material": "m"})",
			"stretch [12, 17] must run forwards within its coping, 0 to 16"},
		BadSweepCase{"QuarterCoveredCopingOverlapping",
			R"({"type": "quarter", "coping": [[0, 6, -8], [0, 6, 8]], "facing": [1, 0, 0], "coveredCoping": [[2, 8], [6, 10]], "material": "m"})",
			"stretch [6, 10] overlaps or comes before"},
		BadSweepCase{"QuarterCoveredCopingOutOfOrder",
			R"({"type": "quarter", "coping": [[0, 6, -8], [0, 6, 8]], "facing": [1, 0, 0], "coveredCoping": [[10, 12], [2, 4]], "material": "m"})",
			"stretch [2, 4] overlaps or comes before"},
		BadSweepCase{"QuarterCoveredCopingOfTextPoints",
			R"({"type": "quarter", "coping": [[0, 6, -8], [0, 6, "8"]], "facing": [1, 0, 0], "coveredCoping": [[2, 4]], "material": "m"})",
			"quarter's coping must be two points of three numbers"},
		BadSweepCase{"BowlFloorAboveItsTop",
			R"({"type": "bowl", "floor": [-5, -5, 5, 5], "floorY": 2, "radius": 4, "material": "m"})", "bowl's floor must lie below"},
		BadSweepCase{"BowlRadiusZero", R"({"type": "bowl", "floor": [-5, -5, 5, 5], "floorY": -6, "radius": 0, "material": "m"})",
			"bowl's radius must be"},
		BadSweepCase{"BowlWithoutFloor", R"({"type": "bowl", "floorY": -6, "radius": 4, "material": "m"})",
			"bowl needs a floor"},
		BadSweepCase{"BowlLipTooFlat",
			R"({"type": "bowl", "floor": [-5, -5, 5, 5], "floorY": -6, "radius": 4, "lip": 20, "material": "m"})",
			"bowl's lip must be an angle"},
		BadSweepCase{"BowlLipText",
			R"({"type": "bowl", "floor": [-5, -5, 5, 5], "floorY": -6, "radius": 4, "lip": "60", "material": "m"})",
			"bowl's lip must be an angle"},
		// 3 deep and 8 out: a curve to 80 degrees alone already rises higher than the bowl is deep.
		BadSweepCase{"BowlLipOutOfReach",
			R"({"type": "bowl", "floor": [-5, -5, 5, 5], "floorY": -3.05, "radius": 8, "lip": 80, "material": "m"})",
			"bowl's lip of 80 degrees cannot be reached"},
		BadSweepCase{"PyramidBreakWithoutItsRun",
			R"({"type": "pyramid", "centre": [0, 0, 0], "height": 4, "run": 8, "breakHeight": 1, "material": "m"})",
			"bent pyramid needs both a breakHeight and a breakRun"},
		BadSweepCase{"PyramidBreakOfText",
			R"({"type": "pyramid", "centre": [0, 0, 0], "height": 4, "run": 8, "breakHeight": "1", "breakRun": 3, "material": "m"})",
			"must be numbers"},
		BadSweepCase{"PyramidBreakAtItsTop",
			R"({"type": "pyramid", "centre": [0, 0, 0], "height": 4, "run": 8, "breakHeight": 4, "breakRun": 3, "material": "m"})",
			"breakHeight must be above 0 and below its height, 4"},
		BadSweepCase{"PyramidBreakAtItsFoot",
			R"({"type": "pyramid", "centre": [0, 0, 0], "height": 4, "run": 8, "breakHeight": 0, "breakRun": 3, "material": "m"})",
			"breakHeight must be above 0"},
		BadSweepCase{"PyramidBreakPastItsFoot",
			R"({"type": "pyramid", "centre": [0, 0, 0], "height": 4, "run": 8, "breakHeight": 1, "breakRun": 9, "material": "m"})",
			"breakRun must be above 0 and below its run, 8"},
		// The break's run against the pyramid's own default run of 8.
		BadSweepCase{"PyramidBreakPastItsDefaultRun",
			R"({"type": "pyramid", "centre": [0, 0, 0], "breakHeight": 1, "breakRun": 8, "material": "m"})",
			"below its run, 8"}),
	[](const ::testing::TestParamInfo<BadSweepCase>& info) { return std::string(info.param.szName); });

namespace
{

// A pyramid alone on a ground plane at -1, centred on the origin, and the slopes a board rolls up
// on each of its four sides: from its foot to the break, then from the break to its top (one slope
// all the way without a bend).
struct PyramidCase
{
	const char* szName;
	const char* szShape;       // the pyramid's own fields after its centre
	float fYaw;
	float fTop;                // half its top
	float fRun;
	float fBreakRun;           // 0 without a bend
	float fBreakHeight;
	float fLowerDegrees;
	float fUpperDegrees;
	float fHeight;
};

class Pyramid : public ::testing::TestWithParam<PyramidCase>
{
};

// A quarter 16 long whose coping runs from z = -8 to z = 8 at x = 0, rising to 6 and facing +x,
// with some stretches of its coping covered by another shape.
struct CoveredCopingCase
{
	const char* szName;
	const char* szCovered;                           // the coveredCoping field, empty for none
	std::vector<std::tuple<bool, float, float>> edges;  // takes a grind, from and to in z, in order
};

class CoveredCoping : public ::testing::TestWithParam<CoveredCopingCase>
{
};

}   // namespace

// Every side rises from the ground at its foot, meets the break at its height, and faces up and out
// at the slope its band gives; the top is level at the pyramid's height.
TEST_P(Pyramid, RisesOnEverySideAtItsSlopes)
{
	const PyramidCase& c = GetParam();
	const std::string sScene = std::string(R"({"bounds": [-30, -30, 30, 30], "light": {"sky": [1, 1, 1], "sun": [1, 1, 1]},
		"materials": [{"name": "m", "textures": ["ground"]}], "volumes": [], "primitives": [
		{"type": "ground", "rect": [-30, -30, 30, 30], "y": -1.0, "material": "m"},
		{"type": "pyramid", "centre": [0, -1.0, 0], "material": "m", )") + c.szShape + "}]}";
	ParkScene scene;
	std::string sError;
	ASSERT_TRUE(ParkScene_Load(sScene, scene, sError)) << sError;
	ParkGeometry geometry;
	geometry.Initialise(ParkScene_Build(scene), false);
	auto down = [&](const VL::Vec3& v3At) {
		return geometry.TestSegment(VL::Vec3(v3At.x, 20.0f, v3At.z), VL::Vec3(v3At.x, -5.0f, v3At.z));
	};
	const float fRad = c.fYaw * 3.14159265f / 180.0f;
	const VL::Vec3 v3X(std::cos(fRad), 0.0f, -std::sin(fRad)), v3Z(std::sin(fRad), 0.0f, std::cos(fRad));
	const float fBreak = c.fBreakRun > 0.0f ? c.fBreakRun : 0.5f * c.fRun;
	const float fBase = c.fTop + c.fRun;
	for (const VL::Vec3& v3Out : {v3X, -v3X, v3Z, -v3Z})
	{
		const std::pair<float, float> bands[2] = {{fBase - 0.5f * fBreak, c.fLowerDegrees},
			{c.fTop + 0.5f * (c.fRun - fBreak), c.fUpperDegrees}};
		for (const auto& [fAt, fDegrees] : bands)
		{
			const ParkGeometry::Hit hit = down(v3Out * fAt);
			ASSERT_TRUE(hit.bHit) << fAt;
			EXPECT_NEAR(std::acos(hit.v3Normal.y) * 180.0f / 3.14159265f, fDegrees, 0.1f) << "out " << fAt;
			EXPECT_GT(hit.v3Normal.Dot(v3Out), 0.0f) << "the face at " << fAt << " faces away from the pyramid";
		}
		EXPECT_NEAR(down(v3Out * (fBase + 0.2f)).v3Position.y, -1.0f, 1e-3f) << "the ground past its foot";
		if (c.fBreakRun > 0.0f)
		{
			EXPECT_NEAR(down(v3Out * (fBase - c.fBreakRun)).v3Position.y, -1.0f + c.fBreakHeight, 1e-3f) << "the break";
		}
		const ParkGeometry::Hit top = down(v3Out * (0.5f * c.fTop));
		EXPECT_NEAR(top.v3Position.y, -1.0f + c.fHeight, 1e-3f);
		EXPECT_NEAR(top.v3Normal.y, 1.0f, 1e-4f);
	}
}

INSTANTIATE_TEST_SUITE_P(Parkgen, Pyramid,
	::testing::Values(
		PyramidCase{"OneSlope", R"("height": 4, "top": 8, "run": 8)", 0.0f, 4.0f, 8.0f, 0.0f, 0.0f, 26.57f, 26.57f, 4.0f},
		// 19.9 degrees for 3.8, then 39: a board rolls onto a steep face over two joints under 20.
		PyramidCase{"SteeperToItsTop", R"("height": 4.8, "top": 10, "run": 8.0288, "breakHeight": 1.3756, "breakRun": 3.8)", 0.0f,
			5.0f, 8.0288f, 3.8f, 1.3756f, 19.9f, 39.0f, 4.8f},
		PyramidCase{"SteeperToItsTopTurned",
			R"("height": 4.8, "top": 10, "run": 8.0288, "breakHeight": 1.3756, "breakRun": 3.8, "yaw": 30)", 30.0f, 5.0f, 8.0288f,
			3.8f, 1.3756f, 19.9f, 39.0f, 4.8f},
		// A steep foot rounded off towards a gentle top: a crest the board rolls over.
		PyramidCase{"GentlerToItsTop", R"("height": 4, "top": 6, "run": 8, "breakHeight": 3, "breakRun": 3)", 0.0f, 3.0f, 8.0f, 3.0f,
			3.0f, 45.0f, 11.31f, 4.0f}),
	[](const ::testing::TestParamInfo<PyramidCase>& info) { return std::string(info.param.szName); });

// A covered stretch keeps its place in the coping's line as an edge that takes no grind, the rest stays
// grindable, and together they run the whole coping, so the edge tree covers the same line.
TEST_P(CoveredCoping, LeavesOnlyTheOpenStretchesGrindable)
{
	const CoveredCopingCase& c = GetParam();
	std::string sQuarter = R"({"type": "quarter", "coping": [[0, 6, -8], [0, 6, 8]], "facing": [1, 0, 0], "material": "m")";
	if (*c.szCovered != 0)
		sQuarter += std::string(R"(, "coveredCoping": )") + c.szCovered;
	const std::string sScene = R"({"bounds": [-20, -20, 20, 20], "light": {"sky": [1, 1, 1], "sun": [1, 1, 1]},
		"materials": [{"name": "m", "textures": ["ground"]}], "volumes": [], "primitives": [)" + sQuarter + "}]}";
	ParkScene scene;
	std::string sError;
	ASSERT_TRUE(ParkScene_Load(sScene, scene, sError)) << sError;
	const ParkFileData park = ParkScene_Build(scene);
	std::vector<std::tuple<bool, float, float>> edges;
	for (const ParkEdgeData& edge : park.edges)
	{
		EXPECT_TRUE(edge.nType == 0 || edge.nType == k_nEdgeCoping) << edge.nType;
		EXPECT_NEAR(edge.v3Start.x, edge.v3End.x, 1e-4f) << "along the coping";
		edges.push_back({edge.nType == k_nEdgeCoping, std::min(edge.v3Start.z, edge.v3End.z), std::max(edge.v3Start.z, edge.v3End.z)});
	}
	std::sort(edges.begin(), edges.end(), [](const auto& l, const auto& r) { return std::get<1>(l) < std::get<1>(r); });
	ASSERT_EQ(edges.size(), c.edges.size());
	for (size_t i = 0; i < edges.size(); ++i)
	{
		EXPECT_EQ(std::get<0>(edges[i]), std::get<0>(c.edges[i])) << "edge " << i;
		EXPECT_NEAR(std::get<1>(edges[i]), std::get<1>(c.edges[i]), 1e-3f) << "edge " << i;
		EXPECT_NEAR(std::get<2>(edges[i]), std::get<2>(c.edges[i]), 1e-3f) << "edge " << i;
	}
}

INSTANTIATE_TEST_SUITE_P(Parkgen, CoveredCoping,
	::testing::Values(CoveredCopingCase{"Open", "", {{true, -8, 8}}},
		CoveredCopingCase{"Whole", "[[0, 16]]", {{false, -8, 8}}},
		CoveredCopingCase{"Middle", "[[6, 10]]", {{true, -8, -2}, {false, -2, 2}, {true, 2, 8}}},
		CoveredCopingCase{"BothEnds", "[[0, 4], [12, 16]]", {{false, -8, -4}, {true, -4, 4}, {false, 4, 8}}},
		CoveredCopingCase{"TwoTouching", "[[2, 5], [5, 9]]", {{true, -8, -6}, {false, -6, -3}, {false, -3, 1}, {true, 1, 8}}},
		CoveredCopingCase{"NoneListed", "[]", {{true, -8, 8}}}),
	[](const ::testing::TestParamInfo<CoveredCopingCase>& info) { return std::string(info.param.szName); });

namespace
{

// A bowl alone in a ground plane: its floor 10 x 10 round the origin, 6 deep, a radius of 4, so
// its coping runs 9 out from the middle on every side.
struct BowlWallCase
{
	const char* szName;
	const char* szShape;       // the bowl's own fields after its floor and radius
	float fTopNormalY;         // the wall's normal just below the coping
	float fReach;              // where a board at the coping's height meets the bowl's side
};

class BowlWall : public ::testing::TestWithParam<BowlWallCase>
{
protected:
	void Build()
	{
		const std::string sScene = std::string(R"({"bounds": [-20, -20, 20, 20], "light": {"sky": [1, 1, 1], "sun": [1, 1, 1]},
			"materials": [{"name": "m", "textures": ["ground"]}], "volumes": [], "primitives": [
			{"type": "ground", "rect": [-20, -20, 20, 20], "y": -0.05, "material": "m"},
			{"type": "bowl", "floor": [-5, -5, 5, 5], "floorY": -6.05, "radius": 4, "material": "m", )") +
			GetParam().szShape + "}]}";
		ParkScene scene;
		std::string sError;
		EXPECT_TRUE(ParkScene_Load(sScene, scene, sError)) << sError;
		geometry.Initialise(ParkScene_Build(scene), false);
	}

	// Straight down onto the +x wall (or along the -z wall when bAlongZ), from above the ground.
	ParkGeometry::Hit Down(float fOut, bool bAlongZ = false) const
	{
		const VL::Vec3 v3At = bAlongZ ? VL::Vec3(0.0f, 0.0f, -fOut) : VL::Vec3(fOut, 0.0f, 0.0f);
		return geometry.TestSegment(v3At + VL::Vec3(0.0f, 10.0f, 0.0f), v3At + VL::Vec3(0.0f, -10.0f, 0.0f));
	}

	ParkGeometry geometry;
};

}   // namespace

// A bowl's wall rises from its floor without a step to its coping 4 out, every side alike, and ends
// as steep as its lip: vert without one, so a pop there goes straight up, or at the lip's angle, so
// the board leaves up and out over the deck.
TEST_P(BowlWall, RisesFromTheFloorToItsLip)
{
	Build();
	for (const bool bAlongZ : {false, true})
	{
		float fLast = -6.05f;
		for (float fOut = 5.0f; fOut < 8.51f; fOut += 0.125f)   // up to the coping, which reaches 0.45 over
		{
			const ParkGeometry::Hit hit = Down(fOut, bAlongZ);
			ASSERT_TRUE(hit.bHit) << fOut;
			EXPECT_GE(hit.v3Position.y, fLast - 1e-3f) << fOut;
			EXPECT_LT(hit.v3Position.y - fLast, 0.9f) << "a step at " << fOut;
			EXPECT_LT(hit.v3Position.y, -0.05f + 1e-3f) << fOut;
			fLast = hit.v3Position.y;
		}
		EXPECT_NEAR(Down(4.5f, bAlongZ).v3Position.y, -6.05f, 1e-3f) << "the floor";
		EXPECT_NEAR(Down(9.5f, bAlongZ).v3Position.y, -0.05f, 1e-3f) << "the ground past the coping";
	}

	// The wall's top, met from inside the bowl just below the coping.
	const ParkGeometry::Hit top = geometry.TestSegment(VL::Vec3(0.0f, -0.7f, 0.0f), VL::Vec3(12.0f, -0.7f, 0.0f));
	ASSERT_TRUE(top.bHit);
	EXPECT_NEAR(top.v3Normal.y, GetParam().fTopNormalY, 0.02f);
	EXPECT_LT(top.v3Normal.x, 0.0f) << "the wall faces the floor";
	EXPECT_LE(top.v3Position.x, 9.0f + 1e-3f);

	// At the coping's height, 0.15 below the top: over a vert wall the coping reaches 0.45 into the
	// bowl, as a real one does; over a lip it lies on the deck behind it, where a board leaving along
	// the lip would otherwise meet its face.
	const ParkGeometry::Hit reach = geometry.TestSegment(VL::Vec3(0.0f, -0.2f, 0.0f), VL::Vec3(12.0f, -0.2f, 0.0f));
	ASSERT_TRUE(reach.bHit);
	EXPECT_NEAR(reach.v3Position.x, GetParam().fReach, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(Parkgen, BowlWall,
	::testing::Values(
		BowlWallCase{"Vert", R"("step": 1)", 0.0f, 8.55f},
		// A tight curve (radius 0.93) to 60 degrees, then straight at 60 degrees for the last 5.5 up.
		BowlWallCase{"LipAt60", R"("step": 1, "lip": 60)", 0.5f, 8.913f},
		// A curve of radius 2.6 to 70 degrees, then straight for the last 4.3 up.
		BowlWallCase{"LipAt70", R"("step": 1, "lip": 70, "cornerSteps": 2)", 0.342f, 8.945f}),
	[](const ::testing::TestParamInfo<BowlWallCase>& info) { return std::string(info.param.szName); });

namespace
{

// A quarter or bowl lower than its radius: its curve ends where its top is, in even facets, rather
// than at its last whole facet below it with the deck's edge standing over it.
struct ShallowCurveCase
{
	const char* szName;
	const char* szShape;   // one primitive on level ground, its curve rising towards -x to its top
	float fFoot;           // x where the curve starts (on the ground or the floor)
	float fTop;            // x past its top: the deck or ground there
	float fTopY;
};

class ShallowCurve : public ::testing::TestWithParam<ShallowCurveCase>
{
};

}   // namespace

TEST_P(ShallowCurve, RisesWithoutAStepToItsTop)
{
	const ShallowCurveCase& c = GetParam();
	const std::string sScene = std::string(R"({"bounds": [-30, -30, 30, 30], "light": {"sky": [1, 1, 1], "sun": [1, 1, 1]},
		"materials": [{"name": "m", "textures": ["ground"]}], "volumes": [], "primitives": [
		{"type": "ground", "rect": [-30, -30, 30, 30], "y": -0.05, "material": "m"}, )") + c.szShape + "]}";
	ParkScene scene;
	std::string sError;
	ASSERT_TRUE(ParkScene_Load(sScene, scene, sError)) << sError;
	ParkGeometry geometry;
	geometry.Initialise(ParkScene_Build(scene), false);
	float fLast = -1e9f;
	for (float x = c.fFoot; x >= c.fTop; x -= 0.05f)
	{
		ParkGeometry::Hit hit = geometry.TestSegment(VL::Vec3(x, 50.0f, 0.0f), VL::Vec3(x, -50.0f, 0.0f), true);
		// The coping reaches over the top of the curve: the surface is what lies under it.
		if (hit.bHit && (hit.nAttribute & k_nSurfaceCoping) != 0)
			hit = geometry.TestSegment(hit.v3Position - VL::Vec3(0.0f, 0.01f, 0.0f), VL::Vec3(x, -50.0f, 0.0f), true);
		ASSERT_TRUE(hit.bHit) << "a hole at " << x;
		if (fLast > -1e8f)
		{
			EXPECT_GE(hit.v3Position.y, fLast - 1e-3f) << "the surface drops at " << x;
			EXPECT_LT(hit.v3Position.y - fLast, 0.3f) << "a step up at " << x << " from " << fLast << " to " << hit.v3Position.y;
		}
		fLast = hit.v3Position.y;
	}
	EXPECT_NEAR(fLast, c.fTopY, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Parkgen, ShallowCurve,
	::testing::Values(
		// Half its radius high: its last whole facet ended 0.56 below the deck, 1.7 short of the coping.
		ShallowCurveCase{"QuarterHalfItsRadiusHigh",
			R"({"type": "quarter", "coping": [[0, 4.95, -4], [0, 4.95, 4]], "facing": [1, 0, 0], "radius": 10, "step": 2,
				"material": "m"})", 9.5f, -2.0f, 4.95f},
		ShallowCurveCase{"QuarterNearlyItsRadiusHigh",
			R"({"type": "quarter", "coping": [[0, 5.0, -4], [0, 5.0, 4]], "facing": [1, 0, 0], "radius": 6, "step": 1.4,
				"material": "m"})", 6.5f, -2.0f, 5.0f},
		// 3 deep with a radius of 10: its wall reaches 7.1 out from the floor, where the ground goes on.
		ShallowCurveCase{"BowlThreeDeepOfRadius10",
			R"({"type": "bowl", "floor": [-5, -5, 5, 5], "floorY": -3.05, "radius": 10, "step": 1.5, "cornerSteps": 2,
				"material": "m"})", -4.0f, -14.0f, -0.05f}),
	[](const ::testing::TestParamInfo<ShallowCurveCase>& info) { return std::string(info.param.szName); });

namespace
{

// A jump at a rail: level ground 2 below the rail's top, the rail along z, the start volume on the
// ground behind it and the end volume round the rail (from its top up, as a course's rail gaps have
// it: a board on the ground beside the rail is not in it).
struct RailLandingCase
{
	const char* szName;
	float fAcross;          // the take-off's distance from the rail's line
	float fStartFloor;      // the start volume's floor above the ground
	bool bShown;
	const char* szReason;   // part of the refusal
};

class RailLanding : public ::testing::TestWithParam<RailLandingCase>
{
};

}   // namespace

// The board comes down where its wheels do: one side's pair on the rail's top, its middle beside
// the rail, is down in the rail's volume (the game counts two wheels down); the middle over the
// ground beside it, wheels and all, is not. A take-off counts as the game asks it, by the axles above
// the ground, so ground just under the start volume's floor takes off from it.
TEST_P(RailLanding, IsJudgedByTheWheels)
{
	const RailLandingCase& c = GetParam();
	const std::string sScene = std::string(R"({"bounds": [-30, -30, 30, 30], "light": {"sky": [1, 1, 1], "sun": [1, 1, 1]},
		"materials": [{"name": "m", "textures": ["ground"]}], "primitives": [
		{"type": "ground", "rect": [-30, -30, 30, 30], "y": -1.0, "material": "m"},
		{"type": "rail", "points": [[0, 1, -10], [0, 1, 10]], "material": "m", "ground": -1.0}],
		"volumes": [{"name": "1_A", "centre": [0, )") + std::to_string(1.0f + c.fStartFloor) + R"(, -20], "half": [4, 2, 3]},
		{"name": "1_B", "centre": [0, 2.2, 0], "half": [1.3, 2, 10]}]})";
	ParkScene scene;
	std::string sError;
	ASSERT_TRUE(ParkScene_Load(sScene, scene, sError)) << sError;
	ParkGeometry geometry;
	geometry.Initialise(ParkScene_Build(scene), false);
	SceneWitness witness;
	witness.v3From = VL::Vec3(c.fAcross, -1.0f, -20.0f);
	witness.fHeading = 0.0f;
	witness.fSpeed = 12.0f;
	std::string sReason;
	EXPECT_EQ(ParkGeometry_CheckWitness(geometry, "1_A", "1_B", witness, &sReason), c.bShown) << sReason;
	if (!c.bShown)
	{
		EXPECT_NE(sReason.find(c.szReason), std::string::npos) << sReason;
	}
}

INSTANTIATE_TEST_SUITE_P(Parkgen, RailLanding,
	::testing::Values(
		RailLandingCase{"MiddleOverTheRail", 0.0f, 0.0f, true, ""},
		RailLandingCase{"OneSidesWheelsOnTheRail", 0.9f, 0.0f, true, ""},
		RailLandingCase{"OtherSidesWheelsOnTheRail", -0.9f, 0.0f, true, ""},
		RailLandingCase{"BesideTheRail", 2.0f, 0.0f, false, "not in the end volume"},
		RailLandingCase{"GroundUnderTheStartFloor", 0.9f, 0.2f, true, ""},
		RailLandingCase{"GroundFarUnderTheStartFloor", 0.9f, 0.5f, false, "outside the start volume"}),
	[](const ::testing::TestParamInfo<RailLandingCase>& info) { return std::string(info.param.szName); });

namespace
{

// A wall with a steep kicker in front of it, facing away from it: the end volume stands against the
// wall, above the kicker's lip and clear of it.
struct WallScene
{
	WallScene()
	{
		const std::string sScene = R"({"bounds": [-20, -20, 20, 20], "light": {"sky": [1, 1, 1], "sun": [1, 1, 1]},
			"materials": [{"name": "m", "textures": ["ground"]}], "primitives": [
			{"type": "ground", "rect": [-20, -20, 20, 20], "y": -1.0, "material": "m"},
			{"type": "box", "min": [-6, -1, 10], "max": [6, 9, 11], "material": "m"},
			{"type": "kicker", "lip": [[-3, 3, 6.5], [3, 3, 6.5]], "facing": [0, 0, -1], "run": 3, "angle": 60, "ground": -1.0, "material": "m"}],
			"volumes": [{"name": "1_A", "centre": [0, 0.5, 5], "half": [6, 2.5, 3]},
			{"name": "1_B", "centre": [0, 3.5, 8.4], "half": [5, 3.5, 1.5]}]})";
		std::string sError;
		bLoaded = ParkScene_Load(sScene, scene, sError);
		if (bLoaded)
			geometry.Initialise(ParkScene_Build(scene), false);
	}

	// The speeds from 8 to 30 at which a jump from the take-off point along the heading comes down
	// in the end volume.
	std::vector<float> SpeedsShown(const VL::Vec3& v3From, float fClimb, std::string& sReason) const
	{
		std::vector<float> shown;
		for (float fSpeed = 8.0f; fSpeed <= 30.0f; fSpeed += 1.0f)
		{
			SceneWitness witness;
			witness.v3From = v3From;
			witness.fHeading = 0.0f;
			witness.fClimb = fClimb;
			witness.fSpeed = fSpeed;
			if (ParkGeometry_CheckWitness(geometry, "1_A", "1_B", witness, &sReason))
				shown.push_back(fSpeed);
		}
		return shown;
	}

	bool bLoaded = false;
	ParkScene scene;
	ParkGeometry geometry;
};

}   // namespace

// A board leaving a steep kicker at a wall flies underside first and meets the wall on its wheels:
// a wall ride, which the game counts as coming down when the wall is the gap's end. From level
// ground the board meets the wall edge on and is refused.
TEST(Parkgen, AWallRideComesDownOnTheWall)
{
	const WallScene wall;
	ASSERT_TRUE(wall.bLoaded);
	const ParkGeometry::Hit kicker = wall.geometry.TestSegment(VL::Vec3(0.0f, 10.0f, 6.2f), VL::Vec3(0.0f, -2.0f, 6.2f));
	ASSERT_TRUE(kicker.bHit);
	ASSERT_LT(kicker.v3Normal.y, 0.6f) << "the kicker is steep at its lip";
	std::string sReason;
	EXPECT_FALSE(wall.SpeedsShown(kicker.v3Position, 60.0f, sReason).empty()) << sReason;

	const std::vector<float> level = wall.SpeedsShown(VL::Vec3(4.5f, -1.0f, 4.0f), 0.0f, sReason);
	EXPECT_TRUE(level.empty()) << "from level ground at " << level.front();
}

// A rail is drawn half as thick again as the prism the board grinds, its top on the same line: at
// the board's 0.6 it was 1 to 3 pixels wide from a start. The prism it grinds stays as it was.
TEST(Parkgen, ARailIsDrawnThickerThanItGrindsWithItsTopOnTheSameLine)
{
	const std::string sScene = R"({"parkIndex": 0, "parkFile": "p.bin", "octreeFile": "o.bin", "bounds": [-60, -60, 60, 60],
		"light": {"sky": [1, 1, 1], "sun": [1, 1, 1]}, "materials": [{"name": "m", "textures": ["skatepark01_01"]}],
		"primitives": [{"type": "rail", "points": [[-15, 2, 0], [15, 2, 0]], "material": "m"}], "volumes": []})";
	ParkScene scene;
	std::string sError;
	ASSERT_TRUE(ParkScene_Load(sScene, scene, sError)) << sError;
	float fDrawnWidth = 0.0f, fDrawnTop = -1e9f, fGroundWidth = 0.0f, fGroundTop = -1e9f;
	for (const SceneFace& face : scene.faces)
	{
		for (const VL::Vec3& p : face.points)
		{
			if (face.bCollide)
			{
				fGroundWidth = std::max(fGroundWidth, std::fabs(p.z));
				fGroundTop = std::max(fGroundTop, p.y);
			}
			else if (face.nMaterial >= 0)
			{
				fDrawnWidth = std::max(fDrawnWidth, std::fabs(p.z));
				fDrawnTop = std::max(fDrawnTop, p.y);
			}
		}
	}
	EXPECT_NEAR(fGroundTop, 2.0f, 0.01f) << "the board grinds the rail's top line";
	EXPECT_NEAR(fGroundWidth, 0.3f / std::cos(3.14159265f / 6.0f), 0.01f) << "the prism the board grinds";
	EXPECT_NEAR(fDrawnTop, 2.0f, 0.01f) << "the drawn rail's top is the line the board grinds";
	EXPECT_NEAR(fDrawnWidth, 0.45f, 0.01f) << "the drawn rail, half as thick again as 0.3";
}
