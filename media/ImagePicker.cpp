/*
 * Brings one picture from the pictures folder into g_imagePicker, fitted to a bounded size. A pick
 * starts with Image_StartLoadFromFilePicker, which sets bBusy and calls the presenter, and ends in
 * ImagePicker_FinishPick or ImagePicker_FinishCancel, which clear it; Image_LoadFromAssetPath
 * loads a known address without the presenter. Either way the address is checked, the file decoded
 * by kind and the result resampled into a new image. g_imagePicker owns that image until it is
 * dropped or replaced, and nothing here takes a lock around this shared state.
 */
#include "media/ImagePicker.h"

#include "media/Image.h"
#include "platform/PictureFolder.h"

#include <lodepng.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

ImagePickerState g_imagePicker;

namespace
{

// A camera photo is a few megabytes; the file is read whole before its header is looked at.
constexpr long k_nMostJpegFileBytes = 64L << 20;
// Must equal the length of k_szPicturesAddressPrefix, because ReadAddress both compares and strips
// this many bytes.
constexpr size_t k_nAddressPrefixLength = 9;   // "pictures:"

ImagePickerPresenter s_pfnPresent = nullptr;
uint32_t s_nPickNumber = 0;

void DropPickedImage()
{
	Image_Free(g_imagePicker.pPickedImage);
	g_imagePicker.pPickedImage = nullptr;
}

bool IsPngSignature(const unsigned char* p, size_t nSize)
{
	static const unsigned char k_aSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
	return nSize >= 8 && memcmp(p, k_aSignature, 8) == 0;
}

bool IsJpegSignature(const unsigned char* p, size_t nSize)
{
	return nSize >= 3 && p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF;
}

// The whole file when its first bytes are a PNG's or a JPEG's and it is within that kind's
// size limit; empty otherwise.
std::vector<unsigned char> ReadPictureBytes(const char* szPath)
{
	std::vector<unsigned char> bytes;
	FILE* pFile = fopen(szPath, "rb");
	if (pFile == nullptr)
		return bytes;
	unsigned char aStart[8] = {};
	const size_t nStart = fread(aStart, 1, sizeof aStart, pFile);
	long nMostBytes = 0;
	if (IsPngSignature(aStart, nStart))
		nMostBytes = k_nImageMaxFileBytes;
	else if (IsJpegSignature(aStart, nStart))
		nMostBytes = k_nMostJpegFileBytes;
	if (nMostBytes > 0 && fseek(pFile, 0, SEEK_END) == 0)
	{
		const long nSize = ftell(pFile);
		if (nSize > 0 && nSize <= nMostBytes && fseek(pFile, 0, SEEK_SET) == 0)
		{
			bytes.resize(size_t(nSize));
			// A short read yields nothing rather than part of a picture.
			if (fread(bytes.data(), 1, bytes.size(), pFile) != bytes.size())
				bytes.clear();
		}
	}
	fclose(pFile);
	return bytes;
}

// An alpha channel in the colour type, or a transparency chunk for the other types.
bool PngCarriesTransparency(const std::vector<unsigned char>& bytes)
{
	LodePNGState state;
	lodepng_state_init(&state);
	unsigned nWidth = 0;
	unsigned nHeight = 0;
	bool bAlpha = false;
	if (lodepng_inspect(&nWidth, &nHeight, &state, bytes.data(), bytes.size()) == 0)
	{
		const LodePNGColorType eType = state.info_png.color.colortype;
		bAlpha = eType == LCT_RGBA || eType == LCT_GREY_ALPHA
			|| lodepng_chunk_find_const(bytes.data() + 8, bytes.data() + bytes.size(), "tRNS") != nullptr;
	}
	lodepng_state_cleanup(&state);
	return bAlpha;
}

// RGBA to RGB in place; the buffer keeps its size.
void DropAlpha(Image& image)
{
	const size_t nPixels = size_t(image.nWidth) * size_t(image.nHeight);
	unsigned char* p = image.pPixels;
	// Runs forwards because each write lands at or before the bytes still to be read: pixel 1
	// moves from bytes 4-6 to 3-5.
	for (size_t i = 0; i < nPixels; ++i)
	{
		p[i * 3 + 0] = p[i * 4 + 0];
		p[i * 3 + 1] = p[i * 4 + 1];
		p[i * 3 + 2] = p[i * 4 + 2];
	}
	image.nBitsPerPixel = 24;
}

// Where each destination pixel of one axis takes its source pixels from: the source span
// [i * s / d, (i + 1) * s / d) with each touched pixel weighted by its covered length.
struct AxisWeights
{
	std::vector<int> first;       // per destination pixel: first source pixel
	std::vector<int> count;       // and how many
	std::vector<float> weights;   // count weights per destination pixel, in order, summing to 1
	std::vector<int> offset;      // where each destination pixel's weights start
};

// For 5 source pixels and 2 destinations the scale is 2.5. Destination 0 covers 0 to 2.5 and
// weighs pixels 0, 1 and 2 by 0.4, 0.4 and 0.2; destination 1 starts inside pixel 2 and weighs 2,
// 3 and 4 by 0.2, 0.4 and 0.4.
AxisWeights MakeAxisWeights(int nSource, int nDestination)
{
	AxisWeights axis;
	axis.first.resize(size_t(nDestination));
	axis.count.resize(size_t(nDestination));
	axis.offset.resize(size_t(nDestination));
	const double dScale = double(nSource) / double(nDestination);
	for (int i = 0; i < nDestination; ++i)
	{
		const double dStart = i * dScale;
		const double dEnd = (i + 1) * dScale;
		int j = int(dStart);
		// The tiny step back keeps a span that ends on a pixel edge from taking in the next pixel:
		// from 4 to 2, the first span ends at 2.0 and its last pixel is 1.
		const int nLast = dEnd > double(nSource) ? nSource - 1 : int(dEnd - 1e-9);
		axis.first[size_t(i)] = j;
		axis.offset[size_t(i)] = int(axis.weights.size());
		int nCount = 0;
		for (; j <= nLast && j < nSource; ++j, ++nCount)
		{
			const double dFrom = j > dStart ? double(j) : dStart;
			const double dTo = j + 1 < dEnd ? double(j + 1) : dEnd;
			axis.weights.push_back(float((dTo - dFrom) / dScale));
		}
		axis.count[size_t(i)] = nCount;
	}
	return axis;
}

// Area-average resample of 3 or 4 channel pixels. With 4 channels the colours are averaged
// weighted by alpha (premultiplied), so fully transparent pixels lend no colour to the edges.
void Resample(const unsigned char* pSource, int nSourceWidth, int nSourceHeight, int nChannels,
	unsigned char* pDestination, int nWidth, int nHeight)
{
	const AxisWeights across = MakeAxisWeights(nSourceWidth, nWidth);
	const AxisWeights down = MakeAxisWeights(nSourceHeight, nHeight);
	const bool bAlpha = nChannels == 4;

	// Across first: every source row becomes nWidth pixels of premultiplied floats.
	std::vector<float> rows(size_t(nSourceHeight) * size_t(nWidth) * size_t(nChannels));
	for (int y = 0; y < nSourceHeight; ++y)
	{
		const unsigned char* pRow = pSource + size_t(y) * size_t(nSourceWidth) * size_t(nChannels);
		float* pOut = rows.data() + size_t(y) * size_t(nWidth) * size_t(nChannels);
		for (int x = 0; x < nWidth; ++x)
		{
			float afSum[4] = {};
			const float* pfWeight = across.weights.data() + across.offset[size_t(x)];
			const unsigned char* p = pRow + size_t(across.first[size_t(x)]) * size_t(nChannels);
			for (int k = 0; k < across.count[size_t(x)]; ++k, p += nChannels)
			{
				const float fWeight = pfWeight[k];
				// An opaque red pixel and a fully transparent black one, weighted half each, sum
				// to red 127.5 and alpha 127.5. The second pass divides by the cover of 0.5,
				// giving red 255 at alpha 128, where a plain average would have darkened the red.
				const float fCover = bAlpha ? fWeight * float(p[3]) * (1.0f / 255.0f) : fWeight;
				afSum[0] += fCover * float(p[0]);
				afSum[1] += fCover * float(p[1]);
				afSum[2] += fCover * float(p[2]);
				if (bAlpha)
					afSum[3] += fWeight * float(p[3]);
			}
			for (int c = 0; c < nChannels; ++c)
				pOut[size_t(x) * size_t(nChannels) + size_t(c)] = afSum[c];
		}
	}

	// Then down each column, and back to bytes (colours divided by the covered alpha).
	const size_t nRowFloats = size_t(nWidth) * size_t(nChannels);
	std::vector<float> sum(nRowFloats);
	for (int y = 0; y < nHeight; ++y)
	{
		std::fill(sum.begin(), sum.end(), 0.0f);
		const float* pfWeight = down.weights.data() + down.offset[size_t(y)];
		for (int k = 0; k < down.count[size_t(y)]; ++k)
		{
			const float* pRow = rows.data() + size_t(down.first[size_t(y)] + k) * nRowFloats;
			const float fWeight = pfWeight[k];
			for (size_t n = 0; n < nRowFloats; ++n)
				sum[n] += fWeight * pRow[n];
		}
		unsigned char* pOut = pDestination + size_t(y) * nRowFloats;
		for (int x = 0; x < nWidth; ++x)
		{
			const float* pf = sum.data() + size_t(x) * size_t(nChannels);
			float fColourScale = 1.0f;
			if (bAlpha)
			{
				const float fCover = pf[3] * (1.0f / 255.0f);
				// With no cover there is no colour to recover and the division would be by zero,
				// so the pixel becomes all zeros.
				fColourScale = fCover > 0.0f ? 1.0f / fCover : 0.0f;
			}
			for (int c = 0; c < nChannels; ++c)
			{
				float f = c < 3 ? pf[c] * fColourScale : pf[c];
				f = f < 0.0f ? 0.0f : (f > 255.0f ? 255.0f : f);
				pOut[size_t(x) * size_t(nChannels) + size_t(c)] = static_cast<unsigned char>(f + 0.5f);
			}
		}
	}
}

// "pictures:" and a relative path without empty, "." or ".." parts, backslashes or control bytes.
bool ReadAddress(const char* szAddress, std::string& sRelative)
{
	if (szAddress == nullptr)
		return false;
	// An address must fit szAssetAddress with its terminator, so the copy in
	// ImagePicker_FinishPick is not cut short.
	const size_t nLength = strnlen(szAddress, sizeof g_imagePicker.szAssetAddress);
	if (nLength >= sizeof g_imagePicker.szAssetAddress || strncmp(szAddress, k_szPicturesAddressPrefix, k_nAddressPrefixLength) != 0)
		return false;
	sRelative.assign(szAddress + k_nAddressPrefixLength, nLength - k_nAddressPrefixLength);
	if (sRelative.empty() || sRelative[0] == '/')
		return false;
	size_t nStart = 0;
	// The bound includes the end so that a trailing slash counts: "a/" leaves an empty last part
	// at 2, which is refused.
	while (nStart <= sRelative.size())
	{
		size_t nEnd = sRelative.find('/', nStart);
		if (nEnd == std::string::npos)
			nEnd = sRelative.size();
		const std::string sPart = sRelative.substr(nStart, nEnd - nStart);
		if (sPart.empty() || sPart == "." || sPart == "..")
			return false;
		nStart = nEnd + 1;
	}
	for (const char c : sRelative)
	{
		// Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed and
		// pass for control bytes.
		if (c == '\\' || static_cast<unsigned char>(c) < 0x20)
			return false;
	}
	return true;
}

// Decodes and delivers the picture at the relative path; false when nothing was delivered.
bool Deliver(const std::string& sRelative)
{
	const std::string sPath = std::string(PictureFolder_GetPath()) + "/" + sRelative;
	Image* pDecoded = ImagePicker_DecodeFile(sPath.c_str());
	if (pDecoded == nullptr)
		return false;
	CopyImageToImagePicker(pDecoded);
	Image_Free(pDecoded);
	// CopyImageToImagePicker reports nothing, so the pointer is the answer. This relies on the
	// callers having dropped the previous picture first.
	return g_imagePicker.pPickedImage != nullptr;
}

}

void ImagePicker_SetPresenter(ImagePickerPresenter pfnPresent)
{
	s_pfnPresent = pfnPresent;
}

uint32_t ImagePicker_GetPickNumber()
{
	return s_nPickNumber;
}

int Image_StartLoadFromFilePicker()
{
	DropPickedImage();
	if (!PictureFolder_Exists(PictureFolder_GetPath()) || s_pfnPresent == nullptr)
		return 0;
	++s_nPickNumber;
	// Set before the call so that a presenter may finish the pick from inside it;
	// ImagePicker_FinishPick refuses when bBusy is clear.
	g_imagePicker.bBusy = 1;
	if (!s_pfnPresent())
	{
		g_imagePicker.bBusy = 0;
		return 0;
	}
	return 1;
}

// Returns 1 for any well-formed address, even when no picture could be decoded; pPickedImage is
// then null. A malformed address leaves the previous picture in place.
int Image_LoadFromAssetPath(const char* szAddress)
{
	std::string sRelative;
	if (!ReadAddress(szAddress, sRelative))
		return 0;
	DropPickedImage();
	g_imagePicker.bBusy = 1;
	Deliver(sRelative);
	g_imagePicker.bBusy = 0;
	return 1;
}

bool ImagePicker_FinishPick(const char* szRelativePath)
{
	if (!g_imagePicker.bBusy)
		return false;
	DropPickedImage();
	// The pick goes through the same check as any other address. A null path leaves only the
	// prefix, which ReadAddress refuses as empty.
	const std::string sAddress = std::string(k_szPicturesAddressPrefix) + (szRelativePath ? szRelativePath : "");
	std::string sRelative;
	bool bDelivered = false;
	if (ReadAddress(sAddress.c_str(), sRelative) && Deliver(sRelative))
	{
		snprintf(g_imagePicker.szAssetAddress, sizeof g_imagePicker.szAssetAddress, "%s", sAddress.c_str());
		bDelivered = true;
	}
	g_imagePicker.bBusy = 0;
	return bDelivered;
}

// Leaves szAssetAddress alone, but the earlier picture was already freed when the pick started.
void ImagePicker_FinishCancel()
{
	g_imagePicker.bBusy = 0;
}

// Fits the height first, then the width, keeping the proportions up to rounding. Were
// k_nPickedMostSide 1024, 4000 x 3000 would become 1365 x 1024 and then 1024 x 768. The 64-bit
// products keep large sides from overflowing.
void ImagePicker_PickedSize(int nWidth, int nHeight, int* pnWidth, int* pnHeight)
{
	long long w = nWidth < 1 ? 1 : nWidth;
	long long h = nHeight < 1 ? 1 : nHeight;
	if (h > k_nPickedMostSide)
	{
		w = w * k_nPickedMostSide / h;
		w = w < 1 ? 1 : w;
		h = k_nPickedMostSide;
	}
	if (w > k_nPickedMostSide)
	{
		h = h * k_nPickedMostSide / w;
		h = h < 1 ? 1 : h;
		w = k_nPickedMostSide;
	}
	// Rounded down to a multiple of 4, which makes 24-bit rows whole multiples of 4 bytes; widths
	// 1 to 3 fall to 0 and are raised to 4.
	w -= w % 4;
	*pnWidth = int(w < 4 ? 4 : w);
	*pnHeight = int(h);
}

void CopyImageToImagePicker(const Image* pPicture)
{
	if (pPicture == nullptr || pPicture->pPixels == nullptr || pPicture->nWidth < 1 || pPicture->nHeight < 1
		|| (pPicture->nBitsPerPixel != 24 && pPicture->nBitsPerPixel != 32))
		return;
	int nWidth = 0;
	int nHeight = 0;
	ImagePicker_PickedSize(pPicture->nWidth, pPicture->nHeight, &nWidth, &nHeight);
	const int nChannels = pPicture->nBitsPerPixel / 8;
	Image* pPicked = new Image;
	pPicked->nWidth = nWidth;
	pPicked->nHeight = nHeight;
	pPicked->nBitsPerPixel = pPicture->nBitsPerPixel;
	pPicked->pPixels = new unsigned char[size_t(nWidth) * size_t(nHeight) * size_t(nChannels)];
	Resample(pPicture->pPixels, pPicture->nWidth, pPicture->nHeight, nChannels, pPicked->pPixels, nWidth, nHeight);
	// The old picture is freed only after resampling, so pPicture may be the held picture itself.
	DropPickedImage();
	g_imagePicker.pPickedImage = pPicked;
}

Image* ImagePicker_DecodeFile(const char* szPath)
{
	if (szPath == nullptr)
		return nullptr;
	const std::vector<unsigned char> bytes = ReadPictureBytes(szPath);
	if (IsJpegSignature(bytes.data(), bytes.size()))
	{
		int nSourceWidth = 0;
		int nSourceHeight = 0;
		if (!Image_ReadJpgSize(bytes.data(), bytes.size(), &nSourceWidth, &nSourceHeight))
			return nullptr;
		int nWidth = 0;
		int nHeight = 0;
		ImagePicker_PickedSize(nSourceWidth, nSourceHeight, &nWidth, &nHeight);
		// The final size serves as the least size, so libjpeg does the coarse reduction and
		// Resample the rest: 4000 x 3000 wanted at 1024 x 768 is decoded at half size, since a
		// quarter gives only 1000 x 750.
		return Image_DecodeJpgScaled(bytes.data(), bytes.size(), nWidth, nHeight);
	}
	if (!IsPngSignature(bytes.data(), bytes.size()))
		return nullptr;
	Image* pImage = Image_DecodePng(bytes.data(), bytes.size());
	// Image_DecodePng returns 32 bits whatever the colour type; pictures without transparency go
	// to 24 so that Resample averages them without alpha.
	if (pImage != nullptr && !PngCarriesTransparency(bytes))
		DropAlpha(*pImage);
	return pImage;
}
