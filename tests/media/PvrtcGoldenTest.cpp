#include "media/PvrFormat.h"
#include "media/Texture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

// The decoder's exact output, pinned: whole mip chains of pseudo-random blocks (every mode, opaque
// and translucent colours, punch-through) decode to the same bytes as when these sums were taken.
// Any rework of the decoder must leave every texel of every level as it was.

namespace
{

struct GoldenChain
{
	bool bTwoBit;
	int nWidth;
	int nHeight;
	uint32_t nSeed;
	uint64_t nDigest;   // FNV-1a over the RGBA bytes of every level, largest first
};

// The blocks of a full chain laid out as a file holds them, each level at least two blocks each way.
std::vector<AMTC_BLOCK_STRUCT> RandomChain(const GoldenChain& c)
{
	const int nBits = c.bTwoBit ? 2 : 4;
	size_t nBytes = 0;
	for (int w = c.nWidth, h = c.nHeight;; w = std::max(1, w / 2), h = std::max(1, h / 2))
	{
		nBytes += Pvr_LevelSize(w, h, nBits);
		if (w == 1 && h == 1)
			break;
	}
	std::vector<AMTC_BLOCK_STRUCT> blocks(nBytes / sizeof(AMTC_BLOCK_STRUCT));
	uint32_t nState = c.nSeed;
	auto next = [&nState] {
		nState ^= nState << 13;
		nState ^= nState >> 17;
		nState ^= nState << 5;
		return nState;
	};
	for (AMTC_BLOCK_STRUCT& block : blocks)
	{
		block.nPackedData[0] = next();
		block.nPackedData[1] = next();
	}
	return blocks;
}

uint64_t DigestOfChain(const GoldenChain& c, int* pnLevels)
{
	const std::vector<AMTC_BLOCK_STRUCT> blocks = RandomChain(c);
	const int nBits = c.bTwoBit ? 2 : 4;
	uint64_t nDigest = 14695981039346656037ull;
	size_t nBlock = 0;
	*pnLevels = 0;
	for (int w = c.nWidth, h = c.nHeight;; w = std::max(1, w / 2), h = std::max(1, h / 2))
	{
		// Exactly w x h texels, so the sanitizer sees any write past the level; the fill shows any
		// texel left unwritten.
		std::vector<unsigned char> out(static_cast<size_t>(w) * h * 4, 0xCD);
		Texture::DecompressPVRTC(blocks.data() + nBlock, c.bTwoBit, w, h, out.data());
		for (unsigned char nByte : out)
		{
			nDigest ^= nByte;
			nDigest *= 1099511628211ull;
		}
		nBlock += Pvr_LevelSize(w, h, nBits) / sizeof(AMTC_BLOCK_STRUCT);
		++*pnLevels;
		if (w == 1 && h == 1)
			break;
	}
	return nDigest;
}

class PvrtcGolden : public ::testing::TestWithParam<GoldenChain> {};

TEST_P(PvrtcGolden, EveryLevelDecodesBitForBitAsPinned)
{
	const GoldenChain c = GetParam();
	int nLevels = 0;
	const uint64_t nDigest = DigestOfChain(c, &nLevels);
	EXPECT_EQ(c.nDigest, nDigest) << (c.bTwoBit ? "2" : "4") << " bits, " << c.nWidth << " x " << c.nHeight
		<< ", " << nLevels << " levels: 0x" << std::hex << nDigest;
}

INSTANTIATE_TEST_SUITE_P(Chains, PvrtcGolden, ::testing::Values(
	// The board's size, square down to 1 x 1.
	GoldenChain{false, 256, 256, 0x2545F491u, 0x799649fcc025874aull},
	GoldenChain{true, 256, 256, 0x9E3779B9u, 0x158a70b0642ac6f4ull},
	// Wide and tall: levels narrower than two blocks (4 x 1, 2 x 1, 1 x 4 ...) still read two.
	GoldenChain{false, 64, 16, 0x85EBCA6Bu, 0x7017e13c5a28beecull},
	GoldenChain{false, 16, 64, 0xC2B2AE35u, 0x352c604af07a2f21ull},
	GoldenChain{false, 8, 128, 0x27D4EB2Fu, 0xcb5b1e1cd4b727cfull},
	GoldenChain{true, 128, 32, 0x165667B1u, 0x2d73afd1b5709db7ull},
	GoldenChain{true, 32, 128, 0xD3A2646Cu, 0x59434af1bed4a85cull},
	GoldenChain{true, 256, 8, 0xFD7046C5u, 0x8bdd7bb11ad7a38bull},
	GoldenChain{true, 8, 64, 0xB55A4F09u, 0xfd0d1056b07e2e89ull}),
	[](const ::testing::TestParamInfo<GoldenChain>& info) {
		return std::string(info.param.bTwoBit ? "TwoBit" : "FourBit") + std::to_string(info.param.nWidth) + "x"
			+ std::to_string(info.param.nHeight);
	});

}
