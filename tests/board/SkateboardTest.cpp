#include "board/Skateboard.h"

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "BoardTestSupport.h"
#include "board/BoardMeshFiles.h"
#include "media/FrameBufferObject.h"
#include "media/Texture.h"
#include "media/VertexBuffer.h"
#include "support/GLTest.h"

namespace
{

const char* const k_pszShippedTextures[12] = {"DeckNormalMapDefault.pvr", "DeckOutDiffuse.pvr",
	"DeckWearSpecAoMapDefault.pvr", "GripNormalMapDefault.pvr", "GripOutDiffuse.pvr", "GripWearSpecAoMapDefault.pvr",
	"TrucksNormalMapDefault.pvr", "TrucksOutDiffuse.pvr", "TrucksWearSpecAoMapDefault.pvr", "WheelNormalMapDefault.pvr",
	"WheelOutDiffuse.pvr", "WheelWearSpecAoMapDefault.pvr"};

Texture* SurfaceTexture(Skateboard& board, int i)
{
	Texture* const pTextures[12] = {board.pDeckNormalMap, board.pDeckOutDiffuse, board.pDeckWearSpecAoMap,
		board.pGripNormalMap, board.pGripOutDiffuse, board.pGripWearSpecAoMap, board.pTrucksNormalMap,
		board.pTrucksOutDiffuse, board.pTrucksWearSpecAoMap, board.pWheelNormalMap, board.pWheelOutDiffuse,
		board.pWheelWearSpecAoMap};
	return pTextures[i];
}

// Boards are built with the build's resources as the bundle and a private documents folder.
class SkateboardTest : public GLTest
{
protected:
	void SetUp() override
	{
		GLTest::SetUp();
		nTexturesAtStart = Texture::s_nTextureCount;
	}

	// Copies test-board fixture files into the documents folder (all 16 unless told otherwise).
	void InstallTestBoard(const std::vector<std::string>& skipped = {})
	{
		for (const auto& entry : std::filesystem::directory_iterator(BoardFolders::TestBoardPath("")))
		{
			const std::string sName = entry.path().filename().string();
			bool bSkip = false;
			for (const std::string& s : skipped)
				bSkip = bSkip || sName == s;
			if (bSkip)
				continue;
			ASSERT_TRUE(TempFolders::WriteFile(folders.DocumentPath(sName), TempFolders::ReadFile(entry.path().string())));
		}
	}

	// Nothing but the custom pictures, shaders and wear map.
	static void ExpectOnlyTheFrame(Skateboard& board)
	{
		EXPECT_FALSE(board.IsComplete());
		EXPECT_EQ(board.pVertexBuffer, nullptr);
		for (int i = 0; i < 12; ++i)
			EXPECT_EQ(SurfaceTexture(board, i), nullptr) << i;
		EXPECT_EQ(board.pShadowTexture, nullptr);
		EXPECT_EQ(board.pDeckIndices, nullptr);
		EXPECT_EQ(board.pGripIndices, nullptr);
		EXPECT_EQ(board.pTrucksIndices, nullptr);
		EXPECT_EQ(board.pTrucksIndices2, nullptr);
		EXPECT_EQ(board.pWheelIndices, nullptr);
		EXPECT_EQ(board.pfVertexPositions, nullptr);
		EXPECT_NE(board.pCustomDeckImage, nullptr);
		EXPECT_NE(board.pCustomGripImage, nullptr);
		EXPECT_NE(board.pShaderSkateboard, nullptr);
		for (FrameBufferObject* pTarget : board.pWearMap)
			EXPECT_NE(pTarget, nullptr);
	}

	BoardFolders folders;
	int nTexturesAtStart = 0;
};

TEST_F(SkateboardTest, ShippedBoardIsCompleteAndValid)
{
	{
		Skateboard board(nullptr, 4);
		EXPECT_TRUE(board.IsComplete());
		EXPECT_TRUE(board.bTexturesValid);
		EXPECT_EQ(board.szName[0], '\0');
		EXPECT_STREQ(board.szCollisionFile, "collision.bin");
		EXPECT_STREQ(board.szTextureFile[1], "DeckOutDiffuse.pvr");
		EXPECT_STREQ(board.szPlainDeckNormalMap, "DeckNormalMapDefault.pvr");
		EXPECT_STREQ(board.szPlainDeckDiffuse, "DeckOutDiffusePlain.pvr");
		for (int i = 0; i < 12; ++i)
			EXPECT_NE(SurfaceTexture(board, i)->nId, Texture::k_nNoTexture) << i;
		EXPECT_NE(board.pShadowTexture->nId, Texture::k_nNoTexture);
		EXPECT_EQ(board.pShadowTexture->nWidth, 128);
		EXPECT_EQ(board.pCustomDeckImage->nWidth, 2);
		EXPECT_NEAR(board.deckBounds.v3HalfExtent.z, 1.85f, 1e-5f);
		EXPECT_NEAR(s_v3SkateboardWearExtents.z, 4.1f, 1e-5f);
		EXPECT_NEAR(s_pfSkateboardWearScale[1], 0.25f / 4.1f, 1e-6f);
		EXPECT_EQ(board.nLightLevel, 3);
		EXPECT_EQ(board.eDeckImage, 0);
		EXPECT_TRUE(board.bDefaultGrip);
		EXPECT_EQ(board.previousFrame.m33Rotation, VL::k_m33Identity);

		BoardGeometry geometry;
		ASSERT_TRUE(BoardMeshFiles_Load("deck.bin", "truck.bin", "wheel.bin", geometry));
		EXPECT_EQ(board.nDeckIndexCount, static_cast<int>(geometry.deckStrip.size()));
		EXPECT_EQ(board.nWheelIndexCount, static_cast<int>(geometry.wheelStrip.size()));
		EXPECT_EQ(board.pTrucksIndices2[0], geometry.trucksStrip2[0]);
		EXPECT_EQ(board.pVertexBuffer->nMaxVertices, geometry.GetVertexCount());
		EXPECT_EQ(board.pfVertexPositions[3 * 5 + 2], geometry.positions[3 * 5 + 2]);
	}
	EXPECT_EQ(Texture::s_nTextureCount, nTexturesAtStart);
}

TEST_F(SkateboardTest, WearTargetsAreClearedAndTheViewportRestored)
{
	glViewport(1, 2, 30, 40);
	Skateboard board(nullptr, 4);
	GLint pnViewport[4] = {};
	glGetIntegerv(GL_VIEWPORT, pnViewport);
	EXPECT_EQ(pnViewport[0], 1);
	EXPECT_EQ(pnViewport[1], 2);
	EXPECT_EQ(pnViewport[2], 30);
	EXPECT_EQ(pnViewport[3], 40);

	const int pnSizes[5][2] = {{16, 64}, {8, 32}, {4, 16}, {2, 8}, {2, 4}};
	for (int i = 0; i < 5; ++i)
	{
		FrameBufferObject* pTarget = board.pWearMap[i];
		ASSERT_NE(pTarget, nullptr);
		EXPECT_EQ(pTarget->nWidth, pnSizes[i][0]);
		EXPECT_EQ(pTarget->nHeight, pnSizes[i][1]);
		const std::vector<Rgba> pixels = GLTest_ReadTexture(pTarget->nTexture, pTarget->nWidth, pTarget->nHeight);
		ASSERT_EQ(pixels.size(), static_cast<size_t>(pnSizes[i][0] * pnSizes[i][1]));
		EXPECT_EQ(pixels.front(), (Rgba{0, 0, 0, 255})) << "level " << i;
		EXPECT_EQ(pixels.back(), (Rgba{0, 0, 0, 255})) << "level " << i;
	}
	for (GLuint nBuffer : board.pnWearReduceQuadId)
	{
		ASSERT_TRUE(glIsBuffer(nBuffer));
		glBindBuffer(GL_ARRAY_BUFFER, nBuffer);
		GLint nSize = 0;
		glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &nSize);
		EXPECT_EQ(nSize, 64);
	}
	for (GLuint nBuffer : board.pnWearStreamBufferId)
	{
		glBindBuffer(GL_ARRAY_BUFFER, nBuffer);
		GLint nSize = 0;
		glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &nSize);
		EXPECT_EQ(nSize, 3072);
	}
	glBindBuffer(GL_ARRAY_BUFFER, 0);
	float pfQuad[16];
	Skateboard::WearReduceQuad(8, 32, pfQuad);
	EXPECT_FLOAT_EQ(pfQuad[0], 0.0f);
	EXPECT_FLOAT_EQ(pfQuad[1], 32.0f);
	EXPECT_FLOAT_EQ(pfQuad[2], 0.0625f);
	EXPECT_FLOAT_EQ(pfQuad[3], 0.015625f);
	EXPECT_FLOAT_EQ(pfQuad[12], 8.0f);
	EXPECT_FLOAT_EQ(pfQuad[15], 1.0f - 0.015625f);
	EXPECT_NE(board.pWearMaskShader, nullptr);
	EXPECT_NE(board.pWearReduceShader, nullptr);
	EXPECT_FALSE(board.bBottomWear);
	EXPECT_FALSE(board.bTopWear);
}

// Each record's locations, which must all be found, and its samplers' units.
void ExpectSkateboardRecord(const ShaderSkateboard* p)
{
	ASSERT_NE(p, nullptr);
	for (GLint n : {p->nLightDirLocation, p->nEyePositionLocation, p->nModelLocation, p->nNormalTransformLocation,
			 p->nBrightnessLocation, p->nWearColourLocation, p->nWearOffsetLocation, p->nWearScaleLocation,
			 p->nColourLocation})
		EXPECT_NE(n, -1);
}

void ExpectSamplers(const Shader* p, std::initializer_list<int> samplers)
{
	for (int k : samplers)
	{
		const std::string sName = "tex" + std::to_string(k);
		const GLint nLocation = glGetUniformLocation(p->nProgram, sName.c_str());
		ASSERT_NE(nLocation, -1) << sName;
		GLint nUnit = -1;
		glGetUniformiv(p->nProgram, nLocation, &nUnit);
		EXPECT_EQ(nUnit, k - 1) << sName;
	}
}

class ShaderSets : public SkateboardTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(ShaderSets, OneSetIsBuiltAndEveryUniformFound)
{
	const int nClass = GetParam();
	Skateboard board(nullptr, nClass);
	const bool bFast = nClass < 3;
	EXPECT_EQ(board.pShaderSkateboardFull == nullptr, bFast);
	EXPECT_EQ(board.pShaderWheelFull == nullptr, bFast);
	EXPECT_EQ(board.pShaderSkateboardCustomFull == nullptr, bFast);
	EXPECT_EQ(board.pShaderSkateboardFast == nullptr, !bFast);
	EXPECT_EQ(board.pShaderWheelFast == nullptr, !bFast);
	EXPECT_EQ(board.pShaderSkateboardCustomFast == nullptr, !bFast);
	EXPECT_EQ(board.pShaderSkateboard, bFast ? board.pShaderSkateboardFast : board.pShaderSkateboardFull);
	EXPECT_EQ(board.pShaderWheel, bFast ? board.pShaderWheelFast : board.pShaderWheelFull);
	EXPECT_EQ(board.pShaderSkateboardCustom, bFast ? board.pShaderSkateboardCustomFast : board.pShaderSkateboardCustomFull);

	ExpectSkateboardRecord(board.pShaderSkateboard);
	ExpectSamplers(board.pShaderSkateboard, {1, 2, 3, 4, 7});
	const ShaderWheel* pWheel = board.pShaderWheel;
	for (GLint n : {pWheel->nLightDirLocation, pWheel->nEyePositionLocation, pWheel->nModelLocation,
			 pWheel->nNormalTransformLocation, pWheel->nBrightnessLocation, pWheel->nWheelColourLocation,
			 pWheel->nWearColourLocation, pWheel->nWearAmountLocation, pWheel->nColourLocation})
		EXPECT_NE(n, -1);
	ExpectSamplers(pWheel, {1, 2, 3, 7});
	const ShaderSkateboardCustom* pCustom = board.pShaderSkateboardCustom;
	for (GLint n : {pCustom->nLightDirLocation, pCustom->nEyePositionLocation, pCustom->nModelLocation,
			 pCustom->nNormalTransformLocation, pCustom->nBrightnessLocation, pCustom->nProjectionDeckLocation,
			 pCustom->nProjectionGripLocation, pCustom->nWearColourLocation, pCustom->nWearOffsetLocation,
			 pCustom->nWearScaleLocation, pCustom->nModeLocation, pCustom->nColourLocation})
		EXPECT_NE(n, -1);
	ExpectSamplers(pCustom, {1, 2, 3, 4, 5, 7});
	const ShaderShadow* pShadow = board.pShadowShader;
	ASSERT_NE(pShadow, nullptr);
	for (GLint n : {pShadow->nZOffsetLocation, pShadow->nZClampLocation, pShadow->nMinZOffsetLocation,
			 pShadow->nColourLocation, pShadow->nModelViewProjectionLocation})
		EXPECT_NE(n, -1);
	EXPECT_FALSE(board.pShaderSkateboard->bInUse);
	GLint nProgram = -1;
	glGetIntegerv(GL_CURRENT_PROGRAM, &nProgram);
	EXPECT_EQ(nProgram, 0);
}

INSTANTIATE_TEST_SUITE_P(PerformanceClasses, ShaderSets, ::testing::Values(2, 3, 4));

// Damaged shipped files in the documents folder: nothing but the frame of the board is made.
struct DamagedBoardCase
{
	const char* szName;
	const char* szFile;
	size_t nOffset;
	char cByte;
};

class DamagedBoard : public SkateboardTest, public ::testing::WithParamInterface<DamagedBoardCase>
{
};

TEST_P(DamagedBoard, LoadsNothingButTheFrame)
{
	const DamagedBoardCase& c = GetParam();
	std::string bytes = BoardFolders::ReadRes(c.szFile);
	bytes[c.nOffset] = c.cByte;
	ASSERT_TRUE(TempFolders::WriteFile(folders.DocumentPath(c.szFile), bytes));
	{
		Skateboard board(nullptr, 4);
		ExpectOnlyTheFrame(board);
	}
	EXPECT_EQ(Texture::s_nTextureCount, nTexturesAtStart);
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedBoard,
	::testing::Values(DamagedBoardCase{"WrongTrucksMagic", "truck.bin", 2, 'X'},
		DamagedBoardCase{"WheelsVersion2", "wheel.bin", 4, '\x02'}),
	[](const ::testing::TestParamInfo<DamagedBoardCase>& info) { return std::string(info.param.szName); });

TEST_F(SkateboardTest, DocumentsDeckReplacesOnlyTheDeck)
{
	BoardDeckFile deck;
	ASSERT_TRUE(BoardMeshFiles_ReadDeck(BoardFolders::ResPath("deck.bin").c_str(), deck));
	deck.bounds.v3HalfExtent.x = 3.0f;
	ASSERT_TRUE(BoardMeshFiles_WriteDeck(folders.DocumentPath("deck.bin").c_str(), deck));
	Skateboard board("", 4);
	EXPECT_TRUE(board.IsComplete());
	EXPECT_NEAR(board.deckBounds.v3HalfExtent.x, 1.2f, 1e-5f);
	EXPECT_NEAR(board.pfWheelRadius[0], 0.27f, 1e-6f);
	EXPECT_TRUE(board.bTexturesValid);
}

TEST_F(SkateboardTest, TestBoardLoadsFromTheDocumentsFolder)
{
	InstallTestBoard();
	Skateboard board("testboard", 4);
	EXPECT_TRUE(board.IsComplete());
	EXPECT_STREQ(board.szName, "testboard");
	EXPECT_STREQ(board.szCollisionFile, "testboard_collision.bin");
	EXPECT_STREQ(board.szTextureFile[0], "testboard_DeckNormalMap.pvr");
	EXPECT_STREQ(board.szTextureFile[1], "testboard_DeckOutDiffuse.pvr");
	EXPECT_STREQ(board.szTextureFile[11], "testboard_WheelWearSpecAoMap.pvr");
	// Named boards keep their own textures: no shipped digest describes them.
	EXPECT_TRUE(board.bTexturesValid);
	// What the documents folder lacks comes from the bundle.
	EXPECT_NE(board.pShadowTexture->nId, Texture::k_nNoTexture);
	for (int i = 0; i < 12; ++i)
	{
		EXPECT_NE(SurfaceTexture(board, i)->nId, Texture::k_nNoTexture) << i;
		EXPECT_EQ(SurfaceTexture(board, i)->nWidth, 32) << i;
	}
}

TEST_F(SkateboardTest, TestBoardWithoutItsDeckDiffuseShowsTheBlankPicture)
{
	InstallTestBoard({"testboard_DeckOutDiffuse.pvr"});
	Skateboard board("testboard", 4);
	EXPECT_STREQ(board.szTextureFile[1], "blankImage.png");
	EXPECT_TRUE(board.IsComplete());
	EXPECT_EQ(board.pDeckOutDiffuse->nWidth, 2);
}

struct MissingPartCase
{
	const char* szName;
	const char* szMissing;
};

class IncompleteTestBoard : public SkateboardTest, public ::testing::WithParamInterface<MissingPartCase>
{
};

TEST_P(IncompleteTestBoard, LoadsNothingButTheFrame)
{
	InstallTestBoard({GetParam().szMissing});
	Skateboard board("testboard", 4);
	ExpectOnlyTheFrame(board);
}

INSTANTIATE_TEST_SUITE_P(Cases, IncompleteTestBoard,
	::testing::Values(MissingPartCase{"NoDeck", "testboard_deck.bin"}, MissingPartCase{"NoTrucks", "testboard_trucks.bin"},
		MissingPartCase{"NoWheels", "testboard_wheels.bin"}),
	[](const ::testing::TestParamInfo<MissingPartCase>& info) { return std::string(info.param.szName); });

struct NameCase
{
	const char* szName;
	bool bValid;
	bool bBuiltIn;
};

class BoardNames : public SkateboardTest, public ::testing::WithParamInterface<NameCase>
{
};

TEST_P(BoardNames, OnlyShortPlainNamesNameABoard)
{
	const NameCase& c = GetParam();
	EXPECT_EQ(Skateboard_IsValidName(c.szName), c.bValid);
	Skateboard board(c.szName, 4);
	// The built-in board for short names; nothing at all for names that cannot be a board's.
	EXPECT_EQ(board.IsComplete(), c.bBuiltIn);
	if (!c.bValid || c.bBuiltIn)
	{
		EXPECT_EQ(board.szName[0], '\0');
	}
}

INSTANTIATE_TEST_SUITE_P(Cases, BoardNames,
	::testing::Values(NameCase{nullptr, true, true}, NameCase{"", true, true}, NameCase{"x", true, true},
		NameCase{"ab", true, false}, NameCase{"board-2_B", true, false}, NameCase{"a2345678901234567890", true, false},
		NameCase{"a23456789012345678901", false, false}, NameCase{"../deck", false, false},
		NameCase{"my board", false, false}, NameCase{"%s%s%n", false, false}));

class TextureDigest : public SkateboardTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(TextureDigest, OneChangedByteHidesAllTwelve)
{
	const int nSlot = GetParam();
	const char* szFile = k_pszShippedTextures[nSlot];
	std::string bytes = BoardFolders::ReadRes(szFile);
	ASSERT_GT(bytes.size(), 300u);
	// A byte of the picture, past the header: the file still loads.
	bytes[200] = static_cast<char>(bytes[200] ^ 0x5A);
	ASSERT_TRUE(TempFolders::WriteFile(folders.DocumentPath(szFile), bytes));
	{
		Skateboard board(nullptr, 4);
		EXPECT_TRUE(board.IsComplete());
		EXPECT_FALSE(board.bTexturesValid);
		for (int i = 0; i < 12; ++i)
			EXPECT_EQ(SurfaceTexture(board, i)->nId, Texture::k_nNoTexture) << i;
		// Hidden, not deleted: the twelve GL textures are still alive.
		EXPECT_EQ(Texture::s_nTextureCount, nTexturesAtStart + 15);
	}
	EXPECT_EQ(Texture::s_nTextureCount, nTexturesAtStart);
}

INSTANTIATE_TEST_SUITE_P(Slots, TextureDigest, ::testing::Values(0, 4, 11));

TEST_F(SkateboardTest, ACustomDeckKeepsTheTexturesThroughAFailedDigest)
{
	Skateboard board(nullptr, 4);
	ASSERT_TRUE(board.bTexturesValid);
	std::string bytes = BoardFolders::ReadRes(k_pszShippedTextures[2]);
	bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 1);
	ASSERT_TRUE(TempFolders::WriteFile(folders.DocumentPath(k_pszShippedTextures[2]), bytes));
	board.eDeckImage = 2;
	board.UpdateDefaultBoardIsValid();
	EXPECT_FALSE(board.bTexturesValid);
	for (int i = 0; i < 12; ++i)
		EXPECT_NE(SurfaceTexture(board, i)->nId, Texture::k_nNoTexture) << i;
}

// Wear strokes, with the shipped board's extents (half width 1.05, half length 4.1).
struct WearCase
{
	const char* szName;
	float fX0, fZ0, fX1, fZ1;
	bool bBottom;
	int nAttributes;
	int nIntensity;
	int nX0, nY0, nX1, nY1;
	uint32_t nExpectedIntensity;
};

class AddWear : public SkateboardTest, public ::testing::WithParamInterface<WearCase>
{
};

TEST_P(AddWear, QueuesTheStrokeInCells)
{
	const WearCase& c = GetParam();
	Skateboard board(nullptr, 4);
	board.AddWear(c.fX0, c.fZ0, c.fX1, c.fZ1, c.bBottom, c.nAttributes, c.nIntensity);
	const WearStroke* p = board.pWearStrokeHead;
	ASSERT_NE(p, nullptr);
	EXPECT_EQ(board.pWearStrokeTail, p);
	EXPECT_EQ(p->nX0, c.nX0);
	EXPECT_EQ(p->nY0, c.nY0);
	EXPECT_EQ(p->nX1, c.nX1);
	EXPECT_EQ(p->nY1, c.nY1);
	EXPECT_EQ(p->nIntensity, c.nExpectedIntensity);
	EXPECT_EQ(p->bBottom, c.bBottom ? 1 : 0);
	EXPECT_EQ(board.bBottomWear, c.bBottom);
	EXPECT_EQ(board.bTopWear, !c.bBottom);
}

// Cells: x = (x / 2.1 + 0.5) x 16, y = (z / 8.2 + 0.5) x 32, truncated toward zero.
INSTANTIATE_TEST_SUITE_P(Cases, AddWear,
	::testing::Values(
		WearCase{"Centre", 0.0f, 0.0f, 0.3f, 1.0f, true, 0, 0, 8, 16, 10, 19, 0x1FFFFFFFu},
		WearCase{"TopRowZeroLandsInRow32", 0.0f, -4.05f, 0.0f, -4.05f, false, 0, 0, 8, 32, 8, 32, 0x1FFFFFFFu},
		WearCase{"SpecialSurfaceIsFainter", 0.0f, 0.0f, 0.0f, 0.0f, true, 0x400000, 0, 8, 16, 8, 16, 0x0FFFFFFFu},
		WearCase{"GivenIntensityIsKept", 0.0f, 0.0f, 0.0f, 0.0f, true, 0x400000, 12345, 8, 16, 8, 16, 12345u},
		// End at cell (8, 40): 9 rows past the border along a 24-row stroke from row 16, so x keeps
		// (24 - 9) / 24 of its run of 0 cells and the end lands in row 31.
		WearCase{"EndCutAtTheFarEdge", 0.0f, 0.0f, 0.0f, 6.15f, true, 0, 0, 8, 16, 8, 31, 0x1FFFFFFFu},
		// From (8, 16) to (16 + 8, 16 + 8): x overshoots by 9, y by 0: cut along x at 15, y moves by
		// 8 x (16 - 9) / 16 = 3 rows.
		WearCase{"EndCutAtTheSide", 0.0f, 0.0f, 2.1f, 2.05f, true, 0, 0, 8, 16, 15, 19, 0x1FFFFFFFu},
		// A start outside is only clamped.
		WearCase{"StartOnlyClamped", -5.0f, -20.0f, 0.0f, 0.0f, true, 0, 0, 0, 0, 8, 16, 0x1FFFFFFFu},
		// Both ends beyond the tip in the same row: the clipped axis has no length, the end is clamped.
		WearCase{"ZeroLengthAxisIsClamped", 0.0f, 5.0f, 0.5f, 5.0f, true, 0, 0, 8, 31, 11, 31, 0x1FFFFFFFu}),
	[](const ::testing::TestParamInfo<WearCase>& info) { return std::string(info.param.szName); });

TEST_F(SkateboardTest, AFullPoolDropsStrokes)
{
	Skateboard board(nullptr, 4);
	for (int i = 0; i < Skateboard::k_nWearStrokePool + 3; ++i)
		board.AddWear(0.0f, 0.0f, 0.1f, 0.1f, i % 2 == 0, 0, 0);
	int nQueued = 0;
	for (const WearStroke* p = board.pWearStrokeHead; p; p = p->pNext)
		++nQueued;
	EXPECT_EQ(nQueued, Skateboard::k_nWearStrokePool);
	EXPECT_EQ(board.nWearStrokesDropped, 3);
	EXPECT_EQ(board.pWearStrokeTail->pNext, nullptr);
}

}
