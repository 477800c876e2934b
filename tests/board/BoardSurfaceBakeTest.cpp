#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "BoardTestSupport.h"
#include "board/BoardSurfaceBake.h"
#include "media/Texture.h"
#include "support/GLTest.h"

namespace
{

// A texture of the given texels (RGBA, rows from the bottom up), sampled as the board's maps are.
Texture* MakeTexture(int nWidth, int nHeight, std::vector<uint8_t> texels)
{
	Texture::Properties p;
	p.nMinFilter = GL_LINEAR;
	p.nMagFilter = GL_LINEAR;
	auto* pTexture = new Texture();
	pTexture->CreateTexture(p, GL_RGBA, nWidth, nHeight, texels.data());
	glBindTexture(GL_TEXTURE_2D, 0);
	return pTexture;
}

// Texels that differ from each other in every channel, so that a texel read from the wrong place
// or a channel mixed up shows.
std::vector<uint8_t> Varied(int nWidth, int nHeight, int nSeed)
{
	std::vector<uint8_t> texels(size_t(nWidth) * size_t(nHeight) * 4);
	uint32_t n = 2654435761u * uint32_t(nSeed + 1);
	for (uint8_t& c : texels)
	{
		n = n * 1664525u + 1013904223u;
		c = uint8_t(n >> 24);
	}
	return texels;
}

Rgba Texel(const std::vector<uint8_t>& texels, size_t i)
{
	return Rgba{texels[4 * i], texels[4 * i + 1], texels[4 * i + 2], texels[4 * i + 3]};
}

uint8_t Unorm(float f)
{
	return uint8_t(std::lround(std::clamp(f, 0.0f, 1.0f) * 255.0f));
}

// What the bake stands for, worked out per texel on the CPU: the albedo times the occlusion with
// the occlusion beside it; the unit normal at a length of 0.5 + half the specular amount, encoded
// as a normal map is, with the wear mask beside it.
void Expected(const Rgba& normal, const Rgba& albedo, const Rgba& surface, Rgba& shaded, Rgba& shape)
{
	const float fOcclusion = surface.b / 255.0f;
	shaded = Rgba{Unorm(albedo.r / 255.0f * fOcclusion), Unorm(albedo.g / 255.0f * fOcclusion),
		Unorm(albedo.b / 255.0f * fOcclusion), surface.b};
	const float x = normal.r / 255.0f * 2.0f - 1.0f;
	const float y = normal.g / 255.0f * 2.0f - 1.0f;
	const float z = normal.b / 255.0f * 2.0f - 1.0f;
	const float fLength = std::sqrt(x * x + y * y + z * z);
	const float fScale = (0.25f + 0.25f * surface.g / 255.0f) / fLength;
	shape = Rgba{Unorm(x * fScale + 0.5f), Unorm(y * fScale + 0.5f), Unorm(z * fScale + 0.5f), surface.r};
}

class SurfaceBake : public GLTest
{
protected:
	void SetUp() override
	{
		GLTest::SetUp();
		ASSERT_TRUE(bake.Initialise());
	}
	void TearDown() override
	{
		bake.Finalise();
		for (Texture* p : {pNormal, pDiffuse, pSurface})
			delete p;
		GLTest::TearDown();
	}

	BoardFolders folders;
	BoardSurfaceBake bake;
	Texture* pNormal = nullptr;
	Texture* pDiffuse = nullptr;
	Texture* pSurface = nullptr;
};

// Sources of one size bake texel for texel; a missing one reads as GL's nothing (0, 0, 0, 1).
struct BakeCase
{
	const char* szName;
	int nWidth;
	int nHeight;
	bool bNormalMissing;
	bool bDiffuseMissing;
};

class SurfaceBakeTexels : public SurfaceBake, public ::testing::WithParamInterface<BakeCase>
{
};

TEST_P(SurfaceBakeTexels, MatchTheCombinationOfTheSourcesTheyStandFor)
{
	const BakeCase& c = GetParam();
	const std::vector<uint8_t> normals = Varied(c.nWidth, c.nHeight, 1);
	const std::vector<uint8_t> albedos = Varied(c.nWidth, c.nHeight, 2);
	const std::vector<uint8_t> surfaces = Varied(c.nWidth, c.nHeight, 3);
	pNormal = MakeTexture(c.nWidth, c.nHeight, normals);
	pDiffuse = MakeTexture(c.nWidth, c.nHeight, albedos);
	pSurface = MakeTexture(c.nWidth, c.nHeight, surfaces);
	const uint32_t nHiddenNormal = pNormal->nId;
	const uint32_t nHiddenDiffuse = pDiffuse->nId;
	if (c.bNormalMissing)
		pNormal->nId = Texture::k_nNoTexture;
	if (c.bDiffuseMissing)
		pDiffuse->nId = Texture::k_nNoTexture;

	ASSERT_TRUE(bake.Update(1, pNormal, pDiffuse, pSurface, 0));
	const std::vector<Rgba> shaded = GLTest_ReadTexture(bake.ShadedMap(1), c.nWidth, c.nHeight);
	const std::vector<Rgba> shape = GLTest_ReadTexture(bake.ShapeMap(1), c.nWidth, c.nHeight);
	ASSERT_EQ(shaded.size(), size_t(c.nWidth) * size_t(c.nHeight));
	ASSERT_EQ(shape.size(), shaded.size());
	const Rgba nothing{0, 0, 0, 255};
	for (size_t i = 0; i < shaded.size(); ++i)
	{
		Rgba expectedShaded;
		Rgba expectedShape;
		Expected(c.bNormalMissing ? nothing : Texel(normals, i), c.bDiffuseMissing ? nothing : Texel(albedos, i),
			Texel(surfaces, i), expectedShaded, expectedShape);
		EXPECT_TRUE(PixelNear(shaded[i], expectedShaded, 1)) << "shaded texel " << i;
		EXPECT_TRUE(PixelNear(shape[i], expectedShape, 1)) << "shape texel " << i;
	}
	pNormal->nId = nHiddenNormal;
	pDiffuse->nId = nHiddenDiffuse;
}

INSTANTIATE_TEST_SUITE_P(Cases, SurfaceBakeTexels,
	::testing::Values(BakeCase{"square", 8, 8, false, false}, BakeCase{"wide", 16, 4, false, false},
		BakeCase{"no normal map", 4, 4, true, false}, BakeCase{"no albedo", 4, 4, false, true}),
	[](const ::testing::TestParamInfo<BakeCase>& info) {
		std::string s = info.param.szName;
		std::replace(s.begin(), s.end(), ' ', '_');
		return s;
	});

// A one-texel source beside larger ones is the same everywhere, as it reads when drawn; the bake
// takes the largest size so that no source loses a texel.
TEST_F(SurfaceBake, TakesTheLargestSourcesSize)
{
	const std::vector<uint8_t> albedos = Varied(8, 4, 5);
	const std::vector<uint8_t> flatNormal = {128, 255, 128, 255};
	const std::vector<uint8_t> flatSurface = {64, 192, 200, 255};
	pNormal = MakeTexture(1, 1, flatNormal);
	pDiffuse = MakeTexture(8, 4, albedos);
	pSurface = MakeTexture(1, 1, flatSurface);
	ASSERT_TRUE(bake.Update(0, pNormal, pDiffuse, pSurface, 0));
	const std::vector<Rgba> shaded = GLTest_ReadTexture(bake.ShadedMap(0), 8, 4);
	const std::vector<Rgba> shape = GLTest_ReadTexture(bake.ShapeMap(0), 8, 4);
	ASSERT_EQ(shaded.size(), size_t(32));
	for (size_t i = 0; i < shaded.size(); ++i)
	{
		Rgba expectedShaded;
		Rgba expectedShape;
		Expected(Texel(flatNormal, 0), Texel(albedos, i), Texel(flatSurface, 0), expectedShaded, expectedShape);
		EXPECT_TRUE(PixelNear(shaded[i], expectedShaded, 1)) << "shaded texel " << i;
		EXPECT_TRUE(PixelNear(shape[i], expectedShape, 1)) << "shape texel " << i;
	}
}

// Baked again exactly when something it was made from changed: a texture replaced, hidden or
// shown, or the owner's revision moved on; the GL state a frame relies on is left as it was.
TEST_F(SurfaceBake, BakesAgainOnlyWhenASourceChanges)
{
	pNormal = MakeTexture(1, 1, {128, 128, 255, 255});
	pDiffuse = MakeTexture(2, 2, Varied(2, 2, 7));
	pSurface = MakeTexture(1, 1, {0, 0, 255, 255});
	glEnable(GL_DEPTH_TEST);
	glEnable(GL_CULL_FACE);
	GLint pnViewport[4] = {};
	glGetIntegerv(GL_VIEWPORT, pnViewport);

	ASSERT_TRUE(bake.Update(2, pNormal, pDiffuse, pSurface, 5));
	EXPECT_EQ(bake.nBakes, 1);
	EXPECT_TRUE(bake.Update(2, pNormal, pDiffuse, pSurface, 5));
	EXPECT_EQ(bake.nBakes, 1) << "nothing changed";
	EXPECT_TRUE(bake.Update(2, pNormal, pDiffuse, pSurface, 6));
	EXPECT_EQ(bake.nBakes, 2) << "the revision moved on";
	const uint32_t nId = pDiffuse->nId;
	pDiffuse->nId = Texture::k_nNoTexture;
	EXPECT_TRUE(bake.Update(2, pNormal, pDiffuse, pSurface, 6));
	EXPECT_EQ(bake.nBakes, 3) << "the albedo hidden";
	EXPECT_EQ(GLTest_ReadTexture(bake.ShadedMap(2), 2, 2)[0], (Rgba{0, 0, 0, 255}));
	pDiffuse->nId = nId;
	EXPECT_TRUE(bake.Update(2, pNormal, pDiffuse, pSurface, 6));
	EXPECT_EQ(bake.nBakes, 4) << "the albedo shown again";
	Texture* pOther = MakeTexture(4, 4, Varied(4, 4, 8));
	EXPECT_TRUE(bake.Update(2, pNormal, pOther, pSurface, 6));
	EXPECT_EQ(bake.nBakes, 5) << "the albedo replaced";
	EXPECT_TRUE(bake.Update(0, pNormal, pOther, pSurface, 6));
	EXPECT_EQ(bake.nBakes, 6) << "another part";
	delete pOther;

	GLint n = -1;
	glGetIntegerv(GL_FRAMEBUFFER_BINDING, &n);
	EXPECT_EQ(GLuint(n), target.nFramebuffer);
	GLint pnAfter[4] = {};
	glGetIntegerv(GL_VIEWPORT, pnAfter);
	EXPECT_TRUE(std::equal(pnViewport, pnViewport + 4, pnAfter));
	EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
	EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
	EXPECT_FALSE(glIsEnabled(GL_BLEND));
	glGetIntegerv(GL_CURRENT_PROGRAM, &n);
	EXPECT_EQ(n, 0);
	glGetIntegerv(GL_ACTIVE_TEXTURE, &n);
	EXPECT_EQ(n, GL_TEXTURE0);
	EXPECT_FALSE(bake.Update(BoardSurfaceBake::k_nParts, pNormal, pDiffuse, pSurface, 6)) << "no such part";
}

// Without its program a bake never succeeds, and its owner draws the parts from their own maps.
TEST_F(SurfaceBake, IsNeverReadyUninitialised)
{
	BoardSurfaceBake empty;
	pNormal = MakeTexture(1, 1, {128, 128, 255, 255});
	EXPECT_FALSE(empty.Update(0, pNormal, pNormal, pNormal, 0));
	EXPECT_EQ(empty.ShapeMap(0), 0u);
}

}
