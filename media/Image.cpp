#include "media/Image.h"

#include "media/File.h"
#include "media/FilePaths.h"

#include <lodepng.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <jpeglib.h>
#include <jerror.h>
}

namespace
{

int NextPowerOfTwo(int n)
{
	int nResult = 1;
	while (nResult < n)
		nResult <<= 1;
	return nResult;
}

// libjpeg's own error handler ends the process; ours jumps back to the decoder, which frees what
// it holds and reports null. Warnings are counted silently: a truncated scan only warns, and a
// picture with missing rows is refused.
struct JpegErrorManager
{
	jpeg_error_mgr base;
	jmp_buf jump;
	bool bDataRanOut = false;       // the file ended without its end marker
	bool bScanCutShort = false;     // a scan's coded data ended before all its blocks were decoded
};

void JpegErrorExit(j_common_ptr pInfo)
{
	JpegErrorManager* pError = reinterpret_cast<JpegErrorManager*>(pInfo->err);
	longjmp(pError->jump, 1);
}

void JpegEmitMessage(j_common_ptr pInfo, int nLevel)
{
	if (nLevel >= 0)
		return;
	JpegErrorManager* pError = reinterpret_cast<JpegErrorManager*>(pInfo->err);
	pError->base.num_warnings++;
	if (pError->base.msg_code == JWRN_JPEG_EOF)
		pError->bDataRanOut = true;
	else if (pError->base.msg_code == JWRN_HIT_MARKER)
		pError->bScanCutShort = true;
}

// Whether a file that ended without its end marker still delivered every row in full. The end of
// the data is only harmless where the last scan was complete and no further scan was due: a
// single-scan file whose scan ran to its end, or a progressive file whose every coefficient
// reached full precision. A file of several sequential scans cannot tell whether one is missing.
bool JpegRowsComplete(j_decompress_ptr pInfo, const JpegErrorManager& error)
{
	if (!error.bDataRanOut)
		return true;
	if (error.bScanCutShort)
		return false;
	if (!jpeg_has_multiple_scans(pInfo))
		return true;
	if (!pInfo->progressive_mode || !pInfo->coef_bits)
		return false;
	for (int c = 0; c < pInfo->num_components; ++c)
	{
		for (int k = 0; k < DCTSIZE2; ++k)
		{
			if (pInfo->coef_bits[c][k] != 0)
				return false;
		}
	}
	return true;
}

// Adobe CMYK and YCCK files hold inverted inks, so each stored value is how much of its colour
// survives the ink; black scales all three. In place, alpha 255.
void CmykRowToRgba(unsigned char* pRow, int nWidth)
{
	for (int x = 0; x < nWidth; ++x)
	{
		unsigned char* p = pRow + static_cast<size_t>(x) * 4;
		const unsigned nBlack = p[3];
		for (int k = 0; k < 3; ++k)
			p[k] = static_cast<unsigned char>((p[k] * nBlack + 127) / 255);
		p[3] = 255;
	}
}

void JpegOutputMessage(j_common_ptr)
{
}

// Every scan of a progressive file passes over all the picture's blocks, so a small file of many
// tiny scans could keep the decoder busy for minutes. Real pictures use fewer than 20 scans.
constexpr int k_nJpegMaxScans = 300;
constexpr long k_nJpegMostMemory = 320L << 20;

void JpegProgress(j_common_ptr pInfo)
{
	if (pInfo->is_decompressor && reinterpret_cast<j_decompress_ptr>(pInfo)->input_scan_number > k_nJpegMaxScans)
		pInfo->err->error_exit(pInfo);
}

// How a JPEG is to be decoded: at full size within k_nImageMaxSide, or scaled down by the DCT
// for pictures up to k_nImageMaxScaledSide.
struct JpegDecodeRequest
{
	bool bKeepSize = false;
	int nMaxSide = k_nImageMaxSide;
	int nLeastWidth = 0;    // scaled: the largest denominator keeps both sides at least this
	int nLeastHeight = 0;
};

// The largest libjpeg scale denominator (1, 2, 4 or 8) whose scaled sides, rounded up as libjpeg
// rounds them, stay at least the least sides.
int JpegScaleDenominator(int nWidth, int nHeight, int nLeastWidth, int nLeastHeight)
{
	for (int nDenominator = 8; nDenominator > 1; nDenominator /= 2)
	{
		const int nScaledWidth = (nWidth + nDenominator - 1) / nDenominator;
		const int nScaledHeight = (nHeight + nDenominator - 1) / nDenominator;
		if (nScaledWidth >= nLeastWidth && nScaledHeight >= nLeastHeight)
			return nDenominator;
	}
	return 1;
}

// Decodes into a zeroed W x H x 4 buffer, picture in the top-left corner, alpha 255 where the
// picture is. Kept free of objects with destructors because of the longjmp. Returns the buffer
// (new[]) or null; *pnBufferWidth and *pnBufferHeight receive W and H.
unsigned char* DecodeJpegToRgba(const unsigned char* pData, size_t nSize, const JpegDecodeRequest& request,
	int* pnBufferWidth, int* pnBufferHeight)
{
	jpeg_decompress_struct info;
	JpegErrorManager error;
	unsigned char* volatile pPixels = nullptr;

	memset(&info, 0, sizeof info);
	info.err = jpeg_std_error(&error.base);
	error.base.error_exit = JpegErrorExit;
	error.base.emit_message = JpegEmitMessage;
	error.base.output_message = JpegOutputMessage;
	if (setjmp(error.jump))
	{
		jpeg_destroy_decompress(&info);
		delete[] pPixels;
		return nullptr;
	}

	jpeg_create_decompress(&info);
	// A progressive file keeps every coefficient of the picture whatever the output scale; past
	// this the decoder fails cleanly instead of taking gigabytes for a huge picture.
	info.mem->max_memory_to_use = k_nJpegMostMemory;
	jpeg_progress_mgr progress = {JpegProgress, 0, 0, 0, 0};
	info.progress = &progress;
	jpeg_mem_src(&info, pData, static_cast<unsigned long>(nSize));
	if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK)
	{
		jpeg_destroy_decompress(&info);
		return nullptr;
	}
	const int nPictureWidth = static_cast<int>(info.image_width);
	const int nPictureHeight = static_cast<int>(info.image_height);
	if (nPictureWidth < 1 || nPictureHeight < 1 || nPictureWidth > request.nMaxSide || nPictureHeight > request.nMaxSide)
	{
		jpeg_destroy_decompress(&info);
		return nullptr;
	}
	info.scale_num = 1;
	info.scale_denom = static_cast<unsigned>(
		request.nLeastWidth > 0 ? JpegScaleDenominator(nPictureWidth, nPictureHeight, request.nLeastWidth, request.nLeastHeight) : 1);
	jpeg_calc_output_dimensions(&info);
	const int nOutputWidth = static_cast<int>(info.output_width);
	const int nOutputHeight = static_cast<int>(info.output_height);
	if (nOutputWidth < 1 || nOutputHeight < 1 || nOutputWidth > k_nImageMaxSide || nOutputHeight > k_nImageMaxSide)
	{
		jpeg_destroy_decompress(&info);
		return nullptr;
	}

	int nBufferWidth = nOutputWidth;
	int nBufferHeight = nOutputHeight;
	if (!request.bKeepSize)
	{
		nBufferWidth = NextPowerOfTwo(nPictureWidth);
		nBufferHeight = NextPowerOfTwo(nPictureHeight);
		if (nBufferHeight < 2)
			nBufferHeight = 2;
	}

	// libjpeg converts neither CMYK nor YCCK to RGB; it hands back the inks and we mix them.
	const bool bInks = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
	info.out_color_space = bInks ? JCS_CMYK : JCS_EXT_RGBA;
	jpeg_start_decompress(&info);
	if (static_cast<int>(info.output_width) != nOutputWidth || static_cast<int>(info.output_height) != nOutputHeight
		|| info.output_components != 4)
	{
		jpeg_destroy_decompress(&info);
		return nullptr;
	}

	const size_t nRowBytes = static_cast<size_t>(nBufferWidth) * 4;
	pPixels = new unsigned char[nRowBytes * static_cast<size_t>(nBufferHeight)]();
	while (info.output_scanline < info.output_height)
	{
		JSAMPROW pRow = pPixels + nRowBytes * info.output_scanline;
		if (jpeg_read_scanlines(&info, &pRow, 1) == 1 && bInks)
			CmykRowToRgba(pRow, nOutputWidth);
	}
	// Before finishing, which releases the progression state and may still meet the missing end.
	const bool bComplete = JpegRowsComplete(&info, error);
	jpeg_finish_decompress(&info);
	jpeg_destroy_decompress(&info);

	unsigned char* pResult = pPixels;
	if (!bComplete)
	{
		delete[] pResult;
		return nullptr;
	}
	*pnBufferWidth = nBufferWidth;
	*pnBufferHeight = nBufferHeight;
	return pResult;
}

// Defined after the decoders that hand their buffers to it.
Image* MakeJpegImage(unsigned char* pPixels, int nWidth, int nHeight, int nFlags);

}

namespace
{

// The file's bytes (new[]): a packed data file through its header and trailer, else the plain
// file GetPath finds. Null when there is nothing to read.
unsigned char* ReadPictureFile(const char* szName, int nFlags, int* pnSize)
{
	if (!szName)
		return nullptr;
	if (nFlags & k_nImageFlagPacked)
	{
		unsigned char* pData = nullptr;
		int nSize = 0;
		if (!File::DecrypteFileCreatedWithEncryptionTool(szName, &pData, &nSize) || nSize <= 0)
		{
			delete[] pData;
			return nullptr;
		}
		*pnSize = nSize;
		return pData;
	}

	const char* szPath = GetPath(szName, "");
	File file;
	if (!szPath || !file.LoadFromPath(szPath, File::eModeRead))
		return nullptr;
	const int nSize = file.GetSize();
	if (nSize <= 0 || nSize > k_nImageMaxFileBytes)
	{
		file.Close();
		return nullptr;
	}
	unsigned char* pData = new unsigned char[nSize];
	file.Read(pData, nSize);
	const bool bOk = !file.HasFailed();
	file.Close();
	if (!bOk)
	{
		delete[] pData;
		return nullptr;
	}
	*pnSize = nSize;
	return pData;
}

}

Image* Image_LoadFromPng(const char* szName, int nFlags)
{
	int nSize = 0;
	unsigned char* pData = ReadPictureFile(szName, nFlags, &nSize);
	if (!pData)
		return nullptr;
	Image* pImage = Image_DecodePng(pData, static_cast<size_t>(nSize));
	delete[] pData;
	return pImage;
}

Image* Image_LoadFromJpg(const char* szName, int nFlags)
{
	int nSize = 0;
	unsigned char* pData = ReadPictureFile(szName, nFlags, &nSize);
	if (!pData)
		return nullptr;
	Image* pImage = Image_DecodeJpg(pData, static_cast<size_t>(nSize), nFlags);
	delete[] pData;
	return pImage;
}

Image* Image_DecodePng(const unsigned char* pData, size_t nSize)
{
	if (!pData || nSize == 0)
		return nullptr;

	LodePNGState state;
	lodepng_state_init(&state);
	unsigned nWidth = 0;
	unsigned nHeight = 0;
	unsigned nError = lodepng_inspect(&nWidth, &nHeight, &state, pData, nSize);
	if (nError || nWidth < 1 || nHeight < 1 || nWidth > k_nImageMaxSide || nHeight > k_nImageMaxSide)
	{
		lodepng_state_cleanup(&state);
		return nullptr;
	}

	// The state's raw colour mode starts as 8-bit RGBA, which is what every picture becomes.
	unsigned char* pDecoded = nullptr;
	nError = lodepng_decode(&pDecoded, &nWidth, &nHeight, &state, pData, nSize);
	lodepng_state_cleanup(&state);
	if (nError || !pDecoded)
	{
		free(pDecoded);
		return nullptr;
	}

	const size_t nBytes = static_cast<size_t>(nWidth) * nHeight * 4;
	Image* pImage = new Image;
	pImage->nWidth = static_cast<int>(nWidth);
	pImage->nHeight = static_cast<int>(nHeight);
	pImage->nBitsPerPixel = 32;
	pImage->pPixels = new unsigned char[nBytes];
	memcpy(pImage->pPixels, pDecoded, nBytes);
	free(pDecoded);
	return pImage;
}

Image* Image_DecodeJpg(const unsigned char* pData, size_t nSize, int nFlags)
{
	if (!pData || nSize == 0)
		return nullptr;

	JpegDecodeRequest request;
	request.bKeepSize = (nFlags & k_nImageFlagKeepSize) != 0;
	int nWidth = 0;
	int nHeight = 0;
	unsigned char* pPixels = DecodeJpegToRgba(pData, nSize, request, &nWidth, &nHeight);
	if (!pPixels)
		return nullptr;
	return MakeJpegImage(pPixels, nWidth, nHeight, nFlags);
}

Image* Image_DecodeJpgScaled(const unsigned char* pData, size_t nSize, int nLeastWidth, int nLeastHeight)
{
	if (!pData || nSize == 0)
		return nullptr;
	JpegDecodeRequest request;
	request.bKeepSize = true;
	request.nMaxSide = k_nImageMaxScaledSide;
	request.nLeastWidth = nLeastWidth < 1 ? 1 : nLeastWidth;
	request.nLeastHeight = nLeastHeight < 1 ? 1 : nLeastHeight;
	int nWidth = 0;
	int nHeight = 0;
	unsigned char* pPixels = DecodeJpegToRgba(pData, nSize, request, &nWidth, &nHeight);
	if (!pPixels)
		return nullptr;
	return MakeJpegImage(pPixels, nWidth, nHeight, 0);
}

bool Image_ReadJpgSize(const unsigned char* pData, size_t nSize, int* pnWidth, int* pnHeight)
{
	if (!pData || nSize == 0)
		return false;
	jpeg_decompress_struct info;
	JpegErrorManager error;
	memset(&info, 0, sizeof info);
	info.err = jpeg_std_error(&error.base);
	error.base.error_exit = JpegErrorExit;
	error.base.emit_message = JpegEmitMessage;
	error.base.output_message = JpegOutputMessage;
	if (setjmp(error.jump))
	{
		jpeg_destroy_decompress(&info);
		return false;
	}
	jpeg_create_decompress(&info);
	jpeg_mem_src(&info, pData, static_cast<unsigned long>(nSize));
	const bool bRead = jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK;
	const int nWidth = static_cast<int>(info.image_width);
	const int nHeight = static_cast<int>(info.image_height);
	jpeg_destroy_decompress(&info);
	if (!bRead || nWidth < 1 || nHeight < 1)
		return false;
	*pnWidth = nWidth;
	*pnHeight = nHeight;
	return true;
}

namespace
{

// The decoded RGBA buffer as the record the flags ask for.
Image* MakeJpegImage(unsigned char* pPixels, int nWidth, int nHeight, int nFlags)
{
	const size_t nPixelCount = static_cast<size_t>(nWidth) * nHeight;
	Image* pImage = new Image;
	pImage->nWidth = nWidth;
	pImage->nHeight = nHeight;
	pImage->pPixels = pPixels;
	if (nFlags & k_nImageFlagAlphaFromColour)
	{
		// Over the padding too, which is black and so becomes fully transparent.
		pImage->nBitsPerPixel = 32;
		for (size_t i = 0; i < nPixelCount; ++i)
		{
			unsigned char* p = pPixels + i * 4;
			p[3] = static_cast<unsigned char>((p[0] + p[1] + p[2]) / 3);
		}
	}
	else
	{
		// Packed to RGB in place; the buffer keeps its RGBA size.
		pImage->nBitsPerPixel = 24;
		for (size_t i = 0; i < nPixelCount; ++i)
		{
			pPixels[i * 3 + 0] = pPixels[i * 4 + 0];
			pPixels[i * 3 + 1] = pPixels[i * 4 + 1];
			pPixels[i * 3 + 2] = pPixels[i * 4 + 2];
		}
	}
	return pImage;
}

}

void Image_Free(Image* pImage)
{
	if (!pImage)
		return;
	delete[] pImage->pPixels;
	delete pImage;
}
