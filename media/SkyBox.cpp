#include "media/SkyBox.h"

#include "media/MatrixStack.h"
#include "media/VertexBuffer.h"

#include <GLES2/gl2.h>

#include <cstring>

SkyBox* g_pSkyBox = nullptr;

namespace
{

// Five faces of four vertices: position (x, y, z) and texture coordinate (u, v), the picture's
// top row at the box's top edge.
const float k_fHemiCube[20][5] = {
	{-1, 0, -1, 0, 1}, {-1, 1, -1, 0, 0}, {1, 1, -1, 1, 0}, {1, 0, -1, 1, 1},
	{1, 0, 1, 0, 1}, {1, 1, 1, 0, 0}, {-1, 1, 1, 1, 0}, {-1, 0, 1, 1, 1},
	{-1, 0, -1, 1, 1}, {-1, 1, -1, 1, 0}, {-1, 1, 1, 0, 0}, {-1, 0, 1, 0, 1},
	{1, 0, 1, 1, 1}, {1, 1, 1, 1, 0}, {1, 1, -1, 0, 0}, {1, 0, -1, 0, 1},
	{-1, 1, -1, 0, 1}, {-1, 1, 1, 0, 0}, {1, 1, 1, 1, 0}, {1, 1, -1, 1, 1},
};

// One four-index triangle strip per face.
const GLushort pnIndices[5][4] = {
	{0, 1, 3, 2}, {4, 5, 7, 6}, {8, 9, 11, 10}, {12, 13, 15, 14}, {16, 17, 19, 18},
};

// The box is far larger than the near plane, so it is never clipped away in front of the camera.
constexpr float k_fScale = 100.0f;

void DeleteTexture(Texture& texture)
{
	if (texture.nId == Texture::k_nNoTexture)
		return;
	GLuint nName = texture.nId;
	glDeleteTextures(1, &nName);
	--Texture::s_nTextureCount;
	texture.nId = Texture::k_nNoTexture;
}

}

SkyBox::~SkyBox()
{
	for (Texture& face : faces)
		DeleteTexture(face);
	delete pMesh;
	pMesh = nullptr;
	// A copy from the shader cache owns nothing; Release deletes only what this record made.
	shader.Release();
}

void SkyBox::LoadHemiCube(const char* szFace0, const char* szFace1, const char* szFace2, const char* szFace3, const char* szFace4)
{
	Prepare();
	const char* szNames[5] = {szFace0, szFace1, szFace2, szFace3, szFace4};
	for (int i = 0; i < k_nHemiCubeFaces; ++i)
		LoadFace(i, szNames[i]);
}

void SkyBox::Prepare()
{
	// Preparing again replaces everything the earlier load made.
	for (Texture& face : faces)
		DeleteTexture(face);
	delete pMesh;
	pMesh = nullptr;

	shader.CopyFrom(Shader::GetCachedShader("", "shaders/xyz_uv.vert", "", "shaders/xyz_uv.frag"));

	const unsigned int pnTokens[] = {
		eVertexToken_Position, 3, GL_FLOAT, GL_STATIC_DRAW,
		eVertexToken_TexCoord, 2, GL_FLOAT, GL_STATIC_DRAW,
		eVertexToken_End,
	};
	pMesh = new VertexBuffer(20, pnTokens);
	if (!pMesh->IsValid())
		return;
	for (int i = 0; i < 20; ++i)
	{
		memcpy(pMesh->position.pData + i * pMesh->position.nStride, k_fHemiCube[i], 3 * sizeof(float));
		memcpy(pMesh->texCoord.pData + i * pMesh->texCoord.nStride, k_fHemiCube[i] + 3, 2 * sizeof(float));
	}
	pMesh->FinishedCreatingArrays();
}

void SkyBox::LoadFace(int nFace, const char* szName)
{
	if (nFace < 0 || nFace >= k_nHemiCubeFaces)
		return;
	DeleteTexture(faces[nFace]);
	Texture::Properties p;
	p.nMinFilter = GL_LINEAR;
	p.nMagFilter = GL_LINEAR;
	p.nWrapS = GL_CLAMP_TO_EDGE;
	p.nWrapT = GL_CLAMP_TO_EDGE;
	faces[nFace].Load(szName, p);
}

bool SkyBox::IsComplete() const
{
	for (int i = 0; i < k_nHemiCubeFaces; ++i)
	{
		if (faces[i].nId == Texture::k_nNoTexture)
			return false;
	}
	return true;
}

void SkyBox::Render(const float* pfView, float fAngleDegrees)
{
	if (!pMesh || !pfView)
		return;

	// The camera's rotation alone: no translation, so the sky stays put as the camera moves.
	MatrixStack_MatrixMode(k_nMatrixModeModelView);
	MatrixStack_PushMatrix();
	float* pfTop = MatrixStack_GetTop(eMatrixStack_ModelView);
	for (int nRow = 0; nRow < 3; ++nRow)
	{
		for (int nColumn = 0; nColumn < 3; ++nColumn)
			pfTop[nRow * 4 + nColumn] = pfView[nRow * 4 + nColumn] * k_fScale;
		pfTop[nRow * 4 + 3] = 0.0f;
	}
	pfTop[12] = 0.0f;
	pfTop[13] = 0.0f;
	pfTop[14] = 0.0f;
	pfTop[15] = 1.0f;
	MatrixStack_Rotatef(fAngleDegrees, 0.0f, 1.0f, 0.0f);

	glDepthRangef(1.0f, 1.0f);
	glDisable(GL_CULL_FACE);
	glDepthFunc(GL_LEQUAL);
	glDepthMask(GL_FALSE);

	shader.bInUse = true;
	glUseProgram(shader.nProgram);
	float fModelViewProjection[16];
	MatrixStack_ModelViewProjection(fModelViewProjection);
	glUniformMatrix4fv(shader.nModelViewProjectionLocation, 1, GL_FALSE, fModelViewProjection);
	pMesh->Enable();
	for (int i = 0; i < 5; ++i)
	{
		// An empty face is drawn with no texture rather than with an invalid name.
		glBindTexture(GL_TEXTURE_2D, faces[i].nId != Texture::k_nNoTexture ? faces[i].nId : 0);
		glDrawElements(GL_TRIANGLE_STRIP, 4, GL_UNSIGNED_SHORT, pnIndices[i]);
	}
	pMesh->Disable();
	shader.bInUse = false;
	glUseProgram(0);

	glDepthMask(GL_TRUE);
	glDepthFunc(GL_LESS);
	glEnable(GL_CULL_FACE);
	glDepthRangef(0.0f, 1.0f);
	MatrixStack_PopMatrix();
}
