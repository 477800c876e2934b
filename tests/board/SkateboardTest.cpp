/*
 * Checks how a Skateboard is built, whole or in steps, and how it queues wear strokes. Most tests
 * put good, damaged or incomplete files into a private documents folder, construct a board, and
 * read its public members. Files there take precedence over the bundle's, which is how a test
 * swaps a single file. Texture and shader program counts are process-wide, so tests compare them
 * with a value taken beforehand and let the board go out of scope before the final check. GL must
 * be set up by the base fixture before a board is made.
 */
#include "board/Skateboard.h"

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "BoardTestSupport.h"
#include "board/BoardMeshFiles.h"
#include "media/FrameBufferObject.h"
#include "media/Shader.h"
#include "media/Texture.h"
#include "media/VertexBuffer.h"
#include "support/GLTest.h"

namespace
{

// The order is that of SurfaceTexture: three maps each for deck, grip, trucks and wheel, in the
// sequence normal, diffuse, wear. Slot 10 is therefore part 10 / 3 = 3, the wheel, and map 10 % 3
// = 1, its diffuse. Both lists must change together, since tests use one index for the file and
// the texture.
const char* const k_pszShippedTextures[12] = {"DeckNormalMapDefault.pvr", "DeckOutDiffuse.pvr",
	"DeckWearSpecAoMapDefault.pvr", "GripNormalMapDefault.pvr", "GripOutDiffuse.pvr", "GripWearSpecAoMapDefault.pvr",
	"TrucksNormalMapDefault.pvr", "TrucksOutDiffuse.pvr", "TrucksWearSpecAoMapDefault.pvr", "WheelNormalMapDefault.pvr",
	"WheelOutDiffuse.pvr", "WheelWearSpecAoMapDefault.pvr"};

// The pointers are read afresh on each call, so a texture the board has replaced is seen at once.
// The index must be 0 to 11; it is not checked. The result is null for a board whose parts were
// not loaded.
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
		// The base fixture runs first, then the count is taken before a test makes a board, so a
		// test can demand the same number once its board is gone.
		nTexturesAtStart = Texture::s_nTextureCount;
	}

	// Copies test-board fixture files into the documents folder (all 16 unless told otherwise).
	void InstallTestBoard(const std::vector<std::string>& skipped = {})
	{
		for (const auto& entry : std::filesystem::directory_iterator(BoardFolders::TestBoardPath("")))
		{
			const std::string sName = entry.path().filename().string();
			// A file is left out only on an exact name match. A misspelt name in the list skips
			// nothing, and the full board is installed.
			bool bSkip = false;
			for (const std::string& s : skipped)
				bSkip = bSkip || sName == s;
			if (bSkip)
				continue;
			// A failed ASSERT leaves only this helper, not the test that called it, so the test
			// goes on with the files copied so far.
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
		// These parts exist even when the meshes could not be loaded. A non-null shader pointer
		// therefore does not show that a board is complete; IsComplete has to be asked.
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
		// The inner block destroys the board before the texture count is compared below. Without
		// it the board would still hold its textures at that point.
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
		// The same mesh files are loaded a second time without a board, so the counts and
		// positions below are compared with the loader's result and not with fixed numbers that a
		// new mesh would break.
		ASSERT_TRUE(BoardMeshFiles_Load("deck.bin", "truck.bin", "wheel.bin", geometry));
		EXPECT_EQ(board.nDeckIndexCount, static_cast<int>(geometry.deckStrip.size()));
		EXPECT_EQ(board.nWheelIndexCount, static_cast<int>(geometry.wheelStrip.size()));
		EXPECT_EQ(board.pTrucksIndices2[0], geometry.trucksStrip2[0]);
		EXPECT_EQ(board.pVertexBuffer->nMaxVertices, geometry.GetVertexCount());
		// Positions are three floats per vertex: index 3 x 5 + 2 = 17 is the z of vertex 5.
		EXPECT_EQ(board.pfVertexPositions[3 * 5 + 2], geometry.positions[3 * 5 + 2]);
	}
	EXPECT_EQ(Texture::s_nTextureCount, nTexturesAtStart);
}

TEST_F(SkateboardTest, WearTargetsAreClearedAndTheViewportRestored)
{
	// Four different values, so that a viewport left at a wear target's size, or restored with two
	// numbers swapped, cannot pass.
	glViewport(1, 2, 30, 40);
	Skateboard board(nullptr, 4);
	GLint pnViewport[4] = {};
	glGetIntegerv(GL_VIEWPORT, pnViewport);
	EXPECT_EQ(pnViewport[0], 1);
	EXPECT_EQ(pnViewport[1], 2);
	EXPECT_EQ(pnViewport[2], 30);
	EXPECT_EQ(pnViewport[3], 40);

	// Both sides halve from level to level until the width reaches 2; the last step, from 2 x 8 to
	// 2 x 4, halves only the height.
	const int pnSizes[5][2] = {{16, 64}, {8, 32}, {4, 16}, {2, 8}, {2, 4}};
	for (int i = 0; i < 5; ++i)
	{
		FrameBufferObject* pTarget = board.pWearMap[i];
		ASSERT_NE(pTarget, nullptr);
		EXPECT_EQ(pTarget->nWidth, pnSizes[i][0]);
		EXPECT_EQ(pTarget->nHeight, pnSizes[i][1]);
		// GL leaves the contents of a texture undefined when its storage is made without data, so
		// opaque black in the first and last texel shows that the target was really cleared.
		const std::vector<Rgba> pixels = GLTest_ReadTexture(pTarget->nTexture, pTarget->nWidth, pTarget->nHeight);
		ASSERT_EQ(pixels.size(), static_cast<size_t>(pnSizes[i][0] * pnSizes[i][1]));
		EXPECT_EQ(pixels.front(), (Rgba{0, 0, 0, 255})) << "level " << i;
		EXPECT_EQ(pixels.back(), (Rgba{0, 0, 0, 255})) << "level " << i;
	}
	for (GLuint nBuffer : board.pnWearReduceQuadId)
	{
		// GL reports a name as a buffer only once it has been bound, so this also tells a filled
		// buffer from a name that was merely reserved.
		ASSERT_TRUE(glIsBuffer(nBuffer));
		glBindBuffer(GL_ARRAY_BUFFER, nBuffer);
		GLint nSize = 0;
		glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &nSize);
		// 64 bytes are the 16 floats of one quad: four vertices of four floats, the layout that
		// WearReduceQuad writes below.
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
	// Each vertex is x, y, u, v, with u and v set in by half a texel: 0.5 / 8 = 0.0625 and 0.5 /
	// 32 = 0.015625. The first vertex pairs y = 32 with the low v, and index 12 starts the fourth
	// vertex, whose v is 1 - 0.015625.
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
	// GL gives -1 for a uniform that the linked program does not use and then silently ignores
	// writes to it, so a misspelt name would otherwise show up only as a wrong picture.
	for (GLint n : {p->nLightDirLocation, p->nEyePositionLocation, p->nModelLocation, p->nNormalTransformLocation,
			 p->nBrightnessLocation, p->nWearColourLocation, p->nWearOffsetLocation, p->nWearScaleLocation,
			 p->nColourLocation})
		EXPECT_NE(n, -1);
}

// Sampler texN must read texture unit N - 1, so tex7 reads unit 6. Uniforms start at 0 when a
// program is linked, so tex1 would pass even if it were never set; the higher numbers prove that
// units are assigned.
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

// The parameter comes through WithParamInterface because SkateboardTest already brings in the
// gtest fixture base; TestWithParam would add that base a second time. The other parameterised
// fixtures here do the same.
class ShaderSets : public SkateboardTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(ShaderSets, OneSetIsBuiltAndEveryUniformFound)
{
	const int nClass = GetParam();
	Skateboard board(nullptr, nClass);
	// Classes below 3 get the fast shaders, 3 and above the full ones. The set not chosen must
	// stay null, and the plain pointers, such as pShaderSkateboard, must alias the chosen set. The
	// values 2, 3 and 4 cover both sides of the limit.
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
	// Sampler units can be set only on the program in use, so building the shaders has to bind
	// each one. Afterwards none may remain bound, in the record's flag or in GL itself.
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
	// One changed byte in the documents copy is enough. The board must not fall back to the sound
	// copy in the bundle, nor keep the meshes that did load.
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
	// The file says 3.0 and the board must report 1.2, so the half extent is not used as it stands
	// in the file. The textures stay valid, as a changed mesh has no part in their test.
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
	// A named board's files are its name, an underscore and the part. Its texture names also lack
	// the Default that several shipped names carry.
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
	// A missing mesh empties the whole board, but a missing deck diffuse does not: the blank
	// picture takes its slot, 2 texels wide, and the board still counts as complete.
	EXPECT_STREQ(board.szTextureFile[1], "blankImage.png");
	EXPECT_TRUE(board.IsComplete());
	EXPECT_EQ(board.pDeckOutDiffuse->nWidth, 2);
}

// A board made a share a call against the same board made in one go: the built-in board at both
// detail levels, a named board from the documents folder, one with its deck mesh missing (only the
// frame is made) and a name that can be no board's.
struct StagedCase
{
	const char* szCase;
	const char* szBoard;
	int nClass;
	const char* szMissing;   // null: the test board is not installed; "": all of it is
};

class StagedBoard : public SkateboardTest, public ::testing::WithParamInterface<StagedCase>
{
};

// Gives 12 surface textures, the shadow and the two custom pictures, 15 in all. Null entries are
// kept, so that the same index means the same texture in two boards being compared.
std::vector<Texture*> AllTextures(Skateboard& board)
{
	std::vector<Texture*> textures;
	for (int i = 0; i < 12; ++i)
		textures.push_back(SurfaceTexture(board, i));
	textures.push_back(board.pShadowTexture);
	textures.push_back(board.pCustomDeckImage);
	textures.push_back(board.pCustomGripImage);
	return textures;
}

// A missing record gives 0, which GL never uses as a program name. Two missing records thus
// compare as equal, so the staged test also demands a nonzero deck program.
GLuint ProgramOf(const Shader* pShader)
{
	return pShader ? pShader->nProgram : 0;
}

TEST_P(StagedBoard, EqualsTheBoardMadeInOneGoAndLoadsThreeTexturesACallAtMost)
{
	const StagedCase& c = GetParam();
	if (c.szMissing)
		InstallTestBoard(c.szMissing[0] ? std::vector<std::string>{c.szMissing} : std::vector<std::string>{});
	// The whole board is made first and stays alive as the reference. It also fills the shader
	// cache from which the staged board takes its programs.
	Skateboard whole(c.szBoard, c.nClass);
	// The extents belong to no single board, so they are copied before the second board is made;
	// comparing them afterwards without a copy would compare a value with itself.
	const VL::Vec3 v3WearExtents = s_v3SkateboardWearExtents;

	const int nTexturesBefore = Texture::s_nTextureCount;
	Skateboard staged(c.szBoard, c.nClass, Skateboard::Staged());
	EXPECT_EQ(Texture::s_nTextureCount, nTexturesBefore) << "the names only";
	EXPECT_STREQ(staged.szName, whole.szName);
	int nCalls = 0;
	bool bDone = false;
	// The limit of 20 ends the loop if BuildStep never reports that it is done; the exact number
	// of calls is checked below it.
	while (!bDone && nCalls < 20)
	{
		const int nBefore = Texture::s_nTextureCount;
		bDone = staged.BuildStep();
		++nCalls;
		EXPECT_LE(Texture::s_nTextureCount - nBefore, 3) << "call " << nCalls;
		if (!bDone)
		{
			EXPECT_EQ(staged.pShaderSkateboard, nullptr) << "a board whole only at the end, call " << nCalls;
		}
	}
	// Five calls cover the meshes and surface textures, one the shadow and blank pictures, and one
	// the shaders and wear map: 5 + 1 + 1 = 7. Boards that end up as a bare frame must take the
	// same number.
	EXPECT_EQ(nCalls, 7) << "the meshes with the first surface textures, four more shares of them, the shadow and blank pictures, then the shaders and wear map";
	const int nTexturesMade = Texture::s_nTextureCount;
	EXPECT_TRUE(staged.BuildStep()) << "and stays whole";
	EXPECT_EQ(Texture::s_nTextureCount, nTexturesMade);

	EXPECT_EQ(staged.IsComplete(), whole.IsComplete());
	EXPECT_EQ(staged.bTexturesValid, whole.bTexturesValid);
	EXPECT_EQ(staged.eDeckImage, whole.eDeckImage);
	EXPECT_EQ(staged.bDefaultGrip, whole.bDefaultGrip);
	EXPECT_EQ(s_v3SkateboardWearExtents, v3WearExtents);
	const std::vector<Texture*> stagedTextures = AllTextures(staged);
	const std::vector<Texture*> wholeTextures = AllTextures(whole);
	for (size_t i = 0; i < wholeTextures.size(); ++i)
	{
		// Agreement on null is asserted first, because the checks that follow read through both
		// pointers.
		ASSERT_EQ(stagedTextures[i] == nullptr, wholeTextures[i] == nullptr) << "texture " << i;
		if (wholeTextures[i] == nullptr)
			continue;
		// The two boards own separate GL textures, so the names themselves differ; only whether a
		// texture is shown or hidden can be compared.
		EXPECT_EQ(stagedTextures[i]->nId == Texture::k_nNoTexture, wholeTextures[i]->nId == Texture::k_nNoTexture) << i;
		EXPECT_EQ(stagedTextures[i]->nWidth, wholeTextures[i]->nWidth) << "texture " << i;
		EXPECT_EQ(stagedTextures[i]->nHeight, wholeTextures[i]->nHeight) << "texture " << i;
	}
	ASSERT_EQ(staged.pVertexBuffer == nullptr, whole.pVertexBuffer == nullptr);
	if (whole.pVertexBuffer)
	{
		const int nVertices = whole.pVertexBuffer->nMaxVertices;
		ASSERT_EQ(staged.pVertexBuffer->nMaxVertices, nVertices);
		EXPECT_EQ(memcmp(staged.pfVertexPositions, whole.pfVertexPositions, sizeof(float) * 3 * size_t(nVertices)), 0);
		EXPECT_EQ(staged.nDeckIndexCount, whole.nDeckIndexCount);
		EXPECT_EQ(staged.nWheelIndexCount, whole.nWheelIndexCount);
		EXPECT_EQ(staged.nTrucksIndexCount2, whole.nTrucksIndexCount2);
		for (int i = 0; i < 4; ++i)
		{
			EXPECT_EQ(staged.wheelFrame[i].v3Translation, whole.wheelFrame[i].v3Translation) << i;
			EXPECT_EQ(staged.pfWheelRadius[i], whole.pfWheelRadius[i]) << i;
		}
	}
	// The programs come from the cache the one-go board filled: the same ones.
	EXPECT_EQ(ProgramOf(staged.pShaderSkateboard), ProgramOf(whole.pShaderSkateboard));
	EXPECT_EQ(ProgramOf(staged.pShaderWheel), ProgramOf(whole.pShaderWheel));
	EXPECT_EQ(ProgramOf(staged.pShaderSkateboardCustom), ProgramOf(whole.pShaderSkateboardCustom));
	EXPECT_EQ(ProgramOf(staged.pShadowShader), ProgramOf(whole.pShadowShader));
	EXPECT_EQ(ProgramOf(staged.pWearMaskShader), ProgramOf(whole.pWearMaskShader));
	EXPECT_EQ(ProgramOf(staged.pWearReduceShader), ProgramOf(whole.pWearReduceShader));
	EXPECT_NE(ProgramOf(staged.pShaderSkateboard), 0u);
	EXPECT_EQ(staged.pShaderSkateboardFull == nullptr, whole.pShaderSkateboardFull == nullptr);
	EXPECT_EQ(staged.pShaderSkateboardFast == nullptr, whole.pShaderSkateboardFast == nullptr);
	for (int i = 0; i < Skateboard::k_nWearLevels; ++i)
	{
		ASSERT_NE(staged.pWearMap[i], nullptr) << i;
		EXPECT_EQ(staged.pWearMap[i]->nWidth, whole.pWearMap[i]->nWidth) << i;
	}
}

INSTANTIATE_TEST_SUITE_P(Cases, StagedBoard,
	::testing::Values(StagedCase{"BuiltIn", nullptr, 4, nullptr}, StagedCase{"BuiltInFast", "", 2, nullptr},
		StagedCase{"Named", "testboard", 4, ""}, StagedCase{"NamedWithoutDeck", "testboard", 3, "testboard_deck.bin"},
		StagedCase{"NoBoardsName", "no board!", 4, nullptr}),
	[](const ::testing::TestParamInfo<StagedCase>& info) { return std::string(info.param.szCase); });

// A staged board from an empty shader cache builds at most one program a call, and every program
// the board draws with before the call that makes its shader records; a board made in one go then
// builds none. Only for a process of its own: emptying the cache takes programs that other tests of
// the process count on. The number of checks that failed (each printed).
int ColdStagedBoardFaults(int nClass)
{
	int nFaults = 0;
	// This runs in a child process, where a failed gtest check would not reach the parent.
	// Failures are therefore counted and printed to stderr, and the count becomes the exit code.
	auto check = [&nFaults](bool bOk, const std::string& sWhat) {
		if (!bOk)
		{
			++nFaults;
			std::fprintf(stderr, "failed: %s\n", sWhat.c_str());
		}
	};
	// Programs left from earlier boards would be found in the cache, and the steps below would
	// then appear to build nothing.
	Shader_ReleaseCache();
	{
		Skateboard staged(nullptr, nClass, Skateboard::Staged());
		int nBuilt = 0;
		bool bDone = false;
		for (int nCall = 1; nCall <= 20 && !bDone; ++nCall)
		{
			const int nBefore = Shader_GetCacheCounts().nPrograms;
			bDone = staged.BuildStep();
			const int nNew = Shader_GetCacheCounts().nPrograms - nBefore;
			check(nNew <= 1, "call " + std::to_string(nCall) + " built " + std::to_string(nNew) + " programs");
			// The call that finishes the board makes its shader records, and by then the programs
			// they need must already be in the cache.
			check(!bDone || nNew == 0, "the last call built a program");
			nBuilt += nNew;
		}
		check(bDone, "whole");
		// The six are the deck, wheel, custom, shadow, wear mask and wear reduce programs. The
		// other detail level's three must not be built.
		check(nBuilt == 6, "the board's 6 programs, one detail level's: " + std::to_string(nBuilt));
		check(staged.pShaderSkateboard != nullptr && staged.pShaderSkateboard->nProgram != 0, "a deck program");
	}
	// The staged board is gone by now, so an unchanged count after the next board also shows that
	// cached programs outlive the board that built them.
	const int nBefore = Shader_GetCacheCounts().nPrograms;
	{
		Skateboard whole(nullptr, nClass);
	}
	check(Shader_GetCacheCounts().nPrograms == nBefore, "nothing more for a board made in one go");
	return nFaults;
}

class ColdStagedBoard : public SkateboardTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(ColdStagedBoard, BuildsAProgramACallAtMost)
{
	// A process of its own (the test program run again for this test alone), ended without its
	// exit handlers: the boards leave the cache to the process's end.
	const std::string sStyle = GTEST_FLAG_GET(death_test_style);
	// The threadsafe style starts the test program anew for the child instead of going on from a
	// fork of this process. The flag is global, so the old value is put back for later tests.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	// Exit code 0 means no failed check. At most 20 x 2 + 4 = 44 checks can fail, so the count
	// cannot wrap round to 0 in an 8-bit exit status.
	EXPECT_EXIT(std::_Exit(ColdStagedBoardFaults(GetParam())), ::testing::ExitedWithCode(0), "");
	GTEST_FLAG_SET(death_test_style, sStyle);
}

INSTANTIATE_TEST_SUITE_P(PerformanceClasses, ColdStagedBoard, ::testing::Values(2, 4));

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
	// Each of the three meshes is needed: with any one missing, the two that are present are not
	// kept either.
	InstallTestBoard({GetParam().szMissing});
	Skateboard board("testboard", 4);
	ExpectOnlyTheFrame(board);
}

INSTANTIATE_TEST_SUITE_P(Cases, IncompleteTestBoard,
	::testing::Values(MissingPartCase{"NoDeck", "testboard_deck.bin"}, MissingPartCase{"NoTrucks", "testboard_trucks.bin"},
		MissingPartCase{"NoWheels", "testboard_wheels.bin"}),
	[](const ::testing::TestParamInfo<MissingPartCase>& info) { return std::string(info.param.szName); });

// The two flags give three outcomes. The built-in board answers to null, the empty name and
// one-letter names. A name such as "ab" is valid but has no files, so nothing loads. The rest are
// refused outright: 20 characters are accepted and 21 are not, nor are dots, slashes, spaces or
// percent signs.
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
	// A valid name without files, such as "ab", is left out here: the test makes no demand on what
	// szName then holds.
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
		// One damaged file hides the whole set, not just its own slot. The count below is the 12
		// surface textures, the shadow and the two blank pictures, 15 in all.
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
	// The file is changed after the board has loaded it, so a failed test further down shows that
	// the files are read again rather than the textures in memory.
	ASSERT_TRUE(TempFolders::WriteFile(folders.DocumentPath(k_pszShippedTextures[2]), bytes));
	// Set by hand, without a picture: the custom state alone must keep the textures visible
	// although the result of the test is false.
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
	// An intensity of 0 lets the surface decide: 0x1FFFFFFF normally, and half of it, 0x0FFFFFFF,
	// with attribute 0x400000. Any other value is kept, as 12345 is.
	board.AddWear(c.fX0, c.fZ0, c.fX1, c.fZ1, c.bBottom, c.nAttributes, c.nIntensity);
	const WearStroke* p = board.pWearStrokeHead;
	ASSERT_NE(p, nullptr);
	EXPECT_EQ(board.pWearStrokeTail, p);
	// For the case Centre the end (0.3, 1.0) gives x = (0.143 + 0.5) x 16 = 10.29, cell 10, and y
	// = (0.122 + 0.5) x 32 = 19.9, cell 19. Truncation, not rounding, decides both.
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
	// Three strokes more than the pool holds. The surplus must be counted and dropped, with the
	// list still ending in null at its tail.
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
