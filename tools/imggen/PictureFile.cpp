/*
 * Encodes a picture in memory and saves it, picking the codec by a case-sensitive match on the
 * path's ending. lodepng writes its file itself; TurboJPEG fills a buffer that stdio then writes.
 */
#include "PictureFile.h"

#include <lodepng.h>
#include <turbojpeg.h>

#include <cstdio>
#include <cstring>

namespace
{

bool EndsWithType(const std::string& s, const char* szEnd)
{
	const size_t n = strlen(szEnd);
	// The length test goes first, as the subtraction would wrap round for a shorter name.
	return s.size() >= n && s.compare(s.size() - n, n, szEnd) == 0;
}

}

bool Picture_WriteFile(const Picture& picture, const std::string& path)
{
	if (EndsWithType(path, ".png"))
	{
		const LodePNGColorType type = picture.nChannels == 4 ? LCT_RGBA : LCT_RGB;
		const unsigned nError = lodepng::encode(path, picture.pixels.data(), picture.nWidth, picture.nHeight, type, 8);
		if (nError)
			fprintf(stderr, "imggen: %s: %s\n", path.c_str(), lodepng_error_text(nError));
		return nError == 0;
	}
	if (EndsWithType(path, ".jpg"))
	{
		tjhandle handle = tjInitCompress();
		unsigned char* pJpeg = nullptr;
		unsigned long nSize = 0;
		// JPEG has no alpha, so a fourth byte is skipped as padding.
		const int nFormat = picture.nChannels == 4 ? TJPF_RGBX : TJPF_RGB;
		const int nResult = tjCompress2(handle, picture.pixels.data(), picture.nWidth, 0, picture.nHeight, nFormat,
			&pJpeg, &nSize, TJSAMP_444, 92, 0);
		bool bOk = false;
		if (nResult == 0)
		{
			FILE* pFile = fopen(path.c_str(), "wb");
			if (pFile)
			{
				bOk = fwrite(pJpeg, 1, nSize, pFile) == nSize;
				// Closing flushes buffered bytes and can fail too; fclose stands before && so it
				// runs even after a short write.
				bOk = fclose(pFile) == 0 && bOk;
			}
		}
		tjFree(pJpeg);
		tjDestroy(handle);
		if (!bOk)
			fprintf(stderr, "imggen: %s: cannot write\n", path.c_str());
		return bOk;
	}
	fprintf(stderr, "imggen: %s: the name must end in .png or .jpg\n", path.c_str());
	return false;
}
