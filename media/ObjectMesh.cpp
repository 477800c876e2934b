/*
 * Turns a mesh file into an indexed vertex buffer with three texture maps, and prepares shader
 * programs to draw it. Load lets ReadMesh check and read the file, copies the vertices into the
 * buffer and then loads the maps. The index and position arrays stay with the object until
 * Release, while the texture coordinates live only during Load. Load overwrites the pointers
 * without freeing them, so Release must come before a second Load.
 */
#include "media/ObjectMesh.h"

#include <cstring>
#include <initializer_list>

#include "media/File.h"
#include "media/Texture.h"
#include "media/VertexBuffer.h"

namespace
{

constexpr long k_nHeaderBytes = 16;   // magic, version, the unread word, n

// The maps sample with the texture defaults: linear, repeating, the whole mip chain, unscaled colour.
Texture* LoadMap(const char* szName)
{
	auto* pTexture = new Texture();
	pTexture->Load(szName, Texture::Properties());
	return pTexture;
}

}

bool ObjectMesh::ReadMesh(File& file, float** ppfTexCoords)
{
	const long nSize = file.GetSize();
	char pszMagic[4];
	for (char& c : pszMagic)
		c = char(file.ReadU8());
	const int32_t nVersion = file.ReadS32();
	file.ReadS32();
	const int32_t n = file.ReadS32();
	if (file.HasFailed() || nSize < k_nHeaderBytes || memcmp(pszMagic, k_szObjectMeshMagic, 4) != 0
		|| nVersion != k_nObjectMeshVersion)
		return false;

	// The counts first, against the bytes the file really has: n indices and the vertex count, then
	// 20 bytes for each of m vertices.
	const long nLeft = nSize - k_nHeaderBytes;
	// Dividing the space left, rather than multiplying n, keeps a huge count from overflowing. In
	// a 100-byte file (84 - 4) / 2 = 40 indices is the limit.
	if (n <= 0 || long(n) > (nLeft - 4) / 2)
		return false;
	const long nVertexCountAt = k_nHeaderBytes + 2 * long(n);
	if (file.Seek(nVertexCountAt, SEEK_SET) != 0)
		return false;
	const int32_t m = file.ReadS32();
	// A vertex is three position floats and two texture floats, 20 bytes. With n = 6 the count
	// sits at byte 28, so a 112-byte file has room for (112 - 28 - 4) / 20 = 4 vertices.
	if (file.HasFailed() || m <= 0 || long(m) > (nSize - nVertexCountAt - 4) / 20)
		return false;

	// Every index against m, still without a buffer of our own.
	if (file.Seek(k_nHeaderBytes, SEEK_SET) != 0)
		return false;
	// An index of m or more would address a vertex past the buffer; with m = 4 only 0 to 3 pass.
	for (int32_t i = 0; i < n; ++i)
	{
		if (file.ReadU16() >= uint32_t(m))
			return false;
	}
	if (file.HasFailed())
		return false;

	auto* pNewIndices = new uint16_t[size_t(n)];
	auto* pfPositions = new float[size_t(m) * 3];
	auto* pfTexCoords = new float[size_t(m) * 2];
	file.Seek(k_nHeaderBytes, SEEK_SET);
	for (int32_t i = 0; i < n; ++i)
		pNewIndices[i] = file.ReadU16();
	// Steps over the vertex count, already held in m, to reach the positions.
	file.ReadS32();
	for (int32_t i = 0; i < m * 3; ++i)
		pfPositions[i] = file.ReadFloat() * k_fObjectMeshScale;
	for (int32_t i = 0; i < m * 2; ++i)
		pfTexCoords[i] = file.ReadFloat();
	// A read can still fail after the size checks. The members are assigned only below, so a
	// failed read leaves the object as it was.
	if (file.HasFailed())
	{
		delete[] pNewIndices;
		delete[] pfPositions;
		delete[] pfTexCoords;
		return false;
	}
	pIndices = pNewIndices;
	nIndexCount = n;
	pfVertexPositions = pfPositions;
	nVertexCount = m;
	*ppfTexCoords = pfTexCoords;
	return true;
}

bool ObjectMesh::Load(const char* szMeshFile, const char* szNormalMap, const char* szDiffuseMap, const char* szWearMap)
{
	File file;
	if (!file.Load(szMeshFile, File::eModeRead, File::eLocationDocumentsThenResources))
		return false;
	float* pfTexCoords = nullptr;
	const bool bRead = ReadMesh(file, &pfTexCoords);
	file.Close();
	if (!bRead)
		return false;

	static const unsigned int pVertexBufferType[] = {eVertexToken_Position, 3, GL_FLOAT, GL_STATIC_DRAW, eVertexToken_TexCoord,
		2, GL_FLOAT, GL_STATIC_DRAW, eVertexToken_End};
	pVertexBuffer = new VertexBuffer(nVertexCount, pVertexBufferType);
	for (int32_t i = 0; i < nVertexCount; ++i)
	{
		// The source arrays are packed, but the buffer places its vertices nStride apart, so they
		// are copied one by one.
		memcpy(pVertexBuffer->position.pData + i * pVertexBuffer->position.nStride, pfVertexPositions + 3 * i,
			3 * sizeof(float));
		memcpy(pVertexBuffer->texCoord.pData + i * pVertexBuffer->texCoord.nStride, pfTexCoords + 2 * i,
			2 * sizeof(float));
	}
	pVertexBuffer->FinishedCreatingArrays();
	delete[] pfTexCoords;

	pNormalMap = LoadMap(szNormalMap);
	pDiffuseMap = LoadMap(szDiffuseMap);
	pWearSpecAoMap = LoadMap(szWearMap);
	return true;
}

void ObjectMesh::Release()
{
	delete pVertexBuffer;
	pVertexBuffer = nullptr;
	for (Texture** ppMap : {&pNormalMap, &pDiffuseMap, &pWearSpecAoMap})
	{
		delete *ppMap;
		*ppMap = nullptr;
	}
	// Only cleared: the deletes below go through pShaderFull and pShaderFast.
	pShader = nullptr;
	// Deleted as the type they were made as: Shader has no virtual destructor.
	for (ShaderObject** ppRecord : {&pShaderFull, &pShaderFast})
	{
		if (*ppRecord)
			(*ppRecord)->Release();
		delete *ppRecord;
		*ppRecord = nullptr;
	}
	delete[] pIndices;
	pIndices = nullptr;
	nIndexCount = 0;
	delete[] pfVertexPositions;
	pfVertexPositions = nullptr;
	nVertexCount = 0;
}

void ObjectMesh::InitialiseShaderUniforms(ShaderObject* pShader)
{
	if (!pShader)
		return;
	const GLuint nProgram = pShader->nProgram;
	pShader->nEyePositionLocation = glGetUniformLocation(nProgram, "u_v3EyePosition");
	pShader->nLightDirLocation = glGetUniformLocation(nProgram, "u_v3LightDir");
	pShader->nColourLocation = glGetUniformLocation(nProgram, "u_v4Color");
	pShader->nModelLocation = glGetUniformLocation(nProgram, "u_m44Model");
	pShader->nNormalTransformLocation = glGetUniformLocation(nProgram, "u_m33NormalTransform");
	pShader->nBrightnessLocation = glGetUniformLocation(nProgram, "u_fBrightness");
	// Sampler locations are needed just once, below, so they are not stored in the record like the
	// others.
	const GLint nNormalMap = glGetUniformLocation(nProgram, "texNormalMap");
	const GLint nDiffuseMap = glGetUniformLocation(nProgram, "texDiffuseMap");
	const GLint nCubeMap = glGetUniformLocation(nProgram, "texCubeMap");
	const GLint nSpecularWearAoMap = glGetUniformLocation(nProgram, "texSpecularWearAoMap");

	// A program that failed to link cannot be bound; its samplers have nothing to point.
	GLint nLinked = GL_FALSE;
	if (nProgram != 0)
		glGetProgramiv(nProgram, GL_LINK_STATUS, &nLinked);
	if (nLinked != GL_TRUE)
		return;
	pShader->bInUse = true;
	// glUniform1i acts on the bound program, so it is bound first. Afterwards no program is bound,
	// and a caller that had one in use must bind it again.
	glUseProgram(nProgram);
	// Drawing must bind its textures to match these units: normal 0, diffuse 1, cube 2, wear 3.
	glUniform1i(nNormalMap, 0);
	glUniform1i(nDiffuseMap, 1);
	glUniform1i(nCubeMap, 2);
	glUniform1i(nSpecularWearAoMap, 3);
	pShader->bInUse = false;
	glUseProgram(0);
}
