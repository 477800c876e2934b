// The software PVRTC decode of one level, block pass then rows.
#include "media/PvrLevelDecoder.h"

#include "media/PvrFormat.h"

#include <cstddef>
#include <cstring>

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

// The weights of a 4-bit block's row of four texels, for each byte of its modulation bits and each
// mode: a row is one table read instead of four shifts, masks and a branch on the mode a texel.
struct WeightRow
{
	uint8_t an[4];
};

struct WeightRows
{
	WeightRow aRows[2][256];
};

constexpr WeightRows MakeWeightRows()
{
	WeightRows rows{};
	for (int nMode = 0; nMode < 2; ++nMode)
	{
		for (int nBits = 0; nBits < 256; ++nBits)
		{
			for (int x = 0; x < 4; ++x)
			{
				const int nValue = (nBits >> (2 * x)) & 3;
				rows.aRows[nMode][nBits].an[x] = nMode == 0 ? k_pnWeights[nValue]
					: static_cast<uint8_t>(k_pnPunchThroughWeights[nValue] | (nValue == 2 ? k_nPunchThrough : 0));
			}
		}
	}
	return rows;
}

constexpr WeightRows k_weightRows = MakeWeightRows();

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
			if (!bTwoBit)
			{
				const WeightRow* pRows = k_weightRows.aRows[bSecondMode ? 1 : 0];
				for (int y = 0; y < 4; ++y, pRow += nMapWidth, m >>= 8)
					std::memcpy(pRow, pRows[m & 0xFF].an, 4);
				continue;
			}
			for (int y = 0; y < 4; ++y, pRow += nMapWidth)
			{
				for (int x = 0; x < nBlockWidth; ++x)
				{
					if (!bSecondMode)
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

// The texels of one run between the same two block columns, in plain integers: the reference the
// vector path is checked against. c and d hold colour A then B ({red, green, blue, alpha} each) at
// the run's first texel and their step per texel.
struct RunScalar
{
	// The run's first texel's colours and their step per texel, from the two block columns' blends
	// (colour A then B, {red, green, blue, alpha} each) and u, the first texel's place between them.
	static void Run(int x, int nEnd, int nBlockWidth, int nHalf, int bx, int bx1, bool bOwnPlace, const uint8_t* pWeights,
		int nColourShift, int nAlphaShift, const int16_t* pLeft, const int16_t* pRight, int u, unsigned char*& pTexel)
	{
		int c[8];
		int d[8];
		for (int k = 0; k < 8; ++k)
		{
			d[k] = pRight[k] - pLeft[k];
			c[k] = nBlockWidth * pLeft[k] + u * d[k];
		}
		Texels(x, nEnd, nBlockWidth, nHalf, bx, bx1, bOwnPlace, pWeights, nColourShift, nAlphaShift, c, d, pTexel);
	}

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
	// As RunScalar::Run, the colours and steps made in the register from the blends themselves (each
	// value of them fits a 16-bit lane, as above): the eight values made one at a time and moved
	// into the register a lane at a time cost a four-texel run as much as its texels.
	static void Run(int x, int nEnd, int nBlockWidth, int nHalf, int bx, int bx1, bool bOwnPlace, const uint8_t* pWeights,
		int nColourShift, int nAlphaShift, const int16_t* pLeft, const int16_t* pRight, int u, unsigned char*& pTexel)
	{
		const __m128i left = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pLeft));
		const __m128i dv = _mm_sub_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pRight)), left);
		__m128i cv = _mm_add_epi16(_mm_mullo_epi16(left, _mm_set1_epi16(static_cast<short>(nBlockWidth))),
			_mm_mullo_epi16(dv, _mm_set1_epi16(static_cast<short>(u))));
		Texels(x, nEnd, nBlockWidth, nHalf, bx, bx1, bOwnPlace, pWeights, nColourShift, nAlphaShift, cv, dv, pTexel);
	}

	static void Texels(int x, int nEnd, int nBlockWidth, int nHalf, int bx, int bx1, bool bOwnPlace, const uint8_t* pWeights,
		int nColourShift, int nAlphaShift, __m128i cv, const __m128i dv, unsigned char*& pTexel)
	{
		const __m128i alpha = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
		const __m128i colourShift = _mm_cvtsi32_si128(nColourShift);
		const __m128i alphaShift = _mm_cvtsi32_si128(nAlphaShift);
		// Both colours widened to 8 bits a channel (colour 5 bits, alpha 4), as the scalar run does.
		auto widen = [&](__m128i c) {
			__m128i e = _mm_or_si128(_mm_andnot_si128(alpha, _mm_srl_epi16(c, colourShift)), _mm_and_si128(alpha, _mm_srl_epi16(c, alphaShift)));
			return _mm_add_epi16(e, _mm_or_si128(_mm_andnot_si128(alpha, _mm_srli_epi16(e, 5)), _mm_and_si128(alpha, _mm_srli_epi16(e, 4))));
		};
		if (bOwnPlace)
		{
			// Four texels at a time, their weights side by side in the map: colour A of two texels in
			// one register against their colour B in another, each lane weighted by its own texel,
			// and the four texels stored at once. Most of a row is whole runs of four.
			const __m128i zero = _mm_setzero_si128();
			const __m128i weightMask = _mm_set1_epi16(k_nWeightMask);
			const __m128i punchThrough = _mm_set1_epi32(k_nPunchThrough);
			const __m128i alphaBytes = _mm_set1_epi32(static_cast<int>(0xFF000000u));
			for (; nEnd - x >= 4; x += 4, pTexel += 16)
			{
				const __m128i e0 = widen(cv);
				cv = _mm_add_epi16(cv, dv);
				const __m128i e1 = widen(cv);
				cv = _mm_add_epi16(cv, dv);
				const __m128i e2 = widen(cv);
				cv = _mm_add_epi16(cv, dv);
				const __m128i e3 = widen(cv);
				cv = _mm_add_epi16(cv, dv);
				uint32_t nWeights;
				std::memcpy(&nWeights, pWeights + x, 4);
				const __m128i weights = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(nWeights)), zero);
				const __m128i pairs = _mm_unpacklo_epi16(_mm_and_si128(weights, weightMask), _mm_and_si128(weights, weightMask));
				const __m128i w01 = _mm_unpacklo_epi32(pairs, pairs);
				const __m128i w23 = _mm_unpackhi_epi32(pairs, pairs);
				const __m128i a01 = _mm_unpacklo_epi64(e0, e1);
				const __m128i a23 = _mm_unpacklo_epi64(e2, e3);
				const __m128i r01 = _mm_srli_epi16(
					_mm_add_epi16(_mm_slli_epi16(a01, 3), _mm_mullo_epi16(w01, _mm_sub_epi16(_mm_unpackhi_epi64(e0, e1), a01))), 3);
				const __m128i r23 = _mm_srli_epi16(
					_mm_add_epi16(_mm_slli_epi16(a23, 3), _mm_mullo_epi16(w23, _mm_sub_epi16(_mm_unpackhi_epi64(e2, e3), a23))), 3);
				const __m128i cleared = _mm_and_si128(
					_mm_cmpeq_epi32(_mm_and_si128(_mm_unpacklo_epi16(weights, zero), punchThrough), punchThrough), alphaBytes);
				_mm_storeu_si128(reinterpret_cast<__m128i*>(pTexel), _mm_andnot_si128(cleared, _mm_packus_epi16(r01, r23)));
			}
		}
		for (; x < nEnd; ++x, pTexel += 4)
		{
			const int nInBlockColumn = x & (nBlockWidth - 1);
			const uint8_t nWeight = pWeights[bOwnPlace ? x : (nInBlockColumn < nHalf ? bx1 : bx) * nBlockWidth + nInBlockColumn];
			const __m128i e = widen(cv);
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
	}
};
#endif

}

namespace
{

// Blocks across and down: at least two each way, as the level's data holds them.
int Across(bool bTwoBit, int nWidth)
{
	const int nBlockWidth = bTwoBit ? 8 : 4;
	return nWidth / nBlockWidth >= 2 ? nWidth / nBlockWidth : 2;
}

int Down(int nHeight)
{
	return nHeight / 4 >= 2 ? nHeight / 4 : 2;
}

// Both colours of every block, then one texel row's blend.
size_t ColourValues(int nAcross, int nDown)
{
	return static_cast<size_t>(nAcross) * nDown * 8 + static_cast<size_t>(nAcross) * 8;
}

}

size_t PvrLevelDecoder::ScratchBytes(bool bTwoBit, int nWidth, int nHeight)
{
	const int nAcross = Across(bTwoBit, nWidth);
	const int nDown = Down(nHeight);
	return ColourValues(nAcross, nDown) * sizeof(int16_t) + static_cast<size_t>(nAcross) * (bTwoBit ? 8 : 4) * nDown * 4 +
		static_cast<size_t>(nAcross) * sizeof(uint32_t);
}

bool PvrLevelDecoder::Initialise(const AMTC_BLOCK_STRUCT* pLevel, bool bTwoBitIn, int nWidthIn, int nHeightIn)
{
	Finalise();
	if (!pLevel || nWidthIn <= 0 || nHeightIn <= 0 || (nWidthIn & (nWidthIn - 1)) != 0 || (nHeightIn & (nHeightIn - 1)) != 0)
		return false;
	bTwoBit = bTwoBitIn;
	nWidth = nWidthIn;
	nHeight = nHeightIn;
	const int nBlockWidth = bTwoBit ? 8 : 4;
	nAcross = Across(bTwoBit, nWidth);
	nDown = Down(nHeight);
	pColours.reset(new int16_t[ColourValues(nAcross, nDown)]);
	pMap.reset(new uint8_t[static_cast<size_t>(nAcross) * nBlockWidth * nDown * 4]);
	std::unique_ptr<uint32_t[]> pnColumnBits(new uint32_t[static_cast<size_t>(nAcross)]);
	DecodeBlocks(pLevel, bTwoBit, nAcross, nDown, pnColumnBits.get(), pColours.get(), pMap.get());
	return true;
}

void PvrLevelDecoder::Finalise()
{
	pColours.reset();
	pMap.reset();
	nWidth = nHeight = nAcross = nDown = 0;
}

namespace
{

// Texel (x, y) blends the colours of the four blocks whose centres surround it: blocks bx and bx + 1
// of block rows by and by + 1, wrapping round the level. The blend is separable, so each texel row
// first blends the two block rows (weight v of 4), and each texel then the two block columns
// (weight u of the block width), in the same integers as blending across first.
// Plain values rather than the decoder's members: the texel stores may alias any member, which
// the loops would otherwise read again after every store.
template <class Run>
void DecodeRowsOf(const int16_t* pColours, const uint8_t* pMap, int16_t* pBlend, bool bTwoBit, int nWidth, int nHeight,
	int nAcross, int nDown, int nFirstRow, int nEndRow, unsigned char* pOut)
{
	const int nBlockWidth = bTwoBit ? 8 : 4;
	const int nBlockShift = bTwoBit ? 3 : 2;
	const int nHalf = nBlockWidth / 2;
	const int nMapWidth = nAcross * nBlockWidth;
	const size_t nRowValues = static_cast<size_t>(nAcross) * 8;

	for (int y = nFirstRow; y < nEndRow; ++y)
	{
		const int by = ((y - 2) & (nHeight - 1)) >> 2;
		const int by1 = (by + 1) & (nDown - 1);
		const int16_t* pAbove = pColours + by * nRowValues;
		const int16_t* pBelow = pColours + by1 * nRowValues;
		const int v = (y + 2) & 3;
		for (size_t i = 0; i < nRowValues; ++i)
			pBlend[i] = static_cast<int16_t>((4 - v) * pAbove[i] + v * pBelow[i]);

		// The texel's weight belongs to the block it lies in: the lower block row for the top
		// half of a block's rows, the right block column for the left half of its columns. From
		// two blocks across, that is the texel's own place in the weight map.
		const int nInBlockRow = y & 3;
		const uint8_t* pWeights = pMap + static_cast<size_t>((nInBlockRow < 2 ? by1 : by) * 4 + nInBlockRow) * nMapWidth;
		const bool bOwnPlace = nWidth >= 2 * nBlockWidth;
		unsigned char* pTexel = pOut + static_cast<size_t>(y - nFirstRow) * nWidth * 4;
		const int nColourShift = bTwoBit ? 2 : 1;
		const int nAlphaShift = bTwoBit ? 1 : 0;
		for (int x = 0; x < nWidth;)
		{
			// One run of texels between the same two block columns, u counting up across it.
			const int bx = ((x - nHalf) & (nWidth - 1)) >> nBlockShift;
			const int bx1 = (bx + 1) & (nAcross - 1);
			const int u = (x + nHalf) & (nBlockWidth - 1);
			const int nEnd = x + nBlockWidth - u < nWidth ? x + nBlockWidth - u : nWidth;
			Run::Run(x, nEnd, nBlockWidth, nHalf, bx, bx1, bOwnPlace, pWeights, nColourShift, nAlphaShift, pBlend + bx * 8,
				pBlend + bx1 * 8, u, pTexel);
			x = nEnd;
		}
	}
}

}

template <class Run>
void PvrLevelDecoder::Rows(int nFirstRow, int nRows, unsigned char* pOut)
{
	if (!pColours || nFirstRow < 0 || nRows <= 0 || nFirstRow >= nHeight)
		return;
	const int nEndRow = nRows < nHeight - nFirstRow ? nFirstRow + nRows : nHeight;
	const size_t nBlocks = static_cast<size_t>(nAcross) * nDown;
	DecodeRowsOf<Run>(pColours.get(), pMap.get(), pColours.get() + nBlocks * 8, bTwoBit, nWidth, nHeight, nAcross, nDown,
		nFirstRow, nEndRow, pOut);
}

void PvrLevelDecoder::DecodeRows(int nFirstRow, int nRows, unsigned char* pOut)
{
#if defined(__SSE2__)
	Rows<RunSse2>(nFirstRow, nRows, pOut);
#else
	Rows<RunScalar>(nFirstRow, nRows, pOut);
#endif
}

void PvrLevelDecoder::DecodeRowsScalar(int nFirstRow, int nRows, unsigned char* pOut)
{
	Rows<RunScalar>(nFirstRow, nRows, pOut);
}
