#include "media/PvrFormat.h"
#include "media/Texture.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <vector>

namespace
{

// Word 1 of a block with both colours opaque: A is R5 G5 B4, B is R5 G5 B5.
uint32_t OpaqueColours(int nRedA, int nGreenA, int nBlueA4, int nRedB, int nGreenB, int nBlueB)
{
	const uint32_t nA = 0x8000u | (nRedA << 10) | (nGreenA << 5) | (nBlueA4 << 1);
	const uint32_t nB = 0x8000u | (nRedB << 10) | (nGreenB << 5) | nBlueB;
	return nA | (nB << 16);
}

std::vector<unsigned char> Decode(const std::vector<AMTC_BLOCK_STRUCT>& blocks, bool bTwoBit, int nWidth, int nHeight)
{
	// Exactly width x height texels: the sanitizer catches a write past the level.
	std::vector<unsigned char> out(static_cast<size_t>(nWidth) * nHeight * 4, 0xCD);
	Texture::DecompressPVRTC(blocks.data(), bTwoBit, nWidth, nHeight, out.data());
	return out;
}

const unsigned char* Texel(const std::vector<unsigned char>& out, int nWidth, int x, int y)
{
	return out.data() + (static_cast<size_t>(y) * nWidth + x) * 4;
}

TEST(Pvrtc, TwiddleInterleavesRowsAndColumnsThenTheLongerSide)
{
	struct { uint32_t nRow, nColumn, nAcross, nDown, nIndex; } cases[] = {
		{0, 0, 2, 2, 0}, {1, 0, 2, 2, 1}, {0, 1, 2, 2, 2}, {1, 1, 2, 2, 3},
		{2, 1, 4, 4, 6}, {1, 2, 4, 4, 9}, {3, 3, 4, 4, 15},
		{0, 2, 4, 2, 4}, {1, 3, 4, 2, 7},       // wider than high: column's high bits on top
		{2, 1, 2, 4, 6}, {3, 0, 2, 4, 5},       // higher than wide: row's high bits on top
		{5, 9, 16, 8, 0x13 | (1u << 6)},  // rows 101 and columns 001 interleave to 010011, then 9 >> 3
	};
	for (const auto& c : cases)
		EXPECT_EQ(c.nIndex, Pvr_TwiddleBlock(c.nRow, c.nColumn, c.nAcross, c.nDown)) << c.nRow << "," << c.nColumn;
}

TEST(Pvrtc, UnpacksOpaqueAndTranslucentColours)
{
	int nColours[2][4];
	AMTC_BLOCK_STRUCT block = {{0, OpaqueColours(31, 1, 10, 2, 17, 21)}};
	Texture::Unpack5554Colour(&block, nColours);
	EXPECT_EQ(31, nColours[0][0]);
	EXPECT_EQ(1, nColours[0][1]);
	EXPECT_EQ(21, nColours[0][2]);    // 4 bits 1010 widened by repeating the top bit
	EXPECT_EQ(15, nColours[0][3]);
	EXPECT_EQ(2, nColours[1][0]);
	EXPECT_EQ(17, nColours[1][1]);
	EXPECT_EQ(21, nColours[1][2]);
	EXPECT_EQ(15, nColours[1][3]);

	// Translucent A: alpha 3 bits 101, R4 1001, G4 0110, B3 011. B: alpha 010, R4 1111, G4 0001, B4 1000.
	const uint32_t nA = (5u << 12) | (9u << 8) | (6u << 4) | (3u << 1);
	const uint32_t nB = (2u << 12) | (15u << 8) | (1u << 4) | 8u;
	block.nPackedData[1] = nA | (nB << 16);
	Texture::Unpack5554Colour(&block, nColours);
	EXPECT_EQ(0x13, nColours[0][0]);  // 1001 -> 10011
	EXPECT_EQ(0x0C, nColours[0][1]);  // 0110 -> 01100
	EXPECT_EQ(0x0D, nColours[0][2]);  // 011 -> 01101
	EXPECT_EQ(0x0A, nColours[0][3]);  // 101 -> 1010
	EXPECT_EQ(0x1F, nColours[1][0]);
	EXPECT_EQ(0x02, nColours[1][1]);
	EXPECT_EQ(0x11, nColours[1][2]);
	EXPECT_EQ(0x04, nColours[1][3]);
}

TEST(Pvrtc, EqualOpaqueColoursDecodeToThatColourAtEveryWeight)
{
	for (bool bTwoBit : {false, true})
	{
		std::vector<AMTC_BLOCK_STRUCT> blocks(4);
		uint32_t nModulation = 0x9E3779B9u;
		for (AMTC_BLOCK_STRUCT& block : blocks)
		{
			block.nPackedData[0] = nModulation;
			block.nPackedData[1] = OpaqueColours(31, 0, 10, 31, 0, 21);
			nModulation = nModulation * 747796405u + 2891336453u;
		}
		if (bTwoBit)
			blocks[1].nPackedData[1] |= 1;   // one interpolated block among direct ones
		const int nWidth = bTwoBit ? 16 : 8;
		const std::vector<unsigned char> out = Decode(blocks, bTwoBit, nWidth, 8);
		for (int y = 0; y < 8; ++y)
		{
			for (int x = 0; x < nWidth; ++x)
			{
				const unsigned char* p = Texel(out, nWidth, x, y);
				ASSERT_EQ(255, p[0]);
				ASSERT_EQ(0, p[1]);
				ASSERT_EQ(173, p[2]);   // 21 << 3 | 21 >> 2
				ASSERT_EQ(255, p[3]) << bTwoBit << " " << x << "," << y;
			}
		}
	}
}

TEST(Pvrtc, PunchThroughValueIsTransparentHalfway)
{
	std::vector<AMTC_BLOCK_STRUCT> blocks(4);
	for (AMTC_BLOCK_STRUCT& block : blocks)
	{
		block.nPackedData[0] = 0xAAAAAAAAu;   // every texel value 2
		block.nPackedData[1] = OpaqueColours(0, 0, 0, 31, 31, 31) | 1;
	}
	const std::vector<unsigned char> out = Decode(blocks, false, 8, 8);
	for (int i = 0; i < 64; ++i)
	{
		EXPECT_EQ(127, out[i * 4 + 0]);   // (0 + 4 x 255) >> 3
		EXPECT_EQ(127, out[i * 4 + 1]);
		EXPECT_EQ(127, out[i * 4 + 2]);
		EXPECT_EQ(0, out[i * 4 + 3]);
	}
}

// One red block among black ones: the colours blend bilinearly between block centres.
TEST(Pvrtc, HandComputedTexelsOfA4BitLevel)
{
	std::vector<AMTC_BLOCK_STRUCT> blocks(4, AMTC_BLOCK_STRUCT{{0, OpaqueColours(0, 0, 0, 0, 0, 0)}});
	blocks[0].nPackedData[1] = OpaqueColours(31, 0, 0, 0, 0, 0);   // block row 0, column 0
	const std::vector<unsigned char> out = Decode(blocks, false, 8, 8);

	struct { int x, y, nRed; } cases[] = {
		{2, 2, 255},   // the red block's centre
		{3, 2, 191},   // a quarter of the way to the black block on the right
		{4, 2, 127},   // halfway
		{6, 2, 0},     // the black block's centre
		{0, 0, 63},    // between four centres, wrapping round the level's edges
		{2, 4, 127},
	};
	for (const auto& c : cases)
	{
		const unsigned char* p = Texel(out, 8, c.x, c.y);
		EXPECT_EQ(c.nRed, p[0]) << c.x << "," << c.y;
		EXPECT_EQ(0, p[1]);
		EXPECT_EQ(0, p[2]);
		EXPECT_EQ(255, p[3]);
	}
}

TEST(Pvrtc, EightByEightTwoBitLevelReadsTwoBlocksEachWay)
{
	// Exactly the 32 bytes of a 16x8 level, block colours telling which block a texel came from.
	ASSERT_EQ(32, Pvr_LevelSize(8, 8, 2));
	std::vector<AMTC_BLOCK_STRUCT> blocks(4);
	const int nReds[4] = {0, 8, 16, 31};
	for (int i = 0; i < 4; ++i)
		blocks[i] = AMTC_BLOCK_STRUCT{{0, OpaqueColours(nReds[i], 0, 0, nReds[i], 0, 0)}};
	const std::vector<unsigned char> out = Decode(blocks, true, 8, 8);

	// Texel (4, 2) sits on block (0, 0)'s centre; texel (4, 6) on block (1, 0)'s, which is block 1.
	EXPECT_EQ(0, Texel(out, 8, 4, 2)[0]);
	EXPECT_EQ(8 * 8 + 2, Texel(out, 8, 4, 6)[0]);
	// Texel (0, 2) is halfway between block (0, 0) and block (0, 1), which is block 2 (red 16):
	// red 8 in 5 bits, 66 in 8. Texel (0, 6) halfway between blocks 1 and 3: red 19.5 -> 160.
	EXPECT_EQ(66, Texel(out, 8, 0, 2)[0]);
	EXPECT_EQ(160, Texel(out, 8, 0, 6)[0]);
}

TEST(Pvrtc, TwoBitInterpolatedBlocksKeepTheirStoredWeights)
{
	// Black to white, every block interpolated with values cycling 0, 1, 2, 3 over its stored texels.
	std::vector<AMTC_BLOCK_STRUCT> blocks(4, AMTC_BLOCK_STRUCT{{0xE4E4E4E4u, OpaqueColours(0, 0, 0, 31, 31, 31) | 1}});
	const std::vector<unsigned char> out = Decode(blocks, true, 16, 8);
	const int nRepVals[4] = {0, 3, 5, 8};

	int nStoredValue[4][8] = {};
	int nNext = 0;
	for (int y = 0; y < 4; ++y)
		for (int x = 0; x < 8; ++x)
			if (((x ^ y) & 1) == 0)
				nStoredValue[y][x] = nNext++ & 3;

	for (int y = 0; y < 8; ++y)
	{
		for (int x = 0; x < 16; ++x)
		{
			if (((x ^ y) & 1) != 0)
				continue;
			const int nWeight = nRepVals[nStoredValue[y & 3][x & 7]];
			EXPECT_EQ((nWeight * 255) >> 3, Texel(out, 16, x, y)[0]) << x << "," << y;
		}
	}
	// A texel between stored ones averages its four neighbours: for (1, 0) those are (0, 0),
	// (2, 0), (1, 1) and, across the block row above, local (1, 3).
	const int nAverage = (nRepVals[0] + nRepVals[1] + nRepVals[nStoredValue[1][1]] + nRepVals[nStoredValue[3][1]] + 2) / 4;
	EXPECT_EQ((nAverage * 255) >> 3, Texel(out, 16, 1, 0)[0]);
}

TEST(Pvrtc, OneTexelLevelBlendsItsFourBlocks)
{
	ASSERT_EQ(32, Pvr_LevelSize(1, 1, 4));
	std::vector<AMTC_BLOCK_STRUCT> blocks(4, AMTC_BLOCK_STRUCT{{0, OpaqueColours(0, 0, 0, 0, 0, 0)}});
	blocks[0].nPackedData[1] = OpaqueColours(31, 0, 0, 0, 0, 0);
	for (bool bTwoBit : {false, true})
	{
		const std::vector<unsigned char> out = Decode(blocks, bTwoBit, 1, 1);
		EXPECT_EQ(63, out[0]);
		EXPECT_EQ(0, out[1]);
		EXPECT_EQ(255, out[3]);
	}
}

// The vector decoder against the scalar one it replaces, byte for byte, on random blocks of every
// kind (opaque and translucent colours, both modes, punch-through values) at every shape of level:
// wider and taller than square, the smallest levels that wrap, 2 and 4 bits a texel.
struct LevelShape
{
	int nWidth;
	int nHeight;
	bool bTwoBit;
};

void PrintTo(const LevelShape& shape, std::ostream* pOut)
{
	*pOut << shape.nWidth << "x" << shape.nHeight << (shape.bTwoBit ? " 2-bit" : " 4-bit");
}

class PvrtcVector : public ::testing::TestWithParam<LevelShape>
{
};

TEST_P(PvrtcVector, DecodesTheBytesOfTheScalarDecoder)
{
	const LevelShape& shape = GetParam();
	const int nBlocks = Pvr_LevelSize(shape.nWidth, shape.nHeight, shape.bTwoBit ? 2 : 4) / 8;
	std::mt19937 random(static_cast<uint32_t>(shape.nWidth * 131 + shape.nHeight * 7 + shape.bTwoBit));
	for (int nRound = 0; nRound < 4; ++nRound)
	{
		std::vector<AMTC_BLOCK_STRUCT> blocks(static_cast<size_t>(nBlocks));
		for (AMTC_BLOCK_STRUCT& block : blocks)
		{
			block.nPackedData[0] = static_cast<uint32_t>(random());
			block.nPackedData[1] = static_cast<uint32_t>(random());
			// Round 1 all opaque, round 2 all translucent, round 3 extreme colours.
			if (nRound == 1)
				block.nPackedData[1] |= 0x80008000u;
			else if (nRound == 2)
				block.nPackedData[1] &= 0x7FFF7FFFu;
			else if (nRound == 3)
				block.nPackedData[1] = (random() & 1) ? 0xFFFFFFFFu : 0x7FFF7FFFu;
		}
		const size_t nBytes = static_cast<size_t>(shape.nWidth) * shape.nHeight * 4;
		std::vector<unsigned char> vector(nBytes, 0xCD);
		std::vector<unsigned char> scalar(nBytes, 0xAB);
		Texture::DecompressPVRTC(blocks.data(), shape.bTwoBit, shape.nWidth, shape.nHeight, vector.data());
		Texture::DecompressPVRTCScalar(blocks.data(), shape.bTwoBit, shape.nWidth, shape.nHeight, scalar.data());
		for (size_t i = 0; i < nBytes; ++i)
		{
			ASSERT_EQ(scalar[i], vector[i]) << "round " << nRound << ", texel " << i / 4 << ", channel " << i % 4;
		}
	}
}

INSTANTIATE_TEST_SUITE_P(Levels, PvrtcVector,
	::testing::Values(LevelShape{1, 1, false}, LevelShape{2, 2, true}, LevelShape{4, 4, false}, LevelShape{8, 4, true},
		LevelShape{8, 8, false}, LevelShape{16, 8, true}, LevelShape{32, 32, false}, LevelShape{32, 32, true},
		LevelShape{64, 16, false}, LevelShape{16, 64, true}, LevelShape{128, 128, false}, LevelShape{256, 64, true}));

}

namespace
{

// Kept decodes answer only the blocks, size and bit depth they were made from: the same bytes read
// as a 2-bit and as a 4-bit level, or at another size, and other bytes of the same hash length, each
// still decode as the scalar decoder does, the first time and from what was kept; and a budget too
// small to keep a level decodes every time.
TEST(PvrtcKept, EveryAnswerIsTheDecodeOfItsOwnBlocks)
{
	std::mt19937 random(66);
	std::vector<AMTC_BLOCK_STRUCT> first(4);
	std::vector<AMTC_BLOCK_STRUCT> second(4);
	for (size_t i = 0; i < first.size(); ++i)
	{
		first[i].nPackedData[0] = static_cast<uint32_t>(random());
		first[i].nPackedData[1] = static_cast<uint32_t>(random());
		second[i] = first[i];
	}
	second[3].nPackedData[1] ^= 0x00420000u;   // colour B of the last block differs
	// Four blocks are all that a 4-bit 8 x 8 or 4 x 4 level and a 2-bit 16 x 8 or 8 x 4 level read.
	const LevelShape shapes[] = {{8, 8, false}, {16, 8, true}, {4, 4, false}, {8, 4, true}};
	struct { const char* szName; size_t nBudget; } budgets[] = {{"kept", size_t(1) << 20}, {"too small", 64}};
	for (const auto& budget : budgets)
	{
		Texture::KeepDecodes(true, budget.nBudget);
		for (int nPass = 0; nPass < 2; ++nPass)
		{
			for (const LevelShape& shape : shapes)
			{
				for (const std::vector<AMTC_BLOCK_STRUCT>* pBlocks : {&first, &second})
				{
					const size_t nBytes = static_cast<size_t>(shape.nWidth) * shape.nHeight * 4;
					std::vector<unsigned char> scalar(nBytes, 0xAB);
					Texture::DecompressPVRTCScalar(pBlocks->data(), shape.bTwoBit, shape.nWidth, shape.nHeight, scalar.data());
					EXPECT_EQ(Decode(*pBlocks, shape.bTwoBit, shape.nWidth, shape.nHeight), scalar)
						<< budget.szName << ", pass " << nPass << ", " << shape.nWidth << " x " << shape.nHeight
						<< (shape.bTwoBit ? " 2-bit" : " 4-bit") << (pBlocks == &first ? ", first" : ", second") << " blocks";
				}
			}
		}
		Texture::KeepDecodes(false);
	}
}

}
