#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "BoardTestSupport.h"
#include "board/Skateboard.h"
#include "media/File.h"
#include "media/FrameBufferObject.h"
#include "support/GLTest.h"
#include "support/SaveFileBytes.h"

namespace
{

constexpr int k_nCells = 1024;

// The shipped board, built once per test with a private documents folder.
class BoardWear : public GLTest
{
protected:
	void SetUp() override
	{
		GLTest::SetUp();
		pBoard = new Skateboard(nullptr, 4);
	}
	void TearDown() override
	{
		delete pBoard;
		pBoard = nullptr;
		GLTest::TearDown();
	}

	// A stroke between the centres of two cells of a half, through the board's own queue.
	void Stroke(int x0, int y0, int x1, int y1, bool bBottom, int nIntensity = 0)
	{
		const float fWidth = 2.0f * s_v3SkateboardWearExtents.x;
		const float fLength = 2.0f * s_v3SkateboardWearExtents.z;
		auto fx = [&](int c) { return ((c + 0.5f) / 16.0f - 0.5f) * fWidth; };
		auto fz = [&](int c) { return ((c + 0.5f) / 32.0f - 0.5f) * fLength; };
		pBoard->AddWear(fx(x0), fz(y0), fx(x1), fz(y1), bBottom, 0, nIntensity);
	}

	// The red channel of the level-0 map, row 0 (the texture's first row) first.
	std::vector<int> Red() const
	{
		const FrameBufferObject* pMap = pBoard->pWearMap[0];
		const std::vector<Rgba> pixels = GLTest_ReadTexture(pMap->nTexture, 16, 64);
		std::vector<int> red;
		for (const Rgba& p : pixels)
			red.push_back(p.r);
		return red;
	}

	// Fills the level-0 map with grey cells.
	void FillMap(const std::vector<uint8_t>& cells) const
	{
		std::vector<uint8_t> pixels;
		for (uint8_t b : cells)
			pixels.insert(pixels.end(), {b, b, b, 255});
		glBindTexture(GL_TEXTURE_2D, pBoard->pWearMap[0]->nTexture);
		glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 16, 64, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
		glBindTexture(GL_TEXTURE_2D, 0);
	}

	int FreeStrokes() const
	{
		int n = 0;
		for (const WearStroke* p = pBoard->pWearStrokeFree; p; p = p->pNext)
			++n;
		return n;
	}

	std::string WearFilePath(int nUser, int nSlot) const
	{
		char szName[Skateboard::k_nFileNameSize];
		Skateboard::WearFileName(nUser, nSlot, szName);
		return folders.DocumentPath(szName);
	}

	BoardFolders folders;
	Skateboard* pBoard = nullptr;
};

std::vector<uint8_t> Pattern()
{
	std::vector<uint8_t> cells(k_nCells);
	for (int i = 0; i < k_nCells; ++i)
		cells[i] = static_cast<uint8_t>((i * 7 + 3) % 251 + 1);
	return cells;
}

TEST_F(BoardWear, WithoutStrokesThePassOnlyCountsTheFrame)
{
	glViewport(3, 4, 20, 30);
	const int32_t nTime = Skateboard::s_nWearTime;
	pBoard->RenderWear();
	EXPECT_EQ(Skateboard::s_nWearTime, nTime + 1);
	EXPECT_EQ(pBoard->nWearDraws, 0);
	EXPECT_EQ(pBoard->nWearUploads, 0);
	EXPECT_EQ(pBoard->nWearReduceLevel, 0);
	EXPECT_EQ(pBoard->nWearStreamBuffer, 0);
	for (int n : Red())
		ASSERT_EQ(n, 0);
}

struct RowCase
{
	bool bBottom;
	int nRow;
};

class StrokeRows : public BoardWear, public ::testing::WithParamInterface<RowCase>
{
};

TEST_P(StrokeRows, AStrokeRaisesRedAlongItsRowOnly)
{
	glViewport(3, 4, 20, 30);
	glEnable(GL_CULL_FACE);
	Stroke(2, 5, 9, 5, GetParam().bBottom);
	pBoard->RenderWear();

	GLint pnViewport[4] = {};
	glGetIntegerv(GL_VIEWPORT, pnViewport);
	EXPECT_EQ(pnViewport[0], 3);
	EXPECT_EQ(pnViewport[3], 30);
	EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
	EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
	EXPECT_FALSE(glIsEnabled(GL_BLEND));
	GLint nProgram = -1;
	glGetIntegerv(GL_CURRENT_PROGRAM, &nProgram);
	EXPECT_EQ(nProgram, 0);

	const int nRow = GetParam().nRow;
	const std::vector<int> red = Red();
	for (int x = 3; x <= 8; ++x)
		EXPECT_GT(red[16 * nRow + x], 0) << x;
	for (int y = 0; y < 64; ++y)
		for (int x = 0; x < 16; ++x)
		{
			if (std::abs(y - nRow) > 1 || x < 1 || x > 10)
			{
				ASSERT_EQ(red[16 * y + x], 0) << x << ", " << y;
			}
		}
}

INSTANTIATE_TEST_SUITE_P(Halves, StrokeRows, ::testing::Values(RowCase{true, 5}, RowCase{false, 37}));

struct CellsCase
{
	const char* szName;
	int x0, y0, x1, y1;
	std::vector<std::pair<int, int>> cells;   // every cell the stroke must wear, and no other
};

void PrintTo(const CellsCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class StrokeCells : public BoardWear, public ::testing::WithParamInterface<CellsCase>
{
};

// Short strokes are the common ones (a truck scraping along a rail moves less than a cell a step):
// each wears the cells from its first to its last, both included, in either direction.
TEST_P(StrokeCells, WearEveryCellFromTheFirstToTheLast)
{
	const CellsCase& c = GetParam();
	Stroke(c.x0, c.y0, c.x1, c.y1, true);
	pBoard->RenderWear();
	const std::vector<int> red = Red();
	for (int y = 0; y < 64; ++y)
		for (int x = 0; x < 16; ++x)
		{
			const bool bExpected = std::find(c.cells.begin(), c.cells.end(), std::make_pair(x, y)) != c.cells.end();
			EXPECT_EQ(red[16 * y + x] > 0, bExpected) << x << ", " << y;
		}
}

INSTANTIATE_TEST_SUITE_P(Short, StrokeCells, ::testing::Values(
	CellsCase{"inside one cell", 7, 8, 7, 8, {{7, 8}}},
	CellsCase{"one cell back", 8, 23, 8, 22, {{8, 22}, {8, 23}}},
	CellsCase{"backwards along a row", 9, 5, 2, 5, {{2, 5}, {3, 5}, {4, 5}, {5, 5}, {6, 5}, {7, 5}, {8, 5}, {9, 5}}},
	CellsCase{"diagonal", 2, 2, 5, 5, {{2, 2}, {3, 3}, {4, 4}, {5, 5}}}));

TEST_F(BoardWear, StrokesOfAFrameShareItsTimeAndAddUp)
{
	// Frame 1: one stroke along row 10. Frame 2: a bottom and a grip stroke, then the same bottom
	// stroke twice more along row 20. The smallest reduction is still clear in both frames.
	Stroke(3, 10, 12, 10, true);
	pBoard->RenderWear();
	Stroke(3, 20, 12, 20, true, 0x20000000);
	Stroke(3, 2, 12, 2, false);
	Stroke(3, 20, 12, 20, true, 0x20000000);
	pBoard->RenderWear();

	const float* pf = reinterpret_cast<const float*>(pBoard->pWearVertexData);
	const float fTime = static_cast<float>(Skateboard::s_nWearTime);
	// Each stroke reaches a little before its first cell and after its last, along its major axis.
	const float pfFirst[12] = {2.55f, 20, 0.25f, 0.125f, 0.25f, fTime, 12.55f, 20, 0.25f, 0.125f, 0.25f, -fTime};
	const float pfSecond[12] = {2.55f, 34, 0.25f, 0.625f, 0.25f, fTime, 12.55f, 34, 0.25f, 0.625f, 0.25f, -fTime};
	for (int i = 0; i < 12; ++i)
	{
		EXPECT_FLOAT_EQ(pf[i], pfFirst[i]) << i;
		EXPECT_FLOAT_EQ(pf[12 + i], pfSecond[i]) << i;
	}
	const std::vector<int> red = Red();
	EXPECT_GT(red[16 * 10 + 6], 0);
	EXPECT_NEAR(red[16 * 20 + 6], 2 * red[16 * 10 + 6], 2);
	EXPECT_GT(red[16 * 34 + 6], 0);
}

TEST_F(BoardWear, ReductionAndStreamBuffersCycle)
{
	// Every frame wears every row of the bottom half. Each level is reduced a stroke frame after
	// the one above it, so the wear reaches the smallest level in the eighth frame.
	const int pnLevels[8] = {1, 2, 3, 0, 1, 2, 3, 0};
	const int pnBuffers[8] = {1, 2, 0, 1, 2, 0, 1, 2};
	const FrameBufferObject* pSmallest = pBoard->pWearMap[4];
	for (int k = 0; k < 8; ++k)
	{
		EXPECT_EQ(GLTest_ReadTexture(pSmallest->nTexture, 2, 4)[0].r, 0) << k;
		for (int y = 0; y < 32; ++y)
			Stroke(0, y, 15, y, true);
		pBoard->RenderWear();
		EXPECT_EQ(pBoard->nWearReduceLevel, pnLevels[k]) << k;
		EXPECT_EQ(pBoard->nWearStreamBuffer, pnBuffers[k]) << k;
	}
	const std::vector<Rgba> pixels = GLTest_ReadTexture(pSmallest->nTexture, 2, 4);
	for (int i = 0; i < 8; ++i)
	{
		if (i < 4)
			EXPECT_GT(pixels[i].r, 0) << i;
		else
			EXPECT_EQ(pixels[i].r, 0) << i;
	}
}

TEST_F(BoardWear, ManyStrokesGoInBatchesAndAllArePainted)
{
	// Stroke k runs along map row k mod 64; the last batch (strokes 192..199) covers rows 0..7.
	for (int k = 0; k < 200; ++k)
	{
		const int nRow = k % 64;
		Stroke(1, nRow % 32, 14, nRow % 32, nRow < 32);
	}
	ASSERT_EQ(pBoard->nWearStrokesDropped, 0);
	pBoard->RenderWear();
	EXPECT_EQ(pBoard->nWearUploads, 4);
	EXPECT_EQ(pBoard->nWearDraws, 1 + 4);
	EXPECT_EQ(pBoard->pWearStrokeHead, nullptr);
	EXPECT_EQ(FreeStrokes(), Skateboard::k_nWearStrokePool);
	const std::vector<int> red = Red();
	for (int y = 0; y < 64; ++y)
	{
		if (y < 8)
		{
			EXPECT_GT(red[16 * y + 7], red[16 * 8 + 7]) << y;
		}
		else
		{
			EXPECT_GT(red[16 * y + 7], 0) << y;
		}
	}
}

TEST_F(BoardWear, PaintedStrokesGoBackToThePool)
{
	for (int nFrame = 0; nFrame < 3; ++nFrame)
	{
		for (int k = 0; k < 100; ++k)
			Stroke(k % 16, k % 32, (k + 3) % 16, (k + 5) % 32, k % 2 == 0);
		pBoard->RenderWear();
		EXPECT_EQ(FreeStrokes(), Skateboard::k_nWearStrokePool) << nFrame;
	}
	EXPECT_EQ(pBoard->nWearStrokesDropped, 0);
	// A stroke after a painted frame starts a queue of its own.
	Stroke(1, 1, 2, 2, true);
	EXPECT_EQ(pBoard->pWearStrokeHead, pBoard->pWearStrokeTail);
	EXPECT_EQ(pBoard->pWearStrokeHead->pNext, nullptr);
	EXPECT_EQ(FreeStrokes(), Skateboard::k_nWearStrokePool - 1);
}

struct ResetCase
{
	bool bBottom;
	bool bBottomCleared;
	uint8_t nWheelWearAfter;
};

class ResetWear : public BoardWear, public ::testing::WithParamInterface<ResetCase>
{
};

TEST_P(ResetWear, ClearsOneHalfOnly)
{
	const ResetCase& c = GetParam();
	FillMap(Pattern());
	pBoard->nWheelWear = 77;
	pBoard->bBottomWear = pBoard->bTopWear = true;
	Stroke(1, 1, 4, 4, true);
	glViewport(3, 4, 20, 30);
	pBoard->ResetWear(c.bBottom);

	EXPECT_EQ(pBoard->nWheelWear, c.nWheelWearAfter);
	EXPECT_EQ(pBoard->bBottomWear, !c.bBottomCleared);
	EXPECT_EQ(pBoard->bTopWear, c.bBottomCleared);
	EXPECT_NE(pBoard->pWearStrokeHead, nullptr);
	EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
	GLint pnViewport[4] = {};
	glGetIntegerv(GL_VIEWPORT, pnViewport);
	EXPECT_EQ(pnViewport[2], 20);
	const std::vector<int> red = Red();
	const std::vector<uint8_t> cells = Pattern();
	for (int i = 0; i < k_nCells; ++i)
	{
		const bool bCleared = (i < k_nCells / 2) == c.bBottomCleared;
		ASSERT_EQ(red[i], bCleared ? 0 : cells[i]) << i;
	}
}

INSTANTIATE_TEST_SUITE_P(Halves, ResetWear,
	::testing::Values(ResetCase{true, true, 0}, ResetCase{false, false, 77}));

TEST_F(BoardWear, SaveAndLoadKeepEveryCellWithTheWheelWearInByteZero)
{
	const std::vector<uint8_t> cells = Pattern();
	FillMap(cells);
	pBoard->nWheelWear = 42;
	pBoard->SaveWear(123, 4);

	File file;
	ASSERT_TRUE(file.LoadFromPath(WearFilePath(123, 4).c_str(), File::eModeRead));
	EXPECT_EQ(file.GetSize(), 1039);
	file.bScramble = true;
	file.bCheckSum = true;
	EXPECT_EQ(file.ReadU8(), 1);
	EXPECT_EQ(file.ReadU32(), 16u);
	EXPECT_EQ(file.ReadU32(), 32u);
	EXPECT_EQ(file.ReadU32(), 8u);
	std::vector<uint8_t> stored(k_nCells);
	file.Read(stored.data(), k_nCells);
	EXPECT_TRUE(file.ReadCheckSum());
	EXPECT_FALSE(file.HasFailed());
	file.Close();
	EXPECT_EQ(stored[0], 42);
	EXPECT_TRUE(std::equal(stored.begin() + 1, stored.end(), cells.begin() + 1));

	pBoard->ResetWear(true);
	pBoard->ResetWear(false);
	pBoard->LoadWear(123, 4);
	EXPECT_EQ(pBoard->nWheelWear, 42);
	EXPECT_TRUE(pBoard->bBottomWear);
	EXPECT_TRUE(pBoard->bTopWear);
	const std::vector<int> red = Red();
	EXPECT_EQ(red[0], 42);
	for (int i = 1; i < k_nCells; ++i)
		ASSERT_EQ(red[i], cells[i]) << i;
}

TEST_F(BoardWear, FileNamesMixPlayerAndSlot)
{
	char szA[Skateboard::k_nFileNameSize];
	char szB[Skateboard::k_nFileNameSize];
	Skateboard::WearFileName(5, 12, szA);
	Skateboard::WearFileName(5, 0, szB);
	EXPECT_STREQ(szA, szB);
	EXPECT_EQ(std::strncmp(szA, "bw_", 3), 0);
	Skateboard::WearFileName(5, 1, szB);
	EXPECT_STRNE(szA, szB);
	Skateboard::WearFileName(6, 0, szB);
	EXPECT_STRNE(szA, szB);
	Skateboard::WearFileName(5, 9, szB);
	EXPECT_STRNE(szA, szB);
}

// Damaged or missing files; every one leaves a clear map without wheel wear. The repair flags
// follow the cells the file held, damaged or not: a wrong header reads no cells at all.
struct DamagedWearCase
{
	const char* szName;
	bool bWrite;
	uint32_t nColumns;
	int nFlippedByte;   // -1 none, -2 the file cut short
	bool bBottomWear;
	bool bTopWear;
};

class DamagedWearFile : public BoardWear, public ::testing::WithParamInterface<DamagedWearCase>
{
};

TEST_P(DamagedWearFile, GivesAClearMapWithFlagsFromTheCellsRead)
{
	const DamagedWearCase& c = GetParam();
	if (c.bWrite)
	{
		SaveFileBytes bytes;
		bytes.U8(1).U32(c.nColumns).U32(32).U32(8);
		bytes.Bytes(std::string(k_nCells, '\x30'));
		std::string sFile = bytes.Scrambled(true);
		if (c.nFlippedByte >= 0)
			sFile[c.nFlippedByte] = static_cast<char>(sFile[c.nFlippedByte] ^ 0x10);
		if (c.nFlippedByte == -2)
			sFile.resize(500);
		ASSERT_TRUE(TempFolders::WriteFile(WearFilePath(7, 2), sFile));
	}
	FillMap(Pattern());
	pBoard->nWheelWear = 9;
	pBoard->LoadWear(7, 2);
	EXPECT_EQ(pBoard->nWheelWear, 0);
	EXPECT_EQ(pBoard->bBottomWear, c.bBottomWear);
	EXPECT_EQ(pBoard->bTopWear, c.bTopWear);
	for (int n : Red())
		ASSERT_EQ(n, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedWearFile,
	::testing::Values(DamagedWearCase{"Missing", false, 16, -1, false, false},
		DamagedWearCase{"WrongHeader", true, 17, -1, false, false},
		DamagedWearCase{"DamagedCell", true, 16, 600, true, true},
		// Cut inside the bottom half: the cells past the end read as new.
		DamagedWearCase{"Truncated", true, 16, -2, true, false}),
	[](const ::testing::TestParamInfo<DamagedWearCase>& info) { return std::string(info.param.szName); });

struct WheelWearCase
{
	int nWheels;
	float fSpeedSquared;
	int nRandom;
	uint8_t nStart;
	uint8_t nExpected;
};

class WheelWear : public BoardWear, public ::testing::WithParamInterface<WheelWearCase>
{
};

TEST_P(WheelWear, GrowsOneStepAtOneInSixtyFour)
{
	const WheelWearCase& c = GetParam();
	pBoard->nWheelWear = c.nStart;
	pBoard->UpdateWheelWear(c.nWheels, c.fSpeedSquared, c.nRandom);
	EXPECT_EQ(pBoard->nWheelWear, c.nExpected);
}

INSTANTIATE_TEST_SUITE_P(Cases, WheelWear,
	::testing::Values(WheelWearCase{2, 16.0f, 33554430, 10, 11}, WheelWearCase{4, 100.0f, 0, 0, 1},
		WheelWearCase{2, 16.0f, 33554431, 10, 10}, WheelWearCase{2, 16.0f, 33554430, 255, 255},
		WheelWearCase{1, 16.0f, 0, 10, 10}, WheelWearCase{3, 15.0f, 0, 10, 10}));

} // namespace
