/*
 * Compresses RGBA pictures to PVRTC blocks and writes them as a PVR file, with smaller levels if
 * asked. PvrtcEncoder_EncodeLevel works in two passes: it first gives each block its two colours,
 * then picks for each texel the blend of the surrounding blocks' colours that comes nearest.
 * PvrtcEncoder_WriteFile checks the sides, then alternates encoding with PvrtcEncoder_HalveLevel
 * down to 1 by 1, and saves the header followed by the levels, largest first.
 */
#include "PvrtcEncoder.h"

#include "media/PvrFormat.h"

#include <algorithm>
#include <cstdio>

namespace
{

// Scales 0 to 255 onto the range of nBits, rounding to the nearest step: 128 at 5 bits gives (128
// * 31 + 127) / 255 = 16, and 255 gives 31.
int Quantise(int nValue, int nBits)
{
	const int nMax = (1 << nBits) - 1;
	return (nValue * nMax + 127) / 255;
}

// Half of word 1: colour A (bits 1 to 15, bit 0 being the mode) or colour B (bits 0 to 15, to be
// shifted up by 16), opaque or translucent.
uint32_t PackColour(const int nRgba[4], bool bColourB, bool bOpaque)
{
	if (bOpaque)
	{
		// Bit 15 marks an opaque colour. Colour A has one blue bit less than B, and the shift
		// leaves bit 0 clear for the mode.
		const uint32_t nBlue = bColourB ? Quantise(nRgba[2], 5) : Quantise(nRgba[2], 4) << 1;
		return 0x8000u | (Quantise(nRgba[0], 5) << 10) | (Quantise(nRgba[1], 5) << 5) | nBlue;
	}
	// With bit 15 clear, three bits of alpha are stored and each colour channel has one bit less
	// than in the opaque form.
	const uint32_t nBlue = bColourB ? Quantise(nRgba[2], 4) : Quantise(nRgba[2], 3) << 1;
	return (Quantise(nRgba[3], 3) << 12) | (Quantise(nRgba[0], 4) << 8) | (Quantise(nRgba[1], 4) << 4) | nBlue;
}

bool IsPowerOfTwo(int n)
{
	// The mask test alone would accept 0. For 8, 8 & 7 is 0; for 6, 6 & 5 is 4, so it is refused.
	return n > 0 && (n & (n - 1)) == 0;
}

void PutU32(unsigned char* p, uint32_t n)
{
	p[0] = static_cast<unsigned char>(n);
	p[1] = static_cast<unsigned char>(n >> 8);
	p[2] = static_cast<unsigned char>(n >> 16);
	p[3] = static_cast<unsigned char>(n >> 24);
}

}

std::vector<AMTC_BLOCK_STRUCT> PvrtcEncoder_EncodeLevel(const unsigned char* pRgba, int nWidth, int nHeight, bool bTwoBit, bool bAlpha)
{
	const int nBlockWidth = bTwoBit ? 8 : 4;
	// A level has at least 2 by 2 blocks, however small it is, so a 1 by 1 level still takes 32
	// bytes.
	const int nAcross = std::max(2, nWidth / nBlockWidth);
	const int nDown = nHeight >= 8 ? nHeight / 4 : 2;
	std::vector<AMTC_BLOCK_STRUCT> blocks(static_cast<size_t>(nAcross) * nDown, AMTC_BLOCK_STRUCT{{0, 0}});

	// Colours: at 4 bits a pixel the extremes of the block's texels, which the four weights span;
	// at 2 bits, where a texel can only be A or B, the means of the texels below and above the
	// block's mean brightness. Small levels wrap round.
	for (int by = 0; by < nDown; ++by)
	{
		for (int bx = 0; bx < nAcross; ++bx)
		{
			int nTexels[32][4];
			int nCount = 0;
			int nMin[4] = {255, 255, 255, 255};
			int nMax[4] = {0, 0, 0, 0};
			int nSum[4] = {0, 0, 0, 0};
			for (int y = 0; y < 4; ++y)
			{
				for (int x = 0; x < nBlockWidth; ++x)
				{
					// The mask wraps a coordinate only because the sides are powers of two. In a
					// level 4 wide, block 1 at 4 bits reads x = 6 as 6 & 3 = 2.
					const int tx = (bx * nBlockWidth + x) & (nWidth - 1);
					const int ty = (by * 4 + y) & (nHeight - 1);
					const unsigned char* p = pRgba + (static_cast<size_t>(ty) * nWidth + tx) * 4;
					for (int k = 0; k < 4; ++k)
					{
						nTexels[nCount][k] = p[k];
						nMin[k] = std::min(nMin[k], static_cast<int>(p[k]));
						nMax[k] = std::max(nMax[k], static_cast<int>(p[k]));
						nSum[k] += p[k];
					}
					++nCount;
				}
			}
			int nColourA[4], nColourB[4];
			if (bTwoBit)
			{
				// This holds the block's sum, not its mean. Multiplying each texel's brightness by
				// nCount below makes the comparison equal to one with the mean, without losing a
				// fraction to division.
				const int nMeanBrightness = nSum[0] + nSum[1] + nSum[2] + nSum[3];
				int nLow[4] = {}, nHigh[4] = {};
				int nLowCount = 0, nHighCount = 0;
				for (int i = 0; i < nCount; ++i)
				{
					const int nBrightness = (nTexels[i][0] + nTexels[i][1] + nTexels[i][2] + nTexels[i][3]) * nCount;
					int* pnGroup = nBrightness < nMeanBrightness ? nLow : nHigh;
					(nBrightness < nMeanBrightness ? nLowCount : nHighCount)++;
					for (int k = 0; k < 4; ++k)
						pnGroup[k] += nTexels[i][k];
				}
				for (int k = 0; k < 4; ++k)
				{
					// Texels equal to the mean count as high, so the high group always has a
					// member. The low group is empty when all texels are equally bright, and then
					// A and B both become the high mean.
					nColourA[k] = nLowCount ? nLow[k] / nLowCount : nHigh[k] / nHighCount;
					nColourB[k] = nHighCount ? nHigh[k] / nHighCount : nColourA[k];
				}
			}
			else
			{
				for (int k = 0; k < 4; ++k)
				{
					nColourA[k] = nMin[k];
					nColourB[k] = nMax[k];
				}
			}
			// One texel with alpha below 255 switches both of the block's colours to the
			// translucent form, at the cost of colour bits.
			const bool bOpaque = !bAlpha || nMin[3] == 255;
			blocks[Pvr_TwiddleBlock(by, bx, nAcross, nDown)].nPackedData[1] = PackColour(nColourA, false, bOpaque) | (PackColour(nColourB, true, bOpaque) << 16);
		}
	}

	// Modulation: per texel, the value whose decoded colour is nearest, found with the decoder's
	// own interpolation and addressed the way the decoder reads it.
	static const int s_nWeights[4] = {0, 3, 5, 8};
	const int nTwoBit = bTwoBit ? 1 : 0;
	// This needs the finished first pass, because a texel blends the colours of four blocks, some
	// of which come later in the loop.
	for (int y = 0; y < nHeight; ++y)
	{
		for (int x = 0; x < nWidth; ++x)
		{
			// Colours are centred on their blocks, so the lookup is shifted by half a block. In a
			// level 16 wide at 4 bits, x = 5 lies between blocks 0 and 1, while x = 0 gives (0 -
			// 2) & 15 = 14 and lies between blocks 3 and 0.
			const int bx = ((x - nBlockWidth / 2) & (nWidth - 1)) / nBlockWidth;
			const int by = ((y - 2) & (nHeight - 1)) / 4;
			const int bx1 = (bx + 1) & (nAcross - 1);
			const int by1 = (by + 1) & (nDown - 1);
			const AMTC_BLOCK_STRUCT* pP = &blocks[Pvr_TwiddleBlock(by, bx, nAcross, nDown)];
			const AMTC_BLOCK_STRUCT* pQ = &blocks[Pvr_TwiddleBlock(by, bx1, nAcross, nDown)];
			const AMTC_BLOCK_STRUCT* pR = &blocks[Pvr_TwiddleBlock(by1, bx, nAcross, nDown)];
			const AMTC_BLOCK_STRUCT* pS = &blocks[Pvr_TwiddleBlock(by1, bx1, nAcross, nDown)];
			int nP[2][4], nQ[2][4], nR[2][4], nS[2][4];
			Texture::Unpack5554Colour(pP, nP);
			Texture::Unpack5554Colour(pQ, nQ);
			Texture::Unpack5554Colour(pR, nR);
			Texture::Unpack5554Colour(pS, nS);
			int nA[4], nB[4];
			Texture::InterpolateColours(nP[0], nQ[0], nR[0], nS[0], nTwoBit, x, y, nA);
			Texture::InterpolateColours(nP[1], nQ[1], nR[1], nS[1], nTwoBit, x, y, nB);

			const unsigned char* pTarget = pRgba + (static_cast<size_t>(y) * nWidth + x) * 4;
			int nBest = 0;
			int nBestError = 0x7FFFFFFF;
			const int nCandidates = bTwoBit ? 2 : 4;
			for (int nValue = 0; nValue < nCandidates; ++nValue)
			{
				const int nWeight = bTwoBit ? nValue * 8 : s_nWeights[nValue];
				int nError = 0;
				for (int k = 0; k < 4; ++k)
				{
					// Weights are eighths of the way from A to B: with A = 10, B = 50 and weight
					// 3, (80 + 120) >> 3 = 25.
					const int nDecoded = (nA[k] * 8 + nWeight * (nB[k] - nA[k])) >> 3;
					const int d = nDecoded - pTarget[k];
					nError += d * d;
				}
				// On a tie the lower value stays, so where A and B are equal the result is 0.
				if (nError < nBestError)
				{
					nBestError = nError;
					nBest = nValue;
				}
			}

			// The decoder's table position of this texel, and which of the four blocks holds it.
			const int nRow = (y & 3) | ((~y & 2) << 1);
			// Positions past the first block's size fall in the next block. At 4 bits x = 0, 1, 2,
			// 3 give columns 4, 5, 2, 3, so the first two belong to bx1 as its columns 0 and 1,
			// and the last two to bx. Rows work the same way with by1 and by.
			const int nColumn = bTwoBit ? ((x & 7) | ((~x & 4) << 1)) : ((x & 3) | ((~x & 2) << 1));
			AMTC_BLOCK_STRUCT* pBlock = &blocks[Pvr_TwiddleBlock(nRow >= 4 ? by1 : by, nColumn >= nBlockWidth ? bx1 : bx, nAcross, nDown)];
			const int nLocal = (nRow & 3) * nBlockWidth + nColumn % nBlockWidth;
			// ORing relies on word 0 starting as zero and on each texel having its own place.
			// Either 32 texels of one bit or 16 of two bits fill the word.
			if (bTwoBit)
				pBlock->nPackedData[0] |= static_cast<uint32_t>(nBest) << nLocal;
			else
				pBlock->nPackedData[0] |= static_cast<uint32_t>(nBest) << (nLocal * 2);
		}
	}
	return blocks;
}

std::vector<unsigned char> PvrtcEncoder_HalveLevel(const unsigned char* pRgba, int nWidth, int nHeight)
{
	const int nNewWidth = std::max(1, nWidth / 2);
	const int nNewHeight = std::max(1, nHeight / 2);
	std::vector<unsigned char> result(static_cast<size_t>(nNewWidth) * nNewHeight * 4);
	for (int y = 0; y < nNewHeight; ++y)
	{
		for (int x = 0; x < nNewWidth; ++x)
		{
			// The clamp matters once a side has shrunk to 1: both samples then read the same
			// texel, and the average still divides by four.
			const int x0 = std::min(2 * x, nWidth - 1), x1 = std::min(2 * x + 1, nWidth - 1);
			const int y0 = std::min(2 * y, nHeight - 1), y1 = std::min(2 * y + 1, nHeight - 1);
			for (int k = 0; k < 4; ++k)
			{
				const int nSum = pRgba[(static_cast<size_t>(y0) * nWidth + x0) * 4 + k] + pRgba[(static_cast<size_t>(y0) * nWidth + x1) * 4 + k]
					+ pRgba[(static_cast<size_t>(y1) * nWidth + x0) * 4 + k] + pRgba[(static_cast<size_t>(y1) * nWidth + x1) * 4 + k];
				// Adding 2 rounds to the nearest value: a sum of 43 gives 45 / 4 = 11.
				result[(static_cast<size_t>(y) * nNewWidth + x) * 4 + k] = static_cast<unsigned char>((nSum + 2) / 4);
			}
		}
	}
	return result;
}

bool PvrtcEncoder_WriteFile(const std::string& path, const unsigned char* pRgba, int nWidth, int nHeight,
	bool bTwoBit, bool bMipMaps, bool bAlpha)
{
	// Checked before encoding, since PvrtcEncoder_EncodeLevel wraps coordinates with masks that
	// need powers of two.
	if (!IsPowerOfTwo(nWidth) || !IsPowerOfTwo(nHeight) || nWidth > k_nPvrMaxSide || nHeight > k_nPvrMaxSide)
	{
		fprintf(stderr, "pvrtcenc: %s: the sides must be powers of two up to %d\n", path.c_str(), k_nPvrMaxSide);
		return false;
	}

	const int nBitsPerPixel = bTwoBit ? 2 : 4;
	std::vector<unsigned char> data;
	std::vector<unsigned char> level(pRgba, pRgba + static_cast<size_t>(nWidth) * nHeight * 4);
	int w = nWidth, h = nHeight;
	int nLevels = 0;
	for (;;)
	{
		const std::vector<AMTC_BLOCK_STRUCT> blocks = PvrtcEncoder_EncodeLevel(level.data(), w, h, bTwoBit, bAlpha);
		for (const AMTC_BLOCK_STRUCT& block : blocks)
		{
			unsigned char bytes[8];
			PutU32(bytes, block.nPackedData[0]);
			PutU32(bytes + 4, block.nPackedData[1]);
			data.insert(data.end(), bytes, bytes + 8);
		}
		++nLevels;
		if (!bMipMaps || (w == 1 && h == 1))
			break;
		// Runs before w and h change, because it needs the size of the level it reads. The longer
		// side sets the number of levels: 8 by 2 goes on to 4 by 1, 2 by 1 and 1 by 1.
		level = PvrtcEncoder_HalveLevel(level.data(), w, h);
		w = std::max(1, w / 2);
		h = std::max(1, h / 2);
	}

	unsigned char header[k_nPvrHeaderSize] = {};
	PutU32(header + k_nPvrOffsetHeaderSize, k_nPvrHeaderSize);
	PutU32(header + k_nPvrOffsetHeight, nHeight);
	PutU32(header + k_nPvrOffsetWidth, nWidth);
	// The top level is not counted: an 8 by 8 picture with mipmaps has four levels and stores 3.
	PutU32(header + k_nPvrOffsetMipCount, nLevels - 1);
	PutU32(header + k_nPvrOffsetFlags, (bTwoBit ? k_nPvrFormatPvrtc2 : k_nPvrFormatPvrtc4) | (bMipMaps ? k_nPvrFlagMipMaps : 0));
	PutU32(header + k_nPvrOffsetDataSize, static_cast<uint32_t>(data.size()));
	PutU32(header + k_nPvrOffsetBitsPerPixel, nBitsPerPixel);
	PutU32(header + k_nPvrOffsetAlphaMask, bAlpha ? 0xFF000000u : 0);
	PutU32(header + k_nPvrOffsetTag, k_nPvrTag);
	PutU32(header + k_nPvrOffsetSurfaceCount, 1);

	FILE* pFile = fopen(path.c_str(), "wb");
	if (!pFile)
	{
		fprintf(stderr, "pvrtcenc: cannot write %s\n", path.c_str());
		return false;
	}
	bool bOk = fwrite(header, 1, sizeof header, pFile) == sizeof header;
	bOk = bOk && fwrite(data.data(), 1, data.size(), pFile) == data.size();
	// The file is closed even when a write failed, and a failing close also makes the result
	// false.
	bOk = fclose(pFile) == 0 && bOk;
	if (!bOk)
		fprintf(stderr, "pvrtcenc: cannot write %s\n", path.c_str());
	return bOk;
}
