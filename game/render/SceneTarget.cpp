/*
 * Draws the scene into an off-screen buffer of a chosen scale, then stretches it over the window,
 * either as a plain quad or through a curved grid that magnifies the middle. Initialise makes the
 * shader that End draws with, so it has to come first. Each frame Begin rebuilds the buffer if the
 * scale changed and clears it, the caller draws, and End puts the picture on the window. End
 * belongs only after a Begin that returned true; after false the caller draws straight to the
 * window. The two meshes are uploaded at the first End and kept until Finalise.
 */
#include "game/render/SceneTarget.h"

#include "media/FrameBufferObject.h"
#include "media/MatrixStack.h"
#include "media/Shader.h"

#include <cmath>
#include <initializer_list>

namespace
{

// 1 / sin(atan(1.5)): the lens keeps the grid's corners at the screen's corners.
constexpr float k_fLensCornerScale = 1.2018504f;
// Near the centre the sine is almost its argument, so the picture grows there by about 1.5 *
// 1.2018504 = 1.8, while the corners keep their place.
constexpr float k_fLensMagnification = 1.5f;
constexpr int k_nSamples = 4;

// Four vertices, each x, y, then u, v.
const float k_pfQuadVertices[16] = {-1.0f, -1.0f, 0.0f, 0.0f, -1.0f, 1.0f, 0.0f, 1.0f, 1.0f, -1.0f, 1.0f, 0.0f,
	1.0f, 1.0f, 1.0f, 1.0f};
// The two triangles wind in opposite directions, so the quad shows whole only with face culling
// off, as End sets it.
const uint16_t k_pnQuadIndices[6] = {0, 1, 2, 1, 2, 3};

void DeleteBuffers(GLuint (&pnBuffers)[2])
{
	for (GLuint& nBuffer : pnBuffers)
		if (nBuffer != 0)
		{
			glDeleteBuffers(1, &nBuffer);
			// Zero marks the mesh as not uploaded, which makes BuildMeshes upload it again.
			nBuffer = 0;
		}
}

void UploadMesh(GLuint (&pnBuffers)[2], const float* pfVertices, int nVertices, const uint16_t* pnIndices, int nIndices)
{
	glGenBuffers(2, pnBuffers);
	glBindBuffer(GL_ARRAY_BUFFER, pnBuffers[0]);
	glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(nVertices) * SceneTarget::k_nFloatsPerVertex * sizeof(float), pfVertices,
		GL_STATIC_DRAW);
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, pnBuffers[1]);
	glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(nIndices) * sizeof(uint16_t), pnIndices, GL_STATIC_DRAW);
	// Left bound, a buffer would turn the pointers of later client-side draws into offsets.
	glBindBuffer(GL_ARRAY_BUFFER, 0);
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

}

bool SceneTarget_IsLensView(int nView)
{
	return nView >= 4 && nView <= 7;
}

// Below 1 the scale is squeezed upwards: 0.8 gives 0.5 + 0.3 * 0.6 = 0.68, and 0.2 gives 0.25 +
// 0.1 = 0.35. Both branches meet at 0.5. Views 6 and 7 then get half as much again, so the result
// can exceed 1.
float SceneTarget_Scale(float fRenderScale, int nView)
{
	float s = fRenderScale;
	if (s < 1.0f)
		s = s > 0.5f ? 0.5f + (s - 0.5f) * 0.6f : 0.25f + 0.5f * s;
	if (nView == 6 || nView == 7)
		s *= 1.5f;
	return s;
}

GLint SceneTarget_UpscaleFilter(float fScale, bool bLens)
{
	// The exact comparison works because a render scale of 0.5 comes out of SceneTarget_Scale as
	// 0.25 + 0.25, which floats hold exactly.
	return !bLens && fScale == 0.5f ? GL_NEAREST : GL_LINEAR;
}

// Bends the vertex positions and leaves the texture coordinates evenly spaced, so the bending
// shows in the picture. At a corner r equals the diagonal and f comes to 1.
void SceneTarget_BuildLensGrid(float fAspect, float* pfVertices, uint16_t* pnIndices)
{
	const int n = SceneTarget::k_nLensSide;
	const float fStep = 2.0f / float(n - 1);
	const float fDiagonal = std::sqrt(1.0f + fAspect * fAspect);
	for (int j = 0; j < n; ++j)
		for (int i = 0; i < n; ++i)
		{
			const float y = -1.0f + float(j) * fStep;
			// Widening x by the aspect makes r a true distance on the screen, so the lens is
			// round; the division by the aspect below returns to device coordinates.
			const float x = fAspect * (-1.0f + float(i) * fStep);
			const float r = std::sqrt(x * x + y * y);
			// The grid has no vertex at the very centre (19 steps), so r is never 0.
			const float f = k_fLensCornerScale * fDiagonal * std::sin(std::atan(k_fLensMagnification * r / fDiagonal)) / r;
			float* p = pfVertices + (j * n + i) * SceneTarget::k_nFloatsPerVertex;
			p[0] = f * x / fAspect;
			p[1] = f * y;
			p[2] = float(i) / float(n - 1);
			p[3] = float(j) / float(n - 1);
		}

	int k = 0;
	for (int nBand = 0; nBand < n - 1; ++nBand)
	{
		const int nFirst = n * nBand;
		// One strip covers all bands. Repeating the last index of a band and the first of the next
		// makes triangles without area that join them. For side n that takes 2n(n - 1) + 2(n - 2)
		// indices, which the caller's array must hold.
		if (nBand > 0)
			pnIndices[k++] = uint16_t(nFirst);
		for (int i = 0; i < n; ++i)
		{
			pnIndices[k++] = uint16_t(nFirst + i);
			pnIndices[k++] = uint16_t(nFirst + i + n);
		}
		if (nBand < n - 2)
			pnIndices[k++] = uint16_t(nFirst + 2 * n - 1);
	}
}

// The first call's aspect shapes the grid; later calls return the same one whatever they pass.
const SceneTargetLensGrid& SceneTarget_LensGrid(float fAspect)
{
	static SceneTargetLensGrid s_grid;
	static bool s_bBuilt = false;
	if (!s_bBuilt)
	{
		SceneTarget_BuildLensGrid(fAspect, s_grid.pfVertices, s_grid.pnIndices);
		s_bBuilt = true;
	}
	return s_grid;
}

SceneTarget::~SceneTarget()
{
	Finalise();
}

bool SceneTarget::Initialise(int nFramebufferWidth, int nFramebufferHeight, float fRenderScale, bool bHighEndDevice)
{
	bHighEnd = bHighEndDevice ? 1 : 0;
	if (!pShader)
	{
		pShader = new Shader;
		pShader->CopyFrom(Shader::GetCachedShader("", "shaders/xyz_uv.vert", "", "shaders/xyz_uv.frag"));
	}
	// View -1 is no lens view, so the first buffer gets the plain scale.
	return Rebuild(nFramebufferWidth, nFramebufferHeight, SceneTarget_Scale(fRenderScale, -1));
}

// Deletes GL objects, so the context must still be current, also when the destructor calls it.
void SceneTarget::Finalise()
{
	delete pFrameBuffer;
	pFrameBuffer = nullptr;
	Shader_DeleteRecord(pShader);
	DeleteBuffers(pnLensBuffers);
	DeleteBuffers(pnQuadBuffers);
	fScale = 0.0f;
}

bool SceneTarget::Rebuild(int nFramebufferWidth, int nFramebufferHeight, float s)
{
	// Sizes are cut to whole pixels, so a tiny scale can give 0, which counts as a failure.
	const int w = int(float(nFramebufferWidth) * s);
	const int h = int(float(nFramebufferHeight) * s);
	FrameBufferObject* pNew = new FrameBufferObject;
	if (w <= 0 || h <= 0 || !pNew->Initialise(w, h, bHighEnd != 0, false, false, false, false, k_nSamples, false))
	{
		// The old buffer, if any, stays: a later frame at its scale still has it.
		delete pNew;
		return false;
	}
	// The old buffer goes only once the new one is ready, so both exist for a moment. After a
	// failure fScale is unchanged and the next Begin with that scale tries again.
	delete pFrameBuffer;
	pFrameBuffer = pNew;
	fScale = s;
	return true;
}

bool SceneTarget::Begin(
	int nFramebufferWidth, int nFramebufferHeight, float fRenderScale, int nView, const float* pfClearColour)
{
	const float s = SceneTarget_Scale(fRenderScale, nView);
	if ((s != fScale || !pFrameBuffer) && !Rebuild(nFramebufferWidth, nFramebufferHeight, s))
		return false;
	pFrameBuffer->Enable();
	glClearColor(pfClearColour[0], pfClearColour[1], pfClearColour[2], pfClearColour[3]);
	glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
	return true;
}

void SceneTarget::BuildMeshes()
{
	if (pnLensBuffers[0] == 0)
	{
		// The aspect comes from the off-screen buffer, with 1 standing in when there is none.
		const float fAspect = pFrameBuffer && pFrameBuffer->nHeight > 0
			? float(pFrameBuffer->nWidth) / float(pFrameBuffer->nHeight) : 1.0f;
		const SceneTargetLensGrid& grid = SceneTarget_LensGrid(fAspect);
		UploadMesh(pnLensBuffers, grid.pfVertices, k_nLensVertices, grid.pnIndices, k_nLensIndices);
	}
	if (pnQuadBuffers[0] == 0)
		UploadMesh(pnQuadBuffers, k_pfQuadVertices, 4, k_pnQuadIndices, 6);
}

void SceneTarget::End(int nFramebufferWidth, int nFramebufferHeight, bool bLens)
{
	if (!pFrameBuffer)
		return;
	pFrameBuffer->Disable();
	// The off-screen buffer may differ in size from the window, so the viewport is set anew.
	glViewport(0, 0, nFramebufferWidth, nFramebufferHeight);
	glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
	// A tiling GPU's clear spares it reading the last frame back in, so the colour is cleared; but
	// the software renderer's path (half scale, read nearest) would only write every pixel twice, and
	// its plain quad covers every pixel of the window, unblended.
	const GLint nFilter = SceneTarget_UpscaleFilter(fScale, bLens);
	const GLbitfield nColour = nFilter == GL_NEAREST ? 0 : GL_COLOR_BUFFER_BIT;
	glClear(nColour | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

	// Positions are already normalised device coordinates.
	for (unsigned int nMode : {k_nMatrixModeProjection, k_nMatrixModeModelView})
	{
		MatrixStack_MatrixMode(nMode);
		MatrixStack_PushMatrix();
		MatrixStack_LoadIdentity();
	}

	BuildMeshes();
	// This has to follow the clear, since glClear leaves depth alone while depth writes are off.
	glDepthMask(GL_FALSE);
	glDisable(GL_CULL_FACE);
	pShader->bInUse = true;
	glUseProgram(pShader->nProgram);
	float pfMatrix[16];
	MatrixStack_ModelViewProjection(pfMatrix);
	glUniformMatrix4fv(pShader->nModelViewProjectionLocation, 1, GL_FALSE, pfMatrix);
	glBindTexture(GL_TEXTURE_2D, pFrameBuffer->nTexture);
	// The filter is set on every call because one buffer can serve a lens view, read linearly, and
	// then a plain view at half scale, read nearest.
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, nFilter);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, nFilter);

	const GLuint* pnBuffers = bLens ? pnLensBuffers : pnQuadBuffers;
	glBindBuffer(GL_ARRAY_BUFFER, pnBuffers[0]);
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, pnBuffers[1]);
	glEnableVertexAttribArray(0);
	glEnableVertexAttribArray(2);
	const GLsizei nStride = k_nFloatsPerVertex * sizeof(float);
	glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, nStride, nullptr);
	// With a buffer bound the last argument is a byte offset: u and v start after two floats, at
	// byte 8.
	glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, nStride, reinterpret_cast<const void*>(2 * sizeof(float)));
	if (bLens)
		glDrawElements(GL_TRIANGLE_STRIP, k_nLensIndices, GL_UNSIGNED_SHORT, nullptr);
	else
		glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);

	glDisableVertexAttribArray(0);
	glDisableVertexAttribArray(2);
	glBindBuffer(GL_ARRAY_BUFFER, 0);
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
	glBindTexture(GL_TEXTURE_2D, 0);
	pShader->bInUse = false;
	glUseProgram(0);
	// Depth writes and culling end up on, whatever they were before the call.
	glDepthMask(GL_TRUE);
	glEnable(GL_CULL_FACE);

	// Pops both matrices pushed above and leaves model-view as the current mode.
	for (unsigned int nMode : {k_nMatrixModeProjection, k_nMatrixModeModelView})
	{
		MatrixStack_MatrixMode(nMode);
		MatrixStack_PopMatrix();
	}
}
