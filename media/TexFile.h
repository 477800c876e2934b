#pragma once

#include <cstdint>

class File;

// A raw texture file ".tex": u32 GL pixel format (GL_RGB means 3 bytes a pixel, anything else 4),
// u32 width, u32 height, the pixels, then the two-byte trailer. A packed ".tex" is a packed data
// file around those fields; a plain one is neither scrambled nor checksummed, so its trailer must
// be two zero bytes.
struct TexFileImage
{
	uint32_t nGlFormat = 0;
	uint32_t nWidth = 0;
	uint32_t nHeight = 0;
	int nBytesPerPixel = 0;
	unsigned char* pPixels = nullptr;   // new[]; the receiver frees it with delete[]
};

constexpr uint32_t k_nTexFileFormatRgb = 0x1907;   // GL_RGB

// Reads the fields from a file just opened for reading (szName is the name a packed file must
// carry). True only when the sizes fit the file and the trailer matches; nothing is left
// allocated on failure.
bool TexFile_Read(File& file, const char* szName, bool bPacked, TexFileImage* pOut);
