/*
 * Draws the loaded park with OpenGL ES 2 and exchanges its signage texture at run time. Render
 * carries out the opaque steps and then blends the signage over them; RenderAlpha carries out the
 * translucent ones. Each pass has a WorldDraw_Select function fill the shared s_steps list, and
 * the loop then only turns steps into GL calls. Update runs the signage fade that DrawSignage
 * shows, and calls SwapSignage once the level has reached zero. The passes leave blending off,
 * depth writes on and the attribute slots disabled, which the next pass relies on.
 */
#include <GLES2/gl2.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "media/FilePaths.h"
#include "media/MatrixStack.h"
#include "world/RewindEffect.h"
#include "world/ShaderWorld.h"
#include "world/World.h"
#include "world/WorldDraw.h"
#include "world/WorldInfo.h"
#include "world/WorldView.h"

int World::s_nDrawCalls = 0;
// Raised before each sorted mesh, so that successive sorts get different numbers.
uint32_t World::s_nSortCounter = 0;

namespace
{

constexpr float k_fSignageLevelShown = 0.95f;
// From the full 0.95 down to nothing takes about 1.2 seconds, and the same back up.
constexpr float k_fSignageFadePerSecond = 0.8f;
constexpr float k_fSignageSpecular = 0.6f;

// The steps of the pass being drawn; kept so that a frame allocates nothing once it has grown.
std::vector<WorldDrawStep> s_steps;

// Needs the vertex buffer bound first, because glVertexAttribPointer records the buffer bound at
// the time of the call. The mesh's byte offset is added here so that its 16-bit indices can count
// from its own first vertex: mesh offset 4800 and slot offset 12 read from byte 4812.
void ApplyLayout(const WorldVertexLayout& layout, int nVertexOffset)
{
	static const struct { GLint nSize; GLenum eType; } k_pSlots[WorldVertexLayout::k_nSlots] = {
		{3, GL_FLOAT}, {4, GL_UNSIGNED_BYTE}, {2, GL_FLOAT}, {3, GL_FLOAT},
		{2, GL_FLOAT}, {4, GL_UNSIGNED_BYTE}, {1, GL_FLOAT}, {2, GL_FLOAT},
	};
	for (int nSlot = 0; nSlot < WorldVertexLayout::k_nSlots; ++nSlot)
	{
		const int nOffset = layout.pnOffsets[nSlot];
		// A negative offset means the mesh lacks this attribute; with the array off, the shader
		// reads the slot's constant value instead.
		if (nOffset < 0)
		{
			glDisableVertexAttribArray(GLuint(nSlot));
			continue;
		}
		glEnableVertexAttribArray(GLuint(nSlot));
		// Colours reach the shaders as bytes, not normalised.
		glVertexAttribPointer(GLuint(nSlot), k_pSlots[nSlot].nSize, k_pSlots[nSlot].eType, GL_FALSE, layout.nStride,
			reinterpret_cast<const void*>(intptr_t(nVertexOffset + nOffset)));
	}
}

void DisableSlots()
{
	for (int nSlot = 0; nSlot < WorldVertexLayout::k_nSlots; ++nSlot)
		glDisableVertexAttribArray(GLuint(nSlot));
}

// Leaves nUnit active, so the order of calls decides which unit later texture calls act on.
void BindTexture(int nUnit, const Texture& texture)
{
	glActiveTexture(GLenum(GL_TEXTURE0 + nUnit));
	glBindTexture(GL_TEXTURE_2D, texture.nId == Texture::k_nNoTexture ? 0 : texture.nId);
}

void Use(ShaderWorld* pVariant)
{
	pVariant->bInUse = true;
	glUseProgram(pVariant->nProgram);
}

void StopUsing(ShaderWorld* pVariant)
{
	pVariant->bInUse = false;
	glUseProgram(0);
}

void SetBlending(bool bOn)
{
	if (bOn)
	{
		glEnable(GL_BLEND);
		glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
		// Blended surfaces are still tested against the depth buffer but do not write it, so they
		// cannot hide what is drawn after them.
		glDepthMask(GL_FALSE);
	}
	else
	{
		glDisable(GL_BLEND);
		glDepthMask(GL_TRUE);
	}
}

VL::Vec3 CameraPosition()
{
	return g_worldView.pCameraTransform ? g_worldView.pCameraTransform->v3Translation : VL::Vec3();
}

} // namespace

// A pending colour file name is the request for a swap. While there is one the level falls, and
// with none it climbs back to 0.95.
void World::Update(float fDt)
{
	if (nLoadState != k_nLoadStateLoaded)
		return;
	if (szPendingSignageColourFile[0] == '\0')
	{
		if (fSignageLevel < k_fSignageLevelShown)
			fSignageLevel = std::min(k_fSignageLevelShown, fSignageLevel + k_fSignageFadePerSecond * fDt);
		return;
	}
	if (fSignageLevel > 0.0f)
	{
		fSignageLevel = std::max(0.0f, fSignageLevel - k_fSignageFadePerSecond * fDt);
		// Returns even when the level has just reached zero; the swap waits for the next call.
		return;
	}
	SwapSignage();
}

// Parks with the street league flag carry the signage among their own textures, and that entry is
// replaced in place; other parks use a separate texture, made on first need. The pending names are
// cleared whether or not loading worked, so a bad file is not tried again on each update.
void World::SwapSignage()
{
	const bool bUniversal = nParkIndex >= 0 && nParkIndex < k_nNumWorlds &&
		(g_pWorldInfo[nParkIndex].nFlags & k_nWorldFlagStreetLeagueSignage);
	Texture* pTarget = nullptr;
	if (!bUniversal)
	{
		if (!pSignageTexture)
			pSignageTexture = new Texture();
		pTarget = pSignageTexture;
	}
	else if (nSignageTextureIndex >= 0 && nSignageTextureIndex < nTextureCount)
	{
		pTarget = &pTextures[nSignageTextureIndex];
	}

	if (pTarget)
	{
		// Into a texture of its own first: a damaged download must not cost the signage shown now.
		Texture loaded;
		// The path override is global, so it is put back after loading or later loads would look
		// in the documents folder too.
		const int nSavedLocation = PathOverRideWithLocation;
		PathOverRideWithLocation = File::eLocationDocuments;
		Texture::Properties properties;
		properties.nFlags |= Texture::k_nFlagPacked;
		// The first try loads with the packed flag, the second without it; a success ends the loop
		// early.
		for (int nTry = 0; nTry < 2 && loaded.nId == Texture::k_nNoTexture; ++nTry)
		{
			if (nTry == 1)
				properties.nFlags &= uint8_t(~Texture::k_nFlagPacked);
			if (szPendingSignageAlphaFile[0])
				loaded.LoadFromJpgWithAlpha(szPendingSignageColourFile, szPendingSignageAlphaFile, properties);
			else
				loaded.Load(szPendingSignageColourFile, properties);
		}
		PathOverRideWithLocation = nSavedLocation;
		if (loaded.nId != Texture::k_nNoTexture)
		{
			pTarget->Release();
			pTarget->nId = loaded.nId;
			pTarget->nWidth = loaded.nWidth;
			pTarget->nHeight = loaded.nHeight;
			pTarget->nFormat = loaded.nFormat;
			// The GL name now belongs to pTarget; loaded gives it up before going out of scope.
			loaded.nId = Texture::k_nNoTexture;
		}
	}
	szPendingSignageColourFile[0] = '\0';
	szPendingSignageAlphaFile[0] = '\0';
}

void World::Render()
{
	if (nLoadState != k_nLoadStateLoaded)
		return;
	const int nRewind = g_fRewindSpecialFx > 0.0f ? 1 : 0;
	WorldDraw_SelectOpaque(*this, nRewind, s_nPerformanceClass, s_steps);
	glBindBuffer(GL_ARRAY_BUFFER, nVertexBuffer);
	ShaderWorld* pCurrent = nullptr;
	bool bBlending = false;
	for (const WorldDrawStep& step : s_steps)
	{
		ShaderWorld* pVariant = pShaderVariants[step.nVariant];
		// Programs are changed only between steps of different variants. Uniform calls act on the
		// program in use, so this must come before both uniform updates below.
		if (pVariant != pCurrent)
		{
			if (pCurrent)
				StopUsing(pCurrent);
			Use(pVariant);
			pCurrent = pVariant;
		}
		if (step.bFrameUniforms)
			UpdateShaderForRender(pVariant, nullptr);
		if (step.bBlend != bBlending)
		{
			SetBlending(step.bBlend);
			bBlending = step.bBlend;
		}
		Material& material = pMaterials[step.nMesh];
		if (step.bMaterialUniforms)
			UpdatePerMaterialShaderSettigns(pVariant, &material);
		const Mesh& mesh = pMeshes[step.nMesh];
		ApplyLayout(step.layout, mesh.nVertexOffset);
		// Unit 0 last, so that it is the active unit for whatever draws next.
		for (int nUnit = WorldDrawStep::k_nUnits - 1; nUnit >= 0; --nUnit)
		{
			const int nTexture = step.pnUnitTextures[nUnit];
			if (nTexture < 0)
				continue;
			// The same index can mean two arrays: on the specular unit a flagged step takes the
			// partner texture.
			const bool bPartner = nUnit == ShaderWorld::k_nUnitSpecular && step.bPartnerOnUnit2;
			BindTexture(nUnit, bPartner ? pPartnerTextures[nTexture] : pTextures[nTexture]);
		}
		glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.nIndexBuffer);
		glDrawElements(mesh.nPrimitive, mesh.nIndexCount, GL_UNSIGNED_SHORT, nullptr);
		++s_nDrawCalls;
	}
	if (pCurrent)
		StopUsing(pCurrent);
	if (bBlending)
		SetBlending(false);

	// Comes after the opaque steps because it blends over what they have drawn.
	DrawSignage(nRewind);
	glBindBuffer(GL_ARRAY_BUFFER, 0);
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
	DisableSlots();
}

// Expects blending off and no program in use, as Render leaves them, and binds its own vertex and
// index buffers. The fade reaches the screen through the alpha level uniform.
void World::DrawSignage(int nRewind)
{
	WorldDrawStep step;
	if (!WorldDraw_SelectSignage(*this, nRewind, step))
		return;
	ShaderWorld* pVariant = pShaderVariants[step.nVariant];
	Use(pVariant);
	UpdateShaderForRender(pVariant, nullptr);
	const GLint* pnLocations = pVariant->pnUniformLocations;
	if (pnLocations[ShaderWorld::eSpecular] != -1)
		glUniform1f(pnLocations[ShaderWorld::eSpecular], k_fSignageSpecular);
	if (pnLocations[ShaderWorld::eAlphaLevel] != -1)
		glUniform1f(pnLocations[ShaderWorld::eAlphaLevel], fSignageLevel);
	// After a decal mesh slot 7 still points into the park's vertices, which the signage vertices
	// could run past: off, and its constant w of 0 tells the shader there are no decal coordinates.
	glDisableVertexAttribArray(7);
	glVertexAttrib4f(7, 0.0f, 0.0f, 0.0f, 0.0f);
	SetBlending(true);
	glBindBuffer(GL_ARRAY_BUFFER, nSignageVertexBuffer);
	const Mesh& mesh = pSignageMeshes[0];
	ApplyLayout(step.layout, mesh.nVertexOffset);
	BindTexture(ShaderWorld::k_nUnitBase, *pSignageTexture);
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.nIndexBuffer);
	glDrawElements(mesh.nPrimitive, mesh.nIndexCount, GL_UNSIGNED_SHORT, nullptr);
	++s_nDrawCalls;
	SetBlending(false);
	// Back to the GL default, so that later shaders reading slot 7 without an array get a w of 1.
	glVertexAttrib4f(7, 0.0f, 0.0f, 0.0f, 1.0f);
	DisableSlots();
	StopUsing(pVariant);
}

// One shader variant serves the whole pass, so its frame uniforms are set once. Culling is off
// meanwhile, which lets both sides of a surface show.
void World::RenderAlpha()
{
	const int nRewind = g_fRewindSpecialFx > 0.0f ? 1 : 0;
	const int nVariant = WorldDraw_Variant(*this, 2, nRewind);
	if (nLoadState != k_nLoadStateLoaded || nVariant < 0)
		return;
	WorldDraw_SelectAlpha(*this, nRewind, s_steps);
	ShaderWorld* pVariant = pShaderVariants[nVariant];
	Use(pVariant);
	glBindBuffer(GL_ARRAY_BUFFER, nVertexBuffer);
	SetBlending(true);
	glDisable(GL_CULL_FACE);
	UpdateShaderForRender(pVariant, nullptr);

	const VL::Vec3 v3Camera = CameraPosition();
	const bool bFullQuality = WorldDraw_FullSortQuality(s_nPerformanceClass, IsTechnique2());
	for (const WorldDrawStep& step : s_steps)
	{
		Mesh& mesh = pMeshes[step.nMesh];
		if (step.bMaterialUniforms)
			UpdatePerMaterialShaderSettigns(pVariant, &pMaterials[step.nMesh]);
		ApplyLayout(step.layout, mesh.nVertexOffset);
		for (int nUnit = WorldDrawStep::k_nUnits - 1; nUnit >= 0; --nUnit)
		{
			if (step.pnUnitTextures[nUnit] >= 0)
				BindTexture(nUnit, pTextures[step.pnUnitTextures[nUnit]]);
		}
		if (!step.bSorted)
		{
			glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.nIndexBuffer);
			glDrawElements(mesh.nPrimitive, mesh.nIndexCount, GL_UNSIGNED_SHORT, nullptr);
			++s_nDrawCalls;
			continue;
		}
		const int nTriangles = WorldDraw_SortTriangles(mesh, v3Camera, bFullQuality, ++s_nSortCounter);
		if (nTriangles == 0)
			continue;
		// With no index buffer bound, GL takes the last argument as a pointer into client memory;
		// otherwise it would be an offset into the bound buffer. 40 sorted triangles give 120
		// indices.
		glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
		glDrawElements(mesh.nPrimitive, 3 * nTriangles, GL_UNSIGNED_SHORT, mesh.pnSortedIndices);
		++s_nDrawCalls;
	}

	DisableSlots();
	glBindBuffer(GL_ARRAY_BUFFER, 0);
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
	glEnable(GL_CULL_FACE);
	SetBlending(false);
	StopUsing(pVariant);
}
