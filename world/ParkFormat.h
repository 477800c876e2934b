#pragma once

#include <cstdint>

// The park file and the radiance octree file, as the loader reads them and tools/parkgen writes
// them. Both are little-endian and carry neither scramble nor checksum.
//
// Park file: magic, version, then four chunks ("VIS ", "COL ", "EDGE", "VOLU") and any "BODY"
// chunks, each opened by an 8-byte header: a word the reader never interprets (our writer puts the
// chunk's size there) and the four-character tag. Strings are a signed 32-bit length, the bytes,
// and zero bytes up to the next multiple of 4.

// Versions the loader reads. Files before 1001 store every coordinate ten times larger.
constexpr uint32_t k_nParkVersionOldest = 1000;
constexpr uint32_t k_nParkVersionMaterials = 1001;      // material records, byte-counted vertex block
constexpr uint32_t k_nParkVersionMeshFlags = 1002;      // mesh flags and texture-coordinate sets
constexpr uint32_t k_nParkVersionNewest = 1003;         // colour sets; technique-2 material types
constexpr float k_fParkOldScale = 0.1f;

// What our writer puts into the first four bytes (the reader ignores them): "ZBPK".
constexpr uint32_t k_nParkMagic = 0x4B50425A;

constexpr int k_nParkChunkHeaderSize = 8;
constexpr char k_szParkTagVisual[] = "VIS ";
constexpr char k_szParkTagCollision[] = "COL ";
constexpr char k_szParkTagEdges[] = "EDGE";
constexpr char k_szParkTagVolumes[] = "VOLU";
// Optional, after the volumes, laid out as the collision chunk: shapes that collide as a static body
// of their own, a chunk a body, as many as k_nParkMaxBodies. A shape added to a park this way leaves
// the main mesh and the tree built over all of its polygons as they were, so runs recorded in the
// park replay as they did; in a body of its own, it leaves the other bodies' trees as they were too.
constexpr char k_szParkTagBody[] = "BODY";
// Optional right after a body's chunk, laid out as the edge chunk: that body's grind edges, in a tree
// of their own, so that they leave the park's edge tree, and the grinds found in it, as they were.
constexpr char k_szParkTagBodyEdges[] = "BEDG";
constexpr int k_nParkMaxBodies = 32;

// The loader takes one polygon of one park's main collision mesh as the line of a coping edge and
// leaves it out of collision: the park's files were first made that way, and the park table still
// names this file. A park so named must stay short of that polygon, or it loses a real face.
constexpr char k_szParkCopingPolygonFile[] = "skatepark03.bin";
constexpr int k_nParkCopingPolygon = 2137;

// Park flags (the first word of the "VIS " chunk).
constexpr uint32_t k_nParkFlagOldVertex = 0x04;     // before 1001: a skipped word after each position
constexpr uint32_t k_nParkFlagTechnique2 = 0x10;    // second shading technique

// Mesh flags.
constexpr uint32_t k_nMeshFlagOneColourSet = 0x04;  // version 1002: the mesh has one colour set
constexpr uint32_t k_nMeshFlagTriangleList = 0x20;  // version 1003: a sorted triangle list
constexpr uint32_t k_nMeshFlagSorted = 0x40;        // set by the reader with the list flag

// Material types of technique-2 files from 1003 (other parks keep k_nMaterialTypeNone).
constexpr uint32_t k_nMaterialTypeDecal = 0;
constexpr uint32_t k_nMaterialTypeComposite = 1;
constexpr uint32_t k_nMaterialTypeTransparent = 2;
constexpr uint32_t k_nMaterialTypeNone = 0xFFFFFFFF;
constexpr int k_nMaterialMaxTextures = 3;
constexpr int k_nMaterialChannelValues = 7;         // per channel: mult, offset, mode, shadow, highlight, ignore, specular

// Render vertices: position and first texture coordinates, then by kind of mesh (see
// ParkFormat_VertexSize). Old vertices (before 1001) are position, [skipped word], u, v, normal.
constexpr int k_nParkVertexBaseSize = 24;
constexpr int k_nParkOldVertexSize = 32;
constexpr int k_nParkOldVertexFileSizeWithWord = 36;

// Bytes of one vertex of a mesh with these sets; a sorted mesh carries a fade value as its last float.
constexpr int ParkFormat_VertexSize(int nTexCoordSets, int nColourSets, bool bSorted)
{
	return k_nParkVertexBaseSize + 8 * nTexCoordSets + 4 * nColourSets + (bSorted ? 4 : 0);
}

// Record sizes in the file (the smallest a record can be, for the checks against the bytes left).
constexpr int ParkFormat_MeshRecordSize(uint32_t nVersion)
{
	return nVersion >= k_nParkVersionNewest ? 14 : nVersion >= k_nParkVersionMeshFlags ? 13 :
		nVersion >= k_nParkVersionMaterials ? 8 : 4;
}
constexpr int k_nParkEdgeRecordSize = 28;           // type word, two ends
constexpr int k_nParkVolumeRecordMinSize = 4 + 48;  // empty name, position, three half axes
constexpr int k_nParkPolygonRecordMinSize = 5;      // vertex count byte, attribute word

// Collision polygons hold at most this many vertices; longer ones are split on reading.
constexpr int k_nParkPolygonMaxVertices = 31;

// Names of textures and volumes are at most this long.
constexpr int k_nParkNameMax = 255;

// Radiance octree file: two words not interpreted, the depth, the box (minimum, maximum, park
// coordinates never scaled), then the child masks pre-order and the light bytes pre-order. Light
// bytes are 3-3-2: red in bits 0 to 2, green in 3 to 5, blue in 6 and 7.
constexpr int k_nOctreeHeaderSize = 36;
constexpr int k_nOctreeOffsetDepth = 8;
constexpr uint32_t k_nOctreeMaxDepth = 16;          // deeper files are refused
// What a park's light can need, which bounds a file's nodes before any is made: the box lies within
// the largest park the game takes on each axis (the largest box of the parks is 684 wide), and the
// tree, which refines only near the park's surfaces, has at most a few nodes for every square unit
// of the box's ground plan (the densest park has 2.4) beside its first four levels below the root,
// which every park's tree splits whole.
constexpr float k_fOctreeLargestExtent = 1024.0f;
constexpr int64_t k_nOctreeNodesPerSquareUnit = 4;
constexpr int64_t k_nOctreeNodesOfEveryTree = 1 + 8 + 64 + 512 + 4096;
// However large its box, no park's light needs more nodes than this: the largest park's tree has
// 176,577, and this leaves it three times that, while a hostile file can no longer make millions
// of nodes (72 bytes each) out of a few megabytes and seconds of a load.
constexpr int64_t k_nOctreeMostNodesOfAnyPark = int64_t(1) << 19;
