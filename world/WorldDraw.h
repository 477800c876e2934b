#pragma once

#include <cstdint>
#include <vector>

#include "engine/common/Vec3.h"
#include "world/SignageMeshFile.h"
#include "world/World.h"

// What the park's passes draw, decided apart from GL: which mesh, in which order, with which
// variant, vertex layout and textures. A pure function of the park record, so that every rule can
// be checked without a context; World::Render and World::RenderAlpha carry the steps out.

// Where each attribute slot reads inside a vertex. Slots and their types are fixed: 0 position,
// 1 colour (4 bytes), 2 coordinates, 3 normal, 4 second coordinates of technique-2 parks, 5 second
// colour, 6 fade value (one float), 7 second coordinates of technique-1 parks.
struct WorldVertexLayout
{
	static constexpr int k_nSlots = 8;
	int nStride = 0;
	int pnOffsets[k_nSlots] = {-1, -1, -1, -1, -1, -1, -1, -1};   // -1: the slot is disabled
};

struct WorldDrawStep
{
	static constexpr int k_nUnits = 5;
	int nMesh = -1;
	int nVariant = -1;                  // index into the park's table of 18
	bool bFrameUniforms = false;        // the variant's first draw in its pass: per-frame uniforms first
	bool bMaterialUniforms = false;     // the material's uniforms before the draw
	bool bBlend = false;                // blended over what is drawn, without depth writes
	bool bSorted = false;               // the triangle sort gives the indices
	bool bPartnerOnUnit2 = false;       // unit 2 gets the specular partner of its texture
	int pnUnitTextures[k_nUnits] = {-1, -1, -1, -1, -1};   // texture index per unit, -1 untouched
	WorldVertexLayout layout;
};

// The signage mesh's vertices: position, coordinates, colour, normal.
constexpr int k_nSignageVertexSize = k_nSignageMeshVertexSize;

// The variant index for a kind (0 opaque, 1 decals and signage, 2 transparent) and rewind look at
// the park's detail level; -1 when the park has no such variant or it did not link.
int WorldDraw_Variant(const World& world, int nKind, int nRewind);

// The draws of the opaque pass and of the transparent pass, in order, replacing what steps held.
// Nothing below load state 9. The transparent pass sets its variant's per-frame uniforms once
// before its draws, whatever it draws.
void WorldDraw_SelectOpaque(const World& world, int nRewind, int nPerformanceClass, std::vector<WorldDrawStep>& steps);
void WorldDraw_SelectAlpha(const World& world, int nRewind, std::vector<WorldDrawStep>& steps);
// The signage draw of technique-1 parks: only the first signage mesh, only with the separate
// signage texture and a decal variant; false when there is none.
bool WorldDraw_SelectSignage(const World& world, int nRewind, WorldDrawStep& step);

// Whether sorted triangles are placed with full quality (every triangle, by distance alone) or
// reduced (distant ones dropped) on a device of this class.
bool WorldDraw_FullSortQuality(int nPerformanceClass, bool bTechnique2);

// Whether the insertion pass at counter value nCounter places entry k of a list of nTriangles.
bool WorldDraw_IsPlaced(uint32_t nCounter, int k, int nTriangles);

// The culled key of reduced quality: below every real key.
constexpr float k_fWorldSortCulled = -9990000640.0f;

// One frame of a sorted mesh's sort for a camera at v3Camera: new keys for the current order, one
// partial insertion pass at counter value nCounter, and the index list to draw in the mesh's
// sorted indices. Returns the number of triangles to draw.
int WorldDraw_SortTriangles(World::Mesh& mesh, const VL::Vec3& v3Camera, bool bFullQuality, uint32_t nCounter);
