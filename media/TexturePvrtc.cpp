// Texture's software PVRTC entry points and the decodes it keeps; PvrLevelDecoder decodes.
#include "media/PvrLevelDecoder.h"
#include "media/Texture.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

// Splits the second word of a block into its two base colours, the low half into nColours[0] and
// the high half into nColours[1]. Red, green and blue come out as 0 to 31 and alpha as 0 to 15,
// the ranges InterpolateColours scales from. Bit 0 belongs to neither colour and is left unread.
void Texture::Unpack5554Colour(const AMTC_BLOCK_STRUCT* pBlock, int nColours[2][4])
{
	const uint32_t w = pBlock->nPackedData[1];
	// Each colour's top bit picks one of two packings of its other bits. Both are worked out and
	// one kept through a mask: neighbouring blocks' modes are as good as random, and a mispredicted
	// branch a colour cost more than the rest of the unpacking.
	const uint32_t nOpaqueA = 0u - ((w >> 15) & 1);
	const uint32_t nOpaqueB = 0u - (w >> 31);
	auto pick = [](uint32_t nMask, uint32_t nOpaque, uint32_t nTranslucent) {
		return static_cast<int>((nOpaque & nMask) | (nTranslucent & ~nMask));
	};
	// Channels stored in fewer than 5 bits are widened by repeating their top bits at the bottom,
	// so that zero stays 0 and full stays 31: a 4-bit 1001 becomes 10011, which is 19.
	nColours[0][0] = pick(nOpaqueA, (w >> 10) & 31, ((w >> 7) & 0x1E) | ((w >> 11) & 1));
	nColours[0][1] = pick(nOpaqueA, (w >> 5) & 31, ((w >> 3) & 0x1E) | ((w >> 7) & 1));
	nColours[0][2] = pick(nOpaqueA, (w & 0x1E) | ((w >> 4) & 1), ((w << 1) & 0x1C) | ((w >> 2) & 3));
	// Translucent alpha has 3 bits and moves up one, giving even values from 0 to 14; 15 is left
	// to the opaque packing.
	nColours[0][3] = pick(nOpaqueA, 15, (w >> 11) & 0x0E);
	nColours[1][0] = pick(nOpaqueB, (w >> 26) & 31, ((w >> 23) & 0x1E) | ((w >> 27) & 1));
	nColours[1][1] = pick(nOpaqueB, (w >> 21) & 31, ((w >> 19) & 0x1E) | ((w >> 23) & 1));
	nColours[1][2] = pick(nOpaqueB, (w >> 16) & 31, ((w >> 15) & 0x1E) | ((w >> 19) & 1));
	nColours[1][3] = pick(nOpaqueB, 15, (w >> 27) & 0x0E);
}

void Texture::InterpolateColours(const int P[4], const int Q[4], const int R[4], const int S[4], int nTwoBit, int x, int y, int nResult[4])
{
	// Rows 0 to 3 of a block give weights 2, 3, 0 and 1: row 2 takes P and Q alone, and row 1 lies
	// three quarters of the way to R and S.
	const int v = ((y & 3) | ((~y & 2) << 1)) - 2;
	int u;
	int nScale;
	if (nTwoBit)
	{
		u = ((x & 7) | ((~x & 4) << 1)) - 4;
		nScale = 8;
	}
	else
	{
		u = ((x & 3) | ((~x & 2) << 1)) - 2;
		nScale = 4;
	}

	for (int k = 0; k < 4; ++k)
	{
		const int t1 = P[k] * nScale + u * (Q[k] - P[k]);
		const int t2 = R[k] * nScale + u * (S[k] - R[k]);
		nResult[k] = t1 * 4 + v * (t2 - t1);
	}

	// The sums carry a total weight of 32 here and 16 below. The shifts bring full colour to 248
	// and full alpha to 240, and the additions at the end stretch both to 255: with weight 16, red
	// 31 gives 496, then 248, then 248 + 7. Alpha 15 gives 240 there without a shift.
	if (nTwoBit)
	{
		nResult[0] >>= 2;
		nResult[1] >>= 2;
		nResult[2] >>= 2;
		nResult[3] >>= 1;
	}
	else
	{
		nResult[0] >>= 1;
		nResult[1] >>= 1;
		nResult[2] >>= 1;
	}

	nResult[0] += nResult[0] >> 5;
	nResult[1] += nResult[1] >> 5;
	nResult[2] += nResult[2] >> 5;
	nResult[3] += nResult[3] >> 4;
}

namespace
{

// A kept decode answers only the very blocks it was made from: the hash finds candidates, the
// blocks themselves decide.
struct KeptDecode
{
	bool bTwoBit = false;
	int nWidth = 0;
	int nHeight = 0;
	std::vector<unsigned char> blocks;
	std::vector<unsigned char> texels;
};

struct KeptDecodes
{
	std::mutex mutex;
	bool bKeep = false;
	size_t nBudgetBytes = 0;
	// Blocks plus texels of all kept decodes, without the containers' own overhead.
	size_t nBytes = 0;
	std::unordered_multimap<uint64_t, KeptDecode> decodes;
};

KeptDecodes& Kept()
{
	static KeptDecodes s_kept;
	return s_kept;
}

uint64_t HashBlocks(const unsigned char* pBlocks, size_t nBytes)
{
	// FNV-1a over 64-bit words: every block is a whole word.
	uint64_t nHash = 0xCBF29CE484222325ull;
	for (size_t i = 0; i + 8 <= nBytes; i += 8)
	{
		uint64_t nWord;
		std::memcpy(&nWord, pBlocks + i, 8);
		nHash = (nHash ^ nWord) * 0x100000001B3ull;
	}
	return nHash;
}

void DecompressLevel(const AMTC_BLOCK_STRUCT* pLevel, bool bTwoBit, int nWidth, int nHeight, unsigned char* pOut)
{
	PvrLevelDecoder decoder;
	// A level the decoder refuses leaves pOut as it was.
	if (decoder.Initialise(pLevel, bTwoBit, nWidth, nHeight))
		decoder.DecodeRows(0, nHeight, pOut);
}

}

void Texture::KeepDecodes(bool bKeep, size_t nBudgetBytes)
{
	KeptDecodes& kept = Kept();
	const std::lock_guard<std::mutex> lock(kept.mutex);
	kept.bKeep = bKeep;
	kept.nBudgetBytes = bKeep ? nBudgetBytes : 0;
	// Turning keeping on again only changes the budget: what is already kept stays, even above a
	// smaller one.
	if (!bKeep)
	{
		kept.decodes.clear();
		kept.nBytes = 0;
	}
}

bool Texture::IsKeepingDecodes()
{
	KeptDecodes& kept = Kept();
	const std::lock_guard<std::mutex> lock(kept.mutex);
	return kept.bKeep;
}

void Texture::DecompressPVRTC(const AMTC_BLOCK_STRUCT* pLevel, bool bTwoBit, int nWidth, int nHeight, unsigned char* pOut)
{
	KeptDecodes& kept = Kept();
	std::unique_lock<std::mutex> lock(kept.mutex);
	if (!kept.bKeep)
	{
		// Decoding without the lock lets threads work side by side when nothing is kept.
		lock.unlock();
		DecompressLevel(pLevel, bTwoBit, nWidth, nHeight, pOut);
		return;
	}
	// The blocks the decoder reads: at least two each way, as it reads them.
	const int nBlockWidth = bTwoBit ? 8 : 4;
	// A 4 x 4 level in 4 x 4 blocks still counts as 2 x 2 blocks, so pLevel must hold all four.
	const size_t nAcross = static_cast<size_t>(nWidth / nBlockWidth >= 2 ? nWidth / nBlockWidth : 2);
	const size_t nDown = static_cast<size_t>(nHeight / 4 >= 2 ? nHeight / 4 : 2);
	const size_t nBlockBytes = nAcross * nDown * sizeof(AMTC_BLOCK_STRUCT);
	const size_t nTexelBytes = static_cast<size_t>(nWidth) * nHeight * 4;
	const unsigned char* pBlocks = reinterpret_cast<const unsigned char*>(pLevel);
	const uint64_t nHash = HashBlocks(pBlocks, nBlockBytes);
	const auto range = kept.decodes.equal_range(nHash);
	for (auto it = range.first; it != range.second; ++it)
	{
		const KeptDecode& decode = it->second;
		// The size must match too: a 16 x 8 and an 8 x 16 level can share the same 8 blocks but
		// lay out their texels differently.
		if (decode.bTwoBit == bTwoBit && decode.nWidth == nWidth && decode.nHeight == nHeight &&
			decode.blocks.size() == nBlockBytes && std::memcmp(decode.blocks.data(), pBlocks, nBlockBytes) == 0)
		{
			std::memcpy(pOut, decode.texels.data(), nTexelBytes);
			return;
		}
	}
	DecompressLevel(pLevel, bTwoBit, nWidth, nHeight, pOut);
	// A decode that would pass the budget still reaches the caller in pOut but is not kept;
	// nothing older is dropped to make room.
	if (kept.nBytes + nBlockBytes + nTexelBytes > kept.nBudgetBytes)
		return;
	KeptDecode decode;
	decode.bTwoBit = bTwoBit;
	decode.nWidth = nWidth;
	decode.nHeight = nHeight;
	decode.blocks.assign(pBlocks, pBlocks + nBlockBytes);
	decode.texels.assign(pOut, pOut + nTexelBytes);
	kept.nBytes += nBlockBytes + nTexelBytes;
	kept.decodes.emplace(nHash, std::move(decode));
}

// Neither looks in the kept decodes nor adds to them, and takes no lock.
void Texture::DecompressPVRTCScalar(const AMTC_BLOCK_STRUCT* pLevel, bool bTwoBit, int nWidth, int nHeight, unsigned char* pOut)
{
	PvrLevelDecoder decoder;
	if (decoder.Initialise(pLevel, bTwoBit, nWidth, nHeight))
		decoder.DecodeRowsScalar(0, nHeight, pOut);
}
