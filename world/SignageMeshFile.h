#pragma once

#include <cstdint>
#include <vector>

class File;
class World;

// The signage mesh file of a technique-1 park: quads laid over the park's walls that carry the
// park's signage picture, drawn apart from the park's own meshes so that the picture can be
// replaced after release. Little-endian, neither scrambled nor checksummed; tools/parkgen writes it
// and the park change reads it with the constants below:
//
//   "VLSS", two words never interpreted, the section tag "VIS ", one word never interpreted;
//   s32 name count, each name a s32 length, the bytes, zero padding to a multiple of 4 (unused);
//   s32 material count, each a s32 value count and that many words (unused);
//   one word never interpreted;
//   s32 mesh count, each mesh: u32 index count, u32 vertex offset (bytes into the vertex block),
//     u32 mesh flags, u8 texture-coordinate sets;
//   s32 vertex block size in bytes, the vertex block (36-byte vertices: position, coordinates,
//     colour as 4 unnormalised bytes, normal);
//   each mesh's indices in turn, u16, counted from the mesh's first vertex; every mesh is a
//     triangle strip whatever its flags say.

constexpr char k_szSignageMeshMagic[] = "VLSS";
constexpr char k_szSignageMeshTagVisual[] = "VIS ";
constexpr int k_nSignageMeshVertexSize = 36;
constexpr int k_nSignageMeshRecordSize = 13;
// Where a vertex's parts lie.
constexpr int k_nSignageMeshOffsetTexCoord = 12;
constexpr int k_nSignageMeshOffsetColour = 20;
constexpr int k_nSignageMeshOffsetNormal = 24;

// A signage mesh file as read, before anything is made of it.
struct SignageMeshContent
{
	struct Mesh
	{
		uint32_t nIndexCount = 0;
		uint32_t nVertexOffset = 0;       // bytes into the vertex block
		uint32_t nFlags = 0;
		uint8_t nTexCoordSets = 0;
	};
	std::vector<Mesh> meshes;
	std::vector<uint8_t> vertexBlock;
	std::vector<uint16_t> indices;        // every mesh's in turn
};

// Reads the whole file from an open stream at its start. Every count, size, offset and index is
// checked against the bytes left and the vertex block before anything is allocated for it; false
// for a wrong magic or tag and for any such violation. Needs no GL (the tools check with it).
bool SignageMeshFile_Parse(File& file, SignageMeshContent& content);

// Reads the whole file from an open stream at its start into the park record's signage meshes,
// signage vertex buffer and index buffers (GL objects made here, so the GL context must be
// current). Every count, size, offset and index is checked against the bytes left and the vertex
// block before anything is allocated; false for a wrong magic or tag and for any such violation,
// and the record then keeps no signage mesh at all. The caller closes the file.
bool SignageMeshFile_Read(File& file, World& world);
