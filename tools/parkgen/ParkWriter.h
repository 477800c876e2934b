#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/common/Vec3.h"
#include "world/ParkFormat.h"

// A park file and a radiance octree file as plain data, and their byte writers. The generator fills
// them from a scene; tests fill them by hand (any version, damaged counts included) and patch the
// bytes at the offsets the writer reports. Values are written as they stand: files before 1001 want
// coordinates ten times larger, and the caller gives them so.

struct ParkChannel
{
	float fBlendMult = 0.0f;
	float fBlendOffset = 0.0f;
	float fBlendMode = 0.0f;
	uint32_t nShadowColour = 0;
	uint32_t nHighlightColour = 0;
	float fIgnoreBaseColour = 0.0f;
	float fSpecular = 0.0f;
};

struct ParkMaterialData
{
	uint32_t nType = k_nMaterialTypeDecal;   // written only by technique-2 files from 1003
	uint32_t nColour = 0xFFFFFFFF;
	float fShine = 0.5f;
	ParkChannel green;
	ParkChannel blue;
	std::vector<uint32_t> textures;
};

struct ParkMeshData
{
	int32_t nVertexOffset = 0;          // bytes into the vertex block
	uint32_t nFlags = 0;
	uint8_t nColourSets = 0;
	uint8_t nTexCoordSets = 1;
	std::vector<uint16_t> indices;      // counted from the mesh's first vertex
	int32_t nIndexCountOverride = -1;   // tests: a count that differs from the indices written
};

struct ParkPolygonData
{
	uint32_t nAttribute = 0;
	std::vector<uint16_t> indices;      // clockwise seen from the side the polygon faces
};

struct ParkEdgeData
{
	uint32_t nType = 0;
	VL::Vec3 v3Start;
	VL::Vec3 v3End;
};

struct ParkVolumeData
{
	std::string sName;
	VL::Vec3 v3Position;
	VL::Vec3 pv3Axes[3];                // half axes
};

// Shapes that collide as a static body of their own, laid out as the main collision mesh.
struct ParkBodyData
{
	std::vector<VL::Vec3> vertices;
	std::vector<ParkPolygonData> polygons;
	std::vector<ParkEdgeData> edges;    // its grind edges, written as a chunk of their own after it
};

struct ParkFileData
{
	uint32_t nMagic = k_nParkMagic;
	uint32_t nVersion = k_nParkVersionNewest;
	uint32_t nFlags = 0;
	std::vector<std::string> textures;
	std::vector<ParkMaterialData> materials;   // written from 1001
	int32_t nVertexCount = 0;
	std::vector<ParkMeshData> meshes;
	// From 1001 the render vertex block as it is stored; before, the old vertices as the file has them.
	std::vector<uint8_t> vertexBlock;
	std::vector<VL::Vec3> collisionVertices;
	std::vector<ParkPolygonData> polygons;
	std::vector<ParkEdgeData> edges;
	std::vector<ParkVolumeData> volumes;
	// The static bodies of their own after the volumes, a chunk each in this order; a body without
	// polygons is not written.
	std::vector<ParkBodyData> bodies;
};

// Where the writer put the fields tests like to damage.
struct ParkFileOffsets
{
	size_t nVersion = 0;
	size_t nVisualHeader = 0;
	size_t nTextureCount = 0;
	size_t nMaterialCount = 0;      // 0 before 1001
	size_t nVertexCount = 0;
	size_t nMeshCount = 0;
	size_t nFirstMesh = 0;
	size_t nVertexBlock = 0;        // the byte count from 1001, the first old vertex before
	size_t nIndexData = 0;
	size_t nCollisionHeader = 0;
	size_t nCollisionCounts = 0;
	size_t nFirstPolygon = 0;
	size_t nEdgeHeader = 0;
	size_t nEdgeCount = 0;
	size_t nVolumeHeader = 0;
	size_t nVolumeCount = 0;
	size_t nBodyHeader = 0;         // where the first body's chunk is, or would be
	std::vector<size_t> bodyHeaders;    // every body chunk written, in order
	std::vector<size_t> bodyEdgeHeaders;    // every body's edge chunk written, in order
	size_t nEnd = 0;
};

std::vector<uint8_t> ParkWriter_Write(const ParkFileData& park, ParkFileOffsets* pOffsets = nullptr);

// A radiance octree: node 0 is the root; a child index of -1 is a missing child.
struct OctreeData
{
	struct Node
	{
		uint8_t nLight = 0;
		int32_t pnChildren[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
	};
	uint32_t nDepth = 0;
	VL::Vec3 v3Min;
	VL::Vec3 v3Max;
	std::vector<Node> nodes;
};

std::vector<uint8_t> OctreeWriter_Write(const OctreeData& octree);

// Little-endian bytes.
class ByteWriter
{
public:
	void U8(uint8_t n) { bytes.push_back(n); }
	void U16(uint16_t n);
	void U32(uint32_t n);
	void S32(int32_t n) { U32(uint32_t(n)); }
	void Float(float f);
	void Vec3(const VL::Vec3& v3);
	void Bytes(const void* p, size_t nCount);
	// Length word, the bytes, zero padding to a multiple of 4.
	void String(const std::string& s);
	// Overwrites a 32-bit word written before.
	void PatchU32(size_t nOffset, uint32_t n);

	std::vector<uint8_t> bytes;
};

// Writes bytes to a path in one go; false when the file cannot be written completely.
bool ParkWriter_SaveFile(const std::string& sPath, const std::vector<uint8_t>& bytes);
