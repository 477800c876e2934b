#pragma once

#include "media/Texture.h"

#include <cstddef>
#include <cstdint>
#include <memory>

// One PVRTC level decoded in software a band of rows at a time: its blocks are read once, then any
// rows, in any order and any number of calls, come out as the very bytes a whole decode gives them.
// A texel row reads only the block colours and weights the blocks gave, so bands are independent,
// and a large level's decode can be spread over frames.
class PvrLevelDecoder
{
public:
	PvrLevelDecoder() = default;
	PvrLevelDecoder(const PvrLevelDecoder&) = delete;
	PvrLevelDecoder& operator=(const PvrLevelDecoder&) = delete;

	// Reads the blocks of a level whose sides are powers of two and whose data holds at least two
	// blocks each way (as Texture::DecompressPVRTC takes it). The level's data is not kept.
	bool Initialise(const AMTC_BLOCK_STRUCT* pLevel, bool bTwoBit, int nWidth, int nHeight);
	// The bytes Initialise allocates for such a level: about two a texel.
	static size_t ScratchBytes(bool bTwoBit, int nWidth, int nHeight);
	// Frees what the blocks gave; safe on a decoder never initialised.
	void Finalise();
	bool IsInitialised() const { return pColours != nullptr; }

	// Rows nFirstRow to nFirstRow + nRows - 1 (clipped to the level), RGBA, 4 bytes a texel, the
	// first of them at pOut. Both colours' channels at once in SSE2 where the build has it.
	void DecodeRows(int nFirstRow, int nRows, unsigned char* pOut);
	// The same rows one channel at a time: the reference the vector path must match.
	void DecodeRowsScalar(int nFirstRow, int nRows, unsigned char* pOut);

	int nWidth = 0;
	int nHeight = 0;
	bool bTwoBit = false;

private:
	template <class Run>
	void Rows(int nFirstRow, int nRows, unsigned char* pOut);

	int nAcross = 0;   // blocks, at least two each way
	int nDown = 0;
	// The colours of every block, A then B ({red, green, blue, alpha} in 5554 bits), block row by
	// block row; then one texel row's blend of two block rows.
	std::unique_ptr<int16_t[]> pColours;
	// The weight of every texel of the block grid, laid out as the grid is.
	std::unique_ptr<uint8_t[]> pMap;
};
