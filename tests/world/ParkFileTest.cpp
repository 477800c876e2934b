/*
 * Writes park and octree files from editable descriptions, loads them into a World and checks the
 * meshes, materials, collision, edges, volumes and light octree that result. Most tests start from
 * a plain floor, change a few fields, write the textures it names and load. They then read
 * nLoadState: the loaded value for a good file, or the lower step at which a damaged one stopped.
 * The octree has a whole-file reader and a node-by-node reader, checked against the same file
 * layout. Collision is tested both through its packed records and by casting rays down.
 */
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "ParkFixtures.h"
#include "engine/AABBTree.h"
#include "engine/Collision.h"
#include "engine/CollisionObjectAABBMesh.h"
#include "media/File.h"
#include "world/ParkFormat.h"
#include "world/SurfaceAttributes.h"
#include "world/World.h"
#include "world/WorldInfo.h"
#include "world/WorldQueries.h"

namespace
{

class ParkFile : public ParkLoadTest
{
protected:
	// The polygons of the loaded collision mesh, in order: {serial, attribute, vertex count}.
	struct Polygon { int32_t nSerial; uint32_t nAttribute; int32_t nVertices; };
	// The mesh keeps its polygons in one packed word array with no table of starts, so they can
	// only be reached by walking from the front.
	std::vector<Polygon> Polygons() const
	{
		std::vector<Polygon> polygons;
		const VL::CollisionObjectAABBMesh::Data* pData = pWorld->pCollisionMesh->GetData();
		for (int32_t nOffset = 0; nOffset < pData->polygonWords.GetCount();)
		{
			const int32_t* pPolygon = &pData->polygonWords[nOffset];
			polygons.push_back({VL::CollisionObjectAABBMesh::GetPolygonIndex(pPolygon),
				VL::CollisionObjectAABBMesh::GetPolygonAttribute(pPolygon), VL::CollisionObjectAABBMesh::GetPolygonNumVertices(pPolygon)});
			// A record is a fixed head followed by one word for each vertex, so its length depends
			// on its own vertex count. A wrong step here would misread every later polygon.
			nOffset += VL::CollisionObjectAABBMesh::ePolygonWordFirstVertex + VL::CollisionObjectAABBMesh::GetPolygonNumVertices(pPolygon);
		}
		return polygons;
	}

	// The line runs from y = 50 down to y = -50, so where surfaces lie above each other the
	// highest is hit first. The fraction starts at 1, the full length of the line.
	VL::Collision CastDown(float x, float z)
	{
		VL::Collision hit;
		hit.fFraction = 1.0f;
		park.pPhysics->TestLineForCollision(VL::Vec3(x, 50.0f, z), VL::Vec3(x, -50.0f, z), hit, 2);
		return hit;
	}
};

// Derived mesh fields by version.
struct VersionCase
{
	// The fields up to nMaterialTextures describe the file; the nExpected ones are what the loader
	// has to make of it.
	uint32_t nVersion;
	uint32_t nParkFlags;
	uint32_t nMeshFlags;
	uint8_t nColourSets;
	uint8_t nTexCoordSets;
	int nMaterialTextures;
	uint32_t nExpectedFlags;
	uint32_t nExpectedColourSets;
	uint32_t nExpectedTexCoordSets;
	uint32_t nExpectedPrimitive;
};

class ParkFileVersions : public ParkFile, public ::testing::WithParamInterface<VersionCase> {};

// The file states flags and set counts the way its version allows, and the loader must arrive at
// one mesh record whatever the version.
TEST_P(ParkFileVersions, DeriveTheMeshRecord)
{
	const VersionCase& c = GetParam();
	ParkFileData data = ParkFixture_Floor({"ground", "marks"}, c.nParkFlags);
	data.nVersion = c.nVersion;
	data.meshes[0].nFlags = c.nMeshFlags;
	data.meshes[0].nColourSets = c.nColourSets;
	data.meshes[0].nTexCoordSets = c.nTexCoordSets;
	data.materials[0].textures = c.nMaterialTextures == 2 ? std::vector<uint32_t>{0, 1} : std::vector<uint32_t>{0};
	// Room for the largest vertex the cases describe.
	data.vertexBlock.resize(4 * 64);
	if (c.nVersion < k_nParkVersionMaterials)
	{
		// Old files: 32-byte vertices (36 with the skipped word), coordinates ten times larger.
		const int nSize = (c.nParkFlags & k_nParkFlagOldVertex) ? 36 : 32;
		// Four vertices for the floor. The extra word of the 36-byte form is dropped on loading,
		// so both old forms end up as 4 * 32 bytes.
		data.vertexBlock.assign(size_t(4 * nSize), 0);
		for (VL::Vec3& v3 : data.collisionVertices)
			v3 = v3 * 10.0f;
	}
	ASSERT_TRUE(park.WriteTechnique1Textures(k_nPark, {"ground", "marks"}));
	Load(data);
	ASSERT_EQ(pWorld->nLoadState, World::k_nLoadStateLoaded);
	const World::Mesh& mesh = pWorld->pMeshes[0];
	EXPECT_EQ(mesh.nIndexCount, 4);
	EXPECT_EQ(mesh.nVertexOffset, 0);
	EXPECT_EQ(mesh.nFlags, c.nExpectedFlags);
	EXPECT_EQ(mesh.nColourSets, c.nExpectedColourSets);
	EXPECT_EQ(mesh.nTexCoordSets, c.nExpectedTexCoordSets);
	EXPECT_EQ(mesh.nPrimitive, c.nExpectedPrimitive);
	EXPECT_EQ(pWorld->nMaterialCount, 2);
	EXPECT_EQ(pWorld->pMaterials[0].nType, k_nMaterialTypeNone);
	EXPECT_EQ(pWorld->nVertexBlockSize, c.nVersion < k_nParkVersionMaterials ? 4 * 32 : 4 * 64);
	// The floor must be under this point after the scaling, which shows the collision vertices
	// came through whole.
	const VL::Collision hit = CastDown(1.0f, 1.0f);
	EXPECT_NEAR(hit.v3Position.y, 0.0f, 1e-4f);
}

// Version 1003 rows keep the set counts of the file. In 1002 the colour count is derived from the
// flags: 0x04 gives one set and 0x00 none. In 1001 it follows the first material's textures: two
// give one colour set and two texture coordinate sets, one gives none and one. Only the 0x20 row
// becomes separate triangles, and it gains 0x40 on the way.
INSTANTIATE_TEST_SUITE_P(Table, ParkFileVersions, ::testing::Values(
	VersionCase{1003, 0, 0x04, 2, 2, 1, 0x04, 2, 2, GL_TRIANGLE_STRIP},
	VersionCase{1003, 0, 0x20, 0, 1, 1, 0x60, 0, 1, GL_TRIANGLES},
	VersionCase{1002, 0, 0x04, 0, 2, 1, 0x04, 1, 2, GL_TRIANGLE_STRIP},
	VersionCase{1002, 0, 0x00, 0, 1, 1, 0x00, 0, 1, GL_TRIANGLE_STRIP},
	VersionCase{1001, 0, 0, 0, 0, 1, 1, 0, 1, GL_TRIANGLE_STRIP},
	VersionCase{1001, 0, 0, 0, 0, 2, 1, 1, 2, GL_TRIANGLE_STRIP},
	VersionCase{1000, 0, 0, 0, 0, 1, 0, 0, 1, GL_TRIANGLE_STRIP},
	VersionCase{1000, k_nParkFlagOldVertex, 0, 0, 0, 1, k_nParkFlagOldVertex, 0, 1, GL_TRIANGLE_STRIP}),
	[](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(ParkFile, OldFilesScaleEveryCoordinateButTheOctreeBox)
{
	ParkFileData data = ParkFixture_Floor({"ground"});
	data.nVersion = 1000;
	// The floor is written at a height of 50 and is expected at 5, so both plan and height are
	// divided by ten.
	for (VL::Vec3& v3 : data.collisionVertices)
		v3 = v3 * 10.0f + VL::Vec3(0.0f, 50.0f, 0.0f);
	data.edges[0].v3Start = VL::Vec3(10.0f, 20.0f, 30.0f);
	data.edges[0].v3End = VL::Vec3(-10.0f, 20.0f, 30.0f);
	data.volumes[0].v3Position = VL::Vec3(100.0f, 0.0f, 0.0f);
	// After scaling, the volume is centred on x = 10 with half axes of 2, so it spans x from 8 to
	// 12: 11.9 is inside and 12.1 outside. Axes left unscaled would make it ten times too large.
	data.volumes[0].pv3Axes[0] = VL::Vec3(20.0f, 0.0f, 0.0f);
	data.volumes[0].pv3Axes[1] = VL::Vec3(0.0f, 20.0f, 0.0f);
	data.volumes[0].pv3Axes[2] = VL::Vec3(0.0f, 0.0f, 20.0f);
	ASSERT_TRUE(park.WriteTechnique1Textures(k_nPark, {"ground"}));
	Load(data);
	ASSERT_EQ(pWorld->nLoadState, World::k_nLoadStateLoaded);
	EXPECT_NEAR(CastDown(1.0f, 1.0f).v3Position.y, 5.0f, 1e-4f);
	EXPECT_NEAR(pWorld->pGrindEdges[0].v3Start.x, 1.0f, 1e-5f);
	EXPECT_NEAR(pWorld->pGrindEdges[0].v3End.z, 3.0f, 1e-5f);
	EXPECT_TRUE(World_IsInsideVolume(pWorld->pVolumes[0], VL::Vec3(11.9f, 1.9f, -1.9f), 1.0f));
	EXPECT_FALSE(World_IsInsideVolume(pWorld->pVolumes[0], VL::Vec3(12.1f, 0.0f, 0.0f), 1.0f));
	// The octree comes from its own file, already in world units, so its box must equal the
	// fixture's exactly.
	EXPECT_EQ(pWorld->v3OctreeMin, ParkFixture_FlatOctree().v3Min);
	EXPECT_EQ(pWorld->v3OctreeMax, ParkFixture_FlatOctree().v3Max);
}

// A plain material takes its shine from the number of the park, while a composite one keeps the
// value written in the file.
TEST_F(ParkFile, PlainMaterialShineFollowsThePark)
{
	struct Case { int nPark; float fShine; };
	for (const Case& c : {Case{21, 0.25f}, Case{24, 0.25f}, Case{22, 0.125f}, Case{23, 0.125f}, Case{20, 0.5f}})
	{
		ParkFileData data = ParkFixture_Floor({"ground", "ground", "ground"}, k_nParkFlagTechnique2);
		data.materials[1].nType = k_nMaterialTypeComposite;
		data.materials[1].nColour = 0x00FF8040;
		data.materials[1].fShine = 0.7f;
		data.materials[1].green.fBlendMult = 2.0f;
		data.materials[1].blue.nHighlightColour = 0x123456;
		data.materials[1].textures = {0, 1, 2};
		// All three texture entries carry the same name, so a single file serves them.
		ASSERT_TRUE(park.WriteFile(c.nPark, "ground.pvr", ParkFixture_Pvr(8, true)));
		Load(data, c.nPark);
		ASSERT_EQ(pWorld->nLoadState, World::k_nLoadStateLoaded) << "park " << c.nPark;
		EXPECT_FLOAT_EQ(pWorld->pMaterials[0].fShine, c.fShine);
		// With the technique 2 flag a plain material loads as a decal; the version cases, which
		// lack it, get k_nMaterialTypeNone.
		EXPECT_EQ(pWorld->pMaterials[0].nType, k_nMaterialTypeDecal);
		const World::Material& composite = pWorld->pMaterials[1];
		EXPECT_FLOAT_EQ(composite.fShine, 0.7f);
		EXPECT_EQ(composite.nColour, 0x00FF8040u);
		EXPECT_FLOAT_EQ(composite.fGreenBlendMult, 2.0f);
		EXPECT_EQ(composite.nBlueHighlightColour, 0x123456u);
		EXPECT_EQ(composite.nTextureCount, 3);
	}
}

TEST_F(ParkFile, CollisionKeepsSerialsAttributesAndDegeneratePolygons)
{
	ParkFileData data = ParkFixture_Floor({"ground"});
	// Indices 0 to 3 are the floor's corners. These three become 4, 5 and 6 and lie on one line,
	// so a polygon made of them has no area.
	data.collisionVertices.push_back(VL::Vec3(0.0f, 0.0f, 0.0f));
	data.collisionVertices.push_back(VL::Vec3(1.0f, 0.0f, 0.0f));
	data.collisionVertices.push_back(VL::Vec3(2.0f, 0.0f, 0.0f));
	data.polygons[0].nAttribute = 0xF0000000u | k_nSurfaceMetal | k_nSurfaceGrind;
	data.polygons.push_back({7, {4, 5}});                      // a line: no polygon, no serial
	data.polygons.push_back({9, {4, 5, 6}});                   // no area
	data.polygons.push_back({0x600000, {0, 1, 2}});            // half the floor again
	ASSERT_TRUE(park.WriteTechnique1Textures(k_nPark, {"ground"}));
	Load(data);
	ASSERT_EQ(pWorld->nLoadState, World::k_nLoadStateLoaded);
	const std::vector<Polygon> polygons = Polygons();
	// Four polygons were written and three remain: the one with two indices is dropped.
	ASSERT_EQ(polygons.size(), 3u);
	EXPECT_EQ(polygons[0].nSerial, 0);
	EXPECT_EQ(polygons[0].nAttribute, k_nSurfaceMetal | k_nSurfaceGrind) << "the top four bits are cleared";
	// Serials count the polygons that are kept, not their places in the file: the second kept
	// polygon was the third written.
	EXPECT_EQ(polygons[1].nSerial, 1);
	EXPECT_EQ(polygons[1].nAttribute, 9u | VL::CollisionObjectAABBMesh::k_nDegenerateFlag);
	EXPECT_EQ(polygons[2].nSerial, 2);
	// The polygon without area still has a record and a serial, which keeps the numbering whole,
	// but a ray can never find it through the tree.
	EXPECT_EQ(pWorld->pCollisionMesh->GetData()->tree.nItemCount, 2) << "the polygon without area is not in the tree";

	// The extra triangle lies in the plane of the floor, so the expected point and normal are the
	// same whichever of the two is hit.
	const VL::Collision hit = CastDown(3.0f, -2.0f);
	EXPECT_TRUE(hit.nFlags & VL::k_nCollisionLineHit);
	EXPECT_NEAR(hit.v3Position.x, 3.0f, 1e-4f);
	EXPECT_NEAR(hit.v3Position.y, 0.0f, 1e-4f);
	EXPECT_NEAR(hit.v3Position.z, -2.0f, 1e-4f);
	EXPECT_NEAR(hit.v3Normal.y, 1.0f, 1e-5f);
}

TEST_F(ParkFile, LongPolygonsBecomeAFanOfShortOnes)
{
	ParkFileData data = ParkFixture_Floor({"ground"});
	data.collisionVertices.clear();
	ParkPolygonData circle;
	for (int i = 0; i < 40; ++i)
	{
		// Clockwise seen from above.
		const float fAngle = 6.2831853f * float(i) / 40.0f;
		data.collisionVertices.push_back(VL::Vec3(8.0f * std::cos(fAngle), 0.0f, 8.0f * std::sin(fAngle)));
		circle.indices.push_back(uint16_t(i));
	}
	data.polygons = {circle};
	// Follows the long polygon in the file. It is read correctly only if the reader moves on by
	// the 40 indices written and not by the length of a piece.
	data.polygons.push_back({0, {0, 10, 20}});
	ASSERT_TRUE(park.WriteTechnique1Textures(k_nPark, {"ground"}));
	Load(data);
	ASSERT_EQ(pWorld->nLoadState, World::k_nLoadStateLoaded);
	const std::vector<Polygon> polygons = Polygons();
	ASSERT_EQ(polygons.size(), 3u) << "two pieces, and the next polygon read as written";
	// Each piece starts at vertex 0 and they share the vertex where they meet. The first takes
	// vertices 0 to 30, the second vertex 0 and then 30 to 39, which makes 31 and 11.
	EXPECT_EQ(polygons[0].nVertices, 31);
	EXPECT_EQ(polygons[1].nVertices, 11);
	EXPECT_EQ(polygons[2].nVertices, 3);
	// Radius 7 is inside the circle of radius 8 but outside the small triangle, so every hit comes
	// from a piece of the fan. The first piece reaches round to 270 degrees, about 4.71 radians,
	// so only 5.9 falls in the second.
	for (float fAngle : {0.3f, 2.0f, 4.0f, 5.9f})
		EXPECT_NEAR(CastDown(7.0f * std::cos(fAngle), 7.0f * std::sin(fAngle)).v3Position.y, 0.0f, 1e-4f) << fAngle;
}

// The loader picks out one polygon of one park and turns it into a grind edge. The same data under
// another park number must stay plain collision.
TEST_F(ParkFile, TheCopingPolygonBecomesAnEdgeOnlyInItsPark)
{
	const int nCopingPark = ParkFixture_IndexOf("skatepark03.bin");
	for (int nPark : {nCopingPark, k_nPark})
	{
		ParkFileData data = ParkFixture_Floor({"ground"});
		data.polygons.assign(2137, data.polygons[0]);
		data.collisionVertices.push_back(VL::Vec3(1.0f, 2.0f, 3.0f));
		// Comes at index 2137, after that many copies of the floor. Its first index, 4, is the
		// vertex just added and its fourth, 0, is a corner of the floor.
		data.polygons.push_back({k_nSurfaceCopingFaces, {4, 1, 2, 0}});
		data.polygons.push_back(data.polygons[0]);
		ASSERT_TRUE(park.WriteTechnique1Textures(nPark, {"ground"}));
		Load(data, nPark);
		ASSERT_EQ(pWorld->nLoadState, World::k_nLoadStateLoaded);
		const bool bCoping = nPark == nCopingPark;
		// 2139 polygons are written: the copies, the coping one and one more after it. Where the
		// coping polygon becomes an edge, the mesh has one fewer and the edge list one more.
		EXPECT_EQ(pWorld->pCollisionMesh->GetNumPolygons(), bCoping ? 2138 : 2139);
		ASSERT_EQ(pWorld->nGrindEdgeCount, bCoping ? 2 : 1);
		if (bCoping)
		{
			// Index 0 is the edge the fixture's floor already has; the coping edge is added after
			// it.
			const World::GrindEdge& edge = pWorld->pGrindEdges[1];
			EXPECT_EQ(edge.nType, 0u);
			EXPECT_EQ(edge.v3Start, data.collisionVertices[0]) << "from the fourth vertex";
			EXPECT_EQ(edge.v3End, VL::Vec3(1.0f, 2.0f, 3.0f)) << "to the first";
		}
	}
}

// A square body at y = fHeight over x from fX to fX + 4 and z from 0 to 4, wound as the fixture's floor.
void AddBodyTop(ParkFileData& data, float fX = 0.0f, float fHeight = 2.0f)
{
	ParkBodyData body;
	for (const auto& corner : {std::pair{0.0f, 0.0f}, std::pair{4.0f, 0.0f}, std::pair{4.0f, 4.0f}, std::pair{0.0f, 4.0f}})
		body.vertices.push_back(VL::Vec3(fX + corner.first, fHeight, corner.second));
	// The indices count from the body's own vertices, not from those of the main mesh.
	body.polygons.push_back({k_nSurfaceMetal, {0, 1, 2, 3}});
	data.bodies.push_back(body);
}

// The fixture's floor with nBodies squares beside each other, body i at x = 5i and 2 + i high.
ParkFileData FloorWithBodies(int nBodies)
{
	ParkFileData data = ParkFixture_Floor({"ground"});
	// Body i covers x from 5i - 5 to 5i - 1: the first three start at -5, 0 and 5, with one unit
	// free between neighbours.
	for (int i = 0; i < nBodies; ++i)
		AddBodyTop(data, 5.0f * float(i) - 5.0f, 2.0f + float(i));
	return data;
}

TEST_F(ParkFile, EveryBodyChunkCollidesBesideTheMainMesh)
{
	for (int nBodies : {1, 2, 3})
	{
		ASSERT_TRUE(park.WriteTechnique1Textures(k_nPark, {"ground"}));
		Load(FloorWithBodies(nBodies));
		ASSERT_EQ(pWorld->nLoadState, World::k_nLoadStateLoaded) << nBodies;
		ASSERT_EQ(pWorld->nBodyCount, nBodies);
		EXPECT_EQ(pWorld->pCollisionMesh->GetNumPolygons(), 1) << "the main mesh holds only its own chunk's polygons";
		// The main mesh is one static object and each body adds one of its own, so none is merged
		// into another.
		EXPECT_EQ(ParkFixture_CountStaticObjects(*park.pPhysics), 1 + nBodies);
		for (int i = 0; i < nBodies; ++i)
		{
			ASSERT_NE(pWorld->ppBodyMeshes[i], nullptr);
			EXPECT_EQ(pWorld->ppBodyMeshes[i]->GetNumPolygons(), 1);
			// x = 5i - 3 is the middle of body i. Its top lies above the floor, so the ray must
			// stop there first.
			EXPECT_NEAR(CastDown(5.0f * float(i) - 3.0f, 2.0f).v3Position.y, 2.0f + float(i), 1e-4f)
				<< "body " << i << "'s top, above the floor";
		}
		// A point clear of all the bodies still reaches the floor.
		EXPECT_NEAR(CastDown(-8.0f, 8.0f).v3Position.y, 0.0f, 1e-4f);
		// Deleted inside the test so that the physics world can be looked at while it still
		// stands. The pointer is cleared, since the object behind it is gone.
		delete pWorld;
		pWorld = nullptr;
		EXPECT_EQ(ParkFixture_CountStaticObjects(*park.pPhysics), 0) << "every body leaves the world with the park";
	}
}

TEST_F(ParkFile, BytesAfterTheVolumesThatAreNoBodyAreLeftUnread)
{
	ASSERT_TRUE(park.WriteTechnique1Textures(k_nPark, {"ground"}));
	for (int nBodies : {0, 1})
	{
		// The tails are built with explicit lengths, because a plain C string would end at the
		// first zero byte. Each is added to a fresh copy, so the two never follow one another.
		std::vector<uint8_t> bytes = ParkWriter_Write(FloorWithBodies(nBodies));
		// Shorter than a chunk header, and a chunk of another tag.
		for (const std::string& sTail : {std::string("\x01\x02\x03", 3), std::string("\x08\0\0\0MORE", 8) + std::string(8, '\0')})
		{
			std::vector<uint8_t> tailed = bytes;
			tailed.insert(tailed.end(), sTail.begin(), sTail.end());
			LoadBytes(tailed);
			ASSERT_EQ(pWorld->nLoadState, World::k_nLoadStateLoaded) << nBodies << " " << sTail.size();
			// The tail neither counts as a body nor fails the load, whether or not a real body
			// comes before it.
			EXPECT_EQ(pWorld->nBodyCount, nBodies);
			EXPECT_EQ(ParkFixture_CountStaticObjects(*park.pPhysics), 1 + nBodies);
		}
	}
}

// Damage in any body's chunk, the first or a later one, fails the load where it is found.
TEST_F(ParkFile, ADamagedBodyChunkStopsTheLoad)
{
	ASSERT_TRUE(park.WriteTechnique1Textures(k_nPark, {"ground"}));
	for (int nBodies : {1, 2})
	{
		const ParkFileData data = FloorWithBodies(nBodies);
		ParkFileOffsets offsets;
		const std::vector<uint8_t> good = ParkWriter_Write(data, &offsets);
		ASSERT_EQ(offsets.bodyHeaders.size(), size_t(nBodies));
		// Only the last body is damaged. With two bodies the first is read whole, so the failure
		// has to come from a later chunk.
		const size_t nLastHeader = offsets.bodyHeaders.back();
		// Cuts start just past the last header. A cut within it would leave fewer bytes than a
		// header, which the loader passes over as a tail and still loads.
		std::vector<std::vector<uint8_t>> variants;
		// Cut anywhere after the last chunk's header.
		for (size_t nCut = nLastHeader + k_nParkChunkHeaderSize; nCut < good.size(); ++nCut)
			variants.emplace_back(good.begin(), good.begin() + long(nCut));
		// Counts negative or beyond the file.
		for (size_t nOffset = nLastHeader + k_nParkChunkHeaderSize; nOffset < nLastHeader + 20; nOffset += 4)
		{
			// As signed numbers these are -1, the largest value, which overflows once multiplied
			// by an element size, and 65536, which is plausible but more than the file holds.
			for (uint32_t nValue : {0xFFFFFFFFu, 0x7FFFFFFFu, 0x10000u})
			{
				std::vector<uint8_t> bytes = good;
				memcpy(&bytes[nOffset], &nValue, 4);
				variants.push_back(bytes);
			}
		}
		// A vertex index beyond the vertices, and a polygon longer than the mesh takes.
		ParkFileData beyond = data;
		// The body has four vertices, 0 to 3, so 4 is the first index past them.
		beyond.bodies.back().polygons[0].indices[2] = 4;
		variants.push_back(ParkWriter_Write(beyond));
		ParkFileData tooLong = data;
		// 32 indices is one more than the longest piece the main mesh makes. There a long polygon
		// is cut into a fan, but in a body it is refused.
		tooLong.bodies.back().polygons[0].indices.assign(32, 0);
		variants.push_back(ParkWriter_Write(tooLong));
		for (const std::vector<uint8_t>& bytes : variants)
		{
			LoadBytes(bytes);
			// Bodies are read in step 8, the same step in which damaged volumes stop.
			EXPECT_EQ(pWorld->nLoadState, 8) << nBodies << " bodies, " << bytes.size() << " bytes";
			EXPECT_EQ(pWorld->KeepLoading(), 1);
		}
	}
}

// A body's edges are found with the park's, after them: where one of each lies on the same line, the
// park's stays the closest found, as it was before the body had edges.
TEST_F(ParkFile, ABodysEdgesAreFoundAfterTheParksOwn)
{
	ParkFileData data = FloorWithBodies(2);
	// Lies along one side of body 1, which covers x from 0 to 4 at a height of 3.
	data.bodies[1].edges.push_back({k_nEdgeThin, VL::Vec3(0.0f, 3.0f, 0.0f), VL::Vec3(4.0f, 3.0f, 0.0f)});
	// An exact copy of the park's own edge, so a search near it finds two at the same distance.
	data.bodies[1].edges.push_back({k_nEdgeThin, data.edges[0].v3Start, data.edges[0].v3End});
	ASSERT_TRUE(park.WriteTechnique1Textures(k_nPark, {"ground"}));
	Load(data);
	ASSERT_EQ(pWorld->nLoadState, World::k_nLoadStateLoaded);
	// A body that brings no edges has a count of 0; its place in the arrays is kept, so the next
	// body's index does not shift.
	EXPECT_EQ(pWorld->pnBodyEdgeCounts[0], 0);
	ASSERT_EQ(pWorld->pnBodyEdgeCounts[1], 2);
	// Only edges nearer than 1 can win, because that is the starting best distance. The box
	// reaches one unit each way from the point, and the callback notes the best edge in the query,
	// which stays null if there is none.
	auto closest = [&](const VL::Vec3& v3Point) {
		ClosestEdgeQuery query;
		query.fBestDistance = 1.0f;
		query.v3Point = v3Point;
		pWorld->ParseGrindEdges(VL::AABB(v3Point, VL::Vec3(1.0f, 1.0f, 1.0f)), FindClosestEdgeAABBTreeCallBack, &query);
		return query.pBestEdge;
	};
	// The point is 0.1 above the body's edge, well within reach.
	EXPECT_EQ(closest(VL::Vec3(2.0f, 3.1f, 0.0f)), &pWorld->ppBodyEdges[1][0]);
	// The body's copy is just as near, but an equal distance does not replace the edge already
	// found. Searching the bodies first would change this answer.
	EXPECT_EQ(closest(VL::Vec3(0.0f, 0.1f, 0.0f)), &pWorld->pGrindEdges[0]) << "the park's edge, found first";
	EXPECT_EQ(closest(VL::Vec3(0.0f, 3.1f, 8.0f)), nullptr);
}

TEST_F(ParkFile, ADamagedBodyEdgeChunkStopsTheLoad)
{
	ParkFileData data = FloorWithBodies(2);
	data.bodies[1].edges.push_back({k_nEdgeThin, VL::Vec3(0.0f, 3.0f, 0.0f), VL::Vec3(4.0f, 3.0f, 0.0f)});
	ASSERT_TRUE(park.WriteTechnique1Textures(k_nPark, {"ground"}));
	ParkFileOffsets offsets;
	const std::vector<uint8_t> good = ParkWriter_Write(data, &offsets);
	// Only body 1 has edges, so a single edge chunk is written and body 0 adds none.
	ASSERT_EQ(offsets.bodyEdgeHeaders.size(), 1u);
	// The number of edges is the first word after the chunk's header.
	const size_t nCount = offsets.bodyEdgeHeaders[0] + k_nParkChunkHeaderSize;
	std::vector<std::vector<uint8_t>> variants;
	for (size_t nCut = nCount; nCut < good.size(); ++nCut)
		variants.emplace_back(good.begin(), good.begin() + long(nCut));
	// The last value is the subtle one: 2 where a single edge was written, so the reader would run
	// just past the data.
	for (uint32_t nValue : {0xFFFFFFFFu, 0x7FFFFFFFu, 2u})
	{
		std::vector<uint8_t> bytes = good;
		memcpy(&bytes[nCount], &nValue, 4);
		variants.push_back(bytes);
	}
	for (const std::vector<uint8_t>& bytes : variants)
	{
		LoadBytes(bytes);
		EXPECT_EQ(pWorld->nLoadState, 8) << bytes.size() << " bytes";
		EXPECT_EQ(pWorld->KeepLoading(), 1);
	}
}

TEST_F(ParkFile, MoreBodiesThanAParkTakesStopTheLoad)
{
	ASSERT_TRUE(park.WriteTechnique1Textures(k_nPark, {"ground"}));
	// Tests both sides of the limit: the greatest number of bodies loads, one more does not.
	for (int nBodies : {k_nParkMaxBodies, k_nParkMaxBodies + 1})
	{
		ParkFileData data = ParkFixture_Floor({"ground"});
		// The squares are four units wide and only half a unit apart, so they overlap; bodies may
		// do so freely.
		for (int i = 0; i < nBodies; ++i)
			AddBodyTop(data, -10.0f + 0.5f * float(i), 1.0f);
		Load(data);
		if (nBodies <= k_nParkMaxBodies)
		{
			EXPECT_EQ(pWorld->nLoadState, World::k_nLoadStateLoaded);
			EXPECT_EQ(pWorld->nBodyCount, nBodies);
		}
		else
		{
			// Too many bodies refuse the whole park; it is not loaded with the surplus left out.
			EXPECT_EQ(pWorld->nLoadState, 8);
			EXPECT_EQ(pWorld->KeepLoading(), 1);
		}
	}
}

TEST_F(ParkFile, VolumesAreRenamedAndInvertedWhateverTheirAxes)
{
	// A leading "g_" becomes "G_", and "_BoxARail" gains a "G" only in one of the two parks tried.
	// "gap_1" begins with g but not with "g_", so it stays.
	struct Case { int nPark; const char* szFile; const char* szLoaded; };
	for (const Case& c : {Case{k_nPark, "g_Ledge1", "G_Ledge1"}, Case{k_nPark, "G_Rail", "G_Rail"},
		Case{k_nPark, "_BoxARail", "G_BoxARail"}, Case{5, "_BoxARail", "_BoxARail"}, Case{k_nPark, "gap_1", "gap_1"}})
	{
		ParkFileData data = ParkFixture_Floor({"ground"});
		ParkVolumeData& volume = data.volumes[0];
		volume.sName = c.szFile;
		volume.v3Position = VL::Vec3(10.0f, 2.0f, -4.0f);
		volume.pv3Axes[0] = VL::Vec3(2.0f, 0.0f, 0.0f);
		// This axis is not at right angles to the first, so testing a point needs a true inverse
		// of the three axes. Projecting onto each axis by itself would give wrong answers.
		volume.pv3Axes[1] = VL::Vec3(1.0f, 3.0f, 0.0f);    // sheared towards x
		volume.pv3Axes[2] = VL::Vec3(0.0f, 0.0f, 0.5f);
		ASSERT_TRUE(park.WriteTechnique1Textures(c.nPark, {"ground"}));
		Load(data, c.nPark);
		ASSERT_EQ(pWorld->nLoadState, World::k_nLoadStateLoaded);
		EXPECT_STREQ(pWorld->pVolumes[0].szName, c.szLoaded);

		// Local (a, b, c) sits at position + a axis 1 + b axis 2 + c axis 3.
		const World::Volume& loaded = pWorld->pVolumes[0];
		auto at = [&](float a, float b, float cc) {
			return volume.v3Position + volume.pv3Axes[0] * a + volume.pv3Axes[1] * b + volume.pv3Axes[2] * cc;
		};
		// In local coordinates the volume runs from -1 to 1 along each axis. The checks sit just
		// inside a corner and just outside two faces.
		EXPECT_TRUE(World_IsInsideVolume(loaded, at(0.99f, 0.99f, -0.99f), 1.0f));
		EXPECT_FALSE(World_IsInsideVolume(loaded, at(0.5f, 1.02f, 0.0f), 1.0f));
		EXPECT_FALSE(World_IsInsideVolume(loaded, at(0.0f, 0.0f, -1.05f), 1.0f));
		// The last argument widens the limit: 1.4 along the first axis is outside at 1.0 but
		// inside at 1.5.
		EXPECT_TRUE(World_IsInsideVolume(loaded, at(1.4f, 0.0f, 0.0f), 1.5f));
		const VL::AABB& box = pWorld->pVolumeTree->GetAABB();
		EXPECT_EQ(box.v3Centre, volume.v3Position);
		// The extents add the absolute parts of all three axes: x is 2 + 1 + 0 = 3, y is 0 + 3 + 0
		// = 3 and z is 0.5.
		EXPECT_EQ(box.v3HalfExtent, VL::Vec3(3.0f, 3.0f, 0.5f));
	}
}

TEST_F(ParkFile, SortedMeshesKeepTheirTrianglesForTheSort)
{
	ParkFileData data = ParkFixture_Floor({"ground", "Fence_Alpha"});
	// A technique-1 sorted vertex: position, texture coordinates, normal, fade.
	data.vertexBlock.clear();
	const float pfPositions[5][3] = {{0, 0, 0}, {3, 0, 0}, {0, 3, 0}, {3, 3, 3}, {6, 0, 3}};
	const float pfFades[5] = {0.1f, 0.7f, 0.3f, 0.2f, 0.9f};
	for (int i = 0; i < 5; ++i)
	{
		// Nine floats make a vertex of 36 bytes: three for position, two for texture coordinates,
		// three for the normal and one for fade.
		const float pfVertex[9] = {pfPositions[i][0], pfPositions[i][1], pfPositions[i][2], 0, 0, 0, 1, 0, pfFades[i]};
		const uint8_t* pBytes = reinterpret_cast<const uint8_t*>(pfVertex);
		data.vertexBlock.insert(data.vertexBlock.end(), pBytes, pBytes + sizeof(pfVertex));
	}
	data.nVertexCount = 5;
	data.meshes[0].indices = {0, 1, 2};
	data.meshes[0].nVertexOffset = 0;
	ParkMeshData sorted;
	sorted.nFlags = k_nMeshFlagTriangleList;
	// The offset is in bytes. Indices of the mesh count from there, so its index 0 is vertex 1 of
	// the block.
	sorted.nVertexOffset = 36;   // starts at the second vertex
	// Two whole triangles and one index left over, to show that an incomplete triangle is ignored.
	sorted.indices = {0, 1, 2, 1, 2, 3, 0};
	data.meshes.push_back(sorted);
	ASSERT_TRUE(park.WriteTechnique1Textures(k_nPark, {"ground", "Fence_Alpha"}));
	Load(data);
	ASSERT_EQ(pWorld->nLoadState, World::k_nLoadStateLoaded);
	const World::Mesh& mesh = pWorld->pMeshes[1];
	EXPECT_EQ(mesh.nPrimitive, uint32_t(GL_TRIANGLES));
	// The sorted flag is added by the loader; the file only asks for a triangle list.
	EXPECT_EQ(mesh.nFlags, k_nMeshFlagTriangleList | k_nMeshFlagSorted);
	EXPECT_TRUE(mesh.bAlpha) << "its material's first texture is an alpha texture";
	EXPECT_FALSE(pWorld->pMeshes[0].bAlpha);
	ASSERT_NE(mesh.pnIndexCopy, nullptr);
	ASSERT_NE(mesh.pnSortedIndices, nullptr);
	ASSERT_NE(mesh.pfSortKeys, nullptr);
	// The order starts as the order in the file and is changed only by a later sort.
	EXPECT_EQ(mesh.pnTriangleOrder[0], 0);
	EXPECT_EQ(mesh.pnTriangleOrder[1], 1);
	// Triangle 0: vertices 1, 2, 3 of the block; triangle 1: 2, 3, 4. The seventh index is not sorted.
	EXPECT_FLOAT_EQ(mesh.pfTriangleCentroids[0], (3.0f + 0.0f + 3.0f) * 0.33333334f);
	// Centroids are stored as three floats a triangle, so [2] is the z of triangle 0, (0 + 0 + 3)
	// / 3 = 1, and [3] is the x of triangle 1, (0 + 3 + 6) / 3 = 3.
	EXPECT_FLOAT_EQ(mesh.pfTriangleCentroids[2], 3.0f * 0.33333334f);
	EXPECT_FLOAT_EQ(mesh.pfTriangleCentroids[3], (0.0f + 3.0f + 6.0f) * 0.33333334f);
	// The largest fade of the three corners counts: 0.7 out of 0.7, 0.3 and 0.2.
	EXPECT_FLOAT_EQ(mesh.pfLargestFade[0], 0.7f);
	EXPECT_FLOAT_EQ(mesh.pfLargestFade[1], 0.9f);
	// A mesh that is not sorted gets no copy of its indices.
	EXPECT_EQ(pWorld->pMeshes[0].pnIndexCopy, nullptr);
}

TEST_F(ParkFile, OctreeFilesBuildTheirNodes)
{
	// Depth 0: one cell.
	ASSERT_TRUE(park.WriteOctree(k_nPark, OctreeWriter_Write(ParkFixture_FlatOctree(0x5A))));
	// Making the world already reads the octree, before any step of the park's load.
	pWorld = park.MakeWorld(k_nPark);
	ASSERT_NE(pWorld->pOctreeRoot, nullptr);
	EXPECT_EQ(pWorld->pOctreeRoot->nLight, 0x5A);
	for (World::OctreeNode* pChild : pWorld->pOctreeRoot->pChildren)
		EXPECT_EQ(pChild, nullptr);
	delete pWorld;

	// Depth 2 by hand: the root has children 1 and 6; child 6 has child 7. Masks pre-order, then lights.
	std::vector<uint8_t> bytes(36, 0);
	// The depth is at byte 8 of the header and the box's six floats start at byte 12, which fills
	// the 36 bytes.
	bytes[8] = 2;
	const float pfBox[6] = {-8, -8, -8, 8, 8, 8};
	memcpy(&bytes[12], pfBox, sizeof(pfBox));
	// 0x42 has bits 1 and 6 set, 0x00 means child 1 has no children and 0x80 gives child 6 its
	// child 7. That last node is at full depth and has no mask. The lights follow for the root,
	// child 1, child 6 and its child 7.
	for (uint8_t n : {0x42, 0x00, 0x80, 10, 11, 12, 13})
		bytes.push_back(n);
	ASSERT_TRUE(park.WriteOctree(k_nPark, bytes));
	pWorld = park.MakeWorld(k_nPark);
	ASSERT_NE(pWorld->pOctreeRoot, nullptr);
	const World::OctreeNode& root = *pWorld->pOctreeRoot;
	EXPECT_EQ(pWorld->nOctreeDepth, 2u);
	EXPECT_EQ(root.nLight, 10);
	ASSERT_NE(root.pChildren[1], nullptr);
	ASSERT_NE(root.pChildren[6], nullptr);
	EXPECT_EQ(root.pChildren[0], nullptr);
	EXPECT_EQ(root.pChildren[1]->nLight, 11);
	EXPECT_EQ(root.pChildren[6]->nLight, 12);
	ASSERT_NE(root.pChildren[6]->pChildren[7], nullptr);
	EXPECT_EQ(root.pChildren[6]->pChildren[7]->nLight, 13);
	EXPECT_EQ(pWorld->v3OctreeMax, VL::Vec3(8.0f, 8.0f, 8.0f));
}

// The node-by-node pair over a file standing after its header: the masks make the nodes, the lights
// follow in the same order; a cut file gives a smaller whole tree and a depth no file has gives none.
TEST_F(ParkFile, OctreesReadNodeByNode)
{
	struct Case
	{
		const char* szName;
		uint32_t nDepth;
		std::vector<uint8_t> nodeBytes;
		int nNodes;              // made by the layout pass
		std::vector<int> lights; // in pre-order
	};
	// In "lights cut off" the mask 0x03 makes a root and two children, but only the root finds a
	// light; the others stay 0. In "masks cut off" the root asks for eight children, and reading
	// stops at the first, whose own mask is missing, which leaves two nodes.
	const Case pCases[] = {
		{"one cell", 0, {0x5A}, 1, {0x5A}},
		{"two levels", 2, {0x42, 0x00, 0x80, 10, 11, 12, 13}, 4, {10, 11, 12, 13}},
		{"lights cut off", 1, {0x03, 7}, 3, {7, 0, 0}},
		{"masks cut off", 3, {0xFF}, 2, {0, 0}},
		{"deeper than any file", k_nOctreeMaxDepth + 1, {0x01, 0x01}, 0, {}},
	};
	for (const Case& c : pCases)
	{
		std::vector<uint8_t> bytes(k_nOctreeHeaderSize, 0);
		bytes.insert(bytes.end(), c.nodeBytes.begin(), c.nodeBytes.end());
		ASSERT_TRUE(park.WriteOctree(k_nPark, bytes));
		File file;
		ASSERT_TRUE(file.Load(g_pWorldInfo[k_nPark].szOctreeFile, File::eModeRead, File::eLocationSupport)) << c.szName;
		// The two readers know nothing of the header, so the file must already stand at the first
		// mask.
		ASSERT_EQ(file.Seek(k_nOctreeHeaderSize, SEEK_SET), 0);
		// The layout pass has to come first: it makes the nodes and leaves the file standing at
		// the first light, where the data pass goes on.
		World::OctreeNode* pRoot = World::ReadOctreeLayoutRecursive(file, c.nDepth);
		World::ReadOctreeDataRecursive(file, pRoot);
		file.Close();

		std::vector<int> lights;
		std::vector<const World::OctreeNode*> stack;
		if (pRoot)
			stack.push_back(pRoot);
		while (!stack.empty())
		{
			const World::OctreeNode* pNode = stack.back();
			stack.pop_back();
			lights.push_back(pNode->nLight);
			// Children are pushed from 7 down to 0, so that child 0 comes off the stack first and
			// the walk visits nodes in the order of the file.
			for (int k = 7; k >= 0; --k)
				if (pNode->pChildren[k])
					stack.push_back(pNode->pChildren[k]);
		}
		EXPECT_EQ(int(lights.size()), c.nNodes) << c.szName;
		EXPECT_EQ(lights, c.lights) << c.szName;
		if (c.nDepth == 2 && pRoot)
		{
			ASSERT_NE(pRoot->pChildren[6], nullptr);
			EXPECT_NE(pRoot->pChildren[1], nullptr);
			EXPECT_NE(pRoot->pChildren[6]->pChildren[7], nullptr);
		}
		// Also reached with a null root, from the case that makes no tree.
		World::DeleteOctree(pRoot);
	}
}

// Octrees of every size read alike: a small one, and one of a park's size (megabytes of nodes,
// which get pages of their own), each read twice into the same record.
struct OctreeSizeCase
{
	const char* szName;
	uint32_t nDepth;
	uint32_t nFullLevels;   // levels whose nodes have all eight children; below, masks vary
	// The varying masks could happen to give a small tree, so each case states the least size that
	// makes it worth running.
	int nLeastNodes;
};

class ParkFileOctrees : public ParkFile, public ::testing::WithParamInterface<OctreeSizeCase>
{
protected:
	// 7 is odd, so 256 nodes in a row all get different bytes. A light read from a neighbour's
	// place is therefore noticed.
	static uint8_t Light(int nIndex) { return uint8_t(nIndex * 7 + 3); }

	// The file's bytes: the masks of the nodes above the last level in pre-order, then every node's
	// light; the masks of every node (0 for the last level's) kept in pre-order for the check.
	void AppendNode(uint32_t nLevel, uint32_t& nSeed)
	{
		if (nLevel == GetParam().nDepth)
		{
			// Nodes at full depth have no mask in the file, so the 0 goes only into the list used
			// for checking. Putting it in maskBytes too would shift every byte after it.
			masks.push_back(0);
			return;
		}
		// A simple generator with unsigned wrap-around, so a seed gives the same tree on every
		// run. The seed is passed by reference, which makes siblings differ.
		nSeed = nSeed * 1103515245u + 12345u;
		const uint8_t nMask = nLevel < GetParam().nFullLevels ? 0xFF : uint8_t(nSeed >> 16);
		masks.push_back(nMask);
		maskBytes.push_back(nMask);
		for (int k = 0; k < 8; ++k)
			if (nMask & (1 << k))
				AppendNode(nLevel + 1, nSeed);
	}

	// Refills the two lists, so a later check compares with the tree written last. Write one file,
	// check it, and only then ask for the next.
	std::vector<uint8_t> FileBytes(uint32_t nSeed)
	{
		masks.clear();
		maskBytes.clear();
		std::vector<uint8_t> bytes(36, 0);
		bytes[8] = uint8_t(GetParam().nDepth);
		// A park's plan: room for the park-sized tree's nodes.
		const float pfBox[6] = {-256, -64, -256, 256, 64, 256};
		memcpy(&bytes[12], pfBox, sizeof(pfBox));
		AppendNode(0, nSeed);
		bytes.insert(bytes.end(), maskBytes.begin(), maskBytes.end());
		// Every node has a light, including those at full depth, so the count comes from masks and
		// not from maskBytes.
		for (size_t i = 0; i < masks.size(); ++i)
			bytes.push_back(Light(int(i)));
		return bytes;
	}

	// Walks the tree in the file's order: every node's light and children as the file says.
	void Check(const World::OctreeNode& node, int& nIndex, int& nMismatches) const
	{
		// The index is shared by the whole recursion and counts nodes in pre-order, which is their
		// place in the list.
		const int nHere = nIndex++;
		const uint8_t nMask = masks[size_t(nHere)];
		if (node.nLight != Light(nHere))
			++nMismatches;
		for (int k = 0; k < 8; ++k)
		{
			const bool bChild = (nMask & (1 << k)) != 0;
			// A child that should not be there is counted but not entered, so the index cannot run
			// past the list.
			if ((node.pChildren[k] != nullptr) != bChild)
				++nMismatches;
			else if (bChild)
				Check(*node.pChildren[k], nIndex, nMismatches);
		}
	}

	void ExpectTheFileTree() const
	{
		ASSERT_NE(pWorld->pOctreeRoot, nullptr);
		EXPECT_EQ(pWorld->nOctreeDepth, GetParam().nDepth);
		int nIndex = 0;
		int nMismatches = 0;
		Check(*pWorld->pOctreeRoot, nIndex, nMismatches);
		// The walk must use up the whole list; a tree that ends early would otherwise pass on the
		// nodes it does have.
		EXPECT_EQ(nIndex, int(masks.size()));
		EXPECT_EQ(nMismatches, 0);
	}

	std::vector<uint8_t> masks;
	std::vector<uint8_t> maskBytes;
};

TEST_P(ParkFileOctrees, BuildTheFilesTree)
{
	// FileBytes has to run before masks is looked at, because it fills that list.
	ASSERT_TRUE(park.WriteOctree(k_nPark, FileBytes(1)));
	ASSERT_GE(int(masks.size()), GetParam().nLeastNodes);
	pWorld = park.MakeWorld(k_nPark);
	ExpectTheFileTree();

	// Another tree read into the same record, where the first one's nodes were: none of them stays.
	ASSERT_TRUE(park.WriteOctree(k_nPark, FileBytes(2)));
	File file;
	ASSERT_TRUE(file.Load(g_pWorldInfo[k_nPark].szOctreeFile, File::eModeRead, pWorld->eFileLocation));
	// Unlike the node-by-node pair, this reader starts at the header. It replaces the tree the
	// record already holds.
	ASSERT_TRUE(pWorld->ReadOctreeFile(file));
	file.Close();
	ExpectTheFileTree();
}

TEST_P(ParkFileOctrees, ReadNodeByNodeAlike)
{
	ASSERT_TRUE(park.WriteOctree(k_nPark, FileBytes(3)));
	File file;
	ASSERT_TRUE(file.Load(g_pWorldInfo[k_nPark].szOctreeFile, File::eModeRead, File::eLocationSupport));
	ASSERT_EQ(file.Seek(k_nOctreeHeaderSize, SEEK_SET), 0);
	World::OctreeNode* pRoot = World::ReadOctreeLayoutRecursive(file, GetParam().nDepth);
	World::ReadOctreeDataRecursive(file, pRoot);
	// The two passes together must need no more bytes than were written.
	EXPECT_FALSE(file.HasFailed());
	file.Close();
	ASSERT_NE(pRoot, nullptr);
	int nIndex = 0;
	int nMismatches = 0;
	Check(*pRoot, nIndex, nMismatches);
	EXPECT_EQ(nIndex, int(masks.size()));
	EXPECT_EQ(nMismatches, 0);
	World::DeleteOctree(pRoot);
}

// In the large case the four full levels of masks make 1 + 8 + 64 + 512 + 4096 = 4681 nodes, and
// the varying masks of the next two levels bring the rest.
INSTANTIATE_TEST_SUITE_P(Table, ParkFileOctrees, ::testing::Values(
	OctreeSizeCase{"Small", 3, 1, 20},
	// More than 2 MB of nodes.
	OctreeSizeCase{"ParkSized", 6, 4, 60000}),
	[](const ::testing::TestParamInfo<OctreeSizeCase>& info) { return std::string(info.param.szName); });

TEST_F(ParkFile, DamagedOctreesLeaveNone)
{
	std::vector<uint8_t> deep(36, 0);
	deep[8] = 40;
	deep.insert(deep.end(), 64, 0xFF);
	std::vector<uint8_t> shortMasks(36, 0);
	shortMasks[8] = 3;
	shortMasks.insert(shortMasks.end(), {0xFF, 0xFF});
	// One mask with two children needs three lights, but only two follow.
	std::vector<uint8_t> shortLights(36, 0);
	shortLights[8] = 1;
	shortLights.insert(shortLights.end(), {0x03, 1, 2});
	for (const std::vector<uint8_t>& bytes : {deep, shortMasks, shortLights, std::vector<uint8_t>(20, 0)})
	{
		ASSERT_TRUE(park.WriteOctree(k_nPark, bytes));
		pWorld = park.MakeWorld(k_nPark);
		// The whole-file reader takes all or nothing. The node-by-node one keeps a smaller tree
		// when the lights are cut off.
		EXPECT_EQ(pWorld->pOctreeRoot, nullptr);
		// Without an octree the park's load never leaves its first state.
		EXPECT_EQ(pWorld->KeepLoading(), 1);
		EXPECT_EQ(pWorld->nLoadState, 0);
		delete pWorld;
		pWorld = nullptr;
	}
}

// A downloaded park's octree may ask for any number of nodes: what its box can need bounds them
// before a node is made or its bytes are read, and a park whose tree asks for more does not load.
struct OctreeBoundCase
{
	const char* szName;
	float fWidth;          // the box's extent along x; 16 along y and z
	int nLeavesBelow;      // leaves below the four whole levels every tree has
	int nTrailingBytes;    // bytes after the tree
	bool bLoads;
};

class ParkFileOctreeBounds : public ParkFile, public ::testing::WithParamInterface<OctreeBoundCase>
{
protected:
	// Depth 5: the root and four whole levels, then the leaves, eight under each node of level 4
	// until they run out; masks in pre-order, then a light for every node.
	static std::vector<uint8_t> FileBytes(float fWidth, int nLeaves, int nTrailing)
	{
		std::vector<uint8_t> bytes(36, 0);
		bytes[8] = 5;
		const float pfBox[6] = {0, 0, 0, fWidth, 16, 16};
		memcpy(&bytes[12], pfBox, sizeof(pfBox));
		int nNodes = 0;
		int nLeft = nLeaves;
		std::function<void(int)> append = [&](int nLevel) {
			++nNodes;
			if (nLevel == 5)
				return;
			// Levels 0 to 3 are always full, so the tree has 4681 nodes before any leaf. Nodes of
			// level 4 then take eight leaves each until the number asked for is used up, and later
			// ones take none.
			const int nChildren = nLevel < 4 ? 8 : std::min(nLeft, 8);
			if (nLevel == 4)
				nLeft -= nChildren;
			// Sets the lowest nChildren bits: 8 gives 0xFF, 3 gives 0x07 and 0 gives an empty
			// mask.
			bytes.push_back(uint8_t((1 << nChildren) - 1));
			for (int k = 0; k < nChildren; ++k)
				append(nLevel + 1);
		};
		append(0);
		// The lights can be added only now, because the recursion has to count the nodes first.
		bytes.insert(bytes.end(), size_t(nNodes), 0x11);
		bytes.insert(bytes.end(), size_t(nTrailing), 0);
		return bytes;
	}
};

TEST_P(ParkFileOctreeBounds, TheBoxBoundsTheNodes)
{
	// The limit follows the box's plan: 16 * 16 * 4 = 1024 leaves are allowed at a width of 16,
	// and 17 * 16 * 4 = 1088 at 17, so 1025 is refused by the first and taken by the second.
	const OctreeBoundCase& c = GetParam();
	// Trailing bytes count as well. A node uses at most a mask and a light, two bytes, so 2 *
	// (4681 + 1024) bytes on top of a tree is more than any tree of that box could use.
	ASSERT_TRUE(park.WriteOctree(k_nPark, FileBytes(c.fWidth, c.nLeavesBelow, c.nTrailingBytes)));
	pWorld = park.MakeWorld(k_nPark);
	EXPECT_EQ(pWorld->pOctreeRoot != nullptr, c.bLoads);
	// The node storage is looked at apart from the root, to show that the refusal comes before any
	// memory is taken for nodes.
	EXPECT_EQ(pWorld->pOctreeNodes != nullptr, c.bLoads) << "no node is made for a refused tree";
	if (!c.bLoads)
	{
		EXPECT_EQ(pWorld->KeepLoading(), 1) << "the park stops at its first step";
		EXPECT_EQ(pWorld->nLoadState, 0);
	}
}

// 4 nodes a square unit: a 16 by 16 plan allows 1024 below the whole levels.
INSTANTIATE_TEST_SUITE_P(Cases, ParkFileOctreeBounds,
	::testing::Values(OctreeBoundCase{"AsManyAsThePlanAllows", 16.0f, 1024, 0, true},
		OctreeBoundCase{"OneMore", 16.0f, 1025, 0, false},
		OctreeBoundCase{"AWiderPlanAllowsMore", 17.0f, 1025, 0, true},
		OctreeBoundCase{"MoreBytesThanAnyTreeOfTheBoxUses", 16.0f, 0, 2 * (4681 + 1024), false},
		OctreeBoundCase{"ABoxWiderThanAnyPark", 1025.0f, 0, 0, false},
		OctreeBoundCase{"ABoxTurnedInsideOut", -16.0f, 0, 0, false},
		OctreeBoundCase{"ABoxOfNoNumber", std::numeric_limits<float>::quiet_NaN(), 0, 0, false}),
	[](const ::testing::TestParamInfo<OctreeBoundCase>& info) { return std::string(info.param.szName); });

// However wide its box, a tree may have no more nodes than any park needs with room to spare: a box
// as wide as the largest park allows is bounded by that, not by the millions its plan would give.
TEST(ParkOctreeBound, NoBoxAllowsMoreThanAnyParkNeeds)
{
	// 4681 nodes for the whole levels and 4 * 16 * 16 = 1024 for the plan make 5705.
	EXPECT_EQ(World::OctreeMostNodes(VL::Vec3(0, 0, 0), VL::Vec3(16, 16, 16)), 4681 + 4 * 16 * 16);
	// By its plan alone this box would be given more than four million nodes, so the fixed cap
	// decides.
	EXPECT_EQ(World::OctreeMostNodes(VL::Vec3(0, 0, 0), VL::Vec3(1024, 64, 1024)), k_nOctreeMostNodesOfAnyPark);
}

// The node-by-node reader keeps the same bound: full masks seven levels deep would make 2.4 million
// nodes out of 300 KB.
TEST_F(ParkFile, ANodeByNodeTreeStopsAtTheBound)
{
	std::vector<uint8_t> bytes(k_nOctreeHeaderSize, 0);
	// 1 + 8 + 64 and so on up to 8 to the sixth power is 299593: exactly one full mask for every
	// node above the last level of a tree seven deep.
	bytes.insert(bytes.end(), 299593, 0xFF);
	ASSERT_TRUE(park.WriteOctree(k_nPark, bytes));
	File file;
	ASSERT_TRUE(file.Load(g_pWorldInfo[k_nPark].szOctreeFile, File::eModeRead, File::eLocationSupport));
	ASSERT_EQ(file.Seek(k_nOctreeHeaderSize, SEEK_SET), 0);
	// This reader is given no box, so only the fixed cap can stop it.
	World::OctreeNode* pRoot = World::ReadOctreeLayoutRecursive(file, 7);
	file.Close();
	int64_t nNodes = 0;
	std::vector<const World::OctreeNode*> stack;
	if (pRoot)
		stack.push_back(pRoot);
	while (!stack.empty())
	{
		const World::OctreeNode* pNode = stack.back();
		stack.pop_back();
		++nNodes;
		// The order of the walk does not matter here, since nodes are only counted.
		for (const World::OctreeNode* pChild : pNode->pChildren)
			if (pChild)
				stack.push_back(pChild);
	}
	// The reader stops making nodes at the cap and keeps what it has, so the count is equal to the
	// cap and not merely below it.
	EXPECT_EQ(nNodes, k_nOctreeMostNodesOfAnyPark);
	World::DeleteOctree(pRoot);
}

// Damage to the park file: every load must stop below the loaded state without harm.
TEST_F(ParkFile, DamagedFilesFailCleanly)
{
	const std::vector<std::string> names = {"ground", "Fence_Alpha"};
	ASSERT_TRUE(park.WriteTechnique1Textures(k_nPark, names));
	ParkFileData data = ParkFixture_Floor(names);
	// A triangle list is used so that damage also meets the code that prepares sorted meshes,
	// which need 36 bytes a vertex.
	data.meshes[0].nFlags = k_nMeshFlagTriangleList;
	data.meshes[0].indices = {0, 1, 2, 0, 2, 3};
	data.vertexBlock.resize(4 * 36);
	ParkFileOffsets offsets;
	const std::vector<uint8_t> good = ParkWriter_Write(data, &offsets);
	// The undamaged bytes must load first; otherwise a mistake in the fixture would make every
	// damaged variant seem rightly refused.
	LoadBytes(good);
	ASSERT_EQ(pWorld->nLoadState, World::k_nLoadStateLoaded) << "the undamaged file loads";

	// Steps of five bytes move the cut through every position within a four-byte field: 4, 9, 14,
	// 19 and so on.
	std::vector<std::vector<uint8_t>> variants;
	// Cut inside every chunk (and at every few bytes between).
	for (size_t nCut = 4; nCut < good.size(); nCut += 5)
		variants.emplace_back(good.begin(), good.begin() + long(nCut));
	// Counts negative or far beyond the file.
	for (size_t nOffset : {offsets.nTextureCount, offsets.nMaterialCount, offsets.nVertexCount, offsets.nMeshCount,
		offsets.nFirstMesh, offsets.nVertexBlock, offsets.nCollisionCounts, offsets.nCollisionCounts + 4,
		offsets.nCollisionCounts + 8, offsets.nEdgeCount, offsets.nVolumeCount})
	{
		// The same three kinds of bad count as for the bodies: -1, the largest signed value and
		// one merely too large for the file.
		for (uint32_t nValue : {0xFFFFFFFFu, 0x7FFFFFFFu, 0x10000u})
		{
			std::vector<uint8_t> bytes = good;
			memcpy(&bytes[nOffset], &nValue, 4);
			variants.push_back(bytes);
		}
	}
	for (const std::vector<uint8_t>& bytes : variants)
	{
		LoadBytes(bytes);
		// The step differs from one variant to the next, so only stopping short of loaded is asked
		// for.
		EXPECT_LT(pWorld->nLoadState, World::k_nLoadStateLoaded);
		EXPECT_EQ(pWorld->KeepLoading(), 1);
	}
}

// Damage that the writer can describe: where the load stops.
struct DamageCase
{
	const char* szName;
	// A plain function pointer, so the lambdas in the table cannot capture anything.
	void (*damage)(ParkFileData&);
	int nState;
};

class ParkFileDamage : public ParkFile, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(ParkFileDamage, StopsWhereTheDamageIs)
{
	const std::vector<std::string> names = {"ground"};
	ASSERT_TRUE(park.WriteTechnique1Textures(k_nPark, names));
	ParkFileData data = ParkFixture_Floor(names);
	GetParam().damage(data);
	Load(data);
	EXPECT_EQ(pWorld->nLoadState, GetParam().nState);
	// A refused file shows only in the load state; no error code is set.
	EXPECT_EQ(pWorld->nErrorCode, 0);
}

// The states follow the order of reading: texture names stop in 3, material and mesh records in 4,
// vertices and indices in 5, collision in 6 and volumes in 8. Moving a check to another step
// changes these numbers.
INSTANTIATE_TEST_SUITE_P(Table, ParkFileDamage, ::testing::Values(
	DamageCase{"TextureNameLeavesItsFolder", [](ParkFileData& d) { d.textures[0] = "../ground"; }, 3},
	DamageCase{"AbsoluteTextureName", [](ParkFileData& d) { d.textures[0] = "/tmp/ground"; }, 3},
	DamageCase{"TextureNameTooLong", [](ParkFileData& d) { d.textures[0] = std::string(256, 'a'); }, 3},
	DamageCase{"TextureNameWithNul", [](ParkFileData& d) { d.textures[0] = std::string("gro\0und", 7); }, 3},
	DamageCase{"MaterialIndexBeyondTheList", [](ParkFileData& d) { d.materials[0].textures = {1}; }, 4},
	DamageCase{"FewerMaterialsThanMeshes", [](ParkFileData& d) { d.meshes.push_back(d.meshes[0]); }, 4},
	DamageCase{"HugeIndexCount", [](ParkFileData& d) { d.meshes[0].nIndexCountOverride = 0x7FFFFFFF; }, 4},
	DamageCase{"IndexBeyondTheVertices", [](ParkFileData& d) { d.meshes[0].indices[2] = 4; }, 5},
	DamageCase{"MeshBeyondTheBlock", [](ParkFileData& d) { d.meshes[0].nVertexOffset = 8; }, 5},
	DamageCase{"SortedMeshWithTooManyTriangles", [](ParkFileData& d) {
		d.meshes[0].nFlags = k_nMeshFlagTriangleList;
		// The block is enlarged for 36-byte vertices and every index is 0, so each index is valid
		// and only the number of triangles can stop the load.
		d.vertexBlock.resize(4 * 36);
		d.meshes[0].indices.assign(3 * 65536, 0);
	}, 5},
	DamageCase{"CollisionIndexBeyondTheVertices", [](ParkFileData& d) { d.polygons[0].indices[1] = 4; }, 6},
	DamageCase{"VolumeNameWithNul", [](ParkFileData& d) { d.volumes[0].sName = std::string("G_\0x", 4); }, 8},
	DamageCase{"VolumeNameTooLong", [](ParkFileData& d) { d.volumes[0].sName = std::string(300, 'v'); }, 8}),
	[](const auto& info) { return std::string(info.param.szName); });

} // namespace
