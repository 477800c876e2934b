/*
 * Checks how a Skateboard takes pictures for its deck and grip and how it goes back to its own.
 * The projection cases need no board: they pass a picture size to a static function and compare
 * nine matrix elements. The other tests share a fixture that builds one board per test, hands it
 * branded files or pixels in memory, and reads the outcome from the board's state: the deck image
 * in use, the validity flag, and the GL names and widths of its textures.
 */
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <string>
#include <vector>

#include "BoardTestSupport.h"
#include "board/Skateboard.h"
#include "media/Image.h"
#include "media/Texture.h"
#include "support/GLTest.h"

namespace
{

constexpr float K = 0.18691589f;

struct ProjectionCase
{
	bool bDeck;
	int nWidth;
	int nHeight;
	float pfExpected[9];
};

class Projections : public ::testing::TestWithParam<ProjectionCase>
{
};

TEST_P(Projections, FollowThePicturesShape)
{
	const ProjectionCase& c = GetParam();
	float pf[9] = {};
	if (c.bDeck)
		Skateboard::DeckProjection(c.nWidth, c.nHeight, pf);
	else
		Skateboard::GripProjection(c.nWidth, c.nHeight, pf);
	for (int i = 0; i < 9; ++i)
		EXPECT_NEAR(pf[i], c.pfExpected[i], 1e-7f) << i;
}

// A wide or square deck picture fills elements 1 and 3, a tall one 0 and 4. One scale is K, the
// other K times the shorter side over the longer: 200 x 100 gives K x 100 / 200 = K / 2, while 64
// x 64 keeps K for both. The tall grip case has the deck's signs reversed.
INSTANTIATE_TEST_SUITE_P(Cases, Projections,
	::testing::Values(ProjectionCase{true, 200, 100, {0, -K, 0, -K / 2, 0, 0, 0.5f, 0.5f, 0}},
		ProjectionCase{true, 100, 200, {K, 0, 0, 0, -K / 2, 0, 0.5f, 0.5f, 0}},
		ProjectionCase{true, 64, 64, {0, -K, 0, -K, 0, 0, 0.5f, 0.5f, 0}},
		ProjectionCase{false, 200, 100, {0, -K, 0, -K / 2, 0, 0, 0.5f, -0.5f, 0}},
		ProjectionCase{false, 100, 200, {-K, 0, 0, 0, K / 2, 0, 0.5f, -0.5f, 0}}));

// A flat picture of one colour.
struct Picture
{
	// The image points into this object's own vector, so a copied Picture would still point at the
	// source's pixels. 200 x 100 at 32 bits makes 80000 bytes; a width of 0 makes none.
	Picture(int w, int h, int nBits)
	{
		image.nWidth = w;
		image.nHeight = h;
		image.nBitsPerPixel = nBits;
		pixels.assign(static_cast<size_t>(w * h * nBits / 8), 200);
		image.pPixels = pixels.data();
	}
	Image image;
	std::vector<unsigned char> pixels;
};

class BoardPictures : public GLTest
{
protected:
	void SetUp() override
	{
		GLTest::SetUp();
		// Taken before the board exists, so that TearDown can tell whether deleting the board gave
		// back the textures made since.
		nTexturesAtStart = Texture::s_nTextureCount;
		pBoard = new Skateboard(nullptr, 4);
	}
	void TearDown() override
	{
		delete pBoard;
		pBoard = nullptr;
		EXPECT_EQ(Texture::s_nTextureCount, nTexturesAtStart);
		GLTest::TearDown();
	}

	// A branded deck: our own deck picture as a packed file in the documents folder.
	void WriteBrandedDeck(const char* szName, bool bDamaged)
	{
		std::string sFile = folders.temp.PackedFile(szName, BoardFolders::ReadRes("DeckOutDiffuse.pvr"));
		// XOR with a nonzero value changes the last byte whatever it was, and the file keeps its
		// length.
		if (bDamaged)
			sFile[sFile.size() - 1] = static_cast<char>(sFile[sFile.size() - 1] ^ 0x5A);
		ASSERT_TRUE(TempFolders::WriteFile(folders.DocumentPath(szName), sFile));
	}

	BoardFolders folders;
	Skateboard* pBoard = nullptr;
	int nTexturesAtStart = 0;
};

TEST_F(BoardPictures, TheDeckGoesOwnBrandedCustomAndBack)
{
	WriteBrandedDeck("brand.pvr", false);
	pBoard->SetBrandedDeckImage("brand.pvr");
	EXPECT_EQ(pBoard->eDeckImage, 1);
	EXPECT_TRUE(pBoard->bTexturesValid);
	EXPECT_NE(pBoard->pDeckOutDiffuse->nId, Texture::k_nNoTexture);
	EXPECT_NE(pBoard->pGripOutDiffuse->nId, Texture::k_nNoTexture);

	Picture picture(200, 100, 32);
	EXPECT_TRUE(pBoard->ReplaceDeckImage(&picture.image));
	EXPECT_EQ(pBoard->eDeckImage, 2);
	EXPECT_EQ(pBoard->pCustomDeckImage->nWidth, 200);
	EXPECT_NEAR(pBoard->m33DeckProjection[3], -K / 2, 1e-7f);
	EXPECT_EQ(picture.pixels[0], 200) << "the caller's picture is left as it was";

	pBoard->SetDefaultDeck();
	EXPECT_EQ(pBoard->eDeckImage, 0);
	EXPECT_TRUE(pBoard->bTexturesValid);
	EXPECT_NE(pBoard->pDeckOutDiffuse->nId, Texture::k_nNoTexture);
	EXPECT_EQ(pBoard->pCustomDeckImage->nWidth, 2) << "the blank picture";
}

TEST_F(BoardPictures, TheOwnDeckStaysWithoutATest)
{
	// A failed result that the texture test would overturn shows that it did not run again.
	pBoard->bTexturesValid = false;
	Texture* pDeck = pBoard->pDeckOutDiffuse;
	pBoard->SetDefaultDeck();
	EXPECT_EQ(pBoard->pDeckOutDiffuse, pDeck);
	EXPECT_FALSE(pBoard->bTexturesValid);
}

TEST_F(BoardPictures, ADamagedBrandedDeckNeverShowsWithValidTextures)
{
	WriteBrandedDeck("brand.pvr", true);
	pBoard->SetBrandedDeckImage("brand.pvr");
	// Two outcomes pass: the loader accepts the file and the texture test then hides the textures,
	// or the loader refuses it and the board's own deck stays in use.
	if (pBoard->eDeckImage == 1)
	{
		EXPECT_FALSE(pBoard->bTexturesValid);
		EXPECT_EQ(pBoard->pGripOutDiffuse->nId, Texture::k_nNoTexture);
		EXPECT_EQ(pBoard->pWheelOutDiffuse->nId, Texture::k_nNoTexture);
	}
	else
	{
		EXPECT_EQ(pBoard->eDeckImage, 0) << "refused by the packed loader";
	}
	// The board's own deck brings every texture back.
	pBoard->SetDefaultDeck();
	EXPECT_TRUE(pBoard->bTexturesValid);
	EXPECT_NE(pBoard->pGripOutDiffuse->nId, Texture::k_nNoTexture);
}

TEST_F(BoardPictures, AMissingBrandedDeckChangesNothing)
{
	pBoard->SetBrandedDeckImage("nowhere.pvr");
	pBoard->SetBrandedDeckImage(nullptr);
	EXPECT_EQ(pBoard->eDeckImage, 0);
	EXPECT_TRUE(pBoard->bTexturesValid);
}

struct GripCase
{
	int nWidth;
	int nHeight;
	int nBits;
	bool bShown;
};

class GripPictures : public BoardPictures, public ::testing::WithParamInterface<GripCase>
{
};

TEST_P(GripPictures, AGripPictureShowsOrTheGripStaysItsOwn)
{
	const GripCase& c = GetParam();
	Picture picture(c.nWidth, c.nHeight, c.nBits);
	// The 16-bit picture and the one of width 0 must be refused without leaving a trace: the grip
	// is still the default one and the custom slot still holds the blank picture.
	EXPECT_EQ(pBoard->ReplaceGripImage(&picture.image), c.bShown);
	EXPECT_EQ(pBoard->bDefaultGrip, !c.bShown);
	EXPECT_EQ(pBoard->eDeckImage, 0);
	if (c.bShown)
	{
		EXPECT_EQ(pBoard->pCustomGripImage->nWidth, c.nWidth);
		EXPECT_NEAR(pBoard->m33GripProjection[7], -0.5f, 1e-7f);
		pBoard->SetDefaultGrip();
		EXPECT_TRUE(pBoard->bDefaultGrip);
	}
	EXPECT_EQ(pBoard->pCustomGripImage->nWidth, 2) << "the blank picture";
}

INSTANTIATE_TEST_SUITE_P(Cases, GripPictures,
	::testing::Values(GripCase{8, 4, 24, true}, GripCase{4, 8, 32, true}, GripCase{4, 4, 16, false},
		GripCase{0, 4, 32, false}));

} // namespace
