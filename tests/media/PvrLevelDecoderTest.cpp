#include "media/PvrFormat.h"
#include "media/PvrLevelDecoder.h"
#include "media/Texture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <random>
#include <vector>

namespace
{

std::vector<AMTC_BLOCK_STRUCT> RandomBlocks(int nWidth, int nHeight, bool bTwoBit, uint32_t nSeed)
{
	std::mt19937 random(nSeed);
	std::vector<AMTC_BLOCK_STRUCT> blocks(static_cast<size_t>(Pvr_LevelSize(nWidth, nHeight, bTwoBit ? 2 : 4) / 8));
	for (AMTC_BLOCK_STRUCT& block : blocks)
	{
		block.nPackedData[0] = static_cast<uint32_t>(random());
		block.nPackedData[1] = static_cast<uint32_t>(random());
	}
	return blocks;
}

struct BandCase
{
	int nWidth;
	int nHeight;
	bool bTwoBit;
	int nBandRows;
};

void PrintTo(const BandCase& c, std::ostream* pOut)
{
	*pOut << c.nWidth << "x" << c.nHeight << (c.bTwoBit ? " 2-bit" : " 4-bit") << ", bands of " << c.nBandRows;
}

class PvrLevelBands : public ::testing::TestWithParam<BandCase>
{
};

// A level decoded a band of rows at a time, the bands in any order, holds the bytes of the whole
// decode, in both the vector and the scalar path. Each band lands in a buffer of exactly the rows the
// level has left, so that a band overrunning the level's last row shows under the sanitizer.
TEST_P(PvrLevelBands, HoldTheBytesOfTheWholeDecode)
{
	const BandCase& c = GetParam();
	const std::vector<AMTC_BLOCK_STRUCT> blocks = RandomBlocks(c.nWidth, c.nHeight, c.bTwoBit, uint32_t(c.nWidth * 977 + c.nHeight * 31 + c.nBandRows));
	const size_t nRowBytes = static_cast<size_t>(c.nWidth) * 4;
	std::vector<unsigned char> whole(nRowBytes * c.nHeight, 0xAB);
	Texture::DecompressPVRTCScalar(blocks.data(), c.bTwoBit, c.nWidth, c.nHeight, whole.data());

	PvrLevelDecoder decoder;
	ASSERT_TRUE(decoder.Initialise(blocks.data(), c.bTwoBit, c.nWidth, c.nHeight));
	for (const bool bScalar : {false, true})
	{
		std::vector<int> firstRows;
		for (int y = 0; y < c.nHeight; y += c.nBandRows)
			firstRows.push_back(y);
		// Last band first: a band reads nothing an earlier band leaves behind.
		for (auto it = firstRows.rbegin(); it != firstRows.rend(); ++it)
		{
			const int nFirst = *it;
			const int nRows = c.nHeight - nFirst < c.nBandRows ? c.nHeight - nFirst : c.nBandRows;
			std::vector<unsigned char> band(nRowBytes * nRows, 0xCD);
			if (bScalar)
				decoder.DecodeRowsScalar(nFirst, c.nBandRows, band.data());
			else
				decoder.DecodeRows(nFirst, c.nBandRows, band.data());
			ASSERT_EQ(0, memcmp(band.data(), whole.data() + nFirst * nRowBytes, band.size()))
				<< (bScalar ? "scalar" : "vector") << ", band from row " << nFirst;
		}
	}
}

INSTANTIATE_TEST_SUITE_P(Levels, PvrLevelBands, ::testing::Values(
	BandCase{64, 64, false, 1},        // a row a band
	BandCase{64, 64, false, 7},        // the last band a row
	BandCase{64, 64, true, 16},        // bands end on block rows
	BandCase{128, 32, true, 5},
	BandCase{32, 128, false, 13},
	BandCase{256, 256, false, 100},
	BandCase{16, 8, true, 100},        // the level smaller than a band
	BandCase{8, 4, true, 3},           // under two blocks each way: the wrap of the colours
	BandCase{2, 2, false, 1},
	BandCase{1, 1, true, 1}));

// Levels the decoder cannot take are refused, and rows it does not have write nothing.
TEST(PvrLevelDecoder, RefusesWhatItCannotDecodeAndWritesNoRowItHasNot)
{
	const std::vector<AMTC_BLOCK_STRUCT> blocks = RandomBlocks(16, 16, false, 5);
	struct { const char* szName; const AMTC_BLOCK_STRUCT* pLevel; int nWidth; int nHeight; } refused[] = {
		{"no data", nullptr, 16, 16}, {"zero width", blocks.data(), 0, 16}, {"negative height", blocks.data(), 16, -16},
		{"width not a power of two", blocks.data(), 12, 16}, {"height not a power of two", blocks.data(), 16, 24}};
	for (const auto& c : refused)
	{
		PvrLevelDecoder decoder;
		EXPECT_FALSE(decoder.Initialise(c.pLevel, false, c.nWidth, c.nHeight)) << c.szName;
		EXPECT_FALSE(decoder.IsInitialised()) << c.szName;
		std::vector<unsigned char> out(16 * 4, 0xCD);
		decoder.DecodeRows(0, 1, out.data());
		EXPECT_EQ(out, std::vector<unsigned char>(16 * 4, 0xCD)) << c.szName;
	}

	PvrLevelDecoder decoder;
	ASSERT_TRUE(decoder.Initialise(blocks.data(), false, 16, 16));
	struct { int nFirst; int nRows; } outside[] = {{-1, 1}, {16, 1}, {100, 5}, {0, 0}, {3, -2}};
	for (const auto& rows : outside)
	{
		std::vector<unsigned char> out(16 * 4, 0xCD);
		decoder.DecodeRows(rows.nFirst, rows.nRows, out.data());
		EXPECT_EQ(out, std::vector<unsigned char>(16 * 4, 0xCD)) << rows.nFirst << " + " << rows.nRows;
	}
	// A decoder made again for another level forgets the first, and one finalised writes nothing.
	const std::vector<AMTC_BLOCK_STRUCT> other = RandomBlocks(8, 8, true, 6);
	ASSERT_TRUE(decoder.Initialise(other.data(), true, 8, 8));
	std::vector<unsigned char> whole(8 * 8 * 4);
	Texture::DecompressPVRTCScalar(other.data(), true, 8, 8, whole.data());
	std::vector<unsigned char> rows(8 * 8 * 4);
	decoder.DecodeRows(0, 8, rows.data());
	EXPECT_EQ(rows, whole);
	decoder.Finalise();
	std::vector<unsigned char> out(8 * 4, 0xCD);
	decoder.DecodeRows(0, 1, out.data());
	EXPECT_EQ(out, std::vector<unsigned char>(8 * 4, 0xCD));
}

}
