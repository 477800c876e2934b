#pragma once

#include <cstdint>

#include "media/Shader.h"

class File;
class Texture;
class VertexBuffer;

// The object mesh file: "OMSH", s32 version 1, an s32 we do not read, s32 n, n u16 indices of a
// triangle strip, s32 m, m positions (three floats) and m texture coordinates (two floats), all
// little-endian, plain, without a checksum.
constexpr char k_szObjectMeshMagic[4] = {'O', 'M', 'S', 'H'};
constexpr int32_t k_nObjectMeshVersion = 1;
// File units are this many times smaller than game units.
constexpr float k_fObjectMeshScale = 9.0f;

// A mesh drawn with the mesh shaders (the hand): one triangle strip over positions and texture
// coordinates, a normal map, a diffuse map, a wear-specular-occlusion map and two shader records,
// of which pShader is the one in use. The owner frees what it holds.
class ObjectMesh
{
public:
	// On an empty mesh: reads the mesh file szMeshFile (the documents folder's copy when there is
	// one, else the bundle's) into a static vertex buffer with the positions scaled to game units,
	// keeps the indices and the scaled positions, then loads the three ".pvr" maps. False, with
	// nothing read and no maps, when the file is missing, not an object mesh of our version, or
	// damaged: short, counts past its end, or an index past the vertices.
	bool Load(const char* szMeshFile, const char* szNormalMap, const char* szDiffuseMap, const char* szWearMap);

	// On an empty mesh: reads the mesh part of an open object mesh file, every count and index
	// checked before anything is allocated. On success pIndices, nIndexCount, pfVertexPositions
	// (scaled) and nVertexCount are set and *ppfTexCoords gets the texture coordinates (new[], the
	// caller's); on failure nothing changes.
	bool ReadMesh(File& file, float** ppfTexCoords);

	// Frees the vertex buffer, the maps, both shader records, the indices and the positions, and
	// leaves the mesh empty. Safe on a mesh that holds only some of them.
	void Release();

	// Fills the mesh-shader locations of a record whose Shader fields were copied from the cache
	// (u_v4Color looked up again), and points its samplers at texture units: texNormalMap 0,
	// texDiffuseMap 1, texCubeMap 2, texSpecularWearAoMap 3. Leaves program 0 bound.
	static void InitialiseShaderUniforms(ShaderObject* pShader);

	VertexBuffer* pVertexBuffer = nullptr;
	Texture* pNormalMap = nullptr;
	Texture* pDiffuseMap = nullptr;
	Texture* pWearSpecAoMap = nullptr;
	ShaderObject* pShader = nullptr;       // pShaderFull or pShaderFast
	ShaderObject* pShaderFull = nullptr;
	ShaderObject* pShaderFast = nullptr;
	int32_t nIndexCount = 0;        // indices of the triangle strip
	uint16_t* pIndices = nullptr;
	int32_t nVertexCount = 0;
	float* pfVertexPositions = nullptr;   // game units, three a vertex
};
