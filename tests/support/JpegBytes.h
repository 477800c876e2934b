#pragma once

#include "support/GLTest.h"

#include <turbojpeg.h>

#include <cstddef>
#include <string>
#include <vector>

// A JPEG file of w x h pixels at full quality, each pixel's colour from colour(x, y) (alpha unused).
template <typename F> std::string JpegBytes(int w, int h, F colour)
{
	std::vector<unsigned char> rgb(static_cast<size_t>(w) * h * 3);
	for (int y = 0; y < h; ++y)
		for (int x = 0; x < w; ++x)
		{
			const Rgba c = colour(x, y);
			unsigned char* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
			p[0] = c.r;
			p[1] = c.g;
			p[2] = c.b;
		}
	tjhandle handle = tjInitCompress();
	unsigned char* pJpeg = nullptr;
	unsigned long nSize = 0;
	tjCompress2(handle, rgb.data(), w, 0, h, TJPF_RGB, &pJpeg, &nSize, TJSAMP_444, 100, 0);
	std::string bytes(reinterpret_cast<char*>(pJpeg), nSize);
	tjFree(pJpeg);
	tjDestroy(handle);
	return bytes;
}
