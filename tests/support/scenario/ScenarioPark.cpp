#include "support/scenario/ScenarioPark.h"

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <vector>

#include "ParkScene.h"
#include "ParkWriter.h"
#include "support/TempFolders.h"
#include "world/WorldInfo.h"

namespace
{

// Polygons are clockwise seen from the side they face: a floor square's corners go (x0, z0),
// (x1, z0), (x1, z1), (x0, z1).
void AddQuad(ParkFileData& park, const VL::Vec3 (&corners)[4], uint32_t nAttribute)
{
	ParkPolygonData polygon;
	polygon.nAttribute = nAttribute;
	for (const VL::Vec3& v3Corner : corners)
	{
		polygon.indices.push_back(uint16_t(park.collisionVertices.size()));
		park.collisionVertices.push_back(v3Corner);
	}
	park.polygons.push_back(polygon);
}

void AddFloor(ParkFileData& park, float x0, float x1, float z0, float z1, uint32_t nAttribute)
{
	const VL::Vec3 corners[4] = {VL::Vec3(x0, 0.0f, z0), VL::Vec3(x1, 0.0f, z0), VL::Vec3(x1, 0.0f, z1),
		VL::Vec3(x0, 0.0f, z1)};
	AddQuad(park, corners, nAttribute);
}

// The quarter pipe as the park generator builds one (transition, vert, coping with its grind edge,
// deck and closed sides), its collision and edges added to the park.
bool AddQuarter(ParkFileData& park)
{
	char szScene[512];
	std::snprintf(szScene, sizeof(szScene),
		R"({"bounds": [-110, -110, 110, 310], "light": {"sky": [1, 1, 1], "sun": [1, 1, 1]}, "materials": [],
		"volumes": [], "primitives": [{"type": "quarter", "coping": [[%g, %g, %g], [%g, %g, %g]],
		"facing": [0, 0, 1], "radius": %g, "ground": 0, "deck": 8, "surface": 0}]})",
		k_fScenarioQuarterX0, k_fScenarioCopingTop, k_fScenarioCopingZ, k_fScenarioQuarterX1, k_fScenarioCopingTop,
		k_fScenarioCopingZ, k_fScenarioQuarterRadius);
	ParkScene scene;
	std::string sError;
	if (!ParkScene_Load(szScene, scene, sError))
	{
		std::fprintf(stderr, "scenario: %s\n", sError.c_str());
		return false;
	}
	const ParkFileData quarter = ParkScene_Build(scene);
	const uint16_t nFirst = uint16_t(park.collisionVertices.size());
	park.collisionVertices.insert(park.collisionVertices.end(), quarter.collisionVertices.begin(),
		quarter.collisionVertices.end());
	for (ParkPolygonData polygon : quarter.polygons)
	{
		for (uint16_t& nIndex : polygon.indices)
			nIndex = uint16_t(nIndex + nFirst);
		park.polygons.push_back(polygon);
	}
	park.edges.insert(park.edges.end(), quarter.edges.begin(), quarter.edges.end());
	return true;
}

std::string Bytes(const std::vector<uint8_t>& bytes)
{
	return std::string(bytes.begin(), bytes.end());
}

}

bool ScenarioPark_Write(const std::string& sFolder, int nParkIndex)
{
	ParkFileData park;
	// One material whose texture slot is left empty: the park is never drawn here.
	park.textures = {""};
	ParkMaterialData material;
	material.textures = {0};
	park.materials.push_back(material);
	const float pfVertex[8] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f};
	const uint8_t* pBytes = reinterpret_cast<const uint8_t*>(pfVertex);
	for (int i = 0; i < 3; ++i)
		park.vertexBlock.insert(park.vertexBlock.end(), pBytes, pBytes + sizeof(pfVertex));
	park.nVertexCount = 3;
	ParkMeshData mesh;
	mesh.indices = {0, 1, 2};
	park.meshes.push_back(mesh);

	// Level ground around the grass patch at x 30..50, z -10..10.
	AddFloor(park, -100.0f, 30.0f, -100.0f, 300.0f, 0);
	AddFloor(park, 50.0f, 100.0f, -100.0f, 300.0f, 0);
	AddFloor(park, 30.0f, 50.0f, 10.0f, 300.0f, 0);
	AddFloor(park, 30.0f, 50.0f, -100.0f, -10.0f, 0);
	AddFloor(park, 30.0f, 50.0f, -10.0f, 10.0f, k_nScenarioGrass);
	// The bank rises at 65 degrees towards -x: 5 across, tan 65 x 5 high.
	const float fHeight = 5.0f * std::tan(65.0f * 3.14159265f / 180.0f);
	const VL::Vec3 bank[4] = {VL::Vec3(-100.0f, 0.0f, -100.0f), VL::Vec3(-100.0f, 0.0f, 300.0f),
		VL::Vec3(-105.0f, fHeight, 300.0f), VL::Vec3(-105.0f, fHeight, -100.0f)};
	AddQuad(park, bank, 0);
	// The vertical wall at x = k_fScenarioWallX, facing -x.
	const float x = k_fScenarioWallX;
	const VL::Vec3 wall[4] = {VL::Vec3(x, 0.0f, 300.0f), VL::Vec3(x, 0.0f, -40.0f), VL::Vec3(x, 30.0f, -40.0f),
		VL::Vec3(x, 30.0f, 300.0f)};
	AddQuad(park, wall, 0);

	if (!AddQuarter(park))
		return false;

	// The named volumes: the gap lane's and the rail lane's.
	for (const ScenarioVolume& v : k_aScenarioVolumes)
	{
		ParkVolumeData volume;
		volume.sName = v.szName;
		volume.v3Position = v.v3Centre;
		volume.pv3Axes[0] = VL::Vec3(v.v3HalfSize.x, 0.0f, 0.0f);
		volume.pv3Axes[1] = VL::Vec3(0.0f, v.v3HalfSize.y, 0.0f);
		volume.pv3Axes[2] = VL::Vec3(0.0f, 0.0f, v.v3HalfSize.z);
		park.volumes.push_back(volume);
	}

	OctreeData octree;
	octree.v3Min = VL::Vec3(-110.0f, -10.0f, -110.0f);
	octree.v3Max = VL::Vec3(110.0f, 40.0f, 310.0f);
	octree.nodes.resize(1);
	octree.nodes[0].nLight = 0xC0;

	const WorldInfo& row = g_pWorldInfo[nParkIndex];
	return TempFolders::WriteFile(sFolder + "/" + row.szParkFile, Bytes(ParkWriter_Write(park)))
		&& TempFolders::WriteFile(sFolder + "/" + row.szOctreeFile, Bytes(OctreeWriter_Write(octree)));
}
