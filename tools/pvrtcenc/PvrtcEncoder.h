#pragma once

#include "media/Texture.h"

#include <string>
#include <vector>

// A plain PVRTC encoder: each block takes the per-channel minimum and maximum of its texels as its
// two colours, and each texel the modulation value that the game's own decoder turns into the
// nearest colour. Standard (non punch-through) modulation only; 2 bits a pixel uses direct mode.

// Encodes one RGBA level whose sides are powers of two; the blocks come back in the file's
// twiddled order, at least two each way.
std::vector<AMTC_BLOCK_STRUCT> PvrtcEncoder_EncodeLevel(const unsigned char* pRgba, int nWidth, int nHeight, bool bTwoBit, bool bAlpha);

// The next mip level: every texel the mean of (up to) four, a side of one staying one.
std::vector<unsigned char> PvrtcEncoder_HalveLevel(const unsigned char* pRgba, int nWidth, int nHeight);

// Writes a legacy PVR file: the header, then level 0 and, with bMipMaps, every smaller level down
// to 1 x 1. bAlpha decides the alpha mask (and translucent block colours). False when the picture's
// sides are not powers of two up to k_nPvrMaxSide or the file cannot be written.
bool PvrtcEncoder_WriteFile(const std::string& path, const unsigned char* pRgba, int nWidth, int nHeight,
	bool bTwoBit, bool bMipMaps, bool bAlpha);
