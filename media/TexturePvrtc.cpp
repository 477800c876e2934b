// The software PVRTC decoder of Texture, kept apart from the GL code of Texture.cpp.
#include "media/Texture.h"
#include "media/PvrFormat.h"

#include <cstddef>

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

void Texture::UnpackModulations(const AMTC_BLOCK_STRUCT* pBlock, int nTwoBit, int nValues[8][16], int nModes[8][16], int nStartX, int nStartY)
{
	const int nMode = pBlock->nPackedData[1] & 1;
	uint32_t m = pBlock->nPackedData[0];

	if (nTwoBit)
	{
		for (int y = 0; y < 4; ++y)
		{
			for (int x = 0; x < 8; ++x)
			{
				nModes[nStartY + y][nStartX + x] = nMode;
				if (nMode)
				{
					// Interpolated: only the checkerboard texels carry a value.
					if (((x ^ y) & 1) == 0)
					{
						nValues[nStartY + y][nStartX + x] = m & 3;
						m >>= 2;
					}
				}
				else
				{
					nValues[nStartY + y][nStartX + x] = (m & 1) ? 3 : 0;
					m >>= 1;
				}
			}
		}
	}
	else
	{
		for (int y = 0; y < 4; ++y)
		{
			for (int x = 0; x < 4; ++x)
			{
				nModes[nStartY + y][nStartX + x] = nMode;
				nValues[nStartY + y][nStartX + x] = m & 3;
				m >>= 2;
			}
		}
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

void Texture::GetModulationValue(int x, int y, int nTwoBit, const int nValues[8][16], const int nModes[8][16], int* pnWeight, int* pnPunchThrough)
{
	static const int RepVals0[4] = {0, 3, 5, 8};
	static const int RepVals1[4] = {0, 4, 4, 8};

	const int nRow = (y & 3) | ((~y & 2) << 1);
	const int nColumn = nTwoBit ? ((x & 7) | ((~x & 4) << 1)) : ((x & 3) | ((~x & 2) << 1));
	*pnPunchThrough = 0;

	if (nModes[nRow][nColumn] == 0)
	{
		*pnWeight = RepVals0[nValues[nRow][nColumn]];
	}
	else if (!nTwoBit)
	{
		*pnWeight = RepVals1[nValues[nRow][nColumn]];
		if (nValues[nRow][nColumn] == 2)
			*pnPunchThrough = 1;
	}
	else if (((nColumn ^ nRow) & 1) == 0)
	{
		*pnWeight = RepVals0[nValues[nRow][nColumn]];
	}
	else
	{
		*pnWeight = (RepVals0[nValues[nRow - 1][nColumn]] + RepVals0[nValues[nRow + 1][nColumn]]
			+ RepVals0[nValues[nRow][nColumn - 1]] + RepVals0[nValues[nRow][nColumn + 1]] + 2) / 4;
	}
}

void Texture::DecompressPVRTC(const AMTC_BLOCK_STRUCT* pLevel, bool bTwoBit, int nWidth, int nHeight, unsigned char* pOut)
{
	const int nTwoBit = bTwoBit ? 1 : 0;
	const int nBlockWidth = bTwoBit ? 8 : 4;
	const int nBlockHeight = 4;
	int nAcross = nWidth / nBlockWidth;
	if (nAcross < 2)
		nAcross = 2;
	const int nDown = nHeight >= 8 ? nHeight / nBlockHeight : 2;

	int nColours[4][2][4] = {};
	int nValues[8][16] = {};
	int nModes[8][16] = {};
	const AMTC_BLOCK_STRUCT* pLast[4] = {nullptr, nullptr, nullptr, nullptr};

	for (int y = 0; y < nHeight; ++y)
	{
		const int by = ((y - 2) & (nHeight - 1)) / nBlockHeight;
		const int by1 = (by + 1) & (nDown - 1);
		int nLastBx = -1;
		for (int x = 0; x < nWidth; ++x)
		{
			// The neighbourhood changes only every block width across a row.
			const int bx = ((x - nBlockWidth / 2) & (nWidth - 1)) / nBlockWidth;
			if (bx != nLastBx)
			{
				nLastBx = bx;
				const int bx1 = (bx + 1) & (nAcross - 1);
				const AMTC_BLOCK_STRUCT* pBlocks[4] = {
					pLevel + Pvr_TwiddleBlock(by, bx, nAcross, nDown),
					pLevel + Pvr_TwiddleBlock(by, bx1, nAcross, nDown),
					pLevel + Pvr_TwiddleBlock(by1, bx, nAcross, nDown),
					pLevel + Pvr_TwiddleBlock(by1, bx1, nAcross, nDown),
				};
				if (pBlocks[0] != pLast[0] || pBlocks[1] != pLast[1] || pBlocks[2] != pLast[2] || pBlocks[3] != pLast[3])
				{
					static const int s_nStartX[4] = {0, 1, 0, 1};
					static const int s_nStartY[4] = {0, 0, 4, 4};
					for (int i = 0; i < 4; ++i)
					{
						Unpack5554Colour(pBlocks[i], nColours[i]);
						UnpackModulations(pBlocks[i], nTwoBit, nValues, nModes, s_nStartX[i] * nBlockWidth, s_nStartY[i]);
						pLast[i] = pBlocks[i];
					}
				}
			}

			int nColourA[4];
			int nColourB[4];
			InterpolateColours(nColours[0][0], nColours[1][0], nColours[2][0], nColours[3][0], nTwoBit, x, y, nColourA);
			InterpolateColours(nColours[0][1], nColours[1][1], nColours[2][1], nColours[3][1], nTwoBit, x, y, nColourB);

			int nWeight;
			int nPunchThrough;
			GetModulationValue(x, y, nTwoBit, nValues, nModes, &nWeight, &nPunchThrough);

			unsigned char* pTexel = pOut + (static_cast<size_t>(x) + static_cast<size_t>(y) * nWidth) * 4;
			for (int k = 0; k < 4; ++k)
				pTexel[k] = static_cast<unsigned char>((nColourA[k] * 8 + nWeight * (nColourB[k] - nColourA[k])) >> 3);
			if (nPunchThrough)
				pTexel[3] = 0;
		}
	}
}
