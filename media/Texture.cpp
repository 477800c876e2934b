#include "media/Texture.h"

#include "media/File.h"
#include "media/Image.h"
#include "media/PageWarmer.h"
#include "media/PvrFormat.h"
#include "media/PvrLevelDecoder.h"
#include "media/TexFile.h"
#include "platform/GLCapabilities.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <memory>

int Texture::s_nTextureCount = 0;
uint32_t Texture::s_nFlags = 0;

namespace
{

// Files above this are refused before they are read: a 4096 x 4096 PVRTC texture with all its
// levels is under 12 MB.
constexpr int k_nMaxPvrFileBytes = 32 * 1024 * 1024;

// Uploads here hand GL tightly packed rows; GL's own default pads each row to 4 bytes, which
// shears RGB and luminance-alpha levels and reads past the buffer. The caller's setting is put
// back afterwards.
class TightRowsForUpload
{
public:
	TightRowsForUpload()
	{
		glGetIntegerv(GL_UNPACK_ALIGNMENT, &nOld);
		glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
	}
	~TightRowsForUpload() { glPixelStorei(GL_UNPACK_ALIGNMENT, nOld); }
	TightRowsForUpload(const TightRowsForUpload&) = delete;
	TightRowsForUpload& operator=(const TightRowsForUpload&) = delete;

private:
	GLint nOld = 4;
};

enum Filter
{
	eFilterBox,            // every channel the truncating mean of the four
	eFilterAlphaWeighted,  // RGBA: colour weighted by alpha, alpha the truncating mean
	eFilterLuminanceAlpha, // LA: luminance weighted by alpha, alpha the rounded mean
};

// Halves a level in place: new texel (x, y) from texels (2x, 2y) to (2x + 1, 2y + 1) of the old
// one. A side of odd length (1 in a power-of-two chain) repeats its last column or row for the
// missing one. Writing never overtakes reading, so one buffer serves.
void HalveInPlace(unsigned char* pPixels, int nWidth, int nHeight, int nBytes, Filter eFilter)
{
	const int nNewWidth = (nWidth + 1) / 2;
	const int nNewHeight = (nHeight + 1) / 2;
	const int nAlpha = nBytes - 1;
	for (int y = 0; y < nNewHeight; ++y)
	{
		const size_t nRow0 = static_cast<size_t>(2 * y) * nWidth;
		const size_t nRow1 = static_cast<size_t>(std::min(2 * y + 1, nHeight - 1)) * nWidth;
		for (int x = 0; x < nNewWidth; ++x)
		{
			const int x0 = 2 * x;
			const int x1 = std::min(2 * x + 1, nWidth - 1);
			const unsigned char* p[4] = {
				pPixels + (nRow0 + x0) * nBytes, pPixels + (nRow0 + x1) * nBytes,
				pPixels + (nRow1 + x0) * nBytes, pPixels + (nRow1 + x1) * nBytes,
			};
			unsigned char result[4];
			if (eFilter == eFilterBox)
			{
				for (int k = 0; k < nBytes; ++k)
					result[k] = static_cast<unsigned char>((p[0][k] + p[1][k] + p[2][k] + p[3][k]) / 4);
			}
			else
			{
				const int nSum = p[0][nAlpha] + p[1][nAlpha] + p[2][nAlpha] + p[3][nAlpha];
				for (int k = 0; k < nAlpha; ++k)
				{
					const int nWeighted = p[0][k] * p[0][nAlpha] + p[1][k] * p[1][nAlpha] + p[2][k] * p[2][nAlpha] + p[3][k] * p[3][nAlpha];
					result[k] = static_cast<unsigned char>(nSum ? nWeighted / nSum : 0);
				}
				result[nAlpha] = static_cast<unsigned char>(eFilter == eFilterLuminanceAlpha ? (nSum + 2) / 4 : nSum / 4);
			}
			memcpy(pPixels + (static_cast<size_t>(y) * nNewWidth + x) * nBytes, result, nBytes);
		}
	}
}

// Sets every RGBA texel's alpha to opaque in place. A picture without alpha goes up as RGBA: a
// software driver keeps RGB at four bytes a texel anyway, and converting packed RGB back to that
// inside the upload was about a seventh of a large park's load. The decoder can leave alpha below
// opaque in a file that says it has none, which an RGB upload read back as opaque.
void FillAlpha(unsigned char* pPixels, size_t nCount)
{
	static_assert(std::endian::native == std::endian::little, "a texel's alpha is its word's high byte");
	constexpr uint64_t k_nAlphas = 0xFF000000FF000000ull;
	size_t i = 0;
	for (; i + 2 <= nCount; i += 2)
	{
		uint64_t nPair;
		memcpy(&nPair, pPixels + i * 4, 8);
		nPair |= k_nAlphas;
		memcpy(pPixels + i * 4, &nPair, 8);
	}
	if (i < nCount)
		pPixels[i * 4 + 3] = 255;
}

// Packs RGBA texels to RGB in place, for refills without alpha: four texels go as two 64-bit words,
// read whole before their twelve bytes are written, which never reach the next four's.
void DropAlpha(unsigned char* pPixels, size_t nCount)
{
	static_assert(std::endian::native == std::endian::little, "a texel's red is its word's low byte");
	constexpr uint64_t k_nFirstRgb = 0xFFFFFFull;
	constexpr uint64_t k_nSecondRgb = 0xFFFFFFull << 24;
	size_t i = 0;
	for (; i + 4 <= nCount; i += 4)
	{
		uint64_t nFirstPair, nSecondPair;
		memcpy(&nFirstPair, pPixels + i * 4, 8);
		memcpy(&nSecondPair, pPixels + i * 4 + 8, 8);
		const uint64_t nFirst = (nFirstPair & k_nFirstRgb) | ((nFirstPair >> 8) & k_nSecondRgb);
		const uint64_t nSecond = (nSecondPair & k_nFirstRgb) | ((nSecondPair >> 8) & k_nSecondRgb);
		const uint64_t nLow = nFirst | (nSecond << 48);
		const uint32_t nHigh = static_cast<uint32_t>(nSecond >> 16);
		memcpy(pPixels + i * 3, &nLow, 8);
		memcpy(pPixels + i * 3 + 8, &nHigh, 4);
	}
	for (; i < nCount; ++i)
	{
		pPixels[i * 3 + 0] = pPixels[i * 4 + 0];
		pPixels[i * 3 + 1] = pPixels[i * 4 + 1];
		pPixels[i * 3 + 2] = pPixels[i * 4 + 2];
	}
}

uint32_t ReadLittleU32(const unsigned char* p)
{
	return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

bool IsPowerOfTwo(uint32_t n)
{
	return n != 0 && (n & (n - 1)) == 0;
}

bool EndsWith(const char* szName, size_t nLength, const char* szEnding)
{
	return nLength >= 3 && memcmp(szName + nLength - 3, szEnding, 3) == 0;
}

}

// A ".pvr" picture between the steps of its load: the file, the level in hand and how far it is.
struct Texture::PendingPvr
{
	std::unique_ptr<unsigned char[]> pData;     // the whole file
	std::unique_ptr<unsigned char[]> pDecoded;  // the largest level's texels, RGBA or packed RGB
	int nHeaderSize = 0;
	int nDataSize = 0;
	int nBits = 4;
	bool bTwoBit = false;
	bool bAlpha = false;
	// Without alpha, RGB is packed for a refill only: a cube map's faces from pictures are RGB, and
	// a texture whose faces differ in format is incomplete.
	bool bPackRgb = false;
	bool bCompressed = false;
	bool bMipMaps = false;
	GLenum eCompressed = 0;
	GLenum eTarget = GL_TEXTURE_2D;
	int nLastLevel = INT_MAX;
	int nLevel = 0;
	int w = 0;
	int h = 0;
	int nOffset = 0;   // of the level in hand, into the data after the header
	int nStage = 0;    // of a level in pieces: 0 nothing made, 1 its storage made, 2 its blocks read
	int nRowsDone = 0; // in stage 2
	PageWarmer warmer; // the pages of the storage stage 0 makes
	int nWarmMicroseconds = 0; // the warmer's time in this call
	// Stage 2 decodes a band of rows a call from the blocks, unless the level came whole from the
	// decodes Texture keeps (bWholeDecoded), which it then uploads band by band.
	PvrLevelDecoder decoder;
	bool bWholeDecoded = false;
};

Texture::~Texture()
{
	Release();
}

void Texture::Release()
{
	DropPendingLoad();
	if (nId != k_nNoTexture)
	{
		GLuint nName = nId;
		glDeleteTextures(1, &nName);
		--s_nTextureCount;
	}
	nId = k_nNoTexture;
}

void Texture::SetFiltering(const Properties& p)
{
	const bool bTrilinear = p.nMinFilter == GL_LINEAR_MIPMAP_LINEAR;
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL_APPLE, bTrilinear && p.nMaxLevel <= 999 ? p.nMaxLevel : 1000);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(p.nMinFilter));
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(p.nMagFilter));
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(p.nWrapS));
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(p.nWrapT));
	if (bTrilinear && p.fMaxAnisotropy > 1.0f)
	{
		GLfloat fMax = GLCapabilities_GetMaxAnisotropy();
		if (p.fMaxAnisotropy < fMax)
			fMax = p.fMaxAnisotropy;
		if (fMax > 1.0f)
			glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, fMax);
	}
}

void Texture::GenerateBound(const Properties& p)
{
	GLuint nName = k_nNoTexture;
	glGenTextures(1, &nName);
	nId = nName;
	if (nId != k_nNoTexture)
		++s_nTextureCount;
	glBindTexture(GL_TEXTURE_2D, nId);
	SetFiltering(p);
}

void Texture::CreateTexture(const Properties& p, int nFormatIn, int nWidthIn, int nHeightIn, void* pPixelsIn)
{
	unsigned char* pPixels = static_cast<unsigned char*>(pPixelsIn);
	const bool bRefill = (p.nFlags & k_nFlagRefill) != 0;
	const GLenum eTarget = bRefill ? p.nTarget : GL_TEXTURE_2D;
	const GLenum eFormat = static_cast<GLenum>(nFormatIn);

	if (!bRefill)
	{
		nId = k_nNoTexture;
		nWidth = nWidthIn;
		nHeight = nHeightIn;
		nFormat = eFormat;
		GenerateBound(p);
	}

	const TightRowsForUpload tightRows;
	int w = nWidthIn;
	int h = nHeightIn;
	const bool bKnownFormat = eFormat == GL_RGB || eFormat == GL_RGBA;
	// Without pixels (an empty texture to draw into later) there is nothing to convert.
	if (!pPixels || w < 1 || h < 1 || !bKnownFormat)
	{
		glTexImage2D(eTarget, 0, eFormat, w, h, 0, eFormat, GL_UNSIGNED_BYTE, pPixels);
		return;
	}

	const int nBytes = eFormat == GL_RGB ? 3 : 4;
	const size_t nCount = static_cast<size_t>(w) * h;

	if (eFormat == GL_RGBA)
	{
		const int* pnMultipliers = p.nColourMultipliers;
		if (pnMultipliers[0] != 256 || pnMultipliers[1] != 256 || pnMultipliers[2] != 256 || pnMultipliers[3] != 256)
		{
			// Each channel scaled by its multiplier in 256ths, saturating.
			for (size_t i = 0; i < nCount * 4; ++i)
			{
				const int nScaled = (pPixels[i] * std::max(0, pnMultipliers[i & 3])) >> 8;
				pPixels[i] = static_cast<unsigned char>(std::min(255, nScaled));
			}
		}
	}

	if (p.nFlags & k_nFlagHalve)
	{
		HalveInPlace(pPixels, w, h, nBytes, eFilterBox);
		w = (w + 1) / 2;
		h = (h + 1) / 2;
	}

	GLenum eUpload = eFormat;
	int nUploadBytes = nBytes;
	Filter eFilter = eFilterBox;
	if (eFormat == GL_RGBA && (p.nFlags & k_nFlagLuminanceAlpha))
	{
		const size_t nHalvedCount = static_cast<size_t>(w) * h;
		for (size_t i = 0; i < nHalvedCount; ++i)
		{
			pPixels[i * 2 + 0] = pPixels[i * 4 + 2];
			pPixels[i * 2 + 1] = pPixels[i * 4 + 3];
		}
		eUpload = GL_LUMINANCE_ALPHA;
		nUploadBytes = 2;
		eFilter = eFilterLuminanceAlpha;
	}
	else if (eFormat == GL_RGBA)
	{
		eFilter = eFilterAlphaWeighted;
	}
	else if (p.nFlags & k_nFlagTint)
	{
		const size_t nHalvedCount = static_cast<size_t>(w) * h;
		for (size_t i = 0; i < nHalvedCount; ++i)
		{
			unsigned char* pTexel = pPixels + i * 3;
			const int r = pTexel[0], g = pTexel[1], b = pTexel[2];
			if (p.nTintMode == 1)
			{
				pTexel[0] = static_cast<unsigned char>(g * 200 >> 8);
				pTexel[1] = static_cast<unsigned char>(r * 200 >> 8);
				pTexel[2] = static_cast<unsigned char>(b * 200 >> 8);
			}
			else if (p.nTintMode == 2)
			{
				pTexel[0] = static_cast<unsigned char>(r * 250 >> 8);
				pTexel[1] = static_cast<unsigned char>(r * 200 >> 8);
				pTexel[2] = static_cast<unsigned char>(b * 200 >> 8);
			}
		}
	}

	const bool bMipMaps = p.nMinFilter != GL_NEAREST && p.nMinFilter != GL_LINEAR;
	int nLevel = 0;
	for (;;)
	{
		glTexImage2D(eTarget, nLevel, eUpload, w, h, 0, eUpload, GL_UNSIGNED_BYTE, pPixels);
		if (!bMipMaps || (w < 2 && h < 2))
			break;
		HalveInPlace(pPixels, w, h, nUploadBytes, eFilter);
		w = (w + 1) / 2;
		h = (h + 1) / 2;
		++nLevel;
	}
}

bool Texture::IsPictureName(const char* szName)
{
	const size_t nLength = szName ? strlen(szName) : 0;
	return nLength > 0 && (EndsWith(szName, nLength, "jpg") || EndsWith(szName, nLength, "png"));
}

Image* Texture::DecodePicture(const char* szName, const Properties& p, int* pnGlFormat)
{
	if (!IsPictureName(szName))
		return nullptr;
	const bool bPacked = (p.nFlags & k_nFlagPacked) != 0;
	Image* pImage;
	if (EndsWith(szName, strlen(szName), "jpg"))
	{
		const int nFlags = ((p.nFlags & k_nFlagJpegAlpha) ? k_nImageFlagAlphaFromColour : 0) | (bPacked ? k_nImageFlagPacked : 0);
		pImage = Image_LoadFromJpg(szName, nFlags);
	}
	else
	{
		pImage = Image_LoadFromPng(szName, bPacked ? k_nImageFlagPacked : 0);
	}
	if (pImage)
		*pnGlFormat = (pImage->nBitsPerPixel & ~7) == 24 ? GL_RGB : GL_RGBA;
	return pImage;
}

void Texture::Load(const char* szName, const Properties& p)
{
	DropPendingLoad();
	if (!(p.nFlags & k_nFlagRefill))
		nId = k_nNoTexture;
	nWidth = 0;
	nHeight = 0;
	nFormat = 0;
	if (!szName)
		return;

	const size_t nLength = strlen(szName);
	if (IsPictureName(szName))
	{
		int nGlFormat = 0;
		Image* pImage = DecodePicture(szName, p, &nGlFormat);
		if (!pImage)
			return;
		CreateTexture(p, nGlFormat, pImage->nWidth, pImage->nHeight, pImage->pPixels);
		Image_Free(pImage);
	}
	else if (EndsWith(szName, nLength, "tex"))
	{
		LoadTex(szName, p);
	}
	else if (EndsWith(szName, nLength, "pvr"))
	{
		LoadPvr(szName, p, false);
	}
	else if (EndsWith(szName, nLength, "dds"))
	{
		// Recognised so that such names fail quietly like a missing file; nothing is made.
		File file;
		if (file.Load(szName, File::eModeRead, File::eLocationDocumentsThenResources) && (p.nFlags & k_nFlagPacked))
			file.ReadHeaderOfCreatedWithEncryptionTool(szName, nullptr);
		file.Close();
	}
	else
	{
		nId = k_nNoTexture;
	}
}

void Texture::LoadTex(const char* szName, const Properties& p)
{
	File file;
	if (!file.Load(szName, File::eModeRead, File::eLocationDocumentsThenResources))
		return;
	TexFileImage image;
	const bool bRead = TexFile_Read(file, szName, (p.nFlags & k_nFlagPacked) != 0, &image);
	file.Close();
	if (!bRead)
		return;
	if (image.nWidth <= static_cast<uint32_t>(k_nImageMaxSide) && image.nHeight <= static_cast<uint32_t>(k_nImageMaxSide))
		CreateTexture(p, static_cast<int>(image.nGlFormat), static_cast<int>(image.nWidth), static_cast<int>(image.nHeight), image.pPixels);
	delete[] image.pPixels;
}

void Texture::LoadPvr(const char* szName, const Properties& p, bool bInSteps)
{
	const bool bPacked = (p.nFlags & k_nFlagPacked) != 0;
	File file;
	if (!file.Load(szName, File::eModeRead, File::eLocationDocumentsThenResources))
		return;
	int nLength = file.GetSize();
	if (bPacked)
	{
		if (!file.ReadHeaderOfCreatedWithEncryptionTool(szName, &nLength))
		{
			file.Close();
			return;
		}
		nLength -= 2;
	}
	if (nLength < k_nPvrHeaderSize || nLength > k_nMaxPvrFileBytes)
	{
		file.Close();
		return;
	}
	unsigned char* pData = new unsigned char[nLength];
	file.Read(pData, nLength);
	bool bRead = !file.HasFailed();
	if (bPacked && bRead)
		bRead = file.ReadCheckSum();
	file.Close();

	// Every field that sizes something is checked against the bytes actually read. The data must
	// start on a 4-byte boundary, where the decoder reads its 32-bit words.
	const uint32_t nHeaderSize = ReadLittleU32(pData + k_nPvrOffsetHeaderSize);
	const uint32_t nFileHeight = ReadLittleU32(pData + k_nPvrOffsetHeight);
	const uint32_t nFileWidth = ReadLittleU32(pData + k_nPvrOffsetWidth);
	const uint32_t nMipCount = ReadLittleU32(pData + k_nPvrOffsetMipCount);
	const uint32_t nFlags = ReadLittleU32(pData + k_nPvrOffsetFlags);
	const uint32_t nBitsPerPixel = ReadLittleU32(pData + k_nPvrOffsetBitsPerPixel);
	const bool bAlpha = ReadLittleU32(pData + k_nPvrOffsetAlphaMask) != 0;
	const uint32_t nFormatCode = nFlags & k_nPvrFormatMask;
	const bool bTwoBit = nFormatCode == k_nPvrFormatPvrtc2;
	const bool bHeaderOk = bRead && (nFormatCode == k_nPvrFormatPvrtc2 || nFormatCode == k_nPvrFormatPvrtc4)
		&& nBitsPerPixel == (bTwoBit ? 2u : 4u)
		&& nHeaderSize >= static_cast<uint32_t>(k_nPvrHeaderSize) && nHeaderSize <= static_cast<uint32_t>(nLength) && nHeaderSize % 4 == 0
		&& IsPowerOfTwo(nFileWidth) && IsPowerOfTwo(nFileHeight)
		&& nFileWidth <= static_cast<uint32_t>(k_nPvrMaxSide) && nFileHeight <= static_cast<uint32_t>(k_nPvrMaxSide);
	if (!bHeaderOk)
	{
		delete[] pData;
		return;
	}
	// Levels past the end of the file do not exist, whatever the header says.
	const int nDataSize = static_cast<int>(std::min<uint32_t>(ReadLittleU32(pData + k_nPvrOffsetDataSize), nLength - nHeaderSize));
	const int nBits = static_cast<int>(nBitsPerPixel);

	const bool bCompressed = (s_nFlags & k_nSupportsPvrtc) != 0;
	GLenum eCompressed;
	if (bTwoBit)
		eCompressed = bAlpha ? GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG : GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG;
	else
		eCompressed = bAlpha ? GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG : GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG;

	// Skip whole levels down to the wanted largest one, as long as the level after it exists.
	const int nCount = (nFlags & k_nPvrFlagMipMaps) ? static_cast<int>(nMipCount) : 0;
	const int nWanted = (p.nFlags & k_nFlagHalve) ? static_cast<int>(nFileWidth / 2) : p.nLargestLevelWidth;
	int w = static_cast<int>(nFileWidth);
	int h = static_cast<int>(nFileHeight);
	int nOffset = 0;
	if (nWanted != -1 && nCount > 1 && nWanted < w)
	{
		while (w > nWanted && w > 1)
		{
			const int nSize = Pvr_LevelSize(w, h, nBits);
			const int nNextW = std::max(w / 2, 1), nNextH = std::max(h / 2, 1);
			if (nOffset + nSize + Pvr_LevelSize(nNextW, nNextH, nBits) > nDataSize)
				break;
			nOffset += nSize;
			w = nNextW;
			h = nNextH;
		}
	}
	// No level to upload: no texture.
	if (nOffset + Pvr_LevelSize(w, h, nBits) > nDataSize)
	{
		delete[] pData;
		return;
	}

	nWidth = w;
	nHeight = h;
	nFormat = bCompressed ? eCompressed : (bAlpha ? GL_RGBA : GL_RGB);
	const bool bRefill = (p.nFlags & k_nFlagRefill) != 0;
	if (!bRefill)
	{
		GenerateBound(p);
	}
	// A mipmap filter on a single level would leave the texture incomplete, drawn black.
	if (nCount == 0 && p.nMinFilter != GL_LINEAR && p.nMinFilter != GL_NEAREST)
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);

	std::unique_ptr<PendingPvr> pLoad(new PendingPvr);
	PendingPvr& load = *pLoad;
	load.pData.reset(pData);
	load.nHeaderSize = static_cast<int>(nHeaderSize);
	load.nDataSize = nDataSize;
	load.nBits = nBits;
	load.bTwoBit = bTwoBit;
	load.bAlpha = bAlpha;
	load.bPackRgb = !bAlpha && bRefill;
	load.bCompressed = bCompressed;
	load.eCompressed = eCompressed;
	load.eTarget = bRefill ? p.nTarget : GL_TEXTURE_2D;
	load.bMipMaps = p.nMinFilter != GL_NEAREST && p.nMinFilter != GL_LINEAR;
	// Decoded in software, levels above the highest one sampled are never decoded: the texture
	// is complete without them wherever the highest level can be set.
	load.nLastLevel = INT_MAX;
	if (!bCompressed && !bRefill && p.nMinFilter == GL_LINEAR_MIPMAP_LINEAR && p.nMaxLevel >= 0 && p.nMaxLevel <= 999
		&& isExtensionSupported("GL_APPLE_texture_max_level"))
		load.nLastLevel = p.nMaxLevel;
	// One buffer, the size of the largest level, serves every level.
	if (!bCompressed)
		load.pDecoded.reset(new unsigned char[static_cast<size_t>(w) * h * 4]);
	load.w = w;
	load.h = h;
	load.nOffset = nOffset;
	// Only software decodes into a texture of its own are worth steps: an upload of compressed
	// data is a copy.
	if (bInSteps && !bCompressed && !bRefill && nId != k_nNoTexture)
	{
		pPendingPvr = pLoad.release();
		return;
	}
	UploadPvrLevels(load, INT64_MAX);
}

void Texture::BeginLoad(const char* szName, const Properties& p)
{
	DropPendingLoad();
	const size_t nLength = szName ? strlen(szName) : 0;
	if (szName && EndsWith(szName, nLength, "pvr") && !(p.nFlags & k_nFlagRefill))
	{
		nId = k_nNoTexture;
		nWidth = 0;
		nHeight = 0;
		nFormat = 0;
		LoadPvr(szName, p, true);
		return;
	}
	Load(szName, p);
}

bool Texture::ContinueLoad(int nTexels)
{
	return ContinueLoad(nTexels, PageWarmer::s_nMicrosecondsPerCall);
}

bool Texture::ContinueLoad(int nTexels, int nWarmMicroseconds)
{
	if (!pPendingPvr)
		return true;
	pPendingPvr->nWarmMicroseconds = nWarmMicroseconds;
	glBindTexture(GL_TEXTURE_2D, nId);
	if (!UploadPvrLevels(*pPendingPvr, nTexels > 0 ? nTexels : 1))
		return false;
	DropPendingLoad();
	return true;
}

void Texture::DropPendingLoad()
{
	delete pPendingPvr;
	pPendingPvr = nullptr;
}

bool Texture::UploadPvrLevels(PendingPvr& load, int64_t nTexels)
{
	const TightRowsForUpload tightRows;
	const GLenum eUpload = load.bPackRgb ? GL_RGB : GL_RGBA;
	const int nTexelBytes = load.bPackRgb ? 3 : 4;
	const auto makeOpaque = [&load](unsigned char* pTexels, size_t nCount)
	{
		if (load.bPackRgb)
			DropAlpha(pTexels, nCount);
		else if (!load.bAlpha)
			FillAlpha(pTexels, nCount);
	};
	bool bFirstLevel = true;
	while (load.nOffset < load.nDataSize)
	{
		const int w = load.w;
		const int h = load.h;
		const int nSize = Pvr_LevelSize(w, h, load.nBits);
		if (load.nOffset + nSize > load.nDataSize)
			return true;
		const unsigned char* pLevel = load.pData.get() + load.nHeaderSize + load.nOffset;
		const int64_t nLevelTexels = static_cast<int64_t>(w) * h;
		if (load.bCompressed)
		{
			glCompressedTexImage2D(load.eTarget, load.nLevel, load.eCompressed, w, h, 0, nSize, pLevel);
		}
		else if (load.nStage == 0 && nLevelTexels <= nTexels)
		{
			DecompressPVRTC(reinterpret_cast<const AMTC_BLOCK_STRUCT*>(pLevel), load.bTwoBit, w, h, load.pDecoded.get());
			makeOpaque(load.pDecoded.get(), static_cast<size_t>(nLevelTexels));
			glTexImage2D(load.eTarget, load.nLevel, eUpload, w, h, 0, eUpload, GL_UNSIGNED_BYTE, load.pDecoded.get());
		}
		else
		{
			// A level larger than the share goes in pieces of a call each: a software driver clears
			// the storage it makes, then the decode, then bands of rows.
			if (!bFirstLevel)
				return false;
			if (load.nStage == 0)
			{
				// The driver makes and clears the storage of the whole chain at once: its pages are
				// touched a share a call first (four bytes a texel, a third more for the smaller levels).
				const size_t nStorage = static_cast<size_t>(nLevelTexels) * 4 * (load.bMipMaps ? 4 : 3) / 3 + (size_t(64) << 10);
				if (!load.warmer.Warm(nStorage, static_cast<size_t>(nTexels) * 2, load.nWarmMicroseconds))
					return false;
				glTexImage2D(load.eTarget, load.nLevel, eUpload, w, h, 0, eUpload, GL_UNSIGNED_BYTE, nullptr);
				load.nStage = 1;
				return false;
			}
			if (load.nStage == 1)
			{
				// A whole level's decode is most of a frame under load: here only its blocks are read.
				const AMTC_BLOCK_STRUCT* pBlocks = reinterpret_cast<const AMTC_BLOCK_STRUCT*>(pLevel);
				load.bWholeDecoded = IsKeepingDecodes();
				if (load.bWholeDecoded)
				{
					DecompressPVRTC(pBlocks, load.bTwoBit, w, h, load.pDecoded.get());
					makeOpaque(load.pDecoded.get(), static_cast<size_t>(nLevelTexels));
				}
				else
				{
					// What the blocks give is megabytes, fresh pages in a process's first large load
					// (10-30 ms to touch there): touched over calls first, as the storage's were. In
					// shares of bytes, a 1024 x 1024 level's take no call of their own.
					const size_t nScratch = PvrLevelDecoder::ScratchBytes(load.bTwoBit, w, h) + (size_t(64) << 10);
					if (!load.warmer.Warm(nScratch, static_cast<size_t>(nTexels) * 8, load.nWarmMicroseconds))
						return false;
					load.decoder.Initialise(pBlocks, load.bTwoBit, w, h);
				}
				load.nStage = 2;
				load.nRowsDone = 0;
				return false;
			}
			const int64_t nBand = nTexels / w;
			const int nRows = static_cast<int>(std::clamp<int64_t>(nBand, 1, h - load.nRowsDone));
			unsigned char* pBand = load.pDecoded.get();
			if (load.bWholeDecoded)
			{
				pBand += static_cast<size_t>(load.nRowsDone) * w * nTexelBytes;
			}
			else
			{
				load.decoder.DecodeRows(load.nRowsDone, nRows, pBand);
				makeOpaque(pBand, static_cast<size_t>(nRows) * w);
			}
			glTexSubImage2D(load.eTarget, load.nLevel, 0, load.nRowsDone, w, nRows, eUpload, GL_UNSIGNED_BYTE, pBand);
			load.nRowsDone += nRows;
			if (load.nRowsDone < h)
				return false;
			load.decoder.Finalise();
			load.nStage = 0;
			nTexels = 0;
		}
		nTexels -= nLevelTexels;
		bFirstLevel = false;
		// A 1 x 1 level is the last a chain can have, whatever data follows it.
		if (!load.bMipMaps || (w == 1 && h == 1) || load.nLevel >= load.nLastLevel)
			return true;
		load.nOffset += nSize;
		load.w = std::max(w / 2, 1);
		load.h = std::max(h / 2, 1);
		++load.nLevel;
	}
	return true;
}

void Texture::LoadFromJpgWithAlpha(const char* szColourName, const char* szAlphaName, const Properties& p)
{
	const int nPacked = (p.nFlags & k_nFlagPacked) ? k_nImageFlagPacked : 0;
	Image* pColour = Image_LoadFromJpg(szColourName, k_nImageFlagAlphaFromColour | nPacked);
	if (!pColour)
		return;
	if (pColour->nBitsPerPixel != 32)
	{
		Image_Free(pColour);
		return;
	}
	Image* pAlpha = Image_LoadFromJpg(szAlphaName, nPacked);
	if (!pAlpha)
	{
		Image_Free(pColour);
		return;
	}

	// Alpha from the alpha picture's red, pixel by matching pixel; where the two pictures differ
	// in size, colour pixels outside the alpha picture are transparent.
	const int nAlphaBytes = pAlpha->nBitsPerPixel / 8;
	for (int y = 0; y < pColour->nHeight; ++y)
	{
		for (int x = 0; x < pColour->nWidth; ++x)
		{
			unsigned char* pTexel = pColour->pPixels + (static_cast<size_t>(y) * pColour->nWidth + x) * 4;
			if (x < pAlpha->nWidth && y < pAlpha->nHeight)
				pTexel[3] = pAlpha->pPixels[(static_cast<size_t>(y) * pAlpha->nWidth + x) * nAlphaBytes];
			else
				pTexel[3] = 0;
		}
	}
	CreateTexture(p, GL_RGBA, pColour->nWidth, pColour->nHeight, pColour->pPixels);
	Image_Free(pAlpha);
	Image_Free(pColour);
}

void Texture::LoadCubeMap(const char* szName1, const char* szName2, const char* szName3, const char* szName4,
	const char* szName5, const char* szName6, int)
{
	Properties faceProperties;
	faceProperties.nFlags = k_nFlagRefill;

	nId = k_nNoTexture;
	GLuint nName = k_nNoTexture;
	glGenTextures(1, &nName);
	nId = nName;
	glBindTexture(GL_TEXTURE_CUBE_MAP, nId);
	glTexParameterf(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
	glTexParameterf(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
	glTexParameterf(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
	glTexParameterf(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
	nWidth = 0;
	nHeight = 0;
	nFormat = 0;
	if (nId != k_nNoTexture)
		++s_nTextureCount;

	const struct { GLenum eTarget; const char* szName; } faces[6] = {
		{GL_TEXTURE_CUBE_MAP_POSITIVE_X, szName4},
		{GL_TEXTURE_CUBE_MAP_NEGATIVE_X, szName3},
		{GL_TEXTURE_CUBE_MAP_POSITIVE_Y, szName5},
		{GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, szName6},
		{GL_TEXTURE_CUBE_MAP_POSITIVE_Z, szName1},
		{GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, szName2},
	};
	// A face with an unknown ending resets the id (as every load does), so keep ours.
	const uint32_t nCubeId = nId;
	for (const auto& face : faces)
	{
		faceProperties.nTarget = face.eTarget;
		Load(face.szName, faceProperties);
		nId = nCubeId;
	}
}

bool isExtensionSupported(const char* szName)
{
	if (!szName || !*szName || strchr(szName, ' '))
		return false;
	return GLCapabilities_IsExtensionSupported(szName);
}
