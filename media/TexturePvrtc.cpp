// The software PVRTC decoder of Texture, kept apart from the GL code of Texture.cpp.
#include "media/PvrFormat.h"
#include "media/Texture.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{

// Modulation weights in eighths of colour B. A 4-bit block in its second mode reads the second
// table, where value 2 is also fully transparent.
constexpr uint8_t k_pnWeights[4] = {0, 3, 5, 8};
constexpr uint8_t k_pnPunchThroughWeights[4] = {0, 4, 4, 8};
constexpr uint8_t k_nWeightMask = 0x0F;
constexpr uint8_t k_nPunchThrough = 0x80;
// A 2-bit texel of an interpolating block that stores no value: its four neighbours give it one.
constexpr uint8_t k_nFromNeighbours = 0xFF;

// One pass over a level's blocks, in grid order: the colours of every block (A then B, each
// {red, green, blue, alpha} in 5554 bits) at pColours[(by x nAcross + bx) x 8], and the weight of
// every texel of the block grid, laid out as the grid is (block row by x 4 + row in the block,
// block column bx x block width + column in the block). Levels at least two blocks each way read
// the weight at the texel's own position; smaller ones through the wrap the colours use.
void DecodeBlocks(const AMTC_BLOCK_STRUCT* pLevel, bool bTwoBit, int nAcross, int nDown, uint32_t* pnColumnBits,
	int16_t* pColours, uint8_t* pMap)
{
	const int nBlockWidth = bTwoBit ? 8 : 4;
	const int nMapWidth = nAcross * nBlockWidth;
	const int nMapHeight = nDown * 4;
	// Row and column bits of a block's index never overlap, so each side is worked out once.
	for (int bx = 0; bx < nAcross; ++bx)
		pnColumnBits[bx] = Pvr_TwiddleBlock(0, bx, nAcross, nDown);
	for (int by = 0; by < nDown; ++by)
	{
		const uint32_t nRowBits = Pvr_TwiddleBlock(by, 0, nAcross, nDown);
		for (int bx = 0; bx < nAcross; ++bx, pColours += 8)
		{
			const AMTC_BLOCK_STRUCT& block = pLevel[nRowBits | pnColumnBits[bx]];
			int nColours[2][4];
			Texture::Unpack5554Colour(&block, nColours);
			for (int k = 0; k < 4; ++k)
			{
				pColours[k] = static_cast<int16_t>(nColours[0][k]);
				pColours[4 + k] = static_cast<int16_t>(nColours[1][k]);
			}

			const bool bSecondMode = (block.nPackedData[1] & 1) != 0;
			uint32_t m = block.nPackedData[0];
			uint8_t* pRow = pMap + static_cast<size_t>(by) * 4 * nMapWidth + bx * nBlockWidth;
			for (int y = 0; y < 4; ++y, pRow += nMapWidth)
			{
				for (int x = 0; x < nBlockWidth; ++x)
				{
					if (!bTwoBit)
					{
						const uint32_t nValue = m & 3;
						m >>= 2;
						if (!bSecondMode)
							pRow[x] = k_pnWeights[nValue];
						else
							pRow[x] = k_pnPunchThroughWeights[nValue] | (nValue == 2 ? k_nPunchThrough : 0);
					}
					else if (!bSecondMode)
					{
						pRow[x] = (m & 1) ? 8 : 0;
						m >>= 1;
					}
					else if (((x ^ y) & 1) == 0)
					{
						pRow[x] = k_pnWeights[m & 3];
						m >>= 2;
					}
					else
					{
						pRow[x] = k_nFromNeighbours;
					}
				}
			}
		}
	}
	if (!bTwoBit)
		return;
	// The neighbours of a texel without a value lie on the stored checkerboard (block sides are
	// even), across block edges and round the level's edges, so they all hold weights by now.
	for (int y = 0; y < nMapHeight; ++y)
	{
		const uint8_t* pAbove = pMap + static_cast<size_t>((y - 1) & (nMapHeight - 1)) * nMapWidth;
		const uint8_t* pBelow = pMap + static_cast<size_t>((y + 1) & (nMapHeight - 1)) * nMapWidth;
		uint8_t* pRow = pMap + static_cast<size_t>(y) * nMapWidth;
		for (int x = 0; x < nMapWidth; ++x)
		{
			if (pRow[x] == k_nFromNeighbours)
				pRow[x] = static_cast<uint8_t>((pAbove[x] + pBelow[x] + pRow[(x - 1) & (nMapWidth - 1)]
					+ pRow[(x + 1) & (nMapWidth - 1)] + 2) / 4);
		}
	}
}

}

void Texture::Unpack5554Colour(const AMTC_BLOCK_STRUCT* pBlock, int nColours[2][4])
{
	const uint32_t w = pBlock->nPackedData[1];

	if (w & 0x8000)
	{
		nColours[0][0] = (w >> 10) & 31;
		nColours[0][1] = (w >> 5) & 31;
		nColours[0][2] = (w & 0x1E) | ((w >> 4) & 1);
		nColours[0][3] = 15;
	}
	else
	{
		nColours[0][0] = ((w >> 7) & 0x1E) | ((w >> 11) & 1);
		nColours[0][1] = ((w >> 3) & 0x1E) | ((w >> 7) & 1);
		nColours[0][2] = ((w << 1) & 0x1C) | ((w >> 2) & 3);
		nColours[0][3] = (w >> 11) & 0x0E;
	}

	if (w & 0x80000000u)
	{
		nColours[1][0] = (w >> 26) & 31;
		nColours[1][1] = (w >> 21) & 31;
		nColours[1][2] = (w >> 16) & 31;
		nColours[1][3] = 15;
	}
	else
	{
		nColours[1][0] = ((w >> 23) & 0x1E) | ((w >> 27) & 1);
		nColours[1][1] = ((w >> 19) & 0x1E) | ((w >> 23) & 1);
		nColours[1][2] = ((w >> 15) & 0x1E) | ((w >> 19) & 1);
		nColours[1][3] = (w >> 27) & 0x0E;
	}
}

void Texture::InterpolateColours(const int P[4], const int Q[4], const int R[4], const int S[4], int nTwoBit, int x, int y, int nResult[4])
{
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

// Texel (x, y) blends the colours of the four blocks whose centres surround it: blocks bx and bx + 1
// of block rows by and by + 1, wrapping round the level. The blend is separable, so each texel row
// first blends the two block rows (weight v of 4), and each texel then the two block columns
// (weight u of the block width), in the same integers as blending across first.
namespace
{

// The texels of one run between the same two block columns, in plain integers: the reference the
// vector path is checked against. c and d hold colour A then B ({red, green, blue, alpha} each) at
// the run's first texel and their step per texel.
struct RunScalar
{
	static void Texels(int x, int nEnd, int nBlockWidth, int nHalf, int bx, int bx1, bool bOwnPlace, const uint8_t* pWeights,
		int nColourShift, int nAlphaShift, int c[8], const int d[8], unsigned char*& pTexel)
	{
		for (; x < nEnd; ++x, pTexel += 4)
		{
			const int nInBlockColumn = x & (nBlockWidth - 1);
			const uint8_t nWeight = pWeights[bOwnPlace ? x : (nInBlockColumn < nHalf ? bx1 : bx) * nBlockWidth + nInBlockColumn];
			// Widen to 8 bits a channel: colour 5 bits, alpha 4.
			int e[8];
			for (int k = 0; k < 8; k += 4)
			{
				e[k] = c[k] >> nColourShift;
				e[k + 1] = c[k + 1] >> nColourShift;
				e[k + 2] = c[k + 2] >> nColourShift;
				e[k + 3] = c[k + 3] >> nAlphaShift;
				e[k] += e[k] >> 5;
				e[k + 1] += e[k + 1] >> 5;
				e[k + 2] += e[k + 2] >> 5;
				e[k + 3] += e[k + 3] >> 4;
			}
			const int w = nWeight & k_nWeightMask;
			for (int k = 0; k < 4; ++k)
				pTexel[k] = static_cast<unsigned char>((e[k] * 8 + w * (e[4 + k] - e[k])) >> 3);
			if (nWeight & k_nPunchThrough)
				pTexel[3] = 0;
			for (int k = 0; k < 8; ++k)
				c[k] += d[k];
		}
	}
};

#if defined(__SSE2__)
// The same run with both colours' eight channels in one register. Every value stays in 0 to 2040
// (a blend of two 5-bit colours times 4 and the block width, then 8-bit channels times 8), so 16-bit
// lanes hold them and give the very bytes of the scalar run.
struct RunSse2
{
	static void Texels(int x, int nEnd, int nBlockWidth, int nHalf, int bx, int bx1, bool bOwnPlace, const uint8_t* pWeights,
		int nColourShift, int nAlphaShift, int c[8], const int d[8], unsigned char*& pTexel)
	{
		const __m128i alpha = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
		__m128i cv = _mm_set_epi16(static_cast<short>(c[7]), static_cast<short>(c[6]), static_cast<short>(c[5]),
			static_cast<short>(c[4]), static_cast<short>(c[3]), static_cast<short>(c[2]), static_cast<short>(c[1]),
			static_cast<short>(c[0]));
		const __m128i dv = _mm_set_epi16(static_cast<short>(d[7]), static_cast<short>(d[6]), static_cast<short>(d[5]),
			static_cast<short>(d[4]), static_cast<short>(d[3]), static_cast<short>(d[2]), static_cast<short>(d[1]),
			static_cast<short>(d[0]));
		const __m128i colourShift = _mm_cvtsi32_si128(nColourShift);
		const __m128i alphaShift = _mm_cvtsi32_si128(nAlphaShift);
		const int nFirst = x;
		for (; x < nEnd; ++x, pTexel += 4)
		{
			const int nInBlockColumn = x & (nBlockWidth - 1);
			const uint8_t nWeight = pWeights[bOwnPlace ? x : (nInBlockColumn < nHalf ? bx1 : bx) * nBlockWidth + nInBlockColumn];
			__m128i e = _mm_or_si128(_mm_andnot_si128(alpha, _mm_srl_epi16(cv, colourShift)),
				_mm_and_si128(alpha, _mm_srl_epi16(cv, alphaShift)));
			e = _mm_add_epi16(e, _mm_or_si128(_mm_andnot_si128(alpha, _mm_srli_epi16(e, 5)), _mm_and_si128(alpha, _mm_srli_epi16(e, 4))));
			// Colour B in the low half beside colour A.
			const __m128i b = _mm_unpackhi_epi64(e, e);
			const __m128i w = _mm_set1_epi16(static_cast<short>(nWeight & k_nWeightMask));
			__m128i r = _mm_add_epi16(_mm_slli_epi16(e, 3), _mm_mullo_epi16(w, _mm_sub_epi16(b, e)));
			r = _mm_srli_epi16(r, 3);
			uint32_t nTexel = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(r, r)));
			if (nWeight & k_nPunchThrough)
				nTexel &= 0x00FFFFFFu;
			std::memcpy(pTexel, &nTexel, 4);
			cv = _mm_add_epi16(cv, dv);
		}
		for (int k = 0; k < 8; ++k)
			c[k] += (nEnd - nFirst) * d[k];
	}
};
#endif

template <class Run>
void Decompress(const AMTC_BLOCK_STRUCT* pLevel, bool bTwoBit, int nWidth, int nHeight, unsigned char* pOut)
{
	const int nBlockWidth = bTwoBit ? 8 : 4;
	const int nBlockShift = bTwoBit ? 3 : 2;
	const int nHalf = nBlockWidth / 2;
	const int nAcross = nWidth / nBlockWidth >= 2 ? nWidth / nBlockWidth : 2;
	const int nDown = nHeight / 4 >= 2 ? nHeight / 4 : 2;
	const int nMapWidth = nAcross * nBlockWidth;

	// Per level: the colours of every block, then one row's blend of two block rows (8 values a
	// block column); the column halves of the block indices; the weight of every texel.
	const size_t nBlocks = static_cast<size_t>(nAcross) * nDown;
	const size_t nRowValues = static_cast<size_t>(nAcross) * 8;
	std::unique_ptr<int16_t[]> pColours(new int16_t[nBlocks * 8 + nRowValues]);
	std::unique_ptr<uint32_t[]> pnColumnBits(new uint32_t[nAcross]);
	std::unique_ptr<uint8_t[]> pMap(new uint8_t[static_cast<size_t>(nMapWidth) * nDown * 4]);
	DecodeBlocks(pLevel, bTwoBit, nAcross, nDown, pnColumnBits.get(), pColours.get(), pMap.get());
	int16_t* pBlend = pColours.get() + nBlocks * 8;

	for (int y = 0; y < nHeight; ++y)
	{
		const int by = ((y - 2) & (nHeight - 1)) >> 2;
		const int by1 = (by + 1) & (nDown - 1);
		const int16_t* pAbove = pColours.get() + by * nRowValues;
		const int16_t* pBelow = pColours.get() + by1 * nRowValues;
		const int v = (y + 2) & 3;
		for (size_t i = 0; i < nRowValues; ++i)
			pBlend[i] = static_cast<int16_t>((4 - v) * pAbove[i] + v * pBelow[i]);

		// The texel's weight belongs to the block it lies in: the lower block row for the top
		// half of a block's rows, the right block column for the left half of its columns. From
		// two blocks across, that is the texel's own place in the weight map.
		const int nInBlockRow = y & 3;
		const uint8_t* pWeights = pMap.get() + static_cast<size_t>((nInBlockRow < 2 ? by1 : by) * 4 + nInBlockRow) * nMapWidth;
		const bool bOwnPlace = nWidth >= 2 * nBlockWidth;
		unsigned char* pTexel = pOut + static_cast<size_t>(y) * nWidth * 4;
		const int nColourShift = bTwoBit ? 2 : 1;
		const int nAlphaShift = bTwoBit ? 1 : 0;
		for (int x = 0; x < nWidth;)
		{
			// One run of texels between the same two block columns, u counting up across it.
			const int bx = ((x - nHalf) & (nWidth - 1)) >> nBlockShift;
			const int bx1 = (bx + 1) & (nAcross - 1);
			const int u = (x + nHalf) & (nBlockWidth - 1);
			const int nEnd = x + nBlockWidth - u < nWidth ? x + nBlockWidth - u : nWidth;
			const int16_t* pLeft = pBlend + bx * 8;
			const int16_t* pRight = pBlend + bx1 * 8;
			int c[8];
			int d[8];
			for (int k = 0; k < 8; ++k)
			{
				d[k] = pRight[k] - pLeft[k];
				c[k] = nBlockWidth * pLeft[k] + u * d[k];
			}
			Run::Texels(x, nEnd, nBlockWidth, nHalf, bx, bx1, bOwnPlace, pWeights, nColourShift, nAlphaShift, c, d, pTexel);
			x = nEnd;
		}
	}
}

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
#if defined(__SSE2__)
	Decompress<RunSse2>(pLevel, bTwoBit, nWidth, nHeight, pOut);
#else
	Decompress<RunScalar>(pLevel, bTwoBit, nWidth, nHeight, pOut);
#endif
}

}

void Texture::KeepDecodes(bool bKeep, size_t nBudgetBytes)
{
	KeptDecodes& kept = Kept();
	const std::lock_guard<std::mutex> lock(kept.mutex);
	kept.bKeep = bKeep;
	kept.nBudgetBytes = bKeep ? nBudgetBytes : 0;
	if (!bKeep)
	{
		kept.decodes.clear();
		kept.nBytes = 0;
	}
}

void Texture::DecompressPVRTC(const AMTC_BLOCK_STRUCT* pLevel, bool bTwoBit, int nWidth, int nHeight, unsigned char* pOut)
{
	KeptDecodes& kept = Kept();
	std::unique_lock<std::mutex> lock(kept.mutex);
	if (!kept.bKeep)
	{
		lock.unlock();
		DecompressLevel(pLevel, bTwoBit, nWidth, nHeight, pOut);
		return;
	}
	// The blocks the decoder reads: at least two each way, as it reads them.
	const int nBlockWidth = bTwoBit ? 8 : 4;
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
		if (decode.bTwoBit == bTwoBit && decode.nWidth == nWidth && decode.nHeight == nHeight &&
			decode.blocks.size() == nBlockBytes && std::memcmp(decode.blocks.data(), pBlocks, nBlockBytes) == 0)
		{
			std::memcpy(pOut, decode.texels.data(), nTexelBytes);
			return;
		}
	}
	DecompressLevel(pLevel, bTwoBit, nWidth, nHeight, pOut);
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

void Texture::DecompressPVRTCScalar(const AMTC_BLOCK_STRUCT* pLevel, bool bTwoBit, int nWidth, int nHeight, unsigned char* pOut)
{
	Decompress<RunScalar>(pLevel, bTwoBit, nWidth, nHeight, pOut);
}
