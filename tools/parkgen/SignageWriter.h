#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ParkWriter.h"
#include "engine/common/Vec3.h"

// The signage mesh file (world/SignageMeshFile.h) as plain data and its byte writer. The generator
// fills it from a scene's signs; tests fill it by hand (several meshes, damaged counts) and patch
// the bytes at the offsets the writer reports.

// One sign: a flat quad laid just in front of a wall, showing a rectangle of the signage picture.
struct SceneSign
{
	VL::Vec3 pv3Corners[4];             // bottom left, bottom right, top right, top left, seen from the front
	VL::Vec3 v3Facing;                  // the wall's normal, towards the viewer
	float pfUv[4] = {0.0f, 0.0f, 1.0f, 1.0f};   // left, top, right, bottom in the picture (v down)
};

struct SignageMeshFileData
{
	char szMagic[4] = {'V', 'L', 'S', 'S'};
	char szTag[4] = {'V', 'I', 'S', ' '};
	std::vector<std::string> names;
	std::vector<std::vector<uint32_t>> materials;
	std::vector<ParkMeshData> meshes;   // vertex offset, flags, coordinate sets and indices are used
	std::vector<uint8_t> vertexBlock;
	int32_t nVertexBlockSizeOverride = -1;   // tests: a size that differs from the block written
};

struct SignageMeshFileOffsets
{
	size_t nMeshCount = 0;
	size_t nFirstMesh = 0;              // 13 bytes a mesh record
	size_t nVertexBlockSize = 0;
	size_t nIndexData = 0;
	size_t nEnd = 0;
};

std::vector<uint8_t> SignageWriter_Write(const SignageMeshFileData& data, SignageMeshFileOffsets* pOffsets = nullptr);

// Appends one 36-byte vertex: position, coordinates, white, normal.
void SignageWriter_Vertex(std::vector<uint8_t>& block, const VL::Vec3& v3Position, float u, float v,
	const VL::Vec3& v3Normal);

// Every sign as one triangle strip, mesh 0 (signs joined by repeated indices), each quad moved a
// little off its wall so that it never fights the wall's own surface.
SignageMeshFileData SignageWriter_FromSigns(const std::vector<SceneSign>& signs);
