/*
 * Checks which meshes of a park get drawn, in which order and with which shader variant, textures
 * and vertex layout, and how sorted meshes order their triangles, all without a GL context. The
 * selection tests turn MeshRecipe lists into a HandMadePark, run a WorldDraw_Select function on
 * its world and compare the steps through ExpectSteps. The sorting tests pass a SortedMesh to
 * WorldDraw_SortTriangles, which keeps its order in the mesh from call to call, so repeated calls
 * stand for successive frames. World::s_nPerformanceClass is shared static state and must be set
 * before a park is built, because the constructor picks the variants by detail level.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "world/ParkFormat.h"
#include "world/ShaderWorld.h"
#include "world/World.h"
#include "world/WorldDraw.h"

namespace
{

constexpr int k_nRow = 3;   // a technique-1 row with a signage mesh file and no quirks

// What a test states about one mesh and its material. The defaults give a visible, opaque mesh of
// two triangles with one texture coordinate set and no colours, so a recipe names only what
// differs. The first four fields are also filled by position, so their order matters.
struct MeshRecipe
{
	// Indices into the park's textures in the material's order; an index may occur twice, as in
	// {0, 2, 0}.
	std::vector<int> textures;
	uint32_t nType = k_nMaterialTypeNone;
	bool bAlpha = false;
	bool bHidden = false;
	int nIndexCount = 6;
	uint32_t nColourSets = 0;
	uint32_t nTexCoordSets = 1;
	bool bSorted = false;
};

// A park record made by hand, loaded, with every variant of its detail level present and linked;
// nothing of it touches GL.
class HandMadePark
{
public:
	HandMadePark(bool bTechnique2, int nTextures, const std::vector<MeshRecipe>& meshes) : world(k_nRow)
	{
		// The selection yields nothing in a lower load state, so the record has to claim that
		// loading is finished.
		world.nLoadState = World::k_nLoadStateLoaded;
		world.nParkFlags = bTechnique2 ? k_nParkFlagTechnique2 : 0;
		world.nTextureCount = nTextures;
		world.pTextures = new Texture[size_t(nTextures)];
		// Partner textures are made for technique 1 only, where the selected steps put the partner
		// of the base texture on unit 2.
		if (!bTechnique2)
			world.pPartnerTextures = new Texture[size_t(nTextures)];
		world.nMaterialCount = world.nMeshCount = int(meshes.size());
		world.pMaterials = new World::Material[meshes.size()];
		world.pMeshes = new World::Mesh[meshes.size()];
		for (size_t i = 0; i < meshes.size(); ++i)
		{
			const MeshRecipe& recipe = meshes[i];
			World::Material& material = world.pMaterials[i];
			material.nTextureCount = int(recipe.textures.size());
			// The copy does not check the room in pnTextureIndices, so a recipe must not list more
			// textures than a material can hold.
			std::copy(recipe.textures.begin(), recipe.textures.end(), material.pnTextureIndices);
			material.nType = recipe.nType;
			World::Mesh& mesh = world.pMeshes[i];
			mesh.bAlpha = recipe.bAlpha;
			mesh.bHidden = recipe.bHidden;
			mesh.nIndexCount = recipe.nIndexCount;
			// Mesh 2 starts at 2000, for example, yet slot 0 of the expected layouts stays 0:
			// layout offsets count from the start of a vertex, not of the buffer.
			mesh.nVertexOffset = 1000 * int(i);
			mesh.nColourSets = recipe.nColourSets;
			mesh.nTexCoordSets = recipe.nTexCoordSets;
			mesh.nFlags = recipe.bSorted ? k_nMeshFlagSorted : 0;
		}
		for (int i = 0; i < World::k_nNumShaderVariants; ++i)
		{
			variants[i].bLinked = true;
			// Variants come in threes, one per detail level. At detail 2 only 2, 5, 8, 11 and so
			// on are registered, so a selection that asked for another level would find a null
			// pointer.
			if (i % 3 == world.GetDetailLevel())
				world.pShaderVariants[i] = &variants[i];
		}
	}

	~HandMadePark()
	{
		// The variants are members declared after the world and are therefore destroyed before it.
		// Clearing the pointers keeps the world's own destructor from meeting objects that are
		// already gone.
		for (ShaderWorld*& pVariant : world.pShaderVariants)
			pVariant = nullptr;
	}

	World world;
	ShaderWorld variants[World::k_nNumShaderVariants];
};

// One expected draw: mesh, variant index, the flags, the textures of units 0, 2, 3, 4, and the
// offsets of slots 0 to 7 (-1 off).
struct Expected
{
	int nMesh;
	int nVariant;
	bool bFrameUniforms;
	bool bMaterialUniforms;
	bool bBlend;
	// Indexed by unit number, so entry 1 is unit 1, which stays at -1 in all the expectations
	// here.
	int pnUnits[5];
	int pnOffsets[8];
	// Bytes per vertex. Two coordinate sets and one colour give 12 + 2 * 8 + 4 + 12 = 44, with the
	// last 12 bytes belonging to slot 3; a sorted mesh adds 4 more.
	int nStride;
};

void ExpectSteps(const std::vector<WorldDrawStep>& steps, const std::vector<Expected>& expected)
{
	// Stops before the loop could index past the shorter list. It leaves only this function, so
	// the calling test goes on after a mismatch.
	ASSERT_EQ(steps.size(), expected.size());
	for (size_t i = 0; i < steps.size(); ++i)
	{
		const WorldDrawStep& step = steps[i];
		const Expected& e = expected[i];
		SCOPED_TRACE("draw " + std::to_string(i));
		EXPECT_EQ(step.nMesh, e.nMesh);
		EXPECT_EQ(step.nVariant, e.nVariant);
		EXPECT_EQ(step.bFrameUniforms, e.bFrameUniforms);
		EXPECT_EQ(step.bMaterialUniforms, e.bMaterialUniforms);
		EXPECT_EQ(step.bBlend, e.bBlend);
		// Copied into vectors so that a failure prints the whole list of units and not two
		// addresses.
		EXPECT_EQ(std::vector<int>(step.pnUnitTextures, step.pnUnitTextures + 5), std::vector<int>(e.pnUnits, e.pnUnits + 5));
		EXPECT_EQ(std::vector<int>(step.layout.pnOffsets, step.layout.pnOffsets + 8), std::vector<int>(e.pnOffsets, e.pnOffsets + 8));
		EXPECT_EQ(step.layout.nStride, e.nStride);
	}
}

// Meshes listed out of texture order, with three that the opaque pass must leave out: the alpha,
// the hidden and the empty one.
std::vector<MeshRecipe> Technique1Meshes()
{
	MeshRecipe plain2{{2}};
	MeshRecipe decal{{0, 3}};
	decal.nTexCoordSets = 2;
	decal.nColourSets = 1;
	MeshRecipe plain0{{0}};
	MeshRecipe alpha{{1}};
	alpha.bAlpha = true;
	MeshRecipe hidden{{1}};
	hidden.bHidden = true;
	MeshRecipe empty{{0}};
	empty.nIndexCount = 0;
	// The position here is the mesh number in the expected steps: 1 is the mesh with two textures,
	// 3 the alpha mesh, and the same recipe serves as meshes 0 and 6.
	return {plain2, decal, plain0, alpha, hidden, empty, plain2};
}

TEST(WorldDrawSelection, Technique1DrawsTextureByTextureEachMeshOnceWithTheDecalVariantForTwoTextures)
{
	World::s_nPerformanceClass = 4;
	HandMadePark park(false, 4, Technique1Meshes());
	std::vector<WorldDrawStep> steps;
	// Texture 0 brings meshes 1 and 2, texture 1 has only the alpha and the hidden mesh, and
	// texture 2 brings 0 and 6. Mesh 1 also uses texture 3 but is not drawn again there. Frame
	// uniforms are due only where the variant changes, here at the first two draws.
	WorldDraw_SelectOpaque(park.world, 0, 4, steps);
	// Detail 2: S0 is variant 2, S1 variant 8. The partner of the base texture goes on unit 2.
	ExpectSteps(steps, {
		{1, 8, true, false, false, {0, -1, 0, 3, -1}, {0, 28, 12, 32, -1, -1, -1, 20}, 44},
		{2, 2, true, false, false, {0, -1, 0, -1, -1}, {0, -1, 12, 20, -1, -1, -1, -1}, 32},
		{0, 2, false, false, false, {2, -1, 2, -1, -1}, {0, -1, 12, 20, -1, -1, -1, -1}, 32},
		{6, 2, false, false, false, {2, -1, 2, -1, -1}, {0, -1, 12, 20, -1, -1, -1, -1}, 32},
	});
	for (const WorldDrawStep& step : steps)
		EXPECT_TRUE(step.bPartnerOnUnit2);

	// While the rewind effect shows, the rewind variants; below load state 9 nothing.
	WorldDraw_SelectOpaque(park.world, 1, 4, steps);
	// The same four draws in the same order, with each variant number raised by 3: 8 becomes 11
	// and 2 becomes 5.
	ASSERT_EQ(steps.size(), 4u);
	EXPECT_EQ(steps[0].nVariant, 11);
	EXPECT_EQ(steps[1].nVariant, 5);
	park.world.nLoadState = 8;
	WorldDraw_SelectOpaque(park.world, 0, 4, steps);
	// The list still held four steps from the call before, so this also shows that the selection
	// empties its output first.
	EXPECT_TRUE(steps.empty());
}

TEST(WorldDrawSelection, AMissingOrUnlinkedVariantDrawsNothingThatNeedsIt)
{
	World::s_nPerformanceClass = 4;
	HandMadePark park(false, 4, Technique1Meshes());
	// Registered but not linked, which must count the same as absent: mesh 1 drops out and the
	// three draws with variant 2 remain.
	park.variants[8].bLinked = false;
	std::vector<WorldDrawStep> steps;
	WorldDraw_SelectOpaque(park.world, 0, 4, steps);
	ASSERT_EQ(steps.size(), 3u);
	for (const WorldDrawStep& step : steps)
		EXPECT_EQ(step.nVariant, 2);
	park.world.pShaderVariants[2] = nullptr;
	WorldDraw_SelectOpaque(park.world, 0, 4, steps);
	EXPECT_TRUE(steps.empty());
	WorldDrawStep signage;
	EXPECT_FALSE(WorldDraw_SelectSignage(park.world, 0, signage));
}

std::vector<MeshRecipe> Technique2Meshes()
{
	// With three textures the first goes to unit 0, the second to unit 2 if the class allows it,
	// and the third to unit 4.
	MeshRecipe composite{{1, 2, 3}, k_nMaterialTypeComposite};
	composite.nTexCoordSets = 2;
	composite.nColourSets = 2;
	// Decals are drawn whatever their alpha and hidden flags say.
	MeshRecipe decal{{1, 4}, k_nMaterialTypeDecal, true, true};
	decal.nTexCoordSets = 2;
	// A third texture index of 0 keeps this mesh out of both passes.
	MeshRecipe noLightmap{{0, 2, 0}, k_nMaterialTypeComposite};
	noLightmap.nTexCoordSets = 2;
	// The transparent type alone is not enough: without the alpha flag neither pass takes the
	// mesh.
	MeshRecipe clearWithoutFlag{{0, 1, 2}, k_nMaterialTypeTransparent};
	clearWithoutFlag.nTexCoordSets = 2;
	MeshRecipe clear{{0, 1, 2}, k_nMaterialTypeTransparent, true};
	clear.nTexCoordSets = 2;
	clear.bSorted = true;
	// The reverse case: the alpha flag moves a mesh of the composite type from the opaque to the
	// transparent pass.
	MeshRecipe compositeAlpha{{0, 1, 4}, k_nMaterialTypeComposite, true};
	compositeAlpha.nTexCoordSets = 2;
	return {composite, decal, noLightmap, clearWithoutFlag, clear, compositeAlpha};
}

struct ClassCase
{
	int nClass;
	// The detail level expected for the class; it is added to the base variants 0, 6 and 12, so
	// class 4 uses 2, 8 and 14.
	int nDetail;
	bool bSpecular;
};

class WorldDrawTechnique2 : public ::testing::TestWithParam<ClassCase> {};

TEST_P(WorldDrawTechnique2, CompositesThenBlendedDecalsWithTheSpecularUnitOnlyFromClass2)
{
	const ClassCase& c = GetParam();
	World::s_nPerformanceClass = c.nClass;
	HandMadePark park(true, 5, Technique2Meshes());
	std::vector<WorldDrawStep> steps;
	WorldDraw_SelectOpaque(park.world, 0, c.nClass, steps);
	// The value expected on unit 2, where -1 means that the unit is left off, as for class 1.
	const int nSpecular1 = c.bSpecular ? 2 : -1;   // the second texture for type 1
	const int nSpecular2 = c.bSpecular ? 1 : -1;   // the first for a decal of two textures
	ExpectSteps(steps, {
		{0, c.nDetail, true, true, false, {1, -1, nSpecular1, -1, 3}, {0, 28, 12, 36, 20, 32, -1, -1}, 48},
		{1, 6 + c.nDetail, true, true, true, {1, -1, nSpecular2, -1, 4}, {0, -1, 12, 28, 20, -1, -1, -1}, 40},
	});

	// The transparent pass: only alpha-flagged meshes of a type other than decal.
	WorldDraw_SelectAlpha(park.world, 0, steps);
	// The second texture sits on unit 2 here for class 1 as well, unlike in the opaque pass. The
	// sorted mesh 4 has a stride of 44, the 40 of the opaque decal plus 4.
	ExpectSteps(steps, {
		{4, 12 + c.nDetail, false, true, true, {0, -1, 1, -1, 2}, {0, -1, 12, 28, 20, -1, 40, -1}, 44},
		{5, 12 + c.nDetail, false, true, true, {0, -1, 1, -1, 4}, {0, -1, 12, 28, 20, -1, 40, -1}, 40},
	});
	EXPECT_TRUE(steps[0].bSorted);
	EXPECT_FALSE(steps[1].bSorted);
}

INSTANTIATE_TEST_SUITE_P(Classes, WorldDrawTechnique2, ::testing::Values(
	ClassCase{1, 0, false}, ClassCase{2, 1, true}, ClassCase{3, 1, true}, ClassCase{4, 2, true}));

TEST(WorldDrawSelection, Technique1TransparentPassAndTheFirstSignageMeshOnly)
{
	World::s_nPerformanceClass = 4;
	std::vector<MeshRecipe> meshes = Technique1Meshes();
	// Sorting lengthens the vertex by 4 bytes, so the stride expected below is 36 where the opaque
	// meshes of this layout have 32.
	meshes[3].bSorted = true;
	HandMadePark park(false, 4, meshes);
	std::vector<WorldDrawStep> steps;
	WorldDraw_SelectAlpha(park.world, 1, steps);
	// Variant 17 is base 12, plus 3 for the rewind effect, plus detail 2. No partner texture goes
	// on unit 2 in this pass.
	ExpectSteps(steps, {{3, 17, false, false, true, {1, -1, -1, -1, -1}, {0, -1, 12, 20, -1, -1, -1, -1}, 36}});

	World::Mesh* pSignage = new World::Mesh[2];
	pSignage[0].nIndexCount = 6;
	pSignage[0].nVertexOffset = 72;
	pSignage[1].nIndexCount = 6;
	park.world.pSignageMeshes = pSignage;
	park.world.nSignageMeshCount = 2;
	park.world.nSignageVertexBuffer = 0;
	WorldDrawStep signage;
	EXPECT_FALSE(WorldDraw_SelectSignage(park.world, 0, signage)) << "no separate signage texture";
	park.world.pSignageTexture = new Texture();
	ASSERT_TRUE(WorldDraw_SelectSignage(park.world, 0, signage));
	EXPECT_EQ(signage.nMesh, 0);
	// Detail 2 on base 6, the same variant as for a mesh with two textures.
	EXPECT_EQ(signage.nVariant, 8);
	EXPECT_TRUE(signage.bBlend);
	EXPECT_EQ(std::vector<int>(signage.layout.pnOffsets, signage.layout.pnOffsets + 8),
		(std::vector<int>{0, 20, 12, 24, -1, -1, -1, -1})) << "slot 7 stays off";
	EXPECT_EQ(signage.layout.nStride, 36);
	park.world.nParkFlags = k_nParkFlagTechnique2;
	EXPECT_FALSE(WorldDraw_SelectSignage(park.world, 0, signage)) << "technique-2 parks draw no signage mesh";
	// Replaces the made-up buffer name 0 before the park is destroyed, since no GL buffer was ever
	// created.
	park.world.nSignageVertexBuffer = 0xFFFFFFFF;
}

struct QualityCase
{
	int nClass;
	bool bTechnique2;
	bool bFull;
};

class WorldSortQuality : public ::testing::TestWithParam<QualityCase> {};

TEST_P(WorldSortQuality, IsFullOnTheStrongestDevices)
{
	EXPECT_EQ(WorldDraw_FullSortQuality(GetParam().nClass, GetParam().bTechnique2), GetParam().bFull);
}

// Class 4 sorts fully with both techniques and class 3 only with technique 1; the cases for
// classes 2 and 1 expect reduced quality.
INSTANTIATE_TEST_SUITE_P(Table, WorldSortQuality, ::testing::Values(
	QualityCase{4, false, true}, QualityCase{4, true, true}, QualityCase{3, false, true},
	QualityCase{3, true, false}, QualityCase{2, false, false}, QualityCase{1, true, false}));

struct PlacedCase
{
	uint32_t nCounter;
	// Position in the triangle order, counted from 0, so 19 is the last entry of 20.
	int k;
	int nTriangles;
	bool bPlaced;
};

class WorldSortPlacing : public ::testing::TestWithParam<PlacedCase> {};

TEST_P(WorldSortPlacing, FollowsTheCounter)
{
	const PlacedCase& c = GetParam();
	EXPECT_EQ(WorldDraw_IsPlaced(c.nCounter, c.k, c.nTriangles), c.bPlaced);
}

INSTANTIATE_TEST_SUITE_P(Table, WorldSortPlacing, ::testing::Values(
	// The last entry of 20 is always placed; the second only for counters 13 to 15 mod 16.
	PlacedCase{0, 19, 20, true}, PlacedCase{7, 19, 20, true}, PlacedCase{12, 1, 20, false},
	PlacedCase{13, 1, 20, true}, PlacedCase{15, 1, 20, true}, PlacedCase{16, 1, 20, false},
	PlacedCase{29, 1, 20, true}, PlacedCase{0, 1, 20, false},
	// In a long list the second entry is placed for 2 of the 16 counter values; entries with the
	// same k / 16 share the decision.
	PlacedCase{13, 1, 60000, false}, PlacedCase{14, 1, 60000, true}, PlacedCase{15, 1, 60000, true},
	PlacedCase{14, 15, 60000, true}, PlacedCase{14, 16, 60000, true}, PlacedCase{13, 16, 60000, true},
	PlacedCase{12, 16, 60000, false}));

// Sixteen counters in a row cover each remainder modulo 16 once, whatever the start. From 100 to
// 115 the hits are 110 and 111, with remainders 14 and 15.
TEST(WorldSortPlacing, ALongListPlacesItsSecondEntryInTwoOfSixteenFrames)
{
	int nPlaced = 0;
	for (uint32_t m = 100; m < 116; ++m)
		nPlaced += WorldDraw_IsPlaced(m, 1, 60000);
	EXPECT_EQ(nPlaced, 2);
}

// A sorted mesh of triangles whose centroids lie on the z axis at the given distances from the
// origin (the camera), each triangle's indices 3t, 3t + 1, 3t + 2.
struct SortedMesh
{
	// A negative index count means three per triangle. A given count may end inside a triangle or
	// cover fewer triangles than there are distances.
	explicit SortedMesh(const std::vector<float>& distances, int nIndexCount = -1, float fFade = 0.0f)
	{
		const int nTriangles = int(distances.size());
		mesh.nIndexCount = nIndexCount >= 0 ? nIndexCount : 3 * nTriangles;
		mesh.nFlags = k_nMeshFlagSorted;
		mesh.pnIndexCopy = new uint16_t[size_t(mesh.nIndexCount)];
		for (int i = 0; i < mesh.nIndexCount; ++i)
			mesh.pnIndexCopy[i] = uint16_t(i);
		// Zeroed because only z is filled in below; x and y must be 0 to keep the centroids on the
		// axis.
		mesh.pfTriangleCentroids = new float[size_t(nTriangles) * 3]();
		mesh.pfSortKeys = new float[size_t(nTriangles)]();
		mesh.pfLargestFade = new float[size_t(nTriangles)];
		mesh.pnTriangleOrder = new uint16_t[size_t(nTriangles)];
		mesh.pnSortedIndices = new uint16_t[size_t(mesh.nIndexCount)]();
		for (int t = 0; t < nTriangles; ++t)
		{
			mesh.pfTriangleCentroids[3 * t + 2] = distances[size_t(t)];
			mesh.pfLargestFade[t] = fFade;
			// The order starts as the mesh order, so rising distances begin as the exact reverse
			// of back to front.
			mesh.pnTriangleOrder[t] = uint16_t(t);
		}
	}
	~SortedMesh()
	{
		delete[] mesh.pnIndexCopy;
		delete[] mesh.pfTriangleCentroids;
		delete[] mesh.pfSortKeys;
		delete[] mesh.pfLargestFade;
		delete[] mesh.pnTriangleOrder;
		delete[] mesh.pnSortedIndices;
	}
	// The triangles in drawing order, by their first index.
	std::vector<int> Drawn(int nTriangles) const
	{
		// Dividing by 3 recovers the triangle number because triangle t owns the indices from 3t
		// to 3t + 2. The count passed must not exceed the triangles in pnSortedIndices.
		std::vector<int> drawn;
		for (int k = 0; k < nTriangles; ++k)
			drawn.push_back(mesh.pnSortedIndices[3 * k] / 3);
		return drawn;
	}
	World::Mesh mesh;
};

TEST(WorldSort, SevenIndicesMakeTwoTrianglesAndFiveMakeOneNeverResorted)
{
	// 7 / 3 is 2, so the third triangle, though the farthest, must stay out of the result.
	SortedMesh seven({10.0f, 20.0f, 30.0f}, 7);
	EXPECT_EQ(WorldDraw_SortTriangles(seven.mesh, VL::Vec3(), true, 15), 2);
	EXPECT_EQ(seven.Drawn(2), (std::vector<int>{1, 0})) << "the farther one first";

	SortedMesh five({10.0f, 20.0f}, 5);
	for (uint32_t m = 0; m < 16; ++m)
	{
		ASSERT_EQ(WorldDraw_SortTriangles(five.mesh, VL::Vec3(), true, m), 1);
		EXPECT_EQ(five.Drawn(1), (std::vector<int>{0}));
		EXPECT_EQ(five.mesh.pnTriangleOrder[0], 0);
	}
	SortedMesh two({10.0f}, 2);
	EXPECT_EQ(WorldDraw_SortTriangles(two.mesh, VL::Vec3(), true, 15), 0);
}

struct CullCase
{
	float fDistance;
	float fFade;
	bool bFull;
	int nDrawn;
};

class WorldSortCulling : public ::testing::TestWithParam<CullCase> {};

TEST_P(WorldSortCulling, DropsDistantTrianglesOnlyAtReducedQuality)
{
	const CullCase& c = GetParam();
	// The second triangle lies at 5 and shows whether only the distant one goes. With fade 2 the
	// limit is 62.5 + 10 = 72.5 and 70 stays; with fade -13 it is 62.5 - 65 = -2.5 and both go.
	SortedMesh mesh({c.fDistance, 5.0f}, -1, c.fFade);
	EXPECT_EQ(WorldDraw_SortTriangles(mesh.mesh, VL::Vec3(), c.bFull, 0), c.nDrawn);
}

INSTANTIATE_TEST_SUITE_P(Table, WorldSortCulling, ::testing::Values(
	// Fade distance 62.5 plus 5 per unit of the triangle's largest fade.
	CullCase{70.0f, 0.0f, false, 1}, CullCase{70.0f, 2.0f, false, 2}, CullCase{62.0f, 0.0f, false, 2},
	CullCase{70.0f, 0.0f, true, 2},
	// A fade that makes the distance negative drops even the near triangle.
	CullCase{70.0f, -13.0f, false, 0}));

TEST(WorldSort, AReversedMeshIsBackToFrontWithinFiveStillFramesWhateverTheCounter)
{
	std::vector<float> distances;
	for (int t = 0; t < 20; ++t)
		distances.push_back(float(t + 1));
	for (uint32_t nStart = 0; nStart < 16; ++nStart)
	{
		// A fresh mesh for each start, since the order reached in one run is kept in the mesh and
		// would give the next a head start.
		SortedMesh mesh(distances);
		std::vector<int> drawn;
		for (uint32_t nFrame = 0; nFrame < 5; ++nFrame)
		{
			ASSERT_EQ(WorldDraw_SortTriangles(mesh.mesh, VL::Vec3(), true, nStart + nFrame), 20);
			drawn = mesh.Drawn(20);
		}
		std::vector<int> expected;
		for (int t = 19; t >= 0; --t)
			expected.push_back(t);
		EXPECT_EQ(drawn, expected) << "counter from " << nStart;
	}
}

TEST(WorldSort, TwoTrianglesThatSwapDepthFollowWithinSevenFrames)
{
	for (uint32_t nStart = 0; nStart < 16; ++nStart)
	{
		SortedMesh mesh({10.0f, 20.0f});
		uint32_t m = nStart;
		// Eight frames settle the order with the camera at the origin before the swap is timed.
		for (int i = 0; i < 8; ++i)
			WorldDraw_SortTriangles(mesh.mesh, VL::Vec3(), true, m++);
		ASSERT_EQ(mesh.Drawn(2), (std::vector<int>{1, 0}));
		// The camera moves to the other side: triangle 0 is now the farther one.
		int nFrames = 0;
		// From z = 40 triangle 0 is 30 away and triangle 1 only 20. The limit of 16 ends the loop
		// if the order never turns.
		while (mesh.Drawn(2) != std::vector<int>{0, 1} && nFrames < 16)
		{
			WorldDraw_SortTriangles(mesh.mesh, VL::Vec3(0.0f, 0.0f, 40.0f), true, m++);
			++nFrames;
		}
		EXPECT_LE(nFrames, 7) << "counter from " << nStart;
	}
}

} // namespace
