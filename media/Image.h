#pragma once

#include <cstddef>

// A decoded picture. The loader allocates the record and its pixels (both with new); the receiver
// owns them and frees the pixels (delete[]) and then the record, or calls Image_Free.
struct Image
{
	int nWidth = 0;
	int nHeight = 0;
	int nBitsPerPixel = 0;              // 24: RGB, 3 bytes a pixel; 32: RGBA, 4 bytes a pixel
	unsigned char* pPixels = nullptr;   // rows from the top of the picture, no gap between rows
};

// Flags of the loaders.
constexpr int k_nImageFlagAlphaFromColour = 1;   // JPEG: 32 bits, alpha = mean of red, green, blue
constexpr int k_nImageFlagKeepSize = 2;          // JPEG: no padding to power-of-two sizes
constexpr int k_nImageFlagPacked = 4;            // read a packed data file

// Pictures wider or higher than this are refused before anything is allocated for their pixels.
constexpr int k_nImageMaxSide = 4096;

// A JPEG decoded scaled down (Image_DecodeJpgScaled) may have sides up to this: the DCT scaling
// brings it within k_nImageMaxSide before any pixel memory is taken.
constexpr int k_nImageMaxScaledSide = 32768;

// Picture files longer than this are refused before they are read. The largest picture within the
// side limit, stored without compression, is its 16-bit RGBA rows with a filter byte each; the
// format frames them with block and chunk headers and checksums (well under a 64th even in 1 KiB
// chunks) and may carry a palette, texts or a colour profile (a megabyte is room enough).
constexpr int k_nImageMaxFileBytes = [] {
	constexpr long long nRawRows = k_nImageMaxSide * (1 + k_nImageMaxSide * 8LL);
	constexpr long long nBytes = nRawRows + nRawRows / 64 + (1 << 20);
	static_assert(nBytes < 0x7FFFFFFF, "file sizes are read as int");
	return static_cast<int>(nBytes);
}();

// Decodes a PNG file to 8-bit RGBA. The name is looked up with GetPath (which follows the path
// override), or with k_nImageFlagPacked read as a packed data file. Null when it is missing,
// damaged or too large.
Image* Image_LoadFromPng(const char* szName, int nFlags);

// Decodes a JPEG file: 24 bits, or 32 with k_nImageFlagAlphaFromColour, padded to power-of-two
// sides unless k_nImageFlagKeepSize. Found as Image_LoadFromPng finds its files.
Image* Image_LoadFromJpg(const char* szName, int nFlags);

// Decodes a PNG in memory to 8-bit RGBA whatever its colour type; null when it is not a PNG we
// can decode.
Image* Image_DecodePng(const unsigned char* pData, size_t nSize);

// Decodes a JPEG in memory with the flags of Image_LoadFromJpg (k_nImageFlagPacked is ignored).
// Without k_nImageFlagKeepSize the picture sits in the top-left corner of a zeroed buffer whose
// sides are the next powers of two (the height at least 2). CMYK and YCCK files are mixed to RGB.
// Null for a damaged file or one cut short; a file lacking only its end marker is whole.
Image* Image_DecodeJpg(const unsigned char* pData, size_t nSize, int nFlags);

// Decodes a JPEG in memory to 24 bits at its own size divided by the largest of 1, 2, 4 and 8 that
// keeps both sides at least nLeastWidth x nLeastHeight (libjpeg's DCT scaling, so a large photo
// costs little). Sides up to k_nImageMaxScaledSide are accepted. Null as Image_DecodeJpg.
Image* Image_DecodeJpgScaled(const unsigned char* pData, size_t nSize, int nLeastWidth, int nLeastHeight);

// The picture's sides from a JPEG's header, without decoding; false when there is no readable header.
bool Image_ReadJpgSize(const unsigned char* pData, size_t nSize, int* pnWidth, int* pnHeight);

// Frees the pixels and then the record; null is allowed.
void Image_Free(Image* pImage);
