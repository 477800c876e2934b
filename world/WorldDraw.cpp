/*
 * Turns a loaded park into ordered lists of draw steps and orders the triangles of sorted
 * transparent meshes by distance from the camera. The select functions look up a shader variant
 * with WorldDraw_Variant, walk the meshes with the material of the same index, and complete the
 * vertex layout that MeshLayout begins. WorldDraw_SortTriangles keeps its state in the mesh: the
 * order left by one call is where the next one starts, so the order improves over several frames.
 */
#include "world/WorldDraw.h"

#include "world/ParkFormat.h"
#include "world/ShaderWorld.h"

namespace
{

enum Slot
{
	eSlotPosition = 0,
	eSlotColour = 1,
	eSlotTexCoord = 2,
	eSlotNormal = 3,
	eSlotTexCoord3 = 4,
	eSlotColour2 = 5,
	eSlotFade = 6,
	eSlotTexCoord2 = 7,
};

bool IsSorted(const World::Mesh& mesh)
{
	return (mesh.nFlags & k_nMeshFlagSorted) != 0;
}

// Fills in only what the park formats here share: 12 bytes of position, then 8 of coordinates, so
// the next attribute starts at 20. Callers add the rest; a slot they leave at -1 stays disabled.
WorldVertexLayout MeshLayout(const World::Mesh& mesh)
{
	WorldVertexLayout layout;
	layout.nStride = ParkFormat_VertexSize(int(mesh.nTexCoordSets), int(mesh.nColourSets), IsSorted(mesh));
	layout.pnOffsets[eSlotPosition] = 0;
	layout.pnOffsets[eSlotTexCoord] = 12;
	return layout;
}

// Three textures give entry 2; a count of 0 or 1 gives entry 0, so the index never goes below the
// array.
int LastTexture(const World::Material& material)
{
	return material.pnTextureIndices[material.nTextureCount > 0 ? material.nTextureCount - 1 : 0];
}

int SecondTexture(const World::Material& material)
{
	return material.pnTextureIndices[material.nTextureCount > 1 ? 1 : 0];
}

// The outer loop over textures groups meshes that share a base texture. A mesh whose first texture
// index is not below nTextureCount gets no step.
void SelectTechnique1(const World& world, int nRewind, std::vector<WorldDrawStep>& steps)
{
	const int nPlain = WorldDraw_Variant(world, 0, nRewind);
	const int nDecal = WorldDraw_Variant(world, 1, nRewind);
	bool bPlainUsed = false, bDecalUsed = false;
	for (int t = 0; t < world.nTextureCount; ++t)
	{
		for (int i = 0; i < world.nMeshCount; ++i)
		{
			const World::Mesh& mesh = world.pMeshes[i];
			const World::Material& material = world.pMaterials[i];
			if (mesh.bAlpha || mesh.bHidden || mesh.nIndexCount == 0 || material.pnTextureIndices[0] != t)
				continue;
			const bool bDecal = material.nTextureCount >= 2;
			WorldDrawStep step;
			step.nMesh = i;
			step.nVariant = bDecal ? nDecal : nPlain;
			// Leave before the used flag is set, so that the uniforms go with a step that is
			// really emitted.
			if (step.nVariant < 0)
				continue;
			// Plain and decal meshes alternate within a texture, so each variant needs its own
			// first-use flag.
			bool& bUsed = bDecal ? bDecalUsed : bPlainUsed;
			step.bFrameUniforms = !bUsed;
			bUsed = true;
			step.layout = MeshLayout(mesh);
			if (bDecal)
			{
				// The second coordinates take 20 to 27 and the colour 28 to 31, which moves the
				// normal from 20 to 32.
				step.layout.pnOffsets[eSlotTexCoord2] = 20;
				step.layout.pnOffsets[eSlotColour] = 28;
				step.layout.pnOffsets[eSlotNormal] = 32;
				step.pnUnitTextures[ShaderWorld::k_nUnitSignage] = material.pnTextureIndices[1];
			}
			else
			{
				step.layout.pnOffsets[eSlotNormal] = 20;
			}
			if (world.pPartnerTextures)
			{
				step.pnUnitTextures[ShaderWorld::k_nUnitSpecular] = t;
				step.bPartnerOnUnit2 = true;
			}
			step.pnUnitTextures[ShaderWorld::k_nUnitBase] = t;
			steps.push_back(step);
		}
	}
}

// The pass is the outermost loop, so every composite surface comes before the first decal. A
// missing variant drops only its own pass.
void SelectTechnique2(const World& world, int nRewind, int nPerformanceClass, std::vector<WorldDrawStep>& steps)
{
	for (int nPass = 0; nPass < 2; ++nPass)
	{
		// Pass 1: the composite surfaces; pass 2: the decals over them, blended.
		const uint32_t nType = nPass == 0 ? k_nMaterialTypeComposite : k_nMaterialTypeDecal;
		const int nVariant = WorldDraw_Variant(world, nPass, nRewind);
		if (nVariant < 0)
			continue;
		bool bFirst = true;
		for (int t = 0; t < world.nTextureCount; ++t)
		{
			for (int i = 0; i < world.nMeshCount; ++i)
			{
				const World::Mesh& mesh = world.pMeshes[i];
				const World::Material& material = world.pMaterials[i];
				if (material.nType != nType || material.pnTextureIndices[0] != t)
					continue;
				// The alpha and hidden flags exclude composites only. A decal marked alpha is
				// still drawn here, and WorldDraw_SelectAlpha leaves decals out, so it is not
				// drawn twice.
				if (nPass == 0 && (mesh.bAlpha || mesh.bHidden || mesh.nIndexCount == 0))
					continue;
				// Without a lightmap there is nothing to draw; a mesh without indices has no buffer.
				if (LastTexture(material) == 0 || mesh.nIndexCount == 0)
					continue;
				WorldDrawStep step;
				step.nMesh = i;
				step.nVariant = nVariant;
				step.bFrameUniforms = bFirst;
				bFirst = false;
				step.bMaterialUniforms = true;
				step.bBlend = nPass == 1;
				step.layout = MeshLayout(mesh);
				step.layout.pnOffsets[eSlotTexCoord3] = 20;
				if (mesh.nColourSets >= 2)
				{
					// The decals leave both colours off.
					if (nPass == 0)
					{
						step.layout.pnOffsets[eSlotColour] = 28;
						step.layout.pnOffsets[eSlotColour2] = 32;
					}
					// Two 4-byte colours lie between 28 and 36. Decals do not read them, but the
					// bytes are still in the vertex, so the normal's offset is the same in both
					// passes.
					step.layout.pnOffsets[eSlotNormal] = 36;
				}
				else
				{
					step.layout.pnOffsets[eSlotNormal] = 28;
				}
				step.pnUnitTextures[ShaderWorld::k_nUnitLightmap] = LastTexture(material);
				if (nPerformanceClass >= 2)
				{
					// A composite takes entry 1 whatever its count, a decal only when it has
					// exactly three textures; otherwise the base texture stands in. Below class 2
					// the unit stays untouched.
					const bool bSecond = material.nType == k_nMaterialTypeComposite || material.nTextureCount == 3;
					step.pnUnitTextures[ShaderWorld::k_nUnitSpecular] = bSecond ? material.pnTextureIndices[1] : t;
				}
				step.pnUnitTextures[ShaderWorld::k_nUnitBase] = t;
				steps.push_back(step);
			}
		}
	}
}

} // namespace

int WorldDraw_Variant(const World& world, int nKind, int nRewind)
{
	// Six variants per kind, three of them for rewind: kind 2 with rewind at detail level 1 gives
	// 12 + 3 + 1 = 16. The detail level must stay within 0 to 2, or the index runs into another
	// group.
	const int nIndex = nKind * 6 + (nRewind ? 3 : 0) + world.GetDetailLevel();
	const ShaderWorld* pVariant = world.pShaderVariants[nIndex];
	return pVariant && pVariant->bLinked ? nIndex : -1;
}

void WorldDraw_SelectOpaque(const World& world, int nRewind, int nPerformanceClass, std::vector<WorldDrawStep>& steps)
{
	steps.clear();
	if (world.nLoadState != World::k_nLoadStateLoaded)
		return;
	if (world.IsTechnique2())
		SelectTechnique2(world, nRewind, nPerformanceClass, steps);
	else
		SelectTechnique1(world, nRewind, steps);
}

void WorldDraw_SelectAlpha(const World& world, int nRewind, std::vector<WorldDrawStep>& steps)
{
	steps.clear();
	const int nVariant = WorldDraw_Variant(world, 2, nRewind);
	if (world.nLoadState != World::k_nLoadStateLoaded || nVariant < 0)
		return;
	const bool bTechnique2 = world.IsTechnique2();
	// Steps keep the park's mesh order, without grouping by texture, and bFrameUniforms stays
	// false in all of them.
	for (int i = 0; i < world.nMeshCount; ++i)
	{
		const World::Mesh& mesh = world.pMeshes[i];
		const World::Material& material = world.pMaterials[i];
		if (!mesh.bAlpha || material.nType == k_nMaterialTypeDecal || mesh.nIndexCount == 0)
			continue;
		WorldDrawStep step;
		step.nMesh = i;
		step.nVariant = nVariant;
		step.bBlend = true;
		step.bSorted = IsSorted(mesh);
		step.layout = MeshLayout(mesh);
		if (bTechnique2)
		{
			step.layout.pnOffsets[eSlotTexCoord3] = 20;
			step.layout.pnOffsets[eSlotNormal] = 28;
			// The fade value follows the 12-byte normal: 28 + 12 = 40.
			step.layout.pnOffsets[eSlotFade] = 40;
			step.bMaterialUniforms = true;
			step.pnUnitTextures[ShaderWorld::k_nUnitSpecular] = SecondTexture(material);
			step.pnUnitTextures[ShaderWorld::k_nUnitLightmap] = LastTexture(material);
		}
		else
		{
			step.layout.pnOffsets[eSlotNormal] = 20;
		}
		step.pnUnitTextures[ShaderWorld::k_nUnitBase] = material.pnTextureIndices[0];
		steps.push_back(step);
	}
}

bool WorldDraw_SelectSignage(const World& world, int nRewind, WorldDrawStep& step)
{
	// Reset first, so a false return never leaves a step from an earlier call. The texture units
	// stay at -1 on success too, so the caller has to bind the signage texture itself.
	step = WorldDrawStep();
	if (world.nLoadState != World::k_nLoadStateLoaded || world.IsTechnique2() || world.nSignageMeshCount < 1 ||
		!world.pSignageMeshes || world.pSignageMeshes[0].nIndexCount == 0 || !world.pSignageTexture ||
		world.nSignageVertexBuffer == 0xFFFFFFFF)
		return false;
	step.nVariant = WorldDraw_Variant(world, 1, nRewind);
	if (step.nVariant < 0)
		return false;
	step.nMesh = 0;
	step.bFrameUniforms = true;
	step.bBlend = true;
	step.layout.nStride = k_nSignageVertexSize;
	step.layout.pnOffsets[eSlotPosition] = 0;
	step.layout.pnOffsets[eSlotTexCoord] = 12;
	step.layout.pnOffsets[eSlotColour] = 20;
	step.layout.pnOffsets[eSlotNormal] = 24;
	return true;
}

bool WorldDraw_FullSortQuality(int nPerformanceClass, bool bTechnique2)
{
	return nPerformanceClass >= 4 || (nPerformanceClass == 3 && !bTechnique2);
}

bool WorldDraw_IsPlaced(uint32_t nCounter, int k, int nTriangles)
{
	// Neighbouring entries (the same k / 16) share a decision; entries near the end are placed on
	// nearly every pass, those near the start on few, so the cost per frame stays small.
	const float p = float((nCounter + uint32_t(k / 16)) % 16u) * 0.06666667f + 0.1f;
	// Over 16 successive counter values an entry meets each phase once. For k = 64 of 256, q is
	// 0.75 and phases 10 to 15 pass, so it is placed on 6 of 16 passes. Phases 14 and 15 exceed
	// even q = 1, so no entry waits forever. nTriangles must not be 0.
	const float q = 1.0f - float(k) / float(nTriangles);
	return p > q;
}

// Keys are negated squared distances, so ascending order draws the farthest triangle first, as
// blending needs. pnTriangleOrder must hold each triangle number once, and pnIndexCopy the
// unsorted indices.
int WorldDraw_SortTriangles(World::Mesh& mesh, const VL::Vec3& v3Camera, bool bFullQuality, uint32_t nCounter)
{
	if (mesh.nIndexCount < 3 || !mesh.pnTriangleOrder || !mesh.pnSortedIndices || !mesh.pnIndexCopy)
		return 0;
	const int nTriangles = mesh.nIndexCount / 3;
	float* pfKeys = mesh.pfSortKeys;
	uint16_t* pnOrder = mesh.pnTriangleOrder;
	for (int k = 0; k < nTriangles; ++k)
	{
		// Keys belong to places in the order, not to triangles, so they are computed afresh for
		// the current order and later moved along with it.
		const int j = pnOrder[k];
		const float* pfCentre = mesh.pfTriangleCentroids + 3 * j;
		const float dx = v3Camera.x - pfCentre[0], dy = v3Camera.y - pfCentre[1], dz = v3Camera.z - pfCentre[2];
		const float s = dx * dx + dy * dy + dz * dz;
		if (bFullQuality)
		{
			pfKeys[k] = -s;
			continue;
		}
		// The reach grows with the fade value: a fade of 10 gives about 112.5, so a triangle at
		// distance 100 keeps the key -10000 and one at 120 is culled. Without the sign test,
		// squaring would turn a negative reach into a positive one.
		const float f = 62.5f + 4.9999995f * mesh.pfLargestFade[j];
		pfKeys[k] = f >= 0.0f && f * f >= s ? -s : k_fWorldSortCulled;
	}

	if (mesh.nIndexCount >= 6)
	{
		for (int k = 1; k < nTriangles; ++k)
		{
			// Equal keys do not move, so triangles at the same distance keep their order from
			// frame to frame.
			if (!WorldDraw_IsPlaced(nCounter, k, nTriangles) || !(pfKeys[k - 1] > pfKeys[k]))
				continue;
			const float fKey = pfKeys[k];
			const uint16_t nTriangle = pnOrder[k];
			int n = k;
			// Entries skipped earlier may still be out of order, so the shift stops at the first
			// key that is not greater and the list may be only partly sorted after this call.
			for (; n > 0 && pfKeys[n - 1] > fKey; --n)
			{
				pfKeys[n] = pfKeys[n - 1];
				pnOrder[n] = pnOrder[n - 1];
			}
			pfKeys[n] = fKey;
			pnOrder[n] = nTriangle;
		}
	}

	int nDrawn = 0;
	for (int k = 0; k < nTriangles; ++k)
	{
		// Culled triangles can stand anywhere in a partly sorted list, so each is tested. They
		// stay in pnOrder and return when the camera comes near.
		if (!bFullQuality && !(pfKeys[k] > k_fWorldSortCulled))
			continue;
		const uint16_t* pnTriangle = mesh.pnIndexCopy + 3 * pnOrder[k];
		uint16_t* pnOut = mesh.pnSortedIndices + 3 * nDrawn;
		pnOut[0] = pnTriangle[0];
		pnOut[1] = pnTriangle[1];
		pnOut[2] = pnTriangle[2];
		++nDrawn;
	}
	return nDrawn;
}
