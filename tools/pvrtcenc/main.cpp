// pvrtcenc: turns an RGBA picture into a legacy ".pvr" file of PVRTC levels.
//
//   pvrtcenc [--2bpp] [--no-mips] [--alpha | --opaque] <input.png> <output.pvr> [<input.png> <output.pvr>]...
//   pvrtcenc --fixtures <folder>
//
// 4 bits a pixel and a full mip chain unless told otherwise; alpha when the picture has any
// translucent pixel unless forced. The options hold for every pair: a run that compresses a whole
// park's surfaces starts the program once rather than once a picture. --fixtures writes the source pictures and files the texture
// decoder's tests compare against each other.
#include "PvrtcEncoder.h"

#include "media/Image.h"

#include <lodepng.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{

bool ReadWholeFile(const char* szPath, std::vector<unsigned char>& bytes)
{
	FILE* pFile = fopen(szPath, "rb");
	if (!pFile)
		return false;
	unsigned char buffer[65536];
	size_t n;
	while ((n = fread(buffer, 1, sizeof buffer, pFile)) > 0)
		bytes.insert(bytes.end(), buffer, buffer + n);
	const bool bOk = !ferror(pFile);
	fclose(pFile);
	return bOk;
}

// A smooth picture that tiles, as PVRTC expects (its decoder blends across the edges): colour
// waves across and down and, with bAlpha, alpha waving between opaque and a quarter.
std::vector<unsigned char> MakeFixtureSource(int nSize, bool bAlpha)
{
	const float k_fTurn = 6.2831853f;
	std::vector<unsigned char> rgba(static_cast<size_t>(nSize) * nSize * 4);
	for (int y = 0; y < nSize; ++y)
	{
		for (int x = 0; x < nSize; ++x)
		{
			const float u = static_cast<float>(x) / nSize, v = static_cast<float>(y) / nSize;
			unsigned char* p = rgba.data() + (static_cast<size_t>(y) * nSize + x) * 4;
			p[0] = static_cast<unsigned char>(128.0f + 90.0f * std::sin(k_fTurn * u));
			p[1] = static_cast<unsigned char>(128.0f + 80.0f * std::cos(k_fTurn * v));
			p[2] = static_cast<unsigned char>(128.0f + 60.0f * std::sin(k_fTurn * (u + v)));
			p[3] = bAlpha ? static_cast<unsigned char>(160.0f + 95.0f * std::cos(k_fTurn * u)) : 255;
		}
	}
	return rgba;
}

bool WriteFixtures(const std::string& folder)
{
	const int nSize = 64;
	struct { const char* szSource; bool bAlpha; } sources[] = {{"pvrtc_gradient", false}, {"pvrtc_alpha", true}};
	for (const auto& source : sources)
	{
		const std::vector<unsigned char> rgba = MakeFixtureSource(nSize, source.bAlpha);
		const std::string base = folder + "/" + source.szSource;
		const unsigned nError = lodepng::encode(base + ".png", rgba, nSize, nSize);
		if (nError)
		{
			fprintf(stderr, "pvrtcenc: %s.png: %s\n", base.c_str(), lodepng_error_text(nError));
			return false;
		}
		if (!PvrtcEncoder_WriteFile(base + "_4bpp.pvr", rgba.data(), nSize, nSize, false, true, source.bAlpha)
			|| !PvrtcEncoder_WriteFile(base + "_2bpp.pvr", rgba.data(), nSize, nSize, true, true, source.bAlpha))
			return false;
	}
	return true;
}

// One picture into one file; false (with a line on stderr) when the picture cannot be read or the
// file written.
bool Compress(const char* szInput, const char* szOutput, bool bTwoBit, bool bMipMaps, int nAlpha)
{
	std::vector<unsigned char> bytes;
	if (!ReadWholeFile(szInput, bytes))
	{
		fprintf(stderr, "pvrtcenc: cannot read %s\n", szInput);
		return false;
	}
	Image* pImage = Image_DecodePng(bytes.data(), bytes.size());
	if (!pImage)
	{
		fprintf(stderr, "pvrtcenc: %s is not a PNG we can read\n", szInput);
		return false;
	}
	bool bAlpha = nAlpha == 1;
	if (nAlpha < 0)
	{
		const size_t nCount = static_cast<size_t>(pImage->nWidth) * pImage->nHeight;
		for (size_t i = 0; i < nCount && !bAlpha; ++i)
			bAlpha = pImage->pPixels[i * 4 + 3] != 255;
	}
	const bool bOk = PvrtcEncoder_WriteFile(szOutput, pImage->pPixels, pImage->nWidth, pImage->nHeight, bTwoBit, bMipMaps, bAlpha);
	Image_Free(pImage);
	return bOk;
}

}

int main(int nArgs, char** pszArgs)
{
	if (nArgs == 3 && strcmp(pszArgs[1], "--fixtures") == 0)
		return WriteFixtures(pszArgs[2]) ? 0 : 1;

	bool bTwoBit = false, bMipMaps = true;
	int nAlpha = -1;   // -1: decided by the picture
	int nArg = 1;
	for (; nArg < nArgs && pszArgs[nArg][0] == '-'; ++nArg)
	{
		if (strcmp(pszArgs[nArg], "--2bpp") == 0)
			bTwoBit = true;
		else if (strcmp(pszArgs[nArg], "--no-mips") == 0)
			bMipMaps = false;
		else if (strcmp(pszArgs[nArg], "--alpha") == 0)
			nAlpha = 1;
		else if (strcmp(pszArgs[nArg], "--opaque") == 0)
			nAlpha = 0;
		else
		{
			fprintf(stderr, "pvrtcenc: unknown option %s\n", pszArgs[nArg]);
			return 1;
		}
	}
	if (nArgs - nArg < 2 || (nArgs - nArg) % 2 != 0)
	{
		fprintf(stderr, "usage: pvrtcenc [--2bpp] [--no-mips] [--alpha | --opaque] <input.png> <output.pvr> [<input.png> <output.pvr>]...\n"
			"       pvrtcenc --fixtures <folder>\n");
		return 1;
	}
	for (; nArg < nArgs; nArg += 2)
	{
		if (!Compress(pszArgs[nArg], pszArgs[nArg + 1], bTwoBit, bMipMaps, nAlpha))
			return 1;
	}
	return 0;
}
