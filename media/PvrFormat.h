#pragma once

#include <cstdint>

// The legacy PVR texture file as the texture loader reads it and tools/pvrtcenc writes it: a header
// of thirteen little-endian u32 fields, then the PVRTC levels one after another from the largest.

constexpr int k_nPvrHeaderSize = 52;

// Byte offsets of the header fields.
constexpr int k_nPvrOffsetHeaderSize = 0;    // where the texture data starts
constexpr int k_nPvrOffsetHeight = 4;
constexpr int k_nPvrOffsetWidth = 8;
constexpr int k_nPvrOffsetMipCount = 12;     // read only with k_nPvrFlagMipMaps
constexpr int k_nPvrOffsetFlags = 16;        // low byte: pixel format code
constexpr int k_nPvrOffsetDataSize = 20;     // bytes of level data after the header
constexpr int k_nPvrOffsetBitsPerPixel = 24;
constexpr int k_nPvrOffsetRedMask = 28;
constexpr int k_nPvrOffsetGreenMask = 32;
constexpr int k_nPvrOffsetBlueMask = 36;
constexpr int k_nPvrOffsetAlphaMask = 40;    // non-zero: the texture has alpha
constexpr int k_nPvrOffsetTag = 44;
constexpr int k_nPvrOffsetSurfaceCount = 48;

constexpr uint32_t k_nPvrFormatPvrtc2 = 0x18;
constexpr uint32_t k_nPvrFormatPvrtc4 = 0x19;
constexpr uint32_t k_nPvrFormatMask = 0xFF;
constexpr uint32_t k_nPvrFlagMipMaps = 0x100;
constexpr uint32_t k_nPvrTag = 0x21525650;   // "PVR!" in file order; not checked when reading

// Larger files are refused: the game never ships a texture above this size.
constexpr int k_nPvrMaxSide = 4096;

// Bytes of one level: levels below 16x8 (2 bits) or 8x8 (4 bits) still hold that much data,
// because a PVRTC level is never less than two blocks in each direction.
inline int Pvr_LevelSize(int nWidth, int nHeight, int nBitsPerPixel)
{
	const int nMinWidth = nBitsPerPixel == 2 ? 16 : 8;
	const int nW = nWidth > nMinWidth ? nWidth : nMinWidth;
	const int nH = nHeight > 8 ? nHeight : 8;
	return nW * nH * nBitsPerPixel / 8;
}

// Block index of block row nRow and block column nColumn in a level of nAcross x nDown blocks
// (both powers of two): row and column bits interleaved up to the smaller side, row bits in the
// even positions, then the rest of the longer coordinate on top.
inline uint32_t Pvr_TwiddleBlock(uint32_t nRow, uint32_t nColumn, uint32_t nAcross, uint32_t nDown)
{
	const uint32_t nMin = nAcross < nDown ? nAcross : nDown;
	uint32_t nResult = 0;
	int nBits = 0;
	for (uint32_t nBit = 1; nBit < nMin; nBit <<= 1, ++nBits)
	{
		if (nRow & nBit)
			nResult |= 1u << (2 * nBits);
		if (nColumn & nBit)
			nResult |= 1u << (2 * nBits + 1);
	}
	const uint32_t nHigh = nAcross > nDown ? nColumn : nRow;
	return nResult | ((nHigh >> nBits) << (2 * nBits));
}
