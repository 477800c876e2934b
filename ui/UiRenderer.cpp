/*
 * Collects quads as vertices and draws them as one indexed strip when the batch fills or a caller
 * flushes. CreateResources comes first, since DrawRectangle queues nothing without vertex memory.
 * DrawRectangle reads the sizes of the current texture and mask when it queues, while Flush binds
 * whatever shader, texture and mask are current when it draws, so these have to stay the same in
 * between. Flush also takes the matrices as they stand at that moment, and can end the font
 * batches through a callback.
 */
#include "ui/UiRenderer.h"

#include "media/MatrixStack.h"
#include "media/Texture.h"

#include <cmath>
#include <cstring>

namespace
{

// The caller owns the returned record and frees it with DeleteShaderRecord.
UiShader* MakeShaderRecord(const char* szVertex, const char* szFragment, bool bMasked, bool bFade)
{
	UiShader* pRecord = new UiShader;
	pRecord->CopyFrom(Shader::GetCachedShader("", szVertex, "", szFragment));
	if (bFade)
	{
		pRecord->nTopLocation = glGetUniformLocation(pRecord->nProgram, "u_fTop");
		pRecord->nBottomLocation = glGetUniformLocation(pRecord->nProgram, "u_fBottom");
	}
	// Sampler units are kept in the program, so setting them once is enough: unit 0 for the
	// picture and unit 1 for the mask, as Flush binds them. glUniform1i acts on the program in
	// use, hence the brief glUseProgram.
	if (bMasked && pRecord->nProgram != 0)
	{
		glUseProgram(pRecord->nProgram);
		glUniform1i(glGetUniformLocation(pRecord->nProgram, "tex"), 0);
		glUniform1i(glGetUniformLocation(pRecord->nProgram, "texMask"), 1);
		glUseProgram(0);
	}
	return pRecord;
}

void DeleteShaderRecord(UiShader*& pRecord)
{
	if (pRecord)
		pRecord->Release();
	delete pRecord;
	pRecord = nullptr;
}

// Truncates instead of rounding: 0.5 gives 127.5 and so 127. The negated test also sends NaN to 0,
// whose conversion to uint8_t would be undefined.
uint8_t ColourByte(float fChannel)
{
	const float f = fChannel * 255.0f;
	if (!(f > 0.0f))
		return 0;
	if (f >= 255.0f)
		return 255;
	return uint8_t(f);
}

}

UiRenderer& UiRenderer::GetInstance()
{
	static UiRenderer s_renderer;
	return s_renderer;
}

UiRenderer::UiRenderer()
{
	clipStack.Reserve(1, -1);
}

UiRenderer::~UiRenderer()
{
	clipStack.Destroy();
	quadBuffer.Finalise();
}

bool UiRenderer::CreateResources()
{
	// Lets a repeated call start from nothing instead of losing the earlier records.
	ReleaseResources();
	pPlainShader = MakeShaderRecord("shaders/xyz_uv_color.vert", "shaders/xyz_uv_color.frag", false, false);
	pMaskedShader = MakeShaderRecord("shaders/xyz_uv_color_masked.vert", "shaders/xyz_uv_color_masked.frag", true, false);
	pFadeShader = MakeShaderRecord("shaders/xyz_uv_color_vfade.vert", "shaders/xyz_uv_color_vfade.frag", false, true);
	pMaskedFadeShader =
		MakeShaderRecord("shaders/xyz_uv_color_masked_vfade.vert", "shaders/xyz_uv_color_masked_vfade.frag", true, true);
	pCurrentShader = pPlainShader;

	// On failure the shader records already exist and stay until ReleaseResources.
	if (!quadBuffer.Initialise(k_nMaxVertices, 2))
		return false;
	// One static strip: quad q is 4q..4q+3, joined to the one before by repeating the last index
	// of that quad and the first of this one (two degenerate triangles).
	uint16_t pnIndices[k_nIndexCount];
	// Quad 0 writes 0 to 3; quad 1 writes the join 3, 4 and then 4 to 7. In total 256 * 4 corners
	// and 255 * 2 join indices make 1534, which fills the array exactly.
	int n = 0;
	for (int nQuad = 0; nQuad < k_nMaxVertices / 4; ++nQuad)
	{
		const uint16_t v = uint16_t(nQuad * 4);
		if (nQuad > 0)
		{
			pnIndices[n++] = uint16_t(v - 1);
			pnIndices[n++] = v;
		}
		for (int nCorner = 0; nCorner < 4; ++nCorner)
			pnIndices[n++] = uint16_t(v + nCorner);
	}
	quadBuffer.nBytesPerIndex = 2;
	quadBuffer.nIndexCount = k_nIndexCount;
	quadBuffer.nIndexBufferCount = 1;
	quadBuffer.nCurrentIndexBuffer = 0;
	quadBuffer.nIndexUsage = GL_STATIC_DRAW;
	glGenBuffers(1, &quadBuffer.pnGLIndexBuffers[0]);
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadBuffer.pnGLIndexBuffers[0]);
	glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof pnIndices, pnIndices, GL_STATIC_DRAW);
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
	nQueuedVertices = 0;
	return true;
}

void UiRenderer::ReleaseResources()
{
	quadBuffer.Finalise();
	DeleteShaderRecord(pPlainShader);
	DeleteShaderRecord(pMaskedShader);
	DeleteShaderRecord(pFadeShader);
	DeleteShaderRecord(pMaskedFadeShader);
	// It may point at one of the records just deleted; with null, Flush draws no quads.
	pCurrentShader = nullptr;
	nQueuedVertices = 0;
}

void UiRenderer::DrawRectangle(const UiRectangle& rect, float fAngle, const UiTexture* pTexture, const UiTexture* pMask,
	const UiRectangle& textureRect, const UiColour& topLeft, const UiColour& bottomLeft, const UiColour& topRight,
	const UiColour& bottomRight)
{
	if (!quadBuffer.pVertexData)
		return;
	// With 1020 vertices queued, 1020 + 4 reaches 1024 and the batch is flushed at 255 quads. The
	// fonts go too, so text queued earlier stays beneath the quads that follow.
	if (nQueuedVertices + 4 >= uint32_t(k_nMaxVertices))
		Flush(true);

	const float x = float(rect.x), y = float(rect.y), w = float(rect.width), h = float(rect.height);
	float pfPositions[4][2] = {{x, y}, {x, y + h}, {x + w, y}, {x + w, y + h}};
	if (fAngle != 0.0f)
	{
		// Corner offsets are turned about the centre. As y points down, a positive angle turns the
		// quad anticlockwise on screen: at a quarter turn the offset (1, 0) becomes (0, -1), which
		// is up.
		const float cx = x + w * 0.5f, cy = y + h * 0.5f;
		const float c = cosf(fAngle), s = sinf(fAngle);
		const float pfOffsets[4][2] = {{-w * 0.5f, -h * 0.5f}, {-w * 0.5f, h * 0.5f}, {w * 0.5f, -h * 0.5f}, {w * 0.5f, h * 0.5f}};
		for (int n = 0; n < 4; ++n)
		{
			const float dx = pfOffsets[n][0], dy = pfOffsets[n][1];
			pfPositions[n][0] = cx + (dx * c + dy * s);
			pfPositions[n][1] = cy + (-dx * s + dy * c);
		}
	}

	float pfUV[4][2] = {};
	// The divisor is the current texture's size, not anything in pTexture, so the texture must be
	// made current before queuing. Otherwise the coordinates stay 0.
	if (pTexture && pCurrentTexture && pCurrentTexture->nWidth > 0 && pCurrentTexture->nHeight > 0)
	{
		const float tw = float(pCurrentTexture->nWidth), th = float(pCurrentTexture->nHeight);
		const float uL = float(textureRect.x) / tw, vT = float(textureRect.y) / th;
		const float uR = float(textureRect.x + textureRect.width) / tw, vB = float(textureRect.y + textureRect.height) / th;
		const float pfCorners[4][2] = {{uL, vT}, {uL, vB}, {uR, vT}, {uR, vB}};
		memcpy(pfUV, pfCorners, sizeof pfUV);
	}
	float pfMaskUV[4][2] = {};
	if (pMask && pCurrentMask && pCurrentMask->nWidth > 0 && pCurrentMask->nHeight > 0)
	{
		const float mw = float(pCurrentMask->nWidth), mh = float(pCurrentMask->nHeight);
		const float uL = float(pMask->nLeft) / mw, vT = float(pMask->nTop) / mh;
		const float uR = float(pMask->nRight) / mw, vB = float(pMask->nBottom) / mh;
		const float pfCorners[4][2] = {{uL, vT}, {uL, vB}, {uR, vT}, {uR, vB}};
		memcpy(pfMaskUV, pfCorners, sizeof pfMaskUV);
	}

	const UiColour* const ppColours[4] = {&topLeft, &bottomLeft, &topRight, &bottomRight};
	for (int n = 0; n < 4; ++n)
	{
		// Vertex layout: position at byte 0, texture coordinates at 8, mask coordinates at 16,
		// colour bytes at 24, 28 bytes in all. The corner order matches the strip's indices.
		uint8_t* pVertex = quadBuffer.pVertexData + size_t(nQueuedVertices + n) * k_nStride;
		memcpy(pVertex, pfPositions[n], 8);
		memcpy(pVertex + 8, pfUV[n], 8);
		memcpy(pVertex + 16, pfMaskUV[n], 8);
		const uint8_t pnColour[4] = {ColourByte(ppColours[n]->r), ColourByte(ppColours[n]->g), ColourByte(ppColours[n]->b),
			ColourByte(ppColours[n]->a)};
		memcpy(pVertex + 24, pnColour, 4);
	}
	nQueuedVertices += 4;
}

void UiRenderer::Flush(bool bAlsoFonts)
{
	if (nQueuedVertices != 0 && quadBuffer.pVertexData && pCurrentShader)
	{
		quadBuffer.Unlock(int(nQueuedVertices), 0);
		pCurrentShader->bInUse = true;
		glUseProgram(pCurrentShader->nProgram);
		float pfMvp[16];
		MatrixStack_ModelViewProjection(pfMvp);
		glUniformMatrix4fv(pCurrentShader->nModelViewProjectionLocation, 1, GL_FALSE, pfMvp);
		if (pCurrentTexture && pCurrentTexture->nId != Texture::k_nNoTexture)
			glBindTexture(GL_TEXTURE_2D, pCurrentTexture->nId);
		// Unit 0 is made active again because the picture's bind above doesn't select a unit
		// itself.
		if (pCurrentMask && pCurrentMask->nId != Texture::k_nNoTexture)
		{
			glActiveTexture(GL_TEXTURE1);
			glBindTexture(GL_TEXTURE_2D, pCurrentMask->nId);
			glActiveTexture(GL_TEXTURE0);
		}
		glEnable(GL_BLEND);
		glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
		quadBuffer.Enable();
		// Four indices for the first quad and six for each further one: 1 quad gives 4, 255 quads
		// give 1528.
		nLastIndexCount = int32_t(nQueuedVertices / 4 * 6 - 2);
		glDrawElements(GL_TRIANGLE_STRIP, nLastIndexCount, GL_UNSIGNED_SHORT, nullptr);
		++nDrawCalls;
		nQuadsDrawn += nQueuedVertices / 4;
		glDisableVertexAttribArray(0);
		glDisableVertexAttribArray(1);
		glDisableVertexAttribArray(2);
		glDisableVertexAttribArray(7);
		// With a buffer still bound, later client-memory pointers would be read as offsets into
		// it.
		glBindBuffer(GL_ARRAY_BUFFER, 0);
		glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
		glDisable(GL_BLEND);
		pCurrentShader->bInUse = false;
		glUseProgram(0);
		nQueuedVertices = 0;
	}
	// Runs after the quads so that the glyphs land on top of them.
	if (bAlsoFonts && pfnFlushFonts)
		pfnFlushFonts(pFlushFontsUser);
}

void UiRenderer::SetCurrentShader(UiShader* pShader)
{
	// The band is uploaded only here, so call SetVerticalFadeBand first; changing it later doesn't
	// reach a shader that is already current. Quads queued with the same program would also take
	// the new band, so flush them beforehand.
	if (pShader && pShader->nTopLocation >= 0 && pShader->nProgram != 0)
	{
		glUseProgram(pShader->nProgram);
		glUniform1f(pShader->nTopLocation, float(nFadeTop));
		glUniform1f(pShader->nBottomLocation, float(nFadeBottom));
		glUseProgram(0);
	}
	pCurrentShader = pShader;
}

void UiRenderer::SetVerticalFadeBand(int nTop, int nBottom)
{
	nFadeTop = nTop;
	nFadeBottom = nBottom;
}

// The rectangle is stored as given, without being intersected with the one below it.
void UiRenderer::PushClipRectangle(const UiRectangle& rect)
{
	clipStack.Append(rect);
}

void UiRenderer::PopClipRectangle()
{
	if (!clipStack.IsEmpty())
		clipStack.RemoveLast();
}

// The pointer refers to the stack's own element, so don't keep it across a push or pop.
const UiRectangle* UiRenderer::GetClipRectangle() const
{
	return clipStack.IsEmpty() ? nullptr : &clipStack[clipStack.GetCount() - 1];
}

void UiRenderer::DrawColouredVertices(Shader& shader, GLenum nMode, const float* pfPositions, GLsizei nPositionStride,
	const uint8_t* pnColours, GLsizei nColourStride, GLsizei nCount)
{
	shader.bInUse = true;
	glUseProgram(shader.nProgram);
	float pfMvp[16];
	MatrixStack_ModelViewProjection(pfMvp);
	glUniformMatrix4fv(shader.nModelViewProjectionLocation, 1, GL_FALSE, pfMvp);
	// Buffer 0 makes GL read the two pointers below as client memory addresses.
	glBindBuffer(GL_ARRAY_BUFFER, 0);
	glEnableVertexAttribArray(0);
	glEnableVertexAttribArray(1);
	glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, nPositionStride, pfPositions);
	glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_FALSE, nColourStride, pnColours);
	glDrawArrays(nMode, 0, nCount);
	glDisableVertexAttribArray(0);
	glDisableVertexAttribArray(1);
	glUseProgram(0);
	shader.bInUse = false;
}
