#pragma once

#include "board/BoardMeshFiles.h"

#include <cstdint>
#include <string>
#include <vector>

// Our hand, made of tubes (the palm, four fingers and the thumb), in the space the game holds it
// in: origin at the rim's grip point, x along the rim, y down, z in over the deck. The fingers
// reach over the deck's edge and lie on its top; the thumb wraps under it.
struct HandMesh
{
	BoardMeshVertices vertices;        // game units
	std::vector<uint16_t> strip;
	std::vector<VL::Vec3> normals;     // outward, one a vertex
	// The normal map: hand-space unit normals as RGB bytes, row 0 at v = 0.
	int nMapSize = 0;
	std::vector<unsigned char> normalMap;
};

HandMesh HandMesh_Make(int nMapSize);

// Writes the mesh as an object mesh file, in file units (game units / 9).
bool HandMesh_WriteFile(const char* szPath, const HandMesh& hand);

// The number of the strip's triangles that face inwards (against their vertices' normals).
int HandMesh_CountInwardTriangles(const HandMesh& hand);

// Writes the normal map as an RGBA PNG for the texture compressor.
bool HandMesh_WriteNormalMap(const char* szPath, const HandMesh& hand);
