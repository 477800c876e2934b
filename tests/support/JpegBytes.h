#pragma once

#include <turbojpeg.h>

#include <cstddef>
#include <string>
#include <vector>

// A JPEG file of w x h pixels from rows of RGB bytes, top row first; empty when it cannot be encoded.
// The defaults keep colours within a step or two: full quality, no chroma subsampling, baseline.
inline std::string JpegBytes_FromRgb(const unsigned char* pRgb, int w, int h, int nQuality = 100,
	int nSubsampling = TJSAMP_444, int nFlags = 0)
{
	tjhandle handle = tjInitCompress();
	if (handle == nullptr)
		return std::string();
	unsigned char* pJpeg = nullptr;
	unsigned long nSize = 0;
	std::string bytes;
	if (tjCompress2(handle, pRgb, w, 0, h, TJPF_RGB, &pJpeg, &nSize, nSubsampling, nQuality, nFlags) == 0)
		bytes.assign(reinterpret_cast<const char*>(pJpeg), nSize);
	tjFree(pJpeg);
	tjDestroy(handle);
	return bytes;
}

// A JPEG file of w x h pixels at full quality, each pixel's colour (anything with r, g and b, such as
// the GL tests' Rgba; alpha unused) from colour(x, y), called row by row from the top.
template <typename F> std::string JpegBytes(int w, int h, F colour)
{
	std::vector<unsigned char> rgb(static_cast<size_t>(w) * h * 3);
	for (int y = 0; y < h; ++y)
		for (int x = 0; x < w; ++x)
		{
			const auto c = colour(x, y);
			unsigned char* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
			p[0] = c.r;
			p[1] = c.g;
			p[2] = c.b;
		}
	return JpegBytes_FromRgb(rgb.data(), w, h);
}
