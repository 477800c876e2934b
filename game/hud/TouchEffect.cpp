/*
 * Records finger positions into rings and turns them into glowing trails. Update writes one point
 * per ring at the shared index, so the index marks the newest point in every ring. Render calls
 * QueueTrails, which walks each ring from newest to oldest and passes spots to AddQuad; that fills
 * the batch's vertices and indices, which Render then unlocks and draws in one call.
 * InitialiseDrawing has to succeed before anything is queued, but Update works without it.
 */
#include "game/hud/TouchEffect.h"

#include "game/control/TouchPanel.h"
#include "game/hud/Hud.h"
#include "media/MatrixStack.h"
#include "media/Shader.h"

#include <GLES2/gl2.h>

#include <cmath>
#include <initializer_list>

namespace
{

constexpr int k_nBuffers = 2;
// A moving finger leaves a spot every this many units of its path.
constexpr float k_fSpotSpacing = 5.0f;
// Spots start at this half size and shrink by 2 a step of age.
constexpr float k_fSpotHalfSize = 40.0f;

}

void TouchEffect::Update(const TouchPanel& panel)
{
	nRingIndex = nRingIndex >= k_nTrailPoints - 1 ? 0 : nRingIndex + 1;
	for (int i = 0; i < k_nTrails; ++i)
	{
		const TouchPanelEntry& entry = panel.entries[i];
		Point& point = trails[i][nRingIndex];
		if (entry.nPressed == 1)
		{
			point.fX = static_cast<float>(entry.nX);
			point.fY = static_cast<float>(entry.nY);
			point.bActive = 1;
		}
		else
		{
			// Clearing the point breaks the trail, so a finger put down elsewhere is not joined to
			// its old path.
			point = Point{};
		}
	}
}

bool TouchEffect::InitialiseDrawing()
{
	FinaliseDrawing();
	if (!quadBatch.Initialise(k_nMaxVertices, k_nBuffers) || !quadBatch.AddIndexBuffer(k_nMaxIndices, k_nBuffers))
	{
		quadBatch.Finalise();
		return false;
	}
	texture.Load("toucheffect.jpg", Texture::Properties());
	pPlainShader = new Shader;
	pPlainShader->CopyFrom(Shader::GetCachedShader("", "shaders/xyz_uv_color.vert", "", "shaders/xyz_uv_color.frag"));
	pShader = new Shader;
	pShader->CopyFrom(Shader::GetCachedShader("", "shaders/toucheffect.vert", "", "shaders/toucheffect.frag"));
	return true;
}

void TouchEffect::FinaliseDrawing()
{
	quadBatch.Finalise();
	texture.Release();
	Shader_DeleteRecord(pShader);
	Shader_DeleteRecord(pPlainShader);
	nVertexCount = 0;
	nIndexCount = 0;
}

bool TouchEffect::AddQuad(float x, float y, float fHalfSize, int nGrey)
{
	// Nothing is written when the quad does not fit. The first quad takes 5 indices and later ones
	// 6, so 256 quads fill 1024 vertices with 1535 indices.
	if (!quadBatch.pVertexData || !quadBatch.pnIndexData || nVertexCount + 4 > quadBatch.nVertexCapacity
		|| nIndexCount + 6 > k_nMaxIndices)
		return false;
	const uint8_t nLevel = uint8_t(nGrey < 0 ? 0 : (nGrey > 255 ? 255 : nGrey));
	const float s = fHalfSize;
	const HudVertex corners[4] = {
		{x - s, y - s, 0.0f, 1.0f, {nLevel, nLevel, nLevel, 255}},
		{x + s, y - s, 1.0f, 1.0f, {nLevel, nLevel, nLevel, 255}},
		{x - s, y + s, 0.0f, 0.0f, {nLevel, nLevel, nLevel, 255}},
		{x + s, y + s, 1.0f, 0.0f, {nLevel, nLevel, nLevel, 255}},
	};
	HudVertex* pOut = reinterpret_cast<HudVertex*>(quadBatch.pVertexData) + nVertexCount;
	for (int i = 0; i < 4; ++i)
		pOut[i] = corners[i];
	// One strip: every quad after the first repeats its first index to join through empty
	// triangles.
	const uint16_t v = uint16_t(nVertexCount);
	uint16_t* pIndex = quadBatch.pnIndexData + nIndexCount;
	if (nIndexCount > 0)
		*pIndex++ = v;
	// Two quads give 0 1 2 3 3, then 4 4 5 6 7 7; the triangles spanning the join repeat a vertex
	// and cover no area.
	for (uint16_t n : {v, uint16_t(v + 1), uint16_t(v + 2), uint16_t(v + 3), uint16_t(v + 3)})
		*pIndex++ = n;
	nIndexCount = int32_t(pIndex - quadBatch.pnIndexData);
	nVertexCount += 4;
	return true;
}

int TouchEffect::QueueTrails()
{
	nVertexCount = 0;
	nIndexCount = 0;
	int nQuads = 0;
	const int nHead = nRingIndex >= 0 && nRingIndex < k_nTrailPoints ? nRingIndex : 0;
	for (int r = 0; r < k_nTrails; ++r)
	{
		const Point* pRing = trails[r];
		// Stops one short of the ring's length: the oldest point's neighbour would be the newest,
		// and a line would join the trail's two ends.
		for (int k = 0; k < k_nTrailPoints - 1; ++k)
		{
			// Steps back from the head with wrap: head 2 and k 5 give -3, so slot 17.
			const int i = nHead - k < 0 ? nHead - k + k_nTrailPoints : nHead - k;
			const int j = i == 0 ? k_nTrailPoints - 1 : i - 1;
			const Point& a = pRing[i];
			const Point& b = pRing[j];
			if (!a.bActive)
				continue;
			const float dx = b.fX - a.fX;
			const float dy = b.fY - a.fY;
			const float fDistanceSquared = dx * dx + dy * dy;
			if (b.bActive && fDistanceSquared > 1.0f)
			{
				const float L = std::sqrt(fDistanceSquared);
				// The far end is left out because the next k starts there: a 12-unit step gets
				// spots at 0, 5 and 10.
				for (float t = 0.0f; t < L; t += k_fSpotSpacing)
				{
					const float f = t / L;
					// Age runs from 0 to just under 19, so the half size stays above 2 and the
					// grey falls from 15 to 0. Such dim levels let overlapping spots add up
					// gradually.
					const float fAge = float(k) + f;
					nQuads += AddQuad(a.fX + f * dx, a.fY + f * dy, k_fSpotHalfSize - 2.0f * fAge,
						int(255.0f - 12.75f * fAge) >> 4);
				}
			}
			else
			{
				nQuads += AddQuad(a.fX, a.fY, k_fSpotHalfSize - 2.0f * float(k), (255 - 255 * k / 20) >> 4);
			}
		}
	}
	return nQuads;
}

void TouchEffect::Render()
{
	nDrawCalls = 0;
	QueueTrails();
	if (nIndexCount <= 3 || !pShader || !quadBatch.Unlock(nVertexCount, nIndexCount))
		return;
	glDepthMask(GL_FALSE);
	glDisable(GL_CULL_FACE);
	glEnable(GL_BLEND);
	glBlendFunc(GL_ONE, GL_ONE);
	pShader->bInUse = true;
	glUseProgram(pShader->nProgram);
	float afMvp[16];
	MatrixStack_ModelViewProjection(afMvp);
	glUniformMatrix4fv(pShader->nModelViewProjectionLocation, 1, GL_FALSE, afMvp);
	glBindTexture(GL_TEXTURE_2D, texture.nId == Texture::k_nNoTexture ? 0 : texture.nId);
	quadBatch.Enable();
	// The last index only repeats the final corner for a following quad, so it is dropped.
	glDrawElements(GL_TRIANGLE_STRIP, nIndexCount - 1, GL_UNSIGNED_SHORT, nullptr);
	++nDrawCalls;
	glDisableVertexAttribArray(0);
	glDisableVertexAttribArray(1);
	glDisableVertexAttribArray(2);
	glBindBuffer(GL_ARRAY_BUFFER, 0);
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
	glBindTexture(GL_TEXTURE_2D, 0);
	pShader->bInUse = false;
	glUseProgram(0);
	glDisable(GL_BLEND);
	glDepthMask(GL_TRUE);
	glEnable(GL_CULL_FACE);
}

TouchEffect* TouchEffect_Create()
{
	TouchEffect* pEffect = new TouchEffect;
	// Without its batch the trails only go undrawn; the rings still follow the fingers.
	pEffect->InitialiseDrawing();
	return pEffect;
}

void TouchEffect_Release(TouchEffect*& pEffect)
{
	if (!pEffect)
		return;
	pEffect->FinaliseDrawing();
	delete pEffect;
	pEffect = nullptr;
}
