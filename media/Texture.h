#pragma once

#include <cstdint>

// One 64-bit PVRTC block: modulation bits, then the mode bit and the two colours.
struct AMTC_BLOCK_STRUCT
{
	uint32_t nPackedData[2];
};

class Texture
{
public:
	// Software PVRTC: used for every level when the GPU has no PVRTC (Mesa never has).
	// Fills nWidth x nHeight RGBA texels (4 bytes each, rows first to last) from a level whose
	// sides are powers of two and whose data holds at least two blocks each way.
	static void DecompressPVRTC(const AMTC_BLOCK_STRUCT* pLevel, bool bTwoBit, int nWidth, int nHeight, unsigned char* pOut);
	// nColours[0] is colour A, nColours[1] colour B, each {red, green, blue, alpha} with 5, 5, 5, 4 bits.
	static void Unpack5554Colour(const AMTC_BLOCK_STRUCT* pBlock, int nColours[2][4]);
	// Writes the block's modulation values and modes into the 8 x 16 tables at (nStartX, nStartY).
	static void UnpackModulations(const AMTC_BLOCK_STRUCT* pBlock, int nTwoBit, int nValues[8][16], int nModes[8][16], int nStartX, int nStartY);
	// Bilinear blend of the four blocks' colours at texel (x, y), expanded to 8 bits a channel.
	static void InterpolateColours(const int P[4], const int Q[4], const int R[4], const int S[4], int nTwoBit, int x, int y, int nResult[4]);
	// The modulation weight (0 to 8 eighths of colour B) and the punch-through flag of texel (x, y).
	static void GetModulationValue(int x, int y, int nTwoBit, const int nValues[8][16], const int nModes[8][16], int* pnWeight, int* pnPunchThrough);
};
