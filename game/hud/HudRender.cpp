/*
 * Draws the HUD each frame: quads gathered in one vertex batch, and the sliding text messages.
 * RenderBegin pushes a projection and a model-view matrix, AddQuad appends to the batch, and
 * RenderEnd draws the messages, then the whole batch in one call, and pops both matrices, so the
 * two must be called in pairs. InitialiseDrawing has to succeed first, since AddQuad refuses quads
 * without a batch.
 */
#include "game/hud/Hud.h"

#include "media/MatrixStack.h"
#include "media/Shader.h"
#include "media/Texture.h"
#include "ui/UiFont.h"

#include <GLES2/gl2.h>

#include <cmath>
#include <cstring>

namespace
{

VertexBufferTemplate<8497u> s_quadBatch;

// The messages' base line lies at 960 / 2560 of the HUD width (240 on a 640-unit HUD).
constexpr int32_t k_nBaseLineNumerator = 960;
constexpr int32_t k_nBaseLineDenominator = 2560;
constexpr float k_fMiddleAge = 0.75f;
// One over the middle age: the eased time runs from -1 at age 0 through 0 at 0.75 s to 1 at 1.5 s,
// the age at which UpdateMessages removes the message.
constexpr float k_fSlideRate = 1.3333334f;
constexpr uint32_t k_nMessageColour = 0xccffffffu;
constexpr uint32_t k_nHighlightColour = 0xff0000aau;
// A highlighted message flares while it is this close to the middle.
constexpr int32_t k_nFlareSlide = 31;

uint8_t ClampByte(int32_t n)
{
	return uint8_t(n < 0 ? 0 : (n > 255 ? 255 : n));
}

// The colour of a message at a slide (ABGR).
uint32_t MessageColour(const HudMessage& message, int32_t nSlide, int32_t nMessageAlpha)
{
	uint32_t nColour = k_nMessageColour;
	if (message.nFlags & k_nHudMessageHighlight)
	{
		nColour = k_nHighlightColour;
		const int32_t nDistance = nSlide < 0 ? -nSlide : nSlide;
		if (nDistance <= k_nFlareSlide)
		{
			// Grows from 0 at the edge of the flare to 31 in the middle. At 0 the result equals
			// the plain highlight colour (red 170), so the flare starts without a jump; at 31 it
			// is red 252, green 46, blue 15.
			const int32_t k = k_nFlareSlide - nDistance;
			const uint32_t r = ClampByte(170 + k * 680 / 256);
			const uint32_t g = ClampByte(k * 384 / 256);
			const uint32_t b = ClampByte(k / 2);
			nColour = 0xff000000u | (b << 16) | (g << 8) | r;
		}
	}
	if (nMessageAlpha < 255)
	{
		// Scales the colour's own alpha: 204 with a message alpha of 128 gives 102. A negative
		// alpha counts as 0, and 255 or more leaves the colour as it is.
		const uint32_t nAlpha = ((nColour >> 24) * uint32_t(nMessageAlpha < 0 ? 0 : nMessageAlpha)) / 256;
		nColour = (nColour & 0x00ffffffu) | (nAlpha << 24);
	}
	return nColour;
}

}

bool Hud::InitialiseDrawing()
{
	// Releases the batch and shader of an earlier call, so initialising again is allowed.
	FinaliseDrawing();
	if (!s_quadBatch.Initialise(k_nMaxVertices, k_nVertexBuffers))
		return false;
	pQuadBatch = &s_quadBatch;
	pShader = new Shader;
	pShader->CopyFrom(Shader::GetCachedShader("", "shaders/xyz_uv_color_x2.vert", "", "shaders/xyz_uv_color_x2.frag"));
	nVertexCount = 0;
	return true;
}

void Hud::FinaliseDrawing()
{
	if (pQuadBatch)
		pQuadBatch->Finalise();
	pQuadBatch = nullptr;
	Shader_DeleteRecord(pShader);
	nVertexCount = 0;
}

void Hud::RenderBegin()
{
	MatrixStack_MatrixMode(k_nMatrixModeProjection);
	MatrixStack_PushMatrix();
	MatrixStack_LoadIdentity();
	const float fW = float(int32_t(fWidth));
	const float fH = float(int32_t(fHeight));
	// Maps HUD units to clip space with y pointing down: on a 640-unit width x = 0 gives -1, 320
	// gives 0 and 640 gives 1. A HUD without size keeps the identity, which avoids dividing by
	// zero.
	if (fW > 0.0f && fH > 0.0f)
	{
		float* m = MatrixStack_GetCurrentTop();
		m[0] = 2.0f / fW;
		m[5] = -2.0f / fH;
		m[12] = -1.0f;
		m[13] = 1.0f;
	}
	MatrixStack_MatrixMode(k_nMatrixModeModelView);
	MatrixStack_PushMatrix();
	MatrixStack_LoadIdentity();
	nVertexCount = 0;
}

bool Hud::AddQuad(float fLeft, float fTop, float fRight, float fBottom, float u0, float v0, float u1, float v1,
	uint32_t nColour)
{
	// A quad that does not fit is dropped whole, so the vertex count stays a multiple of six.
	if (!pQuadBatch || !pQuadBatch->pVertexData || nVertexCount < 0 || nVertexCount + 6 > pQuadBatch->nVertexCapacity)
		return false;
	const uint8_t anColour[4] = {uint8_t(nColour), uint8_t(nColour >> 8), uint8_t(nColour >> 16), uint8_t(nColour >> 24)};
	const HudVertex corners[4] = {
		{fLeft, fTop, u0, v0, {}},
		{fRight, fTop, u1, v0, {}},
		{fLeft, fBottom, u0, v1, {}},
		{fRight, fBottom, u1, v1, {}},
	};
	// Top-left twice and bottom-right twice: quads join into one strip through empty triangles.
	const int aOrder[6] = {0, 0, 1, 2, 3, 3};
	HudVertex* pOut = reinterpret_cast<HudVertex*>(pQuadBatch->pVertexData) + nVertexCount;
	for (int i = 0; i < 6; ++i)
	{
		pOut[i] = corners[aOrder[i]];
		memcpy(pOut[i].anColour, anColour, 4);
	}
	nVertexCount += 6;
	return true;
}

void Hud::RenderEnd(bool)
{
	MatrixStack_PushMatrix();
	float* pfColour = MatrixStack_GetColour();
	pfColour[0] = pfColour[1] = pfColour[2] = pfColour[3] = 1.0f;

	const int32_t nWidth = int32_t(fWidth);
	const int nCount = nMessageCount < k_nMaxMessages ? nMessageCount : k_nMaxMessages;
	if (nCount > 0 && pMessageFont)
	{
		UiFont& font = *pMessageFont;
		font.Begin();
		const float fScaleX = font.fScaleX;
		const float fScaleY = font.fScaleY;
		font.fScaleX = fMessageFontScale;
		font.fScaleY = fMessageFontScale;
		for (int i = 0; i < nCount; ++i)
		{
			const HudMessage& message = messages[i];
			// Cubic easing: in from the left until the middle age, out to the right after it.
			const float t = (message.fAge - k_fMiddleAge) * k_fSlideRate;
			// On a 640-unit HUD the slide is -640 at age 0, -80 at 0.375 s and 0 at 0.75 s, where
			// a sticky message is held.
			const int32_t nSlide = int32_t(t * t * t * float(nWidth));
			const uint32_t nColour = MessageColour(message, nSlide, nMessageAlpha);
			const int32_t x = nSlide + nWidth / 2 + message.nOffsetX;
			const int32_t y = message.nY + nWidth * k_nBaseLineNumerator / k_nBaseLineDenominator;
			// Set anew for each message, with the same fit CentreMessage used for the offset, so a
			// shrunk line stays centred.
			font.fScaleX = font.fScaleY = fMessageFontScale * message.fFit;
			font.DrawString(UiPoint(x, y), message.szText, nColour, nullptr, -1, 0);
		}
		font.End();
		font.fScaleX = fScaleX;
		font.fScaleY = fScaleY;
	}
	MatrixStack_PopMatrix();

	nDrawCalls = 0;
	if (nVertexCount > 0 && pShader && pQuadBatch && pQuadBatch->Unlock(nVertexCount, 0))
	{
		glDepthMask(GL_FALSE);
		glDisable(GL_CULL_FACE);
		glDisable(GL_DEPTH_TEST);
		glEnable(GL_BLEND);
		glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
		pShader->bInUse = true;
		glUseProgram(pShader->nProgram);
		float afMvp[16];
		MatrixStack_ModelViewProjection(afMvp);
		glUniformMatrix4fv(pShader->nModelViewProjectionLocation, 1, GL_FALSE, afMvp);
		const bool bAtlas = pTexture && pTexture->nId != Texture::k_nNoTexture;
		glBindTexture(GL_TEXTURE_2D, bAtlas ? pTexture->nId : 0);
		pQuadBatch->Enable();
		// Skips the first and last vertices, which are only joining duplicates: one quad draws 4
		// of its 6 vertices, two quads draw 10 of 12.
		glDrawArrays(GL_TRIANGLE_STRIP, 1, nVertexCount - 2);
		++nDrawCalls;
		glDisableVertexAttribArray(0);
		glDisableVertexAttribArray(1);
		glDisableVertexAttribArray(2);
		glBindBuffer(GL_ARRAY_BUFFER, 0);
		glBindTexture(GL_TEXTURE_2D, 0);
		pShader->bInUse = false;
		glUseProgram(0);
		glDisable(GL_BLEND);
		glEnable(GL_DEPTH_TEST);
		glDepthMask(GL_TRUE);
		glEnable(GL_CULL_FACE);
	}
	// Emptied even when nothing was drawn, so quads do not carry over to the next frame.
	nVertexCount = 0;

	MatrixStack_MatrixMode(k_nMatrixModeProjection);
	MatrixStack_PopMatrix();
	MatrixStack_MatrixMode(k_nMatrixModeModelView);
	MatrixStack_PopMatrix();
}
